// GDB objects and the model: every kind of value read into it and built from it (a
// GDB file holds nearly all of them), unknown values kept unknown, the waypoints of
// version 108 with their turn instructions, map sets both ways between GDB and MPS,
// and a real file of MapSource in Western Europe read as an independent reader
// reads it.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>

#include "core/Units.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceModelSupport.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "platform/FileImage.h"
#include "support/DamageTests.h"
#include "support/TreeText.h"

namespace {

gps::Waypoint Placed(const std::string& name) {
    gps::Waypoint w;
    w.name = name;
    w.latitude = -33.75;
    w.longitude = -70.5;
    w.display = gps::Display::SymbolAndName;
    w.symbol = 18u;
    return w;
}

gps::Data WithWaypoint(const gps::Waypoint& w) {
    gps::Data data;
    data.waypoints.push_back(w);
    return data;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    platform::FileImage image;
    if (image.Open(path, platform::FileAccess::Read) != platform::ReadResult::Ok) return {};
    return std::vector<uint8_t>(image.Bytes().begin(), image.Bytes().end());
}

std::string UtcText(gps::Instant time) {
    std::time_t seconds = static_cast<std::time_t>(time.Seconds());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A point as the listings beside the real files give it.
struct ListedPoint {
    std::string name;
    double latitude;
    double longitude;
    std::string height;  // "-" for none, else one decimal
    std::string time;    // "-" for none
};

std::string HeightText(std::optional<double> height) {
    if (!height) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *height);
    return text;
}

void ExpectListed(const ListedPoint& listed, double latitude, double longitude, std::optional<double> height,
                  std::optional<gps::Instant> time, const std::string& what) {
    EXPECT_NEAR(latitude, listed.latitude, 1e-6 + 1e-9) << what;
    EXPECT_NEAR(longitude, listed.longitude, 1e-6 + 1e-9) << what;
    EXPECT_EQ(HeightText(height), listed.height) << what;
    EXPECT_EQ(time ? UtcText(*time) : "-", listed.time) << what;
}

}  // namespace

TEST(GDBModel, EveryWaypointValueComesBack) {
    struct Case {
        const char* name;
        void (*set)(gps::Waypoint&);
    } cases[] = {
        {"nothing_more", [](gps::Waypoint&) {}},
        {"height", [](gps::Waypoint& w) { w.height = 391.0; }},
        {"time", [](gps::Waypoint& w) { w.time = gps::Instant::FromSeconds(1143509887); }},
        {"depth", [](gps::Waypoint& w) { w.depth = 4.5; }},
        {"temperature", [](gps::Waypoint& w) { w.temperature = -12.5; }},
        {"proximity", [](gps::Waypoint& w) { w.proximity = 100.0; }},
        {"symbol_with_an_upper_half", [](gps::Waypoint& w) { w.symbol = 0x1006Bu; }},
        {"display", [](gps::Waypoint& w) { w.display = gps::Display::SymbolAndDescription; }},
        {"colour", [](gps::Waypoint& w) { w.colour = 3u; }},
        {"place", [](gps::Waypoint& w) {
             w.city = "Winter Harbor";
             w.state = "ME";
             w.facility = "Post Office";
             w.address = "1 Birch Harbor Rd";
         }},
        {"links", [](gps::Waypoint& w) { w.links = {{"http://www.leipzig.de", ""}, {"http://a", ""}}; }},
        {"texts_of_any_length", [](gps::Waypoint& w) {
             w.name = std::string(300, 'n') + "台北";
             w.description = std::string(2000, 'd');
         }},
    };
    for (const Case& c : cases) {
        gps::Waypoint w = Placed(c.name);
        c.set(w);
        CGDBFile built;
        ASSERT_TRUE(built.FromModel(WithWaypoint(w))) << c.name;
        EXPECT_TRUE(built.Losses().empty()) << c.name;
        auto back = ParsedAs<CGDBFile>(SerializedBytes(built));
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(back->Header().Version(), kGDBWriteVersion) << c.name;
        gps::Waypoint got = back->ToModel().waypoints.at(0);
        EXPECT_NEAR(got.latitude, w.latitude, 1e-7) << c.name;
        got.latitude = w.latitude;
        got.longitude = w.longitude;
        EXPECT_EQ(got, w) << c.name;
    }
}

