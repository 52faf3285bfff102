/*
 * Makes routes out of tracks and tracks out of routes. RouteFromTrack joins all segments into one
 * line, thins it with SimplifyLine and numbers the points that stay; TrackFromRoute writes route
 * points and leg points into a single segment. ConvertLines builds all new lines from the
 * untouched data first and only then replaces the lists.
 */
#include "core/transforms/RouteConversion.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/transforms/LineSimplifier.h"

namespace gps::transforms {
namespace {

// Numbers of at least three digits, all of one width, so that names sort as they run.
std::string PointName(size_t number, size_t count) {
    // Each digit of the count beyond three widens the names: with 999 points the first is "001",
    // with 1000 it is "0001".
    int width = 3;
    for (size_t rest = count / 1000; rest > 0; rest /= 10) ++width;
    char text[32];
    std::snprintf(text, sizeof text, "%0*zu", width, number);
    return text;
}

}  // namespace

Route RouteFromTrack(const Track& track, size_t maxPoints) {
    Route route;
    route.name = track.name;
    route.colour = track.colour;
    // The three lists run in parallel, one entry for each track point across all segments, so an
    // index in line.keep fits each of them. The pointers refer into track, which must not change
    // meanwhile.
    std::vector<const TrackPoint*> points;
    std::vector<const TrackPointDetail*> details;
    std::vector<GroundPosition> positions;
    for (const TrackSegment& segment : track.segments) {
        for (size_t i = 0; i < segment.points.size(); ++i) {
            points.push_back(&segment.points[i]);
            details.push_back(segment.DetailOf(i));
            positions.push_back({segment.points[i].latitude, segment.points[i].longitude});
        }
    }
    // A limit below 2 is raised to 2, as the ends are kept anyway. No distance limit is given, so
    // the point count alone decides.
    const SimplifiedLine line = SimplifyLine(positions, {}, SimplifyLimits{std::max<size_t>(maxPoints, 2), {}});
    for (size_t i = 0; i < points.size(); ++i) {
        if (!line.keep[i]) continue;
        RoutePoint routePoint;
        Waypoint& waypoint = routePoint.waypoint;
        // The number is the place in the new route, not in the track, and line.kept fixes the
        // width for all names.
        waypoint.name = PointName(route.points.size() + 1, line.kept);
        waypoint.latitude = points[i]->latitude;
        waypoint.longitude = points[i]->longitude;
        waypoint.height = points[i]->Height();
        waypoint.time = points[i]->Time();
        if (const TrackPointDetail* detail = details[i]) {
            waypoint.comment = detail->comment;
            waypoint.description = detail->description;
        }
        route.points.push_back(std::move(routePoint));
    }
    return route;
}

Track TrackFromRoute(const Route& route) {
    Track track;
    track.name = route.name;
    track.colour = route.colour;
    TrackSegment segment;
    for (const RoutePoint& routePoint : route.points) {
        const Waypoint& waypoint = routePoint.waypoint;
        TrackPoint point(waypoint.latitude, waypoint.longitude);
        point.SetHeight(waypoint.height);
        point.SetTime(waypoint.time);
        TrackPointDetail detail;
        // Taken before the point is pushed, so it is the index that point will get. Leg points
        // count too: after a first point with two leg points, the next detail has index 3.
        detail.index = segment.points.size();
        detail.name = waypoint.name;
        detail.comment = waypoint.comment;
        detail.description = waypoint.description;
        detail.source = waypoint.source;
        detail.type = waypoint.type;
        detail.symbolText = waypoint.symbolText;
        detail.links = waypoint.links;
        detail.fixQuality = waypoint.fixQuality;
        // An otherwise empty detail with the same index, so the comparison tells whether the
        // waypoint brought anything beyond position, height and time. Without the index, every
        // point but the first would seem to have a detail.
        TrackPointDetail bare;
        bare.index = detail.index;
        if (detail != bare) segment.details.push_back(std::move(detail));
        segment.points.push_back(point);
        for (const LegPoint& leg : routePoint.legPoints) {
            TrackPoint legPoint(leg.latitude, leg.longitude);
            legPoint.SetHeight(leg.height);
            segment.points.push_back(legPoint);
        }
    }
    // A route without points becomes a track without segments, not one with an empty segment.
    if (!segment.points.empty()) track.segments.push_back(std::move(segment));
    return track;
}

void ConvertLines(const Options& options, Data& data, Report& report) {
    // Both lists are made before data is touched; otherwise, with both options on, freshly made
    // routes would be turned back into tracks.
    std::vector<Route> madeRoutes;
    std::vector<Track> madeTracks;
    if (options.tracksToRoutes) {
        for (const Track& track : data.tracks) {
            if (track.PointCount() > 0) madeRoutes.push_back(RouteFromTrack(track, *options.tracksToRoutes));
        }
        report.routesMade += madeRoutes.size();
    }
    if (options.routesToTracks) {
        for (const Route& route : data.routes) madeTracks.push_back(TrackFromRoute(route));
        report.tracksMade += madeTracks.size();
    }
    // Lines the data had that were not asked to change stay, before the made ones.
    if (options.tracksToRoutes) {
        // With both options on, the old routes have already become tracks, so they go before the
        // made ones come in. With one option on, the target list keeps its old lines and the
        // source list is cleared at the end.
        if (options.routesToTracks) data.routes.clear();
        std::move(madeRoutes.begin(), madeRoutes.end(), std::back_inserter(data.routes));
    }
    if (options.routesToTracks) {
        if (options.tracksToRoutes) data.tracks.clear();
        std::move(madeTracks.begin(), madeTracks.end(), std::back_inserter(data.tracks));
    }
    if (options.tracksToRoutes && !options.routesToTracks) data.tracks.clear();
    if (options.routesToTracks && !options.tracksToRoutes) data.routes.clear();
}

}  // namespace gps::transforms
