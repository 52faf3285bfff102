// GTM files into the model and the model into GTM files: unknown heights, waypoint
// times, routes, a file of tracks alone, and odd values that must build all the same.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "GTMFixtures.h"
#include "formats/gtm/GTMFile.h"
#include "support/TestFiles.h"

namespace {

uint64_t LossOf(const CGPSFile& file, LossKind kind) {
    for (const ConversionLoss& loss : file.Losses()) {
        if (loss.kind == kind) return loss.count;
    }
    return 0;
}

std::unique_ptr<CGTMFile> Built(const gps::Data& data) {
    auto gtm = std::make_unique<CGTMFile>();
    EXPECT_TRUE(gtm->FromModel(data));
    return gtm;
}

// What a built object reads back as, through its own bytes.
gps::Data RoundTrip(const gps::Data& data) {
    ParsedGtm parsed = ParseGtm(SerializedGtm(*Built(data)));
    EXPECT_TRUE(parsed.file);
    EXPECT_FALSE(parsed.report.ReadInPart());
    return parsed.file ? parsed.file->ToModel() : gps::Data{};
}

gps::Waypoint Named(const std::string& name, double latitude = 25, double longitude = 121.5) {
    gps::Waypoint w;
    w.name = name;
    w.latitude = latitude;
    w.longitude = longitude;
    return w;
}

// GPS TrackMaker writes -10000000 for a height it does not know: read as unknown, and
// written for one; a height of 0 stays a height.
TEST(GTMModel, UnknownHeightsStayUnknownBothWays) {
    GtmCounts n;
    n.waypoints = 4;
    n.trackPoints = 2;
    n.tracks = 1;
    float garmin;
    uint32_t garminBits = kUnknownHeightBits;
    std::memcpy(&garmin, &garminBits, 4);
    Bytes file = Bytes()
                     .raw(GtmHeader(n))
                     .raw(GtmGridDatum())
                     .raw(GtmWayPoint(1, 2, "UNKNOWN   ", "", 48, -10000000.0f))
                     .raw(GtmWayPoint(1, 2, "ZERO      ", "", 48, 0.0f))
                     .raw(GtmWayPoint(1, 2, "GARMIN    ", "", 48, garmin))
                     .raw(GtmWayPoint(1, 2, "HIGH      ", "", 48, 3952.5f))
                     .raw(GtmTrackPoint(1, 2, 1, -10000000.0f))
                     .raw(GtmTrackPoint(1, 2, 0, 12.5f))
                     .raw(GtmTrackStyle("t"));
    ParsedGtm parsed = ParseGtm(file);
    ASSERT_TRUE(parsed.file);
    gps::Data data = parsed.file->ToModel();
    ASSERT_EQ(data.waypoints.size(), 4u);
    EXPECT_EQ(data.waypoints[0].height, std::nullopt);
    EXPECT_EQ(data.waypoints[1].height, 0.0);
    EXPECT_EQ(data.waypoints[2].height, std::nullopt);
    EXPECT_EQ(data.waypoints[3].height, 3952.5);
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].segments[0].points[0].Height(), std::nullopt);
    EXPECT_EQ(data.tracks[0].segments[0].points[1].Height(), 12.5);

    std::unique_ptr<CGTMFile> built = Built(data);
    EXPECT_EQ(built->waypoints.records[0].Height, kGTMUnknownHeight);
    EXPECT_EQ(built->waypoints.records[1].Height, 0.0f);
    EXPECT_EQ(built->waypoints.records[2].Height, kGTMUnknownHeight);
    EXPECT_EQ(built->trackLog.At(0).Height, kGTMUnknownHeight);
    gps::Data back = RoundTrip(data);
    EXPECT_EQ(back.waypoints[0].height, std::nullopt);
    EXPECT_EQ(back.waypoints[1].height, 0.0);
}

