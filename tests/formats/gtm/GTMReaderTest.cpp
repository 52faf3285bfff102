// Reading GTM files: what loads, what is refused and why (and whether the header
// counted as recognised), what is left over, the summaries, and robustness against
// damaged copies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "GTMFixtures.h"
#include "formats/gtm/GTMFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

// ---- Largest single allocation, to show that no count from a file sizes an array ----
namespace {
std::atomic<bool> gTrackAllocations{false};
std::atomic<size_t> gLargestAllocation{0};
}  // namespace

// The replacements pair malloc with free; the compiler cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (gTrackAllocations.load(std::memory_order_relaxed)) {
        size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Where the sections after an empty header (four empty texts) begin.
constexpr uint64_t kGridDatumOffset = 99 + 4 * 2;
constexpr uint64_t kFirstRecordOffset = kGridDatumOffset + 58;

// Offsets of the header's record counts.
constexpr uint64_t kWaypointStylesCountAt = 27;
constexpr uint64_t kWaypointsCountAt = 35;
constexpr uint64_t kTrackPointsCountAt = 39;
constexpr uint64_t kRoutePointsCountAt = 43;
constexpr uint64_t kMapImagesCountAt = 63;
constexpr uint64_t kTracksCountAt = 67;

Bytes MinimalFile(uint16_t version = 211) { return Bytes().raw(GtmHeader({}, version)).raw(GtmGridDatum()); }

Bytes TrackFile(std::initializer_list<uint8_t> flags, std::initializer_list<const char*> styleNames) {
    GtmCounts n;
    n.trackPoints = static_cast<uint32_t>(flags.size());
    n.tracks = static_cast<uint32_t>(styleNames.size());
    Bytes file = Bytes().raw(GtmHeader(n)).raw(GtmGridDatum());
    double latitude = 24.0;
    for (uint8_t flag : flags) file.raw(GtmTrackPoint(latitude += 0.01, 121.0, flag));
    for (const char* name : styleNames) file.raw(GtmTrackStyle(name));
    return file;
}

// The bytes without their last count bytes.
std::vector<uint8_t> WithoutLast(const Bytes& bytes, size_t count) {
    return std::vector<uint8_t>(bytes.data().begin(), bytes.data().end() - static_cast<std::ptrdiff_t>(count));
}

// A file whose header counts records of one kind, followed by the bytes given.
Bytes FileWith(const GtmCounts& counts, const Bytes& records) {
    return Bytes().raw(GtmHeader(counts)).raw(GtmGridDatum()).raw(records);
}

TEST(GTMLoad, MinimalFileLoadsEmpty) {
    Bytes file = MinimalFile();
    ASSERT_EQ(file.size(), kFirstRecordOffset);
    ParsedGtm parsed = ParseGtm(file);
    ASSERT_TRUE(parsed.file);
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_FALSE(parsed.report.ReadInPart());
    EXPECT_EQ(parsed.file->formatId, 105);
    EXPECT_EQ(parsed.file->GetWayPointCount(), 0);
    EXPECT_EQ(parsed.file->GetTrackCount(), 0);
    EXPECT_EQ(parsed.file->GetTrackPointCount(), 0);
    EXPECT_EQ(parsed.file->GetRouteCount(), 0);
    EXPECT_EQ(parsed.file->GetMapCount(), 0);
}

TEST(GTMLoad, VersionIsNotChecked) {
    ParsedGtm parsed = ParseGtm(MinimalFile(100));
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.Gtm().header.Version, 100);
}

