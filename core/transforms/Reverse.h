// Runs routes and tracks backwards.
#pragma once

#include "core/transforms/Transforms.h"

namespace gps::transforms {

// The leg from point i to i + 1 becomes the leg from i + 1 to i, its points reversed.
void ReverseRoute(Route& route);
// The last segment first, each segment backwards, details with their points.
void ReverseTrack(Track& track);

void ReverseLines(Data& data, Report& report);

}  // namespace gps::transforms
