// Routes of MapSource files: decoded by the layout of every version, encoded back to
// the same bytes, read into the model with the waypoints their points name, and
// written from it with a waypoint for every route point.
#include <gtest/gtest.h>

#include "core/FormatIds.h"
#include "core/Units.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceModelSupport.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "platform/FileImage.h"
#include "support/TreeText.h"

namespace {

gps::Waypoint At(const std::string& name, double latitude, double longitude) {
    gps::Waypoint w;
    w.name = name;
    w.latitude = latitude;
    w.longitude = longitude;
    return w;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    platform::FileImage image;
    if (image.Open(path, platform::FileAccess::Read) != platform::ReadResult::Ok) return {};
    return std::vector<uint8_t>(image.Bytes().begin(), image.Bytes().end());
}

// A route chunk read from body as a file of the given kind and version would hold it.
std::unique_ptr<CMPSChunkRoute> ParsedRoute(const Bytes& body, const RouteLayout& layout, ParseReport& report) {
    std::vector<uint8_t> framed = MapSourceChunk('R', body);
    ByteReader in(framed);
    RawChunk raw;
    if (!ReadRawChunk(in, raw)) return nullptr;
    auto route = std::make_unique<CMPSChunkRoute>();
    if (!route->Parse(raw, layout, report)) return nullptr;
    return route;
}

// The walk of the route tests: A, then a point no waypoint stands for (M), then B,
// with two points between A and M.
gps::Data Walk() {
    gps::Data data;
    gps::Waypoint a = At("A", 25.0, 121.0);
    a.height = 10.0;
    gps::Waypoint b = At("B", 25.1, 121.2);
    data.waypoints = {a, b};
    gps::Waypoint m = At("M", 25.08, 121.18);
    m.symbol = 45u;
    gps::Route route;
    route.name = "Walk";
    route.points.push_back({a, {gps::LegPoint{25.05, 121.1, 5.0}, gps::LegPoint{25.07, 121.15, {}}}});
    route.points.push_back({m, {}});
    route.points.push_back({b, {}});
    data.routes.push_back(route);
    return data;
}

template <typename Format>
void ExpectTheWalkBack(const char* format) {
    SCOPED_TRACE(format);
    Format built;
    ASSERT_TRUE(built.FromModel(Walk()));
    EXPECT_TRUE(built.Losses().empty());
    // Every route point names a waypoint: M gets one, after the file's, shown on the
    // map by its symbol alone, a point for the route only.
    ASSERT_EQ(built.GetWayPointCount(), 3);
    const auto& m = built.WayPointList().At(2);
    EXPECT_EQ(m.Name, "M");
    EXPECT_EQ(m.Opaque4, kRouteOnlyWaypointClass);
    EXPECT_EQ(m.Display, 0u);
    EXPECT_EQ(m.Icon, 45);
    ASSERT_EQ(built.GetRouteCount(), 1);

    auto back = ParsedAs<Format>(SerializedBytes(built));
    ASSERT_NE(back, nullptr);
    gps::Data data = back->ToModel();
    ASSERT_EQ(data.routes.size(), 1u);
    const gps::Route& route = data.routes[0];
    EXPECT_EQ(route.name, "Walk");
    ASSERT_EQ(route.points.size(), 3u);
    const char* names[] = {"A", "M", "B"};
    const double latitudes[] = {25.0, 25.08, 25.1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(route.points[i].waypoint.name, names[i]);
        EXPECT_NEAR(route.points[i].waypoint.latitude, latitudes[i], 1e-7);
    }
    EXPECT_EQ(route.points[0].waypoint.height, std::optional<double>(10.0)) << "from the waypoint of its name";
    EXPECT_EQ(route.points[1].waypoint.symbol, std::optional<uint32_t>(45u));
    ASSERT_EQ(route.points[0].legPoints.size(), 2u);
    EXPECT_NEAR(route.points[0].legPoints[0].latitude, 25.05, 1e-7);
    EXPECT_NEAR(route.points[0].legPoints[0].longitude, 121.1, 1e-7);
    EXPECT_EQ(route.points[0].legPoints[0].height, std::optional<double>(5.0));
    EXPECT_FALSE(route.points[0].legPoints[1].height);
    EXPECT_TRUE(route.points[1].legPoints.empty());
    EXPECT_TRUE(route.points[2].legPoints.empty());
    EXPECT_EQ(route.LegPointCount(), 2u);
}

}  // namespace

