// Number reading and the writer's number and text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "formats/gpx/GPXText.h"

namespace {

TEST(GPXReadNumber, TakesTheLongestDecimalPrefixAfterWhiteSpace) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"24.5", 24.5},         {"  -33.000000", -33.0},      {"\t\r\n7", 7.0},   {"+3.25", 3.25},
        {"1e3", 1000.0},        {"12abc", 12.0},              {".5", 0.5},         {"abc", std::nullopt},
        {"", std::nullopt},     {"+-1", std::nullopt},        {"- 1", std::nullopt}, {"25.0500000001", 25.0500000001},
        {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gpx::ReadNumber(c.text), c.expected);
    }
    ASSERT_TRUE(gpx::ReadNumber("1e400"));
    EXPECT_TRUE(std::isinf(*gpx::ReadNumber("1e400")));
    EXPECT_GT(*gpx::ReadNumber("1e400"), 0);
}

TEST(GPXAppendNumber, PrintsAsPrintfLfDoes) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {24.5, "24.500000"},  {-33.0, "-33.000000"}, {0.0, "0.000000"},         {-0.0, "-0.000000"},
        {1e-7, "0.000000"},   {-1e-7, "-0.000000"},  {123456789.125, "123456789.125000"},
        {0.0000005, "0.000000"}, {0.0000015, "0.000002"},
    };
    for (const Case& c : cases) {
        std::string out;
        gpx::AppendNumber(out, c.value);
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

TEST(GPXAppendNumber, MatchesPrintfOverManyValues) {
    std::mt19937_64 random(20091);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::uniform_real_distribution<double> heights(-500.0, 9000.0);
    std::uniform_real_distribution<double> exponents(-12.0, 12.0);
    std::uniform_int_distribution<int64_t> units(-2000000000000, 2000000000000);
    auto expectSame = [](double value) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%lf", value);
        std::string out;
        gpx::AppendNumber(out, value);
        ASSERT_EQ(out, expected) << value;
    };
    for (int i = 0; i < 50000; ++i) {
        switch (i % 5) {
        case 0: expectSame(degrees(random)); break;
        case 1: expectSame(heights(random)); break;
        case 2: expectSame(static_cast<int32_t>(random()) * (360.0 / 4294967295.0)); break;
        // Close to halfway between two six-decimal results.
        case 3: expectSame((static_cast<double>(units(random)) + 0.5) / 1e6); break;
        default: expectSame((random() % 2 ? -1 : 1) * std::pow(10.0, exponents(random))); break;
        }
    }
    for (double value : {1e6, -1e6, 999999.9999995, 1e300, -1e-300, 5e-7, -5e-7, 0.0000025, 2.5e-6, 1.0000005}) {
        expectSame(value);
    }
}

TEST(GPXAppendXmlText, EscapesMarkupAndReplacesWhatXmlForbids) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"ampersand", "A&B", "A&amp;B"},
        {"angle_brackets", "<x>", "&lt;x&gt;"},
        {"cdata_end", "]]>", "]]&gt;"},
        {"quotes_unchanged", "\"'", "\"'"},
        {"chinese_unchanged", "\xE5\x8F\xB0\xE5\x8C\x97", "\xE5\x8F\xB0\xE5\x8C\x97"},
        {"tab_and_line_ends_kept", "a\tb\r\nc", "a\tb\r\nc"},
        {"control_character", "a\x01" "b", "a\xEF\xBF\xBD" "b"},
        {"ill_formed_utf8", "a\xA5\x78", "a\xEF\xBF\xBD" "x"},
        {"noncharacter_fffe", "\xEF\xBF\xBE", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        gpx::AppendXmlText(out, c.text);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
