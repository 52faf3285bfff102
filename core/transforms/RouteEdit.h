// Dropping points of a route while its legs stay true: the leg from a kept point runs
// on to the next kept point through the legs (and, where asked, the positions) of the
// points dropped between them.
#pragma once

#include <vector>

#include "core/GpsData.h"

namespace gps::transforms {

enum class DroppedRoutePoints {
    Vanish,        // their positions go (crop, privacy)
    BecomeLegPoints,  // the road still runs through them (simplify of a routed route)
};

// Keeps the route points whose keep[index] is true; returns how many went.
size_t SelectRoutePoints(Route& route, const std::vector<bool>& keep, DroppedRoutePoints dropped);

}  // namespace gps::transforms
