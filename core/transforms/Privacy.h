// Takes away everything within circles round places a person keeps to themselves.
#pragma once

#include "core/transforms/Transforms.h"

namespace gps::transforms {

// Whether a position lies within circle (on the WGS84 ellipsoid, edge included).
bool Within(const Circle& circle, double latitude, double longitude);

void RemoveWithinCircles(const std::vector<Circle>& circles, Data& data, Report& report);

}  // namespace gps::transforms
