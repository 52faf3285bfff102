/*
 * Turns a number of seconds into clock text, rounding before splitting so that 59.6 becomes
 * 0:01:00, not 0:00:60.
 */
#include "app/logic/StatisticsText.h"

#include <cmath>
#include <cstdio>

namespace stats {

std::string ClockText(double seconds) {
    bool negative = seconds < 0;
    long long whole = std::llround(std::fabs(seconds));
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", negative ? "-" : "", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

}  // namespace stats
