// The MPS inspection tree: the whole layout of a small file, the title forms and
// the nodes of chunks shown without their own form.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/MemoryControls.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "platform/CodePage.h"
#include "support/TreeText.h"
#include "support/FileCalls.h"

// Feeds the loader one chunk of four kinds and compares every tree line, so a line that is added,
// dropped, reordered or indented differently fails here. Trailing blanks count too: empty texts
// still show their line, and each byte dump ends with a space after its last byte.
TEST(MPSTree, SmallFileShowsEveryPartChunkAndField) {
    MpsWayPointFields w;
    w.name = "P1";
    w.height = 12.7;
    // The lowest 32-bit value stands for -180 degrees, since 2^31 units make 180. The longitude is
    // 2^30 - 1, a hair under 90 degrees, and rounds to 90.00000 at five decimals while the hex
    // beside it keeps the exact value.
    w.latitude = static_cast<int32_t>(0x80000000);
    w.longitude = 1073741823;
    Bytes file = MpsHeader();
    file.raw(MapSourceChunk('W', MpsWayPointBody(w)));
    file.raw(MapSourceChunk('R', TwoPointRouteBody(false, 105, "route")));
    // The two points cover the edges of the point lines. Latitude -1 rounds to zero and must show
    // without a minus sign. Height 1.0e25 shows as Undefined although its flag is set. Time 0 is a
    // real time, shown eight hours ahead of UTC, while 0xFFFFFFFF is Invalid.
    file.raw(MapSourceChunk('T', MpsTrackBody("trk", {{-1, 5, 2.0, 0}, {0, 0, 1.0e25, 0xFFFFFFFF}})));
    // The two runs of filler differ in value, so the tree would show it if the bytes before the
    // texts and those after them were swapped.
    file.raw(MapSourceChunk('L', Bytes().fill(0x11, 8).cstr("topo").cstr("map").cstr("reg").fill(9, 8)));
    TempDir dir;
    auto mps = LoadAs<CMPSFile>(dir, file);
    ASSERT_NE(mps, nullptr);
    // The sizes count the chunk body only. The track has 3 letters of name, 10 bytes for the
    // terminator, flag, colour and point count, and 2 points of 31 bytes: 3 + 10 + 62 = 75. The
    // map has 8 + 5 + 4 + 4 + 8 = 29, each text taking one byte more than its letters.
    const std::vector<std::string> expected = {
        "MPS file",
        "  Header part",
        "    MsRcd",
        "    Header1 size=2, ID=68",
        "      Version = 6.9",
        "    Header2 size=8, ID=65",
        "      Version = 5.4",
        "      SQA",
        "      ",
        "      ",
        "  Waypoint part",
        "    Total Waypoints = 1",
        "    WayPoint size=89, ID=87 (P1, 12m)",
        "      Name = P1",
        "      ??? = 00 00 00 00 ",
        "      ???string = ",
        "      ??? = 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF 00 00 FF FF FF FF ",
        "      Latitude = -180.00000 (0x80000000)",
        "      Longitude = 90.00000 (0x3FFFFFFF)",
        "      HeightDefined = 1",
        "      Height = 12.700000",
        "      Description = ",
        "      WarningDefined = 0",
        "      Warning = 0.000000",
        "      Display = 1",
        "      Color = 0",
        "      Icon = 航點 (0x0012)",
        "      ??? = 00 00 ",
        "      City = ",
        "      State = ",
        "      Facility = ",
        "      ??? = 00 ",
        "      DepthDefined = 0",
        "      Depth = Undefined (0x69045951)",
        "      ??? = 00 00 00 00 00 00 00 ",
        "  Route part",
        "    Total Routes = 1",
        "    Route size=220, ID=82 (route, 2 points)",
        "      Name = route",
        "      Point 1 = A (22.50000, 45.00000), 0 leg points",
        "      Point 2 = B (22.50034, 45.00069), 0 leg points",
        "  Track part",
        "    Total Tracks = 1",
        "    Track size=75, ID=84 (trk, 2 points)",
        "      Name = trk",
        "      ShowOnGPS = 1",
        "      Color = 0",
        "      Points = 2",
        "      Points 1-2",
        "        Point 1",
        "          Latitude = 0.00000 (0xFFFFFFFF)",
        "          Longitude = 0.00000 (0x00000005)",
        "          HeightDefined = 1",
        "          Height = 2.000000",
        "          TimeDefined = 1",
        "          Time = 0x00000000 (08:00:00, 1970/1/1)",
        "          ??? = 00 00 00 00 00 00 00 00 00 ",
        "        Point 2",
        "          Latitude = 0.00000 (0x00000000)",
        "          Longitude = 0.00000 (0x00000000)",
        "          HeightDefined = 1",
        "          Height = Undefined (0x69045951)",
        "          TimeDefined = 1",
        "          Time = 0xFFFFFFFF (Invalid)",
        "          ??? = 00 00 00 00 00 00 00 00 00 ",
        "  Map part",
        "    Total Maps = 1",
        "    Map size=29, ID=76 (map)",
        "      ??? = 11 11 11 11 11 11 11 11 ",
        "      Topo = topo",
        "      Name = map",
        "      Region = reg",
        "      ??? = 09 09 09 09 09 09 09 09 ",
    };
    // Both sides are joined into one text, so a difference in the number of lines fails as well as
    // a difference within a line.
    EXPECT_EQ(Joined(TreeLinesUtf8(*mps)), Joined(expected));
}

