#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"

namespace {

using platform::CodePageOrigin;

const platform::CodePage& Page(const char* name) { return *platform::FindCodePage(name); }

// Texts as an 8-bit file holds them: UTF-8 written into the page, one a line.
std::string InPage(const std::string& utf8, const char* page) {
    size_t lacking = 0;
    std::string bytes = platform::Utf8ToCodePage(utf8, Page(page), &lacking);
    EXPECT_EQ(lacking, 0u) << page;
    return bytes;
}

TEST(CodePageDetection, TakesTheCodePageOfTheLocalesRegion) {
    struct Case {
        const char* locale;
        const char* page;
    } cases[] = {
        {"zh_TW.UTF-8", "cp950"},  {"zh_HK.Big5-HKSCS", "cp950"}, {"zh_CN.UTF-8", "GBK"},  {"zh_SG", "GBK"},
        {"ja_JP.UTF-8", "Shift_JIS"}, {"ko_KR.EUC-KR", "EUC-KR"}, {"ru_RU.UTF-8", "cp1251"}, {"uk_UA", "cp1251"},
        {"bg_BG.UTF-8", "cp1251"}, {"sr_RS", "cp1251"},          {"sr_RS@latin", "cp1250"}, {"pl_PL.UTF-8", "cp1250"},
        {"cs_CZ", "cp1250"},       {"hu_HU.UTF-8", "cp1250"},     {"el_GR.UTF-8", "cp1253"}, {"tr_TR.UTF-8", "cp1254"},
        {"lt_LT.UTF-8", "cp1257"}, {"de_DE.UTF-8", "cp1252"},     {"de_DE@euro", "cp1252"},  {"en_US.UTF-8", "cp1252"},
        {"fr_FR", "cp1252"},       {"C", "cp1252"},               {"POSIX", "cp1252"},       {"C.UTF-8", "cp1252"},
        {"", "cp1252"},            {"zhx_TW", "cp1252"},
    };
    for (const Case& c : cases) EXPECT_STREQ(platform::LocaleCodePage(c.locale).name, c.page) << c.locale;
}

// LC_ALL before LC_CTYPE before LANG, the first that is set and not empty.
TEST(CodePageDetection, ReadsTheLocaleFromTheEnvironment) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"LC_ALL", "", false}, {"LC_CTYPE", "", false}, {"LANG", "", false}};
    for (Saved& s : saved) {
        if (const char* value = std::getenv(s.name)) s = {s.name, value, true};
    }
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_CTYPE", "ja_JP.UTF-8", 1);
    ::setenv("LANG", "zh_TW.UTF-8", 1);
    EXPECT_STREQ(platform::LocaleCodePage().name, "Shift_JIS");
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_STREQ(platform::LocaleCodePage().name, "cp1251");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    EXPECT_STREQ(platform::LocaleCodePage().name, "cp950");
    ::unsetenv("LANG");
    EXPECT_STREQ(platform::LocaleCodePage().name, "cp1252");
    for (const Saved& s : saved) {
        if (s.set) ::setenv(s.name, s.value.c_str(), 1);
    }
}

const std::string kWestern = "Himmelmühle, ä,ö,ü,ß\nBoissière-École\nBorgarfjörður\n";
const std::string kTaiwan = "台北車站\n陽明山國家公園\n日月潭\n";

