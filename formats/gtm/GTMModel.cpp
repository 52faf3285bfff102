// GTM objects to and from the model of GPS data. GTM keeps names of ten bytes and
// texts in the code page the person chose, one run of track points in which each
// track starts with a flagged point, and routes as a run of flagged route points.
// Whatever a GTM file needs that the model does not carry (fonts, colours, grid and
// datum, waypoint styles) is set to the values Wayfold has always written.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "core/FieldEncoding.h"
#include "core/SymbolTables.h"
#include "formats/gtm/GTMFile.h"
#include "formats/gtm/GTMTables.h"
#include "platform/CodePage.h"

namespace {

constexpr uint8_t kGridFontSize = 8;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr char kFontName[] = "Times New Roman";
constexpr int16_t kTaiwan67Grid = 13;
constexpr int16_t kWgs84Datum = 217;
constexpr uint8_t kTrackStyleType = 2;
// A PString16 holds no more bytes than its count says.
constexpr size_t kLongestText = 0xFFFF;
// More points than a file of under 4 GiB can hold cannot be written.
constexpr uint64_t kMostTrackPoints = 0xFFFFFFFFu / kGTMTrackPointSize;

// Colours (0x00BBGGRR) given in turn to tracks that have none of their own.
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

// GTM colours are 0x00BBGGRR, the model's palette 0xRRGGBB; the swap is its own inverse.
uint32_t SwapRedAndBlue(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::optional<double> HeightOf(float height) {
    return GTMHasHeight(height) ? std::optional<double>(height) : std::nullopt;
}

// A count of 0 is the epoch's first second, which GTM writes for no time.
std::optional<gps::Instant> TimeOf(uint32_t date) {
    if (date == 0) return std::nullopt;
    return gps::Instant::FromSeconds(kGTMEpochUnixSeconds + date);
}

// The MapSource symbol of a GTM icon: the first row of the MapSource table whose GTM
// column holds it. 0 in that column means no GTM icon, so icon 0 names none.
std::optional<uint32_t> SymbolOf(uint16_t icon) {
    const SymbolRow* row = icon != 0 ? FindSymbol(kMapSourceSymbols, kMapSourceGtmIconColumn, icon) : nullptr;
    if (!row) return std::nullopt;
    return row->columns[kMapSourceCodeColumn];
}

// GTM display modes 2, 1 and 3 are symbol only, with the name, with the description.
gps::Display DisplayOf(uint8_t display) {
    switch (display) {
        case 2: return gps::Display::SymbolOnly;
        case 3: return gps::Display::SymbolAndDescription;
        default: return gps::Display::SymbolAndName;
    }
}

uint8_t GTMDisplay(std::optional<gps::Display> display) {
    if (!display) return 1;
    switch (*display) {
        case gps::Display::SymbolOnly: return 2;
        case gps::Display::SymbolAndDescription: return 3;
        default: return 1;
    }
}

// How far beyond a pole a latitude may lie and still be taken: Garmin's unit puts a
// quarter of the circle a hair past 90 degrees.
constexpr double kPoleSlack = 1e-6;

// Where a point of the model can be written: the latitude as it is (double precision
// kept), the longitude brought into -180 to 180 (the same meridian). None for a
// position that is no number or lies beyond a pole.
std::optional<std::pair<double, double>> Place(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 + kPoleSlack) {
        return std::nullopt;
    }
    if (longitude < -180 || longitude > 180) longitude = std::remainder(longitude, 360.0);
    return std::pair(latitude, longitude);
}

// Builds the records of one object from the model, counting what GTM cannot hold.
class Builder {
public:
    Builder(CGTMFile& file) : file_(file), page_(file.TextCodePage()), names_(&page_, kGTMNameSize) {}

    void WayPoint(const gps::Waypoint& from);
    void Track(const gps::Track& from, size_t index);
    void Route(const gps::Route& from);
    void Finish(const gps::Data& data);

private:
    // The fields a waypoint and a route point share; false for one without a place.
    template <typename Record>
    bool Fill(Record& to, const gps::Waypoint& from);
    // A text in the code page, within a PString16; none for an empty one.
    GTMText Text(const std::string& utf8);
    uint32_t Date(const std::optional<gps::Instant>& time);
    float Height(const std::optional<double>& height);
    uint16_t Icon(const std::optional<uint32_t>& symbol);

