#include <gtest/gtest.h>

#include <cstring>

#include "core/TextFields.h"
#include "support/Bytes.h"

namespace {

const std::string kTaipeiUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北
const std::string kTaipeiCp950 = "\xA5\x78\xA5\x5F";

TEST(Utf8ToAnsi, ConvertsUtf8AndKeepsEverythingElse) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"ascii_unchanged", "Peak 3", "Peak 3"},
        {"chinese", kTaipeiUtf8, kTaipeiCp950},
        {"two_byte_character", "caf\xC3\xA9", "caf?"},  // é has no CP950 form
        {"cp950_text_is_kept", kTaipeiCp950, kTaipeiCp950},  // A5 is a continuation byte as a lead
        {"lead_byte_F0_means_not_utf8", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {"sequence_cut_by_the_end", "ab\xE5\x8F", "ab\xE5\x8F"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(Utf8ToAnsi(out, sizeof out, c.in.c_str()), 1);
        EXPECT_EQ(std::string(out), c.out) << c.name;
    }
}

TEST(Utf8ToAnsi, StaysWithinTheOutputAndEndsOnACharacter) {
    std::string longChinese;
    for (int i = 0; i < 200; ++i) longChinese += kTaipeiUtf8;
    char out[8];
    Utf8ToAnsi(out, sizeof out, longChinese.c_str());
    EXPECT_EQ(std::string(out), kTaipeiCp950 + "\xA5\x78") << "7 bytes fit: three characters would need 8";
    EXPECT_EQ(Utf8ToAnsi(longChinese.c_str(), 256).size(), 254u) << "127 characters of two bytes";

    std::string cp950Input = kTaipeiCp950 + kTaipeiCp950;
    Utf8ToAnsi(out, 4, cp950Input.c_str());
    EXPECT_EQ(std::string(out), "\xA5\x78") << "a copied text is cut before a lead byte too";
}

TEST(TextCutting, NeverEndsInsideACharacter) {
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        std::string cp950;
        std::string utf8;
    } cases[] = {
        {"fits", "ABC", 5, "ABC", "ABC"},
        {"ascii_cut", "ABCDEF", 4, "ABCD", "ABCD"},
        {"cp950_before_lead_byte", "AB" + kTaipeiCp950, 3, "AB", "AB\xA5"},
        {"cp950_after_full_character", "A" + kTaipeiCp950, 3, "A\xA5\x78", "A\xA5"},
        {"utf8_before_character", "A" + kTaipeiUtf8, 3, "A\xE5\x8F", "A"},
        {"utf8_whole_character", "A" + kTaipeiUtf8, 4, "A\xE5\x8F", "A\xE5\x8F\xB0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutCp950(c.text, c.limit), c.cp950) << c.name;
        EXPECT_EQ(CutUtf8(c.text, c.limit), c.utf8) << c.name;
    }
}

TEST(TextCutting, CopyIntoAFieldTerminatesAndZeroFills) {
    char field[5];
    std::memset(field, 'X', sizeof field);
    CopyCp950Field(field, sizeof field, "ABC" + kTaipeiCp950);
    EXPECT_EQ(std::string(field, sizeof field), std::string("ABC\0\0", 5)) << "no room for the whole 台";
    EXPECT_EQ(FieldText("ABCDEF", 4), "ABCD") << "a field without its zero byte";
}

}  // namespace
