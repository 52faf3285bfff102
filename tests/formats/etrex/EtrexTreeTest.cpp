// The inspection trees of EVO and WTR objects.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "EtrexFixtures.h"
#include "core/MemoryControls.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/TestFiles.h"
#include "support/TreeText.h"
#include "support/FileCalls.h"

namespace {

// Each line goes through Utf8 before it is joined, as the wanted texts below hold symbol names
// such as 航點. The last line gets a newline too, so a wanted text must end in one.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += Utf8(line) + "\n";
    return text;
}

std::string Dump(uint8_t value, int count) {
    std::string text = "??? = ";
    // Two hex digits, the space and the terminator fill the four chars exactly.
    char item[4];
    std::snprintf(item, sizeof item, "%02X ", value);
    for (int i = 0; i < count; ++i) text += item;
    return text;
}

// Items expanded, in tree order, by their text.
std::vector<std::string> ExpandedItems(const MemoryTreeView& tree) {
    std::vector<std::string> expanded;
    // Item handles are counted from 1, so Size() is itself the last valid handle and the loop must
    // include it.
    for (TreeItem item = 1; item <= tree.Size(); ++item) {
        if (tree.At(item).expanded) expanded.push_back(tree.At(item).text);
    }
    return expanded;
}

// With no records the parts still appear, and the counts read 0. The route part has no total line,
// unlike the waypoint and track parts, so it stands empty.
TEST(EVOTree, EmptyObjectShowsTheHeaderAndEmptyParts) {
    CEVOFile evo;
    MemoryTreeView tree;
    TreeItem root = evo.FillTree(tree);
    EXPECT_EQ(tree.At(root).text, "EVO file");
    std::vector<std::string> want = {
        "EVO file",
        "  Header part",
        "    " + Dump(0, 32),
        "    Waypoints = 0",
        "    Tracks = 0",
        "    Routes = 0",
        "    " + Dump(0, 4),
        "  Waypoint part",
        "    Total Waypoints = 0",
        "  Track part",
        "    Total Tracks = 0",
        "  Route part",
    };
    EXPECT_EQ(tree.Lines(), want);
    // Just the root and its parts are expanded; the plain lines beneath them are not.
    EXPECT_EQ(ExpandedItems(tree),
              (std::vector<std::string>{"EVO file", "Header part", "Waypoint part", "Track part", "Route part"}));
}

