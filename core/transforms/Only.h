// Keeps only the kinds of data a person asked for (waypoints, routes, tracks).
#pragma once

#include "core/transforms/Transforms.h"

namespace gps::transforms {

void KeepOnly(const Options& options, Data& data, Report& report);

}  // namespace gps::transforms
