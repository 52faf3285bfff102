// Simplify: counts, distances, details and legs kept right, and a quality never worse
// than the plain recursive filter at the same count.
#include <gtest/gtest.h>

#include <random>

#include "core/transforms/LineSimplifier.h"
#include "core/transforms/Simplify.h"
#include "core/transforms/Transforms.h"
#include "transforms/RealData.h"
#include "transforms/SimplifyYardstick.h"
#include "transforms/TransformFixtures.h"

using namespace transformtest;
using gps::transforms::Apply;
using gps::transforms::GroundPosition;
using gps::transforms::Options;
using gps::transforms::Report;
using gps::transforms::SimplifiedLine;
using gps::transforms::SimplifyLimits;
using gps::transforms::SimplifyLine;

namespace {

// Copies the coordinates index for index, so the keep flags SimplifyLine returns for these
// positions also fit the points they came from and the Radians of the yardstick.
std::vector<GroundPosition> Positions(const std::vector<gps::TrackPoint>& points) {
    std::vector<GroundPosition> positions;
    for (const gps::TrackPoint& point : points) positions.push_back({point.latitude, point.longitude});
    return positions;
}

// A wandering walk of about 10 m a step, seeded so that every run sees the same one.
std::vector<gps::TrackPoint> RandomWalk(size_t count, unsigned seed) {
    // The standard fixes the sequence mt19937 gives for a seed. The remainder taken below keeps
    // that, where a distribution class could give other numbers on another library.
    std::mt19937 random(seed);
    std::vector<gps::TrackPoint> points;
    double latitude = 47.0;
    double longitude = 8.0;
    double heading = 0;
    for (size_t i = 0; i < count; ++i) {
        points.push_back(Point(latitude, longitude));
        // The remainder runs from 0 to 2000, so the bracket runs from -1 to 1 and the heading
        // turns by at most 0.6 radians a step.
        heading += (static_cast<double>(random() % 2001) / 1000.0 - 1.0) * 0.6;
        // At latitude 47 a degree of longitude is about 0.68 of a degree of latitude, so the
        // larger factor for longitude keeps the step near 10 m in either direction.
        latitude += 0.00009 * std::cos(heading);
        longitude += 0.00013 * std::sin(heading);
    }
    return points;
}

// Simplifies the line to several counts and measures both results with LargestDeviation on the
// same radians, so the comparison doesn't rest on the transform's own figure. That figure is then
// checked against the measured one.
void ExpectNoWorseThanThePlainFilter(const std::vector<gps::TrackPoint>& points, const std::string& what) {
    const std::vector<Radians> radians = ToRadians(points);
    // The tree keeps a reference to radians, which must outlive it. It is built once, and
    // KeepAtMost searches it again for each count.
    const DouglasPeuckerTree plainFilter(radians);
    // The floor on kept points further down uses whole-number division: 3 of 4, 9 of 10, 22 of 25.
    for (size_t count : {4, 10, 25, 50, 100, 200}) {
        // With as many points allowed as there are, nothing has to go. A track of 100 points is
        // therefore compared at 4, 10, 25 and 50 only.
        if (count >= points.size()) continue;
        SCOPED_TRACE(what + " at " + std::to_string(count) + " points");
        const SimplifiedLine line = SimplifyLine(Positions(points), {}, SimplifyLimits{count, {}});
        // A failure here returns from this helper alone, so a caller's later tracks are still
        // compared.
        ASSERT_LE(line.kept, count);
        EXPECT_TRUE(line.keep.front() && line.keep.back());
        const double ours = LargestDeviation(radians, line.keep);
        const double plain = LargestDeviation(radians, plainFilter.KeepAtMost(count));
        EXPECT_LE(ours, plain + 1e-4) << "plain " << plain;
        EXPECT_NEAR(line.largestDeviationMetres, ours, 1e-4);  // a tenth of a millimetre
        // It uses the points it may: fewer only where one more would leave it worse.
        EXPECT_GE(line.kept, count * 9 / 10);
    }
}

}  // namespace

