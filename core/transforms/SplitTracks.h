// Cuts tracks into several: one for each day of the local time zone, or a new one
// wherever the recording paused for longer than a gap.
#pragma once

#include "core/transforms/Transforms.h"

namespace gps::transforms {

// The date of a moment in the local time zone (TZ), as YYYY-MM-DD.
std::string LocalDate(Instant time);

void SplitTracks(const Options& options, Data& data, Report& report);

}  // namespace gps::transforms
