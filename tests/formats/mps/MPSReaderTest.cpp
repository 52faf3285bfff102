// Reading MPS files: the header, each chunk kind's rules, the list order and the
// summaries; and surviving damaged copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/Units.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "support/DamageTests.h"
#include "support/FileCalls.h"

namespace {

Bytes WithChunks(std::initializer_list<Bytes> chunks) {
    Bytes file = MpsHeader();
    for (const Bytes& chunk : chunks) file.raw(chunk);
    return file;
}

Bytes MapBody(const Bytes& tail) {
    return Bytes().fill(0x11, 8).cstr("topo").cstr("map name").cstr("region").raw(tail);
}

Bytes WithoutLastByte(const Bytes& bytes) {
    return Bytes().raw(std::vector<uint8_t>(bytes.data().begin(), bytes.data().end() - 1));
}

Bytes MpsRoute() { return TwoPointRouteBody(false, 105, "route"); }

}  // namespace

TEST(MPSHeader, HeaderOnlyFileLoadsEmptyAndIsRecognised) {
    TempDir dir;
    int recognised = 0;
    auto file = LoadBytes<CMPSFile>(dir, MpsHeader(), recognised);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(recognised, 1);
    EXPECT_EQ(file->GetWayPointCount(), 0);
    EXPECT_EQ(file->GetTrackCount(), 0);
    EXPECT_EQ(file->GetRouteCount(), 0);
    EXPECT_EQ(file->GetMapCount(), 0);
}

TEST(MPSHeader, DefectiveHeadersAreNotRecognised) {
    const Bytes goodD = MapSourceChunk('D', Bytes().u16(105));
    const Bytes goodA = MapSourceChunk('A', Bytes().u16(504).cstr("SQA").cstr("").cstr(""));
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"magic_without_zero_byte", Bytes().raw("MsRcdX").raw(goodD).raw(goodA)},
        {"gdb_magic", Bytes().raw("MsRcf").u8(0).raw(goodD).raw(goodA)},
        {"magic_only", Bytes().raw("MsRcd").u8(0)},
        {"five_bytes", Bytes().raw("MsRcd")},
        {"header_chunk_one_byte", Bytes().raw("MsRcd").u8(0).raw(MapSourceChunk('D', Bytes().u8(105))).raw(goodA)},
        {"chunks_swapped", Bytes().raw("MsRcd").u8(0).raw(goodA).raw(goodD)},
        {"a_chunk_missing", Bytes().raw("MsRcd").u8(0).raw(goodD)},
        {"a_text_without_terminator",
         Bytes().raw("MsRcd").u8(0).raw(goodD).raw(MapSourceChunk('A', Bytes().u16(504).cstr("SQA").cstr("").raw("x")))},
        {"a_chunk_longer_than_file", Bytes().raw("MsRcd").u8(0).raw(goodD).u32(100).u8('A').u16(504)},
        {"empty_file", Bytes()},
    };
    TempDir dir;
    for (const Case& c : cases) {
        int recognised = 0;
        auto file = LoadBytes<CMPSFile>(dir, c.bytes, recognised, c.name);
        EXPECT_EQ(file, nullptr) << c.name;
        EXPECT_EQ(recognised, 0) << c.name;
    }
}

TEST(MPSChunks, EachKindLoadsOrFailsByItsRule) {
    const Bytes wayPoint = MpsWayPointBody();
    const Bytes twoPoints = MpsTrackBody("T", {{1, 2, 3.0, 4}, {5, 6, 7.0, 8}});
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
    } cases[] = {
        {"waypoint_ending_after_opaque7", WithChunks({MapSourceChunk('W', wayPoint)}), true},
        {"waypoint_with_extra_bytes", WithChunks({MapSourceChunk('W', Bytes().raw(wayPoint).fill(7, 10))}), true},
        {"truncated_waypoint_opaque7",
         WithChunks({MapSourceChunk('W', WithoutLastByte(wayPoint))}),
         false},
        {"waypoint_name_without_terminator", WithChunks({MapSourceChunk('W', Bytes().raw("ABC"))}), false},
        {"track_of_two_points_exactly", WithChunks({MapSourceChunk('T', twoPoints)}), true},
        {"track_with_one_byte_more", WithChunks({MapSourceChunk('T', Bytes().raw(twoPoints).u8(0))}), false},
        {"truncated_track_point",
         WithChunks({MapSourceChunk('T', WithoutLastByte(twoPoints))}),
         false},
        {"track_without_points", WithChunks({MapSourceChunk('T', Bytes().cstr("T").u8(1).u32(0).u32(0))}), true},
        {"track_without_count", WithChunks({MapSourceChunk('T', Bytes().cstr("T").u8(1).u32(0))}), false},
        {"route_of_two_points", WithChunks({MapSourceChunk('R', MpsRoute())}), true},
        // A route that does not decode, a name and 62 bytes or more, is kept opaque.
        {"route_with_a_byte_after_its_last_point", WithChunks({MapSourceChunk('R', Bytes().raw(MpsRoute()).u8(0))}),
         true},
        {"route_cut_in_its_last_point", WithChunks({MapSourceChunk('R', WithoutLastByte(MpsRoute()))}), true},
        {"route_name_without_terminator", WithChunks({MapSourceChunk('R', Bytes().raw("route"))}), false},
        {"route_counting_more_points_than_it_holds",
         WithChunks({MapSourceChunk('R', Bytes().cstr("r").u8(0).u8(1).u32(1000).fill(0, 60))}), true},
        {"route_name_then_61_bytes_that_do_not_decode",
         WithChunks({MapSourceChunk('R', Bytes().cstr("r").u8(0).u8(1).u32(1000).fill(0, 55))}), false},
        {"map_with_full_tail", WithChunks({MapSourceChunk('L', MapBody(Bytes().fill(9, 8)))}), true},
        {"map_with_short_tail", WithChunks({MapSourceChunk('L', MapBody(Bytes().fill(9, 3)))}), true},
        {"map_without_tail", WithChunks({MapSourceChunk('L', MapBody(Bytes()))}), false},
        {"map_shorter_than_head", WithChunks({MapSourceChunk('L', Bytes().fill(0, 7))}), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        int recognised = 0;
        auto file = LoadBytes<CMPSFile>(dir, c.file, recognised, c.name);
        EXPECT_EQ(file != nullptr, c.loads) << c.name;
        EXPECT_EQ(recognised, 1) << c.name;
    }
}

