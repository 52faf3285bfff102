// The GDB-to-MPS conversions: GDB texts come back to CP950, values the GDB chunk
// left out are written as 0, and symbols MapSource's MPS form lacks are replaced.
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// Symbols 218 to 220 (newer geocache kinds) map onto the geocache symbol; anything
// else from 140 on has no MPS counterpart and becomes the generic waypoint.
constexpr uint16_t kFirstNewerGeocacheIcon = 218;
constexpr uint16_t kLastNewerGeocacheIcon = 220;
constexpr uint16_t kGeocacheIcon = 106;
constexpr uint16_t kFirstIconWithoutMPSForm = 140;
// Field sizes of the converted track name: Utf8ToAnsi output (with terminator), and
// the longest name copied as it is.
constexpr size_t kTrackNameConvertedField = 32;
constexpr size_t kTrackNameCopiedMax = 31;
// Utf8ToAnsi output of a converted place text (city, state, facility), with terminator.
constexpr size_t kPlaceTextConvertedField = 128;

// code is the whole 4-byte symbol code: one with its upper half set is no MPS symbol.
uint16_t MPSIconFromGDB(uint32_t code) {
    if (code >= kFirstNewerGeocacheIcon && code <= kLastNewerGeocacheIcon) return kGeocacheIcon;
    if (code >= kFirstIconWithoutMPSForm) return kPlainWaypointSymbol;
    return static_cast<uint16_t>(code);
}

std::unique_ptr<CMPSChunkWayPoint> MPSWayPointFromGDB(const CGDBChunkWayPoint& source, const char* label) {
    GPSWayPointInfo info{};
    source.GetInfo(info);
    auto chunk = NewImportedWayPoint();
    chunk->Name = LabelledName(label, FieldText(info.name, sizeof info.name));
    chunk->Description = FieldText(info.description, sizeof info.description);
    CopyWayPointValues(source, *chunk);
    chunk->Icon = MPSIconFromGDB(static_cast<uint32_t>(source.IconHigh) << 16 | source.Icon);
    chunk->IconHigh = 0;
    if (source.isUtf8) {
        CopyPlaceTexts(source, *chunk,
                       [](const std::string& text) { return Utf8ToAnsi(text.c_str(), kPlaceTextConvertedField); });
    } else {
        CopyPlaceTexts(source, *chunk, [](const std::string& text) { return text; });
    }
    if (!chunk->Build()) return nullptr;
    return chunk;
}

std::unique_ptr<CMPSChunkTrack> MPSTrackFromGDB(const CGDBChunkTrack& source) {
    auto chunk = std::make_unique<CMPSChunkTrack>();
    chunk->Name = source.isUtf8 ? Utf8ToAnsi(source.Name.c_str(), kTrackNameConvertedField)
                                : CutCp950(source.Name, kTrackNameCopiedMax);
    chunk->ShowOnGPS = source.ShowOnGPS;
    chunk->Color = source.Color;
    std::vector<CMPSTrackPoint> points(source.points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const CGDBTrackPoint& from = source.points[i];
        CMPSTrackPoint& to = points[i];
        CopyTrackPointValues(from, to);
    }
    if (!chunk->Build(points)) return nullptr;
    return chunk;
}

// How many texts of a UTF-8 waypoint hold characters CP950 lacks ("?" in the MPS file).
uint64_t TextsWithGaps(const CGDBChunkWayPoint& wayPoint) {
    if (!wayPoint.isUtf8) return 0;
    uint64_t count = 0;
    for (const std::string* text : {&wayPoint.Name, &wayPoint.Description, &wayPoint.City, &wayPoint.State,
                                    &wayPoint.Facility}) {
        if (Cp950LackingCount(*text) > 0) ++count;
    }
    return count;
}

}  // namespace

int MpsFromGdb(CMPSFile& target, const CGDBFile& source) {
    const CGDBWayPoint& wayPoints = source.WayPointList();
    target.ReserveWayPoints(wayPoints.chunks.size());
    uint64_t textsWithGaps = 0;
    for (const auto& wayPoint : wayPoints.chunks) {
        auto chunk = MPSWayPointFromGDB(*wayPoint, nullptr);
        if (!chunk) return 0;
        target.AppendWayPoint(std::move(chunk));
        textsWithGaps += TextsWithGaps(*wayPoint);
    }
    const CGDBTrack& tracks = source.TrackList();
    target.ReserveTracks(tracks.chunks.size());
    for (const auto& track : tracks.chunks) {
        auto chunk = MPSTrackFromGDB(*track);
        if (!chunk) return 0;
        target.AppendTrack(std::move(chunk));
        if (track->isUtf8 && Cp950LackingCount(track->Name) > 0) ++textsWithGaps;
    }
    target.NoteLoss(LossKind::Texts, textsWithGaps);
    // The MPS writer writes no routes.
    target.NoteLoss(LossKind::Routes, source.RouteList().chunks.size());
    return 1;
}

int MpsWayPointFromGdb(CMPSFile& target, const CGDBFile& source, int32_t index, const char* label) {
    if (index < 0 || index >= source.WayPointList().Count()) return 0;
    auto chunk = MPSWayPointFromGDB(source.WayPointList().At(static_cast<size_t>(index)), label);
    if (!chunk) return 0;
    target.AppendWayPoint(std::move(chunk));
    return 1;
}
