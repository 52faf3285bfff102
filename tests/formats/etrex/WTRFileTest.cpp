// Reading, summaries, writing of WTR files, and the WTR import from EVO.
#include <gtest/gtest.h>

#include <cstring>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"

namespace {

const CWTRFile kPrototype;

std::unique_ptr<CWTRFile> LoadWtr(const std::vector<uint8_t>& bytes, int& recognised) {
    return LoadAs<CWTRFile>(kPrototype, bytes, "wtr", recognised);
}

std::string Text(const char* field, size_t size) { return FieldText(field, size); }

Bytes ThreeEmptyParts() { return Bytes().raw(WtrPrefix(kWpt)).raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte)); }

TEST(WTRLoad, ThreePrefixesAloneMakeAnEmptyFile) {
    int recognised = 0;
    auto file = LoadWtr(ThreeEmptyParts(), recognised);
    ASSERT_TRUE(file);
    EXPECT_EQ(recognised, 1);
    EXPECT_EQ(file->GetWayPointCount(), 0);
    EXPECT_EQ(file->GetTrackCount(), 0);
    EXPECT_EQ(file->GetRouteCount(), 0);
}

TEST(WTRLoad, ReadsEveryFieldOfTheSample) {
    int recognised = 0;
    auto file = LoadWtr(SampleWtr(), recognised);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->wayPoints.records.size(), 2u);
    const WTRWayPointRecord& home = file->wayPoints.records[0];
    EXPECT_EQ(Text(home.Name, sizeof home.Name), "HOME");
    EXPECT_EQ(home.Latitude, 0x12345678);
    EXPECT_EQ(home.Longitude, -0x01234567);
    EXPECT_EQ(home.Height, 123.5f);
    EXPECT_EQ(home.Block8[7], 0x08);
    EXPECT_EQ(home.Icon, 18);
    EXPECT_EQ(home.Block22[21], 0x22);
    EXPECT_EQ(BitsOf(file->wayPoints.records[1].Height), kUnknownBits);
    EXPECT_EQ(file->wayPoints.Prefix[1], 'W');

    ASSERT_EQ(file->tracks.records.size(), 2u);
    EXPECT_EQ(file->tracks.TrackPrefix[0], 0xEE);
    const WTRTrackRecord& morning = file->tracks.records[0];
    EXPECT_EQ(Text(morning.Name, sizeof morning.Name), "MORNING");
    EXPECT_EQ(morning.ShowOnGPS, 1);
    EXPECT_EQ(morning.Flag2, 0xFF);
    ASSERT_EQ(morning.Points.size(), 2u);
    EXPECT_EQ(morning.Points[0].NewSegment, 1);
    EXPECT_EQ(morning.Points[1].Time, 86460u);
    EXPECT_EQ(BitsOf(morning.Points[1].Height), kUnknownBitsAlt);
    EXPECT_EQ(file->tracks.records[1].Points.size(), 1u);
    EXPECT_EQ(file->GetTrackPointCount(), 3);

    ASSERT_EQ(file->routes.records.size(), 1u);
    const WTRRouteRecord& route = file->routes.records[0];
    EXPECT_EQ(Text(route.Name, sizeof route.Name), "TO LAKE");
    ASSERT_EQ(route.Points.size(), 1u);
    EXPECT_EQ(Text(route.Points[0].Name, sizeof route.Points[0].Name), "R1");
    EXPECT_EQ(route.Points[0].Latitude, 100);
    EXPECT_EQ(route.Points[0].Block12[0], 0x12);
}

TEST(WTRLoad, FixedTextFieldsHoldOneByteLessThanTheirWidth) {
    // Bytes after the zero byte of a field are not part of the text.
    Bytes nameWithTail = Bytes().raw("AB").u8(0).raw("CD").fill(0, 15);
    Bytes image = Bytes()
                      .raw(WtrPrefix(kWpt))
                      .raw(WtrWayPoint(std::string(20, 'A'), 18, 0, 0, 0.0f))
                      .raw(nameWithTail).i32(7).i32(0).f32(0.0f).fill(0, 8).u16(18).fill(0, 22)
                      .raw(WtrPrefix(kTrk))
                      .raw(WtrTrackHead(std::string(16, 'T')))
                      .raw(WtrPrefix(kRte));
    int recognised = 0;
    auto file = LoadWtr(image, recognised);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->wayPoints.records.size(), 2u);
    EXPECT_EQ(Text(file->wayPoints.records[0].Name, 20), std::string(19, 'A'));
    const WTRWayPointRecord& second = file->wayPoints.records[1];
    EXPECT_EQ(Text(second.Name, 20), "AB");
    EXPECT_EQ(second.Name[3], 0);
    EXPECT_EQ(second.Latitude, 7);
    EXPECT_EQ(Text(file->tracks.records.at(0).Name, 16), std::string(15, 'T'));
}