// A file of tracks alone holds no waypoint-style records, as GPS TrackMaker writes it;
// it reads back, and so does one that carries the styles without waypoints.
TEST(GTMModel, TrackOnlyFileHasNoWaypointStyles) {
    gps::Data data;
    gps::Track& track = data.tracks.emplace_back();
    track.name = "walk";
    gps::TrackPoint a(25, 121);
    a.SetTime(gps::Instant::FromSeconds(1261157561));
    track.segments.push_back({{a, gps::TrackPoint(25.1, 121.1)}});
    std::unique_ptr<CGTMFile> gtm = Built(data);
    EXPECT_EQ(gtm->header.WaypointStyles, 0u);
    EXPECT_TRUE(gtm->wayPointStyles.records.empty());
    std::vector<uint8_t> bytes = SerializedGtm(*gtm);
    // Header, texts, grid and datum, two points and one track style.
    EXPECT_EQ(bytes.size(), 99u + 23u + 58u + 2 * 25u + 2u + 4u + 12u);
    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_EQ(back.tracks[0].name, "walk");
    ASSERT_EQ(back.tracks[0].segments[0].points.size(), 2u);
    EXPECT_EQ(back.tracks[0].segments[0].points[0].Time(), gps::Instant::FromSeconds(1261157561));
    EXPECT_EQ(back.tracks[0].segments[0].points[1].Time(), std::nullopt);

    // The same tracks with the four styles of a file that once had waypoints.
    GtmCounts n;
    n.wayPointStyles = 1;
    n.trackPoints = 1;
    n.tracks = 1;
    ParsedGtm styled = ParseGtm(Bytes()
                                    .raw(GtmHeader(n))
                                    .raw(GtmGridDatum())
                                    .raw(GtmWayPointStyle())
                                    .raw(GtmTrackPoint(1, 2, 1))
                                    .raw(GtmTrackStyle("t")));
    ASSERT_TRUE(styled.file);
    EXPECT_FALSE(styled.report.ReadInPart());
    EXPECT_EQ(styled.file->ToModel().tracks.size(), 1u);
}

TEST(GTMModel, WaypointTimesBothWays) {
    gps::Data data;
    gps::Waypoint timed = Named("TIMED");
    timed.time = gps::Instant::FromSeconds(1261157561);  // 2009-12-18T17:32:41Z
    data.waypoints.push_back(timed);
    data.waypoints.push_back(Named("UNTIMED"));
    gps::Waypoint early = Named("EARLY");
    early.time = gps::Instant::FromSeconds(0);
    data.waypoints.push_back(early);
    std::unique_ptr<CGTMFile> gtm = Built(data);
    EXPECT_EQ(gtm->waypoints.records[0].Date, 630091961u);
    EXPECT_EQ(gtm->waypoints.records[1].Date, 0u);
    EXPECT_EQ(gtm->waypoints.records[2].Date, 0u);
    EXPECT_EQ(LossOf(*gtm, LossKind::TimesOutOfRange), 1u);
    gps::Data back = RoundTrip(data);
    EXPECT_EQ(back.waypoints[0].time, timed.time);
    EXPECT_EQ(back.waypoints[1].time, std::nullopt);
}

// Routes are GTM route points: a flagged point starts each route and every point
// carries its route's name.
TEST(GTMModel, RoutesBothWays) {
    gps::Data data;
    gps::Route first;
    first.name = "Morning";
    gps::Waypoint start = Named("START", 25.0, 121.0);
    start.height = 12;
    start.description = "gate";
    start.symbol = 106;
    start.time = gps::Instant::FromSeconds(1261157561);
    first.points.push_back({start, {{25.01, 121.01, std::nullopt}}});
    first.points.push_back({Named("END", 25.1, 121.1), {}});
    data.routes.push_back(first);
    gps::Route second;
    second.name = "台北";
    second.points.push_back({Named("ONLY"), {}});
    data.routes.push_back(second);
    data.routes.push_back(gps::Route{"empty", "", std::nullopt, {}, std::nullopt});

    std::unique_ptr<CGTMFile> gtm = Built(data);
    ASSERT_EQ(gtm->routes.records.size(), 3u);
    EXPECT_EQ(gtm->routes.records[0].NewRoute, 1);
    EXPECT_EQ(gtm->routes.records[1].NewRoute, 0);
    EXPECT_EQ(gtm->routes.records[2].NewRoute, 1);
    EXPECT_EQ(*gtm->routes.records[1].RouteName, "Morning");
    EXPECT_EQ(*gtm->routes.records[2].RouteName, Cp950("台北"));
    EXPECT_EQ(gtm->GetRouteCount(), 2);
    EXPECT_EQ(gtm->header.WaypointStyles, 0u);  // no waypoints: the styles would be read as route points
    EXPECT_EQ(LossOf(*gtm, LossKind::LegPoints), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Routes), 0u);  // GTM holds routes; the empty one has no point to hold

    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.routes.size(), 2u);
    EXPECT_EQ(back.routes[0].name, "Morning");
    ASSERT_EQ(back.routes[0].points.size(), 2u);
    const gps::Waypoint& read = back.routes[0].points[0].waypoint;
    EXPECT_EQ(read.name, "START");
    EXPECT_EQ(read.height, 12.0);
    EXPECT_EQ(read.description, "gate");
    EXPECT_EQ(read.symbol, 106u);
    EXPECT_EQ(read.time, start.time);
    EXPECT_EQ(back.routes[1].name, "台北");
}

