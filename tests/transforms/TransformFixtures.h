// Small readable pieces of model data for the transform tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/GpsData.h"

namespace transformtest {

// 2026-05-01 00:00:00 UTC, in milliseconds.
inline constexpr int64_t kMay1 = 1777593600000;
inline constexpr int64_t kMinute = 60'000;
inline constexpr int64_t kHour = 60 * kMinute;

inline gps::TrackPoint Point(double latitude, double longitude, std::optional<int64_t> time = std::nullopt) {
    gps::TrackPoint point(latitude, longitude);
    if (time) point.SetTime(gps::Instant{*time});
    return point;
}

// A segment of points along a parallel, one every step degrees of longitude starting
// at longitude, each a minute after the one before from start (or without times).
inline gps::TrackSegment Walk(double latitude, double longitude, double step, size_t count,
                              std::optional<int64_t> start = std::nullopt) {
    gps::TrackSegment segment;
    for (size_t i = 0; i < count; ++i) {
        std::optional<int64_t> time;
        if (start) time = *start + static_cast<int64_t>(i) * kMinute;
        segment.points.push_back(Point(latitude, longitude + step * static_cast<double>(i), time));
    }
    return segment;
}

// Names the point at index of segment, as a GPX file may.
inline void Name(gps::TrackSegment& segment, size_t index, const std::string& name) {
    gps::TrackPointDetail detail;
    detail.index = index;
    detail.name = name;
    auto at = segment.details.begin();
    while (at != segment.details.end() && at->index < index) ++at;
    segment.details.insert(at, detail);
}

inline gps::Track MakeTrack(const std::string& name, std::vector<gps::TrackSegment> segments) {
    gps::Track track;
    track.name = name;
    track.segments = std::move(segments);
    return track;
}

inline gps::Waypoint MakeWaypoint(const std::string& name, double latitude, double longitude) {
    gps::Waypoint waypoint;
    waypoint.name = name;
    waypoint.latitude = latitude;
    waypoint.longitude = longitude;
    return waypoint;
}

// A route point with the leg to the next one through (latitude, longitude) pairs.
inline gps::RoutePoint MakeRoutePoint(const std::string& name, double latitude, double longitude,
                                      const std::vector<std::pair<double, double>>& leg = {}) {
    gps::RoutePoint point{MakeWaypoint(name, latitude, longitude), {}};
    for (const auto& [legLatitude, legLongitude] : leg) {
        gps::LegPoint legPoint;
        legPoint.latitude = legLatitude;
        legPoint.longitude = legLongitude;
        point.legPoints.push_back(legPoint);
    }
    return point;
}

// Every point's detail name in order, "" for a point without one: shows that details
// stayed with their points.
inline std::vector<std::string> DetailNames(const gps::TrackSegment& segment) {
    std::vector<std::string> names;
    for (size_t i = 0; i < segment.points.size(); ++i) {
        const gps::TrackPointDetail* detail = segment.DetailOf(i);
        names.push_back(detail ? detail->name : "");
    }
    return names;
}

}  // namespace transformtest
