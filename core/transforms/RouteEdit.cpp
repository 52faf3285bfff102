#include "core/transforms/RouteEdit.h"

namespace gps::transforms {

size_t SelectRoutePoints(Route& route, const std::vector<bool>& keep, DroppedRoutePoints dropped) {
    std::vector<RoutePoint> kept;
    kept.reserve(route.points.size());
    size_t removed = 0;
    for (size_t i = 0; i < route.points.size(); ++i) {
        RoutePoint& point = route.points[i];
        if (i < keep.size() && keep[i]) {
            kept.push_back(std::move(point));
            continue;
        }
        ++removed;
        // Before the first kept point there is no leg to carry the way on.
        if (kept.empty()) continue;
        std::vector<LegPoint>& leg = kept.back().legPoints;
        if (dropped == DroppedRoutePoints::BecomeLegPoints) {
            leg.push_back(LegPoint{point.waypoint.latitude, point.waypoint.longitude, point.waypoint.height});
        }
        leg.insert(leg.end(), point.legPoints.begin(), point.legPoints.end());
    }
    // The last point has no leg: the way ended there.
    if (!kept.empty()) kept.back().legPoints.clear();
    route.points = std::move(kept);
    return removed;
}

}  // namespace gps::transforms
