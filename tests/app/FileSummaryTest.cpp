#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "app/logic/FileSummary.h"
#include "app/logic/ListOrder.h"
#include "support/TestFiles.h"

namespace {

gps::Waypoint WayPoint(const std::string& name, std::optional<double> height) {
    gps::Waypoint waypoint;
    waypoint.name = name;
    waypoint.height = height;
    return waypoint;
}

TEST(SummaryLines, ShowHeightsAsTheMainDialogDoes) {
    struct Case {
        int number;
        std::optional<double> height;
        std::string line;
    } cases[] = {
        {3, 871.9, "3 TOP (871m)"},
        {3, std::nullopt, "3 TOP (???m)"},
        {2, -0.7, "2 TOP (0m)"},
        {4, 1.0e30, "4 TOP (2147483647m)"},  // beyond an int: shown at the limit
    };
    for (const Case& c : cases) EXPECT_EQ(WayPointLine(c.number, WayPoint("TOP", c.height)), c.line);

    gps::Track track;
    track.name = "ACTIVE LOG";
    track.segments.resize(2);
    track.segments[0].points.resize(500);
    track.segments[1].points.resize(23);
    EXPECT_EQ(TrackLine(track), "ACTIVE LOG (523點)");
}

TEST(SummaryLines, ShowNamesInFullUnicode) {
    // Characters no legacy code page holds are shown as they are, not as "?".
    EXPECT_EQ(WayPointLine(1, WayPoint("山😀峰", 3000)), "1 山😀峰 (3000m)");
    // A long name is cut to 63 bytes without splitting a character.
    std::string longName;
    for (int i = 0; i < 30; ++i) longName += "峰";
    EXPECT_EQ(WayPointLine(1, WayPoint(longName, std::nullopt)), "1 " + longName.substr(0, 63) + " (???m)");
}

TEST(ListOrder, SortsWithoutRegardToCase) {
    std::vector<std::string> names{"b.gdb", "A.mps", "a.mps", "B.evo", "c"};
    std::stable_sort(names.begin(), names.end(), ListBoxLess);
    EXPECT_EQ(names, (std::vector<std::string>{"A.mps", "a.mps", "B.evo", "b.gdb", "c"}));
    EXPECT_EQ(SortedInsertPosition(names, "b.a"), 2u);
}

}  // namespace

namespace {

// The code page an 8-bit file was read in, in both languages, and how it was come by.
TEST(SummaryLines, SayWhichCodePageWasUsedAndHow) {
    struct Case {
        platform::CodePageOrigin origin;
        const char* english;
        const char* chinese;
    } cases[] = {
        {platform::CodePageOrigin::Found, "Code page: cp1252 (found from the file's texts)", "文字編碼: cp1252 (由檔案的文字判斷)"},
        {platform::CodePageOrigin::Locale, "Code page: cp1252 (the locale's)", "文字編碼: cp1252 (依系統地區設定)"},
        {platform::CodePageOrigin::Chosen, "Code page: cp1252 (chosen)", "文字編碼: cp1252 (所選)"},
        {platform::CodePageOrigin::NoTexts, "", ""},
    };
    for (const Case& c : cases) {
        FileSummary summary;
        summary.codePage = platform::FindCodePage("cp1252");
        summary.codePageOrigin = c.origin;
        EXPECT_EQ(CodePageLine(summary, Language::English), c.english);
        EXPECT_EQ(CodePageLine(summary, Language::TraditionalChinese), c.chinese);
    }
}

}  // namespace
