#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace platform {
namespace {

// How many input bytes to step over when a character cannot be converted.
enum class Unit { Byte, Utf8Char, Utf16Unit };

size_t SkipLength(const char* input, size_t left, Unit unit) {
    if (unit == Unit::Utf16Unit) return left >= 2 ? 2 : left;
    if (unit == Unit::Byte) return 1;
    auto lead = static_cast<unsigned char>(*input);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t taken = 1;
    while (taken < length && taken < left &&
           (static_cast<unsigned char>(input[taken]) & 0xC0) == 0x80) {
        ++taken;
    }
    return taken;
}

// One cached conversion descriptor per direction and thread.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the bytes; the replacement is written in the target encoding.
    // replaced (when given) counts the characters replaced.
    std::string Run(std::string_view input, Unit unit, std::string_view replacement, size_t* replaced = nullptr) {
        std::string output;
        if (handle_ == reinterpret_cast<iconv_t>(-1)) return output;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        output.resize(input.size() * 4 + 8);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        while (inLeft > 0) {
            size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            if (result != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                size_t used = static_cast<size_t>(out - output.data());
                output.resize(output.size() * 2);
                out = output.data() + used;
                outLeft = output.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: an unconvertible or cut-short character.
            if (outLeft < replacement.size()) {
                size_t used = static_cast<size_t>(out - output.data());
                output.resize(output.size() * 2 + replacement.size());
                out = output.data() + used;
                outLeft = output.size() - used;
            }
            if (replaced) ++*replaced;
            for (char c : replacement) {
                *out++ = c;
                --outLeft;
            }
            size_t skip = SkipLength(in, inLeft, unit);
            in += skip;
            inLeft -= skip;
        }
        output.resize(static_cast<size_t>(out - output.data()));
        return output;
    }

private:
    iconv_t handle_;
};

bool IsBig5LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsShiftJisLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// The Windows code pages MapSource, GPS TrackMaker and the eTrex software used in
// each region (iconv's Windows forms, which hold a little more than the ISO ones).
constexpr CodePage kCodePages[] = {
    {"cp950", "CP950", "Traditional Chinese (Big5)", IsBig5LeadByte},
    {"cp1252", "CP1252", "Western European", nullptr},
    {"cp1250", "CP1250", "Central European", nullptr},
    {"cp1251", "CP1251", "Cyrillic", nullptr},
    {"cp1253", "CP1253", "Greek", nullptr},
    {"cp1254", "CP1254", "Turkish", nullptr},
    {"cp1257", "CP1257", "Baltic", nullptr},
    {"Shift_JIS", "CP932", "Japanese (Shift_JIS)", IsShiftJisLeadByte},
    {"GBK", "GBK", "Simplified Chinese (GBK)", IsBig5LeadByte},
    {"Big5-HKSCS", "BIG5-HKSCS", "Traditional Chinese (Big5-HKSCS)", IsBig5LeadByte},
    {"EUC-KR", "CP949", "Korean", IsBig5LeadByte},
};

// Other names people give the same code pages.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"big5", "cp950"},       {"windows1252", "cp1252"}, {"latin1", "cp1252"},    {"iso88591", "cp1252"},
    {"windows1250", "cp1250"}, {"windows1251", "cp1251"}, {"windows1253", "cp1253"}, {"windows1254", "cp1254"},
    {"windows1257", "cp1257"}, {"sjis", "Shift_JIS"},     {"cp932", "Shift_JIS"},  {"cp936", "GBK"},
    {"cp949", "EUC-KR"},
};

// Lower case without "-" and "_": "Shift_JIS" and "shift-jis" are one name.
std::string NameKey(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return key;
}

// The conversion descriptors of this thread, one per pair of encodings.
Converter& ConverterFor(const char* to, const char* from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> converters;
    auto& slot = converters[{to, from}];
    if (!slot) slot = std::make_unique<Converter>(to, from);
    return *slot;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::span<const CodePage> CodePages() { return kCodePages; }

const CodePage& DefaultCodePage() { return kCodePages[0]; }

const CodePage* FindCodePage(std::string_view name) {
    std::string key = NameKey(name);
    for (const auto& [alias, canonical] : kAliases) {
        if (key == alias) key = NameKey(canonical);
    }
    for (const CodePage& page : kCodePages) {
        if (NameKey(page.name) == key) return &page;
    }
    return nullptr;
}

std::string CodePageToUtf8(std::string_view text, const CodePage& page, size_t* invalid) {
    if (invalid) *invalid = 0;
    if (IsAscii(text)) return std::string(text);
    return ConverterFor("UTF-8", page.iconvName).Run(text, Unit::Byte, "?", invalid);
}

std::string Utf8ToCodePage(std::string_view utf8, const CodePage& page, size_t* lacking) {
    if (IsAscii(utf8)) {
        if (lacking) *lacking = 0;
        return std::string(utf8);
    }
    std::string converted = ConverterFor(page.iconvName, "UTF-8").Run(utf8, Unit::Utf8Char, "?");
    if (lacking) {
        // Each character the conversion cannot make becomes one "?", and "?" itself
        // is kept, so the "?" added are the characters lacked.
        auto marks = [](std::string_view t) { return static_cast<size_t>(std::count(t.begin(), t.end(), '?')); };
        size_t after = marks(converted);
        size_t before = marks(utf8);
        *lacking = after > before ? after - before : 0;
    }
    return converted;
}

size_t CodePageFitLength(std::string_view text, const CodePage& page, size_t maxBytes) {
    size_t limit = std::min(text.size(), maxBytes);
    if (!page.isLeadByte) return limit;
    size_t position = 0;
    while (position < limit) {
        size_t width = page.isLeadByte(static_cast<unsigned char>(text[position])) ? 2 : 1;
        if (position + width > limit) {
            // A lead byte at the very end of the text is kept only when nothing is
            // cut; otherwise it would be half a character.
            if (limit == text.size()) return limit;
            break;
        }
        position += width;
    }
    return position;
}

std::string Cp950ToUtf8(std::string_view cp950) {
    thread_local Converter converter("UTF-8", "CP950");
    return converter.Run(cp950, Unit::Byte, "?");
}

std::string Utf8ToCp950(std::string_view utf8) {
    thread_local Converter converter("CP950", "UTF-8");
    return converter.Run(utf8, Unit::Utf8Char, "?");
}

std::u16string Cp950ToUtf16(std::string_view cp950) {
    thread_local Converter converter("UTF-16LE", "CP950");
    static constexpr char kQuestion[] = {'?', 0};
    std::string bytes = converter.Run(cp950, Unit::Byte, std::string_view(kQuestion, 2));
    std::u16string result(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return result;
}

std::string Utf16ToCp950(std::u16string_view utf16) {
    thread_local Converter converter("CP950", "UTF-16LE");
    std::string bytes(utf16.size() * 2, '\0');
    for (size_t i = 0; i < utf16.size(); ++i) {
        bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    return converter.Run(bytes, Unit::Utf16Unit, "?");
}

}  // namespace platform
