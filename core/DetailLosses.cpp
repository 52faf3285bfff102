#include "core/DetailLosses.h"

#include "core/GPSFile.h"

void NoteWaypointExtrasNotHeld(const gps::Waypoint& waypoint, CGPSFile& target) {
    if (!waypoint.fixQuality.Empty()) target.NoteLoss(LossKind::FixQualities, 1);
    if (!waypoint.source.empty()) target.NoteLoss(LossKind::Sources, 1);
    if (!waypoint.type.empty()) target.NoteLoss(LossKind::Types, 1);
    // A symbol text beside a code says no more than the code, which the target notes.
    if (!waypoint.symbolText.empty() && !waypoint.symbol) target.NoteLoss(LossKind::Symbols, 1);
}

void NoteTrackPointDetailsNotHeld(const gps::TrackSegment& segment, CGPSFile& target) {
    for (const gps::TrackPointDetail& detail : segment.details) {
        if (!detail.name.empty() || !detail.comment.empty() || !detail.description.empty() || !detail.links.empty()) {
            target.NoteLoss(LossKind::PointTexts, 1);
        }
        if (!detail.fixQuality.Empty()) target.NoteLoss(LossKind::FixQualities, 1);
        if (!detail.source.empty()) target.NoteLoss(LossKind::Sources, 1);
        if (!detail.type.empty()) target.NoteLoss(LossKind::Types, 1);
        if (!detail.symbolText.empty()) target.NoteLoss(LossKind::Symbols, 1);
    }
}
