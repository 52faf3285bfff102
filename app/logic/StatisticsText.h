// The number forms both front ends show statistics in, apart from any language.
#pragma once

#include <string>

namespace stats {

// "h:mm:ss" of a count of seconds, rounded to the nearest second ("0:00:07",
// "26:03:00" beyond a day); "-" before a negative count.
std::string ClockText(double seconds);

}  // namespace stats
