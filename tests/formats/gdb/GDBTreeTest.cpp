// The GDB inspection tree: optional values shown only when set, UTF-8 texts shown in
// CP950, and the lines that depend on the file version.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/MemoryControls.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "platform/CodePage.h"
#include "support/TreeText.h"
#include "support/FileCalls.h"

namespace {

// The time is 0 with its flag set, so the tree has to print it because of the flag and not the
// value. The name is UTF-8, which suits a 109 file; a test for version 108 has to replace it.
GdbWayPointFields TreeWayPoint() {
    GdbWayPointFields f;
    f.name = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北 in UTF-8
    f.hasHeight = false;
    f.category = 5;
    f.hasDepth = true;
    f.depth = 2.5;
    f.hasTime = true;
    f.time = 0;
    f.url = "u";
    return f;
}

}  // namespace

TEST(GDBTree, Version109FileShowsSetValuesAndConvertedNames) {
    Bytes file = GdbHeader(109);
    file.raw(MapSourceChunk('W', GdbWayPointBody(109, TreeWayPoint())));
    // 86400 is one day after the waypoint's time of 0. Both print as 08:00:00, because the tree
    // shows times eight hours ahead of UTC.
    file.raw(MapSourceChunk('T', GdbTrackBody(109, "trk", {{1, 2, true, 3.0, true, 86400, true, 20.5},
                                                           {-1, -2, false, 0, false, 0, false, 0}})));
    TempDir dir;
    auto gdb = LoadAs<CGDBFile>(dir, file);
    ASSERT_NE(gdb, nullptr);
    // The sizes follow from the stored bytes. The track takes 13 for its name, ShowOnGPS, Color
    // and count, 32 for the first point, 12 for the second and 4 for HasURL: 61. The waypoint's
    // absent height has no Height line but still prints as 0m in the title.
    const std::vector<std::string> expected = {
        "GDB file",
        "  Header part",
        "    MsRcf",
        "    Header1 size=2, ID=68",
        "      Version = 6.13",
        "    Header2 size=8, ID=65",
        "      Version = 6.13",
        "      SQA",
        "      ",
        "      ",
        "    MapSource",
        "  Waypoint part",
        "    Total Waypoints = 1",
        "    WayPoint size=91, ID=87 (台北, 0m)",
        "      Name = 台北",
        "      ??? = 00 00 00 00 ",
        "      ???string = ",
        "      ??? = 00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF 00 00 FF FF FF FF ",
        "      Latitude = 22.50000 (0x10000000)",
        "      Longitude = 45.00000 (0x20000000)",
        "      HeightDefined = 0",
        "      Description = ",
        "      WarningDefined = 0",
        "      Display = 1",
        "      Color = 0",
        "      Icon = 航點 (0x0012)",
        "      ??? = 00 00 ",
        "      City = ",
        "      State = ",
        "      Facility = ",
        "      ??? = 00 ",
        "      DepthDefined = 1",
        "      Depth = 2.500000",
        "      Address = ",
        "      ??? = 00 00 00 00 00 ",
        "      Instruction = ",
        "      HasURL = 1",
        "      URL = u",
        "      Category = 0x0005",
        "      TempatureDefined = 0",
        "      TimeDefined = 1",
        "      Time = 0x00000000 (08:00:00, 1970/1/1)",
        "  Route part",
        "    Total Routes = 0",
        "  Track part",
        "    Total Tracks = 1",
        "    Track size=61, ID=84 (trk, 2 points)",
        "      Name = trk",
        "      ShowOnGPS = 1",
        "      Color = 0",
        "      Points = 2",
        "      Points 1-2",
        "        Point 1",
        "          Latitude = 0.00000 (0x00000001)",
        "          Longitude = 0.00000 (0x00000002)",
        "          HeightDefined = 1",
        "          Height = 3.000000",
        "          TimeDefined = 1",
        "          Time = 0x00015180 (08:00:00, 1970/1/2)",
        "          DepthDefined = 0",
        "          TempatureDefined = 1",
        "          Tempature = 20.500000",
        "        Point 2",
        "          Latitude = 0.00000 (0xFFFFFFFF)",
        "          Longitude = 0.00000 (0xFFFFFFFE)",
        "          HeightDefined = 0",
        "          TimeDefined = 0",
        "          DepthDefined = 0",
        "          TempatureDefined = 0",
        "      HasURL = 0",
        "  Map part",
        "    Total Maps = 0",
    };
    EXPECT_EQ(Joined(TreeLinesUtf8(*gdb)), Joined(expected));
}

