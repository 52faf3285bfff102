// Reading, summaries and writing of EVO files.
#include <gtest/gtest.h>

#include <cstring>

#include "AllocationProbe.h"
#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/etrex/EVOFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

const CEVOFile kPrototype;

// Null with report.recognised false means the bytes are of another format. A damaged file with an
// accepted header still gives an object, and the report tells what was left out.
std::unique_ptr<CEVOFile> ParseEvo(const std::vector<uint8_t>& bytes, ParseReport& report) {
    return ParseAs<CEVOFile>(bytes, report);
}

std::string Text(const char* field, size_t size) { return FieldText(field, size); }

// The length must not exceed the size of the bytes, or the end iterator would lie outside the
// vector.
std::vector<uint8_t> FirstBytes(const std::vector<uint8_t>& bytes, size_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}
// The count must not exceed the size either: the subtraction is unsigned and would wrap to a huge
// length.
std::vector<uint8_t> DropLast(const std::vector<uint8_t>& bytes, size_t count) {
    return FirstBytes(bytes, bytes.size() - count);
}

TEST(EVOParse, FileOfOnlyTheHeaderIsEmpty) {
    ParseReport report;
    auto file = ParseEvo(EvoHeader(0, 0, 0), report);
    ASSERT_TRUE(file);
    EXPECT_TRUE(report.recognised);
    EXPECT_EQ(file->GetWayPointCount(), 0);
    EXPECT_EQ(file->GetTrackCount(), 0);
    EXPECT_EQ(file->GetRouteCount(), 0);
    EXPECT_EQ(file->GetTrackPointCount(), 0);
}

TEST(EVOParse, HeaderCountsDecideWhetherTheFileIsAnEVOFile) {
    struct Case {
        const char* name;
        uint32_t waypoints, tracks, routes;
        bool recognised;
    };
    // The rows stand on both sides of each limit: 99999 waypoints and 999 tracks are accepted, one
    // more of either is not. The route count has no limit, so even its largest 32-bit value is
    // accepted.
    const Case cases[] = {
        {"largest_counts_taken", 99999, 999, 0, true},
        {"too_many_waypoints", 100000, 0, 0, false},
        {"too_many_tracks", 0, 1000, 0, false},
        {"routes_not_limited", 0, 0, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        // No records follow: an accepted header makes a file read in part.
        auto file = ParseEvo(EvoHeader(c.waypoints, c.tracks, c.routes), report);
        EXPECT_EQ(file != nullptr, c.recognised);
        EXPECT_EQ(report.recognised, c.recognised);
        EXPECT_EQ(report.ReadInPart(), c.recognised);
    }
    ParseReport report;
    std::vector<uint8_t> short_header = EvoHeader(0, 0, 0);
    // With 47 of the 48 header bytes, the file is refused as unrecognised although all its counts
    // are zero.
    short_header.pop_back();
    EXPECT_FALSE(ParseEvo(short_header, report));
    EXPECT_FALSE(report.recognised);
}

TEST(EVOParse, ReadsEveryFieldOfTheSample) {
    ParseReport report;
    auto file = ParseEvo(SampleEvo(), report);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->wayPoints.records.size(), 2u);
    const EVOWayPointRecord& w = file->wayPoints.records[0];
    EXPECT_EQ(Text(w.Name, sizeof w.Name), "HOME");
    EXPECT_EQ(Text(w.Description, sizeof w.Description), "house");
    EXPECT_EQ(w.Icon, 18);
    EXPECT_EQ(w.Latitude, 0x12345678);
    EXPECT_EQ(w.Longitude, -0x01234567);
    EXPECT_EQ(w.Height, 123.5f);
    // Bits are compared instead of float values, so the exact marker has to be kept.
    EXPECT_EQ(BitsOf(w.ExtraFloat), kUnknownBits);
    EXPECT_EQ(w.Head4[3], 0x60);
    // Neighbouring bytes with different values show that the block was read at the right place; a
    // shift by one byte would fail here.
    EXPECT_EQ(w.Block18[5], 0x00);
    EXPECT_EQ(w.Block18[6], 0xFF);
    EXPECT_EQ(w.Block8[0], 0x20);
    const EVOWayPointRecord& camp = file->wayPoints.records[1];
    // Height and depth of this waypoint hold two different markers for an unknown value, and each
    // must be kept as it was read.
    EXPECT_EQ(BitsOf(camp.Height), kUnknownBits);
    EXPECT_EQ(BitsOf(camp.Depth), kUnknownBitsAlt);
    EXPECT_EQ(Text(camp.Text1, sizeof camp.Text1), "t1");
    EXPECT_EQ(Text(camp.Description, sizeof camp.Description), "");

    ASSERT_EQ(file->tracks.records.size(), 2u);
    const EVOTrackRecord& morning = file->tracks.records[0];
    EXPECT_EQ(Text(morning.Name, sizeof morning.Name), "MORNING");
    ASSERT_EQ(morning.Points.size(), 3u);
    EXPECT_EQ(morning.Points[1].Latitude, 3);
    EXPECT_EQ(morning.Points[1].Time, 86460u);
    EXPECT_EQ(morning.Points[2].NewSegment, 1u);
    EXPECT_EQ(BitsOf(morning.Points[2].Height), kUnknownBits);
    // The total runs over both tracks: 3 points in the first and 1 in the second.
    EXPECT_EQ(file->GetTrackPointCount(), 4);

    ASSERT_EQ(file->routes.records.size(), 1u);
    const EVORouteRecord& route = file->routes.records[0];
    EXPECT_EQ(Text(route.Name, sizeof route.Name), "TO LAKE");
    ASSERT_EQ(route.Points.size(), 2u);
    EXPECT_EQ(Text(route.Points[0].Name, sizeof route.Points[0].Name), "R1");
    EXPECT_EQ(Text(route.Points[0].Text4, sizeof route.Points[0].Text4), "d");
    // The last of the 20 link bytes, which shows that the whole link was stored with the point
    // before it.
    EXPECT_EQ(route.Points[0].Link20[19], 0x20);
    EXPECT_EQ(route.Points[1].Link20[0], 0x00);  // the last point has no link
    EXPECT_EQ(route.Points[1].Icon, 16384);
    EXPECT_EQ(route.Points[1].Latitude, 200);
    EXPECT_EQ(route.Points[1].Block12[11], 0x12);
}

