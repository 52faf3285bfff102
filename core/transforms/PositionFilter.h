// What crop and privacy share: taking away every position a test picks, from the
// waypoints, the routes (their points and leg points) and the tracks (cut into
// segments where points went).
#pragma once

#include <cstddef>
#include <functional>

#include "core/GpsData.h"

namespace gps::transforms {

struct PositionFilterCounts {
    size_t waypoints = 0;
    size_t routePoints = 0;
    size_t legPoints = 0;
    size_t trackPoints = 0;
    size_t segmentsAdded = 0;  // pieces of segments beyond one for each segment cut
    size_t routesEmptied = 0;  // routes and tracks with no point left, which go
    size_t tracksEmptied = 0;
};

// Removes every position for which remove(latitude, longitude) holds.
PositionFilterCounts RemovePositions(Data& data, const std::function<bool(double, double)>& remove);

}  // namespace gps::transforms
