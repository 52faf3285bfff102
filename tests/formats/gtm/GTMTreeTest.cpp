// The inspection tree of GTM files.
#include <gtest/gtest.h>

#include <algorithm>

#include "GTMFixtures.h"
#include "core/MemoryControls.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"
#include "support/TreeText.h"
#include "support/FileCalls.h"

namespace {

// Checks the text, order and expansion of the tree that a GTM file shows. Most tests put together
// the bytes of a file from the fixtures, parse them with LoadBytes and fill a MemoryTreeView; the
// others start from a gps::Data model and FromModel. The tree is then compared as indented lines
// of the whole, or through ChildrenOf as the lines under one title. LoadBytes passes on only the
// file of the parse result, so a refused file arrives as a null pointer and has to be asserted
// before use.
std::unique_ptr<CGPSFile> LoadBytes(const std::vector<uint8_t>& bytes) { return ParseGtm(bytes).file; }

// The children of the item with text title (the first such item), as lines.
std::vector<std::string> ChildrenOf(const MemoryTreeView& tree, const std::string& title) {
    // Handles count from 1 up to and including Size(). The search covers items at every depth, so
    // a title that occurs twice gives the children of the lower handle.
    for (size_t handle = 1; handle <= tree.Size(); ++handle) {
        if (tree.At(handle).text != title) continue;
        std::vector<std::string> children;
        for (TreeItem child : tree.At(handle).children) children.push_back(tree.At(child).text);
        return children;
    }
    // A title that is not in the tree gives the same empty list as an item without children.
    return {};
}

TEST(GTMTree, BuiltFileShowsItsDefaults) {
    gps::Data data;
    data.waypoints.emplace_back();
    CGTMFile gtm;
    ASSERT_TRUE(gtm.FromModel(data));
    TempDir dir;
    // The file is saved and loaded again, so the lines show the defaults as they come back from
    // disk and not just as FromModel set them.
    ASSERT_TRUE(SaveNew(gtm, dir.File("empty.gtm")));
    int recognised = 0;
    std::unique_ptr<CGPSFile> loaded = LoadFile(CGTMFile(), dir.File("empty.gtm"), recognised);
    ASSERT_TRUE(loaded);
    std::vector<std::string> lines = TreeLines(*loaded);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "GTM file");
    // The indent is part of each expected line: four spaces for an item directly under a part, six
    // for a field of a style or waypoint.
    for (const char* line : {"    Grid = 13 (Taiwan 67 Grid)", "    Datum = 217 (WGS 1984 Global Definition)",
                             "    GridFont = Times New Roman", "    WayPointFont = (null)", "    Version = 211",
                             "    ID = TrackMaker", "    BackgroundColor = 0x00FFFFFF", "    MaxLongitude = 0.000000",
                             "    Total Styles = 4", "    Style (Times New Roman)", "      border = 8B ",
                             "      background = 0xFFFF", "      Height = -11", "    Total TrackLogs = 0",
                             "    Total Route Points = 0", "    Total Map Images = 0", "      Height = Undefined (0xCB189680)",
                             "    WayPoint (, ???m)"}) {
        EXPECT_TRUE(HasLine(lines, line)) << line;
    }
}

TEST(GTMTree, PartsInOrderAndWhichAreExpanded) {
    std::unique_ptr<CGPSFile> file = LoadBytes(GtmFullFile());
    ASSERT_TRUE(file);
    MemoryTreeView tree;
    TreeItem top = file->FillTree(tree);
    ASSERT_EQ(tree.TopLevel().size(), 1u);
    EXPECT_TRUE(tree.At(top).expanded);
    const struct {
        const char* title;
        bool expanded;
    } parts[] = {{"Header part", false},    {"Grid/Datum part", false},  {"Map Image part", true},
                 {"Waypoint part", true},   {"WayPoint Style part", false}, {"TrackLog part", true},
                 {"Track Style part", true}, {"Route part", true}};
    const auto& children = tree.At(top).children;
    // The loop below indexes the children by the rows of parts, so the counts have to agree first.
    ASSERT_EQ(children.size(), std::size(parts));
    for (size_t i = 0; i < std::size(parts); ++i) {
        EXPECT_EQ(tree.At(children[i]).text, parts[i].title);
        EXPECT_EQ(tree.At(children[i]).expanded, parts[i].expanded) << parts[i].title;
        // Even under an expanded part, each direct child starts collapsed.
        for (TreeItem record : tree.At(children[i]).children) EXPECT_FALSE(tree.At(record).expanded);
    }
}

