// only, crop and privacy: what goes, what stays, and tracks cut where points went.
#include <gtest/gtest.h>

#include "core/transforms/Crop.h"
#include "core/transforms/Privacy.h"
#include "core/transforms/Transforms.h"
#include "transforms/TransformFixtures.h"

using namespace transformtest;
using gps::transforms::Apply;
using gps::transforms::Box;
using gps::transforms::Circle;
using gps::transforms::Options;
using gps::transforms::Report;

namespace {

// Three waypoints, a route of four points (its second leg routed) and a track of ten
// points along the equator at longitudes 0.0 .. 0.9.
gps::Data Sample() {
    gps::Data data;
    data.waypoints = {MakeWaypoint("A", 0, 0.05), MakeWaypoint("B", 0, 0.45), MakeWaypoint("C", 1, 1)};
    gps::Route route;
    route.name = "R";
    route.points = {MakeRoutePoint("R1", 0, 0.0), MakeRoutePoint("R2", 0, 0.3, {{0, 0.4}, {0, 0.5}}),
                    MakeRoutePoint("R3", 0, 0.6), MakeRoutePoint("R4", 0, 0.9)};
    data.routes.push_back(route);
    gps::TrackSegment segment = Walk(0, 0, 0.1, 10);
    Name(segment, 0, "start");
    Name(segment, 4, "four");
    Name(segment, 8, "eight");
    data.tracks.push_back(MakeTrack("T", {segment}));
    return data;
}

std::vector<std::string> RoutePointNames(const gps::Route& route) {
    std::vector<std::string> names;
    for (const gps::RoutePoint& point : route.points) names.push_back(point.waypoint.name);
    return names;
}

}  // namespace

