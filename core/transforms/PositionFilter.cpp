/*
 * Removes the positions a test picks from all waypoints, routes and tracks, and counts what went.
 * Waypoints and leg points are simply erased, route points go through SelectRoutePoints, and track
 * segments are cut into the runs that remain. Routes and tracks are dropped once this leaves them
 * no points. The three filters share one counts object, which RemovePositions returns.
 */
#include "core/transforms/PositionFilter.h"

#include <algorithm>

#include "core/transforms/RouteEdit.h"

namespace gps::transforms {
namespace {

void FilterWaypoints(std::vector<Waypoint>& waypoints, const std::function<bool(double, double)>& remove,
                     PositionFilterCounts& counts) {
    const size_t before = waypoints.size();
    std::erase_if(waypoints, [&](const Waypoint& waypoint) { return remove(waypoint.latitude, waypoint.longitude); });
    counts.waypoints += before - waypoints.size();
}

void FilterRoutes(std::vector<Route>& routes, const std::function<bool(double, double)>& remove,
                  PositionFilterCounts& counts) {
    for (Route& route : routes) {
        std::vector<bool> keep(route.points.size());
        for (size_t i = 0; i < route.points.size(); ++i) {
            RoutePoint& point = route.points[i];
            // The test is only noted here; the points are taken out together after the loop, so
            // the indexes in keep stay in step with route.points.
            keep[i] = !remove(point.waypoint.latitude, point.waypoint.longitude);
            const size_t legBefore = point.legPoints.size();
            std::erase_if(point.legPoints, [&](const LegPoint& leg) { return remove(leg.latitude, leg.longitude); });
            counts.legPoints += legBefore - point.legPoints.size();
        }
        counts.routePoints += SelectRoutePoints(route, keep, DroppedRoutePoints::Vanish);
    }
    const size_t before = routes.size();
    std::erase_if(routes, [](const Route& route) { return route.points.empty(); });
    counts.routesEmptied += before - routes.size();
}

// The runs of kept points of a segment, each a segment of its own.
void CutSegment(const TrackSegment& segment, const std::function<bool(double, double)>& remove,
                std::vector<TrackSegment>& into, PositionFilterCounts& counts) {
    size_t runs = 0;
    size_t runStart = 0;
    bool inRun = false;
    // Runs one step past the last point, where kept is false, so that a run reaching the end of
    // the segment is closed like any other. The bounds check comes first in each condition and
    // keeps that step from reading a point.
    for (size_t i = 0; i <= segment.points.size(); ++i) {
        const bool kept = i < segment.points.size() && !remove(segment.points[i].latitude, segment.points[i].longitude);
        if (i < segment.points.size() && !kept) ++counts.trackPoints;
        if (kept && !inRun) {
            runStart = i;
            inRun = true;
        } else if (!kept && inRun) {
            into.push_back(segment.Slice(runStart, i));
            inRun = false;
            ++runs;
        }
    }
    // The first run stands for the segment itself. Five points with the third removed give runs of
    // two and two, so one segment is added; a segment only shortened at an end adds none.
    if (runs > 1) counts.segmentsAdded += runs - 1;
}

void FilterTracks(std::vector<Track>& tracks, const std::function<bool(double, double)>& remove,
                  PositionFilterCounts& counts) {
    std::vector<Track> kept;
    kept.reserve(tracks.size());
    for (Track& track : tracks) {
        // A track without points has nothing to take away: it stays as the source had it.
        if (track.PointCount() > 0) {
            std::vector<TrackSegment> segments;
            // A segment with nothing kept adds nothing to the list, so no empty segments remain in
            // a track that had points.
            for (const TrackSegment& segment : track.segments) CutSegment(segment, remove, segments, counts);
            track.segments = std::move(segments);
            if (track.segments.empty()) {
                ++counts.tracksEmptied;
                continue;
            }
        }
        kept.push_back(std::move(track));
    }
    // The kept tracks were moved into a new list in their old order, which replaces the one just
    // emptied by the moves.
    tracks = std::move(kept);
}

}  // namespace

PositionFilterCounts RemovePositions(Data& data, const std::function<bool(double, double)>& remove) {
    PositionFilterCounts counts;
    FilterWaypoints(data.waypoints, remove, counts);
    FilterRoutes(data.routes, remove, counts);
    FilterTracks(data.tracks, remove, counts);
    return counts;
}

}  // namespace gps::transforms
