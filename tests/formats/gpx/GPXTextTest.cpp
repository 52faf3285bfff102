// The marker searches, the UTF-8 repair, number reading and the writer's number and
// text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "formats/gpx/GPXFile.h"
#include "formats/gpx/GPXText.h"

namespace {

using namespace std::string_literals;

TEST(GPXExtractBetween, FindsTheFirstOccurrenceFromTheStartPosition) {
    struct Case {
        const char* name;
        std::string source;
        const char* start;
        const char* end;
        std::ptrdiff_t from;
        int found;
        std::string text;
        std::ptrdiff_t endPosition;
    };
    const Case cases[] = {
        {"simple", "<a>x</a>", "<a>", "</a>", 0, 1, "x", 8},
        {"empty_content", "<a></a>", "<a>", "</a>", 0, 1, "", 7},
        {"first_of_two", "<a>1</a><a>2</a>", "<a>", "</a>", 0, 1, "1", 8},
        {"from_position", "<a>1</a><a>2</a>", "<a>", "</a>", 8, 1, "2", 16},
        {"end_searched_after_start", "</a><a>x</a>", "<a>", "</a>", 0, 1, "x", 12},
        {"case_sensitive", "<A>x</A>", "<a>", "</a>", 0, 0, "", -1},
        {"no_end_marker", "<a>x", "<a>", "</a>", 0, 0, "", -1},
        {"start_at_length", "<a>x</a>", "<a>", "</a>", 8, 0, "", -1},
        {"start_past_length", "<a>x</a>", "<a>", "</a>", 9, 0, "", -1},
        {"negative_start", "<a>x</a>", "<a>", "</a>", -1, 0, "", -1},
        {"zero_byte_ends_source", "<a>x\0</a>"s, "<a>", "</a>", 0, 0, "", -1},
        {"zero_byte_after_match", "<a>x</a>\0<a>y</a>"s, "<a>", "</a>", 0, 1, "x", 8},
        {"far_apart", "<a>" + std::string(100, 'x') + "</a>", "<a>", "</a>", 0, 1, std::string(100, 'x'), 107},
        {"many_false_starts", std::string(40, '<') + "<a>y</a>", "<a>", "</a>", 0, 1, "y", 48},
        {"end_marker_cut_at_the_end", "<a>x</a", "<a>", "</a>", 0, 0, "", -1},
        {"markers_overlap", "<a>/a>", "<a>", "/a>", 0, 1, "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "unchanged";
        std::ptrdiff_t endPosition = -1;
        EXPECT_EQ(ExtractBetween(c.source, c.start, c.end, text, c.from, &endPosition), c.found);
        EXPECT_EQ(text, c.found ? c.text : "unchanged");
        EXPECT_EQ(endPosition, c.endPosition);
    }
}

// The search looks at blocks of start positions and finishes with a block that
// overlaps ones already searched: every offset of a marker near the start, the
// middle and the end of sources of many lengths must give what a plain search gives,
// decoys (first and last byte right, middle wrong) must not match, and a marker just
// past the end of the source must not be seen.
TEST(GPXExtractBetween, FindsWhatAPlainSearchFindsAtEveryOffset) {
    const std::string markers[] = {"\"", "</", "<ele>", "lat=\"", "</trkpt>"};
    for (const std::string& marker : markers) {
        std::string decoy = marker;
        if (decoy.size() > 2) decoy[1] = '#';
        for (size_t size = 0; size <= 48; ++size) {
            for (size_t place = 0; place <= size; ++place) {
                std::string buffer(size, '.');
                for (size_t k = 0; k + decoy.size() <= place; k += decoy.size() + 1) buffer.replace(k, decoy.size(), decoy);
                buffer.replace(place, std::min(marker.size(), size - place), marker.substr(0, size - place));
                buffer += marker;  // out of reach: the source ends before it
                std::string_view source(buffer.data(), size);
                for (size_t from : {size_t(0), place / 2, place}) {
                    SCOPED_TRACE(marker + " size " + std::to_string(size) + " place " + std::to_string(place) +
                                 " from " + std::to_string(from));
                    size_t expected = source.find(marker, from);
                    std::string_view text;
                    std::ptrdiff_t end = -1;
                    bool found = gpx::ExtractView(source, "", marker, text, static_cast<std::ptrdiff_t>(from), &end);
                    ASSERT_EQ(found, expected != std::string_view::npos);
                    if (found) {
                        EXPECT_EQ(text.size(), expected - from);
                        EXPECT_EQ(end, static_cast<std::ptrdiff_t>(expected + marker.size()));
                    }
                }
            }
        }
    }
}

TEST(GPXExtractBetween, EndPositionMayBeOmitted) {
    std::string text;
    EXPECT_EQ(ExtractBetween("<a>x</a>", "<a>", "</a>", text, 0), 1);
    EXPECT_EQ(text, "x");
}

TEST(GPXExtractUtf8Text, RepairsIllFormedUtf8AndKeepsAtMost127Bytes) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    const std::string chinese = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北
    const Case cases[] = {
        {"ascii", "Summit", "Summit"},
        {"chinese_unchanged", chinese, chinese},
        {"four_byte_character_unchanged", "\xF0\x9F\x97\xBB", "\xF0\x9F\x97\xBB"},
        {"lone_continuation", "A\x80" "B", "A\xEF\xBF\xBD" "B"},
        {"cp950_bytes", "\xA5\x78", "\xEF\xBF\xBD" "x"},
        {"cut_sequence_before_ascii", "\xE5\x8F<", "\xEF\xBF\xBD<"},
        {"overlong_slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"exactly_127_bytes", std::string(127, 'n'), std::string(127, 'n')},
        {"128_bytes_cut", std::string(128, 'n'), std::string(127, 'n')},
        {"cut_before_split_character", std::string(125, 'n') + chinese, std::string(125, 'n')},
        {"character_ending_at_127", std::string(124, 'n') + chinese, std::string(124, 'n') + chinese.substr(0, 3)},
        {"replacements_count_against_the_limit", std::string(50, '\xFF'),
         [] {
             std::string s;
             for (int i = 0; i < 42; ++i) s += "\xEF\xBF\xBD";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        ASSERT_EQ(ExtractUtf8Text("<wpt><name>" + c.content + "</name></wpt>", "<name>", "</name>", text), 1);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(GPXExtractUtf8Text, SearchesFromTheStart) {
    std::string text = "unchanged";
    EXPECT_EQ(ExtractUtf8Text("<name>a</name><name>b</name>", "<name>", "</name>", text), 1);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(ExtractUtf8Text("<name>a", "<name>", "</name>", text), 0);
    EXPECT_EQ(text, "a");
}

TEST(GPXReadNumber, TakesTheLongestDecimalPrefixAfterWhiteSpace) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"24.5", 24.5},         {"  -33.000000", -33.0}, {"\t\r\n7", 7.0},    {"+3.25", 3.25},
        {"1e3", 1000.0},        {"12abc", 12.0},         {".5", 0.5},         {"abc", 0.0},
        {"", 0.0},              {"+-1", 0.0},            {"- 1", 0.0},        {"25.0500000001", 25.0500000001},
        {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gpx::ReadNumber(c.text), c.expected);
    }
    EXPECT_TRUE(std::isinf(gpx::ReadNumber("1e400")));
    EXPECT_GT(gpx::ReadNumber("1e400"), 0);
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