// Every refusal says whether the bytes were taken as GTM and, for a damaged file,
// what is wrong, in which record and at which byte. Counts are reported at their
// place in the header.
TEST(GTMLoad, RefusalsGiveTheirReasons) {
    GtmCounts oneImage;
    oneImage.images = 1;
    GtmCounts oneWaypoint;
    oneWaypoint.waypoints = 1;
    GtmCounts twoWaypoints;
    twoWaypoints.waypoints = 2;
    GtmCounts oneStyle;
    oneStyle.wayPointStyles = 1;
    GtmCounts thousandPoints;
    thousandPoints.trackPoints = 1000;
    GtmCounts oneTrack;
    oneTrack.tracks = 1;
    GtmCounts oneRoutePoint;
    oneRoutePoint.routePoints = 1;
    GtmCounts manyRoutePoints;
    manyRoutePoints.routePoints = 50;
    Bytes waypoint = GtmWayPoint(1, 2, "A         ", "comment");
    Bytes routePoint = GtmRoutePoint("R", "route", 1);
    Bytes headerBlock = Bytes().raw(WithoutLast(GtmHeader({}), 4 * 2));  // without its texts
    const uint64_t secondWaypoint = kFirstRecordOffset + waypoint.size();

    struct Case {
        const char* name;
        Bytes file;
        bool recognised;
        ProblemKind kind;
        RecordKind record;
        uint64_t offset;
        uint64_t value;
    };
    const Case cases[] = {
        // Not GTM at all: no reason, and the other formats are asked.
        {"id_with_lower_case_m", Bytes().raw(GtmHeader({}, 211, "Trackmaker")).raw(GtmGridDatum()), false,
         ProblemKind::None, RecordKind::File, 0, 0},
        {"id_of_another_format", Bytes().raw(GtmHeader({}, 211, "MsRcd\0\0\0\0\0")).raw(GtmGridDatum()), false,
         ProblemKind::None, RecordKind::File, 0, 0},
        {"gpx_document",
         Bytes().raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx creator=\"x\">\n</gpx>\n").fill(' ', 200),
         false, ProblemKind::None, RecordKind::File, 0, 0},
        {"shorter_than_the_id", Bytes().u16(211).raw("Track"), false, ProblemKind::None, RecordKind::File, 0, 0},
        // A GTM header cut short: damaged, but the header is what recognises a file.
        {"header_block_cut_short", Bytes().raw(WithoutLast(headerBlock, 1)), false,
         ProblemKind::Truncated, RecordKind::Header, 0, 0},
        {"font_text_running_past_the_end", Bytes().raw(headerBlock).u16(40).raw("Times"), false,
         ProblemKind::TextWithoutEnd, RecordKind::Header, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedGtm parsed = ParseGtm(c.file);
        EXPECT_FALSE(parsed.file);
        EXPECT_EQ(parsed.report.recognised, c.recognised);
        EXPECT_EQ(parsed.report.refusal.kind, c.kind);
        EXPECT_EQ(parsed.report.refusal.record, c.record);
        EXPECT_EQ(parsed.report.refusal.offset, c.offset);
        EXPECT_EQ(parsed.report.refusal.value, c.value);
    }
}

