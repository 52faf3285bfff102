#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>

#include <cmath>
#include <filesystem>
#include <optional>

#include "app/logic/Statistics.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"

namespace {

// A point of a constructed track: a position, and a height and time where given.
struct P {
    double latitude;
    double longitude;
    std::optional<double> height = std::nullopt;
    std::optional<int64_t> seconds = std::nullopt;
};

gps::TrackSegment Segment(std::initializer_list<P> points) {
    gps::TrackSegment segment;
    for (const P& p : points) {
        gps::TrackPoint& point = segment.points.emplace_back(p.latitude, p.longitude);
        point.SetHeight(p.height);
        if (p.seconds) point.SetTime(gps::Instant::FromSeconds(*p.seconds));
    }
    return segment;
}

gps::Track TrackOf(std::initializer_list<gps::TrackSegment> segments) {
    gps::Track track;
    track.segments = segments;
    return track;
}

// A segment going north along the meridian at a steady speed, one point every
// interval seconds, with the given heights.
gps::TrackSegment Northward(double metresPerSecond, int64_t interval, const std::vector<double>& heights) {
    gps::TrackSegment segment;
    double metresPerDegree = 110574.389;  // a degree of latitude at the equator
    for (size_t i = 0; i < heights.size(); ++i) {
        double metres = metresPerSecond * static_cast<double>(interval) * static_cast<double>(i);
        gps::TrackPoint& point = segment.points.emplace_back(metres / metresPerDegree, 0.0);
        point.SetHeight(heights[i]);
        point.SetTime(gps::Instant::FromSeconds(1'000'000 + interval * static_cast<int64_t>(i)));
    }
    return segment;
}

double RawRises(const std::vector<double>& heights) {
    double rises = 0;
    for (size_t i = 1; i < heights.size(); ++i) rises += std::max(0.0, heights[i] - heights[i - 1]);
    return rises;
}

TEST(StatisticsDistance, IsGeodesicOnWgs84AndSegmentsAreNotJoined) {
    // A degree of latitude and of longitude at the equator, as the ellipsoid has them.
    EXPECT_NEAR(stats::GeodesicLength(0, 0, 1, 0), 110574.389, 0.001);
    EXPECT_NEAR(stats::GeodesicLength(0, 0, 0, 1), 111319.491, 0.001);

    gps::Track track = TrackOf({Segment({{0, 0}, {1, 0}}), Segment({{0, 10}, {0, 11}})});
    stats::LineStatistics line = stats::StatisticsOfTrack(track);
    // The jump from the end of the first segment to the start of the second is no way taken.
    EXPECT_NEAR(line.distance, 110574.389 + 111319.491, 0.01);
    EXPECT_EQ(line.points, 4u);
    EXPECT_EQ(line.segments, 2u);
    ASSERT_TRUE(line.bounds);
    EXPECT_EQ(*line.bounds, (stats::Bounds{0, 0, 1, 11}));
}

TEST(StatisticsTimes, DurationAndMovingTimeFollowTheirRules) {
    struct Case {
        const char* name;
        gps::Track track;
        std::optional<double> duration;
        std::optional<double> moving;
    } cases[] = {
        {"no_times", TrackOf({Segment({{0, 0}, {0.01, 0}})}), std::nullopt, std::nullopt},
        // 1.1 km in 100 s: moving.
        {"steady", TrackOf({Segment({{0, 0, {}, 0}, {0.01, 0, {}, 100}})}), 100, 100},
        // Standing still for 10 minutes, then 1.1 km in 100 s.
        {"stand_then_go", TrackOf({Segment({{0, 0, {}, 0}, {0, 0, {}, 200}, {0, 0, {}, 600}, {0.01, 0, {}, 700}})}),
         700, 100},
        // 1.1 km in 400 s is faster than 1 km/h but longer than a pause: not counted.
        {"gap_longer_than_pause", TrackOf({Segment({{0, 0, {}, 0}, {0.01, 0, {}, 400}})}), 400, 0},
        // 10 m in 60 s is 0.6 km/h: standing about.
        {"slower_than_walking", TrackOf({Segment({{0, 0, {}, 0}, {0.00009, 0, {}, 60}})}), 60, 0},
        // Untimed points between timed ones: the interval spans them.
        {"untimed_between", TrackOf({Segment({{0, 0, {}, 0}, {0.005, 0}, {0.01, 0, {}, 100}})}), 100, 100},
        // A clock that stepped back: the span is from the earliest to the latest time.
        {"clock_stepped_back", TrackOf({Segment({{0, 0, {}, 100}, {0.01, 0, {}, 0}, {0.02, 0, {}, 50}})}), 100, 50},
        // Two segments a day apart: duration from first to last time, moving time only within them.
        {"two_segments", TrackOf({Segment({{0, 0, {}, 0}, {0.01, 0, {}, 100}}),
                                  Segment({{0, 0, {}, 86400}, {0.01, 0, {}, 86500}})}),
         86500, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats::LineStatistics line = stats::StatisticsOfTrack(c.track);
        EXPECT_EQ(line.duration, c.duration);
        EXPECT_EQ(line.movingTime, c.moving);
        EXPECT_EQ(line.start.has_value(), c.duration.has_value());
    }
}

TEST(StatisticsSpeed, MaximumIsOverTenSecondsAndAverageOverMovingTime) {
    // 5 m/s, one point a second, with a GPS jump of 100 m on one point.
    gps::TrackSegment segment = Northward(5, 1, std::vector<double>(61, 0.0));
    gps::TrackSegment jumped = segment;
    jumped.points[30].latitude += 100 / 110574.389;
    stats::LineStatistics line = stats::StatisticsOfTrack(TrackOf({jumped}));
    ASSERT_TRUE(line.maxSpeed);
    // Out and back, the jump adds 200 m to the windows that hold it: 24 m/s at most,
    // not the 100 m/s of the one-second steps.
    EXPECT_LT(*line.maxSpeed, 24.1);
    EXPECT_GT(*line.maxSpeed, 5.0);

    line = stats::StatisticsOfTrack(TrackOf({segment}));
    EXPECT_NEAR(*line.maxSpeed, 5.0, 0.01);
    ASSERT_TRUE(line.AverageMovingSpeed());
    EXPECT_NEAR(*line.AverageMovingSpeed(), 5.0, 0.01);

    // A drive with the recorder off (10 km in an hour between two points) is no speed.
    gps::Track drive = TrackOf({Segment({{0, 0, {}, 0}, {0.0001, 0, {}, 20}, {0.09, 0, {}, 3620}, {0.0901, 0, {}, 3640}})});
    line = stats::StatisticsOfTrack(drive);
    ASSERT_TRUE(line.maxSpeed);
    EXPECT_LT(*line.maxSpeed, 1.0);
    // A stretch shorter than the window gives no maximum.
    line = stats::StatisticsOfTrack(TrackOf({Segment({{0, 0, {}, 0}, {0.001, 0, {}, 5}})}));
    EXPECT_FALSE(line.maxSpeed);
}

TEST(StatisticsClimb, HysteresisKeepsNoiseOutAndStaysWithinRawRises) {
    struct Case {
        const char* name;
        std::vector<double> heights;
        double ascent;
        double descent;
    } cases[] = {
        {"noise_on_flat", {100, 103, 99, 102, 98, 101, 100}, 0, 0},
        {"steady_climb", {100, 101, 102, 103, 104, 105, 106, 110}, 10, 0},
        {"climb_with_noise", {100, 110, 107, 120, 118, 130}, 30, 0},
        {"up_and_down", {100, 150, 120, 160, 100}, 90, 90},
        {"below_threshold", {100, 104.9}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats::LineStatistics line = stats::StatisticsOfTrack(TrackOf({Northward(1, 1, c.heights)}));
        ASSERT_TRUE(line.ascent);
        EXPECT_DOUBLE_EQ(*line.ascent, c.ascent);
        EXPECT_DOUBLE_EQ(*line.descent, c.descent);
        EXPECT_LE(*line.ascent, RawRises(c.heights));
        EXPECT_EQ(*line.lowest, *std::min_element(c.heights.begin(), c.heights.end()));
        EXPECT_EQ(*line.highest, *std::max_element(c.heights.begin(), c.heights.end()));
    }
    // Without heights there is no ascent, not an ascent of 0.
    stats::LineStatistics flat = stats::StatisticsOfTrack(TrackOf({Segment({{0, 0}, {1, 0}})}));
    EXPECT_FALSE(flat.ascent);
    EXPECT_FALSE(flat.lowest);
}

TEST(StatisticsChannels, AverageAndMaximumOfRecordedValuesOnly) {
    gps::TrackSegment segment = Segment({{0, 0}, {0.001, 0}, {0.002, 0}});
    ASSERT_TRUE(segment.points[0].SetHeartRate(120));
    ASSERT_TRUE(segment.points[2].SetHeartRate(150));
    ASSERT_TRUE(segment.points[1].SetPower(0));
    ASSERT_TRUE(segment.points[2].SetPower(300));
    stats::LineStatistics line = stats::StatisticsOfTrack(TrackOf({segment}));
    EXPECT_DOUBLE_EQ(line.heartRate.Average(), 135);
    EXPECT_DOUBLE_EQ(line.heartRate.maximum, 150);
    EXPECT_DOUBLE_EQ(line.power.Average(), 150);  // a recorded 0 W counts
    EXPECT_FALSE(line.cadence.Recorded());
}

TEST(StatisticsRoutes, FollowLegPointsAndCountRoutePoints) {
    gps::Route route;
    route.points.resize(2);
    route.points[0].waypoint.latitude = 0;
    route.points[0].waypoint.height = 10;
    route.points[0].legPoints = {{0, 1, 50}};
    route.points[1].waypoint.latitude = 1;
    route.points[1].waypoint.longitude = 1;
    // When the waypoints were made, not when they were passed.
    route.points[0].waypoint.time = gps::Instant::FromSeconds(5000);
    route.points[1].waypoint.time = gps::Instant::FromSeconds(100);
    stats::LineStatistics line = stats::StatisticsOfRoute(route);
    EXPECT_EQ(line.points, 2u);
    EXPECT_NEAR(line.distance, 111319.491 + stats::GeodesicLength(0, 1, 1, 1), 0.01);
    EXPECT_EQ(line.ascent, 40.0);
    EXPECT_FALSE(line.duration);
    EXPECT_FALSE(line.movingTime);
    EXPECT_FALSE(line.maxSpeed);
}

TEST(StatisticsFile, TotalsAddTracksAndRoutes) {
    gps::Data data;
    data.tracks.push_back(TrackOf({Segment({{0, 0, 100, 0}, {0.01, 0, 200, 100}})}));
    data.tracks.push_back(TrackOf({Segment({{0, 0, 50, 1000}, {0.01, 0, 40, 1100}})}));
    data.routes.emplace_back().points.resize(1);
    data.waypoints.emplace_back().latitude = -5;
    stats::FileStatistics file = stats::StatisticsOfFile(data);
    ASSERT_EQ(file.tracks.size(), 2u);
    ASSERT_EQ(file.routes.size(), 1u);
    EXPECT_EQ(file.total.points, 5u);
    EXPECT_NEAR(file.total.distance, file.tracks[0].distance + file.tracks[1].distance, 1e-9);
    EXPECT_EQ(file.total.duration, 200.0);  // the tracks' durations, not the hours between them
    EXPECT_EQ(file.total.start, gps::Instant::FromSeconds(0));
    EXPECT_EQ(file.total.end, gps::Instant::FromSeconds(1100));
    EXPECT_EQ(file.total.ascent, 100.0);
    EXPECT_EQ(file.total.descent, 10.0);
    EXPECT_EQ(file.total.lowest, 40.0);
    EXPECT_EQ(file.total.highest, 200.0);
    ASSERT_TRUE(file.total.bounds);
    EXPECT_EQ(file.total.bounds->south, -5);
}

// ---- real tracks ------------------------------------------------------------------

std::string RealFile(const std::string& name) { return std::string(WAYFOLD_REALFILES_DIR) + "/" + name; }

// The length of each segment as GeographicLib's own polyline measure has it.
double ReferenceLength(const gps::Track& track) {
    double total = 0;
    for (const gps::TrackSegment& segment : track.segments) {
        GeographicLib::PolygonArea polyline(GeographicLib::Geodesic::WGS84(), true);
        for (const gps::TrackPoint& point : segment.points) polyline.AddPoint(point.latitude, point.longitude);
        double perimeter = 0;
        double area = 0;
        polyline.Compute(false, true, perimeter, area);
        total += perimeter;
    }
    return total;
}

TEST(StatisticsRealTracks, AgreeWithGeographicLibAndTheListedTimes) {
    struct Case {
        const char* file;
        double durationSeconds;  // from the first and last times an independent reader lists
    } cases[] = {
        {"mps-track.orig-2003.mps", 7176},             // 17:06:21 to 19:05:57
        {"more/gb_garminconnect.gpx", 298},            // 18:02:26 to 18:07:24
        {"more/gb_garmin-edge-800.fit", 3621},         // 12:53:58 to 13:54:19
    };
    if (!std::filesystem::exists(WAYFOLD_REALFILES_DIR)) GTEST_SKIP() << "no real files";
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OpenReport report;
        std::unique_ptr<CGPSFile> file = manager.OpenFile(RealFile(c.file), &report);
        ASSERT_TRUE(file);
        std::optional<gps::Data> data = ReadModel(*file);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->tracks.size(), 1u);
        stats::FileStatistics statistics = stats::StatisticsOfFile(*data);
        double reference = ReferenceLength(data->tracks[0]);
        ASSERT_GT(reference, 0);
        EXPECT_NEAR(statistics.tracks[0].distance, reference, reference * 0.0005);
        ASSERT_TRUE(statistics.tracks[0].duration);
        EXPECT_NEAR(*statistics.tracks[0].duration, c.durationSeconds, 1.0);
        // Moving time is part of the duration.
        EXPECT_LE(*statistics.tracks[0].movingTime, *statistics.tracks[0].duration);
        // Ascent and descent within the raw rises and falls of each segment.
        double rises = 0;
        double falls = 0;
        for (const gps::TrackSegment& segment : data->tracks[0].segments) {
            std::optional<double> previous;
            for (const gps::TrackPoint& point : segment.points) {
                if (!point.Height()) continue;
                if (previous) {
                    rises += std::max(0.0, *point.Height() - *previous);
                    falls += std::max(0.0, *previous - *point.Height());
                }
                previous = point.Height();
            }
        }
        ASSERT_TRUE(statistics.tracks[0].ascent);
        EXPECT_LE(*statistics.tracks[0].ascent, rises + 1e-9);
        EXPECT_LE(*statistics.tracks[0].descent, falls + 1e-9);
    }
}

}  // namespace

#include "app/logic/StatisticsText.h"

namespace {

TEST(StatisticsText, ClockShowsHoursMinutesSeconds) {
    EXPECT_EQ(stats::ClockText(0), "0:00:00");
    EXPECT_EQ(stats::ClockText(7.4), "0:00:07");
    EXPECT_EQ(stats::ClockText(7176), "1:59:36");
    EXPECT_EQ(stats::ClockText(93780), "26:03:00");
    EXPECT_EQ(stats::ClockText(-61), "-0:01:01");
}

}  // namespace
