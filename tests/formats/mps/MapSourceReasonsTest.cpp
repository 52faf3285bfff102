// What the MPS and GDB readers say about a file they refuse or read only in part:
// the kind of problem, the record and the byte where it lies.
#include <gtest/gtest.h>

#include "MapSourceTestBytes.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"

namespace {

struct Parsed {
    bool loaded = false;
    ParseReport report;
};

Parsed ParseWith(const CGPSFile& prototype, const Bytes& bytes) {
    Parsed parsed;
    parsed.loaded = prototype.ParseBytes(bytes, parsed.report) != nullptr;
    return parsed;
}

Bytes Waypoint() { return MapSourceChunk('W', MpsWayPointBody()); }

TEST(MapSourceReasons, RefusedFilesSayWhatIsWrongAndWhere) {
    const size_t head = MpsHeader().size();
    const size_t oneWayPoint = Waypoint().size();
    Bytes nameRunsIntoTheNextChunk = MapSourceChunk('W', Bytes().raw("NO END"));
    Bytes bodyEndsEarly = MapSourceChunk('W', Bytes().cstr("A").u32(0));
    Bytes trackPromisesMorePoints = MapSourceChunk('T', Bytes().cstr("T").u8(1).u32(0).u32(1000).fill(0, 31));
    struct Case {
        const char* name;
        Bytes file;
        ProblemKind kind;
        RecordKind record;
        uint64_t offset;
        uint64_t value;
    } cases[] = {
        {"waypoint_name_without_terminator", MpsHeader().raw(Waypoint()).raw(nameRunsIntoTheNextChunk).raw(Waypoint()),
         ProblemKind::TextWithoutEnd, RecordKind::WayPoint, head + oneWayPoint, 0},
        {"truncated_waypoint_fields", MpsHeader().raw(bodyEndsEarly), ProblemKind::Truncated, RecordKind::WayPoint, head, 0},
        {"track_count_past_the_end", MpsHeader().raw(trackPromisesMorePoints), ProblemKind::CountPastEnd,
         RecordKind::TrackPoint, head, 1000},
    };
    for (const Case& c : cases) {
        Parsed parsed = ParseWith(CMPSFile(), c.file);
        EXPECT_FALSE(parsed.loaded) << c.name;
        EXPECT_TRUE(parsed.report.recognised) << c.name;
        EXPECT_EQ(parsed.report.refusal.kind, c.kind) << c.name;
        EXPECT_EQ(parsed.report.refusal.record, c.record) << c.name;
        EXPECT_EQ(parsed.report.refusal.offset, c.offset) << c.name;
        EXPECT_EQ(parsed.report.refusal.value, c.value) << c.name;
    }
}

TEST(MapSourceReasons, AFileReadInPartSaysWhatWasLeftOut) {
    const Bytes complete = MpsHeader().raw(Waypoint()).raw(Waypoint());
    const size_t secondWayPoint = MpsHeader().size() + Waypoint().size();
    Bytes cut = Bytes().raw(std::vector<uint8_t>(complete.data().begin(), complete.data().end() - 10));
    struct Case {
        const char* name;
        Bytes file;
        ProblemKind kind;
        RecordKind record;
        uint64_t offset;
        uint64_t value;
    } cases[] = {
        {"cut_in_the_second_waypoint", cut, ProblemKind::Truncated, RecordKind::WayPoint, secondWayPoint, 0},
        {"unknown_record", Bytes().raw(complete).raw(MapSourceChunk('Z', Bytes{1, 2})).raw(Waypoint()),
         ProblemKind::UnknownRecord, RecordKind::Record, complete.size(), 'Z'},
        {"waypoint_after_the_tracks",
         Bytes().raw(complete).raw(MapSourceChunk('T', MpsTrackBody("T", {}))).raw(Waypoint()), ProblemKind::OutOfPlace,
         RecordKind::WayPoint, complete.size() + MapSourceChunk('T', MpsTrackBody("T", {})).size(), 0},
        {"three_stray_bytes", Bytes().raw(complete).raw("abc"), ProblemKind::TrailingBytes, RecordKind::Record,
         complete.size(), 0},
        {"bytes_after_the_map_set", Bytes().raw(complete).raw(MapSourceChunk('V', Bytes{0, 1})).raw("xy"),
         ProblemKind::TrailingBytes, RecordKind::Record, complete.size() + 7, 0},
    };
    for (const Case& c : cases) {
        Parsed parsed = ParseWith(CMPSFile(), c.file);
        ASSERT_TRUE(parsed.loaded) << c.name;
        ASSERT_TRUE(parsed.report.ReadInPart()) << c.name;
        EXPECT_EQ(parsed.report.leftOut.kind, c.kind) << c.name;
        EXPECT_EQ(parsed.report.leftOut.record, c.record) << c.name;
        EXPECT_EQ(parsed.report.leftOut.offset, c.offset) << c.name;
        EXPECT_EQ(parsed.report.leftOut.value, c.value) << c.name;
        EXPECT_EQ(parsed.report.ignoredBytes, c.file.size() - c.offset) << c.name;
    }
}

TEST(MapSourceReasons, TheClosingMapSetIsNoPartialRead) {
    for (const Bytes& file : {Bytes().raw(MpsHeader()).raw(Waypoint()), Bytes().raw(MpsHeader()).raw(Waypoint()).raw(MapSourceChunk('V', Bytes{0, 1}))}) {
        Parsed parsed = ParseWith(CMPSFile(), file);
        ASSERT_TRUE(parsed.loaded);
        EXPECT_FALSE(parsed.report.ReadInPart());
    }
}

TEST(MapSourceReasons, BytesOfAnotherFormatAreNotRecognisedAndGiveNoReason) {
    struct Case {
        const char* name;
        const CGPSFile& prototype;
        Bytes file;
    };
    CMPSFile mps;
    CGDBFile gdb;
    const Case cases[] = {
        {"gdb_read_as_mps", mps, GdbHeader().raw(Waypoint())},
        {"mps_read_as_gdb", gdb, MpsHeader().raw(Waypoint())},
        {"creator_without_end_within_64_bytes", gdb,
         Bytes().raw("MsRcf").u8(0).raw(HeaderChunks(109, 613)).raw(std::string(64, 'x')).u8(0)},
        {"text", mps, Bytes().raw("<?xml version=\"1.0\"?><gpx/>")},
    };
    for (const Case& c : cases) {
        Parsed parsed = ParseWith(c.prototype, c.file);
        EXPECT_FALSE(parsed.loaded) << c.name;
        EXPECT_FALSE(parsed.report.recognised) << c.name;
        EXPECT_FALSE(parsed.report.refusal) << c.name;
    }
}

TEST(MapSourceReasons, GdbRecordsGiveTheirReasonsToo) {
    const size_t head = GdbHeader().size();
    // Room for two points of the smallest size, but the second one announces a height
    // that is not there.
    Bytes pointCut =
        MapSourceChunk('T', Bytes().cstr("T").u8(1).u32(0).u32(2).raw(GdbPoint({})).i32(1).i32(2).u8(1).fill(0, 3));
    Parsed parsed = ParseWith(CGDBFile(), GdbHeader().raw(pointCut));
    EXPECT_FALSE(parsed.loaded);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::Truncated);
    EXPECT_EQ(parsed.report.refusal.record, RecordKind::TrackPoint);
    EXPECT_EQ(parsed.report.refusal.offset, head + 5 + 2 + 1 + 4 + 4 + GdbPoint({}).size());
}

}  // namespace
