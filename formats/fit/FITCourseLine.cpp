/*
 * Measures a course's line, settles the time of each of its points, and finds places and times
 * along it. The work goes in steps over one vector that the caller owns: LinePoint makes the
 * points, MeasureLine fills their distances, and SettleTimes may then derive times from those
 * distances. PlaceOnLine needs the distances, and TimeAtDistance needs distances and times, so
 * they come last. No state is kept between calls.
 */
#include "formats/fit/FITCourseLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/GPSFile.h"
#include "formats/fit/FITProtocol.h"

namespace fit {
namespace {

// 2000-01-01 00:00:00 UTC: where made-up times start when the source gives none.
constexpr int64_t kDefaultStartUnixSeconds = 946684800;
constexpr double kMillisecondsPerSecond = 1000;

constexpr double kEarthRadiusMetres = 6371008.8;  // the mean radius
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// About 111 195 m, the length of a degree of latitude on this sphere; a degree of longitude is
// this times the cosine of the latitude.
constexpr double kMetresPerDegree = kEarthRadiusMetres * kRadiansPerDegree;

// Metres east and north of an origin, on the plane that touches the Earth there;
// plenty for the length of one leg of a course.
struct PlanePoint {
    double east = 0;
    double north = 0;
};

// The difference in longitude is brought to the short way round first: from 179.9 to -179.9 it is
// -359.8, which becomes 0.2 degrees east. East is scaled by the cosine at the origin, so at 60
// degrees north a degree counts half.
PlanePoint ToPlane(double latitude, double longitude, double originLatitude, double originLongitude) {
    double east = longitude - originLongitude;
    if (east > 180) east -= 360;
    if (east < -180) east += 360;
    return {east * kMetresPerDegree * std::cos(originLatitude * kRadiansPerDegree),
            (latitude - originLatitude) * kMetresPerDegree};
}

}  // namespace

// The haversine formula. Longitudes need no wrapping here, as the squared sine of half the
// difference is the same for a difference of 359 degrees as for 1.
double DistanceMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
    double phi1 = latitude1 * kRadiansPerDegree;
    double phi2 = latitude2 * kRadiansPerDegree;
    double dPhi = phi2 - phi1;
    double dLambda = (longitude2 - longitude1) * kRadiansPerDegree;
    double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
               std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    // Rounding can lift the root a hair over 1 for opposite points of the globe, where asin would
    // give NaN; hence the cap.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

// A running sum from 0 at the first point. The distances never fall, which the binary search of
// TimeAtDistance relies on; a repeated position gets the same distance as the one before it.
void MeasureLine(std::vector<CourseLinePoint>& line) {
    double along = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0) {
            along += DistanceMetres(line[i - 1].latitude, line[i - 1].longitude, line[i].latitude, line[i].longitude);
        }
        line[i].distance = along;
    }
}

LinePlacement PlaceOnLine(const std::vector<CourseLinePoint>& line, double latitude, double longitude,
                          double withinMetres) {
    double south = line.front().latitude, north = south, west = line.front().longitude, east = west;
    for (const CourseLinePoint& point : line) {
        south = std::min(south, point.latitude);
        north = std::max(north, point.latitude);
        west = std::min(west, point.longitude);
        east = std::max(east, point.longitude);
    }
    // For 50 m this is about 0.00045 degrees.
    double marginLatitude = withinMetres / kMetresPerDegree;
    // A metre spans more degrees of longitude the further it is from the equator, so the margin is
    // taken at the box's outermost latitude. The cap at 89 degrees keeps the cosine from reaching
    // zero, by which the next step divides.
    double widest = std::max(std::abs(south), std::abs(north)) + marginLatitude;
    double cosine = std::cos(std::min(widest, 89.0) * kRadiansPerDegree);
    double marginLongitude = marginLatitude / cosine;
    // A course that crosses the 180th meridian has bounds of no use: everything is measured.
    bool crossesDateLine = east - west > 180;
    if (!crossesDateLine && (latitude < south - marginLatitude || latitude > north + marginLatitude ||
                             longitude < west - marginLongitude || longitude > east + marginLongitude)) {
        // Infinity is past whatever finite reach the caller compares it with.
        return {0, std::numeric_limits<double>::infinity()};
    }

    // Starting from the first point gives a line of a single point its answer, since the loop over
    // the legs then does not run.
    LinePlacement best{0, DistanceMetres(line.front().latitude, line.front().longitude, latitude, longitude)};
    for (size_t i = 1; i < line.size(); ++i) {
        const CourseLinePoint& a = line[i - 1];
        const CourseLinePoint& b = line[i];
        // Both are taken relative to a, so the dot product below projects the position straight
        // onto the leg.
        PlanePoint end = ToPlane(b.latitude, b.longitude, a.latitude, a.longitude);
        PlanePoint at = ToPlane(latitude, longitude, a.latitude, a.longitude);
        double lengthSquared = end.east * end.east + end.north * end.north;
        double fraction = 0;
        if (lengthSquared > 0) {
            // The share of the leg at the foot of the perpendicular, held to the leg's ends. With
            // a leg 100 m east and a position 30 m east and 40 m north, it is 3000 / 10000 = 0.3,
            // and the position lies 40 m away. A leg of no length keeps 0 and is measured to its
            // start.
            fraction = std::clamp((at.east * end.east + at.north * end.north) / lengthSquared, 0.0, 1.0);
        }
        double dEast = at.east - fraction * end.east;
        double dNorth = at.north - fraction * end.north;
        double away = std::sqrt(dEast * dEast + dNorth * dNorth);
        // On a tie the earlier leg stands.
        if (away < best.awayMetres) best = {a.distance + fraction * (b.distance - a.distance), away};
    }
    return best;
}