TEST(MapSourceRoute, EveryLayoutDecodesAndEncodesToTheSameBytes) {
    std::vector<RoutePointFields> points = {
        {"ED_X", {{619117142, 154832888, true, 391.0}, {600000000, 100000000}, {460897657, -37867952}}, 1, "ED"},
        {"GC_X", {{460897657, -37867952}}, 1, "GC"},  // a leg whose two ends coincide
        {"LF_X", {}, 1, "LF"},
    };
    struct Case {
        const char* name;
        bool gdb;
        uint16_t version;
        RouteLayout layout;
    } cases[] = {
        {"mps_mapsource_4", false, 103, MpsRouteLayout(103)},
        {"mps_mapsource_5", false, 105, MpsRouteLayout(105)},
        {"gdb_version_1", true, 107, GdbRouteLayout(107)},
        {"gdb_version_2", true, 108, GdbRouteLayout(108)},
        {"gdb_version_3", true, 109, GdbRouteLayout(109)},
    };
    for (const Case& c : cases) {
        Bytes body = RouteBody(c.gdb, c.version, "ED_X-LF_X", points);
        ParseReport report;
        auto route = ParsedRoute(body, c.layout, report);
        ASSERT_NE(route, nullptr) << c.name << " " << DescribeProblem(report.refusal, Language::English);
        ASSERT_EQ(route->PointCount(), 3u) << c.name;
        EXPECT_EQ(route->Points[0].Country, "ED") << c.name;
        EXPECT_EQ(route->Points[0].Links.size(), 3u) << c.name;
        EXPECT_EQ(route->Points[0].Links[0].Altitude.Value, 391.0) << c.name;
        EXPECT_EQ(LegPointCountOf(route->Points[0]), 1u) << c.name;
        EXPECT_EQ(LegPointCountOf(route->Points[1]), 0u) << c.name;
        auto position = RoutePointPositionOf(*route, 2);
        ASSERT_TRUE(position) << c.name;
        EXPECT_EQ(position->latitude, 460897657) << c.name << ": the last point lies at the end of the leg before it";
        std::vector<uint8_t> original = body;
        route->Build(c.layout);
        EXPECT_EQ(Hex(route->body), Hex(original)) << c.name;
    }
}

TEST(MapSourceRoute, ARouteOfAnotherLayoutIsWrittenInTheOneAsked) {
    Bytes version2 = RouteBody(true, 108, "r", {{"A", {{1, 2, true, 7.0}, {3, 4}}}, {"B", {}}});
    ParseReport report;
    auto route = ParsedRoute(version2, GdbRouteLayout(108), report);
    ASSERT_NE(route, nullptr);
    auto version3 = RouteInLayout(*route, GdbRouteLayout(109), platform::DefaultCodePage());
    EXPECT_EQ(Hex(version3->body), Hex(RouteBody(true, 109, "r", {{"A", {{1, 2, true, 7.0}, {3, 4}}}, {"B", {}}})));
    auto mps = RouteInLayout(*route, MpsRouteLayout(105), platform::DefaultCodePage());
    EXPECT_EQ(Hex(mps->body), Hex(RouteBody(false, 105, "r", {{"A", {{1, 2, true, 7.0}, {3, 4}}}, {"B", {}}})));
}

// Only a route chunk without even its name and the bytes every route holds after it
// is damage that refuses the file; a longer one that does not decode is kept opaque.
TEST(MapSourceRoute, RoutesWithoutANameAndTheirBytesRefuseTheFile) {
    struct Case {
        const char* name;
        Bytes body;
        ProblemKind kind;
        RecordKind record;
    } cases[] = {
        {"name_without_end", Bytes().raw("r"), ProblemKind::TextWithoutEnd, RecordKind::Route},
        {"name_then_61_bytes_that_do_not_decode", Bytes().cstr("r").u8(0).u8(1).u32(0).fill(0x5A, 55),
         ProblemKind::TrailingBytes, RecordKind::Route},
    };
    for (const Case& c : cases) {
        ParseReport report;
        auto file = ParsedAs<CMPSFile>(MpsHeader().raw(MapSourceChunk('R', c.body)), &report);
        EXPECT_EQ(file, nullptr) << c.name;
        EXPECT_TRUE(report.recognised) << c.name;
        EXPECT_EQ(report.refusal.kind, c.kind) << c.name;
        EXPECT_EQ(report.refusal.record, c.record) << c.name;
    }
}

