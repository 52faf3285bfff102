/*
 * Checks how a track's points become parallel series of distance, height, speed and time, with one
 * index running on through all segments.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/logic/Profile.h"

namespace {

TEST(Profile, DistanceRunsOnAcrossSegmentsWithoutTheGap) {
    gps::Track track;
    track.segments.resize(2);
    track.segments[0].points = {gps::TrackPoint(0, 0), gps::TrackPoint(1, 0)};
    track.segments[1].points = {gps::TrackPoint(0, 10), gps::TrackPoint(0, 11)};
    track.segments[0].points[1].SetHeight(120);
    stats::Profile profile = stats::ProfileOfTrack(track);
    ASSERT_EQ(profile.Size(), 4u);
    // One degree of latitude from the equator; the last step below is one degree of longitude
    // along it.
    EXPECT_NEAR(profile.distance[1], 110574.389, 0.001);
    EXPECT_EQ(profile.distance[2], profile.distance[1]);  // the jump between segments adds nothing
    EXPECT_NEAR(profile.distance[3], 110574.389 + 111319.491, 0.01);
    // A missing height is NaN, not 0, and needs isnan because NaN equals nothing, itself included.
    EXPECT_TRUE(std::isnan(profile.height[0]));
    EXPECT_EQ(profile.height[1], 120);
    EXPECT_TRUE(profile.Has(stats::Series::Height));
    EXPECT_FALSE(profile.Has(stats::Series::HeartRate));
    EXPECT_FALSE(profile.HasTimes());
    // The final distance is the statistics' distance.
    EXPECT_DOUBLE_EQ(profile.distance.back(), stats::StatisticsOfTrack(track).distance);
}

TEST(Profile, SpeedIsRecordedOrFromNeighbouringTimesAndTimesCountFromTheStart) {
    gps::Track track;
    track.segments.resize(1);
    for (int i = 0; i < 3; ++i) {
        gps::TrackPoint& point = track.segments[0].points.emplace_back(i * 0.001, 0);
        point.SetTime(gps::Instant::FromSeconds(5000 + 10 * i));
    }
    // Only the last point records a speed, so the others must get theirs from times.
    ASSERT_TRUE(track.segments[0].points[2].SetSpeed(7.5));
    stats::Profile profile = stats::ProfileOfTrack(track);
    EXPECT_EQ(profile.seconds[0], 0);
    EXPECT_EQ(profile.seconds[2], 20);
    // The middle point spans both neighbours: about 221 m in 20 s, or 11.06 m/s.
    EXPECT_NEAR(profile.speed[1], profile.distance[2] / 20, 1e-9);
    EXPECT_DOUBLE_EQ(profile.speed[2], 7.5);
    // Latitude 0.00095 is 0.00005 from point 1 but 0.00095 from point 0.
    EXPECT_EQ(stats::NearestPoint(profile, 0.00095, 0.0001), 1u);
}

}  // namespace
