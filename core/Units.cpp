#include "core/Units.h"

double UnitsToDegrees(int32_t units) { return static_cast<double>(units) * kDegreesPerCircle / kUnitsPerCircle; }

double UnsignedUnitsToDegrees(uint32_t units) {
    return static_cast<double>(units) * kDegreesPerCircle / kUnitsPerCircle;
}

int32_t DegreesToUnits(double degrees) {
    double units = degrees * kUnitsPerCircle / kDegreesPerCircle;
    if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(units))));
}