gps::Instant TimeAtDistance(const std::vector<CourseLinePoint>& line, double alongMetres) {
    // Finds the first point beyond the distance, so the one before it is at or short of it. Where
    // several points share a distance, as at a standstill, the last of them becomes a. Distances
    // at or past the end take the last point's time.
    auto after = std::upper_bound(line.begin(), line.end(), alongMetres,
                                  [](double along, const CourseLinePoint& point) { return along < point.distance; });
    if (after == line.begin()) return *line.front().time;
    if (after == line.end()) return *line.back().time;
    const CourseLinePoint& a = *(after - 1);
    const CourseLinePoint& b = *after;
    double span = b.distance - a.distance;
    double fraction = span > 0 ? (alongMetres - a.distance) / span : 0;
    int64_t from = a.time->milliseconds;
    int64_t to = b.time->milliseconds;
    // Linear between the two points: halfway from 10 000 ms to 20 000 ms gives 15 000 ms.
    return gps::Instant{from + static_cast<int64_t>(std::llround(fraction * static_cast<double>(to - from)))};
}

}  // namespace fit

namespace fit {

// A point of the course made from a position of the source; positions a file cannot
// hold are left out (NaN) or brought into range.
std::optional<CourseLinePoint> LinePoint(double latitude, double longitude, std::optional<double> height) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    CourseLinePoint point;
    point.latitude = std::clamp(latitude, -90.0, 90.0);
    // Brings the longitude into -180 to 180: 190 becomes -170.
    point.longitude = std::remainder(longitude, 360.0);
    point.height = height;
    return point;
}

// The distances must be measured before this, as made-up times are derived from them. Afterwards
// each point has a time that DateTimeOf accepts, so callers may dereference it unchecked.
void SettleTimes(std::vector<CourseLinePoint>& line, std::optional<gps::Instant> fileTime, CGPSFile& notes) {
    bool usable = true;
    uint64_t outOfRange = 0;
    int64_t previous = INT64_MIN;
    for (const CourseLinePoint& point : line) {
        std::optional<uint32_t> seconds = point.time ? DateTimeOf(*point.time) : std::nullopt;
        if (point.time && !seconds) ++outOfRange;
        // Equal times pass, since several points may fall in one second. One missing, unfit or
        // backward time is enough to have the times of the whole line replaced.
        if (!seconds || *seconds < previous) usable = false;
        if (seconds) previous = *seconds;
    }
    if (usable || line.empty()) return;
    notes.NoteLoss(LossKind::TimesOutOfRange, outOfRange);
    notes.NoteLoss(LossKind::MadeUpTimes, line.size());
    gps::Instant start = gps::Instant::FromSeconds(kDefaultStartUnixSeconds);
    // The first point's time serves as the start even where later ones were the trouble, provided
    // the file can hold it.
    if (line.front().time && DateTimeOf(*line.front().time)) {
        start = *line.front().time;
    } else if (fileTime && DateTimeOf(*fileTime)) {
        start = *fileTime;
    }
    for (CourseLinePoint& point : line) {
        // At 20 km/h, 1000 m takes 180 s, so that point lies 180 000 ms after the start.
        double seconds = point.distance / kSteadySpeedMetresPerSecond;
        point.time =
            gps::Instant{start.milliseconds + static_cast<int64_t>(std::llround(seconds * kMillisecondsPerSecond))};
        // A course long enough to run past the last count the file holds ends there.
        if (!DateTimeOf(*point.time)) point.time = gps::Instant::FromSeconds(kEpochUnixSeconds + kInvalidTime - 1);
    }
}

}  // namespace fit
