#include "core/transforms/TimeShift.h"

namespace gps::transforms {
namespace {

void Shift(std::optional<Instant>& time, int64_t milliseconds, Report& report) {
    if (!time) return;
    time->milliseconds += milliseconds;
    ++report.timesShifted;
}

}  // namespace

void ShiftTimes(int64_t milliseconds, Data& data, Report& report) {
    Shift(data.facts.time, milliseconds, report);
    for (Waypoint& waypoint : data.waypoints) Shift(waypoint.time, milliseconds, report);
    for (Route& route : data.routes) {
        for (RoutePoint& point : route.points) Shift(point.waypoint.time, milliseconds, report);
    }
    for (Track& track : data.tracks) {
        for (TrackSegment& segment : track.segments) {
            for (TrackPoint& point : segment.points) {
                std::optional<Instant> time = point.Time();
                if (!time) continue;
                Shift(time, milliseconds, report);
                point.SetTime(time);
            }
        }
    }
}

}  // namespace gps::transforms
