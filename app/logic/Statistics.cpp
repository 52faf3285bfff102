/*
 * Computes the figures of a line in one pass over its points, segment by segment, and adds lines
 * up to the totals of a file. Tracks and routes are reduced to spans of points and meet in
 * StatisticsOfSegments, which feeds heights to a ClimbCounter and collects timed points for the
 * search of the fastest window. Both start afresh with each segment, so neither climbs nor speeds
 * reach across a gap. An empty optional means that the line has no such data, which is kept apart
 * from a measured zero up to the file's total.
 */
#include "app/logic/Statistics.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

namespace stats {
namespace {

// Negative when the second time is the earlier one; the callers rely on the sign to notice a clock
// that stepped back.
double SecondsBetween(gps::Instant from, gps::Instant to) {
    return static_cast<double>(to.milliseconds - from.milliseconds) / 1000.0;
}

// Ascent and descent of one segment's heights with hysteresis: a run up or down is
// taken only once it has gone kClimbThreshold beyond the last turning point, and from
// then on every new extreme of the run counts. Each counted run is a rise from a
// trough to a peak, which the raw rises between them cover, so the ascent never
// exceeds their sum.
class ClimbCounter {
public:
    // The reference is the first height until a direction is known, then the latest extreme of the
    // current run. For 100, 103, 106, 104, 108, 102 the rise to 106 counts 6, the dip to 104 is
    // ignored, 108 adds 2, and the fall to 102 turns the run with 6 down: ascent 8, descent 6.
    void Add(double height) {
        if (!reference_) {
            reference_ = height;
            return;
        }
        double change = height - *reference_;
        switch (direction_) {
        case Direction::Up:
            // Within a run even a small new extreme counts. A dip below the threshold has not
            // moved the reference, so climbing back out of it is not counted twice.
            if (change > 0) {
                ascent_ += change;
                reference_ = height;
            } else if (-change >= kClimbThreshold) {
                direction_ = Direction::Down;
                // The change is negative here, so subtracting it makes the descent grow.
                descent_ -= change;
                reference_ = height;
            }
            break;
        case Direction::Down:
            if (change < 0) {
                descent_ -= change;
                reference_ = height;
            } else if (change >= kClimbThreshold) {
                direction_ = Direction::Up;
                ascent_ += change;
                reference_ = height;
            }
            break;
        // Before the first run both directions are measured from the first height, and smaller
        // changes leave the reference where it is.
        case Direction::None:
            if (change >= kClimbThreshold) {
                direction_ = Direction::Up;
                ascent_ += change;
                reference_ = height;
            } else if (-change >= kClimbThreshold) {
                direction_ = Direction::Down;
                descent_ -= change;
                reference_ = height;
            }
            break;
        }
    }
    double Ascent() const { return ascent_; }
    double Descent() const { return descent_; }

private:
    enum class Direction { None, Up, Down };
    Direction direction_ = Direction::None;
    std::optional<double> reference_;
    double ascent_ = 0;
    double descent_ = 0;
};

// A timed point of a segment, with the distance from the segment's start.
struct TimedPoint {
    gps::Instant time;
    double distance;
};

// The fastest window of at least kSpeedWindow seconds among the timed points of one
// stretch (points whose times never step back or pause), or none when the stretch is
// shorter.
std::optional<double> FastestWindow(std::span<const TimedPoint> stretch) {
    std::optional<double> fastest;
    size_t end = 0;
    for (size_t first = 0; first < stretch.size(); ++first) {
        // The end is carried over from one start to the next: as times do not step back, a later
        // start cannot have an earlier end. This keeps the search linear in the number of points.
        end = std::max(end, first + 1);
        while (end < stretch.size() && SecondsBetween(stretch[first].time, stretch[end].time) < kSpeedWindow) ++end;
        // What is left is shorter than the window, and later starts have even less, so the search
        // is over.
        if (end >= stretch.size()) break;
        // Divides by the real length of the window: with points at 0, 4, 9 and 12 s the first
        // window ends at 12 and is divided by 12, not 10. That length is at least kSpeedWindow, so
        // never zero.
        double speed = (stretch[end].distance - stretch[first].distance) /
                       SecondsBetween(stretch[first].time, stretch[end].time);
        if (!fastest || speed > *fastest) fastest = speed;
    }
    return fastest;
}

// The fastest window of the timed points of a segment; a window never spans a pause
// or a step back in time.
std::optional<double> FastestStretch(const std::vector<TimedPoint>& timed) {
    std::optional<double> fastest;
    size_t stretchStart = 0;
    // Runs one step past the last point, so that the end of the list closes the last stretch like
    // any other break. An empty list never enters the loop.
    for (size_t index = 1; index <= timed.size(); ++index) {
        bool breaks = index == timed.size();
        if (!breaks) {
            double step = SecondsBetween(timed[index - 1].time, timed[index].time);
            // Two points with the same time do not break a stretch; only a step back or an
            // interval above the limit does.
            breaks = step < 0 || step > kPauseLimit;
        }
        if (!breaks) continue;
        // Covers the points from stretchStart up to but not including index. For times 0, 5, 12,
        // 400 and 410 s the step of 388 s gives the stretches 0 to 12 and 400 to 410.
        std::span<const TimedPoint> stretch(timed.data() + stretchStart, index - stretchStart);
        std::optional<double> speed = FastestWindow(stretch);
        if (speed && (!fastest || *speed > *fastest)) fastest = speed;
        stretchStart = index;
    }
    return fastest;
}

// The total stays empty until a first value arrives, so that absent data does not turn into 0.
void AddOptionalSum(std::optional<double>& total, std::optional<double> value) {
    if (value) total = total.value_or(0) + *value;
}

void KeepLowest(std::optional<double>& kept, std::optional<double> value) {
    if (value && (!kept || *value < *kept)) kept = value;
}

void KeepHighest(std::optional<double>& kept, std::optional<double> value) {
    if (value && (!kept || *value > *kept)) kept = value;
}

}  // namespace

double GeodesicLength(double latitude1, double longitude1, double latitude2, double longitude2) {
    double metres = 0;
    // Takes degrees, latitude first, and gives the length in metres through its last argument.
    GeographicLib::Geodesic::WGS84().Inverse(latitude1, longitude1, latitude2, longitude2, metres);
    return metres;
}

void ExtendBounds(std::optional<Bounds>& bounds, double latitude, double longitude) {
    if (!bounds) {
        // The order is south, west, north, east: the first position is both corners at once.
        bounds = Bounds{latitude, longitude, latitude, longitude};
        return;
    }
    bounds->south = std::min(bounds->south, latitude);
    bounds->north = std::max(bounds->north, latitude);
    bounds->west = std::min(bounds->west, longitude);
    bounds->east = std::max(bounds->east, longitude);
}

void ChannelStatistics::Add(double value) {
    // The first value is taken as it is, since the initial 0 is no measurement and would win over
    // negative values. The count must therefore be raised last.
    maximum = count == 0 ? value : std::max(maximum, value);
    sum += value;
    ++count;
}

void ChannelStatistics::Add(const ChannelStatistics& other) {
    // An empty channel's maximum of 0 must not enter the comparison.
    if (!other.Recorded()) return;
    maximum = count == 0 ? other.maximum : std::max(maximum, other.maximum);
    // Sums and counts are joined rather than averages, so each point weighs the same: 10 points at
    // 100 and 30 at 140 give 5200/40 = 130, not 120.
    sum += other.sum;
    count += other.count;
}

std::optional<double> LineStatistics::AverageMovingSpeed() const {
    // Moving time can be present and still 0, when the line has times but no interval counted as
    // movement.
    if (!movingTime || *movingTime <= 0) return std::nullopt;
    return movingDistance / *movingTime;
}

LineStatistics StatisticsOfSegments(const Segments& segments) {
    LineStatistics result;
    bool anyHeight = false;
    std::vector<TimedPoint> timed;
    for (std::span<const gps::TrackPoint> segment : segments) {
        ++result.segments;
        result.points += segment.size();
        // A new counter for each segment, so that the difference in height across a gap is neither
        // ascent nor descent.
        ClimbCounter climb;
        timed.clear();
        double segmentDistance = 0;
        // The last timed point, for the interval that ends at the next one.
        std::optional<TimedPoint> lastTimed;
        for (size_t index = 0; index < segment.size(); ++index) {
            const gps::TrackPoint& point = segment[index];
            if (index > 0) {
                const gps::TrackPoint& previous = segment[index - 1];
                segmentDistance +=
                    GeodesicLength(previous.latitude, previous.longitude, point.latitude, point.longitude);
            }
            ExtendBounds(result.bounds, point.latitude, point.longitude);
            if (std::optional<double> height = point.Height()) {
                anyHeight = true;
                climb.Add(*height);
                KeepLowest(result.lowest, height);
                KeepHighest(result.highest, height);
            }
            if (std::optional<gps::Instant> time = point.Time()) {
                // Earliest and latest: a device whose clock stepped back still spans them.
                if (!result.start || *time < *result.start) result.start = time;
                if (!result.end || *time > *result.end) result.end = time;
                // From the first time on, moving time is 0 rather than absent, even if no interval
                // ever counts.
                if (!result.movingTime) result.movingTime = 0.0;
                if (lastTimed) {
                    double seconds = SecondsBetween(lastTimed->time, *time);
                    // The distance runs on through points without a time, so the interval between
                    // two timed points includes the way through those in between.
                    double metres = segmentDistance - lastTimed->distance;
                    // The test for positive seconds has to come before the division. In 60 s, 100
                    // m make 1.67 m/s and count as moving; 10 m make 0.17 m/s and do not.
                    if (seconds > 0 && seconds <= kPauseLimit && metres / seconds > kMovingSpeed) {
                        *result.movingTime += seconds;
                        result.movingDistance += metres;
                    }
                }
                // Moves on even when the interval did not count, so that after a pause or a step
                // back the next interval starts from here.
                lastTimed = TimedPoint{*time, segmentDistance};
                timed.push_back(*lastTimed);
            }
            if (std::optional<uint32_t> beats = point.HeartRate()) result.heartRate.Add(*beats);
            if (std::optional<double> cadence = point.Cadence()) result.cadence.Add(*cadence);
            if (std::optional<uint32_t> watts = point.Power()) result.power.Add(*watts);
        }
        result.distance += segmentDistance;
        // The flag holds for the whole line: once a height was seen, a later segment without
        // heights adds 0.
        if (anyHeight) {
            result.ascent = result.ascent.value_or(0) + climb.Ascent();
            result.descent = result.descent.value_or(0) + climb.Descent();
        }
        // Has to wait until the segment's points are all collected, because a window can end at
        // the last one.
        KeepHighest(result.maxSpeed, FastestStretch(timed));
    }
    if (result.start && result.end) result.duration = SecondsBetween(*result.start, *result.end);
    return result;
}

LineStatistics StatisticsOfTrack(const gps::Track& track) {
    Segments segments;
    segments.reserve(track.segments.size());
    for (const gps::TrackSegment& segment : track.segments) segments.emplace_back(segment.points);
    return StatisticsOfSegments(segments);
}

std::vector<gps::TrackPoint> RoutePath(const gps::Route& route) {
    std::vector<gps::TrackPoint> path;
    path.reserve(route.points.size() + route.LegPointCount());
    for (const gps::RoutePoint& routePoint : route.points) {
        gps::TrackPoint& point = path.emplace_back(routePoint.waypoint.latitude, routePoint.waypoint.longitude);
        // Only position and height are taken over. A waypoint's time is left behind, which is why
        // a route gets no duration, moving time or maximum speed. The reference is last used here,
        // before the leg points are appended to the same vector.
        point.SetHeight(routePoint.waypoint.height);
        for (const gps::LegPoint& leg : routePoint.legPoints) {
            path.emplace_back(leg.latitude, leg.longitude).SetHeight(leg.height);
        }
    }
    return path;
}

LineStatistics StatisticsOfRoute(const gps::Route& route) {
    std::vector<gps::TrackPoint> path = RoutePath(route);
    LineStatistics result = StatisticsOfSegments({std::span<const gps::TrackPoint>(path)});
    // Replaces the count of the whole path: 3 route points with 40 leg points between them are
    // reported as 3, though the distance follows all 43.
    result.points = route.points.size();
    return result;
}

void AddTo(LineStatistics& total, const LineStatistics& line) {
    total.points += line.points;
    total.segments += line.segments;
    total.distance += line.distance;
    if (line.start && (!total.start || *line.start < *total.start)) total.start = line.start;
    if (line.end && (!total.end || *line.end > *total.end)) total.end = line.end;
    // Summed, not taken from start to end: lines from 8 to 9 and from 10 to 11 o'clock give a
    // total from 8 to 11 with a duration of 2 hours.
    AddOptionalSum(total.duration, line.duration);
    AddOptionalSum(total.movingTime, line.movingTime);
    total.movingDistance += line.movingDistance;
    AddOptionalSum(total.ascent, line.ascent);
    AddOptionalSum(total.descent, line.descent);
    KeepLowest(total.lowest, line.lowest);
    KeepHighest(total.highest, line.highest);
    KeepHighest(total.maxSpeed, line.maxSpeed);
    total.heartRate.Add(line.heartRate);
    total.cadence.Add(line.cadence);
    total.power.Add(line.power);
    if (line.bounds) {
        // Two opposite corners are enough to take in the whole box.
        ExtendBounds(total.bounds, line.bounds->south, line.bounds->west);
        ExtendBounds(total.bounds, line.bounds->north, line.bounds->east);
    }
}

FileStatistics StatisticsOfFile(const gps::Data& data) {
    FileStatistics result;
    result.waypoints = data.waypoints.size();
    for (const gps::Track& track : data.tracks) {
        result.tracks.push_back(StatisticsOfTrack(track));
        AddTo(result.total, result.tracks.back());
    }
    for (const gps::Route& route : data.routes) {
        result.routes.push_back(StatisticsOfRoute(route));
        AddTo(result.total, result.routes.back());
    }
    for (const gps::Waypoint& waypoint : data.waypoints) {
        // Waypoints widen the bounds and nothing else, so a file with waypoints alone still has
        // bounds but no distance or times.
        ExtendBounds(result.total.bounds, waypoint.latitude, waypoint.longitude);
    }
    return result;
}

}  // namespace stats