TEST(EVOTree, EveryLineOfASmallFile) {
    EvoWpt w;
    w.name = "HOME";
    w.icon = 18;
    // Coordinates count 2^31 to 180 degrees, so 0x40000000, which is 2^30, shows as 90.00000. By
    // the same scale the route point's 0x01020304 shows as 1.41730.
    w.latitude = 0x40000000;
    w.longitude = 0;
    w.height = 123.9f;
    // A marker value is shown as "Undefined" with its bits, not as a number. The height above
    // stays known: its own line has six decimals, 123.900002, while the title cuts it to 123m.
    w.depth = FloatBits(kUnknownBits);
    // Fills the third of the four unnamed texts, so a mix-up in their order would show in the
    // tree.
    w.texts[2] = "x";
    Bytes bytes = Bytes()
                      .raw(EvoHeader(1, 1, 1))
                      .raw(EvoWayPoint(w))
                      .raw(EvoTrack("T1", {EvoTrkPt{0x40000000, 0, 86400, 1.5f, 0.0f, 1}}))
                      .raw(EvoRouteHead("R", 1))
                      .raw(EvoRoutePoint("P1", 0x1234, 0));
    auto evo = ParseAs<CEVOFile>(bytes);
    ASSERT_TRUE(evo);
    MemoryTreeView tree;
    evo->FillTree(tree);
    const std::string want =
        "EVO file\n"
        "  Header part\n"
        "    " + Dump(0, 32) + "\n"
        "    Waypoints = 1\n"
        "    Tracks = 1\n"
        "    Routes = 1\n"
        "    " + Dump(0, 4) + "\n"
        "  Waypoint part\n"
        "    Total Waypoints = 1\n"
        "    WayPoint (HOME, 123m)\n"
        "      ??? = 00 FF 00 60 \n"
        "      Icon = 航點 (0x0012)\n"
        "      ??? = 00 00 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF \n"
        "      Latitude = 90.00000 (0x40000000)\n"
        "      Longitude = 0.00000 (0x00000000)\n"
        "      Height = 123.900002\n"
        "      Depth = Undefined (0x69045951)\n"
        "      ???float = Undefined (0x69045951)\n"
        "      ??? = 20 20 20 20 00 00 00 00 \n"
        "      Name = HOME\n"
        "      Description = house\n"
        "      ???string = \n"
        "      ???string = \n"
        "      ???string = x\n"
        "      ???string = \n"
        "  Track part\n"
        "    Total Tracks = 1\n"
        "    Track (T1, 1 points)\n"
        "      ??? = 00 00 \n"
        "      Name = T1\n"
        "      Points = 1\n"
        "      Point 1\n"
        "        Latitude = 90.00000 (0x40000000)\n"
        "        Longitude = 0.00000 (0x00000000)\n"
        "        Time = 0x00015180 (08:00:00, 1990/1/1)\n"
        "        Height = 1.500000\n"
        "        Depth = 0.000000\n"
        "        NewSegment = 1\n"
        "  Route part\n"
        "    Route (R, 1 points)\n"
        "      " + Dump(0x21, 21) + "\n"
        "      Name = R\n"
        "      Total Points = 1\n"
        "      Point 1 (P1)\n"
        "        ??? = 04 04 04 04 \n"
        "        Icon = ??? (0x1234)\n"
        "        " + Dump(0x18, 18) + "\n"
        "        Latitude = 0.00000 (0x00000000)\n"
        "        Longitude = 1.41730 (0x01020304)\n"
        "        Height = 10.000000\n"
        "        Depth = 2.000000\n"
        "        " + Dump(0x12, 12) + "\n"
        "        Name = P1\n"
        "        Description = desc\n"
        "        ???string = a\n"
        "        ???string = b\n"
        "        ???string = c\n"
        "        ???string = d\n"
        "        " + Dump(0, 20) + "\n";
    EXPECT_EQ(Joined(tree.Lines()), want);
}

TEST(EVOTree, WayPointTitleShowsWholeMetresOrUnknown) {
    struct Case {
        const char* name;
        // Held as bits so that the two unknown markers can stand in one table with ordinary
        // heights.
        uint32_t heightBits;
        const char* title;
    };
    // The title drops the fraction toward zero: -12.7 gives -12 and not -13, and -0.5 gives 0
    // without a sign. 3.0e10 is beyond what an int holds and is expected as the lowest int,
    // -2147483648.
    const Case cases[] = {
        {"fraction_dropped", BitsOf(123.9f), "WayPoint (W, 123m)"},
        {"toward_zero", BitsOf(-0.5f), "WayPoint (W, 0m)"},
        {"negative", BitsOf(-12.7f), "WayPoint (W, -12m)"},
        {"alternative_marker", kUnknownBitsAlt, "WayPoint (W, ???m)"},
        {"marker", kUnknownBits, "WayPoint (W, ???m)"},
        {"beyond_int_range", BitsOf(3.0e10f), "WayPoint (W, -2147483648m)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEVOFile evo;
        EVOWayPointRecord w = NewImportedEVOWayPoint();
        std::strcpy(w.Name, "W");
        w.Height = FloatBits(c.heightBits);
        evo.wayPoints.records.push_back(w);
        CWTRFile wtr;
        // The same waypoint is imported into a WTR object, so each height is checked against the
        // titles of both formats, and the import has to carry the markers over as unknown.
        ASSERT_EQ(ImportInto(wtr, evo), 1);
        for (const CGPSFile* file : {static_cast<const CGPSFile*>(&evo), static_cast<const CGPSFile*>(&wtr)}) {
            MemoryTreeView tree;
            file->FillTree(tree);
            std::vector<std::string> lines = tree.Lines();
            // The whole line is compared, with the four spaces of an item two levels below the
            // root. It is searched for because the lines around it differ between EVO and WTR.
            EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("    ") + c.title), lines.end())
                << Joined(lines);
        }
    }
}

