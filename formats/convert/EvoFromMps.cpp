// Filling an EVO object (eTrex Vista) from an MPS object: symbols and times move
// from the MapSource numbering and epoch to the eTrex ones; each MapSource track
// becomes one segment.
#include <algorithm>

#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexFields.h"
#include "formats/mps/MPSFile.h"

namespace {

// A labelled name is cut as MapSource cuts it, which is also what the EVO field holds.
static_assert(kLabelledNameMax == kEVONameLength);

EVOWayPointRecord WayPointFromMPS(const CMPSChunkWayPoint& from, std::string_view name) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    w.Icon = TranslateSymbol(kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceEtrexColumn, from.Icon);
    w.Latitude = from.Latitude;
    w.Longitude = from.Longitude;
    // The MapSource flags are not consulted: an unset height already holds a marker.
    w.Height = static_cast<float>(from.Height);
    w.Depth = static_cast<float>(from.Depth);
    etrex::SetTextField(w.Name, sizeof w.Name, name);
    etrex::SetTextField(w.Description, sizeof w.Description, from.Description);
    return w;
}

void TrackFromMPS(const CMPSChunkTrack& from, EVOTrackRecord& track) {
    etrex::SetTextField(track.Name, sizeof track.Name, from.Name);
    uint32_t count = from.PointCount();
    track.Points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CMPSTrackPoint p = from.Point(i);
        EVOTrackPoint point{};
        point.Latitude = p.Latitude;
        point.Longitude = p.Longitude;
        point.Time = ChangeEpoch(p.Time, kFormatIdMPS, kFormatIdEVO);
        point.Height = static_cast<float>(p.Height);
        point.Depth = kUnknownHeight;
        // MapSource tracks carry no segments: the whole track is one.
        point.NewSegment = i == 0 ? 1 : 0;
        track.Points.push_back(point);
    }
}

}  // namespace

int EvoFromMps(CEVOFile& target, const CMPSFile& source) {
    const auto& wayPoints = source.WayPointList().chunks;
    const auto& tracks = source.TrackList().chunks;
    // An eTrex Vista holds no more than kEVOMaxWaypoints waypoints and kEVOMaxTracks
    // tracks, and a file that counts more is no EVO file to it (nor to us): the rest
    // is left out and noted, and the waypoint count check then tells the batch.
    const size_t wayPointCount = std::min<size_t>(wayPoints.size(), kEVOMaxWaypoints);
    const size_t trackCount = std::min<size_t>(tracks.size(), kEVOMaxTracks);
    target.header.Waypoints = static_cast<uint32_t>(wayPointCount);
    target.header.Tracks = static_cast<uint32_t>(trackCount);
    target.wayPoints.records.clear();
    target.wayPoints.records.reserve(wayPointCount);
    for (size_t i = 0; i < wayPointCount; ++i) {
        target.wayPoints.records.push_back(WayPointFromMPS(*wayPoints[i], wayPoints[i]->Name));
    }
    target.tracks.records.clear();
    target.tracks.records.reserve(trackCount);
    for (size_t i = 0; i < trackCount; ++i) TrackFromMPS(*tracks[i], target.tracks.records.emplace_back());
    target.NoteLoss(LossKind::WayPoints, wayPoints.size() - wayPointCount);
    target.NoteLoss(LossKind::Tracks, tracks.size() - trackCount);
    // The EVO writer writes no routes.
    target.NoteLoss(LossKind::Routes, source.RouteList().chunks.size());
    return 1;
}

int EvoWayPointFromMps(CEVOFile& target, const CMPSFile& source, int32_t index, const char* label) {
    if (index < 0 || static_cast<size_t>(index) >= source.WayPointList().chunks.size()) return 0;
    const CMPSChunkWayPoint& from = source.WayPointList().At(static_cast<size_t>(index));
    target.SetOnlyWayPoint(WayPointFromMPS(from, LabelledName(label, from.Name)));
    return 1;
}