TEST(MPSChunks, TrackCountThatWrapsIn32BitsIsRefused) {
    // 31 × count ≡ 1 (mod 2^32): in 32-bit arithmetic this count seems to fill a
    // one-byte remainder exactly, while promising billions of points.
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2 - 31 * inverse;  // Newton steps for 31⁻¹ mod 2^32
    ASSERT_EQ(31u * inverse, 1u);
    TempDir dir;
    int recognised = 0;
    auto file = LoadBytes<CMPSFile>(
        dir, WithChunks({MapSourceChunk('T', Bytes().cstr("T").u8(1).u32(0).u32(inverse).u8(0))}), recognised);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(recognised, 1);
}

TEST(MPSChunks, ExtraWaypointBytesStayInTheBodyAndAreSavedBack) {
    TempDir dir;
    Bytes body = Bytes().raw(MpsWayPointBody()).fill(0x5A, 10);
    auto file = LoadAs<CMPSFile>(dir, WithChunks({MapSourceChunk('W', body)}));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->WayPointList().At(0).body, body.data());
    ASSERT_TRUE(SaveNew(*file, dir.File("saved.mps")));
    std::vector<uint8_t> saved = ReadFile(dir.File("saved.mps"));
    std::vector<uint8_t> chunk = MapSourceChunk('W', body);
    EXPECT_NE(std::search(saved.begin(), saved.end(), chunk.begin(), chunk.end()), saved.end());
}