TEST(Simplify, NoWorseThanThePlainFilterOnConstructedTracks) {
    ExpectNoWorseThanThePlainFilter(RandomWalk(3000, 1), "random walk 1");
    ExpectNoWorseThanThePlainFilter(RandomWalk(3000, 2), "random walk 2");
    // A zigzag, where every point is a corner.
    std::vector<gps::TrackPoint> zigzag;
    // Latitude alternates between 0 and 0.0001 degrees, about 11 m, while longitude grows by the
    // same amount a point. With 500 points, all the counts of the helper apply.
    for (size_t i = 0; i < 500; ++i) zigzag.push_back(Point(i % 2 ? 0.0001 : 0, 0.0001 * static_cast<double>(i)));
    ExpectNoWorseThanThePlainFilter(zigzag, "zigzag");
}

TEST(Simplify, NoWorseThanThePlainFilterOnRealTracks) {
    size_t tracks = 0;
    // A file that can't be read is passed over, and so is a track under 100 points.
    for (const char* file : {"more/gdb-sample.gdb", "more/gb_google_ext.kml", "more/gb_garmin-edge-800.fit",
                             "more/qms_Warisouderghem_course.fit", "more/fitparse_sample_mulitple_header.fit"}) {
        const std::optional<gps::Data> data = ReadRealData(file);
        if (!data) continue;
        for (const gps::Track& track : data->tracks) {
            if (track.PointCount() < 100) continue;
            ++tracks;
            // AllPoints joins the segments, so a break between two of them is measured as part of
            // one line.
            ExpectNoWorseThanThePlainFilter(AllPoints(track), std::string(file) + " " + track.name);
        }
    }
    // The skip applies only where no long track was read. Once one was, all five are expected, so
    // a set of files that lacks one of those tracks fails below.
    if (tracks == 0) GTEST_SKIP() << "no real files";
    EXPECT_EQ(tracks, 5u);
}

TEST(Simplify, ByDistanceKeepsEveryDroppedPointWithinIt) {
    const std::vector<gps::TrackPoint> points = RandomWalk(5000, 3);
    const std::vector<Radians> radians = ToRadians(points);
    const DouglasPeuckerTree plainFilter(radians);
    for (double metres : {1.0, 5.0, 20.0}) {
        SCOPED_TRACE(metres);
        // Only the distance is limited here; the empty first member leaves the count open, the
        // reverse of the limits used in the comparison by count.
        const SimplifiedLine line = SimplifyLine(Positions(points), {}, SimplifyLimits{{}, metres});
        EXPECT_LE(LargestDeviation(radians, line.keep), metres);
        // The same points the plain filter keeps at that distance.
        EXPECT_EQ(line.keep, plainFilter.Keep(metres));
        // Halving the points is asked for from 5 m up, not at 1 m, which is small against steps of
        // about 10 m.
        if (metres >= 5) {
            EXPECT_LT(line.kept, points.size() / 2);
        }
    }
}

TEST(Simplify, TracksKeepTheirSegmentsEndsAndDetails) {
    gps::TrackSegment first;
    first.points = RandomWalk(300, 4);
    gps::TrackSegment second;
    second.points = RandomWalk(300, 5);
    // Both ends and some inner points get names. The ends must survive, the inner ones may go, and
    // the loop below copes with either.
    for (size_t index : {0, 17, 150, 299}) Name(first, index, "first " + std::to_string(index));
    for (size_t index : {3, 298}) Name(second, index, "second " + std::to_string(index));
    // Apply changes data in place, so this untouched copy serves as the reference for points and
    // names.
    const gps::Track original = MakeTrack("T", {first, second});
    gps::Data data;
    data.tracks.push_back(original);

    Options options;
    // The count is for the whole track, not for each segment: 600 points in two segments come down
    // to 40 together, and the report counts them as one line.
    options.simplifyCount = 40;
    const Report report = Apply(options, data);
    const gps::Track& track = data.tracks[0];
    EXPECT_EQ(track.PointCount(), 40u);
    EXPECT_EQ(report.pointsBeforeSimplify, 600u);
    EXPECT_EQ(report.pointsAfterSimplify, 40u);
    EXPECT_EQ(report.linesSimplified, 1u);
    EXPECT_GT(report.simplifyLargestDeviationMetres, 0);
    ASSERT_EQ(track.segments.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        const gps::TrackSegment& before = original.segments[s];
        const gps::TrackSegment& after = track.segments[s];
        EXPECT_EQ(after.points.front(), before.points.front());
        EXPECT_EQ(after.points.back(), before.points.back());
        // Every kept point carries the name its point had, no other.
        size_t from = 0;
        // from only moves forward, so the kept points have to turn up in their old order. It gives
        // the old index of new point i, and the name is looked up under each index in its own
        // segment.
        for (size_t i = 0; i < after.points.size(); ++i) {
            while (!(before.points[from] == after.points[i])) ++from;
            const gps::TrackPointDetail* had = before.DetailOf(from);
            const gps::TrackPointDetail* has = after.DetailOf(i);
            // A point without a detail counts as having an empty name, so a lost name and a name
            // on the wrong point both show.
            EXPECT_EQ(had ? had->name : "", has ? has->name : "") << "segment " << s << " point " << i;
        }
    }
}