// Uses a file with a header and no other chunks, which shows that the waypoint part and its total
// are present even when there is nothing to list.
TEST(MPSTree, RootAndPartsAreExpanded) {
    TempDir dir;
    auto mps = LoadAs<CMPSFile>(dir, MpsHeader());
    ASSERT_NE(mps, nullptr);
    MemoryTreeView tree;
    TreeItem root = mps->FillTree(tree);
    ASSERT_EQ(tree.TopLevel().size(), 1u);
    EXPECT_TRUE(tree.At(root).expanded);
    for (TreeItem part : tree.At(root).children) EXPECT_TRUE(tree.At(part).expanded) << tree.At(part).text;
    // Child 0 is the header part, so the waypoint part is child 1. The text check that follows
    // guards this position.
    const auto& waypointPart = tree.At(tree.At(root).children[1]);
    EXPECT_EQ(waypointPart.text, "Waypoint part");
    ASSERT_EQ(waypointPart.children.size(), 1u);
    EXPECT_EQ(tree.At(waypointPart.children[0]).text, "Total Waypoints = 0");
}

// Pins how the height is turned into the whole metres of the title. The fraction is dropped toward
// zero, so 12.7 gives 12 and -3.9 gives -3, not -4. The 9.9e24 row shows that unknown heights are
// found by a limit and not by comparing with 1.0e25 exactly.
TEST(MPSTree, WaypointTitleShowsTheHeightTruncatedOrUnknown) {
    struct Case {
        double height;
        const char* title;
    } cases[] = {
        {12.7, "WayPoint size=88, ID=87 (A, 12m)"},
        {-3.9, "WayPoint size=88, ID=87 (A, -3m)"},
        {1.0e25, "WayPoint size=88, ID=87 (A, ???m)"},
        {9.9e24, "WayPoint size=88, ID=87 (A, ???m)"},
        {0.0, "WayPoint size=88, ID=87 (A, 0m)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        MpsWayPointFields w;
        w.height = c.height;
        auto mps = LoadAs<CMPSFile>(dir, Bytes().raw(MpsHeader()).raw(MapSourceChunk('W', MpsWayPointBody(w))));
        ASSERT_NE(mps, nullptr);
        MemoryTreeView tree;
        // The waypoint is added straight under the root of an empty view, without the file and
        // part nodes, so its title is the first top-level item.
        mps->WayPointList().At(0).AddToTree(tree, kTreeRoot);
        EXPECT_EQ(tree.At(tree.TopLevel()[0]).text, c.title) << c.height;
    }
}

// Saves an object that was never loaded, then reads the file back, so the header lines come from
// the writer's own defaults. The stored version numbers are 105 and 504, which the tree shows as
// 6.9 and 5.4.
TEST(MPSTree, WrittenHeaderShowsOurVersionsAndTexts) {
    TempDir dir;
    CMPSFile empty;
    ASSERT_TRUE(SaveNew(empty, dir.File("new.mps")));
    auto mps = LoadAs<CMPSFile>(dir, ReadFile(dir.File("new.mps")), "loaded");
    ASSERT_NE(mps, nullptr);
    std::vector<std::string> lines = TreeLinesUtf8(*mps);
    std::vector<std::string> header(lines.begin() + 1, lines.begin() + 11);
    EXPECT_EQ(Joined(header), Joined({"  Header part", "    MsRcd", "    Header1 size=2, ID=68", "      Version = 6.9",
                                      "    Header2 size=8, ID=65", "      Version = 5.4", "      SQA", "      ",
                                      "      ", "  Waypoint part"}));
}

// The limit applies to the whole title and not to the name alone. The opening "WayPoint size=487,
// ID=87 (" already takes 26 characters, so at most 229 of the 400 letters fit into 255.
TEST(MPSTree, LongNamesAreCutToTheLineBuffer) {
    MpsWayPointFields w;
    w.name = std::string(400, 'n');
    TempDir dir;
    auto mps = LoadAs<CMPSFile>(dir, Bytes().raw(MpsHeader()).raw(MapSourceChunk('W', MpsWayPointBody(w))));
    ASSERT_NE(mps, nullptr);
    MemoryTreeView tree;
    mps->WayPointList().At(0).AddToTree(tree, kTreeRoot);
    EXPECT_EQ(tree.At(tree.TopLevel()[0]).text.size(), 255u);
}

// Covers the display used by a chunk type that has no form of its own. The body is longer than the
// dump, so the title must still give the full 100 while the dump stops at 64 bytes.
TEST(MPSTree, BaseChunkShowsItsFirst64Bytes) {
    CMPSChunk chunk;
    chunk.id = 'X';
    chunk.body.assign(100, 0xAB);
    // The size is a field of its own beside the body, so a chunk put together by hand has to set
    // both.
    chunk.size = 100;
    MemoryTreeView tree;
    chunk.AddToTree(tree, kTreeRoot);
    std::vector<std::string> lines = tree.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Chunk size=100, ID=88");
    std::string dump = "  Bytes = ";
    for (int i = 0; i < 64; ++i) dump += "AB ";
    EXPECT_EQ(lines[1], dump);
}

// An icon number that the name table does not hold must not stop the tree. The name becomes
// question marks, and the number stays readable in hex.
TEST(MPSTree, IconWithoutTableRowShowsQuestionMarks) {
    MpsWayPointFields w;
    w.icon = 0xFFFF;
    TempDir dir;
    auto mps = LoadAs<CMPSFile>(dir, Bytes().raw(MpsHeader()).raw(MapSourceChunk('W', MpsWayPointBody(w))));
    ASSERT_NE(mps, nullptr);
    std::vector<std::string> lines = TreeLinesUtf8(*mps);
    // The search is for a complete line, so the six blanks of indentation are part of what is
    // checked.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "      Icon = ??? (0xFFFF)"), lines.end());
}
