// Filling a GDB object: whole MPS objects, and single waypoints of MPS or GDB
// objects. Every chunk built here holds UTF-8 texts.
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "platform/CodePage.h"

namespace {

// Working sizes of the conversion, without terminators: CP950 name and description
// before it, UTF-8 text after it, and the copied track name.
constexpr size_t kNameBeforeUtf8 = 63;
constexpr size_t kDescriptionBeforeUtf8 = 127;
constexpr size_t kUtf8TextMax = 63;
constexpr size_t kTrackNameMax = 31;

}  // namespace

std::string GDBTextToUtf8(const std::string& cp950) { return CutUtf8(platform::Cp950ToUtf8(cp950), kUtf8TextMax); }

std::unique_ptr<CGDBChunkWayPoint> GDBWayPointFromMPS(const CMPSChunkWayPoint& source, const char* label) {
    auto chunk = std::make_unique<CGDBChunkWayPoint>();
    chunk->Name = GDBTextToUtf8(LabelledName(label, CutCp950(source.Name, kNameBeforeUtf8)));
    chunk->Description = GDBTextToUtf8(CutCp950(source.Description, kDescriptionBeforeUtf8));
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

std::unique_ptr<CGDBChunkWayPoint> GDBWayPointFromGDB(const CGDBChunkWayPoint& source, const char* label) {
    auto chunk = std::make_unique<CGDBChunkWayPoint>();
    if (source.isUtf8) {
        // The label is file text in CP950; it joins a UTF-8 name only once converted,
        // or the name would mix two encodings.
        std::string labelUtf8 = label ? platform::Cp950ToUtf8(label) : std::string();
        chunk->Name = LabelledName(label ? labelUtf8.c_str() : nullptr, source.Name, true);
        chunk->Description = source.Description;
        CopyPlaceTexts(source, *chunk, [](const std::string& text) { return text; });
    } else {
        chunk->Name = GDBTextToUtf8(LabelledName(label, CutCp950(source.Name, kNameBeforeUtf8)));
        chunk->Description = GDBTextToUtf8(CutCp950(source.Description, kDescriptionBeforeUtf8));
        CopyPlaceTexts(source, *chunk, GDBTextToUtf8);
    }
    CopyWayPointValues(source, *chunk);
    if (!chunk->Build()) return nullptr;
    return chunk;
}

int CGDBFile::ImportFrom(const CGPSFile& source) {
    if (source.formatId != kFormatIdMPS) return 0;
    const auto* mps = dynamic_cast<const CMPSFile*>(&source);
    if (!mps) return 0;
    const CMPSWayPoint& wayPoints = mps->WayPointList();
    wayPoints_.chunks.reserve(wayPoints_.chunks.size() + wayPoints.chunks.size());
    for (const auto& wayPoint : wayPoints.chunks) {
        auto chunk = GDBWayPointFromMPS(*wayPoint, nullptr);
        if (!chunk) return 0;
        wayPoints_.chunks.push_back(std::move(chunk));
    }
    const CMPSTrack& tracks = mps->TrackList();
    tracks_.chunks.reserve(tracks_.chunks.size() + tracks.chunks.size());
    for (const auto& track : tracks.chunks) {
        auto chunk = GDBTrackFromMPS(*track);
        if (!chunk) return 0;
        tracks_.chunks.push_back(std::move(chunk));
    }
    return 1;
}

bool CGDBFile::HoldsWayPointName(const std::string& name) {
    for (; namesIndexed_ < wayPoints_.chunks.size(); ++namesIndexed_) {
        wayPointNames_.insert(wayPoints_.chunks[namesIndexed_]->Name);
    }
    return wayPointNames_.count(name) != 0;
}

int CGDBFile::ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) {
    std::unique_ptr<CGDBChunkWayPoint> chunk;
    if (source.formatId == kFormatIdGDB) {
        const auto* gdb = dynamic_cast<const CGDBFile*>(&source);
        if (!gdb || index < 0 || index >= gdb->WayPointList().Count()) return 0;
        chunk = GDBWayPointFromGDB(gdb->WayPointList().At(static_cast<size_t>(index)), label);
    } else if (source.formatId == kFormatIdMPS) {
        const auto* mps = dynamic_cast<const CMPSFile*>(&source);
        if (!mps || index < 0 || index >= mps->WayPointList().Count()) return 0;
        chunk = GDBWayPointFromMPS(mps->WayPointList().At(static_cast<size_t>(index)), label);
    } else {
        return 0;
    }
    if (!chunk || HoldsWayPointName(chunk->Name)) return 0;
    wayPoints_.chunks.push_back(std::move(chunk));
    return 1;
}
