// Filling a GTM object from a MapSource MPS object: MPS carries waypoints and tracks
// only, so everything else a GTM file needs (fonts, colours, grid and datum, styles)
// is set to fixed values here. MPS routes are not converted.
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/TextFields.h"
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
constexpr uint16_t kWaypointIcon = 48;  // "Waypoint"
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

uint16_t GTMIcon(uint16_t mapSourceCode) {
    uint16_t icon = 0;
    // A code that no row holds is passed on unchanged.
    if (!GTMIconOfSymbol(mapSourceCode, icon)) return mapSourceCode;
    if (icon != 0) return icon;
    return mapSourceCode != 0 ? kWaypointIcon : 0;
}

double UnitsToDegrees(int32_t units) {
    return static_cast<double>(units) * kGTMDegreesPerCircle / kGTMUnitsPerCircle;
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

// MPS seconds (from 1970) to GTM seconds (from 1989-12-31, the day GPS TrackMaker
// counts from, as the eTrex do) through the calendar, as the UTC+8 date and time.
// Dates before 1990 all collapse to 1990-01-01.
uint32_t GTMDateOfMapSourceTime(uint32_t seconds) {
    // Between 1990 and 2100 (UTC+8) the calendar round trip is a plain shift; it is
    // taken directly because a track may hold millions of points.
    constexpr uint32_t kFirstDirect = 631152000u - 8 * 3600;   // 1990-01-01 00:00 UTC+8
    constexpr uint32_t kEndDirect = 4102444800u - 8 * 3600;    // 2100-01-01 00:00 UTC+8
    constexpr uint32_t kEpochShift = 631065600u;  // 7304 days
    if (seconds >= kFirstDirect && seconds < kEndDirect) return seconds - kEpochShift;
    DateTimeRecord record;
    SecondsToDateTime(seconds, record, kFormatIdMPS, true);
    uint32_t result = 0;
    DateTimeToSeconds(record, result, kFormatIdGTM);
    return result;
}

int CGTMFile::ImportFrom(const CGPSFile& source) {
    if (source.formatId != kFormatIdMPS) return 0;
    const auto* mps = dynamic_cast<const CMPSFile*>(&source);
    if (!mps) return 0;
    try {
        const auto& mpsWayPoints = mps->WayPointList().chunks;
        const auto& mpsTracks = mps->TrackList().chunks;
        uint64_t pointCount = 0;
        for (const auto& track : mpsTracks) pointCount += track->PointCount();
        // More points than a file of under 4 GiB can hold cannot be written.
        if (pointCount > kMaxTrackPoints) return 0;

        waypoints.records.reserve(mpsWayPoints.size());
        for (const auto& chunk : mpsWayPoints) {
            const CMPSChunkWayPoint& wp = *chunk;
            CGTMWayPoint::Record& rec = waypoints.records.emplace_back();
            rec.Latitude = UnitsToDegrees(wp.Latitude);
            rec.Longitude = UnitsToDegrees(wp.Longitude);
            FillName(rec.Name, wp.Name);
            rec.Comment = OptionalText(wp.Description);
            rec.Icon = GTMIcon(wp.Icon);
            rec.Display = GTMDisplay(wp.Display);
            rec.Height = wp.HeightDefined ? static_cast<float>(wp.Height) : 0.0f;
        }

        for (const WayPointStyleRow& row : kWayPointStyles) {
            CGTMWayPointStyle::Record& style = wayPointStyles.records.emplace_back();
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
        trackLog.Resize(static_cast<uint32_t>(pointCount));
        uint32_t pointIndex = 0;
        trackStyles.records.reserve(mpsTracks.size());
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
                out.Date = GTMDateOfMapSourceTime(point.Time);
                out.NewSegment = i == 0 ? 1 : 0;
                out.Height = point.HeightDefined ? static_cast<float>(point.Height) : 0.0f;
                trackLog.Store(pointIndex++, out);
            }
            CGTMTrackStyle::Record& style = trackStyles.records.emplace_back();
            style.Name = OptionalText(track.Name);
            style.Type = kTrackStyleType;
            style.Color = kTrackColours[t % std::size(kTrackColours)];
        }
        // An empty MPS track keeps its style and its place in the count, though no
        // point starts it.
        trackLog.trackCount = static_cast<int32_t>(mpsTracks.size());

        header.Version = kGTMLayoutVersion;
        std::memcpy(header.ID, kGTMIdText, kGTMIdSize);
        header.GridFontSize = kGridFontSize;
        header.BackgroundColor = kWhite;
        header.WaypointStyles = static_cast<uint32_t>(wayPointStyles.records.size());
        header.Waypoints = static_cast<uint32_t>(waypoints.records.size());
        header.TrackPoints = trackLog.PointCount();
        header.Tracks = static_cast<uint32_t>(mpsTracks.size());
        header.MaxLongitude = static_cast<float>(UnitsToDegrees(maxLongitude));
        header.MinLongitude = static_cast<float>(UnitsToDegrees(minLongitude));
        header.MaxLatitude = static_cast<float>(UnitsToDegrees(maxLatitude));
        header.MinLatitude = static_cast<float>(UnitsToDegrees(minLatitude));
        header.GridFont = kFontName;

        gridDatum.Grid = kTaiwan67Grid;
        gridDatum.Datum = kWgs84Datum;
        return 1;
    } catch (const std::bad_alloc&) {
        header = CGTMHeader();
        waypoints.records = {};
        wayPointStyles.records = {};
        trackLog.bytes = {};
        trackLog.trackCount = 0;
        trackStyles.records = {};
        return 0;
    }
}
