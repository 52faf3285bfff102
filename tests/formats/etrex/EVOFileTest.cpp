// Reading, summaries and writing of EVO files.
#include <gtest/gtest.h>

#include <cstring>

#include "AllocationProbe.h"
#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"

namespace {

const CEVOFile kPrototype;

std::unique_ptr<CEVOFile> LoadEvo(const std::vector<uint8_t>& bytes, int& recognised) {
    return LoadAs<CEVOFile>(kPrototype, bytes, "evo", recognised);
}

std::string Text(const char* field, size_t size) { return FieldText(field, size); }

std::vector<uint8_t> FirstBytes(const std::vector<uint8_t>& bytes, size_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}
std::vector<uint8_t> DropLast(const std::vector<uint8_t>& bytes, size_t count) {
    return FirstBytes(bytes, bytes.size() - count);
}

TEST(EVOLoad, FileOfOnlyTheHeaderIsEmpty) {
    int recognised = 0;
    auto file = LoadEvo(EvoHeader(0, 0, 0), recognised);
    ASSERT_TRUE(file);
    EXPECT_EQ(recognised, 1);
    EXPECT_EQ(file->GetWayPointCount(), 0);
    EXPECT_EQ(file->GetTrackCount(), 0);
    EXPECT_EQ(file->GetRouteCount(), 0);
    EXPECT_EQ(file->GetTrackPointCount(), 0);
}

TEST(EVOLoad, HeaderCountsDecideWhetherTheFileIsAnEVOFile) {
    struct Case {
        const char* name;
        uint32_t waypoints, tracks, routes;
        int recognised;
    };
    const Case cases[] = {
        {"largest_counts_taken", 99999, 999, 0, 1},
        {"too_many_waypoints", 100000, 0, 0, 0},
        {"too_many_tracks", 0, 1000, 0, 0},
        {"routes_not_limited", 0, 0, 0xFFFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int recognised = 0;
        // No records follow, so every accepted header still fails on its records.
        EXPECT_FALSE(LoadEvo(EvoHeader(c.waypoints, c.tracks, c.routes), recognised));
        EXPECT_EQ(recognised, c.recognised);
    }
    int recognised = 0;
    std::vector<uint8_t> short_header = EvoHeader(0, 0, 0);
    short_header.pop_back();
    EXPECT_FALSE(LoadEvo(short_header, recognised));
    EXPECT_EQ(recognised, 0);
}

TEST(EVOLoad, ReadsEveryFieldOfTheSample) {
    int recognised = 0;
    auto file = LoadEvo(SampleEvo(), recognised);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->wayPoints.records.size(), 2u);
    const EVOWayPointRecord& w = file->wayPoints.records[0];
    EXPECT_EQ(Text(w.Name, sizeof w.Name), "HOME");
    EXPECT_EQ(Text(w.Description, sizeof w.Description), "house");
    EXPECT_EQ(w.Icon, 18);
    EXPECT_EQ(w.Latitude, 0x12345678);
    EXPECT_EQ(w.Longitude, -0x01234567);
    EXPECT_EQ(w.Height, 123.5f);
    EXPECT_EQ(BitsOf(w.ExtraFloat), kUnknownBits);
    EXPECT_EQ(w.Head4[3], 0x60);
    EXPECT_EQ(w.Block18[5], 0x00);
    EXPECT_EQ(w.Block18[6], 0xFF);
    EXPECT_EQ(w.Block8[0], 0x20);
    const EVOWayPointRecord& camp = file->wayPoints.records[1];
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
    EXPECT_EQ(file->GetTrackPointCount(), 4);

    ASSERT_EQ(file->routes.records.size(), 1u);
    const EVORouteRecord& route = file->routes.records[0];
    EXPECT_EQ(Text(route.Name, sizeof route.Name), "TO LAKE");
    ASSERT_EQ(route.Points.size(), 2u);
    EXPECT_EQ(Text(route.Points[0].Name, sizeof route.Points[0].Name), "R1");
    EXPECT_EQ(Text(route.Points[0].Text4, sizeof route.Points[0].Text4), "d");
    EXPECT_EQ(route.Points[0].Link20[19], 0x20);
    EXPECT_EQ(route.Points[1].Link20[0], 0x00);  // the last point has no link
    EXPECT_EQ(route.Points[1].Icon, 16384);
    EXPECT_EQ(route.Points[1].Latitude, 200);
    EXPECT_EQ(route.Points[1].Block12[11], 0x12);
}

TEST(EVOLoad, NewlineTextsKeepAtMost31Bytes) {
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
        int recognised = 0;
        auto file = LoadEvo(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)), recognised);
        ASSERT_TRUE(file);
        const EVOWayPointRecord& r = file->wayPoints.records[0];
        EXPECT_EQ(Text(r.Name, sizeof r.Name), c.wantName);
        EXPECT_EQ(Text(r.Description, sizeof r.Description), c.wantDescription);
        EXPECT_EQ(Text(r.Text1, sizeof r.Text1), c.wantText1);
    }
}

