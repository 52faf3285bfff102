#include "platform/CodePageDetection.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <uchardet/uchardet.h>

namespace platform {
namespace {

// The detector decides within the first stretch of text; a file of a hundred
// thousand names need not be read whole for it.
constexpr size_t kDetectedBytes = size_t(1) << 20;
// The detector's double-byte probers give no answer below a minimum count of
// characters, however typical they are: a file of two names ("台北", "回程") would
// never be found. Texts shorter than this are given to it again and again up to this
// length, which keeps the distribution of their characters as it is.
constexpr size_t kShortestDetected = 256;

// The detector's answers (libuchardet's names) and the code page each stands for. An
// ISO or other form of a script whose Windows page we offer stands for that page:
// the programs that wrote these files ran on Windows, and in a few names the detector
// takes one form of a script for another. Answers not listed (UTF-8, ASCII, EUC-JP,
// Arabic, Hebrew...) name none of our pages.
struct DetectorAnswer {
    const char* answer;
    const char* page;  // a code page's name; null: a single-byte page of Latin script (see LatinPage)
};
constexpr DetectorAnswer kDetectorAnswers[] = {
    {"BIG5", "cp950"},
    {"GB18030", "GBK"},
    {"GB2312", "GBK"},
    {"SHIFT_JIS", "Shift_JIS"},
    {"EUC-KR", "EUC-KR"},
    {"UHC", "EUC-KR"},
    {"WINDOWS-1251", "cp1251"},
    {"ISO-8859-5", "cp1251"},
    {"KOI8-R", "cp1251"},
    {"IBM855", "cp1251"},
    {"IBM866", "cp1251"},
    {"MAC-CYRILLIC", "cp1251"},
    {"WINDOWS-1253", "cp1253"},
    {"ISO-8859-7", "cp1253"},
    {"WINDOWS-1252", nullptr},
    {"WINDOWS-1250", nullptr},
    {"WINDOWS-1254", nullptr},
    {"WINDOWS-1257", nullptr},
    {"WINDOWS-1258", nullptr},
    {"ISO-8859-1", nullptr},
    {"ISO-8859-2", nullptr},
    {"ISO-8859-3", nullptr},
    {"ISO-8859-4", nullptr},
    {"ISO-8859-9", nullptr},
    {"ISO-8859-10", nullptr},
    {"ISO-8859-13", nullptr},
    {"ISO-8859-14", nullptr},
    {"ISO-8859-15", nullptr},
    {"ISO-8859-16", nullptr},
    {"MAC-CENTRALEUROPE", nullptr},
    {"IBM852", nullptr},
    {"VISCII", nullptr},
};

// Our single-byte code pages of Latin script.
constexpr const char* kLatinPages[] = {"cp1252", "cp1250", "cp1254", "cp1257"};

// Locales by language (and, where the region decides, territory or modifier), with
// the code page Windows uses there; the first row that matches decides.
struct LocaleRow {
    const char* language;
    const char* territoryOrModifier;  // null: any
    const char* page;
};
constexpr LocaleRow kLocaleRows[] = {
    {"zh", "TW", "cp950"},      {"zh", "HK", "cp950"},      {"zh", "MO", "cp950"},     {"zh", nullptr, "GBK"},
    {"ja", nullptr, "Shift_JIS"}, {"ko", nullptr, "EUC-KR"},
    {"sr", "latin", "cp1250"},  {"sr", nullptr, "cp1251"},
    {"ru", nullptr, "cp1251"},  {"uk", nullptr, "cp1251"},  {"be", nullptr, "cp1251"}, {"bg", nullptr, "cp1251"},
    {"mk", nullptr, "cp1251"},  {"kk", nullptr, "cp1251"},  {"ky", nullptr, "cp1251"}, {"tg", nullptr, "cp1251"},
    {"tt", nullptr, "cp1251"},  {"ba", nullptr, "cp1251"},  {"cv", nullptr, "cp1251"}, {"mn", nullptr, "cp1251"},
    {"pl", nullptr, "cp1250"},  {"cs", nullptr, "cp1250"},  {"sk", nullptr, "cp1250"}, {"hu", nullptr, "cp1250"},
    {"sl", nullptr, "cp1250"},  {"hr", nullptr, "cp1250"},  {"ro", nullptr, "cp1250"}, {"sq", nullptr, "cp1250"},
    {"bs", nullptr, "cp1250"},
    {"el", nullptr, "cp1253"},
    {"tr", nullptr, "cp1254"},  {"az", nullptr, "cp1254"},
    {"lt", nullptr, "cp1257"},  {"lv", nullptr, "cp1257"},  {"et", nullptr, "cp1257"},
};

const CodePage& Named(const char* name) { return *FindCodePage(name); }

bool IsLatinPage(const CodePage& page) {
    return std::any_of(std::begin(kLatinPages), std::end(kLatinPages),
                       [&](const char* name) { return &Named(name) == &page; });
}

// The detector cannot tell one Latin page from another in a few names ("Königssee"
// comes out as ISO-8859-2, "Himmelmühle" as ISO-8859-3): the locale's page where it
// is one, else the Western page, the one most files of Latin script were written in.
const CodePage& LatinPage(const CodePage& localePage) {
    return IsLatinPage(localePage) ? localePage : Named("cp1252");
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The detector's answer for bytes ("" when it has none).
std::string DetectorAnswerFor(std::string_view bytes) {
    std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || bytes.empty()) return {};
    size_t given = 0;
    do {
        if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return {};
        given += bytes.size();
    } while (given < kShortestDetected);
    uchardet_data_end(detector.get());
    const char* answer = uchardet_get_charset(detector.get());
    return answer ? answer : "";
}

// The code page a detector's answer stands for, or null.
const CodePage* PageOfAnswer(std::string_view answer, const CodePage& localePage) {
    for (const DetectorAnswer& row : kDetectorAnswers) {
        if (answer != row.answer) continue;
        if (!row.page) return &LatinPage(localePage);
        return FindCodePage(row.page);
    }
    return nullptr;
}

// Decodes one UTF-8 sequence at text[i] (valid UTF-8, as iconv makes it) and moves i on.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size()) length = text.size() - i;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k) point = (point << 6) | (byte(i + k) & 0x3F);
    i += length;
    return point;
}

}  // namespace

