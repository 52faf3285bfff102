// Filling an MPS object from a GPX document of any program: texts move from UTF-8 to
// CP950, each track segment and each route becomes a track of its own. Waypoints
// whose names repeat are all kept, in their places. MPS waypoints hold no time, so a
// waypoint's time stays behind; track points keep theirs.
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/convert/Conversions.h"
#include "formats/convert/GpxMapSource.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// The longest texts kept, in CP950 bytes: the fields of the waypoint summary, and
// the track names MapSource keeps.
constexpr size_t kNameMax = sizeof(GPSWayPointInfo::name) - 1;
constexpr size_t kDescriptionMax = sizeof(GPSWayPointInfo::description) - 1;
constexpr size_t kTrackNameMax = 31;

// The texts of one import in CP950, counting those that lost a character to "?".
class Cp950Texts {
public:
    std::string operator()(const std::string& utf8, size_t maxBytes) {
        size_t lacking = 0;
        std::string text = Utf8ToCp950Cut(utf8, maxBytes, &lacking);
        if (lacking > 0) ++textsWithGaps_;
        return text;
    }
    uint64_t TextsWithGaps() const { return textsWithGaps_; }

private:
    uint64_t textsWithGaps_ = 0;
};

std::unique_ptr<CMPSChunkWayPoint> MPSWayPointFromGPX(const CGPXTagWayPoint& from, const char* label,
                                                      Cp950Texts& texts) {
    auto chunk = NewImportedWayPoint();
    chunk->Name = LabelledName(label, texts(from.Name, kNameMax));
    chunk->Description = texts(from.Description.empty() ? from.Comment : from.Description, kDescriptionMax);
    chunk->Latitude = DegreesToUnits(from.Latitude);
    chunk->Longitude = DegreesToUnits(from.Longitude);
    // An unset height or depth holds the unknown marker, as MapSource writes it.
    chunk->HeightDefined = from.HasHeight() ? 1 : 0;
    chunk->Height = from.HasHeight() ? from.Height : kUnknownHeight;
    chunk->Depth = kUnknownHeight;
    chunk->Display = MapSourceDisplayFromGpx(from.DisplayMode);
    chunk->Icon = MapSourceSymbolFromGpx(from.Symbol);
    if (!chunk->Build()) return nullptr;
    return chunk;
}

std::unique_ptr<CMPSChunkTrack> MPSTrackFromGPX(const std::string& name, uint32_t color,
                                                std::span<const MapSourcePointFromGpx> from, Cp950Texts& texts,
                                                std::vector<CMPSTrackPoint>& points) {
    auto chunk = std::make_unique<CMPSChunkTrack>();
    chunk->Name = texts(name, kTrackNameMax);
    chunk->ShowOnGPS = 1;
    chunk->Color = color;
    points.assign(from.size(), CMPSTrackPoint{});
    for (size_t i = 0; i < from.size(); ++i) {
        CMPSTrackPoint& to = points[i];
        to.Latitude = from[i].latitude;
        to.Longitude = from[i].longitude;
        to.HeightDefined = from[i].height ? 1 : 0;
        to.Height = from[i].height ? *from[i].height : kUnknownHeight;
        to.TimeDefined = from[i].time ? 1 : 0;
        to.Time = from[i].time ? *from[i].time : kMPSNoTime;
    }
    if (!chunk->Build(points)) return nullptr;
    return chunk;
}

}  // namespace

int MpsFromGpx(CMPSFile& target, const CGPXFile& source) {
    Cp950Texts texts;
    target.ReserveWayPoints(source.wayPoints.records.size());
    for (const auto& wayPoint : source.wayPoints.records) {
        auto chunk = MPSWayPointFromGPX(*wayPoint, nullptr, texts);
        if (!chunk) return 0;
        target.AppendWayPoint(std::move(chunk));
    }
    target.ReserveTracks(TrackCountFromGpx(source));
    std::vector<CMPSTrackPoint> points;
    bool ok = ForEachTrackFromGpx(source, [&](const std::string& name, uint32_t color,
                                              std::span<const MapSourcePointFromGpx> from) {
        auto chunk = MPSTrackFromGPX(name, color, from, texts, points);
        if (!chunk) return false;
        target.AppendTrack(std::move(chunk));
        return true;
    });
    target.NoteLoss(LossKind::Texts, texts.TextsWithGaps());
    return ok ? 1 : 0;
}

int MpsWayPointFromGpx(CMPSFile& target, const CGPXFile& source, int32_t index, const char* label) {
    if (index < 0 || index >= source.wayPoints.Count()) return 0;
    Cp950Texts texts;
    auto chunk = MPSWayPointFromGPX(*source.wayPoints.records[static_cast<size_t>(index)], label, texts);
    if (!chunk) return 0;
    target.AppendWayPoint(std::move(chunk));
    target.NoteLoss(LossKind::Texts, texts.TextsWithGaps());
    return 1;
}
