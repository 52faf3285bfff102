// What a person asks of a hike or a ride: how long, how high, how fast. Computed from
// the model for each track and route and for the whole file, in numbers (metres,
// seconds, metres per second); the front ends put them into words.
//
// The rules, which the README repeats for people:
// - Distance: the sum of the geodesic lengths on the WGS84 ellipsoid between
//   consecutive points of each segment; segments are not joined to each other.
// - Duration: from the earliest to the latest time of the line (of a file: the sum of
//   its lines' durations). Absent when no point has a time. A route is a plan: the
//   times of its points say when each waypoint was made, not when it was passed, so a
//   route has no times here.
// - Moving time: the sum of the intervals between consecutive timed points of a
//   segment that were covered faster than kMovingSpeed and lasted at most kPauseLimit;
//   average moving speed is the distance of those intervals over their time.
// - Maximum speed: the fastest stretch of at least kSpeedWindow within a segment,
//   never across an interval that is a pause, so that a single GPS jump between two
//   points a second apart does not count.
// - Ascent and descent: a change of height counts once the height has moved
//   kClimbThreshold from its last turning point (hysteresis), so that GPS noise does
//   not add up; the result never exceeds the raw sum of rises (or falls).
// - Heart rate, cadence and power: the mean and the maximum of the recorded values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/GpsData.h"

namespace stats {

inline constexpr double kMovingSpeed = 1.0 / 3.6;     // m/s: 1 km/h
inline constexpr double kPauseLimit = 300.0;          // seconds
inline constexpr double kSpeedWindow = 10.0;          // seconds
inline constexpr double kClimbThreshold = 5.0;        // metres

// The geodesic length in metres between two positions on the WGS84 ellipsoid.
double GeodesicLength(double latitude1, double longitude1, double latitude2, double longitude2);

struct Bounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    bool operator==(const Bounds&) const = default;
};

// A recorded channel: how many points carry it, their sum and their largest value.
struct ChannelStatistics {
    size_t count = 0;
    double sum = 0;
    double maximum = 0;

    bool Recorded() const { return count > 0; }
    double Average() const { return count > 0 ? sum / static_cast<double>(count) : 0; }
    void Add(double value);
    void Add(const ChannelStatistics& other);
};

struct LineStatistics {
    size_t points = 0;
    size_t segments = 0;
    double distance = 0;  // metres
    std::optional<gps::Instant> start;
    std::optional<gps::Instant> end;
    std::optional<double> duration;      // seconds
    std::optional<double> movingTime;    // seconds; absent without times
    double movingDistance = 0;           // metres covered in the moving time
    std::optional<double> ascent;        // metres; absent without heights
    std::optional<double> descent;
    std::optional<double> lowest;        // metres
    std::optional<double> highest;
    std::optional<double> maxSpeed;      // m/s
    ChannelStatistics heartRate;         // beats per minute
    ChannelStatistics cadence;           // per minute
    ChannelStatistics power;             // watts
    std::optional<Bounds> bounds;

    // Moving distance over moving time; absent without moving time.
    std::optional<double> AverageMovingSpeed() const;
};

// The points of a line, segment by segment.
using Segments = std::vector<std::span<const gps::TrackPoint>>;

// The statistics of a line made of these segments.
LineStatistics StatisticsOfSegments(const Segments& segments);
LineStatistics StatisticsOfTrack(const gps::Track& track);
// A route is one line through its points and the leg points between them; its point
// count is that of its route points.
LineStatistics StatisticsOfRoute(const gps::Route& route);

// The path a route takes: each route point (with its height) followed by its leg
// points.
std::vector<gps::TrackPoint> RoutePath(const gps::Route& route);

// Adds a line's statistics to a total: counts, distances, times, ascent and descent
// are summed; lowest, highest and maximum speed are the extremes; start is the
// earliest, end the latest; bounds are joined.
void AddTo(LineStatistics& total, const LineStatistics& line);

// Bounds joined with a position.
void ExtendBounds(std::optional<Bounds>& bounds, double latitude, double longitude);

struct FileStatistics {
    std::vector<LineStatistics> tracks;  // in file order
    std::vector<LineStatistics> routes;
    size_t waypoints = 0;
    // All tracks and routes together; its bounds take in the waypoints too.
    LineStatistics total;
};

FileStatistics StatisticsOfFile(const gps::Data& data);

}  // namespace stats