TEST(WTRTree, EveryLineOfAWrittenFile) {
    // The parts follow each other as waypoints, tracks, routes, each behind its own prefix. No
    // record count is written here, so the totals in the tree come from the records read. The
    // height uses the alternative marker and the track time is 0xFFFFFFFF, to show how each is
    // displayed when it holds no real value.
    Bytes bytes = Bytes()
                      .raw(WtrPrefix(kWpt))
                      .raw(WtrWayPoint("HOME", 18, 0x40000000, 0, FloatBits(kUnknownBitsAlt)))
                      .raw(WtrPrefix(kTrk))
                      .raw(WtrTrackHead("T1"))
                      .raw(WtrTrackPoint(WtrTrkPt{0, 0, 0xFFFFFFFF, 2.0f, 0.0f, 1}))
                      .raw(WtrPrefix(kRte))
                      .raw(WtrPrefix(kHdr))
                      .fixed("R", 16)
                      .raw(WtrRoutePoint("P1", 16384, 0));
    auto wtr = ParseAs<CWTRFile>(bytes);
    ASSERT_TRUE(wtr);
    MemoryTreeView tree;
    wtr->FillTree(tree);
    // A prefix is 16 bytes: five for the marker, whose letters are shown as characters, and these
    // eleven zeros.
    const std::string zeros11 = "00 00 00 00 00 00 00 00 00 00 00 ";
    const std::string want =
        "WTR file\n"
        "  Waypoint part\n"
        "    Prefix = FF W p t FF " + zeros11 + "\n"
        "    Total Waypoints = 1\n"
        "    WayPoint (HOME, ???m)\n"
        "      Name = HOME\n"
        "      Latitude = 90.00000 (0x40000000)\n"
        "      Longitude = 0.00000 (0x00000000)\n"
        "      Height = Undefined (0x69030681)\n"
        "      " + Dump(0x08, 8) + "\n"
        "      Icon = 航點 (0x0012)\n"
        "      " + Dump(0x22, 22) + "\n"
        "  Track part\n"
        "    Prefix = FF T r k FF " + zeros11 + "\n"
        "    Track (T1, 1 points)\n"
        "      Prefix = EE h d r EE " + zeros11 + "\n"
        "      ShowOnGPS = 1\n"
        "      ??? = FF \n"
        "      Name = T1\n"
        "      Total Points = 1\n"
        "      Point 1\n"
        "        Latitude = 0.00000 (0x00000000)\n"
        "        Longitude = 0.00000 (0x00000000)\n"
        "        Time = 0xFFFFFFFF (Invalid)\n"
        "        Height = 2.000000\n"
        "        Depth = 0.000000\n"
        "        NewSegment = 1\n"
        "  Route part\n"
        "    Prefix = FF R t e FF " + zeros11 + "\n"
        "    Route (R, 1 points)\n"
        "      Prefix = EE h d r EE " + zeros11 + "\n"
        "      Name = R\n"
        "      Total Points = 1\n"
        "      Point 1 (P1)\n"
        "        ??? = 04 04 04 04 \n"
        "        Icon = 機場 (0x4000)\n"
        "        " + Dump(0x18, 18) + "\n"
        "        Latitude = 0.00000 (0x00000000)\n"
        "        Longitude = 1.41730 (0x01020304)\n"
        "        Height = 10.000000\n"
        "        " + Dump(0x12, 12) + "\n"
        "        Name = P1\n";
    EXPECT_EQ(Joined(tree.Lines()), want);
    // The items for single waypoints, tracks, routes and points start closed.
    EXPECT_EQ(ExpandedItems(tree),
              (std::vector<std::string>{"WTR file", "Waypoint part", "Track part", "Route part"}));
}