TEST(EVOParse, NewlineTextsKeepAtMost31Bytes) {
    const std::string name31(31, 'N');
    struct Case {
        const char* name;
        std::string fileName;  // what the file holds before the description
        std::string wantName;
        std::string wantDescription;
        std::string wantText1;
    };
    const Case cases[] = {
        {"name_of_31_bytes", name31, name31, "house", ""},
        // The 32nd byte stands in for the newline; the reader, out of step, takes the
        // rest of the long name as the description and each later text one field late.
        {"name_of_35_bytes", name31 + "XYZW", name31, "YZW", "house"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvoWpt w;
        w.name = c.fileName;
        w.description = "house";
        ParseReport report;
        // Behind a well-formed first waypoint: a first record that runs past its
        // lengths is what bytes of another kind look like, and no EVO file is made of it.
        auto file = ParseEvo(EvoHeader(2, 0, 0).raw(EvoWayPoint(EvoWpt{})).raw(EvoWayPoint(w)), report);
        ASSERT_TRUE(file);
        // Record 1 is the waypoint under test; record 0 is the well-formed one in front of it.
        const EVOWayPointRecord& r = file->wayPoints.records[1];
        EXPECT_EQ(Text(r.Name, sizeof r.Name), c.wantName);
        EXPECT_EQ(Text(r.Description, sizeof r.Description), c.wantDescription);
        EXPECT_EQ(Text(r.Text1, sizeof r.Text1), c.wantText1);
    }
}

TEST(EVOParse, RoutePointsAreLinkedByTwentyBytes) {
    struct Case {
        const char* name;
        int points;
    };
    for (const Case& c : {Case{"one_point_no_link", 1}, Case{"three_points_two_links", 3}}) {
        SCOPED_TRACE(c.name);
        Bytes bytes = EvoHeader(0, 0, 1).raw(EvoRouteHead("R", static_cast<uint32_t>(c.points)));
        for (int i = 0; i < c.points; ++i) {
            // A link stands in the file between two points and is stored with the earlier one.
            // With three points, the bytes 0xA1 are written before point 1 and read as the link of
            // point 0, and 0xA2 goes to point 1 in the same way.
            if (i > 0) bytes.fill(static_cast<uint8_t>(0xA0 + i), 20);
            bytes.raw(EvoRoutePoint("P" + std::to_string(i), 18, i));
        }
        ParseReport report;
        auto file = ParseEvo(bytes, report);
        ASSERT_TRUE(file);
        const EVORouteRecord& route = file->routes.records.at(0);
        ASSERT_EQ(route.Points.size(), static_cast<size_t>(c.points));
        for (int i = 0; i + 1 < c.points; ++i) EXPECT_EQ(route.Points[i].Link20[0], 0xA0 + i + 1);
        // No link follows the last point, so its link bytes stay zero. For a route of one point
        // this is the only link check, as the loop above does not run.
        EXPECT_EQ(route.Points.back().Link20[0], 0);
        EXPECT_EQ(route.Points.back().Latitude, c.points - 1);
        // Without its last byte the last point is incomplete, and left out.
        std::vector<uint8_t> cut = bytes;
        cut.pop_back();
        ParseReport cutReport;
        auto cutFile = ParseEvo(cut, cutReport);
        ASSERT_TRUE(cutFile);
        EXPECT_EQ(cutReport.leftOut.record, RecordKind::RoutePoint);
        // The route is kept even when no whole point is left: one point becomes 0 and three become
        // 2.
        EXPECT_EQ(cutFile->routes.records.at(0).Points.size(), static_cast<size_t>(c.points - 1));
    }
}

// A route point whose texts take all the room they may: 52 fixed bytes and 80 of texts.
Bytes LongestRoutePoint() {
    // The fixed part adds up as 4 + 2 + 18 bytes, four values of 4 bytes each, and 12 bytes: 52.
    Bytes b = Bytes().fill(0x04, 4).u16(18).fill(0x18, 18).i32(1).i32(2).f32(0.0f).f32(0.0f).fill(0x12, 12);
    // With their newlines the texts take 16 + 32 bytes, and the four short ones 8 each: 80. The
    // whole point is therefore 132 bytes.
    b.raw(std::string(15, 'R')).u8('\n').raw(std::string(31, 'D')).u8('\n');
    for (int i = 0; i < 4; ++i) b.raw(std::string(7, 't')).u8('\n');
    return b;
}

// Once the header is taken, a file that ends before its counts is read in part: the
// records it holds whole are kept, and the report says what is missing. At the start
// of a record, the records from the count on; inside one, that record, left out
// with the bytes from there.
TEST(EVOParse, CutFilesAreReadInPartAndSayWhatIsMissing) {
    // A whole waypoint is thus 67 bytes. The second_waypoint_cut case keeps 60 bytes of the second
    // one, 8 bytes into its texts, so the report names a text without end at offset 48 + 67 = 115.
    EvoWpt w;  // 52 fixed bytes and 15 of texts
    const size_t wayPointSize = EvoWayPoint(w).size();
    // Where the first route point starts when the route is named R: 48 bytes of header, 21 of
    // route head, the name with its newline, and a 4-byte count give 75. The count itself is
    // therefore at 71, which the last case writes as routePointAt - 4.
    const uint64_t routePointAt = kEVOHeaderSize + 21 + 2 + 4;
    const size_t longest = LongestRoutePoint().size();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ProblemKind kind;
        RecordKind record;
        // For a count past the end this is the place of the count field; for a cut record it is
        // the start of that record, not the place where the bytes run out.
        uint64_t offset;
        // The count as the file states it, or 0 when the problem is a cut record.
        uint64_t value;
        // Bytes from the start of the cut record to the end of the file. It is 0 when the file
        // ends exactly between records, since nothing is then thrown away.
        uint64_t ignored;
        int waypoints;
        int tracks;
        int routes;
        int points;  // of the last track, or of the last route when routes are kept
    };
    const ProblemKind count = ProblemKind::CountPastEnd;
    // Reported when the bytes run out in the fixed part of a record or in a link; a text that runs
    // out before its newline has its own kind, below.
    const ProblemKind cut = ProblemKind::Truncated;
    const ProblemKind noEnd = ProblemKind::TextWithoutEnd;
    // The head counts two points and one follows. The track head takes 8 bytes (2, the name with
    // its newline, and a 4-byte count) and a point 24, so a second point would start at 48 + 8 +
    // 24 = 80, the offset the track_point_cut case expects.
    Bytes twoTrackPoints = EvoHeader(0, 1, 0).raw(EvoTrackHead("T", 2)).raw(EvoTrackPoint({}));
    // A track or route whose own head is whole is kept even if its points are not, while one cut
    // inside its name is dropped. In route_link_cut the point is complete at 132 bytes, but only
    // 10 of its 20 link bytes follow, so all 142 are ignored and the route is kept with no points.
    // Once the link is whole, as in second_route_point_missing, the first point stays and the
    // fault moves to the count.
    const Case cases[] = {
        {"no_waypoint_after_the_header", EvoHeader(1, 0, 0), count, RecordKind::WayPoint, kEVOWaypointCountAt, 1, 0,
         0, 0, 0, 0},
        {"fewer_waypoints_than_counted", EvoHeader(2, 0, 0).raw(EvoWayPoint(w)), count, RecordKind::WayPoint,
         kEVOWaypointCountAt, 2, 0, 1, 0, 0, 0},
        {"waypoint_cut_in_its_fixed_part", FirstBytes(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)), 48 + 30), cut,
         RecordKind::WayPoint, 48, 0, 30, 0, 0, 0, 0},
        {"second_waypoint_cut",
         FirstBytes(EvoHeader(2, 0, 0).raw(EvoWayPoint(w)).raw(EvoWayPoint(w)), 48 + wayPointSize + 60), noEnd,
         RecordKind::WayPoint, 48 + wayPointSize, 0, 60, 1, 0, 0, 0},
        {"waypoint_text_without_newline", DropLast(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)), 1), noEnd,
         RecordKind::WayPoint, 48, 0, wayPointSize - 1, 0, 0, 0, 0},
        {"fewer_tracks_than_counted", EvoHeader(0, 999, 0).raw(EvoTrackHead("T", 0)), count, RecordKind::Track,
         kEVOTrackCountAt, 999, 0, 0, 1, 0, 0},
        {"track_name_without_newline", EvoHeader(0, 1, 0).u16(0).raw("NAMEXY"), noEnd, RecordKind::Track, 48, 0, 8, 0,
         0, 0, 0},
        {"track_point_missing", twoTrackPoints, count, RecordKind::TrackPoint, 48 + 2 + 2, 2, 0, 0, 1, 0, 1},
        {"track_point_cut", Bytes(twoTrackPoints).fill(0, 10), cut, RecordKind::TrackPoint, 48 + 8 + 24, 0, 10, 0, 1,
         0, 1},
        {"fewer_routes_than_counted", EvoHeader(0, 0, 0xFFFFFFFF).raw(EvoRouteHead("R", 0)), count,
         RecordKind::Route, kEVORouteCountAt, 0xFFFFFFFF, 0, 0, 0, 1, 0},
        {"route_name_without_newline", EvoHeader(0, 0, 1).fill(0x21, 21).raw("ROUTENAME"), noEnd, RecordKind::Route,
         48, 0, 30, 0, 0, 0, 0},
        // A point and its link are one: a point whose link is missing is left out.
        {"route_link_missing", EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 2)).raw(EvoRoutePoint("A", 1, 1)), cut,
         RecordKind::RoutePoint, routePointAt, 0, EvoRoutePoint("A", 1, 1).size(), 0, 0, 1, 0},
        {"route_link_cut", EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 2)).raw(LongestRoutePoint()).fill(0x20, 10), cut,
         RecordKind::RoutePoint, routePointAt, 0, longest + 10, 0, 0, 1, 0},
        {"second_route_point_cut",
         FirstBytes(EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 2)).raw(LongestRoutePoint()).fill(0x20, 20)
                        .raw(EvoRoutePoint("B", 1, 1)),
                    routePointAt + longest + 20 + 40),
         cut, RecordKind::RoutePoint, routePointAt + longest + 20, 0, 40, 0, 0, 1, 1},
        {"second_route_point_missing",
         EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 2)).raw(LongestRoutePoint()).fill(0x20, 20), count,
         RecordKind::RoutePoint, routePointAt - 4, 2, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        auto file = ParseEvo(c.bytes, report);
        ASSERT_TRUE(file);
        EXPECT_TRUE(report.recognised);
        // A file read in part is not a refusal: the object exists, and the refusal stays empty.
        EXPECT_FALSE(report.refusal);
        ASSERT_TRUE(report.ReadInPart());
        EXPECT_EQ(report.leftOut.kind, c.kind);
        EXPECT_EQ(report.leftOut.record, c.record);
        EXPECT_EQ(report.leftOut.offset, c.offset);
        EXPECT_EQ(report.leftOut.value, c.value);
        EXPECT_EQ(report.ignoredBytes, c.ignored);
        EXPECT_EQ(file->GetWayPointCount(), c.waypoints);
        EXPECT_EQ(file->GetTrackCount(), c.tracks);
        EXPECT_EQ(file->GetRouteCount(), c.routes);
        // Routes are looked at first because points describes the last route whenever one is kept.
        // Both branches need a count above 0, as back() on an empty list is undefined.
        if (c.routes > 0) {
            EXPECT_EQ(file->routes.records.back().Points.size(), static_cast<size_t>(c.points));
        } else if (c.tracks > 0) {
            EXPECT_EQ(file->tracks.records.back().Points.size(), static_cast<size_t>(c.points));
        }
    }
}

