// Filling a GDB object from a GPX document of any program. Both hold UTF-8, so texts
// pass unchanged; each track segment and each route becomes a track of its own.
//
// Waypoints whose names repeat are all kept, in their places: a batch conversion
// carries the whole file over. Only the collection of single waypoints refuses a
// name the GDB object holds already (GdbWayPointFromMps and its kind).
#include "core/Units.h"
#include "formats/convert/Conversions.h"
#include "formats/convert/GpxMapSource.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"

namespace {

// The GPX description, or its comment when it has none.
const std::string& DescriptionOf(const CGPXTagWayPoint& from) {
    return from.Description.empty() ? from.Comment : from.Description;
}

std::unique_ptr<CGDBChunkWayPoint> GDBWayPointFromGPX(const CGPXTagWayPoint& from) {
    auto chunk = std::make_unique<CGDBChunkWayPoint>();
    chunk->Name = from.Name;
    chunk->Description = DescriptionOf(from);
    chunk->Opaque22 = kUserWaypointBlock;
    chunk->Latitude = DegreesToUnits(from.Latitude);
    chunk->Longitude = DegreesToUnits(from.Longitude);
    if (from.HasHeight()) {
        chunk->HeightDefined = 1;
        chunk->Height = from.Height;
    }
    if (std::optional<uint32_t> time = MapSourceTimeFromGpx(from.Time)) {
        chunk->TimeDefined = 1;
        chunk->Time = *time;
    }
    chunk->Display = MapSourceDisplayFromGpx(from.DisplayMode);
    chunk->Icon = MapSourceSymbolFromGpx(from.Symbol);
    if (!chunk->Build()) return nullptr;
    return chunk;
}

std::unique_ptr<CGDBChunkTrack> GDBTrackFromGPX(const std::string& name, uint32_t color,
                                                std::span<const MapSourcePointFromGpx> points) {
    auto chunk = std::make_unique<CGDBChunkTrack>();
    chunk->Name = name;
    chunk->ShowOnGPS = 1;
    chunk->Color = color;
    chunk->points.reserve(points.size());
    for (const MapSourcePointFromGpx& from : points) {
        CGDBTrackPoint& to = chunk->points.emplace_back();
        to.Latitude = from.latitude;
        to.Longitude = from.longitude;
        if (from.height) {
            to.HeightDefined = 1;
            to.Height = *from.height;
        }
        if (from.time) {
            to.TimeDefined = 1;
            to.Time = *from.time;
        }
    }
    if (!chunk->Build()) return nullptr;
    return chunk;
}

}  // namespace

int GdbFromGpx(CGDBFile& target, const CGPXFile& source) {
    target.ReserveWayPoints(source.wayPoints.records.size());
    for (const auto& wayPoint : source.wayPoints.records) {
        auto chunk = GDBWayPointFromGPX(*wayPoint);
        if (!chunk) return 0;
        target.AppendWayPoint(std::move(chunk));
    }
    target.ReserveTracks(TrackCountFromGpx(source));
    return ForEachTrackFromGpx(source, [&target](const std::string& name, uint32_t color,
                                                 std::span<const MapSourcePointFromGpx> points) {
               auto chunk = GDBTrackFromGPX(name, color, points);
               if (!chunk) return false;
               target.AppendTrack(std::move(chunk));
               return true;
           })
               ? 1
               : 0;
}