TEST(WTRTree, TrackTimesUseTheWTREpoch) {
    CEVOFile evo;
    EVOTrackRecord track;
    std::strcpy(track.Name, "T");
    // 86400 seconds is one day. The import must leave the count as it is: the line wanted below
    // has both the unchanged 0x00015180 and the same date that an EVO track shows for it.
    track.Points.push_back(EVOTrackPoint{0, 0, 86400, 0.0f, 0.0f, 1});
    evo.tracks.records.push_back(track);
    CWTRFile wtr;
    ASSERT_EQ(ImportInto(wtr, evo), 1);
    MemoryTreeView tree;
    wtr.FillTree(tree);
    std::vector<std::string> lines = tree.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "        Time = 0x00015180 (08:00:00, 1990/1/1)"), lines.end())
        << Joined(lines);
}

// A view that makes an item's children only when it is opened, as the desktop's
// tree does when the person opens an item.
class LazyTreeView : public MemoryTreeView {
public:
    // Keeps the fill function instead of running it, so the item has no children until Open is
    // called for it.
    TreeItem InsertLazyItem(TreeItem parent, const std::string& text, FillChildren fill) override {
        TreeItem item = InsertItem(parent, text);
        pending_[item] = std::move(fill);
        return item;
    }
    // Runs the stored fill once. The entry is taken out of pending_ first, so opening the same
    // item again fails the assertion instead of adding its children twice. The fill gets this same
    // view, so lazy items it inserts become pending in their turn.
    void Open(TreeItem item) {
        auto fill = pending_.find(item);
        ASSERT_NE(fill, pending_.end()) << At(item).text;
        FillChildren children = std::move(fill->second);
        pending_.erase(fill);
        children(*this, item);
    }
    // Opening an item can add further pending ones, so the loop takes the first entry afresh each
    // time and ends when no fill is left at any depth.
    void OpenAll() {
        while (!pending_.empty()) Open(pending_.begin()->first);
    }
    // The child of item with this text.
    TreeItem Child(TreeItem item, const std::string& text) const {
        for (TreeItem child : At(item).children) {
            if (At(child).text == text) return child;
        }
        // ADD_FAILURE marks the test as failed but does not stop it, so a handle still has to be
        // returned.
        ADD_FAILURE() << "no item " << text << " under " << At(item).text;
        return kTreeRoot;
    }

private:
    // The fills not yet run, by item. An item leaves the map when it is opened.
    std::map<TreeItem, FillChildren> pending_;
};

std::unique_ptr<CEVOFile> EvoOfOneTrack(size_t points) {
    auto evo = std::make_unique<CEVOFile>();
    EVOTrackRecord& track = evo->tracks.records.emplace_back();
    std::strcpy(track.Name, "LONG");
    track.Points.resize(points, EVOTrackPoint{0, 0, 86400, 1.0f, 0.0f, 0});
    // Each point's latitude is its index, so "Point n" must show the raw value n - 1 and a wrong
    // offset in a group becomes visible.
    for (size_t i = 0; i < points; ++i) track.Points[i].Latitude = static_cast<int32_t>(i);
    return evo;
}

// A file of a million points shows its top level at once, and no opening makes more
// than a thousand items.
TEST(EtrexTree, AMillionPointsOpenAThousandItemsAtATime) {
    constexpr size_t kPoints = 1000000;
    auto evo = EvoOfOneTrack(kPoints);
    LazyTreeView tree;
    TreeItem root = evo->FillTree(tree);
    // FillTree has made just the root and its four parts; even the header's lines wait for an
    // opening.
    EXPECT_EQ(tree.Lines(), (std::vector<std::string>{"EVO file", "  Header part", "  Waypoint part", "  Track part",
                                                      "  Route part"}));
    TreeItem trackPart = tree.Child(root, "Track part");
    tree.Open(trackPart);
    // The five items from before, plus the "Total Tracks" line and the one track.
    EXPECT_EQ(tree.Size(), 7u);
    TreeItem track = tree.Child(trackPart, "Track (LONG, 1000000 points)");
    tree.Open(track);
    // Its head lines and a thousand groups of a thousand points.
    ASSERT_EQ(tree.At(track).children.size(), 3u + 1000u);
    EXPECT_EQ(tree.At(tree.At(track).children[3]).text, "Points 1-1000");
    TreeItem group = tree.Child(track, "Points 999001-1000000");
    size_t before = tree.Size();
    tree.Open(group);
    // The thousand new items are the points' titles alone; their fields are made when a point is
    // opened.
    EXPECT_EQ(tree.Size() - before, 1000u);
    TreeItem last = tree.Child(group, "Point 1000000");
    tree.Open(last);
    // Point 1000000 has index 999999, which is 0x000F423F, and 999999 * 180 / 2^31 is 0.08382
    // degrees.
    EXPECT_EQ(tree.At(tree.At(last).children.at(0)).text, "Latitude = 0.08382 (0x000F423F)");
    // Latitude, longitude, time, height, depth and the segment flag.
    EXPECT_EQ(tree.At(last).children.size(), 6u);
}