TEST(EVOParse, WhatACutFileLacksIsSaidInWords) {
    ParseReport report;
    // The header counts three waypoints and one follows, so the message must name the count from
    // the header, not the number read.
    ASSERT_TRUE(ParseEvo(EvoHeader(3, 0, 0).raw(EvoWayPoint(EvoWpt{})), report));
    EXPECT_EQ(DescribeLeftOut(report, Language::English),
              "read only in part: the waypoint count at byte 32 (3) is more than the file holds");
}

// Without a signature, only a short file or counts no EVO file holds say that the
// bytes are of another format; nothing is said to be wrong with them.
TEST(EVOParse, FilesOfAnotherFormatAreNotRecognised) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The first row has 5 + 1 + 20 = 26 bytes, fewer than the 48 a header needs.
    const Case cases[] = {
        {"shorter_than_a_header", Bytes().raw("MsRcf").u8(0).fill(0, 20)},
        // A WTR file: the latitude of its first waypoint stands where EVO counts tracks.
        {"wtr_file", SampleWtr()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        EXPECT_FALSE(ParseEvo(c.bytes, report));
        EXPECT_FALSE(report.recognised);
        EXPECT_FALSE(report.refusal);
    }
}

TEST(EVOParse, BytesAfterTheLastRecordAreLeftOutAndCounted) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // 0 can stand for a complete read because bytes after the last record cannot begin before
        // the end of the header.
        uint64_t leftOutAt;  // 0: the whole file is read
        uint64_t ignored;
    };
    const size_t sampleSize = SampleEvo().size();
    // The uncounted route takes 27 bytes: 21 of head, 2 of name with its newline, and 4 of point
    // count. It is well formed, but the header counts no routes, so it is left out like any other
    // trailing bytes.
    const Case cases[] = {
        {"whole_sample", SampleEvo(), 0, 0},
        {"five_bytes_after_the_routes", Bytes(SampleEvo()).fill(0x55, 5), sampleSize, 5},
        // A route the header does not count.
        {"an_uncounted_route", Bytes(SampleEvoWithoutRoutes(0)).raw(EvoRouteHead("R", 0)),
         SampleEvoWithoutRoutes(0).size(), 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        auto file = ParseEvo(c.bytes, report);
        ASSERT_TRUE(file);
        EXPECT_FALSE(report.refusal);
        EXPECT_EQ(report.ReadInPart(), c.leftOutAt != 0);
        if (c.leftOutAt == 0) continue;
        EXPECT_EQ(report.leftOut.kind, ProblemKind::TrailingBytes);
        EXPECT_EQ(report.leftOut.record, RecordKind::File);
        EXPECT_EQ(report.leftOut.offset, c.leftOutAt);
        EXPECT_EQ(report.ignoredBytes, c.ignored);
        // The sample keeps its one counted route when bytes follow it. The other file must show 0,
        // so the extra route was not read as a record.
        EXPECT_EQ(file->GetRouteCount(), c.leftOutAt == sampleSize ? 1 : 0);
    }
}