TEST(EVOLoad, RoutePointsAreLinkedByTwentyBytes) {
    struct Case {
        const char* name;
        int points;
    };
    for (const Case& c : {Case{"one_point_no_link", 1}, Case{"three_points_two_links", 3}}) {
        SCOPED_TRACE(c.name);
        Bytes bytes = EvoHeader(0, 0, 1).raw(EvoRouteHead("R", static_cast<uint32_t>(c.points)));
        for (int i = 0; i < c.points; ++i) {
            if (i > 0) bytes.fill(static_cast<uint8_t>(0xA0 + i), 20);
            bytes.raw(EvoRoutePoint("P" + std::to_string(i), 18, i));
        }
        int recognised = 0;
        auto file = LoadEvo(bytes, recognised);
        ASSERT_TRUE(file);
        const EVORouteRecord& route = file->routes.records.at(0);
        ASSERT_EQ(route.Points.size(), static_cast<size_t>(c.points));
        for (int i = 0; i + 1 < c.points; ++i) EXPECT_EQ(route.Points[i].Link20[0], 0xA0 + i + 1);
        EXPECT_EQ(route.Points.back().Link20[0], 0);
        EXPECT_EQ(route.Points.back().Latitude, c.points - 1);
        // Without its last byte the last point is incomplete.
        std::vector<uint8_t> cut = bytes;
        cut.pop_back();
        EXPECT_FALSE(LoadEvo(cut, recognised));
        EXPECT_EQ(recognised, 1);
    }
}

TEST(EVOLoad, DamageAfterTheHeaderIsRecognisedButRefused) {
    EvoWpt w;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"truncated_waypoint_fixed_part", FirstBytes(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)), 48 + 30)},
        {"waypoint_text_without_newline", DropLast(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)), 1)},
        {"truncated_track_point", EvoHeader(0, 1, 0).raw(EvoTrackHead("T", 2)).raw(EvoTrackPoint({}))},
        {"track_name_without_newline", EvoHeader(0, 1, 0).u16(0).raw("NAME")},
        {"missing_route_link", EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 2)).raw(EvoRoutePoint("A", 1, 1))},
        {"fewer_waypoints_than_counted", EvoHeader(2, 0, 0).raw(EvoWayPoint(w))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int recognised = 0;
        EXPECT_FALSE(LoadEvo(c.bytes, recognised));
        EXPECT_EQ(recognised, 1);
    }
}

TEST(EVOLoad, CountsTheFileCannotHoldAllocateNothingLarge) {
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
        int recognised = 0;
        std::unique_ptr<CEVOFile> file;
        size_t largest = 0;
        {
            AllocationProbe probe;
            file = LoadEvo(c.bytes, recognised);
            largest = probe.Largest();
        }
        EXPECT_FALSE(file);
        EXPECT_EQ(recognised, 1);
        EXPECT_LT(largest, 64u * 1024u);
    }
}