const CodePage& LocaleCodePage(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    size_t languageEnd = locale.find_first_of("_.@");
    std::string_view language = locale.substr(0, languageEnd);
    std::string_view territory;
    if (languageEnd != std::string_view::npos && locale[languageEnd] == '_') {
        std::string_view rest = locale.substr(languageEnd + 1);
        territory = rest.substr(0, rest.find_first_of(".@"));
    }
    std::string_view modifier;
    if (size_t at = locale.find('@'); at != std::string_view::npos) modifier = locale.substr(at + 1);
    for (const LocaleRow& row : kLocaleRows) {
        if (language != row.language) continue;
        if (row.territoryOrModifier && territory != row.territoryOrModifier && modifier != row.territoryOrModifier) {
            continue;
        }
        return Named(row.page);
    }
    return Named("cp1252");
}

const CodePage& LocaleCodePage() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return LocaleCodePage(value);
    }
    return LocaleCodePage("C");
}

bool IsTextOfCodePage(std::string_view bytes, const CodePage& page) {
    size_t invalid = 0;
    std::string text = CodePageToUtf8(bytes, page, &invalid);
    if (invalid > 0) return false;
    // The user-defined areas: iconv gives some pages' private characters as private
    // use code points, and CP950's as characters beyond the first plane, which only
    // Hong Kong's supplement holds for real.
    const bool beyondFirstPlane = std::string_view(page.name) == "Big5-HKSCS";
    for (size_t i = 0; i < text.size();) {
        char32_t point = NextCodePoint(text, i);
        if (point >= 0xE000 && point <= 0xF8FF) return false;
        if (point > 0xFFFF && !beyondFirstPlane) return false;
    }
    return true;
}

CodePageFinding FindTextCodePage(std::string_view texts, const CodePage& localePage) {
    if (texts.find_first_not_of('\n') == std::string_view::npos) return {&localePage, CodePageOrigin::NoTexts};
    // Whole texts only, so that the last is not cut inside a character.
    std::string_view considered = texts;
    if (texts.size() > kDetectedBytes) considered = texts.substr(0, texts.rfind('\n', kDetectedBytes) + 1);
    if (IsAscii(considered)) return {&localePage, CodePageOrigin::Locale};
    const CodePage* answer = PageOfAnswer(DetectorAnswerFor(considered), localePage);
    if (answer && IsTextOfCodePage(considered, *answer)) return {answer, CodePageOrigin::Found};
    return {&localePage, CodePageOrigin::Locale};
}

const char* CodePageOriginName(CodePageOrigin origin) {
    switch (origin) {
    case CodePageOrigin::Chosen: return "chosen";
    case CodePageOrigin::Found: return "found";
    case CodePageOrigin::Locale: return "locale";
    case CodePageOrigin::NoTexts: return "none";
    }
    return "none";
}

}  // namespace platform
