// Moves every time of the data by the same amount: a device clock that was off.
#pragma once

#include <cstdint>

#include "core/transforms/Transforms.h"

namespace gps::transforms {

void ShiftTimes(int64_t milliseconds, Data& data, Report& report);

}  // namespace gps::transforms
