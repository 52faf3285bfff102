// Whole conversions to and from GTM through wayfold-cli: the batch writes the file,
// reads it back and checks it; info and inspect read GTM files.
#include <gtest/gtest.h>

#include "core/GPSFileManager.h"
#include "formats/gpx/GPXFile.h"
#include "formats/gtm/GTMFile.h"
#include "support/TestFiles.h"
#include "formats/FormatRegistry.h"
#include "support/FileCalls.h"

namespace {

constexpr double kUnitsPerDegree = 4294967295.0 / 360.0;

int32_t Units(double degrees) { return static_cast<int32_t>(degrees * kUnitsPerDegree); }

// A small set of GPS data: three waypoints (the ASCII one listed between two Chinese
// ones) and two tracks, held as MapSource holds them (Garmin units, whole seconds).
gps::Data SampleData() {
    gps::Data data;
    struct WayPoint {
        std::string name;
        double latitude, longitude, height;
    };
    const WayPoint wayPoints[] = {{"北投", 25.13, 121.50, 30}, {"ABC", 24.0, 120.5, 5}, {"台北車站", 25.04, 121.51, 9}};
    for (const WayPoint& w : wayPoints) {
        gps::Waypoint& to = data.waypoints.emplace_back();
        to.name = w.name;
        to.latitude = Units(w.latitude) * 360.0 / 4294967295.0;
        to.longitude = Units(w.longitude) * 360.0 / 4294967295.0;
        to.height = w.height;
        to.symbol = 18;
    }
    for (int t = 0; t < 2; ++t) {
        gps::Track& track = data.tracks.emplace_back();
        track.name = "track" + std::to_string(t);
        std::vector<gps::TrackPoint>& points = track.segments.emplace_back().points;
        for (int i = 0; i < 3 + t; ++i) {
            gps::TrackPoint& p = points.emplace_back(Units(25.0 + 0.001 * i) * 360.0 / 4294967295.0,
                                                     Units(121.0 + 0.001 * i + t) * 360.0 / 4294967295.0);
            p.SetHeight(100 + i);
            p.SetTime(gps::Instant::FromSeconds(1700000000 + 10 * i));
        }
    }
    return data;
}

template <typename Format>
void SaveSample(const std::string& path) {
    Format file;
    ASSERT_TRUE(file.FromModel(SampleData()));
    ASSERT_TRUE(SaveNew(file, path));
}

std::unique_ptr<CGPSFile> LoadGtm(const std::string& path) {
    int recognised = 0;
    return LoadFile(CGTMFile(), path, recognised);
}

void ExpectSampleContents(const std::string& gtmPath) {
    std::unique_ptr<CGPSFile> gtm = LoadGtm(gtmPath);
    ASSERT_TRUE(gtm);
    EXPECT_EQ(gtm->GetWayPointCount(), 3);
    EXPECT_EQ(gtm->GetTrackCount(), 2);
    EXPECT_EQ(gtm->GetTrackPointCount(), 7);
    gps::Data data = gtm->ToModel();
    ASSERT_EQ(data.waypoints.size(), 3u);
    EXPECT_EQ(data.waypoints[0].name, "北投");
    EXPECT_EQ(data.waypoints[1].name, "台北車站");
    EXPECT_EQ(data.waypoints[2].name, "ABC");
    EXPECT_NEAR(data.waypoints[2].latitude, 24.0, 1e-6);
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[0].name, "track0");
    EXPECT_EQ(data.tracks[0].PointCount(), 3u);
    EXPECT_EQ(data.tracks[1].name, "track1");
    EXPECT_EQ(data.tracks[1].PointCount(), 4u);
}

TEST(GTMConvert, BatchFromGpx) {
    TempDir dir;
    SaveSample<CGPXFile>(dir.File("walk.gpx"));
    CliResult result = RunCliProgram({"convert", "--to", "gtm", dir.File("walk.gpx")});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("成功!"), std::string::npos) << result.out;
    ExpectSampleContents(dir.File("walk.gtm"));

    // A second run leaves the existing result alone.
    std::vector<uint8_t> first = ReadFile(dir.File("walk.gtm"));
    result = RunCliProgram({"convert", "--to", "gtm", dir.File("walk.gpx")});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("檔案已存在"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(dir.File("walk.gtm")), first);
}

