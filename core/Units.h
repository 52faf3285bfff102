// The coordinate unit of the Garmin formats and degrees, as GPX and GTM hold them.
// The Garmin unit divides the circle into 2^32 - 1 parts (2^31 units are 180
// degrees to within that one part).
#pragma once

#include <cstdint>

constexpr double kUnitsPerCircle = 4294967295.0;
constexpr double kDegreesPerCircle = 360.0;

double UnitsToDegrees(int32_t units);
// The raw value read as unsigned, as the inspection trees show it: a southern
// latitude or a western longitude shows between 180 and 360.
double UnsignedUnitsToDegrees(uint32_t units);
// Degrees to units: truncated toward zero to 64 bits, of which the low 32 are kept.
// Values beyond the 64-bit range and NaN (only damaged files hold them) give 0, as
// the truncating conversion of the x86 instruction set does.
int32_t DegreesToUnits(double degrees);
