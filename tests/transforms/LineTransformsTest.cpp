// Reverse, tracks made routes and routes made tracks, merge, and the stage's order.
#include <gtest/gtest.h>

#include "core/transforms/Transforms.h"
#include "transforms/TransformFixtures.h"

using namespace transformtest;
using gps::transforms::Apply;
using gps::transforms::Options;
using gps::transforms::Report;

namespace {

std::vector<std::string> RoutePointNames(const gps::Route& route) {
    std::vector<std::string> names;
    for (const gps::RoutePoint& point : route.points) names.push_back(point.waypoint.name);
    return names;
}

std::vector<double> LegLongitudes(const gps::RoutePoint& point) {
    std::vector<double> longitudes;
    for (const gps::LegPoint& leg : point.legPoints) longitudes.push_back(leg.longitude);
    return longitudes;
}

}  // namespace

TEST(Reverse, RoutesRunBackwardsWithTheirLegsTurned) {
    gps::Data data;
    gps::Route route;
    route.points = {MakeRoutePoint("A", 0, 0, {{0, 1}, {0, 2}}), MakeRoutePoint("B", 0, 3),
                    MakeRoutePoint("C", 0, 6, {{0, 7}, {0, 8}, {0, 9}}), MakeRoutePoint("D", 0, 10)};
    data.routes.push_back(route);
    Options options;
    options.reverse = true;
    const Report report = Apply(options, data);
    const gps::Route& reversed = data.routes[0];
    EXPECT_EQ(RoutePointNames(reversed), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(LegLongitudes(reversed.points[0]), (std::vector<double>{9, 8, 7}));  // D to C
    EXPECT_EQ(LegLongitudes(reversed.points[1]), (std::vector<double>{}));         // C to B
    EXPECT_EQ(LegLongitudes(reversed.points[2]), (std::vector<double>{2, 1}));     // B to A
    EXPECT_TRUE(reversed.points[3].legPoints.empty());
    EXPECT_EQ(report.linesReversed, 1u);
    // Twice backwards is the way it was.
    (void)Apply(options, data);
    EXPECT_EQ(data.routes[0], route);
}

TEST(Reverse, TracksRunBackwardsWithTheirDetails) {
    gps::TrackSegment first = Walk(0, 0, 0.1, 3, kMay1);
    Name(first, 0, "start");
    gps::TrackSegment second = Walk(0, 1, 0.1, 2, kMay1 + kHour);
    Name(second, 1, "end");
    gps::Data data;
    data.tracks.push_back(MakeTrack("T", {first, second}));
    Options options;
    options.reverse = true;
    (void)Apply(options, data);
    const gps::Track& track = data.tracks[0];
    ASSERT_EQ(track.segments.size(), 2u);
    EXPECT_EQ(DetailNames(track.segments[0]), (std::vector<std::string>{"end", ""}));
    EXPECT_EQ(DetailNames(track.segments[1]), (std::vector<std::string>{"", "", "start"}));
    EXPECT_EQ(track.segments[0].points[0].Time()->milliseconds, kMay1 + kHour + kMinute);
    EXPECT_EQ(track.segments[1].points[2].longitude, 0);
}

TEST(TracksToRoutes, EachTrackARouteOfAtMostCountPointsAtTrackPoints) {
    gps::TrackSegment segment;
    for (size_t i = 0; i < 300; ++i) {
        // A square wave: the corners are what a route must keep.
        const double latitude = (i / 30) % 2 ? 0.01 : 0;
        segment.points.push_back(Point(latitude, 0.001 * static_cast<double>(i), kMay1 + static_cast<int64_t>(i) * 1000));
    }
    segment.points[0].SetHeight(12.5);
    gps::Data data;
    data.tracks.push_back(MakeTrack("Walk", {segment}));
    data.tracks.push_back(MakeTrack("short", {Walk(1, 1, 0.1, 3)}));
    data.routes.push_back(gps::Route{"kept", "", {}, {MakeRoutePoint("X", 0, 0)}});
    Options options;
    options.tracksToRoutes = 50;
    const Report report = Apply(options, data);
    EXPECT_TRUE(data.tracks.empty());
    ASSERT_EQ(data.routes.size(), 3u);
    EXPECT_EQ(data.routes[0].name, "kept");
    const gps::Route& walk = data.routes[1];
    EXPECT_EQ(walk.name, "Walk");
    EXPECT_LE(walk.points.size(), 50u);
    EXPECT_GE(walk.points.size(), 20u);  // the corners of ten steps
    EXPECT_EQ(walk.points[0].waypoint.name, "001");
    EXPECT_EQ(walk.points[1].waypoint.name, "002");
    EXPECT_EQ(walk.points[0].waypoint.height, 12.5);
    EXPECT_EQ(walk.points[0].waypoint.time->milliseconds, kMay1);
    for (const gps::RoutePoint& point : walk.points) {
        const bool atTrackPoint = std::any_of(segment.points.begin(), segment.points.end(), [&](const gps::TrackPoint& p) {
            return p.latitude == point.waypoint.latitude && p.longitude == point.waypoint.longitude;
        });
        EXPECT_TRUE(atTrackPoint) << point.waypoint.name;
    }
    EXPECT_EQ(walk.points.back().waypoint.longitude, segment.points.back().longitude);
    EXPECT_EQ(RoutePointNames(data.routes[2]), (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_EQ(report.routesMade, 2u);
}

TEST(RoutesToTracks, EachRouteATrackThroughItsPointsAndLegs) {
    gps::Route route;
    route.name = "R";
    route.colour = gps::kColourRed;
    route.points = {MakeRoutePoint("A", 0, 0, {{0, 1}, {0, 2}}), MakeRoutePoint("B", 0, 3)};
    route.points[1].waypoint.comment = "the end";
    gps::Data data;
    data.routes.push_back(route);
    data.tracks.push_back(MakeTrack("kept", {Walk(0, 0, 1, 2)}));
    Options options;
    options.routesToTracks = true;
    const Report report = Apply(options, data);
    EXPECT_TRUE(data.routes.empty());
    ASSERT_EQ(data.tracks.size(), 2u);
    const gps::Track& track = data.tracks[1];
    EXPECT_EQ(track.name, "R");
    EXPECT_EQ(track.colour, gps::kColourRed);
    ASSERT_EQ(track.segments.size(), 1u);
    EXPECT_EQ(track.segments[0].points.size(), 4u);
    EXPECT_EQ(DetailNames(track.segments[0]), (std::vector<std::string>{"A", "", "", "B"}));
    EXPECT_EQ(track.segments[0].DetailOf(3)->comment, "the end");
    EXPECT_EQ(report.tracksMade, 1u);
}

TEST(TracksAndRoutes, BothWaysAtOnceSwapThem) {
    gps::Data data;
    data.routes.push_back(gps::Route{"route", "", {}, {MakeRoutePoint("A", 0, 0), MakeRoutePoint("B", 0, 1)}});
    data.tracks.push_back(MakeTrack("track", {Walk(0, 0, 1, 2)}));
    Options options;
    options.routesToTracks = true;
    options.tracksToRoutes = 50;
    (void)Apply(options, data);
    ASSERT_EQ(data.routes.size(), 1u);
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.routes[0].name, "track");
    EXPECT_EQ(data.tracks[0].name, "route");
}

TEST(Merge, InOrderWithEachWaypointOnce) {
    gps::Data first;
    first.facts.creator = "first";
    first.waypoints = {MakeWaypoint("HOME", 25.0, 121.5), MakeWaypoint("SHOP", 25.1, 121.6)};
    first.tracks.push_back(MakeTrack("one", {Walk(0, 0, 1, 3)}));
    gps::Data second;
    second.facts.creator = "second";
    // HOME again, as another format rounds it; SHOP elsewhere is another shop.
    second.waypoints = {MakeWaypoint("HOME", 25.0000004, 121.4999996), MakeWaypoint("SHOP", 25.2, 121.6),
                        MakeWaypoint("PARK", 25.3, 121.7)};
    second.tracks.push_back(MakeTrack("two", {Walk(0, 0, 1, 4)}));
    second.routes.push_back(gps::Route{"r", "", {}, {MakeRoutePoint("A", 0, 0)}});
    gps::transforms::MergeReport report;
    const gps::Data merged = gps::transforms::Merge({first, second}, &report);
    EXPECT_EQ(merged.facts.creator, "first");
    ASSERT_EQ(merged.waypoints.size(), 4u);
    EXPECT_EQ(merged.waypoints[0].latitude, 25.0);  // the first one met
    EXPECT_EQ(merged.waypoints[2].latitude, 25.2);
    ASSERT_EQ(merged.tracks.size(), 2u);
    EXPECT_EQ(merged.tracks[0].name, "one");
    EXPECT_EQ(merged.tracks[1].name, "two");
    EXPECT_EQ(report, (gps::transforms::MergeReport{2, 4, 1, 1, 2, 7}));
}

TEST(Stage, CropGoesBeforeSimplifyAndSimplifyBeforeRoutes) {
    gps::Data data;
    gps::TrackSegment segment;
    for (size_t i = 0; i < 200; ++i) {
        segment.points.push_back(Point(0.001 * static_cast<double>(i % 7), 0.001 * static_cast<double>(i)));
    }
    data.tracks.push_back(MakeTrack("T", {segment}));
    Options options;
    options.crop = gps::transforms::Box{-1, 0.0995, 1, 1};  // the last 100 points
    options.simplifyCount = 30;
    options.tracksToRoutes = 20;
    const Report report = Apply(options, data);
    EXPECT_EQ(report.pointsRemoved, 100u);
    EXPECT_EQ(report.pointsBeforeSimplify, 100u);
    EXPECT_LE(report.pointsAfterSimplify, 30u);
    EXPECT_GT(report.pointsAfterSimplify, 20u);
    ASSERT_EQ(data.routes.size(), 1u);
    EXPECT_LE(data.routes[0].points.size(), 20u);
    EXPECT_EQ(data.routes[0].points[0].waypoint.longitude, 0.001 * 100);
}

TEST(Stage, NothingAskedLeavesTheDataAsItIs) {
    gps::Data data;
    data.tracks.push_back(MakeTrack("T", {Walk(0, 0, 1, 3, kMay1)}));
    const gps::Data before = data;
    EXPECT_TRUE(Options{}.Empty());
    EXPECT_EQ(Apply(Options{}, data), Report{});
    EXPECT_EQ(data, before);
}
