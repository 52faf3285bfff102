// Reading GTM files: what loads, what is refused (and whether the header counted as
// recognised), the summaries, and robustness against damaged copies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "GTMFixtures.h"
#include "formats/gtm/GTMFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"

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

struct Loaded {
    std::unique_ptr<CGPSFile> file;
    int recognised = 0;
};

Loaded LoadBytes(const std::vector<uint8_t>& bytes) {
    TempDir dir;
    std::string path = dir.File("test.gtm");
    WriteFile(path, bytes);
    Loaded result;
    result.file = CGTMFile().Load(path, result.recognised);
    return result;
}

const CGTMFile& AsGtm(const Loaded& loaded) { return dynamic_cast<const CGTMFile&>(*loaded.file); }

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

TEST(GTMLoad, MinimalFileLoadsEmpty) {
    Bytes file = MinimalFile();
    ASSERT_EQ(file.size(), 99u + 8u + 58u);
    Loaded loaded = LoadBytes(file);
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.recognised, 1);
    EXPECT_EQ(loaded.file->formatId, 105);
    EXPECT_EQ(loaded.file->GetWayPointCount(), 0);
    EXPECT_EQ(loaded.file->GetTrackCount(), 0);
    EXPECT_EQ(loaded.file->GetTrackPointCount(), 0);
    EXPECT_EQ(loaded.file->GetRouteCount(), 0);
    EXPECT_EQ(loaded.file->GetMapCount(), 0);
}

TEST(GTMLoad, VersionIsNotChecked) {
    Loaded loaded = LoadBytes(MinimalFile(100));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(AsGtm(loaded).header.Version, 100);
}

TEST(GTMLoad, BytesAfterTheRoutePointsAreIgnored) {
    Loaded loaded = LoadBytes(Bytes().raw(MinimalFile()).fill(0xEE, 13));
    EXPECT_TRUE(loaded.file);
}