TEST(EVOParse, CountsTheFileCannotHoldAllocateNothingLarge) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"waypoint_count_beyond_file", EvoHeader(99999, 0, 0).raw(EvoWayPoint(EvoWpt{}))},
        {"track_count_beyond_file", EvoHeader(0, 999, 0).raw(EvoTrackHead("T", 0))},
        {"route_count_beyond_file", EvoHeader(0, 0, 0xFFFFFFFF).raw(EvoRouteHead("R", 0))},
        {"track_point_count_beyond_file", EvoHeader(0, 1, 0).raw(EvoTrackHead("T", 0xFFFFFFFF)).raw(EvoTrackPoint({}))},
        {"route_point_count_beyond_file",
         EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 0x7FFFFFFF)).raw(EvoRoutePoint("A", 1, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseReport report;
        std::unique_ptr<CEVOFile> file;
        size_t largest = 0;
        {
            // The probe lives for the parse alone, so building the input and reporting results are
            // not measured. The maximum is read before the block closes, and the file is declared
            // outside it to be checked afterwards.
            AllocationProbe probe;
            file = ParseEvo(c.bytes, report);
            largest = probe.Largest();
        }
        ASSERT_TRUE(file);
        EXPECT_TRUE(report.ReadInPart());
        // Room for 99999 waypoints, at 52 fixed bytes each, would take over 5 million bytes, so
        // reserving by the stated count goes far past this limit.
        EXPECT_LT(largest, 64u * 1024u);
    }
}