// GTM back to GPX and to GTM again: the waypoints, their heights and the tracks with
// their times come through.
TEST(GTMConvert, BatchToGpxAndBack) {
    TempDir dir;
    SaveSample<CGTMFile>(dir.File("walk.gtm"));
    CliResult result = RunCliProgram({"convert", "--to", "gpx", "--new-folder", "out", dir.File("walk.gtm")});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    result = RunCliProgram({"convert", "--to", "gtm", "--new-folder", "back", dir.File("out/walk.gpx")});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ExpectSampleContents(dir.File("out/back/walk.gtm"));
    std::unique_ptr<CGPSFile> back = LoadGtm(dir.File("out/back/walk.gtm"));
    ASSERT_TRUE(back);
    gps::Data data = back->ToModel();
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[1].segments[0].points[3].Time(), gps::Instant::FromSeconds(1700000030));
    EXPECT_EQ(data.waypoints[2].height, 5.0);
}

TEST(GTMConvert, InfoAndInspectReadGtm) {
    TempDir dir;
    SaveSample<CGTMFile>(dir.File("walk.gtm"));

    CliResult info = RunCliProgram({"info", dir.File("walk.gtm")});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out.rfind("Format: GPS TrackMaker 檔 (105)\nWaypoints: 3\nTracks: 2\nRoutes: 0\nMaps: 0\n", 0), 0u)
        << info.out;

    CliResult inspect = RunCliProgram({"inspect", dir.File("walk.gtm")});
    EXPECT_EQ(inspect.status, 0);
    EXPECT_EQ(inspect.out.rfind("GTM file\n  Header part\n    Version = 211\n    ID = TrackMaker\n", 0), 0u)
        << inspect.out.substr(0, 200);
    EXPECT_NE(inspect.out.find("\n    WayPoint (北投, 30m)\n"), std::string::npos);
    EXPECT_NE(inspect.out.find("\n    Grid = 13 (Taiwan 67 Grid)\n"), std::string::npos);

    // GPX is reached through the model.
    CliResult targets = RunCliProgram({"targets", dir.File("walk.gtm")});
    EXPECT_EQ(targets.status, 0);
    EXPECT_NE(targets.out.find("2 gpx "), std::string::npos) << targets.out;
}

// GTM keeps the registry index it has in the person's settings; formats added later
// come after it.
TEST(GTMConvert, RegisteredSixthAndFoundByContent) {
    CGPSFileManager manager(CreateFormatPrototypes());
    // Formats registered after GTM come after it: registry indexes are kept in settings.
    ASSERT_GE(manager.GetFormatCount(), 6);
    const CGPSFile* gtm = manager.GetFormat(5);
    ASSERT_TRUE(gtm);
    EXPECT_EQ(gtm->formatId, 105);
    EXPECT_EQ(gtm->GetExtension(), "gtm");
    EXPECT_EQ(gtm->GetDescription(), "GPS TrackMaker 檔");
    std::unique_ptr<CGPSFile> empty = gtm->CreateNew();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->formatId, 105);
    EXPECT_EQ(empty->GetWayPointCount(), 0);

    TempDir dir;
    SaveSample<CGTMFile>(dir.File("renamed.dat"));
    std::unique_ptr<CGPSFile> opened = manager.OpenFile(dir.File("renamed.dat"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->formatId, 105);
}

// A GTM file cut short is shown with what it holds, and the CLI warns that it was read
// only in part; one cut inside its header is refused.
TEST(GTMConvert, CutGtmIsReadInPartOrRefused) {
    TempDir dir;
    SaveSample<CGTMFile>(dir.File("cut.gtm"));
    std::vector<uint8_t> bytes = ReadFile(dir.File("cut.gtm"));
    bytes.resize(bytes.size() - 1);
    WriteFile(dir.File("cut.gtm"), bytes);
    CliResult info = RunCliProgram({"info", dir.File("cut.gtm")});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.err.find("warning"), std::string::npos) << info.err;
    EXPECT_NE(info.err.find("read only in part"), std::string::npos) << info.err;

    bytes.resize(50);
    WriteFile(dir.File("header.gtm"), bytes);
    info = RunCliProgram({"info", dir.File("header.gtm")});
    EXPECT_EQ(info.status, 1);
    EXPECT_FALSE(info.err.empty());
}

}  // namespace