TEST(WTRLoad, RecognisedOnlyOnceTheWaypointPartIsRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int recognised;
    };
    Bytes wpt = Bytes().raw(WtrPrefix(kWpt)).raw(WtrWayPoint("A", 18, 0, 0, 0.0f));
    const Case cases[] = {
        {"missing_waypoint_prefix", Bytes().raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte)), 0},
        {"waypoint_prefix_too_short", Bytes().raw(kWpt).fill(0, 10), 0},
        {"truncated_waypoint_record", Bytes().raw(WtrPrefix(kWpt)).fill(0x41, 63), 0},
        {"waypoints_without_track_part", Bytes(wpt).raw(WtrWayPoint("B", 18, 0, 0, 0.0f)), 0},
        {"track_part_without_route_prefix", Bytes(wpt).raw(WtrPrefix(kTrk)), 1},
        {"track_prefix_not_hdr", Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrPrefix("\xEE" "hdx" "\xEE")).fill(0, 18)
                                     .raw(WtrPrefix(kRte)), 1},
        {"truncated_track_point",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrTrackHead("T")).fill(0, 20).raw(WtrPrefix(kRte)), 1},
        {"route_prefix_not_hdr", Bytes(ThreeEmptyParts()).raw(WtrPrefix(kTrk)).fill(0, 16), 1},
        {"route_last_point_cut_short",
         Bytes(ThreeEmptyParts()).raw(WtrPrefix(kHdr)).fixed("R", 16).raw(WtrRoutePoint("P", 1, 1)).fill(0, 63), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int recognised = 0;
        EXPECT_FALSE(LoadWtr(c.bytes, recognised));
        EXPECT_EQ(recognised, c.recognised);
    }
}

TEST(WTRLoad, RoutePartEndsWhereFewerThanSixteenBytesRemain) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int routes;
        int points;
    };
    const Case cases[] = {
        {"route_part_only_its_prefix", ThreeEmptyParts(), 0, 0},
        {"trailing_bytes_ignored", Bytes(ThreeEmptyParts()).fill(0x55, 15), 0, 0},
        {"route_without_points", Bytes(ThreeEmptyParts()).raw(WtrPrefix(kHdr)).fixed("R", 16), 1, 0},
        {"two_routes", Bytes(ThreeEmptyParts()).raw(WtrPrefix(kHdr)).fixed("R", 16).raw(WtrRoutePoint("P", 1, 1))
                           .raw(WtrRoutePoint("Q", 1, 2)).raw(WtrPrefix(kHdr)).fixed("S", 16),
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int recognised = 0;
        auto file = LoadWtr(c.bytes, recognised);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetRouteCount(), c.routes);
        if (c.routes > 0) {
            EXPECT_EQ(file->routes.records[0].Points.size(), static_cast<size_t>(c.points));
        }
    }
}

TEST(WTRLoad, SurvivesEveryCutAndFlippedByte) {
    std::vector<uint8_t> sample = SampleWtr();
    ExerciseDamagedCopies(kPrototype, sample, "wtr");
    // The waypoint part counts as read once the look-ahead sees the track part.
    const size_t trackPartAt = 16 + 2 * kWTRWayPointSize;
    for (size_t length = 0; length < sample.size(); ++length) {
        int recognised = 0;
        std::vector<uint8_t> cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
        LoadWtr(cut, recognised);
        ASSERT_EQ(recognised, length >= trackPartAt + etrex::kPrefixIdSize ? 1 : 0) << "cut at " << length;
    }
}

TEST(WTRSummaries, WayPointsAndTracksInFileOrder) {
    int recognised = 0;
    auto file = LoadWtr(SampleWtr(), recognised);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetWayPoints(nullptr), 0);
    EXPECT_EQ(file->GetTracks(nullptr), 0);
    std::vector<GPSWayPointInfo> w(2);
    std::strcpy(w[0].description, "untouched");
    ASSERT_EQ(file->GetWayPoints(w.data()), 1);
    EXPECT_STREQ(w[0].name, "HOME");
    EXPECT_STREQ(w[0].description, "untouched");  // WTR waypoints have none
    EXPECT_EQ(w[0].latitude, 0x12345678);
    EXPECT_EQ(w[0].height, 123.5);
    EXPECT_TRUE(IsUnknownHeight(w[1].height));
    std::vector<GPSTrackInfo> t(2);
    ASSERT_EQ(file->GetTracks(t.data()), 1);
    EXPECT_STREQ(t[1].name, "EVENING");
    EXPECT_EQ(t[0].pointCount, 2);
    EXPECT_EQ(t[0].reserved, 0);
}

TEST(WTRSave, WritesThePartsAndOnlyAnEmptyRoutePart) {
    int recognised = 0;
    auto file = LoadWtr(SampleWtr(), recognised);
    ASSERT_TRUE(file);
    std::vector<uint8_t> sample = SampleWtr();
    // Everything up to the route part is written back as read, then the bare route part.
    size_t routePartAt = sample.size() - 16 - 16 - 16 - kWTRRoutePointSize;
    Bytes expected = Bytes().raw(std::vector<uint8_t>(sample.begin(), sample.begin() + routePartAt))
                         .raw(WtrPrefix(kRte));
    std::vector<uint8_t> saved = SavedBytes(*file, "wtr");
    EXPECT_EQ(Hex(saved), Hex(expected));
}

