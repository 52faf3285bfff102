// Drops points of tracks and routes while their lines keep their shape: to at most a
// number of points, or while every dropped point stays within a distance of the line.
#pragma once

#include "core/transforms/LineSimplifier.h"
#include "core/transforms/Transforms.h"

namespace gps::transforms {

// What simplifying one line did.
struct LineChange {
    size_t before = 0;
    size_t after = 0;
    double largestDeviationMetres = 0;
};

// The track's segments are kept: each keeps its first and last point where the limit
// leaves room for them all, else the track is simplified as one line.
LineChange SimplifyTrack(Track& track, const SimplifyLimits& limits);
// A routed route (one with leg points) still runs through the route points it drops:
// they join the leg points of the leg that replaces theirs.
LineChange SimplifyRoute(Route& route, const SimplifyLimits& limits);

void SimplifyLines(const SimplifyLimits& limits, Data& data, Report& report);

}  // namespace gps::transforms