TEST(GDBTree, Version108FileHasNoHasURLLines) {
    GdbWayPointFields f = TreeWayPoint();
    f.name = "old";
    f.hasHeight = true;
    f.height = 1.0e25;
    f.hasTime = false;
    Bytes file = GdbHeader(108);
    file.raw(MapSourceChunk('W', GdbWayPointBody(108, f)));
    file.raw(MapSourceChunk('T', GdbTrackBody(108, "t8", {{}})));
    TempDir dir;
    auto gdb = LoadAs<CGDBFile>(dir, file);
    ASSERT_NE(gdb, nullptr);
    std::vector<std::string> lines = TreeLinesUtf8(*gdb);
    EXPECT_FALSE(HasLine(lines, "      HasURL = 0"));
    EXPECT_FALSE(HasLine(lines, "      HasURL = 1"));
    EXPECT_TRUE(HasLine(lines, "    WayPoint size=88, ID=87 (old, ???m)"));
    EXPECT_TRUE(HasLine(lines, "      Height = Undefined (0x69045951)"));
    EXPECT_TRUE(HasLine(lines, "      TimeDefined = 0"));
    // "TimeDefined = 0" doesn't contain "Time = ", so the search finds value lines only. It covers
    // the track point as well, which must have no time either.
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Time = ") != std::string::npos; }));
    EXPECT_TRUE(HasLine(lines, "      URL = "));  // the track's URL text, present in a 108 file
}

TEST(GDBTree, HeaderShowsTheCreatorText) {
    Bytes file = Bytes().raw("MsRcf").u8(0).raw(HeaderChunks(109, 408)).cstr("BaseCamp");
    TempDir dir;
    auto gdb = LoadAs<CGDBFile>(dir, file);
    ASSERT_NE(gdb, nullptr);
    std::vector<std::string> lines = TreeLinesUtf8(*gdb);
    // The slice skips the root line and takes ten lines, so the tree must have at least eleven.
    // The version lines differ here, 6.13 from the D chunk and 4.8 from the A chunk, so neither
    // can be a copy of the other; 408 prints without a zero before the 8.
    const std::vector<std::string> header(lines.begin() + 1, lines.begin() + 11);
    EXPECT_EQ(Joined(header), Joined({"  Header part", "    MsRcf", "    Header1 size=2, ID=68", "      Version = 6.13",
                                      "    Header2 size=8, ID=65", "      Version = 4.8", "      SQA", "      ", "      ",
                                      "    BaseCamp"}));
}

TEST(GDBTree, Version109WaypointShowsAddressInstructionAndEveryUrl) {
    GdbWayPointFields f;
    f.address = "411 Route 1";
    f.instruction = "Turn right onto Us1";
    f.url = "http://a";
    Bytes file = GdbHeader(109).raw(MapSourceChunk('W', GdbWayPointBody(109, f)));
    TempDir dir;
    auto gdb = LoadAs<CGDBFile>(dir, file);
    ASSERT_NE(gdb, nullptr);
    std::vector<std::string> lines = TreeLinesUtf8(*gdb);
    // Anchoring on the depth line keeps the check independent of the lines before it. With the
    // flag at 0 there is no Depth line, so Address must follow directly. The assertion has to come
    // first, as depth + 1 is undefined when nothing was found.
    auto depth = std::find(lines.begin(), lines.end(), "      DepthDefined = 0");
    ASSERT_NE(depth, lines.end());
    EXPECT_EQ(Joined(std::vector<std::string>(depth + 1, depth + 6)),
              Joined({"      Address = 411 Route 1", "      ??? = 00 00 00 00 00 ",
                      "      Instruction = Turn right onto Us1", "      HasURL = 1", "      URL = http://a"}));
}