TEST(EVOLoad, SurvivesEveryCutAndFlippedByte) {
    std::vector<uint8_t> sample = SampleEvo();
    DamageReport report = ExerciseDamagedCopies(kPrototype, sample, "evo");
    // Every part is counted, so no cut copy is complete.
    EXPECT_EQ(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
    for (size_t length = 0; length < sample.size(); ++length) {
        int recognised = 0;
        std::vector<uint8_t> cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
        LoadEvo(cut, recognised);
        ASSERT_EQ(recognised, length >= kEVOHeaderSize ? 1 : 0) << "cut at " << length;
    }
}

TEST(EVOSummaries, WayPointsAndTracksInFileOrder) {
    int recognised = 0;
    auto file = LoadEvo(SampleEvo(), recognised);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetWayPoints(nullptr), 0);
    EXPECT_EQ(file->GetTracks(nullptr), 0);
    std::vector<GPSWayPointInfo> w(2);
    ASSERT_EQ(file->GetWayPoints(w.data()), 1);
    EXPECT_STREQ(w[0].name, "HOME");
    EXPECT_STREQ(w[0].description, "house");
    EXPECT_EQ(w[0].latitude, 0x12345678);
    EXPECT_EQ(w[0].longitude, -0x01234567);
    EXPECT_EQ(w[0].height, 123.5);
    EXPECT_STREQ(w[1].name, "CAMP");
    // The marker widened to the double nearest the float, still read as unknown.
    EXPECT_EQ(w[1].height, 9.999999562023526e24);
    EXPECT_TRUE(IsUnknownHeight(w[1].height));
    std::vector<GPSTrackInfo> t(2);
    ASSERT_EQ(file->GetTracks(t.data()), 1);
    EXPECT_STREQ(t[0].name, "MORNING");
    EXPECT_EQ(t[0].pointCount, 3);
    EXPECT_EQ(t[1].pointCount, 1);
    EXPECT_EQ(t[1].reserved, 0);
}

TEST(EVOSave, WritesHeaderWaypointsAndTracksButNoRoutes) {
    int recognised = 0;
    auto file = LoadEvo(SampleEvo(), recognised);
    ASSERT_TRUE(file);
    // The route count is written as 0 since no route records follow.
    Bytes expected = SampleEvoWithoutRoutes(0);
    std::vector<uint8_t> saved = SavedBytes(*file, "evo");
    EXPECT_EQ(Hex(saved), Hex(expected));
    auto again = LoadEvo(saved, recognised);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetRouteCount(), 0);
    EXPECT_EQ(again->GetTrackPointCount(), 4);
}

TEST(EVOSave, TrackWithoutPointsIsHeadNameAndZeroCount) {
    CEVOFile file;
    file.header.Tracks = 1;
    file.tracks.records.emplace_back();
    std::strcpy(file.tracks.records[0].Name, "EMPTY");
    EXPECT_EQ(Hex(SavedBytes(file, "evo")), Hex(EvoHeader(0, 1, 0).u16(0).raw("EMPTY").u8('\n').u32(0)));
}

TEST(EVOSave, NewObjectWritesItsZeroHeader) {
    CEVOFile file;
    EXPECT_EQ(SavedBytes(file, "evo"), std::vector<uint8_t>(48, 0));
}

TEST(EVOSave, FailedWriteDeletesThePartialFile) {
    int recognised = 0;
    auto file = LoadEvo(SampleEvo(), recognised);
    ASSERT_TRUE(file);
    TempDir dir;
    EXPECT_TRUE(FailedSaveLeavesNoFile(*file, dir.File("partial.evo"), 60));
    // A file that another program holds is neither written nor deleted.
    std::string held = dir.File("held.evo");
    WriteFile(held, {1, 2, 3});
    FileLock lock(held);
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(file->Save(held), 0);
    EXPECT_EQ(ReadFile(held), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
