// The one simplification of a line of positions that the simplify transform, tracks to
// routes and a target's point capacity share.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace gps::transforms {

struct GroundPosition {
    double latitude = 0;  // degrees
    double longitude = 0;
};

struct SimplifyLimits {
    std::optional<size_t> maxPoints;  // at most this many points (at least 2 are kept)
    std::optional<double> maxMetres;  // stop once every dropped point is this close
};

struct SimplifiedLine {
    std::vector<bool> keep;  // for each position
    size_t kept = 0;
    // The farthest a dropped position lies from the line of the kept ones.
    double largestDeviationMetres = 0;
};

// Chooses the positions to keep: always the first, the last and the fixed ones (sorted
// indexes), then, Douglas-Peucker fashion, the farthest position of whichever piece of
// the line lies farthest from it, one at a time through a heap, until the limits are
// met. Under a point limit the prefix of that order with the smallest largest
// deviation is taken, so the result is never worse than the plain recursive filter
// reaches with as many points; then it is filled up to the limit with splits that
// leave it no worse. Distances are on a sphere of the earth's mean radius,
// from each position to the great-circle arc between its kept neighbours.
SimplifiedLine SimplifyLine(const std::vector<GroundPosition>& positions, const std::vector<size_t>& fixed,
                            const SimplifyLimits& limits);

}  // namespace gps::transforms