    CGTMFile& file_;
    const platform::CodePage& page_;
    DistinctNames names_;
    bool haveBounds_ = false;
    double minLatitude_ = 0, maxLatitude_ = 0, minLongitude_ = 0, maxLongitude_ = 0;
    uint64_t textsLacking_ = 0, textsCut_ = 0, comments_ = 0, wayPoints_ = 0, routePoints_ = 0, trackPoints_ = 0,
             legPoints_ = 0, segments_ = 0, times_ = 0, heights_ = 0, symbols_ = 0, links_ = 0,
             depths_ = 0, temperatures_ = 0, proximities_ = 0, places_ = 0, colours_ = 0;
};

GTMText Builder::Text(const std::string& utf8) {
    if (utf8.empty()) return std::nullopt;
    EncodedText text = EncodeText(utf8, &page_, kLongestText);
    if (text.lacking) ++textsLacking_;
    if (text.cut) ++textsCut_;
    return text.bytes;
}

uint32_t Builder::Date(const std::optional<gps::Instant>& time) {
    if (!time) return 0;
    int64_t date = time->Seconds() - kGTMEpochUnixSeconds;
    if (date < 1 || date > int64_t{0xFFFFFFFF}) {
        ++times_;
        return 0;
    }
    return static_cast<uint32_t>(date);
}

float Builder::Height(const std::optional<double>& height) {
    if (!height || std::isnan(*height)) return kGTMUnknownHeight;
    float narrowed = static_cast<float>(*height);
    if (!GTMHasHeight(narrowed)) {
        ++heights_;
        return kGTMUnknownHeight;
    }
    return narrowed;
}

uint16_t Builder::Icon(const std::optional<uint32_t>& symbol) {
    if (!symbol) return kGTMWaypointIcon;
    const SymbolRow* row =
        *symbol <= 0xFFFF ? FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, static_cast<uint16_t>(*symbol)) : nullptr;
    if (row && row->columns[kMapSourceGtmIconColumn] != 0) return row->columns[kMapSourceGtmIconColumn];
    // MapSource's anchor (code 0) has no GTM icon and is written as icon 0, as always;
    // it does not come back as an anchor, so it is a symbol lost like any other.
    ++symbols_;
    if (row && *symbol == 0) return 0;
    return kGTMWaypointIcon;
}

template <typename Record>
bool Builder::Fill(Record& to, const gps::Waypoint& from) {
    std::optional<std::pair<double, double>> place = Place(from.latitude, from.longitude);
    if (!place) return false;
    to.Latitude = place->first;
    to.Longitude = place->second;
    EncodedText name = names_.Take(from.name);
    if (name.lacking) ++textsLacking_;
    std::memset(to.Name, ' ', kGTMNameSize);
    std::memcpy(to.Name, name.bytes.data(), std::min(name.bytes.size(), kGTMNameSize));
    // GTM keeps one text; the description, or the comment where there is none.
    if (!from.description.empty() && !from.comment.empty()) ++comments_;
    to.Comment = Text(from.description.empty() ? from.comment : from.description);
    to.Icon = Icon(from.symbol);
    to.Display = GTMDisplay(from.display);
    to.Date = Date(from.time);
    to.Height = Height(from.height);
    if (!from.links.empty()) links_ += from.links.size();
    if (from.depth) ++depths_;
    if (from.temperature) ++temperatures_;
    if (from.proximity) ++proximities_;
    if (!from.city.empty() || !from.state.empty() || !from.facility.empty() || !from.address.empty()) ++places_;
    if (from.colour) ++colours_;
    return true;
}

void Builder::WayPoint(const gps::Waypoint& from) {
    CGTMWayPoint::Record record;
    if (!Fill(record, from)) {
        ++wayPoints_;
        return;
    }
    file_.waypoints.records.push_back(std::move(record));
}

