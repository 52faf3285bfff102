/*
 * Totals trackpoints by walking an activity through its laps and a course straight through its
 * tracks. Points without a position count too, and an empty document gives 0.
 */
#include "formats/tcx/TCXDocument.h"

namespace tcx {

uint64_t PointCount(const TCXActivity& activity) {
    uint64_t count = 0;
    for (const TCXLap& lap : activity.laps) {
        for (const TCXTrack& track : lap.tracks) count += track.points.size();
    }
    return count;
}

uint64_t PointCount(const TCXCourse& course) {
    uint64_t count = 0;
    for (const TCXTrack& track : course.tracks) count += track.points.size();
    return count;
}

uint64_t CTCXDocument::TrackpointCount() const {
    uint64_t count = 0;
    for (const TCXActivity& activity : activities) count += PointCount(activity);
    for (const TCXCourse& course : courses) count += PointCount(course);
    return count;
}

}  // namespace tcx
