// Keeps what lies inside a box of latitudes and longitudes.
#pragma once

#include "core/transforms/Transforms.h"

namespace gps::transforms {

// Whether a position lies inside box, edges included; a box whose west lies east of
// its east runs across the antimeridian.
bool Inside(const Box& box, double latitude, double longitude);

void Crop(const Box& box, Data& data, Report& report);

}  // namespace gps::transforms