TEST(GTMLoad, RefusalsAndTheRecognisedFlag) {
    GtmCounts oneWaypoint;
    oneWaypoint.waypoints = 1;
    GtmCounts oneImage;
    oneImage.images = 1;
    GtmCounts oneStyle;
    oneStyle.wayPointStyles = 1;
    GtmCounts oneTrack;
    oneTrack.tracks = 1;
    GtmCounts oneRoutePoint;
    oneRoutePoint.routePoints = 1;
    Bytes waypoint = GtmWayPoint(1, 2, "A         ", "comment");
    Bytes routePoint = GtmRoutePoint("R", "route", 1);
    std::vector<uint8_t> header = GtmHeader({}).data();
    std::vector<uint8_t> headerBlockOnly(header.begin(), header.begin() + 98);

    struct Case {
        const char* name;
        Bytes file;
        int recognised;
    };
    const Case cases[] = {
        {"header_block_cut_short", Bytes().raw(headerBlockOnly), 0},
        {"id_with_lower_case_m", Bytes().raw(GtmHeader({}, 211, "Trackmaker")).raw(GtmGridDatum()), 0},
        {"id_of_another_format", Bytes().raw(GtmHeader({}, 211, "MsRcd\0\0\0\0\0")).raw(GtmGridDatum()), 0},
        {"font_text_running_past_the_end", Bytes().raw(headerBlockOnly).u8(0).u16(40).raw("Times"), 0},
        {"grid_datum_block_cut_short", Bytes().raw(GtmHeader({})).fill(0, 57), 1},
        {"image_record_cut_short",
         Bytes().raw(GtmHeader(oneImage)).raw(GtmGridDatum()).pstr16("m").pstr16("").fill(0, 29), 1},
        {"waypoint_comment_past_the_end",
         Bytes().raw(GtmHeader(oneWaypoint)).raw(GtmGridDatum()).f64(1).f64(2).fixed("A", 10).u16(9).raw("abc"), 1},
        {"waypoint_tail_cut_short",
         Bytes().raw(GtmHeader(oneWaypoint)).raw(GtmGridDatum()).raw(
             std::vector<uint8_t>(waypoint.data().begin(), waypoint.data().end() - 1)),
         1},
        {"waypoint_style_cut_short",
         Bytes().raw(GtmHeader(oneStyle)).raw(GtmGridDatum()).i32(-11).pstr16("Arial").fill(0, 23), 1},
        {"track_style_cut_short", Bytes().raw(GtmHeader(oneTrack)).raw(GtmGridDatum()).pstr16("t").fill(0, 11), 1},
        {"route_point_cut_short",
         Bytes().raw(GtmHeader(oneRoutePoint)).raw(GtmGridDatum()).raw(
             std::vector<uint8_t>(routePoint.data().begin(), routePoint.data().end() - 1)),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadBytes(c.file);
        EXPECT_FALSE(loaded.file);
        EXPECT_EQ(loaded.recognised, c.recognised);
    }
}

TEST(GTMLoad, EmptyOrMissingFileIsNotRecognised) {
    TempDir dir;
    int recognised = 0;
    EXPECT_FALSE(CGTMFile().Load(dir.File("missing.gtm"), recognised));
    WriteFile(dir.File("empty.gtm"), {});
    EXPECT_FALSE(CGTMFile().Load(dir.File("empty.gtm"), recognised));
    EXPECT_EQ(recognised, 0);
}

TEST(GTMLoad, TrackPointCountTheFileCannotHoldFails) {
    GtmCounts n;
    n.trackPoints = 1000;
    Bytes file = Bytes().raw(GtmHeader(n)).raw(GtmGridDatum()).fill(0, 24999);
    Loaded loaded = LoadBytes(file);
    EXPECT_FALSE(loaded.file);
    EXPECT_EQ(loaded.recognised, 1);

    file.u8(0);  // exactly 1000 points now
    EXPECT_TRUE(LoadBytes(file).file);
}

// 25 times this count is 4294967300, which a 32-bit product would see as 4 bytes.
TEST(GTMLoad, TrackPointCountWhoseSizeWrapsFails) {
    GtmCounts n;
    n.trackPoints = 171798692;
    Bytes file = Bytes().raw(GtmHeader(n)).raw(GtmGridDatum()).fill(1, 100);
    Loaded loaded = LoadBytes(file);
    EXPECT_FALSE(loaded.file);
    EXPECT_EQ(loaded.recognised, 1);
}

// Every count of the header set to its largest value: the load fails at once, and
// nothing near the size the count claims is allocated.
TEST(GTMLoad, HugeCountsNeverAllocateBeyondTheFile) {
    Bytes valid = GtmFullFile();
    // Offsets of MapImages, Waypoints, WaypointStyles, TrackPoints, Tracks, RoutePoints.
    for (size_t offset : {63u, 35u, 27u, 39u, 67u, 43u}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> bytes = valid.data();
        std::memset(bytes.data() + offset, 0xFF, 4);
        TempDir dir;
        WriteFile(dir.File("huge.gtm"), bytes);
        int recognised = 0;
        gLargestAllocation = 0;
        gTrackAllocations = true;
        std::unique_ptr<CGPSFile> file = CGTMFile().Load(dir.File("huge.gtm"), recognised);
        gTrackAllocations = false;
        EXPECT_FALSE(file);
        EXPECT_EQ(recognised, 1);
        EXPECT_LE(gLargestAllocation.load(), 2 * bytes.size());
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
    Loaded loaded = LoadBytes(file);
    ASSERT_TRUE(loaded.file);
    ASSERT_EQ(loaded.file->GetWayPointCount(), 4);
    EXPECT_EQ(loaded.file->GetWayPoints(nullptr), 0);

    GPSWayPointInfo records[4];
    std::memset(records, 'x', sizeof records);
    ASSERT_EQ(loaded.file->GetWayPoints(records), 1);
    EXPECT_STREQ(records[0].name, "PEAK");
    EXPECT_EQ(records[0].latitude, 1073741823);  // 90 degrees: a quarter of 2^32 - 1, truncated
    EXPECT_EQ(records[0].longitude, -2147483647);
    EXPECT_DOUBLE_EQ(records[0].height, 1234.5);
    EXPECT_STREQ(records[0].description, "the top");
    EXPECT_STREQ(records[1].name, "TEN CHARS!");
    EXPECT_EQ(records[1].latitude, -536870911);
    // No comment: the description is left as it was.
    EXPECT_EQ(records[1].description[0], 'x');
    EXPECT_STREQ(records[2].name, "");
    // A long comment is cut to the field and keeps its terminator.
    EXPECT_EQ(std::strlen(records[2].description), sizeof records[2].description - 1);
    // Only spaces at the very end of the ten bytes are trimmed; a zero byte ends the name.
    EXPECT_STREQ(records[3].name, "AB  ");
}

TEST(GTMSummary, TracksFollowNewSegmentFlags) {
    struct Case {
        const char* name;
        Bytes file;
        int32_t tracks;
        std::vector<int32_t> pointCounts;
    };
    const Case cases[] = {
        {"two_flagged_tracks", TrackFile({1, 0, 0, 1, 0}, {"a", "b"}), 2, {3, 2}},
        {"first_point_without_flag", TrackFile({0, 0, 1, 0}, {"a"}), 1, {2}},
        {"no_points", TrackFile({}, {"a"}), 0, {}},
        {"every_point_flagged", TrackFile({1, 1, 1}, {}), 3, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadBytes(c.file);
        ASSERT_TRUE(loaded.file);
        ASSERT_EQ(loaded.file->GetTrackCount(), c.tracks);
        std::vector<GPSTrackInfo> records(c.pointCounts.size() + 1);
        ASSERT_EQ(loaded.file->GetTracks(records.data()), 1);
        for (size_t i = 0; i < c.pointCounts.size(); ++i) EXPECT_EQ(records[i].pointCount, c.pointCounts[i]);
    }
}

TEST(GTMSummary, TrackNamesComeFromTheStylesThatExist) {
    Loaded loaded = LoadBytes(TrackFile({1, 0, 1}, {"first"}));
    ASSERT_TRUE(loaded.file);
    GPSTrackInfo records[2];
    std::memset(records, 0, sizeof records);
    std::strcpy(records[1].name, "untouched");
    ASSERT_EQ(loaded.file->GetTracks(records), 1);
    EXPECT_STREQ(records[0].name, "first");
    EXPECT_STREQ(records[1].name, "untouched");
    EXPECT_EQ(records[1].pointCount, 1);
    EXPECT_EQ(records[1].reserved, 0);
    EXPECT_EQ(loaded.file->GetTracks(nullptr), 0);
}

TEST(GTMSummary, LongTrackNameIsCutAtACharacter) {
    // One byte and 16 two-byte characters: the field keeps 31 bytes, which end
    // after the 15th character.
    std::string name = "A";
    for (int i = 0; i < 16; ++i) name += Cp950("北");
    Loaded loaded = LoadBytes(TrackFile({1}, {name.c_str()}));
    ASSERT_TRUE(loaded.file);
    GPSTrackInfo record{};
    ASSERT_EQ(loaded.file->GetTracks(&record), 1);
    EXPECT_EQ(std::string(record.name), name.substr(0, 31));
}

TEST(GTMSummary, RoutesCountNewRouteFlagsAndImagesAreNotMaps) {
    Loaded loaded = LoadBytes(GtmFullFile());
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->GetRouteCount(), 1);
    EXPECT_EQ(loaded.file->GetMapCount(), 0);
    EXPECT_EQ(AsGtm(loaded).images.records.size(), 1u);
    EXPECT_EQ(AsGtm(loaded).routes.records.size(), 2u);
    EXPECT_EQ(loaded.file->GetTrackPointCount(), 3);
    EXPECT_EQ(loaded.file->GetTrackCount(), 2);
}

TEST(GTMLoad, DamagedCopiesNeverCrash) {
    Bytes valid = GtmFullFile();
    ASSERT_TRUE(LoadBytes(valid).file);
    DamageReport report = ExerciseDamagedCopies(CGTMFile(), valid, "gtm");
    // The file ends with its last route point, so every cut loses something it needs.
    EXPECT_EQ(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
}

TEST(GTMSave, LoadedFileSavesToTheSameBytes) {
    Bytes valid = GtmFullFile();
    Loaded loaded = LoadBytes(valid);
    ASSERT_TRUE(loaded.file);
    TempDir dir;
    ASSERT_EQ(loaded.file->Save(dir.File("again.gtm")), 1);
    std::vector<uint8_t> saved = ReadFile(dir.File("again.gtm"));
    EXPECT_EQ(Hex(saved), Hex(valid.data()));
}

}  // namespace