// Both ends of four segments would take 8 points, but only 6 are allowed. Just the first point of
// the first segment and the last point of the last are then required to stay.
TEST(Simplify, NoRoomForEverySegmentEndSimplifiesTheTrackAsOneLine) {
    std::vector<gps::TrackSegment> segments;
    for (int i = 0; i < 4; ++i) {
        segments.push_back(Walk(0, i, 0.1, 5));
        segments.back().points[2].latitude = 0.01 * (i + 1);  // a bend in each
    }
    gps::Track track = MakeTrack("T", segments);
    // The call returns the number of points dropped: 4 segments of 5 points make 20, less the 6
    // kept.
    EXPECT_EQ(gps::transforms::SimplifyTrackToCount(track, 6), 14u);
    EXPECT_EQ(track.PointCount(), 6u);
    EXPECT_EQ(track.segments.front().points.front(), segments.front().points.front());
    EXPECT_EQ(track.segments.back().points.back(), segments.back().points.back());
}

// In a routed route a dropped route point becomes a leg point, so the path still passes through
// it. A route with straight legs has no leg points and must gain none.
TEST(Simplify, ARoutedRouteStillRunsThroughTheRoutePointsItDrops) {
    for (bool routed : {true, false}) {
        SCOPED_TRACE(routed ? "routed" : "straight legs");
        gps::Route route;
        const std::vector<gps::TrackPoint> walk = RandomWalk(50, 6);
        for (size_t i = 0; i < walk.size(); ++i) {
            std::vector<std::pair<double, double>> leg;
            // The leg point lies 0.000001 degrees, about 0.1 m, north of its route point. A leg
            // belongs to the point it starts from, so the last point gets none.
            if (routed && i + 1 < walk.size()) leg.push_back({walk[i].latitude + 1e-6, walk[i].longitude});
            route.points.push_back(MakeRoutePoint("P" + std::to_string(i), walk[i].latitude, walk[i].longitude, leg));
        }
        gps::Data data;
        data.routes.push_back(route);
        Options options;
        options.simplifyCount = 5;
        const Report report = Apply(options, data);
        const gps::Route& simplified = data.routes[0];
        ASSERT_EQ(simplified.points.size(), 5u);
        EXPECT_EQ(simplified.points.front().waypoint.name, "P0");
        EXPECT_EQ(simplified.points.back().waypoint.name, "P49");
        EXPECT_TRUE(simplified.points.back().legPoints.empty());
        // 49 legs of one point each, and the 45 route points dropped.
        EXPECT_EQ(simplified.LegPointCount(), routed ? 49u + 45u : 0u);
        // The report counts route points only; the leg points, 94 in the routed case after
        // simplifying, don't enter into it.
        EXPECT_EQ(report.pointsBeforeSimplify, 50u);
        EXPECT_EQ(report.pointsAfterSimplify, 5u);
    }
}

TEST(Simplify, ToCountLeavesShortRunsAsTheyAre) {
    const std::vector<gps::TrackPoint> points = RandomWalk(10, 7);
    // A count equal to the size or above it gives the points back unchanged.
    EXPECT_EQ(gps::transforms::SimplifyToCount(points, 10), points);
    EXPECT_EQ(gps::transforms::SimplifyToCount(points, 50), points);
    const std::vector<gps::TrackPoint> three = gps::transforms::SimplifyToCount(points, 3);
    ASSERT_LE(three.size(), 3u);
    EXPECT_EQ(three.front(), points.front());
    EXPECT_EQ(three.back(), points.back());
    // A count below two still keeps both ends.
    EXPECT_EQ(gps::transforms::SimplifyToCount(points, 1).size(), 2u);
}
