#include "core/transforms/Crop.h"

#include "core/transforms/PositionFilter.h"

namespace gps::transforms {

bool Inside(const Box& box, double latitude, double longitude) {
    if (latitude < box.south || latitude > box.north) return false;
    if (box.west <= box.east) return longitude >= box.west && longitude <= box.east;
    return longitude >= box.west || longitude <= box.east;
}

void Crop(const Box& box, Data& data, Report& report) {
    const PositionFilterCounts counts =
        RemovePositions(data, [&box](double latitude, double longitude) { return !Inside(box, latitude, longitude); });
    report.croppedWaypoints += counts.waypoints;
    report.croppedRoutePoints += counts.routePoints;
    report.croppedTrackPoints += counts.trackPoints;
    report.waypointsRemoved += counts.waypoints;
    report.routePointsRemoved += counts.routePoints;
    report.pointsRemoved += counts.trackPoints;
    report.segmentsAdded += counts.segmentsAdded;
    report.routesRemoved += counts.routesEmptied;
    report.tracksRemoved += counts.tracksEmptied;
}

}  // namespace gps::transforms
