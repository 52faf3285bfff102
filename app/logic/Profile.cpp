/*
 * Turns the segments of a track or route into parallel arrays with one entry per point, and picks
 * the point nearest to a position. Tracks and routes are both reduced to spans of points and go
 * through ProfileOfSegments, which appends to all arrays in the same step, so that one index means
 * the same point in each of them. FillSpeeds runs after each segment, since it needs that
 * segment's distances and times in place.
 */
#include "app/logic/Profile.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace stats {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The test is for presence, not for the number: an optional that holds 0 gives 0.0, and an empty
// one gives NaN.
double OrNone(const auto& value) { return value ? static_cast<double>(*value) : kNone; }

// The speed at each point without a recorded one, over the interval from the timed
// point before it to the timed point after it within its segment.
void FillSpeeds(Profile& profile, size_t first, size_t last) {
    std::vector<size_t> timed;
    for (size_t i = first; i < last; ++i) {
        if (!std::isnan(profile.seconds[i])) timed.push_back(i);
    }
    for (size_t k = 0; k < timed.size(); ++k) {
        size_t at = timed[k];
        if (!std::isnan(profile.speed[at])) continue;
        // At either end of the list the point stands in for its missing neighbour. With 0, 30 and
        // 80 m at 0, 10 and 20 s the speeds are 30/10 = 3, 80/20 = 4 and 50/10 = 5 m/s. A lone
        // timed point gets an interval of 0 and stays NaN.
        size_t before = timed[k > 0 ? k - 1 : k];
        size_t after = timed[k + 1 < timed.size() ? k + 1 : k];
        double seconds = profile.seconds[after] - profile.seconds[before];
        // Keeps out a division by zero and a clock that stepped back. The limit applies to the
        // whole span: between two steps of 200 s the middle point sees 400 s and gets no speed.
        if (seconds > 0 && seconds <= kPauseLimit) {
            profile.speed[at] = (profile.distance[after] - profile.distance[before]) / seconds;
        }
    }
}

}  // namespace

const std::vector<double>& Profile::Values(Series series) const {
    switch (series) {
    case Series::Height: return height;
    case Series::HeartRate: return heartRate;
    case Series::Speed: return speed;
    case Series::Cadence: return cadence;
    case Series::Power: return power;
    }
    // Reached only by a value outside the enumerators.
    return height;
}

bool Profile::Has(Series series) const {
    for (double value : Values(series)) {
        if (!std::isnan(value)) return true;
    }
    return false;
}

bool Profile::HasTimes() const {
    for (double value : seconds) {
        if (!std::isnan(value)) return true;
    }
    return false;
}

Profile ProfileOfSegments(const Segments& segments) {
    Profile profile;
    size_t count = 0;
    for (std::span<const gps::TrackPoint> segment : segments) count += segment.size();
    for (std::vector<double>* series : {&profile.latitude, &profile.longitude, &profile.distance, &profile.seconds,
                                        &profile.height, &profile.heartRate, &profile.speed, &profile.cadence,
                                        &profile.power}) {
        series->reserve(count);
    }
    // The first time met in line order, shared by all segments. It need not be the earliest, so
    // seconds can be negative after a clock stepped back.
    std::optional<gps::Instant> origin;
    double distance = 0;
    for (std::span<const gps::TrackPoint> segment : segments) {
        size_t first = profile.Size();
        for (size_t i = 0; i < segment.size(); ++i) {
            const gps::TrackPoint& point = segment[i];
            // No length is added across the gap between two segments.
            if (i > 0) {
                distance += GeodesicLength(segment[i - 1].latitude, segment[i - 1].longitude, point.latitude,
                                           point.longitude);
            }
            profile.latitude.push_back(point.latitude);
            profile.longitude.push_back(point.longitude);
            profile.distance.push_back(distance);
            std::optional<gps::Instant> time = point.Time();
            if (time && !origin) origin = time;
            profile.seconds.push_back(time ? static_cast<double>(time->milliseconds - origin->milliseconds) / 1000.0
                                           : kNone);
            profile.height.push_back(OrNone(point.Height()));
            profile.heartRate.push_back(OrNone(point.HeartRate()));
            profile.speed.push_back(OrNone(point.Speed()));
            profile.cadence.push_back(OrNone(point.Cadence()));
            profile.power.push_back(OrNone(point.Power()));
        }
        FillSpeeds(profile, first, profile.Size());
    }
    return profile;
}

Profile ProfileOfTrack(const gps::Track& track) {
    Segments segments;
    for (const gps::TrackSegment& segment : track.segments) segments.emplace_back(segment.points);
    return ProfileOfSegments(segments);
}

Profile ProfileOfRoute(const gps::Route& route) {
    std::vector<gps::TrackPoint> path = RoutePath(route);
    // The span only views path, so path has to be a named local that lives until the call returns.
    return ProfileOfSegments({std::span<const gps::TrackPoint>(path)});
}

size_t NearestPoint(const Profile& profile, double latitude, double longitude) {
    size_t nearest = profile.Size();
    double best = std::numeric_limits<double>::infinity();
    // A degree of longitude shortens with the cosine of the latitude: at 60 degrees north, 2
    // degrees east weigh as much as 1 degree north.
    double shrink = std::cos(latitude * std::numbers::pi / 180.0);
    for (size_t i = 0; i < profile.Size(); ++i) {
        double north = profile.latitude[i] - latitude;
        // The remainder takes the short way round the 180 degree meridian: from 179.5 to -179.5
        // the difference of -359 becomes 1.
        double east = std::remainder(profile.longitude[i] - longitude, 360.0) * shrink;
        double squared = north * north + east * east;
        // Of equally near points the first wins, and a NaN distance never compares as less.
        if (squared < best) {
            best = squared;
            nearest = i;
        }
    }
    return nearest;
}

}  // namespace stats