TEST(MPSChunks, MapTailIsFilledUpWithZeros) {
    TempDir dir;
    auto file = LoadAs<CMPSFile>(dir, WithChunks({MapSourceChunk('L', MapBody(Bytes{1, 2, 3}))}));
    ASSERT_NE(file, nullptr);
    const CMPSChunkMap& map = file->MapList().At(0);
    EXPECT_EQ(map.OpaqueTail8, (std::array<uint8_t, 8>{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(map.Topo, "topo");
    EXPECT_EQ(map.Name, "map name");
    EXPECT_EQ(map.Region, "region");
}

TEST(MPSChunks, ListsEndAtTheFirstChunkOutOfOrder) {
    const Bytes w = MapSourceChunk('W', MpsWayPointBody());
    const Bytes r = MapSourceChunk('R', MpsRoute());
    const Bytes t = MapSourceChunk('T', MpsTrackBody("T", {{1, 2, 3.0, 4}}));
    const Bytes l = MapSourceChunk('L', MapBody(Bytes().fill(0, 8)));
    const Bytes end = Bytes{0x02, 0x00, 0x00, 0x00, 'V', 0x00, 0x01};
    struct Case {
        const char* name;
        Bytes file;
        int32_t wayPoints, routes, tracks, maps;
    } cases[] = {
        {"all_kinds_in_order", WithChunks({w, w, r, t, t, l, end}), 2, 1, 2, 1},
        {"waypoint_after_track_ends_reading", WithChunks({w, t, w, t}), 1, 0, 1, 0},
        {"track_after_map_ends_reading", WithChunks({t, l, t}), 0, 0, 1, 1},
        {"head_claiming_more_than_the_file", WithChunks({w, t, Bytes().u32(1000).u8('T').u8(0)}), 1, 0, 1, 0},
        {"head_of_size_zero", WithChunks({w, Bytes().u32(0).u8('W'), w}), 1, 0, 0, 0},
        {"four_bytes_left_over", WithChunks({w, Bytes().u32(7)}), 1, 0, 0, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        int recognised = 0;
        auto file = LoadBytes<CMPSFile>(dir, c.file, recognised, c.name);
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(file->GetWayPointCount(), c.wayPoints) << c.name;
        EXPECT_EQ(file->GetRouteCount(), c.routes) << c.name;
        EXPECT_EQ(file->GetTrackCount(), c.tracks) << c.name;
        EXPECT_EQ(file->GetMapCount(), c.maps) << c.name;
    }
}

TEST(MPSChunks, DecodesEveryWaypointAndPointField) {
    TempDir dir;
    MpsWayPointFields fields;
    fields.name = "Peak";
    fields.latitude = -123456;
    fields.longitude = 654321;
    fields.height = -3.5;
    fields.description = "note";
    fields.icon = 0x1234;
    auto file = LoadAs<CMPSFile>(
        dir, WithChunks({MapSourceChunk('W', MpsWayPointBody(fields)),
                         MapSourceChunk('T', MpsTrackBody("Trk", {{10, 20, 30.5, 40}, {-1, -2, -3.0, 0xFFFFFFFF}}))}));
    ASSERT_NE(file, nullptr);
    const CMPSChunkWayPoint& w = file->WayPointList().At(0);
    EXPECT_EQ(w.Name, "Peak");
    EXPECT_EQ(w.Latitude, -123456);
    EXPECT_EQ(w.Longitude, 654321);
    EXPECT_EQ(w.HeightDefined, 1);
    EXPECT_EQ(w.Height, -3.5);
    EXPECT_EQ(w.Description, "note");
    EXPECT_EQ(w.Display, 1u);
    EXPECT_EQ(w.Icon, 0x1234);
    EXPECT_EQ(w.Depth, 1.0e25);
    const CMPSChunkTrack& t = file->TrackList().At(0);
    EXPECT_EQ(t.Name, "Trk");
    EXPECT_EQ(t.ShowOnGPS, 1);
    ASSERT_EQ(t.PointCount(), 2u);
    CMPSTrackPoint p = t.Point(1);
    EXPECT_EQ(p.Latitude, -1);
    EXPECT_EQ(p.Longitude, -2);
    EXPECT_EQ(p.Height, -3.0);
    EXPECT_EQ(p.TimeDefined, 1);
    EXPECT_EQ(p.Time, 0xFFFFFFFFu);
    EXPECT_EQ(t.Point(0).Time, 40u);
}

TEST(MPSModel, WaypointsAndTracksCarryTheirFieldsWhole) {
    TempDir dir;
    MpsWayPointFields fields;
    // 62 ASCII bytes, then a two-byte character that would straddle the 63-byte limit.
    fields.name = std::string(62, 'n') + Cp950("台");
    fields.description = std::string(126, 'd') + Cp950("北");
    fields.heightDefined = 0;
    fields.height = 1.0e25;
    std::string trackName = std::string(30, 't') + Cp950("台");
    auto file = LoadAs<CMPSFile>(dir, WithChunks({MapSourceChunk('W', MpsWayPointBody(fields)),
                                                  MapSourceChunk('T', MpsTrackBody(trackName, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}})),
                                                  MapSourceChunk('T', MpsTrackBody("B", std::vector<MpsPointFields>(5)))}));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetTrackPointCount(), 8);
    gps::Data data = file->ToModel();
    ASSERT_EQ(data.waypoints.size(), 1u);
    EXPECT_EQ(data.waypoints[0].name, std::string(62, 'n') + "台");
    EXPECT_EQ(data.waypoints[0].description, std::string(126, 'd') + "北");
    EXPECT_EQ(data.waypoints[0].height, std::nullopt);
    EXPECT_EQ(data.waypoints[0].latitude, UnitsToDegrees(fields.latitude));
    EXPECT_EQ(data.waypoints[0].longitude, UnitsToDegrees(fields.longitude));
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[0].name, std::string(30, 't') + "台");
    EXPECT_EQ(data.tracks[0].PointCount(), 3u);
    EXPECT_EQ(data.tracks[1].PointCount(), 5u);
}

TEST(MPSDamage, EveryCutAndFlippedCopyIsReadOrRefused) {
    Bytes file = WithChunks({MapSourceChunk('W', MpsWayPointBody()), MapSourceChunk('R', MpsRoute()),
                             MapSourceChunk('T', MpsTrackBody("T", {{1, 2, 3.0, 4}, {5, 6, 7.0, 8}})),
                             MapSourceChunk('L', MapBody(Bytes().fill(0, 8))), Bytes{2, 0, 0, 0, 'V', 0, 1}});
    CMPSFile prototype;
    DamageReport report = ExerciseDamagedCopies(prototype, file);
    EXPECT_GT(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
}