TEST(CodePageDetection, FindsTheCodePageFromTheBytesUnderEveryLocale) {
    struct Case {
        const char* name;
        std::string texts;  // bytes
        const char* locale;
        const char* page;
        CodePageOrigin origin;
    } cases[] = {
        {"western_under_english", InPage(kWestern, "cp1252"), "en_US.UTF-8", "cp1252", CodePageOrigin::Found},
        {"western_under_german", InPage(kWestern, "cp1252"), "de_DE.UTF-8", "cp1252", CodePageOrigin::Found},
        {"western_under_taiwan", InPage(kWestern, "cp1252"), "zh_TW.UTF-8", "cp1252", CodePageOrigin::Found},
        {"big5_under_english", InPage(kTaiwan, "cp950"), "en_US.UTF-8", "cp950", CodePageOrigin::Found},
        {"big5_under_german", InPage(kTaiwan, "cp950"), "de_DE.UTF-8", "cp950", CodePageOrigin::Found},
        {"big5_under_taiwan", InPage(kTaiwan, "cp950"), "zh_TW.UTF-8", "cp950", CodePageOrigin::Found},
        {"gbk_under_english", InPage("北京天安门广场\n上海外滩\n", "GBK"), "en_US", "GBK", CodePageOrigin::Found},
        {"shift_jis_under_english", InPage("東京タワー\n富士山五合目\n", "Shift_JIS"), "en_US", "Shift_JIS",
         CodePageOrigin::Found},
        {"korean_under_english", InPage("서울역\n부산 해운대\n", "EUC-KR"), "en_US", "EUC-KR", CodePageOrigin::Found},
        {"cyrillic_under_english", InPage("Москва\nСанкт-Петербург\n", "cp1251"), "en_US", "cp1251",
         CodePageOrigin::Found},
        {"greek_under_english", InPage("Αθήνα\nΘεσσαλονίκη\n", "cp1253"), "en_US", "cp1253", CodePageOrigin::Found},
        // A Latin answer takes the locale's Latin page.
        {"polish_under_polish", InPage("Łódź\nKraków\nŻółć\n", "cp1250"), "pl_PL", "cp1250", CodePageOrigin::Found},
        // A few characters are enough.
        {"two_characters_under_english", InPage("台北\n", "cp950"), "en_US", "cp950", CodePageOrigin::Found},
        {"two_characters_under_taiwan", InPage("回程\n", "cp950"), "zh_TW", "cp950", CodePageOrigin::Found},
        {"one_kanji_under_german", InPage("山\n", "Shift_JIS"), "de_DE", "Shift_JIS", CodePageOrigin::Found},
        {"one_western_name_under_taiwan", InPage("Boissière-École\n", "cp1252"), "zh_TW", "cp1252",
         CodePageOrigin::Found},
        {"ascii_under_taiwan", "Trip 1\nHOME\n", "zh_TW", "cp950", CodePageOrigin::Locale},
        {"ascii_under_german", "Trip 1\nHOME\n", "de_DE", "cp1252", CodePageOrigin::Locale},
        // UTF-8 texts are none of our code pages.
        {"utf8_under_japan", kTaiwan, "ja_JP", "Shift_JIS", CodePageOrigin::Locale},
        {"no_texts", "", "zh_TW", "cp950", CodePageOrigin::NoTexts},
        {"empty_lines", "\n\n", "de_DE", "cp1252", CodePageOrigin::NoTexts},
    };
    for (const Case& c : cases) {
        platform::CodePageFinding found = platform::FindTextCodePage(c.texts, platform::LocaleCodePage(c.locale));
        ASSERT_NE(found.page, nullptr) << c.name;
        EXPECT_STREQ(found.page->name, c.page) << c.name;
        EXPECT_EQ(found.origin, c.origin) << c.name;
    }
}

TEST(CodePageDetection, TellsWhetherBytesAreWholeCharactersOfAPage) {
    struct Case {
        const char* page;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"cp950", "\xA5\x78\xA5\x5F", true},      // 台北
        {"cp950", "\xA5\x78\xA5", false},         // half a character
        {"cp950", "Himmelm\xFChle", false},       // a user-defined character, not text
        {"cp950", "Caf\xE9 x", false},            // 0xE9 0x20 is no character
        {"cp1252", "Caf\xE9", true},
        {"cp1252", "a\x81" "b", false},           // a byte the page leaves undefined
        {"Shift_JIS", "\x8E\x52", true},          // 山
        {"GBK", "\xB1\xB1\xBE\xA9", true},        // 北京
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsTextOfCodePage(c.bytes, Page(c.page)), c.whole) << c.page << " " << c.bytes;
    }
}

}  // namespace
