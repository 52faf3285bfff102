// Reading, summaries and writing of WTR files.
#include <gtest/gtest.h>

#include <cstring>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

// An empty file object that stands for the format when the damage helper tries its copies.
const CWTRFile kPrototype;

// A null result is an answer, not an error of the test: the report is filled in either way, and
// the damage tests read it after a null to learn whether the bytes were recognised and why they
// were refused.
std::unique_ptr<CWTRFile> ParseWtr(const std::vector<uint8_t>& bytes, ParseReport& report) {
    return ParseAs<CWTRFile>(bytes, report);
}

std::string Text(const char* field, size_t size) { return FieldText(field, size); }

// Three markers of 16 bytes each, so whatever a test appends begins at offset 48, in the route
// part.
Bytes ThreeEmptyParts() { return Bytes().raw(WtrPrefix(kWpt)).raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte)); }

// No record is needed for recognition: a waypoint marker followed directly by the track marker is
// a waypoint part of no waypoints.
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
    // The last byte of the block is checked, here and for Block22, so a block read too short would
    // show.
    EXPECT_EQ(home.Block8[7], 0x08);
    EXPECT_EQ(home.Icon, 18);
    EXPECT_EQ(home.Block22[21], 0x22);
    // Heights that may be unset are compared by their bits, which tells the two markers of an
    // unset value apart.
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
    // The record keeps the second marker as the file had it. Reading does not change it to the
    // first one, or writing the file back would not give the same bytes.
    EXPECT_EQ(BitsOf(morning.Points[1].Height), kUnknownBitsAlt);
    EXPECT_EQ(file->tracks.records[1].Points.size(), 1u);
    // Two points of the first track and one of the second.
    EXPECT_EQ(file->GetTrackPointCount(), 3);

    ASSERT_EQ(file->routes.records.size(), 1u);
    const WTRRouteRecord& route = file->routes.records[0];
    EXPECT_EQ(Text(route.Name, sizeof route.Name), "TO LAKE");
    ASSERT_EQ(route.Points.size(), 1u);
    EXPECT_EQ(Text(route.Points[0].Name, sizeof route.Points[0].Name), "R1");
    EXPECT_EQ(route.Points[0].Latitude, 100);
    EXPECT_EQ(route.Points[0].Block12[0], 0x12);
}

// The last byte of a text field is kept for the closing zero, so 20 letters in the 20-byte
// waypoint name read as 19, and 16 in the 16-byte track name read as 15.
TEST(WTRParse, FixedTextFieldsHoldOneByteLessThanTheirWidth) {
    // Bytes after the zero byte of a field are not part of the text.
    Bytes nameWithTail = Bytes().raw("AB").u8(0).raw("CD").fill(0, 15);
    // The second waypoint is put together by hand because its name field needs bytes after the
    // zero: 2 letters, the zero, 2 more letters and 15 zeros fill the 20 bytes.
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
    // The file has 'C' at this place. It reads as zero, so what followed the end of the text is
    // cleared in the record and not merely hidden.
    EXPECT_EQ(second.Name[3], 0);
    // The right latitude shows that the name took its full 20 bytes, although its text ended after
    // two.
    EXPECT_EQ(second.Latitude, 7);
    EXPECT_EQ(Text(file->tracks.records.at(0).Name, 16), std::string(15, 'T'));
}

// Only a readable waypoint part makes the bytes a WTR file, so damage there says
// nothing; after it, bytes no WTR file holds are a refusal that says what and where.
TEST(WTRParse, DamagedFilesSayWhatAndWhere) {
    // Where recognised is false, the other expectations are the values of a report that names no
    // problem: no kind, the whole file as record, offset 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool recognised;
        ProblemKind kind;
        RecordKind record;
        uint64_t offset;
    };
    Bytes wpt = Bytes().raw(WtrPrefix(kWpt)).raw(WtrWayPoint("A", 18, 0, 0, 0.0f));
    // The waypoint part is a 16-byte marker and one 64-byte record, 80 bytes; the track part's
    // marker brings it to 96, where the first track header is expected.
    const uint64_t afterTrackPart = wpt.size() + 16;  // 96
    const ProblemKind none = ProblemKind::None;
    const RecordKind file = RecordKind::File;
    // The truncated record is 63 bytes, one short of a waypoint. Two whole waypoints with no track
    // marker after them are not recognised either, because that marker is what ends the waypoint
    // part. The two refusals come later: "hdx" where a track header must begin, at 96, and a track
    // part marker where a route header must begin, at 48.
    const Case cases[] = {
        {"evo_file", SampleEvo(), false, none, file, 0},
        {"missing_waypoint_prefix", Bytes().raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte)), false, none, file, 0},
        {"waypoint_prefix_too_short", Bytes().raw(kWpt).fill(0, 10), false, none, file, 0},
        {"truncated_waypoint_record", Bytes().raw(WtrPrefix(kWpt)).fill(0x41, 63), false, none, file, 0},
        {"waypoints_without_track_part", Bytes(wpt).raw(WtrWayPoint("B", 18, 0, 0, 0.0f)), false, none, file, 0},
        {"track_prefix_not_hdr",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrPrefix("\xEE" "hdx" "\xEE")).fill(0, 18).raw(WtrPrefix(kRte)), true,
         ProblemKind::BadValue, RecordKind::Track, afterTrackPart},
        {"route_prefix_not_hdr", Bytes(ThreeEmptyParts()).raw(WtrPrefix(kTrk)).fill(0, 16), true,
         ProblemKind::BadValue, RecordKind::Route, 48},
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

