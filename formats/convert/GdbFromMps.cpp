// Filling a GDB object from an MPS object, whole or one waypoint at a time. Every
// chunk built here holds UTF-8 texts.
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// The longest track name copied, in CP950 bytes before the conversion.
constexpr size_t kTrackNameMax = 31;

std::unique_ptr<CGDBChunkWayPoint> GDBWayPointFromMPS(const CMPSChunkWayPoint& source, const char* label) {
    auto chunk = std::make_unique<CGDBChunkWayPoint>();
    chunk->Name = GDBNameFromCp950(label, source.Name);
    chunk->Description = GDBDescriptionFromCp950(source.Description);
    CopyWayPointValues(source, *chunk);
    CopyPlaceTexts(source, *chunk, GDBTextToUtf8);
    if (!chunk->Build()) return nullptr;
    return chunk;
}

std::unique_ptr<CGDBChunkTrack> GDBTrackFromMPS(const CMPSChunkTrack& source) {
    auto chunk = std::make_unique<CGDBChunkTrack>();
    chunk->Name = GDBTextToUtf8(CutCp950(source.Name, kTrackNameMax));
    chunk->ShowOnGPS = source.ShowOnGPS;
    chunk->Color = source.Color;
    chunk->points.reserve(source.PointCount());
    for (uint32_t i = 0; i < source.PointCount(); ++i) {
        CMPSTrackPoint from = source.Point(i);
        CGDBTrackPoint& to = chunk->points.emplace_back();
        CopyTrackPointValues(from, to);
    }
    if (!chunk->Build()) return nullptr;
    return chunk;
}

}  // namespace

int GdbFromMps(CGDBFile& target, const CMPSFile& source) {
    const CMPSWayPoint& wayPoints = source.WayPointList();
    target.ReserveWayPoints(wayPoints.chunks.size());
    for (const auto& wayPoint : wayPoints.chunks) {
        auto chunk = GDBWayPointFromMPS(*wayPoint, nullptr);
        if (!chunk) return 0;
        target.AppendWayPoint(std::move(chunk));
    }
    const CMPSTrack& tracks = source.TrackList();
    target.ReserveTracks(tracks.chunks.size());
    for (const auto& track : tracks.chunks) {
        auto chunk = GDBTrackFromMPS(*track);
        if (!chunk) return 0;
        target.AppendTrack(std::move(chunk));
    }
    // The GDB writer writes no routes.
    target.NoteLoss(LossKind::Routes, source.RouteList().chunks.size());
    return 1;
}

int GdbWayPointFromMps(CGDBFile& target, const CMPSFile& source, int32_t index, const char* label) {
    if (index < 0 || index >= source.WayPointList().Count()) return 0;
    auto chunk = GDBWayPointFromMPS(source.WayPointList().At(static_cast<size_t>(index)), label);
    return chunk && target.AppendWayPointOfNewName(std::move(chunk)) ? 1 : 0;
}