TEST(WTRSave, FailedWriteDeletesThePartialFile) {
    int recognised = 0;
    auto file = LoadWtr(SampleWtr(), recognised);
    ASSERT_TRUE(file);
    TempDir dir;
    EXPECT_TRUE(FailedSaveLeavesNoFile(*file, dir.File("partial.wtr"), 100));
}

std::unique_ptr<CEVOFile> EvoWith(const std::vector<EVOWayPointRecord>& wayPoints,
                                  const std::vector<EVOTrackRecord>& tracks) {
    auto evo = std::make_unique<CEVOFile>();
    evo->wayPoints.records = wayPoints;
    evo->tracks.records = tracks;
    evo->header.Waypoints = static_cast<uint32_t>(wayPoints.size());
    evo->header.Tracks = static_cast<uint32_t>(tracks.size());
    return evo;
}

EVOWayPointRecord EvoRecord(const std::string& name, uint16_t icon, float height) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    CopyCp950Field(w.Name, sizeof w.Name, name);
    std::strcpy(w.Description, "dropped");
    w.Icon = icon;
    w.Latitude = 0x01020304;
    w.Longitude = -5;
    w.Height = height;
    w.Depth = 7.0f;
    return w;
}

EVOTrackRecord EvoTrackRecord(const std::string& name, std::vector<EVOTrackPoint> points) {
    EVOTrackRecord t;
    CopyCp950Field(t.Name, sizeof t.Name, name);
    t.Points = std::move(points);
    return t;
}

TEST(WTRImport, AcceptsOnlyEVO) {
    CWTRFile wtr;
    CEVOFile evo;
    CWTRFile other;
    EXPECT_EQ(wtr.CanImportFrom(evo), 1);
    EXPECT_EQ(wtr.CanImportFrom(other), 0);
    EXPECT_EQ(wtr.ImportFrom(other), 0);
}

TEST(WTRImport, WritesTheFixedValuesAndCutNames) {
    auto evo = EvoWith({EvoRecord(std::string(31, 'W'), 16384, FloatBits(kUnknownBitsAlt))},
                       {EvoTrackRecord(std::string(20, 'T'), {EVOTrackPoint{1, 2, 86400, 5.0f, 6.0f, 1},
                                                              EVOTrackPoint{3, 4, 0xFFFFFFFF, 7.0f, 8.0f, 256}})});
    CWTRFile wtr;
    ASSERT_EQ(wtr.ImportFrom(*evo), 1);
    // Every byte of the file comes from the object: cut names end their fields with zeros.
    Bytes expected = Bytes()
                         .raw(WtrPrefix(kWpt))
                         .fixed(std::string(19, 'W'), 20)
                         .i32(0x01020304)
                         .i32(-5)
                         .u32(kUnknownBitsAlt)
                         .fill(0, 8)
                         .u16(16384)
                         .fill(0, 22)
                         .raw(WtrPrefix(kTrk))
                         .raw(WtrPrefix(kHdr))
                         .u8(1)
                         .u8(0xFF)
                         .fixed(std::string(15, 'T'), 16)
                         .raw(WtrTrackPoint(WtrTrkPt{1, 2, 86400, 5.0f, 6.0f, 1}))
                         .raw(WtrTrackPoint(WtrTrkPt{3, 4, 0xFFFFFFFF, 7.0f, 8.0f, 0}))
                         .raw(WtrPrefix(kRte));
    EXPECT_EQ(Hex(SavedBytes(wtr, "wtr")), Hex(expected));
}

TEST(WTRImport, NamesAreCutBeforeAHalfCharacter) {
    // 18 ASCII bytes, then a two-byte character across the 19-byte limit.
    std::string name = std::string(18, 'a') + Cp950("台") + "b";
    std::string trackName = std::string(14, 't') + Cp950("北");
    auto evo = EvoWith({EvoRecord(name, 18, 1.0f)}, {EvoTrackRecord(trackName, {})});
    CWTRFile wtr;
    ASSERT_EQ(wtr.ImportFrom(*evo), 1);
    EXPECT_EQ(Text(wtr.wayPoints.records[0].Name, 20), std::string(18, 'a'));
    EXPECT_EQ(Text(wtr.tracks.records[0].Name, 16), std::string(14, 't'));
}

TEST(WTRImport, EmptySourceStillGetsItsPrefixes) {
    CEVOFile evo;
    CWTRFile wtr;
    ASSERT_EQ(wtr.ImportFrom(evo), 1);
    int recognised = 0;
    auto back = LoadWtr(SavedBytes(wtr, "wtr"), recognised);
    ASSERT_TRUE(back);
    EXPECT_EQ(SavedBytes(wtr, "wtr"), ThreeEmptyParts().data());
}

}  // namespace
