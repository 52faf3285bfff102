#include "core/transforms/Transforms.h"

namespace gps::transforms {

bool Options::Empty() const {
    return keepWaypoints && keepRoutes && keepTracks && !crop && privacy.empty() && !timeShiftMilliseconds &&
           split == SplitRule::None && !reverse && !simplifyCount && !simplifyMetres && !tracksToRoutes &&
           !routesToTracks;
}

Report Apply(const Options&, Data&) { return {}; }

std::vector<TrackPoint> SimplifyToCount(const std::vector<TrackPoint>& points, size_t count) {
    if (count < 2 || points.size() <= count) return points;
    std::vector<TrackPoint> kept;
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i) kept.push_back(points[i * (points.size() - 1) / (count - 1)]);
    return kept;
}

}  // namespace gps::transforms
