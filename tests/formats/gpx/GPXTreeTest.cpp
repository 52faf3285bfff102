// The inspection tree of a GPX object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryControls.h"
#include "GPXTestSupport.h"
#include "formats/gpx/GPXFile.h"
#include "support/TestFiles.h"
#include "support/TreeText.h"

namespace {

std::vector<std::string> TreeLines(const CGPXFile& file) {
    MemoryTreeView tree;
    file.FillTree(tree);
    return tree.Lines();
}

std::unique_ptr<CGPXTagWayPoint> WayPoint(const std::string& name, double height) {
    auto w = std::make_unique<CGPXTagWayPoint>();
    w->Name = name;
    w->Height = height;
    return w;
}

TEST(GPXTree, EmptyObjectShowsTheThreeParts) {
    CGPXFile file;
    MemoryTreeView tree;
    TreeItem top = file.FillTree(tree);
    EXPECT_EQ(tree.Lines(), (std::vector<std::string>{
                                "GPX file",
                                "  Header part",
                                "    Creator = ",
                                "    Time = ",
                                "    MaxLat = (none given in the file)",
                                "    MaxLon = (none given in the file)",
                                "    MinLat = (none given in the file)",
                                "    MinLon = (none given in the file)",
                                "  Waypoint part",
                                "    Total Waypoints = 0",
                                "  Track part",
                                "    Total Tracks = 0",
                            }));
    ASSERT_EQ(tree.TopLevel().size(), 1u);
    EXPECT_EQ(tree.TopLevel()[0], top);
    EXPECT_TRUE(tree.At(top).expanded);
    for (TreeItem part : tree.At(top).children) EXPECT_TRUE(tree.At(part).expanded) << tree.At(part).text;
}

TEST(GPXTree, ShowsEveryField) {
    CGPXFile file;
    file.header.Creator = "Tester";
    file.header.Time = "2009-07-04T06:30:00Z";
    file.header.MaxLat = 25.5;
    auto w = WayPoint("\xE5\x8F\xB0\xE5\x8C\x97", 123.9);  // 台北
    w->Latitude = 25.05;
    w->Longitude = 121.5;
    w->Comment = "c";
    w->Description = "d";
    w->Symbol = "Summit";
    w->DisplayMode = "SymbolOnly";
    file.wayPoints.records.push_back(std::move(w));
    auto t = std::make_unique<CGPXTagTrack>();
    t->Name = "T";
    t->DisplayColor = "Red";
    ASSERT_EQ(t->AllocPoints(1), 1);
    t->pointList[0].Latitude = 1.5;
    t->pointList[0].Longitude = -2.5;
    t->pointList[0].Height = 3.25;
    t->pointList[0].Time = 1246689000000;
    file.tracks.records.push_back(std::move(t));

    MemoryTreeView tree;
    TreeItem top = file.FillTree(tree);
    const std::string name = Cp950("\xE5\x8F\xB0\xE5\x8C\x97");
    EXPECT_EQ(tree.Lines(), (std::vector<std::string>{
                                "GPX file",
                                "  Header part",
                                "    Creator = Tester",
                                "    Time = 2009-07-04T06:30:00Z",
                                "    MaxLat = 25.500000",
                                "    MaxLon = 0.000000",
                                "    MinLat = 0.000000",
                                "    MinLon = 0.000000",
                                "  Waypoint part",
                                "    Total Waypoints = 1",
                                "    WayPoint (" + name + ", 123m)",
                                "      Name = " + name,
                                "      Latitude = 25.050000",
                                "      Longitude = 121.500000",
                                "      Height = 123.900002",
                                "      Comment = c",
                                "      Description = d",
                                "      Symbol = Summit",
                                "      DisplayMode = SymbolOnly",
                                "  Track part",
                                "    Total Tracks = 1",
                                "    Track (T, 1 points)",
                                "      Name = T",
                                "      DisplayColor = Red",
                                "      Points = 1",
                                "      Point 1",
                                "        Latitude = 1.500000",
                                "        Longitude = -2.500000",
                                "        Height = 3.250000",
                                "        Time = 2009-07-04T06:30:00Z",
                            }));
    // Waypoint, track and point items stay collapsed.
    TreeItem wayPointPart = tree.At(top).children[1];
    EXPECT_FALSE(tree.At(tree.At(wayPointPart).children[1]).expanded);
    TreeItem trackPart = tree.At(top).children[2];
    TreeItem track = tree.At(trackPart).children[1];
    EXPECT_FALSE(tree.At(track).expanded);
}

TEST(GPXTree, WaypointTitleTruncatesTheHeight) {
    struct Case {
        double height;
        const char* title;
    };
    const Case cases[] = {
        {123.9, "    WayPoint (A, 123m)"},
        {-0.5, "    WayPoint (A, 0m)"},
        {-7.9, "    WayPoint (A, -7m)"},
        {1e300, "    WayPoint (A, -2147483648m)"},
    };
    for (const Case& c : cases) {
        CGPXFile file;
        file.wayPoints.records.push_back(WayPoint("A", c.height));
        EXPECT_EQ(TreeLines(file).at(10), c.title) << c.height;
    }
}

TEST(GPXTree, UnknownHeightMarkerShowsAsUndefined) {
    CGPXFile file;
    file.wayPoints.records.push_back(WayPoint("A", 1.0e25));
    EXPECT_EQ(TreeLines(file).at(14), "      Height = Undefined (0x69045951)");
}

TEST(GPXTree, TrackWithoutPoints) {
    CGPXFile file;
    auto t = std::make_unique<CGPXTagTrack>();
    t->Name = "name";
    file.tracks.records.push_back(std::move(t));
    std::vector<std::string> lines = TreeLines(file);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end()),
              (std::vector<std::string>{"  Track part", "    Total Tracks = 1", "    Track (name, 0 points)",
                                        "      Name = name", "      DisplayColor = ", "      Points = 0"}));
}

