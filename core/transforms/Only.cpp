/*
 * Empties the waypoint, route or track list whose keep flag is off, adding its size to the report
 * first, since clearing loses the count.
 */
#include "core/transforms/Only.h"

namespace gps::transforms {

void KeepOnly(const Options& options, Data& data, Report& report) {
    if (!options.keepWaypoints) {
        report.waypointsRemoved += data.waypoints.size();
        data.waypoints.clear();
    }
    if (!options.keepRoutes) {
        report.routesRemoved += data.routes.size();
        data.routes.clear();
    }
    if (!options.keepTracks) {
        report.tracksRemoved += data.tracks.size();
        data.tracks.clear();
    }
}

}  // namespace gps::transforms
