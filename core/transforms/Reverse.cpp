/*
 * Turns routes and tracks round in place, with the leg points of a route moved to the point their
 * leg now starts from.
 */
#include "core/transforms/Reverse.h"

#include <algorithm>

namespace gps::transforms {

void ReverseRoute(Route& route) {
    std::vector<RoutePoint>& points = route.points;
    if (points.empty()) return;
    // Leg i (stored on point i) belongs after reversal to the old point i + 1.
    for (size_t i = points.size() - 1; i > 0; --i) {
        // Going from the back, each leg list is moved on before its own slot is overwritten. In A,
        // B, C the leg A to B goes to B, which precedes A afterwards.
        points[i].legPoints = std::move(points[i - 1].legPoints);
        std::reverse(points[i].legPoints.begin(), points[i].legPoints.end());
    }
    points[0].legPoints.clear();
    std::reverse(points.begin(), points.end());
}

void ReverseTrack(Track& track) {
    std::reverse(track.segments.begin(), track.segments.end());
    for (TrackSegment& segment : track.segments) segment.Reverse();
}

void ReverseLines(Data& data, Report& report) {
    for (Route& route : data.routes) ReverseRoute(route);
    for (Track& track : data.tracks) ReverseTrack(track);
    report.linesReversed += data.routes.size() + data.tracks.size();
}

}  // namespace gps::transforms