void Builder::Track(const gps::Track& from, size_t index) {
    CGTMTrackLog& log = file_.trackLog;
    bool first = true;
    uint64_t segmentsWithPoints = 0;
    for (const gps::TrackSegment& segment : from.segments) {
        bool counted = false;
        for (const gps::TrackPoint& point : segment.points) {
            std::optional<std::pair<double, double>> place = Place(point.latitude, point.longitude);
            if (!place || log.PointCount() >= kMostTrackPoints) {
                ++trackPoints_;
                continue;
            }
            if (!counted) {
                ++segmentsWithPoints;
                counted = true;
            }
            auto [latitude, longitude] = *place;
            if (!haveBounds_) {
                minLatitude_ = maxLatitude_ = latitude;
                minLongitude_ = maxLongitude_ = longitude;
                haveBounds_ = true;
            } else {
                minLatitude_ = std::min(minLatitude_, latitude);
                maxLatitude_ = std::max(maxLatitude_, latitude);
                minLongitude_ = std::min(minLongitude_, longitude);
                maxLongitude_ = std::max(maxLongitude_, longitude);
            }
            CGTMTrackLog::Point out;
            out.Latitude = latitude;
            out.Longitude = longitude;
            out.Date = Date(point.Time());
            out.NewSegment = first ? 1 : 0;
            out.Height = Height(point.Height());
            log.Append(out);
            first = false;
            if (point.Depth()) ++depths_;
            if (point.Temperature()) ++temperatures_;
        }
    }
    // A flagged point starts a track of its own: the segments of one track are joined.
    if (segmentsWithPoints > 1) segments_ += segmentsWithPoints - 1;
    CGTMTrackStyle::Record& style = file_.trackStyles.records.emplace_back();
    style.Name = Text(from.name);
    style.Type = kTrackStyleType;
    std::optional<uint32_t> rgb = from.colour ? gps::GarminColourRgb(*from.colour) : std::nullopt;
    style.Color = rgb ? SwapRedAndBlue(*rgb) : kTrackColours[index % std::size(kTrackColours)];
}

void Builder::Route(const gps::Route& from) {
    GTMText routeName = Text(from.name);
    bool first = true;
    for (const gps::RoutePoint& point : from.points) {
        CGTMRoute::Record record;
        if (!Fill(record, point.waypoint)) {
            ++routePoints_;
            legPoints_ += point.legPoints.size();
            continue;
        }
        legPoints_ += point.legPoints.size();
        record.RouteName = routeName;
        record.NewRoute = first ? 1 : 0;
        first = false;
        file_.routes.records.push_back(std::move(record));
    }
    // A route without points has no record to carry its name: GTM keeps routes as
    // their points. (The loss words for routes speak of formats that hold none.)
    if (!first) ++file_.routes.routeCount;
}

void Builder::Finish(const gps::Data& data) {
    CGTMFile& f = file_;
    // Waypoint styles come with the waypoint records: a file without waypoints has
    // none, as GPS TrackMaker writes a file of tracks alone. Readers look for them only
    // after waypoints, and a file of routes alone that held them was read by them as
    // route points.
    if (!f.waypoints.records.empty()) {
        for (const WayPointStyleRow& row : kWayPointStyles) {
            CGTMWayPointStyle::Record& style = f.wayPointStyles.records.emplace_back();
            style.Height = row.height;
            style.FaceName = kFontName;
            style.Display = row.display;
            style.Weight = row.weight;
            style.border = row.border;
            style.background = row.background;
            style.BackgroundColor = row.backgroundColor;
            style.alignment = row.alignment;
        }
    }
    f.trackLog.trackCount = static_cast<int32_t>(data.tracks.size());

    CGTMHeader& h = f.header;
    h.Version = kGTMLayoutVersion;
    std::memcpy(h.ID, kGTMIdText, kGTMIdSize);
    h.GridFontSize = kGridFontSize;
    h.BackgroundColor = kWhite;
    h.WaypointStyles = static_cast<uint32_t>(f.wayPointStyles.records.size());
    h.Waypoints = static_cast<uint32_t>(f.waypoints.records.size());
    h.TrackPoints = f.trackLog.PointCount();
    h.Tracks = static_cast<uint32_t>(f.trackStyles.records.size());
    h.RoutePoints = static_cast<uint32_t>(f.routes.records.size());
    // Bounds cover the track points only.
    h.MaxLongitude = static_cast<float>(maxLongitude_);
    h.MinLongitude = static_cast<float>(minLongitude_);
    h.MaxLatitude = static_cast<float>(maxLatitude_);
    h.MinLatitude = static_cast<float>(minLatitude_);
    h.GridFont = kFontName;
    f.gridDatum.Grid = kTaiwan67Grid;
    f.gridDatum.Datum = kWgs84Datum;

    f.NoteTextsLacking(textsLacking_);
    f.NoteLoss(LossKind::NamesShortened, names_.ShortenedCount());
    f.NoteLoss(LossKind::TextsShortened, textsCut_);
    f.NoteLoss(LossKind::Comments, comments_);
    f.NoteLoss(LossKind::WayPoints, wayPoints_);
    f.NoteLoss(LossKind::RoutePoints, routePoints_);
    f.NoteLoss(LossKind::TrackPoints, trackPoints_);
    f.NoteLoss(LossKind::LegPoints, legPoints_);
    f.NoteLoss(LossKind::Segments, segments_);
    f.NoteLoss(LossKind::TimesOutOfRange, times_);
    f.NoteLoss(LossKind::Heights, heights_);
    f.NoteLoss(LossKind::Symbols, symbols_);
    f.NoteLoss(LossKind::Links, links_);
    f.NoteLoss(LossKind::Depths, depths_);
    f.NoteLoss(LossKind::Temperatures, temperatures_);
    f.NoteLoss(LossKind::Proximities, proximities_);
    f.NoteLoss(LossKind::Places, places_);
    f.NoteLoss(LossKind::Colours, colours_);
    f.NoteLoss(LossKind::MapSets, data.mapSets.size());
}

}  // namespace


