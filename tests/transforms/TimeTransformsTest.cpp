// Time shift and splitting tracks by day and by gap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/transforms/Transforms.h"
#include "transforms/TransformFixtures.h"

using namespace transformtest;
using gps::transforms::Apply;
using gps::transforms::Options;
using gps::transforms::Report;
using gps::transforms::SplitRule;

namespace {

// Sets TZ for one test and puts the old one back.
class LocalZone {
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not outlive a change to the environment. tzset then makes the C library take up the new
    // zone.
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Runs however the test ends, also on an early return from a failed ASSERT, so the zone
    // doesn't reach later tests in the same process.
    ~LocalZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty means TZ was not set at all, which differs from TZ set to an empty string; the first
    // is restored with unsetenv, the second with setenv.
    std::optional<std::string> old_;
};

std::vector<std::string> TrackNames(const gps::Data& data) {
    std::vector<std::string> names;
    for (const gps::Track& track : data.tracks) names.push_back(track.name);
    return names;
}

// Counts are summed over a track's segments and stand in the same order as TrackNames, so the two
// lists can be read side by side.
std::vector<size_t> PointCounts(const gps::Data& data) {
    std::vector<size_t> counts;
    for (const gps::Track& track : data.tracks) counts.push_back(track.PointCount());
    return counts;
}

}  // namespace

TEST(TimeShift, MovesEveryTimeOfTheFile) {
    gps::Data data;
    data.facts.time = gps::Instant{kMay1};
    data.waypoints.push_back(MakeWaypoint("W", 0, 0));
    data.waypoints[0].time = gps::Instant{kMay1 + 5};
    data.waypoints.push_back(MakeWaypoint("untimed", 0, 0));
    gps::Route route;
    route.points = {MakeRoutePoint("R", 0, 0)};
    route.points[0].waypoint.time = gps::Instant{kMay1};
    data.routes.push_back(route);
    gps::TrackSegment segment = Walk(0, 0, 0.1, 3, kMay1);
    // The middle point loses its time, so the shift has to leave it without one rather than make
    // one up.
    segment.points[1].SetTime(std::nullopt);
    data.tracks.push_back(MakeTrack("T", {segment}));

    Options options;
    // The shift of -3,600,500 ms goes backwards and isn't a whole number of seconds, so a lost
    // sign or rounding to seconds would show.
    options.timeShiftMilliseconds = -kHour - 500;
    const Report report = Apply(options, data);
    const int64_t shift = -kHour - 500;
    EXPECT_EQ(data.facts.time->milliseconds, kMay1 + shift);
    EXPECT_EQ(data.waypoints[0].time->milliseconds, kMay1 + 5 + shift);
    EXPECT_FALSE(data.waypoints[1].time);
    EXPECT_EQ(data.routes[0].points[0].waypoint.time->milliseconds, kMay1 + shift);
    const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
    EXPECT_EQ(points[0].Time()->milliseconds, kMay1 + shift);
    EXPECT_FALSE(points[1].Time());
    EXPECT_EQ(points[2].Time()->milliseconds, kMay1 + 2 * kMinute + shift);
    // The five are the file's own time, one waypoint, one route point and two track points; the
    // untimed waypoint and track point don't count.
    EXPECT_EQ(report.timesShifted, 5u);
}

TEST(SplitTracks, ByDayOfTheLocalTimeZone) {
    // Two hours either side of midnight, in Taipei (UTC+8): 16:00 UTC is midnight there.
    LocalZone zone("Asia/Taipei");
    gps::Data data;
    gps::TrackSegment first = Walk(0, 0, 0.001, 120, kMay1 + 14 * kHour);   // 22:00 .. 23:59 local
    gps::TrackSegment second = Walk(0, 1, 0.001, 121, kMay1 + 16 * kHour);  // 00:00 .. 02:00 on May 2
    Name(second, 0, "midnight");
    // A point without a time stays with the day before it.
    second.points.insert(second.points.begin(), Point(0, 0.9));
    // Details find their point by index. The untimed point put in at the front moves the others up
    // by one, and without this step "midnight" would name that point instead.
    for (gps::TrackPointDetail& detail : second.details) ++detail.index;
    data.tracks.push_back(MakeTrack("ACTIVE LOG", {first, second}));
    data.tracks.push_back(MakeTrack("one day", {Walk(0, 0, 0.1, 5, kMay1)}));

    Options options;
    options.split = SplitRule::Day;
    const Report report = Apply(options, data);
    EXPECT_EQ(TrackNames(data),
              (std::vector<std::string>{"ACTIVE LOG 2026-05-01", "ACTIVE LOG 2026-05-02", "one day"}));
    // The first day has its 120 points and the untimed one, the second the 121 from midnight on.
    // "one day" runs from 08:00 to 08:04 local time, so it stays whole and keeps its name.
    EXPECT_EQ(PointCounts(data), (std::vector<size_t>{121, 121, 5}));
    // The first day keeps both of its segments' parts: the first whole, one untimed point.
    EXPECT_EQ(data.tracks[0].segments.size(), 2u);
    // In the new track the midnight point comes first, so its detail's index must have gone from 1
    // back to 0.
    EXPECT_EQ(DetailNames(data.tracks[1].segments[0])[0], "midnight");
    EXPECT_EQ(report.tracksSplit, 1u);
    // Only the pieces of tracks that were split are counted, so "one day" is left out.
    EXPECT_EQ(report.tracksAfterSplit, 2u);
}

TEST(SplitTracks, ByGapNamesThePiecesInTurn) {
    gps::Data data;
    gps::TrackSegment segment = Walk(0, 0, 0.001, 10, kMay1);  // a minute apart
    // 20 minutes, then 31 minutes, then 30 minutes: two gaps of more than 30.
    int64_t time = kMay1 + 9 * kMinute;
    // The steps of 31 and 45 minutes cut, while the one of exactly 30 doesn't. That leaves 10 + 1
    // points, then 3 (after 31, 30 and 1), then 1.
    for (int64_t step : {20, 31, 30, 1, 45}) {
        time += step * kMinute;
        segment.points.push_back(Point(1, 1, time));
    }
    data.tracks.push_back(MakeTrack("ACTIVE LOG", {segment}));
    Options options;
    options.split = SplitRule::Gap;
    options.splitGapMinutes = 30;
    const Report report = Apply(options, data);
    EXPECT_EQ(TrackNames(data), (std::vector<std::string>{"ACTIVE LOG", "ACTIVE LOG (2)", "ACTIVE LOG (3)"}));
    EXPECT_EQ(PointCounts(data), (std::vector<size_t>{11, 3, 1}));
    EXPECT_EQ(report.tracksSplit, 1u);
    EXPECT_EQ(report.tracksAfterSplit, 3u);
}

// Shifted by 30 minutes, the points run from 23:30 to 00:29, 30 on each side of midnight.
// Splitting first would find a single day and leave one track.
TEST(Stage, TimesMoveBeforeDaysAreToldApart) {
    LocalZone zone("UTC");
    gps::Data data;
    data.tracks.push_back(MakeTrack("T", {Walk(0, 0, 0.001, 60, kMay1 + 23 * kHour)}));  // 23:00 .. 23:59
    Options options;
    options.split = SplitRule::Day;
    options.timeShiftMilliseconds = 30 * kMinute;
    (void)Apply(options, data);
    EXPECT_EQ(TrackNames(data), (std::vector<std::string>{"T 2026-05-01", "T 2026-05-02"}));
    EXPECT_EQ(PointCounts(data), (std::vector<size_t>{30, 30}));
}