// Route bodies that do not decode by the file's layout, each a name and at least 62
// bytes: they are kept as the file holds them, and the rest of the file is read.
TEST(MapSourceRoute, RoutesThatDoNotDecodeAreKeptOpaqueAndTheFileIsReadInPart) {
    const Bytes route = TwoPointRouteBody(false, 105, "r");
    struct Case {
        const char* name;
        Bytes body;
    } cases[] = {
        {"name_and_62_bytes_of_no_layout", Bytes().cstr("OLD ROUTE").u8(0).u8(1).u32(0).fill(0x5A, 56)},
        {"byte_after_the_last_point", Bytes().raw(route).u8(0)},
        {"cut_in_the_last_point", Bytes().raw(std::vector<uint8_t>(route.data().begin(), route.data().end() - 1))},
        {"link_count_past_the_end", Bytes().cstr("r").u8(0).u8(1).u32(1).cstr("A").u32(0).cstr("").fill(0, 22).u8(0)
                                        .fill(0, 18).u32(100).fill(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes routeChunk = MapSourceChunk('R', c.body);
        const uint64_t routeAt = MpsHeader().size() + MapSourceChunk('W', MpsWayPointBody()).size();
        Bytes bytes = MpsHeader()
                          .raw(MapSourceChunk('W', MpsWayPointBody()))
                          .raw(routeChunk)
                          .raw(routeChunk)
                          .raw(MapSourceChunk('T', MpsTrackBody("T", {{1, 2, 3.0, 4}, {5, 6, 7.0, 8}})))
                          .raw(MapSourceChunk('V', Bytes{0x00, 0x01}));
        ParseReport report;
        auto file = ParsedAs<CMPSFile>(bytes, &report);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetWayPointCount(), 1);
        EXPECT_EQ(file->GetRouteCount(), 2);
        EXPECT_EQ(file->GetTrackPointCount(), 2);
        EXPECT_TRUE(report.ReadInPart());
        EXPECT_EQ(report.leftOut.kind, ProblemKind::Undecoded);
        EXPECT_EQ(report.leftOut.record, RecordKind::Route);
        EXPECT_EQ(report.leftOut.offset, routeAt);
        EXPECT_EQ(report.leftOut.value, 2u);
        EXPECT_EQ(report.ignoredBytes, 0u);
        std::string name = file->RouteList().At(0).Name;
        EXPECT_NE(DescribeLeftOut(report, Language::English).find("\"" + name + "\""), std::string::npos)
            << DescribeLeftOut(report, Language::English);
        EXPECT_NE(DescribeLeftOut(report, Language::TraditionalChinese).find(name), std::string::npos);
        const std::string tree = Joined(TreeLines(*file));
        EXPECT_NE(tree.find(", layout not read)"), std::string::npos) << tree;
        EXPECT_NE(tree.find(std::to_string(c.body.size()) + " bytes in a layout not read"), std::string::npos) << tree;
        // Written again, the file holds the same route bytes.
        auto again = ParsedAs<CMPSFile>(SerializedBytes(*file));
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->GetRouteCount(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Hex(again->RouteList().At(i).body), Hex(c.body));
    }
}

// In the model an opaque route is its name and its bytes: a file of the same format
// and layout takes them back unchanged; every other target names the loss.
TEST(MapSourceRoute, AnOpaqueRouteGoesBackOnlyIntoItsOwnLayout) {
    const Bytes body = Bytes().cstr("OLD ROUTE").u8(0).u8(1).u32(0).fill(0x5A, 56);
    struct Source {
        const char* name;
        Bytes bytes;
        int32_t formatId;
    };
    const Source sources[] = {
        {"mps", MpsHeader(105).raw(MapSourceChunk('R', body)).raw(MapSourceChunk('V', Bytes{0x00, 0x01})),
         kFormatIdMPS},
        {"gdb", GdbHeader(kGDBWriteVersion).raw(MapSourceChunk('R', body)).raw(MapSourceChunk('V', Bytes{0x00, 0x01})),
         kFormatIdGDB},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        std::unique_ptr<CGPSFile> file = source.formatId == kFormatIdMPS
                                             ? std::unique_ptr<CGPSFile>(ParsedAs<CMPSFile>(source.bytes))
                                             : std::unique_ptr<CGPSFile>(ParsedAs<CGDBFile>(source.bytes));
        ASSERT_NE(file, nullptr);
        gps::Data data = file->ToModel();
        ASSERT_EQ(data.routes.size(), 1u);
        EXPECT_EQ(data.routes[0].name, "OLD ROUTE");
        EXPECT_TRUE(data.routes[0].points.empty());
        ASSERT_TRUE(data.routes[0].opaque);
        EXPECT_EQ(data.routes[0].opaque->formatId, source.formatId);
        EXPECT_EQ(Hex(data.routes[0].opaque->bytes), Hex(body));

        CMPSFile mps;
        ASSERT_TRUE(mps.FromModel(data));
        CGDBFile gdb;
        ASSERT_TRUE(gdb.FromModel(data));
        const bool toMps = source.formatId == kFormatIdMPS;
        EXPECT_EQ(mps.GetRouteCount(), toMps ? 1 : 0);
        EXPECT_EQ(LossCount(mps, LossKind::OpaqueRoutes), toMps ? 0u : 1u);
        EXPECT_EQ(gdb.GetRouteCount(), toMps ? 0 : 1);
        EXPECT_EQ(LossCount(gdb, LossKind::OpaqueRoutes), toMps ? 1u : 0u);
        const CMPSRoute& kept = toMps ? mps.RouteList() : gdb.RouteList();
        ASSERT_EQ(kept.Count(), 1);
        EXPECT_EQ(Hex(kept.At(0).body), Hex(body));
        // Read back, it is the same opaque route again.
        ParseReport report;
        std::unique_ptr<CGPSFile> back = toMps ? std::unique_ptr<CGPSFile>(ParsedAs<CMPSFile>(SerializedBytes(mps), &report))
                                               : std::unique_ptr<CGPSFile>(ParsedAs<CGDBFile>(SerializedBytes(gdb), &report));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(report.leftOut.kind, ProblemKind::Undecoded);
        EXPECT_EQ(back->ToModel().routes, data.routes);

        // Formats of their own route records cannot hold it.
        CGTMFile gtm;
        ASSERT_TRUE(gtm.FromModel(data));
        CEVOFile evo;
        ASSERT_TRUE(evo.FromModel(data));
        CWTRFile wtr;
        ASSERT_TRUE(wtr.FromModel(data));
        for (const CGPSFile* other : {static_cast<const CGPSFile*>(&gtm), static_cast<const CGPSFile*>(&evo),
                                      static_cast<const CGPSFile*>(&wtr)}) {
            EXPECT_EQ(other->GetRouteCount(), 0) << other->GetExtension();
            EXPECT_EQ(LossCount(*other, LossKind::OpaqueRoutes), 1u) << other->GetExtension();
        }

        // An older layout of the same format cannot hold it either.
        gps::Data older = data;
        older.routes[0].opaque->version = toMps ? 100 : 107;
        CMPSFile olderMps;
        ASSERT_TRUE(olderMps.FromModel(older));
        CGDBFile olderGdb;
        ASSERT_TRUE(olderGdb.FromModel(older));
        EXPECT_EQ(olderMps.GetRouteCount() + olderGdb.GetRouteCount(), 0);
    }
}

TEST(MapSourceRoute, PointsLieWhereTheirLinksSayAndTakeTheRestFromTheirWaypoint) {
    // Two route points share a name, and the one waypoint of that name, but lie
    // apart (as a file of another program has them): the links tell each place.
    MpsWayPointFields x;
    x.name = "X";
    x.description = "the waypoint";
    Bytes route = RouteBody(false, 105, "r",
                            {{"X", {{100, 200}, {300, 400}}}, {"X", {{300, 400}, {500, 600}}}, {"Lone", {}}});
    auto mps = ParsedAs<CMPSFile>(MpsHeader().raw(MapSourceChunk('W', MpsWayPointBody(x))).raw(MapSourceChunk('R', route)));
    ASSERT_NE(mps, nullptr);
    gps::Data data = mps->ToModel();
    ASSERT_EQ(data.routes[0].points.size(), 3u);
    EXPECT_NEAR(data.routes[0].points[0].waypoint.latitude, UnitsToDegrees(100), 1e-12);
    EXPECT_NEAR(data.routes[0].points[1].waypoint.latitude, UnitsToDegrees(300), 1e-12);
    EXPECT_EQ(data.routes[0].points[1].waypoint.description, "the waypoint");
    EXPECT_EQ(data.routes[0].points[2].waypoint.name, "Lone") << "no waypoint of its name, placed by its leg";
    EXPECT_NEAR(data.routes[0].points[2].waypoint.latitude, UnitsToDegrees(500), 1e-12);

    // A route of one point has no leg: its waypoint says where it lies.
    auto single = ParsedAs<CMPSFile>(MpsHeader()
                                         .raw(MapSourceChunk('W', MpsWayPointBody(x)))
                                         .raw(MapSourceChunk('R', RouteBody(false, 105, "one", {{"X", {}}}))));
    ASSERT_NE(single, nullptr);
    gps::Data one = single->ToModel();
    ASSERT_EQ(one.routes[0].points.size(), 1u);
    EXPECT_NEAR(one.routes[0].points[0].waypoint.latitude, UnitsToDegrees(x.latitude), 1e-12);
}

TEST(MapSourceRoute, RoutesGoThroughMpsAndGdbAndBack) {
    ExpectTheWalkBack<CMPSFile>("mps");
    ExpectTheWalkBack<CGDBFile>("gdb");
}

TEST(MapSourceRoute, NamesAreNeverEmptyAndNeverRepeated) {
    gps::Data data;
    data.waypoints.push_back(At("A", 1.0, 1.0));
    gps::Route unnamed;
    unnamed.points = {{At("A", 1.0, 1.0), {}}, {At("a", 2.0, 2.0), {}}, {At("", 3.0, 3.0), {}}};
    gps::Route trip = unnamed;
    trip.name = "Trip";
    // The same route-only point in another route is the same waypoint.
    trip.points = {{At("a", 2.0, 2.0), {}}, {At("A", 1.0, 1.0), {}}};
    gps::Route shouting = trip;
    shouting.name = "TRIP";
    data.routes = {unnamed, trip, shouting};
    CMPSFile built;
    ASSERT_TRUE(built.FromModel(data));
    ASSERT_EQ(built.GetRouteCount(), 3);
    EXPECT_EQ(built.RouteList().At(0).Name, "Route0001");
    EXPECT_EQ(built.RouteList().At(1).Name, "Trip");
    EXPECT_EQ(built.RouteList().At(2).Name, "TRIP2");
    // Waypoint names differ even where only letter case tells them apart.
    ASSERT_EQ(built.GetWayPointCount(), 3);
    EXPECT_EQ(built.WayPointList().At(1).Name, "a2");
    EXPECT_EQ(built.WayPointList().At(2).Name, "RPT0001");
    EXPECT_EQ(built.RouteList().At(1).Points[0].Name, "a2");
    EXPECT_EQ(built.RouteList().At(0).Points[0].Name, "A");
}

TEST(MapSourceRoute, RealRoutesAreRebuiltFromTheModelByteForByte) {
    std::string path = RealFilePath("route.orig-2004.mps");
    if (path.empty()) GTEST_SKIP() << "the real files are not beside the repository";
    auto original = ParsedAs<CMPSFile>(FileBytes(path));
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(original->GetRouteCount(), 2);
    CMPSFile rebuilt;
    ASSERT_TRUE(rebuilt.FromModel(original->ToModel()));
    EXPECT_TRUE(rebuilt.Losses().empty());
    EXPECT_EQ(rebuilt.GetWayPointCount(), original->GetWayPointCount()) << "every route point is a waypoint already";
    ASSERT_EQ(rebuilt.GetRouteCount(), 2);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Hex(rebuilt.RouteList().At(i).body), Hex(original->RouteList().At(i).body)) << i;
    }
}