TEST(GDBTree, ImportedWaypointShowsHasURLZero) {
    TempDir dir;
    Bytes mpsFile = MpsHeader().raw(MapSourceChunk('W', MpsWayPointBody()));
    auto mps = LoadAs<CMPSFile>(dir, mpsFile);
    ASSERT_NE(mps, nullptr);
    CGDBFile gdb;
    // The target was never loaded from a file, so this shows the layout a new object gives an
    // imported waypoint. A 108 waypoint has no HasURL line, so the import must have taken the
    // later layout.
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    std::vector<std::string> lines = TreeLinesUtf8(gdb);
    EXPECT_TRUE(HasLine(lines, "      HasURL = 0"));
    EXPECT_TRUE(HasLine(lines, "      Category = 0x0000"));
    EXPECT_TRUE(HasLine(lines, "    WayPoint size=86, ID=87 (A, 12m)"));
}

TEST(GDBTree, RouteAndMapTextsFollowTheVersionRule) {
    const std::string taipeiUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";
    struct Case {
        uint16_t version;
        std::string name;  // as stored
        bool utf8;
    } cases[] = {{109, taipeiUtf8, true}, {108, Cp950("台北"), false}};
    for (const Case& c : cases) {
        // The same two characters take six bytes in UTF-8 and four in CP950, so the stored sizes
        // differ between the rows while the titles must show the same name.
        Bytes file = GdbHeader(c.version);
        const Bytes route = TwoPointRouteBody(true, c.version, c.name);
        file.raw(MapSourceChunk('R', route));
        file.raw(MapSourceChunk('L', Bytes().fill(0, 8).cstr("topo").cstr(c.name).cstr("").fill(0, 8)));
        TempDir dir;
        auto gdb = LoadAs<CGDBFile>(dir, file);
        ASSERT_NE(gdb, nullptr) << c.version;
        EXPECT_EQ(gdb->RouteList().At(0).isUtf8, c.utf8);
        EXPECT_EQ(gdb->MapList().At(0).isUtf8, c.utf8);
        std::vector<std::string> lines = TreeLinesUtf8(*gdb);
        std::string routeTitle = "    Route size=" + std::to_string(route.size()) + ", ID=82 (台北, 2 points)";
        // Eight bytes, "topo" with its zero, the name with its zero, an empty text and eight more
        // bytes: 29 for version 109 and 27 for 108.
        std::string mapTitle = "    Map size=" + std::to_string(8 + 5 + c.name.size() + 1 + 1 + 8) + ", ID=76 (台北)";
        EXPECT_TRUE(HasLine(lines, routeTitle)) << c.version;
        EXPECT_TRUE(HasLine(lines, mapTitle)) << c.version;
        EXPECT_TRUE(HasLine(lines, "      Name = 台北")) << c.version;
        EXPECT_TRUE(HasLine(lines, "      Region = ")) << c.version;
    }
}

TEST(GDBTree, Utf8TextsAreShownInTheObjectsCodePage) {
    GdbWayPointFields f;
    f.name = "Völkerschlachtdenkmal";
    f.hasHeight = false;
    Bytes file = GdbHeader(109).raw(MapSourceChunk('W', GdbWayPointBody(109, f)));
    TempDir dir;
    auto gdb = LoadAs<CGDBFile>(dir, file);
    ASSERT_NE(gdb, nullptr);
    // The code page is set after loading, so the tree must convert the texts when it is built and
    // not rely on a conversion made while reading.
    gdb->SetTextCodePage(*platform::FindCodePage("cp1252"));
    std::vector<std::string> lines = TreeLines(*gdb);
    // In this code page ö is the single byte 0xF6, but the size of 93 still counts the stored
    // UTF-8 name, 22 bytes and a zero for 21 characters. The escape can stand directly before the
    // l because l is not a hexadecimal digit.
    EXPECT_TRUE(HasLine(lines, "    WayPoint size=93, ID=87 (V\xF6lkerschlachtdenkmal, 0m)")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "      Name = V\xF6lkerschlachtdenkmal"));
}