TEST(GTMTree, GridAndDatumBeyondTheTables) {
    struct Case {
        int16_t grid;
        int16_t datum;
        const char* gridLine;
        const char* datumLine;
    };
    const Case cases[] = {
        {13, 217, "Grid = 13 (Taiwan 67 Grid)", "Datum = 217 (WGS 1984 Global Definition)"},
        {14, 263, "Grid = 14 (?\?\?)", "Datum = 263 (?\?\?)"},
        {-1, 0, "Grid = -1 (?\?\?)", "Datum = 0 (?\?\?)"},
        {0, 262, "Grid = 0 (UTM)", "Datum = 262 (Wake-Eniwetok 1960 (GPS) Marshall Islands)"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGPSFile> file = LoadBytes(Bytes().raw(GtmHeader({})).raw(GtmGridDatum(c.grid, c.datum)));
        ASSERT_TRUE(file);
        MemoryTreeView tree;
        file->FillTree(tree);
        std::vector<std::string> lines = ChildrenOf(tree, "Grid/Datum part");
        EXPECT_TRUE(HasLine(lines, c.gridLine)) << c.gridLine;
        EXPECT_TRUE(HasLine(lines, c.datumLine)) << c.datumLine;
    }
}

TEST(GTMTree, WayPointItems) {
    GtmCounts n;
    // The header's count has to match the four records that follow, as it tells how many waypoints
    // to read.
    n.waypoints = 4;
    Bytes bytes = Bytes()
                      .raw(GtmHeader(n))
                      .raw(GtmGridDatum())
                      // Two days after the epoch, 1989-12-31.
                      .raw(GtmWayPoint(25.5, 121.25, "PEAK      ", "top", 48, 1234.9f, 172800))
                      .raw(GtmWayPoint(0, 0, "LOW       ", "", 300, -5.7f, 0xFFFFFFFF))
                      .raw(GtmWayPoint(0, 0, "LETTER    ", "", 128))
                      .raw(GtmWayPoint(0, 0, "LAST      ", "", 192));
    std::unique_ptr<CGPSFile> file = LoadBytes(bytes);
    ASSERT_TRUE(file);
    MemoryTreeView tree;
    file->FillTree(tree);
    // The title cuts the height toward zero: 1234.9 shows as 1234m and -5.7 as -5m, where rounding
    // would give 1235 and -6. The title and the Name line also drop the spaces that pad the name
    // to ten characters.
    std::vector<std::string> peak = ChildrenOf(tree, "WayPoint (PEAK, 1234m)");
    // The Height line prints the stored float, and the float nearest to 1234.9 reads 1234.900024.
    // The date is the raw value in hexadecimal, 172800 being 0x0002A300, followed by its time and
    // day.
    const std::vector<std::string> expected = {
        "Latitude = 25.500000",
        "Longitude = 121.250000",
        "Name = PEAK",
        "Comment = top",
        "Icon = Waypoint (0x0030)",
        "Display = 1",
        "Date = 0x0002A300 (08:00:00, 1990/1/2)",
        "RotateX10 = 0",
        "Height = 1234.900024",
        "wlayer = 0",
    };
    EXPECT_EQ(peak, expected);
    std::vector<std::string> low = ChildrenOf(tree, "WayPoint (LOW, -5m)");
    // The checks by position below need the full list, with Comment at 3, Icon at 4 and Date at 6.
    ASSERT_EQ(low.size(), expected.size());
    EXPECT_EQ(low[3], "Comment = (null)");
    // Icon 300 has no name, yet its number stays visible as 0x012C.
    EXPECT_EQ(low[4], "Icon = ??? (0x012C)");
    EXPECT_EQ(low[6], "Date = 0xFFFFFFFF (Invalid)");
    // The icon names are CP950 bytes and go into the tree as such, so the expected text is
    // converted before it is compared.
    EXPECT_EQ(ChildrenOf(tree, "WayPoint (LETTER, 0m)")[4], Cp950("Icon = Letter – S (0x0080)"));
    EXPECT_EQ(ChildrenOf(tree, "WayPoint (LAST, 0m)")[4], "Icon = Libraries (0x00C0)");
}

TEST(GTMTree, TrackLogShowsPointsDirectlyUnderThePart) {
    GtmCounts n;
    n.trackPoints = 5;
    n.tracks = 2;
    Bytes bytes = Bytes().raw(GtmHeader(n)).raw(GtmGridDatum());
    // A flag of 1 starts a new segment, so points 1 to 3 form one run and points 4 and 5 another.
    // All points come before the two track styles in the file.
    for (uint8_t flag : {1, 0, 0, 1, 0}) bytes.raw(GtmTrackPoint(1.0, 2.0, flag, 3.5f, 172800));
    bytes.raw(GtmTrackStyle("one")).raw(GtmTrackStyle("", 0x000000FF));
    std::unique_ptr<CGPSFile> file = LoadBytes(bytes);
    ASSERT_TRUE(file);
    MemoryTreeView tree;
    file->FillTree(tree);
    std::vector<std::string> log = ChildrenOf(tree, "TrackLog part");
    // The points are numbered through both tracks and are not nested under them.
    const std::vector<std::string> expected = {"Total TrackLogs = 5", "Total Tracks = 2", "Point 1", "Point 2",
                                               "Point 3", "Point 4", "Point 5"};
    EXPECT_EQ(log, expected);
    const std::vector<std::string> point = {"Latitude = 1.000000", "Longitude = 2.000000",
                                            "Date = 0x0002A300 (08:00:00, 1990/1/2)", "NewSegment = 1",
                                            "Height = 3.500000"};
    // Point 4 is the first of the second run, hence NewSegment = 1.
    EXPECT_EQ(ChildrenOf(tree, "Point 4"), point);
    const std::vector<std::string> style = {"Name = (null)", "Type = 2", "Color = 0x000000FF",
                                            "tscale = 0.000000", "tlabel = 0", "tlayer = 0"};
    // An empty name shows as (null), which the title puts inside its own parentheses.
    EXPECT_EQ(ChildrenOf(tree, "Style ((null))"), style);
}

TEST(GTMTree, SignedFieldsShowTheirSignBits) {
    std::vector<uint8_t> bytes = Bytes().raw(GtmHeader({}, 0xFFFF)).raw(GtmGridDatum()).data();
    std::unique_ptr<CGPSFile> file = LoadBytes(bytes);
    ASSERT_TRUE(file);
    // 0xFFFF is -1 as a signed 16-bit number. Widened to 32 bits and printed without a sign it
    // reads 4294967295, not 65535.
    EXPECT_TRUE(HasLine(TreeLines(*file), "    Version = 4294967295"));
}

TEST(GTMTree, RoutePointsAndImages) {
    std::unique_ptr<CGPSFile> file = LoadBytes(GtmFullFile());
    ASSERT_TRUE(file);
    MemoryTreeView tree;
    file->FillTree(tree);
    // A route point has the fields of a waypoint plus RouteName and NewRoute, each at its own
    // place in the order.
    const std::vector<std::string> route = {
        "Latitude = 1.500000", "Longitude = 2.500000", "Name = R1", "Comment = (null)", "RouteName = way",
        "Icon = Waypoint (0x0030)", "Display = 1", "NewRoute = 1", "Date = 0x00000000 (08:00:00, 1990/1/1)",
        "RotateX10 = 0", "Height = 7.000000", "wlayer = 0"};
    EXPECT_EQ(ChildrenOf(tree, "Route Point (R1, 7m)"), route);
    // The numbers run from 1 to 9 in field order, so two fields read or shown in each other's
    // place would be noticed.
    const std::vector<std::string> image = {"MapName = map",         "Comment = scan",       "gposx = 1.000000",
                                            "gposy = 2.000000",      "gwidth = 3.000000",    "gheight = 4.000000",
                                            "ImageSize = 5",         "metax = 6.000000",     "metay = 7.000000",
                                            "metamapa = 8",          "tnum = 9"};
    EXPECT_EQ(ChildrenOf(tree, "Image (map)"), image);
    EXPECT_EQ(ChildrenOf(tree, "Route part")[0], "Total Route Points = 2");
}

}  // namespace