TEST(GDBModel, LinkTextsAndCommentsBesideADescriptionAreLeftOut) {
    gps::Waypoint w = Placed("w");
    w.description = "d";
    w.comment = "c";
    w.links = {{"http://a", "shown text"}, {"", "no address"}};
    CGDBFile built;
    ASSERT_TRUE(built.FromModel(WithWaypoint(w)));
    EXPECT_EQ(LossCount(built, LossKind::Comments), 1u);
    EXPECT_EQ(built.WayPointList().At(0).URLs, std::vector<std::string>{"http://a"});
}

TEST(GDBModel, TrackPointsKeepEveryValueAndUnknownOnesStayOut) {
    gps::TrackPoint full(51.31177, 12.413179);
    full.SetHeight(146.3);
    full.SetTime(gps::Instant::FromSeconds(1114942367));
    full.SetDepth(2.5);
    full.SetTemperature(20.5);
    gps::TrackPoint bare(51.3, 12.4);
    gps::Track track;
    track.name = "ACTIVE LOG 001";
    track.colour = gps::kColourMagenta;
    track.segments.push_back({{full, bare}});
    gps::Data data;
    data.tracks.push_back(track);
    CGDBFile built;
    ASSERT_TRUE(built.FromModel(data));
    EXPECT_TRUE(built.Losses().empty());
    const CGDBTrackPoint& unknown = built.TrackList().At(0).points[1];
    EXPECT_EQ(unknown.HeightDefined + unknown.TimeDefined + unknown.DepthDefined + unknown.TempatureDefined, 0);
    gps::Data back = ParsedAs<CGDBFile>(SerializedBytes(built))->ToModel();
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_EQ(back.tracks[0].name, "ACTIVE LOG 001");
    EXPECT_EQ(back.tracks[0].colour, std::optional<uint32_t>(gps::kColourMagenta));
    const gps::TrackPoint& p = back.tracks[0].segments.at(0).points.at(0);
    EXPECT_EQ(p.Height(), std::optional<double>(146.3));
    EXPECT_EQ(p.Time(), full.Time());
    EXPECT_EQ(p.Depth(), std::optional<double>(2.5));
    EXPECT_EQ(p.Temperature(), std::optional<double>(20.5));
    EXPECT_FALSE(back.tracks[0].segments[0].points[1].Height());

    // A marker under a set flag is a height not known.
    GdbPointFields marked;
    marked.hasHeight = true;
    marked.height = 1.0e25;
    auto file = ParsedAs<CGDBFile>(GdbHeader(109).raw(MapSourceChunk('T', GdbTrackBody(109, "t", {marked}))));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->ToModel().tracks[0].segments[0].points[0].Height());
}

TEST(GDBModel, Version108WaypointsKeepTheirTurnInstructionWhereItIs) {
    // A point of a calculated route: an empty address, five bytes, the instruction,
    // then the (empty) URL and the time.
    Bytes body = Bytes().cstr("418").u32(10).cstr("").raw(UserWaypointBlock()).i32(602408964).i32(144448940);
    body.u8(0).cstr("").u8(0).u32(0).u32(0).u16(18).u16(0).cstr("").cstr("").cstr("").u8(0).u8(0);
    body.cstr("").u8(0).u32(24).cstr("Biegen Sie rechts ab auf die Liebknechtstrasse").cstr("");
    body.u16(0).u8(0).u8(1).u32(1114525641);
    auto gdb = ParsedAs<CGDBFile>(GdbHeader(108).raw(MapSourceChunk('W', body)));
    ASSERT_NE(gdb, nullptr);
    const CGDBChunkWayPoint& w = gdb->WayPointList().At(0);
    EXPECT_EQ(w.Instruction, "Biegen Sie rechts ab auf die Liebknechtstrasse");
    EXPECT_EQ(w.URLs, std::vector<std::string>{""});
    EXPECT_EQ(w.TimeDefined, 1);
    EXPECT_EQ(w.Time, 1114525641u);
    std::vector<std::string> lines = TreeLinesUtf8(*gdb);
    EXPECT_TRUE(HasLine(lines, "      Instruction = Biegen Sie rechts ab auf die Liebknechtstrasse"));
    EXPECT_TRUE(HasLine(lines, "      URL = "));
    gps::Waypoint model = gdb->ToModel().waypoints[0];
    EXPECT_EQ(model.time, std::optional<gps::Instant>(gps::Instant::FromSeconds(1114525641)));
    EXPECT_TRUE(model.links.empty());
    // Saved in the version-109 form, the instruction stays where it is.
    auto saved = ParsedAs<CGDBFile>(SerializedBytes(*gdb));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->WayPointList().At(0).Instruction, w.Instruction);
    EXPECT_EQ(saved->WayPointList().At(0).Time, 1114525641u);
}

