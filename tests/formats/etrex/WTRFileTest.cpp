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

std::unique_ptr<CWTRFile> ParseWtr(const std::vector<uint8_t>& bytes, ParseReport& report) {
    return ParseAs<CWTRFile>(bytes, report);
}

std::string Text(const char* field, size_t size) { return FieldText(field, size); }

Bytes ThreeEmptyParts() { return Bytes().raw(WtrPrefix(kWpt)).raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte)); }

TEST(WTRParse, ThreePrefixesAloneMakeAnEmptyFile) {
    ParseReport report;
    auto file = ParseWtr(ThreeEmptyParts(), report);
    ASSERT_TRUE(file);
    EXPECT_TRUE(report.recognised);
    EXPECT_EQ(file->GetWayPointCount(), 0);
    EXPECT_EQ(file->GetTrackCount(), 0);
    EXPECT_EQ(file->GetRouteCount(), 0);
}

TEST(WTRParse, ReadsEveryFieldOfTheSample) {
    ParseReport report;
    auto file = ParseWtr(SampleWtr(), report);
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

TEST(WTRParse, FixedTextFieldsHoldOneByteLessThanTheirWidth) {
    // Bytes after the zero byte of a field are not part of the text.
    Bytes nameWithTail = Bytes().raw("AB").u8(0).raw("CD").fill(0, 15);
    Bytes image = Bytes()
                      .raw(WtrPrefix(kWpt))
                      .raw(WtrWayPoint(std::string(20, 'A'), 18, 0, 0, 0.0f))
                      .raw(nameWithTail).i32(7).i32(0).f32(0.0f).fill(0, 8).u16(18).fill(0, 22)
                      .raw(WtrPrefix(kTrk))
                      .raw(WtrTrackHead(std::string(16, 'T')))
                      .raw(WtrPrefix(kRte));
    ParseReport report;
    auto file = ParseWtr(image, report);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->wayPoints.records.size(), 2u);
    EXPECT_EQ(Text(file->wayPoints.records[0].Name, 20), std::string(19, 'A'));
    const WTRWayPointRecord& second = file->wayPoints.records[1];
    EXPECT_EQ(Text(second.Name, 20), "AB");
    EXPECT_EQ(second.Name[3], 0);
    EXPECT_EQ(second.Latitude, 7);
    EXPECT_EQ(Text(file->tracks.records.at(0).Name, 16), std::string(15, 'T'));
}

// Only a readable waypoint part makes the bytes a WTR file, so damage there says
// nothing; after it every damage is a refusal that says what is wrong and where.
TEST(WTRParse, DamagedFilesSayWhatAndWhere) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool recognised;
        ProblemKind kind;
        RecordKind record;
        uint64_t offset;
    };
    Bytes wpt = Bytes().raw(WtrPrefix(kWpt)).raw(WtrWayPoint("A", 18, 0, 0, 0.0f));
    const uint64_t afterTrackPart = wpt.size() + 16;  // 96
    const ProblemKind none = ProblemKind::None;
    const RecordKind file = RecordKind::File;
    const Case cases[] = {
        {"evo_file", SampleEvo(), false, none, file, 0},
        {"missing_waypoint_prefix", Bytes().raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte)), false, none, file, 0},
        {"waypoint_prefix_too_short", Bytes().raw(kWpt).fill(0, 10), false, none, file, 0},
        {"truncated_waypoint_record", Bytes().raw(WtrPrefix(kWpt)).fill(0x41, 63), false, none, file, 0},
        {"waypoints_without_track_part", Bytes(wpt).raw(WtrWayPoint("B", 18, 0, 0, 0.0f)), false, none, file, 0},
        {"route_part_missing_after_the_track_prefix", Bytes(wpt).raw(WtrPrefix(kTrk)), true, ProblemKind::Truncated,
         RecordKind::Route, afterTrackPart},
        {"route_part_missing_after_a_track_point",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrTrackHead("T")).raw(WtrTrackPoint({})), true, ProblemKind::Truncated,
         RecordKind::Route, afterTrackPart + 34 + 21},
        {"route_part_prefix_cut", Bytes(wpt).raw(WtrPrefix(kTrk)).raw(kRte).fill(0, 5), true, ProblemKind::Truncated,
         RecordKind::Route, afterTrackPart},
        {"track_prefix_not_hdr",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrPrefix("\xEE" "hdx" "\xEE")).fill(0, 18).raw(WtrPrefix(kRte)), true,
         ProblemKind::BadValue, RecordKind::Track, afterTrackPart},
        {"truncated_track_head", Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrPrefix(kHdr)).fill(0, 10), true,
         ProblemKind::Truncated, RecordKind::Track, afterTrackPart},
        // The first point takes the first byte of the route prefix; the rest is too short.
        {"truncated_track_point",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrTrackHead("T")).fill(0, 20).raw(WtrPrefix(kRte)), true,
         ProblemKind::Truncated, RecordKind::TrackPoint, afterTrackPart + 34 + 21},
        {"route_prefix_not_hdr", Bytes(ThreeEmptyParts()).raw(WtrPrefix(kTrk)).fill(0, 16), true,
         ProblemKind::BadValue, RecordKind::Route, 48},
        {"route_last_point_cut_short",
         Bytes(ThreeEmptyParts()).raw(WtrPrefix(kHdr)).fixed("R", 16).raw(WtrRoutePoint("P", 1, 1)).fill(0, 63), true,
         ProblemKind::Truncated, RecordKind::RoutePoint, 48 + 32 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        EXPECT_FALSE(ParseWtr(c.bytes, report));
        EXPECT_EQ(report.recognised, c.recognised);
        EXPECT_EQ(report.refusal.kind, c.kind);
        EXPECT_EQ(report.refusal.record, c.record);
        EXPECT_EQ(report.refusal.offset, c.offset);
    }
}