FormatAbilities CGTMFile::Abilities() const {
    DataKinds kinds{true, true, true, false};
    return {kinds, kinds};
}

gps::Data CGTMFile::ToModel() const {
    const platform::CodePage& page = TextCodePage();
    auto text = [&page](const GTMText& t) { return t ? platform::CodePageToUtf8(*t, page) : std::string(); };
    auto point = [&](const auto& from) {
        gps::Waypoint to;
        to.name = platform::CodePageToUtf8(GTMTrimmedName(from.Name), page);
        to.description = text(from.Comment);
        to.latitude = from.Latitude;
        to.longitude = from.Longitude;
        to.height = HeightOf(from.Height);
        to.time = TimeOf(from.Date);
        to.symbol = SymbolOf(from.Icon);
        to.display = DisplayOf(from.Display);
        return to;
    };

    gps::Data data;
    data.waypoints.reserve(waypoints.records.size());
    for (const CGTMWayPoint::Record& record : waypoints.records) data.waypoints.push_back(point(record));

    // Every point that starts a segment starts a track; the first point starts one
    // whatever its flag, so that no point is left out.
    const uint32_t pointCount = trackLog.PointCount();
    for (uint32_t first = 0; first < pointCount;) {
        uint32_t end = first + 1;
        while (end < pointCount && !trackLog.StartsSegment(end)) ++end;
        size_t index = data.tracks.size();
        gps::Track& track = data.tracks.emplace_back();
        if (index < trackStyles.records.size()) {
            const CGTMTrackStyle::Record& style = trackStyles.records[index];
            track.name = text(style.Name);
            track.colour = gps::NearestGarminColour(SwapRedAndBlue(style.Color));
        }
        std::vector<gps::TrackPoint>& points = track.segments.emplace_back().points;
        points.reserve(end - first);
        for (uint32_t i = first; i < end; ++i) {
            CGTMTrackLog::Point from = trackLog.At(i);
            gps::TrackPoint& to = points.emplace_back(from.Latitude, from.Longitude);
            to.SetHeight(HeightOf(from.Height));
            to.SetTime(TimeOf(from.Date));
        }
        first = end;
    }

    // Route points before the first that starts a route still make one.
    for (const CGTMRoute::Record& record : routes.records) {
        if (record.NewRoute != 0 || data.routes.empty()) {
            gps::Route& route = data.routes.emplace_back();
            route.name = text(record.RouteName);
        }
        data.routes.back().points.push_back(gps::RoutePoint{point(record), {}});
    }
    return data;
}

bool CGTMFile::FromModel(const gps::Data& data) { return Build(data, nullptr); }

bool CGTMFile::BuildFromModel(gps::Data&& data) { return Build(data, &data.tracks); }

bool CGTMFile::Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks) {
    Builder builder(*this);
    waypoints.records.reserve(data.waypoints.size());
    for (const gps::Waypoint& waypoint : data.waypoints) builder.WayPoint(waypoint);
    uint64_t points = std::min<uint64_t>(data.TrackPointCount(), kMostTrackPoints);
    trackLog.Reserve(static_cast<uint32_t>(points));
    trackStyles.records.reserve(data.tracks.size());
    for (size_t t = 0; t < data.tracks.size(); ++t) {
        builder.Track(data.tracks[t], t);
        // Points are most of a large model; built, they are let go.
        if (releasedTracks) (*releasedTracks)[t].segments = {};
    }
    for (const gps::Route& route : data.routes) {
        // Bytes of a route in another format's layout: nothing here can read them.
        if (route.opaque) {
            NoteLoss(LossKind::OpaqueRoutes, 1);
            continue;
        }
        builder.Route(route);
    }
    builder.Finish(data);
    return true;
}