// GPS TrackMaker's own file: the times count from 1989-12-31, heights of 0 are heights.
TEST(GTMModel, RealFileGivesWhatItHolds) {
    std::filesystem::path path =
        std::filesystem::path(WAYFOLD_REALFILES_DIR) / "samplemap.gtm";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real files beside the repository";
    ParsedGtm parsed = ParseGtm(ReadFile(path.string()));
    ASSERT_TRUE(parsed.file);
    gps::Data data = parsed.file->ToModel();
    ASSERT_EQ(data.waypoints.size(), 3u);
    EXPECT_EQ(data.waypoints[0].name, "WAY6");
    EXPECT_EQ(data.waypoints[0].time, gps::Instant::FromSeconds(1261157561));  // 2009-12-18T17:32:41Z
    EXPECT_EQ(data.waypoints[1].time, gps::Instant::FromSeconds(1261157686));  // 2009-12-18T17:34:46Z
    EXPECT_EQ(data.waypoints[2].time, std::nullopt);
    EXPECT_EQ(data.waypoints[0].height, 0.0);
    EXPECT_EQ(data.waypoints[0].description, "Santa Cruz Stadium");
    ASSERT_EQ(data.tracks.size(), 3u);
    EXPECT_EQ(data.tracks[0].name, "San Sebastian Street");
    EXPECT_EQ(data.tracks[2].name, "Curupira Park");
    EXPECT_EQ(data.tracks[2].PointCount(), 7u);
}

// Values no file holds build a file all the same: positions that are no number or lie
// beyond a pole are left out, names of any length are cut and kept apart, texts the
// code page lacks are counted, and each is noted.
TEST(GTMModel, OddValuesBuildAndAreNoted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    gps::Data data;
    data.waypoints.push_back(Named("nan", nan, 1));
    data.waypoints.push_back(Named("pole", -95, 1));
    data.waypoints.push_back(Named("wrapped", 10, -190));
    data.waypoints.push_back(Named(""));
    data.waypoints.push_back(Named(std::string(5000, 'N')));
    data.waypoints.push_back(Named(std::string(4999, 'N') + "M"));
    gps::Waypoint odd = Named("odd");
    odd.height = 1e300;
    odd.comment = "c";
    odd.description = "d";
    odd.links.push_back({"http://x", ""});
    odd.depth = 3;
    odd.symbol = 9999;
    odd.name = "\xF0\x9F\x98\x80mega";  // an emoji CP950 lacks
    data.waypoints.push_back(odd);
    gps::Track t;
    t.segments.push_back({{gps::TrackPoint(nan, 1), gps::TrackPoint(1, 2)}});
    t.segments.push_back({{gps::TrackPoint(3, 4)}});
    data.tracks.push_back(t);
    data.mapSets.push_back({});

    std::unique_ptr<CGTMFile> gtm = Built(data);
    EXPECT_EQ(LossOf(*gtm, LossKind::WayPoints), 2u);
    EXPECT_EQ(LossOf(*gtm, LossKind::TrackPoints), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Segments), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Heights), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Comments), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Links), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Depths), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Symbols), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::Texts), 1u);
    EXPECT_EQ(LossOf(*gtm, LossKind::NamesShortened), 2u);
    EXPECT_EQ(LossOf(*gtm, LossKind::MapSets), 1u);
    ASSERT_EQ(gtm->waypoints.records.size(), 5u);
    EXPECT_DOUBLE_EQ(gtm->waypoints.records[0].Longitude, 170.0);
    EXPECT_EQ(std::string(gtm->waypoints.records[1].Name, 10), std::string(10, ' '));
    EXPECT_EQ(GTMTrimmedName(gtm->waypoints.records[2].Name), "NNNNNNNNNN");
    EXPECT_EQ(GTMTrimmedName(gtm->waypoints.records[3].Name), "NNNNNNNNN2");
    EXPECT_EQ(gtm->waypoints.records[4].Height, kGTMUnknownHeight);
    EXPECT_EQ(gtm->trackLog.PointCount(), 2u);
    ParsedGtm back = ParseGtm(SerializedGtm(*gtm));
    ASSERT_TRUE(back.file);
    EXPECT_FALSE(back.report.ReadInPart());
}

}  // namespace
