#include <gtest/gtest.h>

#include <cstring>

#include "core/GPSFile.h"
#include "core/MemoryControls.h"
#include "support/TestFiles.h"

namespace {

// A format that only has waypoints, to exercise the base's list helpers.
class WayPointsOnly : public CGPSFile {
public:
    explicit WayPointsOnly(std::vector<std::pair<std::string, double>> points) : points_(std::move(points)) {}
    int32_t GetWayPointCount() const override { return static_cast<int32_t>(points_.size()); }
    int GetWayPoints(GPSWayPointInfo* records) const override {
        if (!records) return 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            std::strcpy(records[i].name, points_[i].first.c_str());
            records[i].height = points_[i].second;
        }
        return 1;
    }

private:
    std::vector<std::pair<std::string, double>> points_;
};

TEST(CGPSFileBase, ReportsNothingAndRefusesEverything) {
    CGPSFile base;
    TempDir dir;
    std::string path = dir.File("x.mps");
    WriteTextFile(path, "something");

    EXPECT_EQ(base.CreateNew(), nullptr);
    EXPECT_EQ(base.GetExtension(), "");
    EXPECT_EQ(base.GetDescription(), "");
    int recognised = 7;
    EXPECT_EQ(base.Load(path, recognised), nullptr);
    EXPECT_EQ(recognised, 0);
    MemoryTreeView tree;
    EXPECT_EQ(base.FillTree(tree), 0u);
    EXPECT_EQ(tree.Size(), 0u);
    GPSWayPointInfo waypoint{};
    GPSTrackInfo track{};
    EXPECT_EQ(base.GetWayPointCount(), 0);
    EXPECT_EQ(base.GetWayPoints(&waypoint), 0);
    EXPECT_EQ(base.GetTrackCount(), 0);
    EXPECT_EQ(base.GetTrackPointCount(), 0);
    EXPECT_EQ(base.GetTracks(&track), 0);
    EXPECT_EQ(base.GetRouteCount(), 0);
    EXPECT_EQ(base.GetMapCount(), 0);
    CGPSFile other(103);
    EXPECT_EQ(base.CanImportFrom(other), 0);
    EXPECT_EQ(base.ImportFrom(other), 0);
    EXPECT_EQ(base.ImportWayPoints(other, 0, "label"), 0);
    EXPECT_EQ(base.Save(dir.File("out.mps")), 0);
    EXPECT_FALSE(FileExists(dir.File("out.mps")));
    EXPECT_EQ(base.AllocWayPoints(), nullptr);
}

TEST(CGPSFileBase, FillWayPointListRoundsHeightsIntoThreeColumns) {
    WayPointsOnly file({{"TOP", 47.6}, {"LOW", 5.0}, {"DEEP", -12.4}});
    MemoryListBox list;
    list.lines = {"stale line"};
    EXPECT_EQ(file.FillWayPointList(&list), 3);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"TOP  48", "LOW   5", "DEEP -12"}));
}

TEST(CGPSFileBase, FillWayPointListWithoutWayPointsEmptiesTheList) {
    WayPointsOnly file({});
    MemoryListBox list;
    list.lines = {"stale line"};
    EXPECT_EQ(file.AllocWayPoints(), nullptr);
    EXPECT_EQ(file.FillWayPointList(&list), 0);
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(file.FillWayPointList(nullptr), 0);
}

TEST(UnknownHeight, RecognisesBothMarkersAfterNarrowing) {
    struct Case {
        double height;
        bool unknown;
    } cases[] = {
        {1.0e25, true}, {9.9e24, true}, {static_cast<double>(1.0e25f), true},  // as a format widens its float
        {0.0, false},   {1.0e24, false}, {-1.0e25, false},     {871.9, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUnknownHeight(c.height), c.unknown) << c.height;
    EXPECT_TRUE(IsUnknownHeightBits(0x69045951));
    EXPECT_TRUE(IsUnknownHeightBits(0x69030681));
    EXPECT_FALSE(IsUnknownHeightBits(0x69045950));
}

}  // namespace