TEST(EVOParse, SurvivesEveryCutAndFlippedByte) {
    std::vector<uint8_t> sample = SampleEvo();
    DamageReport damage = ExerciseDamagedCopies(kPrototype, sample);
    // Every copy cut after the header is read in part.
    EXPECT_EQ(damage.truncationsLoaded, sample.size() - kEVOHeaderSize);
    // Just a lower bound: whether a flipped byte still loads depends on where it falls, for
    // instance in a count of the header.
    EXPECT_GT(damage.flipsLoaded, 0u);
    for (size_t length = 0; length < sample.size(); ++length) {
        ParseReport report;
        std::vector<uint8_t> cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
        bool parsed = ParseEvo(cut, report) != nullptr;
        // ASSERT ends the test at the first length that fails, and the message gives that length.
        // The loop stops one byte short of the whole sample, so each copy really lacks something.
        ASSERT_EQ(report.recognised, length >= kEVOHeaderSize) << "cut at " << length;
        ASSERT_EQ(parsed, report.recognised) << "cut at " << length;
        // Every part is counted, so no cut copy reads as complete.
        ASSERT_EQ(report.ReadInPart(), report.recognised) << "cut at " << length;
        ASSERT_FALSE(report.refusal) << "cut at " << length;
    }
}

TEST(EVOModel, WayPointsAndTracksInFileOrder) {
    ParseReport report;
    auto file = ParseEvo(SampleEvo(), report);
    ASSERT_TRUE(file);
    gps::Data data = file->ToModel();
    ASSERT_EQ(data.waypoints.size(), 2u);
    EXPECT_EQ(data.waypoints[0].name, "HOME");
    EXPECT_EQ(data.waypoints[0].description, "house");
    // The expected value goes through the same conversion as the model, so the doubles can be
    // compared exactly.
    EXPECT_EQ(data.waypoints[0].latitude, UnitsToDegrees(0x12345678));
    EXPECT_EQ(data.waypoints[0].longitude, UnitsToDegrees(-0x01234567));
    EXPECT_EQ(data.waypoints[0].height, 123.5);
    EXPECT_EQ(data.waypoints[1].name, "CAMP");
    EXPECT_EQ(data.waypoints[1].height, std::nullopt) << "the unknown-height marker is no height";
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[0].name, "MORNING");
    // The third point of MORNING starts a new segment, yet the track is not split: the count
    // covers the points of all its segments.
    EXPECT_EQ(data.tracks[0].PointCount(), 3u);
    EXPECT_EQ(data.tracks[1].PointCount(), 1u);
}

