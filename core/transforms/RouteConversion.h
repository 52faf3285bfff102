// Tracks made routes (a course a device can follow) and routes made tracks.
#pragma once

#include "core/transforms/Transforms.h"

namespace gps::transforms {

// A route of at most maxPoints points at the track's points, simplified as the
// simplify transform does, its points named 001, 002...
Route RouteFromTrack(const Track& track, size_t maxPoints);
// A track of one segment through the route's points and the leg points between them;
// the route points' names and texts stay on their track points.
Track TrackFromRoute(const Route& route);

// Both directions at once turn the tracks the data had into routes and its routes
// into tracks, never a line back into what it was.
void ConvertLines(const Options& options, Data& data, Report& report);

}  // namespace gps::transforms
