// The EVO-to-MPS conversions (waypoints and tracks of an eTrex Vista file).
#include <vector>

#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/etrex/EVOFile.h"
#include "formats/mps/MPSFile.h"

namespace {

std::unique_ptr<CMPSChunkWayPoint> WayPointFromEVO(const EVOWayPointRecord& from, const char* label) {
    std::unique_ptr<CMPSChunkWayPoint> chunk = NewImportedWayPoint();
    if (!chunk) return nullptr;
    std::string name = FieldText(from.Name, sizeof from.Name);
    chunk->Name = label ? LabelledName(label, name) : name;
    chunk->Latitude = from.Latitude;
    chunk->Longitude = from.Longitude;
    chunk->HeightDefined = IsUnknownHeight(from.Height) ? 0 : 1;
    chunk->Height = static_cast<double>(from.Height);
    chunk->Description = FieldText(from.Description, sizeof from.Description);
    chunk->Icon = TranslateSymbol(kEtrexSymbols, kEtrexCodeColumn, kEtrexMapSourceColumn, from.Icon);
    chunk->DepthDefined = IsUnknownHeight(from.Depth) ? 0 : 1;
    chunk->Depth = static_cast<double>(from.Depth);
    chunk->Display = 1;
    if (!chunk->Build()) return nullptr;
    return chunk;
}

std::unique_ptr<CMPSChunkTrack> TrackFromEVO(const EVOTrackRecord& from) {
    auto chunk = std::make_unique<CMPSChunkTrack>();
    chunk->Name = FieldText(from.Name, sizeof from.Name);
    chunk->ShowOnGPS = 1;
    chunk->Color = 0;
    std::vector<CMPSTrackPoint> points(from.Points.size());
    for (size_t i = 0; i < from.Points.size(); ++i) {
        const EVOTrackPoint& p = from.Points[i];
        CMPSTrackPoint& point = points[i];
        point.Latitude = p.Latitude;
        point.Longitude = p.Longitude;
        point.HeightDefined = IsUnknownHeight(p.Height) ? 0 : 1;
        point.Height = static_cast<double>(p.Height);
        point.TimeDefined = 1;
        point.Time = ChangeEpoch(p.Time, kFormatIdEVO, kFormatIdMPS);
    }
    if (!chunk->Build(points)) return nullptr;
    return chunk;
}

// An MPS track is one run of points: every segment after the first of an EVO track
// is joined to the one before.
uint64_t JoinedSegments(const EVOTrackRecord& track) {
    uint64_t joined = 0;
    for (size_t i = 1; i < track.Points.size(); ++i) {
        if (track.Points[i].NewSegment != 0) ++joined;
    }
    return joined;
}

}  // namespace

int MpsFromEvo(CMPSFile& target, const CEVOFile& source) {
    target.ReserveWayPoints(source.wayPoints.records.size());
    for (const EVOWayPointRecord& from : source.wayPoints.records) {
        std::unique_ptr<CMPSChunkWayPoint> chunk = WayPointFromEVO(from, nullptr);
        if (!chunk) return 0;
        target.AppendWayPoint(std::move(chunk));
    }
    target.ReserveTracks(source.tracks.records.size());
    uint64_t joinedSegments = 0;
    for (const EVOTrackRecord& from : source.tracks.records) {
        std::unique_ptr<CMPSChunkTrack> chunk = TrackFromEVO(from);
        if (!chunk) return 0;
        target.AppendTrack(std::move(chunk));
        joinedSegments += JoinedSegments(from);
    }
    target.NoteLoss(LossKind::Segments, joinedSegments);
    target.NoteLoss(LossKind::Routes, source.routes.records.size());
    return 1;
}

int MpsWayPointFromEvo(CMPSFile& target, const CEVOFile& source, int32_t index, const char* label) {
    if (index < 0 || static_cast<size_t>(index) >= source.wayPoints.records.size()) return 0;
    std::unique_ptr<CMPSChunkWayPoint> chunk = WayPointFromEVO(source.wayPoints.records[static_cast<size_t>(index)], label);
    if (!chunk) return 0;
    target.AppendWayPoint(std::move(chunk));
    return 1;
}