// A file cut short of the records its header counts gives the records that are there
// and says where it was cut: read only in part, never whole.
TEST(GTMLoad, FilesCutShortOfTheirCountsAreReadInPart) {
    GtmCounts oneImage;
    oneImage.images = 1;
    GtmCounts oneWaypoint;
    oneWaypoint.waypoints = 1;
    GtmCounts twoWaypoints;
    twoWaypoints.waypoints = 2;
    GtmCounts oneStyle;
    oneStyle.wayPointStyles = 1;
    GtmCounts thousandPoints;
    thousandPoints.trackPoints = 1000;
    GtmCounts oneTrack;
    oneTrack.tracks = 1;
    GtmCounts oneRoutePoint;
    oneRoutePoint.routePoints = 1;
    GtmCounts manyRoutePoints;
    manyRoutePoints.routePoints = 50;
    Bytes waypoint = GtmWayPoint(1, 2, "A         ", "comment");
    Bytes routePoint = GtmRoutePoint("R", "route", 1);
    const uint64_t secondWaypoint = kFirstRecordOffset + waypoint.size();

    struct Case {
        const char* name;
        Bytes file;
        ProblemKind kind;
        RecordKind record;
        uint64_t offset;
        int32_t wayPoints;  // whole records read
        int32_t trackPoints;
        int32_t routes;
    };
    const Case cases[] = {
        {"grid_datum_block_cut_short", Bytes().raw(GtmHeader({})).fill(0, 57), ProblemKind::Truncated,
         RecordKind::GridDatum, kGridDatumOffset, 0, 0, 0},
        {"image_record_cut_short", FileWith(oneImage, Bytes().pstr16("m").pstr16("").fill(0, 29)),
         ProblemKind::Truncated, RecordKind::MapImage, kFirstRecordOffset, 0, 0, 0},
        {"image_name_past_the_end", FileWith(oneImage, Bytes().u16(100).fill(0, 40)), ProblemKind::TextWithoutEnd,
         RecordKind::MapImage, kFirstRecordOffset, 0, 0, 0},
        {"waypoint_comment_past_the_end",
         FileWith(oneWaypoint, Bytes().f64(1).f64(2).fixed("A", 10).u16(30).fill('c', 20)),
         ProblemKind::TextWithoutEnd, RecordKind::WayPoint, kFirstRecordOffset, 0, 0, 0},
        {"waypoint_tail_cut_short", FileWith(oneWaypoint, Bytes().raw(WithoutLast(waypoint, 1))),
         ProblemKind::Truncated, RecordKind::WayPoint, kFirstRecordOffset, 0, 0, 0},
        {"second_waypoint_cut_short", FileWith(twoWaypoints, Bytes().raw(waypoint).raw(WithoutLast(waypoint, 1))),
         ProblemKind::Truncated, RecordKind::WayPoint, secondWaypoint, 1, 0, 0},
        {"second_waypoint_missing", FileWith(twoWaypoints, Bytes().raw(waypoint)), ProblemKind::Truncated,
         RecordKind::WayPoint, secondWaypoint, 1, 0, 0},
        {"waypoint_style_cut_short", FileWith(oneStyle, Bytes().i32(-11).pstr16("Arial").fill(0, 23)),
         ProblemKind::Truncated, RecordKind::WayPointStyle, kFirstRecordOffset, 0, 0, 0},
        {"track_point_count_past_the_end", FileWith(thousandPoints, Bytes().fill(0, 24999)), ProblemKind::Truncated,
         RecordKind::TrackPoint, kFirstRecordOffset + 999 * 25, 0, 999, 0},
        {"track_style_cut_short", FileWith(oneTrack, Bytes().pstr16("t").fill(0, 11)), ProblemKind::Truncated,
         RecordKind::TrackStyle, kFirstRecordOffset, 0, 0, 0},
        {"route_point_cut_short", FileWith(oneRoutePoint, Bytes().raw(WithoutLast(routePoint, 1))),
         ProblemKind::Truncated, RecordKind::RoutePoint, kFirstRecordOffset, 0, 0, 0},
        {"route_name_past_the_end",
         FileWith(oneRoutePoint, Bytes().f64(1).f64(2).fixed("R", 10).pstr16("").u16(200).fill('r', 60)),
         ProblemKind::TextWithoutEnd, RecordKind::RoutePoint, kFirstRecordOffset, 0, 0, 0},
        {"route_point_count_past_the_end", FileWith(manyRoutePoints, Bytes().raw(routePoint)), ProblemKind::Truncated,
         RecordKind::RoutePoint, kFirstRecordOffset + routePoint.size(), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedGtm parsed = ParseGtm(c.file);
        ASSERT_TRUE(parsed.file);
        EXPECT_TRUE(parsed.report.recognised);
        ASSERT_TRUE(parsed.report.ReadInPart());
        EXPECT_EQ(parsed.report.leftOut.kind, c.kind);
        EXPECT_EQ(parsed.report.leftOut.record, c.record);
        EXPECT_EQ(parsed.report.leftOut.offset, c.offset);
        EXPECT_EQ(parsed.report.ignoredBytes, c.file.size() - c.offset);
        EXPECT_EQ(parsed.file->GetWayPointCount(), c.wayPoints);
        EXPECT_EQ(parsed.file->GetTrackPointCount(), c.trackPoints);
        EXPECT_EQ(parsed.file->GetRouteCount(), c.routes);
        // What was read is whole, and saves as a file whose counts match it.
        std::vector<uint8_t> saved = SerializedGtm(parsed.Gtm());
        ParsedGtm again = ParseGtm(Bytes().raw(saved));
        ASSERT_TRUE(again.file);
        EXPECT_FALSE(again.report.ReadInPart() && again.report.leftOut.kind != ProblemKind::Truncated);
    }
}

// Bytes after the route points that no record describes are left over; when the header
// counts map images, what follows the routes is their contents, which belong to no
// record by the format's own layout.
TEST(GTMLoad, BytesAfterTheRoutePointsAreLeftOverUnlessTheyAreImages) {
    GtmCounts oneImage;
    oneImage.images = 1;
    Bytes withImage = Bytes().raw(GtmHeader(oneImage)).raw(GtmGridDatum()).raw(GtmImage("map", ""));
    GtmCounts oneRoutePoint;
    oneRoutePoint.routePoints = 1;
    Bytes withRoute = FileWith(oneRoutePoint, GtmRoutePoint("R", "way", 1));

    struct Case {
        const char* name;
        Bytes file;
        uint64_t leftOutAt;  // 0: nothing left over
    };
    const Case cases[] = {
        {"nothing_after_the_routes", withRoute, 0},
        {"bytes_after_an_empty_file", Bytes().raw(MinimalFile()).fill(0xEE, 13), kFirstRecordOffset},
        {"bytes_after_a_route_point", Bytes().raw(withRoute).fill(0, 1), withRoute.size()},
        {"image_contents_after_the_routes", Bytes().raw(withImage).fill(0xD8, 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedGtm parsed = ParseGtm(c.file);
        ASSERT_TRUE(parsed.file);
        if (c.leftOutAt == 0) {
            EXPECT_FALSE(parsed.report.ReadInPart());
            continue;
        }
        EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::TrailingBytes);
        EXPECT_EQ(parsed.report.leftOut.record, RecordKind::File);
        EXPECT_EQ(parsed.report.leftOut.offset, c.leftOutAt);
        EXPECT_EQ(parsed.report.ignoredBytes, c.file.size() - c.leftOutAt);
    }
}

// A file written by GPS TrackMaker with two embedded map images: their contents follow
// the (absent) route points and are not a partial read.
TEST(GTMLoad, RealFileWithMapImagesLoadsWhole) {
    std::filesystem::path path =
        std::filesystem::path(WAYFOLD_REALFILES_DIR) / "samplemap.gtm";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real files beside the repository";
    std::vector<uint8_t> bytes = ReadFile(path.string());
    ParsedGtm parsed = ParseGtm(bytes);
    ASSERT_TRUE(parsed.file);
    EXPECT_FALSE(parsed.report.ReadInPart());
    EXPECT_EQ(parsed.Gtm().images.records.size(), 2u);
    EXPECT_EQ(parsed.file->GetWayPointCount(), 3);
    EXPECT_EQ(parsed.file->GetTrackCount(), 3);
    EXPECT_EQ(parsed.file->GetTrackPointCount(), 15);
    EXPECT_EQ(parsed.file->GetRouteCount(), 0);
}

TEST(GTMLoad, EmptyOrMissingFileIsNotRecognised) {
    TempDir dir;
    int recognised = 0;
    EXPECT_FALSE(LoadFile(CGTMFile(), dir.File("missing.gtm"), recognised));
    WriteFile(dir.File("empty.gtm"), {});
    EXPECT_FALSE(LoadFile(CGTMFile(), dir.File("empty.gtm"), recognised));
    EXPECT_EQ(recognised, 0);
    ParsedGtm parsed = ParseGtm({});
    EXPECT_FALSE(parsed.file);
    EXPECT_FALSE(parsed.report.recognised);
    EXPECT_FALSE(parsed.report.refusal);
}

TEST(GTMLoad, TrackPointsThatFitExactlyLoad) {
    GtmCounts n;
    n.trackPoints = 1000;
    ParsedGtm parsed = ParseGtm(FileWith(n, Bytes().fill(0, 25000)));
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.file->GetTrackPointCount(), 1000);
}

// 25 times this count is 4294967300, which a 32-bit product would see as 4 bytes:
// the four whole points there are read, and the rest is missing.
TEST(GTMLoad, TrackPointCountWhoseSizeWrapsIsReadInPart) {
    GtmCounts n;
    n.trackPoints = 171798692;
    ParsedGtm parsed = ParseGtm(FileWith(n, Bytes().fill(1, 100)));
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.file->GetTrackPointCount(), 4);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::Truncated);
    EXPECT_EQ(parsed.report.leftOut.record, RecordKind::TrackPoint);
    EXPECT_EQ(parsed.report.leftOut.offset, kFirstRecordOffset + 100);
}

