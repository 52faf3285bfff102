// Filling a GPX object from a MapSource GDB object: waypoints and tracks mapped onto
// GPX records. GDB routes are not converted.
#include <cmath>

#include "core/Units.h"
#include "formats/convert/Conversions.h"
#include "formats/convert/GpxMapSource.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "platform/CodePage.h"

namespace {

constexpr char kDisplaySymbolOnly[] = "SymbolOnly";
constexpr char kDisplaySymbolAndName[] = "SymbolAndName";

// A stored height, or none when it is not set: the flag is clear, the value is one
// of the Garmin unknown-height markers, or it is no number at all (which no schema
// reader would accept as an elevation). The writer writes none as 0.
double HeightOrNone(uint8_t heightDefined, double height) {
    if (!heightDefined || IsUnknownHeight(height) || !std::isfinite(height)) return kGPXNoHeight;
    return height;
}

// GDB texts are UTF-8 in files above version 108 and in every chunk we build; older
// files hold code page 950, which must not reach a document declared UTF-8.
std::string TextAsUtf8(const std::string& text, int isUtf8) {
    return isUtf8 ? text : platform::Cp950ToUtf8(text);
}

}  // namespace

int GpxFromGdb(CGPXFile& target, const CGDBFile& source) {
    const auto& gdbWayPoints = source.WayPointList().chunks;
    target.wayPoints.records.reserve(gdbWayPoints.size());
    for (const auto& chunk : gdbWayPoints) {
        auto record = std::make_unique<CGPXTagWayPoint>();
        record->Name = TextAsUtf8(chunk->Name, chunk->isUtf8);
        record->Latitude = UnitsToDegrees(chunk->Latitude);
        record->Longitude = UnitsToDegrees(chunk->Longitude);
        record->Height = HeightOrNone(chunk->HeightDefined, chunk->Height);
        record->Description = TextAsUtf8(chunk->Description, chunk->isUtf8);
        record->DisplayMode = chunk->Display == 0 ? kDisplaySymbolOnly : kDisplaySymbolAndName;
        record->Symbol = GPXSymbolText(chunk->Icon);
        target.wayPoints.records.push_back(std::move(record));
    }

    const auto& gdbTracks = source.TrackList().chunks;
    target.tracks.records.reserve(gdbTracks.size());
    for (const auto& chunk : gdbTracks) {
        auto record = std::make_unique<CGPXTagTrack>();
        record->Name = TextAsUtf8(chunk->Name, chunk->isUtf8);
        record->DisplayColor = GPXColorText(chunk->Color);
        if (!record->AllocPoints(chunk->PointCount())) return 0;
        for (uint32_t k = 0; k < record->Points; ++k) {
            const CGDBTrackPoint& from = chunk->points[k];
            GPXTrackPoint& to = record->pointList[k];
            to.Latitude = UnitsToDegrees(from.Latitude);
            to.Longitude = UnitsToDegrees(from.Longitude);
            to.Height = HeightOrNone(from.HeightDefined, from.Height);
            // Taken whatever TimeDefined says: a point without a time gets the epoch.
            to.Time = from.Time;
        }
        target.tracks.records.push_back(std::move(record));
    }
    target.NoteLoss(LossKind::Routes, source.RouteList().chunks.size());
    return 1;
}