TEST(WTRParse, RoutePartEndsWhereFewerThanSixteenBytesRemain) {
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
        ParseReport report;
        auto file = ParseWtr(c.bytes, report);
        ASSERT_TRUE(file);
        // Padding of fewer than 16 bytes is part of the format, not a partial read.
        EXPECT_FALSE(report.ReadInPart());
        EXPECT_EQ(file->GetRouteCount(), c.routes);
        if (c.routes > 0) {
            EXPECT_EQ(file->routes.records[0].Points.size(), static_cast<size_t>(c.points));
        }
    }
}

TEST(WTRParse, SurvivesEveryCutAndFlippedByte) {
    std::vector<uint8_t> sample = SampleWtr();
    ExerciseDamagedCopies(kPrototype, sample);
    // The waypoint part counts as read once the look-ahead sees the track part.
    const size_t trackPartAt = 16 + 2 * kWTRWayPointSize;
    for (size_t length = 0; length < sample.size(); ++length) {
        ParseReport report;
        std::vector<uint8_t> cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
        bool parsed = ParseWtr(cut, report) != nullptr;
        ASSERT_EQ(report.recognised, length >= trackPartAt + etrex::kPrefixIdSize) << "cut at " << length;
        // Every refusal of a recognised file says why.
        ASSERT_EQ(static_cast<bool>(report.refusal), report.recognised && !parsed) << "cut at " << length;
    }
}

TEST(WTRSummaries, WayPointsAndTracksInFileOrder) {
    ParseReport report;
    auto file = ParseWtr(SampleWtr(), report);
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
    auto file = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(file);
    std::vector<uint8_t> sample = SampleWtr();
    // Everything up to the route part is written back as read, then the bare route part.
    size_t routePartAt = sample.size() - 16 - 16 - 16 - kWTRRoutePointSize;
    Bytes expected = Bytes().raw(std::vector<uint8_t>(sample.begin(), sample.begin() + routePartAt))
                         .raw(WtrPrefix(kRte));
    EXPECT_EQ(Hex(Serialized(*file)), Hex(expected));
    // Save writes the same bytes to a new file.
    EXPECT_EQ(Hex(SavedBytes(*file, "wtr")), Hex(expected));
}

TEST(WTRSave, FailedWriteLeavesNoFile) {
    auto file = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(file);
    EXPECT_TRUE(FailedSaveLeavesNothing(*file, "partial.wtr", 100));
}

TEST(WTRSave, NeverReplacesAnExistingFile) {
    auto file = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(file);
    TempDir dir;
    std::string existing = dir.File("existing.wtr");
    WriteFile(existing, {1, 2, 3});
    EXPECT_EQ(file->Save(existing), 0);
    EXPECT_EQ(ReadFile(existing), (std::vector<uint8_t>{1, 2, 3}));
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
    EXPECT_EQ(Hex(Serialized(wtr)), Hex(expected));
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
    ParseReport report;
    auto back = ParseWtr(Serialized(wtr), report);
    ASSERT_TRUE(back);
    EXPECT_EQ(Serialized(wtr), ThreeEmptyParts().data());
}

}  // namespace