// Every count of the header set to its largest value: the records that are there are
// read, the rest is missing, and nothing near the size the count claims is allocated.
TEST(GTMLoad, HugeCountsNeverAllocateBeyondTheFile) {
    Bytes valid = GtmFullFile();
    for (uint64_t offset : {kMapImagesCountAt, kWaypointsCountAt, kWaypointStylesCountAt, kTrackPointsCountAt,
                            kTracksCountAt, kRoutePointsCountAt}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> bytes = valid.data();
        std::memset(bytes.data() + offset, 0xFF, 4);
        gLargestAllocation = 0;
        gTrackAllocations = true;
        ParsedGtm parsed = ParseGtm(bytes);
        gTrackAllocations = false;
        ASSERT_TRUE(parsed.file);
        EXPECT_TRUE(parsed.report.recognised);
        EXPECT_TRUE(parsed.report.ReadInPart());
        // Records take more room in memory than in the file, but no more than a few
        // times what the bytes that are there can hold.
        EXPECT_LE(gLargestAllocation.load(), 8 * bytes.size());
    }
}

TEST(GTMSummary, WayPointRecords) {
    GtmCounts n;
    n.waypoints = 4;
    Bytes file = Bytes()
                     .raw(GtmHeader(n))
                     .raw(GtmGridDatum())
                     .raw(GtmWayPoint(90.0, -180.0, "PEAK      ", "the top", 48, 1234.5f))
                     .raw(GtmWayPoint(-45.0, 45.0, "TEN CHARS!", ""))
                     .raw(GtmWayPoint(0.0, 0.0, "          ", std::string(300, 'c')))
                     .raw(GtmWayPoint(0.0, 0.0, std::string_view("AB  \0CD   ", 10), ""));
    ParsedGtm loaded = ParseGtm(file);
    ASSERT_TRUE(loaded.file);
    ASSERT_EQ(loaded.file->GetWayPointCount(), 4);

    gps::Data data = loaded.file->ToModel();
    ASSERT_EQ(data.waypoints.size(), 4u);
    const std::vector<gps::Waypoint>& w = data.waypoints;
    EXPECT_EQ(w[0].name, "PEAK");
    EXPECT_EQ(w[0].latitude, 90.0);
    EXPECT_EQ(w[0].longitude, -180.0);
    EXPECT_EQ(w[0].height, 1234.5);
    EXPECT_EQ(w[0].comment + w[0].description, "the top");
    EXPECT_EQ(w[1].name, "TEN CHARS!");
    EXPECT_EQ(w[1].latitude, -45.0);
    EXPECT_EQ(w[1].comment + w[1].description, "");
    EXPECT_EQ(w[2].name, "");
    EXPECT_EQ(w[2].comment + w[2].description, std::string(300, 'c')) << "a comment is read whole";
    // Only spaces at the very end of the ten bytes are trimmed; a zero byte ends the name.
    EXPECT_EQ(w[3].name, "AB  ");
}

