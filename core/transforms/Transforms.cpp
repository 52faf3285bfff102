#include "core/transforms/Transforms.h"

#include "core/transforms/Crop.h"
#include "core/transforms/LineSimplifier.h"
#include "core/transforms/Only.h"
#include "core/transforms/Privacy.h"
#include "core/transforms/Reverse.h"
#include "core/transforms/RouteConversion.h"
#include "core/transforms/Simplify.h"
#include "core/transforms/SplitTracks.h"
#include "core/transforms/TimeShift.h"

namespace gps::transforms {

bool Options::Empty() const {
    return keepWaypoints && keepRoutes && keepTracks && !crop && privacy.empty() && !timeShiftMilliseconds &&
           split == SplitRule::None && !reverse && !simplifyCount && !simplifyMetres && !tracksToRoutes &&
           !routesToTracks;
}

// The order is fixed so that one set of options always means one result: what is cut
// away goes before anything is measured, times move before days are told apart, and
// lines are thinned before tracks become routes.
Report Apply(const Options& options, Data& data) {
    Report report;
    if (options.Empty()) return report;
    KeepOnly(options, data, report);
    if (options.crop) Crop(*options.crop, data, report);
    RemoveWithinCircles(options.privacy, data, report);
    if (options.timeShiftMilliseconds) ShiftTimes(*options.timeShiftMilliseconds, data, report);
    SplitTracks(options, data, report);
    if (options.reverse) ReverseLines(data, report);
    if (options.simplifyCount || options.simplifyMetres) {
        SimplifyLines(SimplifyLimits{options.simplifyCount, options.simplifyMetres}, data, report);
    }
    if (options.tracksToRoutes || options.routesToTracks) ConvertLines(options, data, report);
    return report;
}

std::vector<TrackPoint> SimplifyToCount(const std::vector<TrackPoint>& points, size_t count) {
    std::vector<GroundPosition> positions;
    positions.reserve(points.size());
    for (const TrackPoint& point : points) positions.push_back({point.latitude, point.longitude});
    const SimplifiedLine line = SimplifyLine(positions, {}, SimplifyLimits{std::max<size_t>(count, 2), {}});
    std::vector<TrackPoint> kept;
    kept.reserve(line.kept);
    for (size_t i = 0; i < points.size(); ++i) {
        if (line.keep[i]) kept.push_back(points[i]);
    }
    return kept;
}

size_t SimplifyTrackToCount(Track& track, size_t count) {
    const LineChange change = SimplifyTrack(track, SimplifyLimits{std::max<size_t>(count, 2), {}});
    return change.before - change.after;
}

}  // namespace gps::transforms