// A file that ends before its route part, or inside a part, keeps what it holds whole
// and says what is missing: never a file that reads as complete.
TEST(WTRParse, CutFilesAreReadInPartAndSayWhatIsMissing) {
    // The offset is where the first thing that is not whole begins, and ignored counts the bytes
    // from there to the end, so in these cases the two add up to the size of the file.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        RecordKind record;
        uint64_t offset;
        uint64_t ignored;
        size_t tracks;
        size_t points;  // of the last track, or of the last route when there are routes
        size_t routes;
    };
    Bytes wpt = Bytes().raw(WtrPrefix(kWpt)).raw(WtrWayPoint("A", 18, 0, 0, 0.0f));
    const uint64_t afterTrackPart = wpt.size() + 16;  // 96
    // A track header is a 16-byte marker, two flag bytes and a 16-byte name, 34 in all, which puts
    // the first point at 130. A point takes 21 bytes: five 4-byte values and the segment flag.
    // What follows one point therefore begins at 151.
    const uint64_t firstPointAt = afterTrackPart + 34;
    Bytes oneTrack = Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrTrackHead("T")).raw(WtrTrackPoint({}));
    // Points have no marker of their own, so the reader can only tell one from the next part by
    // looking for a marker where a point would begin. In the case across the route prefix, 20
    // zeros and the marker's first byte make a point of 21 bytes; the 15 bytes left no longer
    // begin with a marker and are too few for another point.
    const Case cases[] = {
        {"route_part_missing_after_the_track_prefix", Bytes(wpt).raw(WtrPrefix(kTrk)), RecordKind::Route,
         afterTrackPart, 0, 0, 0, 0},
        {"route_part_missing_after_a_track_point", oneTrack, RecordKind::Route, firstPointAt + 21, 0, 1, 1, 0},
        {"track_point_cut", Bytes(oneTrack).fill(0x11, 20), RecordKind::TrackPoint, firstPointAt + 21, 20, 1, 1, 0},
        // The first point takes the first byte of the route prefix; the rest is too short.
        {"track_point_across_the_route_prefix",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrTrackHead("T")).fill(0, 20).raw(WtrPrefix(kRte)),
         RecordKind::TrackPoint, firstPointAt + 21, 15, 1, 1, 0},
        {"track_prefix_cut", Bytes(oneTrack).raw(kHdr).fill(0, 5), RecordKind::Track, firstPointAt + 21, 10, 1, 1, 0},
        {"track_head_cut", Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrPrefix(kHdr)).fill(0, 10), RecordKind::Track,
         afterTrackPart, 26, 0, 0, 0},
        {"route_part_prefix_cut", Bytes(wpt).raw(WtrPrefix(kTrk)).raw(kRte).fill(0, 5), RecordKind::Route,
         afterTrackPart, 10, 0, 0, 0},
        {"route_name_cut", Bytes(ThreeEmptyParts()).raw(WtrPrefix(kHdr)).fixed("R", 10), RecordKind::Route, 48, 26,
         0, 0, 0},
        // Fewer than 16 bytes after a route are padding, unless they begin a marker.
        {"route_marker_cut", Bytes(ThreeEmptyParts()).raw(kHdr), RecordKind::Route, 48, 5, 0, 0, 0},
        {"route_last_point_cut_short",
         Bytes(ThreeEmptyParts()).raw(WtrPrefix(kHdr)).fixed("R", 16).raw(WtrRoutePoint("P", 1, 1)).fill(0, 63),
         RecordKind::RoutePoint, 48 + 32 + 64, 63, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        auto file = ParseWtr(c.bytes, report);
        ASSERT_TRUE(file);
        EXPECT_TRUE(report.recognised);
        EXPECT_FALSE(report.refusal);
        ASSERT_TRUE(report.ReadInPart());
        EXPECT_EQ(report.leftOut.kind, ProblemKind::Truncated);
        EXPECT_EQ(report.leftOut.record, c.record);
        EXPECT_EQ(report.leftOut.offset, c.offset);
        EXPECT_EQ(report.ignoredBytes, c.ignored);
        EXPECT_EQ(file->tracks.records.size(), c.tracks);
        EXPECT_EQ(file->routes.records.size(), c.routes);
        // Routes come last in the file, so the count of points is theirs when there are any. The
        // conditions also keep back() from being called on an empty list; with neither routes nor
        // tracks the count is not checked.
        if (c.routes > 0) {
            EXPECT_EQ(file->routes.records.back().Points.size(), c.points);
        } else if (c.tracks > 0) {
            EXPECT_EQ(file->tracks.records.back().Points.size(), c.points);
        }
    }
}

