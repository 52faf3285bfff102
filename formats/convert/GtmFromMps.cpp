// Filling a GTM object from a MapSource MPS object: MPS carries waypoints and tracks
// only, so everything else a GTM file needs (fonts, colours, grid and datum, styles)
// is set to fixed values here. MPS routes are not converted.
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/convert/Conversions.h"
#include "formats/gtm/GTMFile.h"
#include "formats/gtm/GTMTables.h"
#include "formats/mps/MPSFile.h"

namespace {

constexpr uint8_t kGridFontSize = 8;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr char kFontName[] = "Times New Roman";
constexpr int16_t kTaiwan67Grid = 13;
constexpr int16_t kWgs84Datum = 217;
constexpr uint8_t kTrackStyleType = 2;
constexpr uint64_t kMaxTrackPoints = 0xFFFFFFFFu / kGTMTrackPointSize;

// Colours (0x00BBGGRR) given to tracks in turn.
constexpr uint32_t kTrackColours[] = {
    0x00FF0000, 0x000000FF, 0x0000FF00, 0x00008000, 0x00FF00FF,
    0x00800000, 0x00000080, 0x00800080, 0x00FFFF00, 0x00808080,
};

struct WayPointStyleRow {
    int32_t height;
    uint8_t display;
    uint32_t weight;
    uint8_t border;
    uint16_t background;
    uint32_t backgroundColor;
    uint8_t alignment;
};

// One style per GTM display mode; the last one has a border and a yellow background.
constexpr WayPointStyleRow kWayPointStyles[] = {
    {-11, 0, 400, 0x00, 0x0000, 0x00000000, 0},
    {-11, 1, 400, 0x00, 0x0000, 0x00000000, 0},
    {-11, 2, 400, 0x00, 0x0000, 0x00000000, 0},
    {-11, 3, 400, 0x8B, 0xFFFF, 0x0000FFFF, 1},
};

// MPS Display 0, 1 and 2 become the GTM modes 2, 1 and 3; any other value is 1.
uint8_t GTMDisplay(uint32_t mapSourceDisplay) {
    switch (mapSourceDisplay) {
        case 0: return 2;
        case 2: return 3;
        default: return 1;
    }
}

GTMText OptionalText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The name field: at most 10 bytes, cut before a two-byte character that would not
// fit whole, padded with spaces.
void FillName(char (&field)[kGTMNameSize], std::string_view name) {
    std::memset(field, ' ', kGTMNameSize);
    std::memcpy(field, name.data(), Cp950FitLength(name, kGTMNameSize));
}

}  // namespace

int GtmFromMps(CGTMFile& target, const CMPSFile& source) {
    const auto& mpsWayPoints = source.WayPointList().chunks;
    const auto& mpsTracks = source.TrackList().chunks;
    uint64_t pointCount = 0;
    for (const auto& track : mpsTracks) pointCount += track->PointCount();
    // More points than a file of under 4 GiB can hold cannot be written.
    if (pointCount > kMaxTrackPoints) return 0;

    target.waypoints.records.reserve(mpsWayPoints.size());
    for (const auto& chunk : mpsWayPoints) {
        const CMPSChunkWayPoint& wp = *chunk;
        CGTMWayPoint::Record& rec = target.waypoints.records.emplace_back();
        rec.Latitude = UnitsToDegrees(wp.Latitude);
        rec.Longitude = UnitsToDegrees(wp.Longitude);
        FillName(rec.Name, wp.Name);
        rec.Comment = OptionalText(wp.Description);
        rec.Icon = TranslateSymbol(kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceGtmIconColumn, wp.Icon,
                                   kGTMWaypointIcon);
        rec.Display = GTMDisplay(wp.Display);
        rec.Height = wp.HeightDefined ? static_cast<float>(wp.Height) : 0.0f;
    }

    for (const WayPointStyleRow& row : kWayPointStyles) {
        CGTMWayPointStyle::Record& style = target.wayPointStyles.records.emplace_back();
        style.Height = row.height;
        style.FaceName = kFontName;
        style.Display = row.display;
        style.Weight = row.weight;
        style.border = row.border;
        style.background = row.background;
        style.BackgroundColor = row.backgroundColor;
        style.alignment = row.alignment;
    }

    // Bounds cover the track points only, compared in MPS units.
    bool haveBounds = false;
    int32_t minLongitude = 0, maxLongitude = 0, minLatitude = 0, maxLatitude = 0;
    target.trackLog.Reserve(static_cast<uint32_t>(pointCount));
    target.trackStyles.records.reserve(mpsTracks.size());
    for (size_t t = 0; t < mpsTracks.size(); ++t) {
        const CMPSChunkTrack& track = *mpsTracks[t];
        for (uint32_t i = 0; i < track.PointCount(); ++i) {
            CMPSTrackPoint point = track.Point(i);
            if (!haveBounds) {
                minLongitude = maxLongitude = point.Longitude;
                minLatitude = maxLatitude = point.Latitude;
                haveBounds = true;
            } else {
                if (point.Longitude < minLongitude) minLongitude = point.Longitude;
                if (point.Longitude > maxLongitude) maxLongitude = point.Longitude;
                if (point.Latitude > maxLatitude) maxLatitude = point.Latitude;
                if (point.Latitude < minLatitude) minLatitude = point.Latitude;
            }
            CGTMTrackLog::Point out;
            out.Latitude = UnitsToDegrees(point.Latitude);
            out.Longitude = UnitsToDegrees(point.Longitude);
            out.Date = ChangeEpoch(point.Time, kFormatIdMPS, kFormatIdGTM);
            out.NewSegment = i == 0 ? 1 : 0;
            out.Height = point.HeightDefined ? static_cast<float>(point.Height) : 0.0f;
            target.trackLog.Append(out);
        }
        CGTMTrackStyle::Record& style = target.trackStyles.records.emplace_back();
        style.Name = OptionalText(track.Name);
        style.Type = kTrackStyleType;
        style.Color = kTrackColours[t % std::size(kTrackColours)];
    }
    // An empty MPS track keeps its style and its place in the count, though no
    // point starts it.
    target.trackLog.trackCount = static_cast<int32_t>(mpsTracks.size());

    target.header.Version = kGTMLayoutVersion;
    std::memcpy(target.header.ID, kGTMIdText, kGTMIdSize);
    target.header.GridFontSize = kGridFontSize;
    target.header.BackgroundColor = kWhite;
    target.header.WaypointStyles = static_cast<uint32_t>(target.wayPointStyles.records.size());
    target.header.Waypoints = static_cast<uint32_t>(target.waypoints.records.size());
    target.header.TrackPoints = target.trackLog.PointCount();
    target.header.Tracks = static_cast<uint32_t>(mpsTracks.size());
    target.header.MaxLongitude = static_cast<float>(UnitsToDegrees(maxLongitude));
    target.header.MinLongitude = static_cast<float>(UnitsToDegrees(minLongitude));
    target.header.MaxLatitude = static_cast<float>(UnitsToDegrees(maxLatitude));
    target.header.MinLatitude = static_cast<float>(UnitsToDegrees(minLatitude));
    target.header.GridFont = kFontName;

    target.gridDatum.Grid = kTaiwan67Grid;
    target.gridDatum.Datum = kWgs84Datum;
    target.NoteLoss(LossKind::Routes, source.RouteList().chunks.size());
    return 1;
}