TEST(EVOSave, WritesBackWhatItRead) {
    auto file = ParseAs<CEVOFile>(SampleEvo());
    ASSERT_TRUE(file);
    Bytes expected = SampleEvo();
    std::vector<uint8_t> written = Serialized(*file);
    EXPECT_EQ(Hex(written), Hex(expected));
    ParseReport report;
    auto again = ParseEvo(written, report);
    ASSERT_TRUE(again);
    // The written counts and records agree, so the second read ends exactly at the end of the
    // bytes.
    EXPECT_FALSE(report.ReadInPart());
    EXPECT_EQ(again->GetRouteCount(), 1);
    EXPECT_EQ(again->GetTrackPointCount(), 4);
    // Save writes the same bytes to a new file.
    EXPECT_EQ(Hex(SavedBytes(*file, "evo")), Hex(expected));
}

// A file read in part is written with the counts of what it holds, so that it reads
// back whole.
TEST(EVOSave, TheHeaderCountsWhatIsWritten) {
    ParseReport report;
    auto file = ParseEvo(EvoHeader(5, 3, 2).raw(EvoWayPoint(EvoWpt{})), report);
    ASSERT_TRUE(file);
    // The header in memory still holds the counts that were read, 5, 3 and 2. Writing takes them
    // from the records instead, here 1, 0 and 0.
    EXPECT_EQ(file->header.Waypoints, 5u);
    Bytes expected = EvoHeader(1, 0, 0).raw(EvoWayPoint(EvoWpt{}));
    EXPECT_EQ(Hex(Serialized(*file)), Hex(expected));
}