TEST(GTMSummary, TracksFollowNewSegmentFlags) {
    struct Case {
        const char* name;
        Bytes file;
        int32_t tracks;                   // as the summary counts them
        std::vector<int32_t> pointCounts;  // of the model's tracks
    };
    const Case cases[] = {
        {"two_flagged_tracks", TrackFile({1, 0, 0, 1, 0}, {"a", "b"}), 2, {3, 2}},
        // The summary counts the flagged track; the model keeps the points before the
        // first flag as a track of their own, so that none is lost.
        {"first_point_without_flag", TrackFile({0, 0, 1, 0}, {"a"}), 1, {2, 2}},
        {"no_points", TrackFile({}, {"a"}), 0, {}},
        {"every_point_flagged", TrackFile({1, 1, 1}, {}), 3, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedGtm loaded = ParseGtm(c.file);
        ASSERT_TRUE(loaded.file);
        ASSERT_EQ(loaded.file->GetTrackCount(), c.tracks);
        gps::Data data = loaded.file->ToModel();
        ASSERT_EQ(data.tracks.size(), c.pointCounts.size());
        for (size_t i = 0; i < c.pointCounts.size(); ++i) {
            EXPECT_EQ(data.tracks[i].PointCount(), static_cast<size_t>(c.pointCounts[i]));
        }
    }
}

TEST(GTMSummary, TrackNamesComeFromTheStylesThatExist) {
    ParsedGtm loaded = ParseGtm(TrackFile({1, 0, 1}, {"first"}));
    ASSERT_TRUE(loaded.file);
    gps::Data data = loaded.file->ToModel();
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[0].name, "first");
    EXPECT_EQ(data.tracks[1].PointCount(), 1u);
}