namespace {

// A log of more than a thousand points lists them in groups of a thousand, each group
// holding its points numbered through the log; a shorter log lists them directly.
TEST(GTMTree, LongTrackLogIsListedInGroupsOfAThousand) {
    gps::Data data;
    gps::Track& track = data.tracks.emplace_back();
    track.name = "long";
    std::vector<gps::TrackPoint>& points = track.segments.emplace_back().points;
    // Steps of 0.00001 degree keep all 2500 longitudes different and within range, the last being
    // 121.02499.
    for (int i = 0; i < 2500; ++i) points.emplace_back(25.0, 121.0 + i * 1e-5);
    CGTMFile gtm;
    ASSERT_TRUE(gtm.FromModel(data));
    MemoryTreeView tree;
    gtm.FillTree(tree);
    std::vector<std::string> log = ChildrenOf(tree, "TrackLog part");
    // 2500 points make two full groups and a last one of 500, whose title ends at the real last
    // point and not at 3000.
    EXPECT_EQ(log, (std::vector<std::string>{"Total TrackLogs = 2500", "Total Tracks = 1", "Points 1-1000",
                                             "Points 1001-2000", "Points 2001-2500"}));
    std::vector<std::string> last = ChildrenOf(tree, "Points 2001-2500");
    // front and back need a list that is not empty, and 2001 to 2500 is 500 points.
    ASSERT_EQ(last.size(), 500u);
    EXPECT_EQ(last.front(), "Point 2001");
    EXPECT_EQ(last.back(), "Point 2500");
    // Heights the data did not give show as unknown.
    std::vector<std::string> point = ChildrenOf(tree, "Point 2500");
    // The point now sits one level deeper, inside its group, and ChildrenOf still finds it. Height
    // is the last field of a point.
    EXPECT_EQ(point.back(), "Height = Undefined (0xCB189680)");
}

}  // namespace