TEST(WTRParse, RoutePartEndsWhereFewerThanSixteenBytesRemain) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int routes;
        int points;
    };
    // The 15 bytes of 0x55 are the longest run that still counts as padding. In the last case the
    // count of points is that of the first route, which has both; the second has only a name.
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
    // The helper works on damaged copies in general; the loop below states what each length of cut
    // must give.
    ExerciseDamagedCopies(kPrototype, sample);
    // The waypoint part counts as read once the look-ahead sees the track part.
    const size_t trackPartAt = 16 + 2 * kWTRWayPointSize;
    // The sample ends with one route of one point, so taking off the route's marker, its name and
    // the point leaves the offset just after the route part's own marker.
    const size_t routePartEnd = sample.size() - 16 - 16 - kWTRRoutePointSize;
    for (size_t length = 0; length < sample.size(); ++length) {
        ParseReport report;
        std::vector<uint8_t> cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
        bool parsed = ParseWtr(cut, report) != nullptr;
        // The id at the start of the track marker is enough; the rest of its 16 bytes need not be
        // there.
        bool recognised = length >= trackPartAt + etrex::kPrefixIdSize;
        ASSERT_EQ(report.recognised, recognised) << "cut at " << length;
        // A cut file is no damaged one: it is read in part.
        ASSERT_FALSE(report.refusal) << "cut at " << length;
        // Once recognised, a cut file always gives an object, and before that never.
        ASSERT_EQ(parsed, recognised) << "cut at " << length;
        // Only the route part, which no marker ends, can end early and still read whole:
        // right after the route part's marker, or after a route's name (a route of no
        // points).
        bool readsWhole = length == routePartEnd || length == routePartEnd + 32 || length == sample.size();
        // One byte past the route part's marker is already a partial read: it begins a route's
        // marker, so it does not pass for padding.
        if (recognised && !readsWhole) {
            EXPECT_TRUE(report.ReadInPart()) << "cut at " << length;
        }
    }
}

TEST(WTRModel, WayPointsAndTracksInFileOrder) {
    ParseReport report;
    auto file = ParseWtr(SampleWtr(), report);
    ASSERT_TRUE(file);
    gps::Data data = file->ToModel();
    ASSERT_EQ(data.waypoints.size(), 2u);
    EXPECT_EQ(data.waypoints[0].name, "HOME");
    EXPECT_EQ(data.waypoints[0].description, "");  // WTR waypoints have none
    // Exact equality holds because both sides go through the same conversion.
    EXPECT_EQ(data.waypoints[0].latitude, UnitsToDegrees(0x12345678));
    EXPECT_EQ(data.waypoints[0].height, 123.5);
    // The unset marker in the record becomes a missing value in the model, not a huge or zero
    // height.
    EXPECT_EQ(data.waypoints[1].height, std::nullopt);
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[1].name, "EVENING");
    EXPECT_EQ(data.tracks[0].PointCount(), 2u);
}

TEST(WTRSave, WritesBackWhatItRead) {
    auto file = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(file);
    // This covers what the model would lose, such as the two unnamed blocks and the second marker
    // of an unset height: writing goes from the records, not through the model.
    EXPECT_EQ(Hex(Serialized(*file)), Hex(SampleWtr()));
    // Save writes the same bytes to a new file.
    EXPECT_EQ(Hex(SavedBytes(*file, "wtr")), Hex(SampleWtr()));
}

TEST(WTRSave, ANewObjectWritesTheThreePartMarkers) {
    // The markers belong to a new object from the start, so a file never read or imported can
    // still be written and recognised.
    CWTRFile file;
    EXPECT_EQ(Hex(Serialized(file)), Hex(ThreeEmptyParts()));
}

TEST(WTRSave, FailedWriteLeavesNoFile) {
    auto file = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(file);
    // A leftover would do harm here, as a cut WTR file opens and reads in part, and could be taken
    // for the user's data.
    EXPECT_TRUE(FailedSaveLeavesNothing(*file, "partial.wtr", 100));
}

TEST(WTRSave, NeverReplacesAnExistingFile) {
    auto file = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(file);
    TempDir dir;
    std::string existing = dir.File("existing.wtr");
    WriteFile(existing, {1, 2, 3});
    EXPECT_FALSE(SaveNew(*file, existing));
    // A false result alone would not prove it: opening the file for writing could already have
    // emptied it, so its bytes are read again.
    EXPECT_EQ(ReadFile(existing), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
