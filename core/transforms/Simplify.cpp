#include "core/transforms/Simplify.h"

#include <algorithm>

#include "core/transforms/RouteEdit.h"

namespace gps::transforms {

LineChange SimplifyTrack(Track& track, const SimplifyLimits& limits) {
    LineChange change;
    std::vector<GroundPosition> positions;
    positions.reserve(track.PointCount());
    std::vector<size_t> segmentEnds;
    for (const TrackSegment& segment : track.segments) {
        if (segment.points.empty()) continue;
        segmentEnds.push_back(positions.size());
        for (const TrackPoint& point : segment.points) positions.push_back({point.latitude, point.longitude});
        segmentEnds.push_back(positions.size() - 1);
    }
    change.before = change.after = positions.size();
    if (limits.maxPoints && segmentEnds.size() > std::max<size_t>(*limits.maxPoints, 2)) segmentEnds.clear();
    const SimplifiedLine line = SimplifyLine(positions, segmentEnds, limits);
    if (line.kept == positions.size()) return change;
    size_t offset = 0;
    for (TrackSegment& segment : track.segments) {
        const size_t size = segment.points.size();
        segment.SelectPoints(std::vector<bool>(line.keep.begin() + static_cast<std::ptrdiff_t>(offset),
                                               line.keep.begin() + static_cast<std::ptrdiff_t>(offset + size)));
        offset += size;
    }
    std::erase_if(track.segments, [](const TrackSegment& segment) { return segment.points.empty(); });
    change.after = line.kept;
    change.largestDeviationMetres = line.largestDeviationMetres;
    return change;
}

LineChange SimplifyRoute(Route& route, const SimplifyLimits& limits) {
    LineChange change;
    std::vector<GroundPosition> positions;
    positions.reserve(route.points.size());
    for (const RoutePoint& point : route.points) positions.push_back({point.waypoint.latitude, point.waypoint.longitude});
    change.before = change.after = positions.size();
    const SimplifiedLine line = SimplifyLine(positions, {}, limits);
    if (line.kept == positions.size()) return change;
    // A straight leg dropped stays a straight leg; a routed one keeps following the road.
    const DroppedRoutePoints dropped =
        route.LegPointCount() > 0 ? DroppedRoutePoints::BecomeLegPoints : DroppedRoutePoints::Vanish;
    (void)SelectRoutePoints(route, line.keep, dropped);
    change.after = line.kept;
    change.largestDeviationMetres = line.largestDeviationMetres;
    return change;
}

void SimplifyLines(const SimplifyLimits& limits, Data& data, Report& report) {
    auto count = [&report](const LineChange& change) {
        report.pointsBeforeSimplify += change.before;
        report.pointsAfterSimplify += change.after;
        if (change.after < change.before) ++report.linesSimplified;
        report.simplifyLargestDeviationMetres =
            std::max(report.simplifyLargestDeviationMetres, change.largestDeviationMetres);
    };
    for (Track& track : data.tracks) count(SimplifyTrack(track, limits));
    for (Route& route : data.routes) count(SimplifyRoute(route, limits));
}

}  // namespace gps::transforms
