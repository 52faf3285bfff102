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

}  // namespace