TEST(GDBModel, MapSetsGoBothWaysBetweenGdbAndMps) {
    gps::MapSet set;
    set.product = "City Select Europe v7";
    set.name = "LEIPZIG, DEUTSCHLAND";
    set.region = "GERMANY City Select Europe v7";
    set.ids = {0x01, 0x00, 0x63, 0x00, 0x47, 0x11, 0x02, 0x00};
    set.tail = {0, 0, 0, 0, 0, 0, 0, 0};
    gps::Data data;
    data.mapSets = {set, set};
    data.mapSets[1].name = "GRIMMA, DEUTSCHLAND";
    auto gdb = BuiltAndReadBack<CGDBFile>(data);
    ASSERT_NE(gdb, nullptr);
    EXPECT_EQ(gdb->GetMapCount(), 2);
    EXPECT_EQ(gdb->ToModel().mapSets, data.mapSets);
    auto mps = BuiltAndReadBack<CMPSFile>(gdb->ToModel());
    ASSERT_NE(mps, nullptr);
    EXPECT_EQ(mps->ToModel().mapSets, data.mapSets);
    auto again = BuiltAndReadBack<CGDBFile>(mps->ToModel());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ToModel().mapSets, data.mapSets);
}

TEST(GDBModel, RealFileOfWesternEuropeReadsAsTheIndependentReaderReadsIt) {
    std::string path = RealFilePath("more/gdb-sample.gdb");
    if (path.empty()) GTEST_SKIP() << "the real files are not beside the repository";
    const platform::CodePage& cp1252 = *platform::FindCodePage("cp1252");
    ParseReport report;
    auto gdb = ParsedAs<CGDBFile>(FileBytes(path), &report, cp1252);
    ASSERT_NE(gdb, nullptr);
    EXPECT_FALSE(report.ReadInPart());
    gps::Data data = gdb->ToModel();
    ASSERT_EQ(data.waypoints.size(), 199u);
    ASSERT_EQ(data.routes.size(), 1u);
    ASSERT_EQ(data.tracks.size(), 9u);
    ASSERT_EQ(data.mapSets.size(), 4u);

    const gps::Waypoint& monument = data.waypoints[198];
    EXPECT_EQ(monument.name, "Völkerschlachtdenkmal");
    EXPECT_EQ(monument.description, "P+R Am Völkerschlachtdenkmal");
    EXPECT_EQ(monument.links, (std::vector<gps::Link>{{"http://www.leipzig.de", ""}}));

    // The route of 199 points, 190 of them points of the route only, with the 1126
    // points of the road between them.
    const gps::Route& route = data.routes[0];
    EXPECT_EQ(route.name, "NARVA-Leipzig");
    ASSERT_EQ(route.points.size(), 199u);
    EXPECT_EQ(route.LegPointCount(), 1126u);
    EXPECT_EQ(route.points.front().waypoint.name, "NARVA");
    EXPECT_EQ(route.points.back().waypoint.name, "Völkerschlachtdenkmal");
    EXPECT_TRUE(route.points.back().legPoints.empty());

    EXPECT_EQ(data.mapSets[0].product, "City Select Europe v7");
    EXPECT_EQ(data.mapSets[0].name, "GRIMMA, DEUTSCHLAND");
    EXPECT_EQ(data.mapSets[3].name, "WEIDEN IN DER OBERPFALZ, DEUTSCHLAND");
    EXPECT_EQ(data.mapSets[3].tail, (std::array<uint8_t, 8>{}));

    // Every waypoint, the route's ends and the tracks as the listing beside the file.
    std::ifstream listing(path + ".expected.txt");
    static const std::regex point(R"(^  '(.*)' (-?[0-9.]+) (-?[0-9.]+) ele=(\S+) time=(\S+)$)");
    static const std::regex named(R"(^  '(.*)' (?:segments \d+ )?points (\d+)$)");
    static const std::regex end(R"(^    (first|last) +(-?[0-9.]+) (-?[0-9.]+) ele=(\S+) time=(\S+)$)");
    std::string line, section;
    size_t wayPoint = 0, track = 0;
    std::smatch m;
    while (std::getline(listing, line)) {
        if (line.rfind("waypoints", 0) == 0 || line.rfind("routes", 0) == 0 || line.rfind("tracks", 0) == 0) {
            section = line.substr(0, line.find(' '));
        } else if (section == "waypoints" && std::regex_match(line, m, point)) {
            ASSERT_LT(wayPoint, data.waypoints.size());
            const gps::Waypoint& w = data.waypoints[wayPoint++];
            EXPECT_EQ(w.name, m[1].str());
            ExpectListed({m[1], std::stod(m[2]), std::stod(m[3]), m[4], m[5]}, w.latitude, w.longitude, w.height, w.time,
                         w.name);
        } else if (section == "tracks" && std::regex_match(line, m, named)) {
            ASSERT_LT(track, data.tracks.size());
            EXPECT_EQ(data.tracks[track].name, m[1].str());
            EXPECT_EQ(data.tracks[track].PointCount(), std::stoul(m[2]));
            ++track;
        } else if (section == "tracks" && std::regex_match(line, m, end)) {
            const std::vector<gps::TrackPoint>& points = data.tracks[track - 1].segments.at(0).points;
            const gps::TrackPoint& p = m[1] == "first" ? points.front() : points.back();
            ExpectListed({"", std::stod(m[2]), std::stod(m[3]), m[4], m[5]}, p.latitude, p.longitude, p.Height(),
                         p.Time(), data.tracks[track - 1].name);
        } else if (section == "routes" && std::regex_match(line, m, end)) {
            const gps::Waypoint& w = m[1] == "first" ? route.points.front().waypoint : route.points.back().waypoint;
            ExpectListed({"", std::stod(m[2]), std::stod(m[3]), m[4], m[5]}, w.latitude, w.longitude, w.height, w.time,
                         route.name);
        }
    }
    EXPECT_EQ(wayPoint, 199u);
    EXPECT_EQ(track, 9u);
}

