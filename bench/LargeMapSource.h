// A generator of large MPS files for benchmarks: by default 20,000 waypoints and 20
// tracks of 50,000 points (about 33 MB), with mixed ASCII and Chinese names, defined
// heights and times, so that every conversion has real work to do. The contents
// depend only on the shape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/mps/MPSFile.h"

namespace bench {

struct LargeMapSourceShape {
    int32_t wayPoints = 20000;
    int32_t tracks = 20;
    int32_t pointsPerTrack = 50000;

    // The same shape with every count multiplied by factor (at least 1 of each).
    LargeMapSourceShape Scaled(double factor) const;
};

std::unique_ptr<CMPSFile> BuildLargeMapSource(const LargeMapSourceShape& shape = {});
// Builds and saves; false when the file could not be written.
bool WriteLargeMapSource(const std::string& path, const LargeMapSourceShape& shape = {});

}  // namespace bench