TEST(EVOSave, TrackWithoutPointsIsHeadNameAndZeroCount) {
    CEVOFile file;
    file.header.Tracks = 1;
    file.tracks.records.emplace_back();
    // The name and its terminating null take 6 bytes, well within a field that keeps names of 31.
    std::strcpy(file.tracks.records[0].Name, "EMPTY");
    // The point count is written even when it is 0; a reader expects those 4 bytes after the
    // newline of each track name.
    EXPECT_EQ(Hex(Serialized(file)), Hex(EvoHeader(0, 1, 0).u16(0).raw("EMPTY").u8('\n').u32(0)));
}

TEST(EVOSave, NewObjectWritesItsZeroHeader) {
    CEVOFile file;
    // With no records there is nothing after the header, and a new object has no header values of
    // its own, so all 48 bytes are zero.
    EXPECT_EQ(Serialized(file), std::vector<uint8_t>(48, 0));
}

TEST(EVOSave, FailedWriteLeavesNoFile) {
    auto file = ParseAs<CEVOFile>(SampleEvo());
    ASSERT_TRUE(file);
    EXPECT_TRUE(FailedSaveLeavesNothing(*file, "partial.evo", 60));
}

// An existing file, held by another program or not, is neither replaced nor deleted.
TEST(EVOSave, NeverReplacesAnExistingFile) {
    auto file = ParseAs<CEVOFile>(SampleEvo());
    ASSERT_TRUE(file);
    TempDir dir;
    std::string existing = dir.File("existing.evo");
    WriteFile(existing, {1, 2, 3});
    // The save must both report failure and leave the three bytes as they were, which the next
    // line reads back.
    EXPECT_FALSE(SaveNew(*file, existing));
    EXPECT_EQ(ReadFile(existing), (std::vector<uint8_t>{1, 2, 3}));
    std::string held = dir.File("held.evo");
    WriteFile(held, {4, 5, 6});
    // Declared after dir, so the lock is released before the directory object is destroyed.
    FileLock lock(held);
    // Without a held lock, the rest would merely repeat the check on the unlocked file above.
    ASSERT_TRUE(lock.Held());
    EXPECT_FALSE(SaveNew(*file, held));
    EXPECT_EQ(ReadFile(held), (std::vector<uint8_t>{4, 5, 6}));
}

}  // namespace