TEST(GDBModel, RealFileGoesThroughMpsAndBackWithItsRouteAndMapSets) {
    std::string path = RealFilePath("more/gdb-sample.gdb");
    if (path.empty()) GTEST_SKIP() << "the real files are not beside the repository";
    const platform::CodePage& cp1252 = *platform::FindCodePage("cp1252");
    auto gdb = ParsedAs<CGDBFile>(FileBytes(path), nullptr, cp1252);
    ASSERT_NE(gdb, nullptr);
    gps::Data data = gdb->ToModel();
    auto mps = BuiltAndReadBack<CMPSFile>(data, cp1252);
    ASSERT_NE(mps, nullptr);
    // Every route point names one of the file's waypoints already.
    EXPECT_EQ(mps->GetWayPointCount(), 199);
    auto back = BuiltAndReadBack<CGDBFile>(mps->ToModel(), cp1252);
    ASSERT_NE(back, nullptr);
    gps::Data again = back->ToModel();
    ASSERT_EQ(again.routes.size(), 1u);
    EXPECT_EQ(again.routes[0].name, "NARVA-Leipzig");
    ASSERT_EQ(again.routes[0].points.size(), 199u);
    EXPECT_EQ(again.routes[0].LegPointCount(), 1126u);
    for (size_t i = 0; i < 199; ++i) {
        EXPECT_EQ(again.routes[0].points[i].waypoint.name, data.routes[0].points[i].waypoint.name) << i;
        EXPECT_EQ(again.routes[0].points[i].legPoints, data.routes[0].points[i].legPoints) << i;
    }
    EXPECT_EQ(again.mapSets, data.mapSets);
    EXPECT_EQ(again.tracks.size(), 9u);
    EXPECT_EQ(again.waypoints[198].name, "Völkerschlachtdenkmal");
}

TEST(GDBDamage, FilesWithRoutesAndMapSetsAreReadOrRefused) {
    for (uint16_t version : {108, 109}) {
        Bytes file = GdbHeader(version)
                         .raw(MapSourceChunk('W', GdbWayPointBody(version)))
                         .raw(MapSourceChunk('R', RouteBody(true, version, "r",
                                                            {{"A", {{1, 2, true, 3.0}, {4, 5}, {6, 7}}}, {"B", {}}})))
                         .raw(MapSourceChunk('L', Bytes().fill(1, 8).cstr("t").cstr("n").cstr("r").fill(0, 4)))
                         .raw(MapSourceChunk('V', Bytes{0, 1}));
        DamageReport report = ExerciseDamagedCopies(CGDBFile(), file);
        EXPECT_GT(report.truncationsLoaded, 0u) << version;
        EXPECT_GT(report.flipsLoaded, 0u) << version;
    }
}
