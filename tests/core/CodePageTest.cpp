#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace {

const std::string kTaipeiUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北
const std::string kTaipeiCp950 = "\xA5\x78\xA5\x5F";

TEST(CodePage, ConvertsBetweenCp950AndUtf8BothWays) {
    EXPECT_EQ(platform::Utf8ToCp950(kTaipeiUtf8), kTaipeiCp950);
    EXPECT_EQ(platform::Cp950ToUtf8(kTaipeiCp950), kTaipeiUtf8);
    EXPECT_EQ(platform::Utf8ToCp950("A-1 trip"), "A-1 trip");
    EXPECT_EQ(platform::Cp950ToUtf8(""), "");
}

TEST(CodePage, ConvertsThroughUtf16) {
    std::u16string units = platform::Cp950ToUtf16(kTaipeiCp950 + "x");
    EXPECT_EQ(units, (std::u16string{u'\u53F0', u'\u5317', u'x'}));
    EXPECT_EQ(platform::Utf16ToCp950(units), kTaipeiCp950 + "x");
}

TEST(CodePage, ReplacesWhatTheTargetLacksWithAQuestionMark) {
    // An emoji has no CP950 form; a lone lead byte is no CP950 character.
    EXPECT_EQ(platform::Utf8ToCp950("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_EQ(platform::Utf8ToCp950("a\xC3(b"), "a?(b");
    EXPECT_EQ(platform::Cp950ToUtf8("a\xA5"), "a?");
    EXPECT_EQ(platform::Utf16ToCp950(std::u16string{u'a', char16_t(0xD800), u'b'}), "a?b");
}

TEST(CodePage, FindsEveryOfferedPageUnderTheNamesPeopleUse) {
    struct Case {
        const char* asked;
        const char* found;  // null: none
    } cases[] = {
        {"cp950", "cp950"},         {"CP950", "cp950"},       {"big5", "cp950"},
        {"cp1252", "cp1252"},       {"windows-1252", "cp1252"}, {"Latin1", "cp1252"},
        {"shift_jis", "Shift_JIS"}, {"Shift-JIS", "Shift_JIS"}, {"gbk", "GBK"},
        {"big5-hkscs", "Big5-HKSCS"}, {"euc-kr", "EUC-KR"},   {"utf-8", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const platform::CodePage* page = platform::FindCodePage(c.asked);
        if (!c.found) {
            EXPECT_EQ(page, nullptr) << c.asked;
        } else {
            ASSERT_NE(page, nullptr) << c.asked;
            EXPECT_STREQ(page->name, c.found) << c.asked;
        }
    }
    EXPECT_STREQ(platform::DefaultCodePage().name, "cp950");
    // Every offered page converts: iconv knows its name.
    for (const platform::CodePage& page : platform::CodePages()) {
        EXPECT_EQ(platform::Utf8ToCodePage("Trip 1", page), "Trip 1") << page.name;
        EXPECT_EQ(platform::CodePageToUtf8("Trip 1", page), "Trip 1") << page.name;
    }
}

TEST(CodePage, ReadsAndWritesLegacyPagesBothWays) {
    struct Case {
        const char* page;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"cp1252", "V\xC3\xB6lkerschlachtdenkmal", "V\xF6lkerschlachtdenkmal"},
        {"cp1250", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xA3\xF3" "d\x9F"},  // Łódź
        {"cp1251", "\xD0\x9C\xD0\xB8\xD1\x80", "\xCC\xE8\xF0"},          // Мир
        {"Shift_JIS", "\xE5\xB1\xB1", "\x8E\x52"},                          // 山
        {"cp950", kTaipeiUtf8, kTaipeiCp950},
    };
    for (const Case& c : cases) {
        const platform::CodePage& page = *platform::FindCodePage(c.page);
        size_t lacking = 99;
        EXPECT_EQ(platform::Utf8ToCodePage(c.utf8, page, &lacking), c.bytes) << c.page;
        EXPECT_EQ(lacking, 0u) << c.page;
        EXPECT_EQ(platform::CodePageToUtf8(c.bytes, page), c.utf8) << c.page;
    }
}

TEST(CodePage, CountsWhatAPageLacksAndCutsAtCharacterBoundaries) {
    const platform::CodePage& latin = *platform::FindCodePage("cp1252");
    size_t lacking = 0;
    // 山 and 😀 have no cp1252 form; the "?" of the text itself is no loss.
    EXPECT_EQ(platform::Utf8ToCodePage("?\xE5\xB1\xB1\xF0\x9F\x98\x80x", latin, &lacking), "???x");
    EXPECT_EQ(lacking, 2u);

    const platform::CodePage& japanese = *platform::FindCodePage("Shift_JIS");
    std::string mountains = platform::Utf8ToCodePage("a\xE5\xB1\xB1\xE5\xB1\xB1", japanese);  // a山山
    ASSERT_EQ(mountains.size(), 5u);
    EXPECT_EQ(platform::CodePageFitLength(mountains, japanese, 4), 3u);  // never half a character
    EXPECT_EQ(platform::CodePageFitLength(mountains, japanese, 5), 5u);
    // Half-width katakana are single bytes in Shift_JIS.
    EXPECT_EQ(platform::CodePageFitLength("\xB1\xB2\xB3", japanese, 2), 2u);
    EXPECT_EQ(platform::CodePageFitLength("abcdef", latin, 4), 4u);
}

}  // namespace

namespace {

// The double-byte pages at the ends of their lead-byte ranges. A name that ends in a
// character with that lead byte is cut before the character, never inside it (a page
// that took the byte for a single one would keep half of it), and reads and writes
// whole. trail 0x40 to 0x7E looks like ASCII: it must be taken as the second byte.
TEST(CodePage, CutsAndReadsEveryLeadByteAtTheEndsOfItsRanges) {
    struct Case {
        const char* page;
        std::string character;  // in the page
        const char* utf8;       // null: a user-defined character, cut only
    } cases[] = {
        {"Shift_JIS", "\x81\x40", "\u3000"},  {"Shift_JIS", "\x81\xFC", "\u25EF"},
        {"Shift_JIS", "\x9F\x40", "\u6A97"},  {"Shift_JIS", "\x9F\xFC", "\u6ECC"},
        {"Shift_JIS", "\xE0\x40", "\u6F3E"},  {"Shift_JIS", "\xE0\xFC", "\u73F1"},
        {"Shift_JIS", "\xFC\x40", "\u9ADC"},  {"Shift_JIS", "\xFC\x4B", "\u9ED1"},
        {"GBK", "\x81\x40", "\u4E02"},        {"GBK", "\x81\xFE", "\u4FA2"},
        {"GBK", "\xFE\x40", "\uFA0C"},        {"GBK", "\xFE\x4F", "\uFA29"},
        {"Big5-HKSCS", "\x87\x40", "\u43F0"}, {"Big5-HKSCS", "\x87\xDF", "\u9FCB"},
        {"Big5-HKSCS", "\xFE\x40", "\u9442"}, {"Big5-HKSCS", "\xFE\xFE", "\u79D4"},
        {"EUC-KR", "\x81\x41", "\uAC02"},     {"EUC-KR", "\x81\xFE", "\uAD13"},
        {"EUC-KR", "\xFD\xA1", "\u723B"},     {"EUC-KR", "\xFD\xFE", "\u8A70"},
        {"EUC-KR", "\xFE\xA1", nullptr},
        {"cp950", "\x81\x40", nullptr},       {"cp950", "\xA1\x40", "\u3000"},
        {"cp950", "\xF9\xFE", "\u2593"},      {"cp950", "\xFE\xFE", nullptr},
    };
    for (const Case& c : cases) {
        const platform::CodePage& page = *platform::FindCodePage(c.page);
        const std::string name = "Ab" + c.character;
        SCOPED_TRACE(std::string(c.page) + " " + ::testing::PrintToString(c.character));
        EXPECT_EQ(platform::CodePageFitLength(name, page, 3), 2u);
        EXPECT_EQ(platform::CodePageFitLength(name, page, 4), 4u);
        EXPECT_EQ(platform::CodePageFitLength(c.character + "xy", page, 3), 3u);
        if (!c.utf8) continue;
        EXPECT_EQ(platform::CodePageToUtf8(name, page), std::string("Ab") + c.utf8);
        size_t lacking = 99;
        EXPECT_EQ(platform::Utf8ToCodePage(std::string("Ab") + c.utf8, page, &lacking), name);
        EXPECT_EQ(lacking, 0u);
    }
    // Their neighbours outside the ranges are single bytes.
    struct Single {
        const char* page;
        char byte;
    } singles[] = {
        {"Shift_JIS", '\x80'}, {"Shift_JIS", '\xA0'}, {"Shift_JIS", '\xA1'}, {"Shift_JIS", '\xDF'},
        {"Shift_JIS", '\xFD'}, {"GBK", '\x80'},       {"GBK", '\xFF'},       {"Big5-HKSCS", '\x80'},
        {"Big5-HKSCS", '\xFF'}, {"EUC-KR", '\x80'},   {"EUC-KR", '\xFF'},    {"cp950", '\x80'},
        {"cp950", '\xFF'},
    };
    for (const Single& s : singles) {
        const platform::CodePage& page = *platform::FindCodePage(s.page);
        EXPECT_EQ(platform::CodePageFitLength(std::string(1, s.byte) + "\x81\x40", page, 2), 1u)
            << s.page << " " << static_cast<int>(static_cast<unsigned char>(s.byte));
    }
}

}  // namespace
