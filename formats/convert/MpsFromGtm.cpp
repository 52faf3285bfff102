// Filling an MPS object from a GPS TrackMaker GTM object. Both hold CP950 texts. The
// GTM track log is one run of points: a track starts at each point that starts a
// segment and takes its name from the track style of the same place. GTM routes are
// not converted (MPS files here hold none), and MPS waypoints hold no time.
#include <cmath>

#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/convert/Conversions.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// The longest texts kept, in bytes: the waypoint summary's description field and
// the track names MapSource keeps.
constexpr size_t kDescriptionMax = sizeof(GPSWayPointInfo::description) - 1;
constexpr size_t kTrackNameMax = 31;

// The MapSource symbol of a GTM icon: the first row of the MapSource table whose GTM
// column holds it. TranslateSymbol would pass an icon no row holds on as a MapSource
// code, which is another symbol altogether; and 0 in that column means no GTM icon,
// so icon 0 names none. Both become the plain waypoint.
uint16_t MapSourceIconFromGTM(uint16_t icon) {
    const SymbolRow* row = icon != 0 ? FindSymbol(kMapSourceSymbols, kMapSourceGtmIconColumn, icon) : nullptr;
    return row ? row->columns[kMapSourceCodeColumn] : kPlainWaypointSymbol;
}

// GTM display modes 2, 1 and 3 are MapSource's 0, 1 and 2 (the MPS-to-GTM import
// maps them the other way); anything else shows symbol and name.
uint32_t MapSourceDisplayFromGTM(uint8_t display) {
    switch (display) {
        case 2: return 0;
        case 3: return 2;
        default: return 1;
    }
}

// GTM heights carry no flag: a value is a height unless it is a Garmin unknown marker
// or no number.
bool IsHeight(float height) { return std::isfinite(height) && !IsUnknownHeight(height); }

std::unique_ptr<CMPSChunkWayPoint> MPSWayPointFromGTM(const CGTMWayPoint::Record& from, const char* label) {
    auto chunk = NewImportedWayPoint();
    chunk->Name = LabelledName(label, GTMTrimmedName(from.Name));
    if (from.Comment) chunk->Description = CutCp950(FieldText(from.Comment->data(), from.Comment->size()), kDescriptionMax);
    chunk->Latitude = DegreesToUnits(from.Latitude);
    chunk->Longitude = DegreesToUnits(from.Longitude);
    chunk->HeightDefined = IsHeight(from.Height) ? 1 : 0;
    chunk->Height = IsHeight(from.Height) ? from.Height : kUnknownHeight;
    chunk->Depth = kUnknownHeight;
    chunk->Display = MapSourceDisplayFromGTM(from.Display);
    chunk->Icon = MapSourceIconFromGTM(from.Icon);
    if (!chunk->Build()) return nullptr;
    return chunk;
}

CMPSTrackPoint MPSPointFromGTM(const CGTMTrackLog::Point& from) {
    CMPSTrackPoint to;
    to.Latitude = DegreesToUnits(from.Latitude);
    to.Longitude = DegreesToUnits(from.Longitude);
    to.HeightDefined = IsHeight(from.Height) ? 1 : 0;
    to.Height = IsHeight(from.Height) ? from.Height : kUnknownHeight;
    // A count of 0 is the first second of the epoch, which no track was recorded in:
    // GTM writes it for a point without a time.
    to.TimeDefined = from.Date != 0 ? 1 : 0;
    to.Time = from.Date != 0 ? ChangeEpoch(from.Date, kFormatIdGTM, kFormatIdMPS) : kMPSNoTime;
    return to;
}

std::string TrackName(const CGTMFile& source, size_t track) {
    if (track >= source.trackStyles.records.size()) return {};
    const GTMText& name = source.trackStyles.records[track].Name;
    return name ? CutCp950(FieldText(name->data(), name->size()), kTrackNameMax) : std::string();
}

}  // namespace

int MpsFromGtm(CMPSFile& target, const CGTMFile& source) {
    target.ReserveWayPoints(source.waypoints.records.size());
    for (const CGTMWayPoint::Record& from : source.waypoints.records) {
        auto chunk = MPSWayPointFromGTM(from, nullptr);
        if (!chunk) return 0;
        target.AppendWayPoint(std::move(chunk));
    }

    // Every point that starts a segment starts a track; the first point starts one
    // whatever its flag, so that no point is left out.
    const uint32_t pointCount = source.trackLog.PointCount();
    std::vector<CMPSTrackPoint> points;
    size_t track = 0;
    for (uint32_t first = 0; first < pointCount; ++track) {
        uint32_t end = first + 1;
        while (end < pointCount && !source.trackLog.StartsSegment(end)) ++end;
        points.clear();
        points.reserve(end - first);
        for (uint32_t i = first; i < end; ++i) points.push_back(MPSPointFromGTM(source.trackLog.At(i)));
        auto chunk = std::make_unique<CMPSChunkTrack>();
        chunk->Name = TrackName(source, track);
        chunk->ShowOnGPS = 1;
        if (!chunk->Build(points)) return 0;
        target.AppendTrack(std::move(chunk));
        first = end;
    }
    // Route points before the first that starts a route still make one.
    uint64_t routes = source.routes.routeCount > 0 ? static_cast<uint64_t>(source.routes.routeCount)
                                                   : (source.routes.records.empty() ? 0 : 1);
    target.NoteLoss(LossKind::Routes, routes);
    return 1;
}

int MpsWayPointFromGtm(CMPSFile& target, const CGTMFile& source, int32_t index, const char* label) {
    if (index < 0 || static_cast<size_t>(index) >= source.waypoints.records.size()) return 0;
    auto chunk = MPSWayPointFromGTM(source.waypoints.records[static_cast<size_t>(index)], label);
    if (!chunk) return 0;
    target.AppendWayPoint(std::move(chunk));
    return 1;
}