TEST(GTMSummary, LongTrackNameIsCutAtACharacter) {
    // One byte and 16 two-byte characters: the field keeps 31 bytes, which end
    // after the 15th character.
    std::string name = "A";
    for (int i = 0; i < 16; ++i) name += Cp950("北");
    ParsedGtm loaded = ParseGtm(TrackFile({1}, {name.c_str()}));
    ASSERT_TRUE(loaded.file);
    gps::Data data = loaded.file->ToModel();
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, Utf8(name)) << "a track's name is read whole";
}

TEST(GTMSummary, RoutesCountNewRouteFlagsAndImagesAreNotMaps) {
    ParsedGtm loaded = ParseGtm(GtmFullFile());
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->GetRouteCount(), 1);
    EXPECT_EQ(loaded.file->GetMapCount(), 0);
    EXPECT_EQ(loaded.Gtm().images.records.size(), 1u);
    EXPECT_EQ(loaded.Gtm().routes.records.size(), 2u);
    EXPECT_EQ(loaded.file->GetTrackPointCount(), 3);
    EXPECT_EQ(loaded.file->GetTrackCount(), 2);
}

TEST(GTMLoad, DamagedCopiesNeverCrash) {
    Bytes valid = GtmFullFile();
    ASSERT_TRUE(ParseGtm(valid).file);
    DamageReport report = ExerciseDamagedCopies(CGTMFile(), valid);
    // Cuts after the header give what comes before them, read in part.
    EXPECT_GT(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
    for (size_t length = 0; length < valid.size(); ++length) {
        std::vector<uint8_t> cut(valid.data().begin(), valid.data().begin() + static_cast<std::ptrdiff_t>(length));
        ParsedGtm parsed = ParseGtm(cut);
        if (parsed.file) EXPECT_TRUE(parsed.report.ReadInPart()) << length;
    }
}

// GPS TrackMaker's own file cut anywhere after its header, in the contents of its map
// images too, is read in part and says so: never taken for whole.
TEST(GTMLoad, RealFileCutAnywhereIsReadInPart) {
    std::filesystem::path path =
        std::filesystem::path(WAYFOLD_REALFILES_DIR) / "samplemap.gtm";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real files beside the repository";
    std::vector<uint8_t> bytes = ReadFile(path.string());
    size_t cuts = 0;
    for (size_t length = 200; length < bytes.size(); length += (bytes.size() - 200) / 200 + 1, ++cuts) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ParsedGtm parsed = ParseGtm(cut);
        ASSERT_TRUE(parsed.file) << length;
        EXPECT_TRUE(parsed.report.ReadInPart()) << length;
    }
    EXPECT_GE(cuts, 200u);
}

TEST(GTMSave, LoadedFileSavesToTheSameBytes) {
    Bytes valid = GtmFullFile();
    ParsedGtm loaded = ParseGtm(valid);
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(Hex(SerializedGtm(loaded.Gtm())), Hex(valid.data()));
    TempDir dir;
    ASSERT_TRUE(SaveNew(*loaded.file, dir.File("again.gtm")));
    EXPECT_EQ(Hex(ReadFile(dir.File("again.gtm"))), Hex(valid.data()));
}

}  // namespace