TEST(MapSourceRoute, EveryRealRouteDecodesAndEncodesToItsOwnBytes) {
    std::vector<std::string> files = RealMapSourceFiles();
    if (files.empty()) GTEST_SKIP() << "the real files are not beside the repository";
    size_t routes = 0;
    for (const std::string& path : files) {
        std::vector<uint8_t> bytes = FileBytes(path);
        bool gdb = path.ends_with(".gdb");
        std::unique_ptr<CGPSFile> file = gdb ? std::unique_ptr<CGPSFile>(ParsedAs<CGDBFile>(bytes))
                                             : std::unique_ptr<CGPSFile>(ParsedAs<CMPSFile>(bytes));
        ASSERT_NE(file, nullptr) << path;
        const CMPSRoute& list = gdb ? dynamic_cast<CGDBFile&>(*file).RouteList() : dynamic_cast<CMPSFile&>(*file).RouteList();
        uint16_t version = gdb ? dynamic_cast<CGDBFile&>(*file).Header().Version()
                               : dynamic_cast<CMPSFile&>(*file).Header().Version();
        RouteLayout layout = gdb ? GdbRouteLayout(version) : MpsRouteLayout(version);
        for (const auto& route : list.chunks) {
            std::vector<uint8_t> read = route->body;
            route->Build(layout);
            EXPECT_EQ(route->body, read) << path << " " << route->Name;
            ++routes;
        }
    }
    EXPECT_GE(routes, 6u);
}