TEST(Only, KeepsTheKindsAskedFor) {
    struct Case {
        const char* name;
        bool waypoints, routes, tracks;
        size_t removedWaypoints, removedRoutes, removedTracks;
    };
    for (const Case& c : {Case{"tracks", false, false, true, 3, 1, 0}, Case{"waypoints,routes", true, true, false, 0, 0, 1},
                          Case{"all", true, true, true, 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        gps::Data data = Sample();
        Options options;
        options.keepWaypoints = c.waypoints;
        options.keepRoutes = c.routes;
        options.keepTracks = c.tracks;
        const Report report = Apply(options, data);
        EXPECT_EQ(data.waypoints.size(), c.waypoints ? 3u : 0u);
        EXPECT_EQ(data.routes.size(), c.routes ? 1u : 0u);
        EXPECT_EQ(data.tracks.size(), c.tracks ? 1u : 0u);
        EXPECT_EQ(report.waypointsRemoved, c.removedWaypoints);
        EXPECT_EQ(report.routesRemoved, c.removedRoutes);
        EXPECT_EQ(report.tracksRemoved, c.removedTracks);
    }
}

TEST(Crop, KeepsWhatLiesInsideAndCutsTheTrackWhereItLeftTheBox) {
    gps::Data data = Sample();
    Options options;
    // Longitudes 0.15 .. 0.75, with a hole cut by privacy later: here only the box.
    options.crop = Box{-0.5, 0.15, 0.5, 0.75};
    const Report report = Apply(options, data);

    ASSERT_EQ(data.waypoints.size(), 1u);
    EXPECT_EQ(data.waypoints[0].name, "B");
    EXPECT_EQ(RoutePointNames(data.routes[0]), (std::vector<std::string>{"R2", "R3"}));
    // The leg from R2 to R3 stays; R3 is last now and has no leg.
    EXPECT_EQ(data.routes[0].points[0].legPoints.size(), 2u);
    EXPECT_TRUE(data.routes[0].points[1].legPoints.empty());
    ASSERT_EQ(data.tracks[0].segments.size(), 1u);
    EXPECT_EQ(data.tracks[0].segments[0].points.size(), 6u);  // 0.2 .. 0.7
    EXPECT_EQ(DetailNames(data.tracks[0].segments[0]), (std::vector<std::string>{"", "", "four", "", "", ""}));
    EXPECT_EQ(report.croppedTrackPoints, 4u);
    EXPECT_EQ(report.croppedRoutePoints, 2u);
    EXPECT_EQ(report.croppedWaypoints, 2u);
    EXPECT_EQ(report.pointsRemoved, 4u);
    EXPECT_EQ(report.segmentsAdded, 0u);
}

TEST(Crop, ATrackThatLeavesAndComesBackBecomesSegments) {
    gps::Data data;
    // Out along the equator and back north of the box, then in again.
    gps::TrackSegment segment = Walk(0, 0, 0.1, 4);                    // in
    for (gps::TrackPoint point : Walk(2, 0.3, -0.1, 3).points) segment.points.push_back(point);  // out
    for (gps::TrackPoint point : Walk(0, 0.0, 0.1, 2).points) segment.points.push_back(point);   // in
    Name(segment, 8, "back");
    data.tracks.push_back(MakeTrack("T", {segment}));
    Options options;
    options.crop = Box{-1, -1, 1, 1};
    const Report report = Apply(options, data);
    ASSERT_EQ(data.tracks[0].segments.size(), 2u);
    EXPECT_EQ(data.tracks[0].segments[0].points.size(), 4u);
    EXPECT_EQ(data.tracks[0].segments[1].points.size(), 2u);
    EXPECT_EQ(DetailNames(data.tracks[0].segments[1]), (std::vector<std::string>{"", "back"}));
    EXPECT_EQ(report.segmentsAdded, 1u);
    EXPECT_EQ(report.pointsRemoved, 3u);
}

TEST(Crop, ALineWhollyOutsideGoesAndABoxMayCrossTheAntimeridian) {
    gps::Data data;
    data.tracks.push_back(MakeTrack("east", {Walk(0, 179.8, 0.1, 2)}));   // 179.8, 179.9
    data.tracks.push_back(MakeTrack("west", {Walk(0, -179.9, 0.1, 2)}));  // -179.9, -179.8
    data.tracks.push_back(MakeTrack("far", {Walk(0, 10, 0.1, 3)}));
    data.tracks.push_back(MakeTrack("empty", {}));
    Options options;
    options.crop = Box{-1, 179.85, 1, -179.85};
    const Report report = Apply(options, data);
    ASSERT_EQ(data.tracks.size(), 3u);
    EXPECT_EQ(data.tracks[0].PointCount(), 1u);
    EXPECT_EQ(data.tracks[1].PointCount(), 1u);
    EXPECT_EQ(data.tracks[2].name, "empty");  // nothing to take from it
    EXPECT_EQ(report.tracksRemoved, 1u);
    EXPECT_EQ(report.pointsRemoved, 5u);
}

TEST(Privacy, RemovesEverythingWithinTheCirclesAndSplitsTheTrack) {
    gps::Data data = Sample();
    Options options;
    // 0.1 degrees of longitude at the equator are 11,132 m on the ellipsoid: a circle
    // of 12 km round 0.45 takes 0.35 .. 0.55; one of 1 km round (1, 1) takes C.
    options.privacy = {Circle{0, 0.45, 12000}, Circle{1, 1, 1000}};
    const Report report = Apply(options, data);

    ASSERT_EQ(data.waypoints.size(), 1u);
    EXPECT_EQ(data.waypoints[0].name, "A");
    ASSERT_EQ(data.tracks[0].segments.size(), 2u);
    EXPECT_EQ(data.tracks[0].segments[0].points.size(), 4u);  // 0.0 .. 0.3
    EXPECT_EQ(data.tracks[0].segments[1].points.size(), 4u);  // 0.6 .. 0.9
    EXPECT_EQ(DetailNames(data.tracks[0].segments[1]), (std::vector<std::string>{"", "", "eight", ""}));
    // Every route point stays (0.3 and 0.6 lie outside); the leg points at 0.4 and
    // 0.5 lay inside and went.
    EXPECT_EQ(data.routes[0].points.size(), 4u);
    EXPECT_EQ(data.routes[0].LegPointCount(), 0u);
    EXPECT_EQ(report.privacyTrackPoints, 2u);
    EXPECT_EQ(report.privacyWaypoints, 2u);
    EXPECT_EQ(report.privacyRoutePoints, 0u);
    EXPECT_EQ(report.segmentsAdded, 1u);
}

TEST(Privacy, DistancesAreGeodesic) {
    // One degree of latitude at 45 degrees is 111,132 m on WGS84 (a sphere says 111,195).
    EXPECT_TRUE(gps::transforms::Within(Circle{44.5, 7, 111140}, 45.5, 7));
    EXPECT_FALSE(gps::transforms::Within(Circle{44.5, 7, 111120}, 45.5, 7));
    EXPECT_TRUE(gps::transforms::Within(Circle{0, 179.99, 2300}, 0, -179.99));
}
