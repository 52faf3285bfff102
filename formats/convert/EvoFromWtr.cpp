// Filling an EVO object (eTrex Vista) from a WTR object (eTrex Legend): the same
// symbol codes and times; the EVO waypoint has room for texts WTR does not keep.
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexFields.h"
#include "formats/etrex/WTRFile.h"

namespace {

EVOWayPointRecord WayPointFromWTR(const WTRWayPointRecord& from, std::string_view name) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    w.Icon = from.Icon;
    w.Latitude = from.Latitude;
    w.Longitude = from.Longitude;
    w.Height = from.Height;
    w.Depth = 0.0f;
    etrex::SetTextField(w.Name, sizeof w.Name, name);
    return w;
}

void TrackFromWTR(const WTRTrackRecord& from, EVOTrackRecord& track) {
    etrex::SetTextField(track.Name, sizeof track.Name, FieldText(from.Name, sizeof from.Name));
    track.Points.reserve(from.Points.size());
    for (const WTRTrackPoint& p : from.Points) {
        track.Points.push_back(EVOTrackPoint{p.Latitude, p.Longitude, p.Time, p.Height, p.Depth, p.NewSegment});
    }
}

}  // namespace

int EvoFromWtr(CEVOFile& target, const CWTRFile& source) {
    target.header.Waypoints = static_cast<uint32_t>(source.GetWayPointCount());
    target.header.Tracks = static_cast<uint32_t>(source.GetTrackCount());
    target.wayPoints.records.clear();
    target.wayPoints.records.reserve(source.wayPoints.records.size());
    for (const WTRWayPointRecord& from : source.wayPoints.records) {
        target.wayPoints.records.push_back(WayPointFromWTR(from, FieldText(from.Name, sizeof from.Name)));
    }
    target.tracks.records.clear();
    target.tracks.records.reserve(source.tracks.records.size());
    for (const WTRTrackRecord& from : source.tracks.records) TrackFromWTR(from, target.tracks.records.emplace_back());
    // The EVO writer writes no routes.
    target.NoteLoss(LossKind::Routes, source.routes.records.size());
    return 1;
}

int EvoWayPointFromWtr(CEVOFile& target, const CWTRFile& source, int32_t index, const char* label) {
    if (index < 0 || static_cast<size_t>(index) >= source.wayPoints.records.size()) return 0;
    const WTRWayPointRecord& from = source.wayPoints.records[static_cast<size_t>(index)];
    target.SetOnlyWayPoint(WayPointFromWTR(from, LabelledName(label, FieldText(from.Name, sizeof from.Name))));
    return 1;
}
