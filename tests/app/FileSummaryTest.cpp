#include <gtest/gtest.h>

#include <cstring>

#include "app/logic/FileSummary.h"
#include "app/logic/ListOrder.h"
#include "support/TestFiles.h"

namespace {

GPSWayPointInfo WayPoint(const std::string& name, double height) {
    GPSWayPointInfo record{};
    std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
    record.height = height;
    return record;
}

TEST(SummaryLines, ShowHeightsAsTheMainDialogDoes) {
    struct Case {
        int number;
        double height;
        std::string line;
    } cases[] = {
        {3, 871.9, "3 TOP (871m)"},
        {3, 1.0e25, "3 TOP (???m)"},
        {1, 9.9e24, "1 TOP (???m)"},
        {2, -0.7, "2 TOP (0m)"},
        {4, 1.0e30, "4 TOP (2147483647m)"},  // beyond an int: shown at the limit
    };
    for (const Case& c : cases) EXPECT_EQ(WayPointLine(c.number, WayPoint("TOP", c.height)), c.line);

    GPSTrackInfo track{};
    std::strcpy(track.name, "ACTIVE LOG");
    track.pointCount = 523;
    EXPECT_EQ(Utf8(TrackLine(track)), "ACTIVE LOG (523點)");
}

TEST(ListOrder, SortsWithoutRegardToCase) {
    std::vector<std::string> names{"b.gdb", "A.mps", "a.mps", "B.evo", "c"};
    std::stable_sort(names.begin(), names.end(), ListBoxLess);
    EXPECT_EQ(names, (std::vector<std::string>{"A.mps", "a.mps", "B.evo", "b.gdb", "c"}));
    EXPECT_EQ(SortedInsertPosition(names, "b.a"), 2u);
}

}  // namespace