TEST(GPXTree, LongTextsAreCutToTheLine) {
    CGPXFile file;
    file.header.Creator = std::string(5000, 'c');
    file.wayPoints.records.push_back(WayPoint(std::string(127, 'n'), 0));
    std::vector<std::string> lines = TreeLines(file);
    EXPECT_EQ(lines.at(2).size(), 4 + 1023u);
    EXPECT_EQ(lines.at(11), "      Name = " + std::string(127, 'n'));
}

// What files of other programs add: values they leave out, waypoint times, tracks of
// several segments or none, and routes, which get a part of their own.
TEST(GPXTree, ShowsAbsentValuesSegmentsAndRoutes) {
    gpxtest::ParsedFile parsed = gpxtest::ParseGpx(
        "<gpx><wpt lat=\"1\" lon=\"2\"><time>2009-07-04T06:30:00Z</time><name>W</name></wpt>"
        "<trk><name>Two</name><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt></trkseg>"
        "<trkseg><trkpt lat=\"4\" lon=\"5\"><time>2009-07-04T06:30:00Z</time></trkpt><trkpt lat=\"6\" lon=\"7\"/>"
        "</trkseg></trk><trk><name>None</name></trk>"
        "<rte><name>R</name><rtept lat=\"8\" lon=\"9\"><ele>10</ele><name>P</name><sym>Flag</sym></rtept></rte></gpx>");
    ASSERT_TRUE(parsed.file);
    std::vector<std::string> lines = TreeLines(*parsed.file);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{
                  "  Waypoint part",
                  "    Total Waypoints = 1",
                  "    WayPoint (W, ???m)",
                  "      Name = W",
                  "      Latitude = 1.000000",
                  "      Longitude = 2.000000",
                  "      Height = ",
                  "      Time = 2009-07-04T06:30:00Z",
                  "      Comment = ",
                  "      Description = ",
                  "      Symbol = ",
                  "      DisplayMode = ",
                  "  Track part",
                  "    Total Tracks = 2",
                  "    Track (Two, 3 points)",
                  "      Name = Two",
                  "      DisplayColor = ",
                  "      Points = 3",
                  "      Segments = 2",
                  "      Segment 1 (1 points)",
                  "        Point 1",
                  "          Latitude = 1.000000",
                  "          Longitude = 2.000000",
                  "          Height = 3.000000",
                  "          Time = ",
                  "      Segment 2 (2 points)",
                  "        Point 1",
                  "          Latitude = 4.000000",
                  "          Longitude = 5.000000",
                  "          Height = ",
                  "          Time = 2009-07-04T06:30:00Z",
                  "        Point 2",
                  "          Latitude = 6.000000",
                  "          Longitude = 7.000000",
                  "          Height = ",
                  "          Time = ",
                  "    Track (None, 0 points)",
                  "      Name = None",
                  "      DisplayColor = ",
                  "      Points = 0",
                  "  Route part",
                  "    Total Routes = 1",
                  "    Route (R, 1 points)",
                  "      Name = R",
                  "      Points = 1",
                  "      Point 1",
                  "        Name = P",
                  "        Latitude = 8.000000",
                  "        Longitude = 9.000000",
                  "        Height = 10.000000",
                  "        Comment = ",
                  "        Description = ",
                  "        Symbol = Flag",
                  "        DisplayMode = ",
              }));
    MemoryTreeView tree;
    TreeItem top = parsed.file->FillTree(tree);
    ASSERT_EQ(tree.At(top).children.size(), 4u);
    for (TreeItem part : tree.At(top).children) EXPECT_TRUE(tree.At(part).expanded) << tree.At(part).text;
}

}  // namespace

namespace {

// A route point shows the shaping points of its leg after its own lines; links and
// Garmin's values show only where a point has them.
TEST(GPXTree, RoutePointsShowTheirLegPoints) {
    CGPXFile file;
    auto route = std::make_unique<CGPXTagRoute>();
    route->Name = "R";
    CGPXTagRoutePoint& point = route->points.emplace_back();
    point.Name = "P";
    point.Links.push_back({"http://x", "site"});
    point.Depth = 2.5;
    point.LegPoints = {{1.5, 2.5, std::nullopt}};
    file.routes.records.push_back(std::move(route));
    std::vector<std::string> lines = TreeLines(file);
    std::vector<std::string> tail(lines.end() - 21, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"  Route part",
                                               "    Total Routes = 1",
                                               "    Route (R, 1 points)",
                                               "      Name = R",
                                               "      Points = 1",
                                               "      Point 1",
                                               "        Name = P",
                                               "        Latitude = 0.000000",
                                               "        Longitude = 0.000000",
                                               "        Height = ",
                                               "        Comment = ",
                                               "        Description = ",
                                               "        Link = http://x",
                                               "        LinkText = site",
                                               "        Symbol = ",
                                               "        Depth = 2.500000",
                                               "        DisplayMode = ",
                                               "        Leg Points = 1",
                                               "        Leg Point 1",
                                               "          Latitude = 1.500000",
                                               "          Longitude = 2.500000"}))
        << Joined(tail);
}

}  // namespace