TEST(EtrexTree, ATrackOfMoreThanAThousandPointsShowsThemInGroups) {
    struct Case {
        size_t points;
        std::vector<std::string> groups;  // empty: the points stand under the track
    };
    // Exactly 1000 points still need no groups. One more makes two groups, the last holding a
    // single point and still titled as a range, "Points 1001-1001".
    const Case cases[] = {
        {1000, {}},
        {1001, {"Points 1-1000", "Points 1001-1001"}},
        {2500, {"Points 1-1000", "Points 1001-2000", "Points 2001-2500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        auto evo = EvoOfOneTrack(c.points);
        CWTRFile wtr;
        ASSERT_EQ(ImportInto(wtr, *evo), 1);
        for (const CGPSFile* file : {static_cast<const CGPSFile*>(evo.get()), static_cast<const CGPSFile*>(&wtr)}) {
            MemoryTreeView tree;
            file->FillTree(tree);
            std::vector<std::string> groups;
            size_t pointTitles = 0;
            for (const std::string& line : tree.Lines()) {
                // Group titles stand six spaces deep, directly under the track. The EVO head line
                // "Points = 1000" begins the same way, and the test for " = " keeps it out.
                if (line.find("      Points ") == 0 && line.find(" = ") == std::string::npos) {
                    groups.push_back(line.substr(6));
                }
                if (line.find("Point ") != std::string::npos && line.find("Points") == std::string::npos) {
                    ++pointTitles;
                }
            }
            EXPECT_EQ(groups, c.groups);
            // Counts the titles over all groups, so a point lost or repeated at a group's edge is
            // noticed.
            EXPECT_EQ(pointTitles, c.points);
            if (!c.groups.empty()) {
                // Numbering runs on from group to group, so the second group begins with Point
                // 1001, one level deeper than its title.
                EXPECT_TRUE(HasLine(tree.Lines(), "        Point 1001")) << c.points;
            }
        }
    }
}

// Opened everywhere, the lazy tree shows the lines of the tree made at once.
TEST(EtrexTree, OpenedItemsShowTheLinesOfTheWholeTree) {
    auto wtr = ParseAs<CWTRFile>(SampleWtr());
    auto evo = ParseAs<CEVOFile>(SampleEvo());
    // 2001 points give three groups, the last with one point, so the comparison covers grouped
    // points as well as the small samples.
    auto big = EvoOfOneTrack(2001);
    ASSERT_TRUE(wtr && evo);
    for (const CGPSFile* file : {static_cast<const CGPSFile*>(wtr.get()), static_cast<const CGPSFile*>(evo.get()),
                                 static_cast<const CGPSFile*>(big.get())}) {
        MemoryTreeView eager;
        file->FillTree(eager);
        LazyTreeView lazy;
        file->FillTree(lazy);
        // Shows that the lazy view did put work off; without this the equal lines below would also
        // hold for a view that made everything at once.
        EXPECT_LT(lazy.Size(), eager.Size());
        lazy.OpenAll();
        EXPECT_EQ(lazy.Lines(), eager.Lines());
        EXPECT_EQ(ExpandedItems(lazy), ExpandedItems(eager));
    }
}

}  // namespace
