// GPX objects to and from the model of GPS data. GPX holds nearly all of it: texts are
// UTF-8 on both sides, times keep their milliseconds, and what is unknown is simply
// not written. What it cannot hold (addresses, waypoint colours, map sets, a height of
// a shaping point) is noted as left out.
#include <algorithm>
#include <cmath>
#include <optional>

#include "formats/gpx/GPXFile.h"
#include "formats/gpx/GPXNames.h"
#include "formats/gpx/GPXTime.h"
#include "formats/xml/XmlDateTime.h"

namespace {

std::optional<double> Value(double value) {
    return GPXHasValue(value) ? std::optional<double>(value) : std::nullopt;
}

// A finite number, or the mark of none.
double Stored(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? *value : kGPXNoHeight;
}

gps::Waypoint WaypointFromGPX(const CGPXTagWayPoint& from) {
    gps::Waypoint to;
    to.name = from.Name;
    to.comment = from.Comment;
    to.description = from.Description;
    to.latitude = from.Latitude;
    to.longitude = from.Longitude;
    to.height = Value(from.Height);
    if (from.HasTime()) to.time = gps::Instant{from.Time};
    to.depth = Value(from.Depth);
    to.temperature = Value(from.Temperature);
    to.proximity = Value(from.Proximity);
    if (!from.Symbol.empty()) {
        to.symbol = SymbolFromGPXName(from.Symbol);
        // A symbol Garmin has no number for stays as its text.
        if (!to.symbol) to.symbolText = from.Symbol;
    }
    to.display = DisplayFromGPXName(from.DisplayMode);
    to.links = from.Links;
    to.source = from.Source;
    to.type = from.Type;
    to.fixQuality = from.Fix;
    return to;
}

// Where a point of the model can be written: a latitude within the poles, the
// longitude brought into -180 to 180 (the same meridian). None for a position that is
// no number or lies beyond a pole.
std::optional<std::pair<double, double>> Place(double latitude, double longitude) {
    // Garmin's unit puts a quarter of the circle a hair past 90 degrees: such a
    // latitude is the pole.
    constexpr double kPoleSlack = 1e-6;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 + kPoleSlack) {
        return std::nullopt;
    }
    latitude = std::clamp(latitude, -90.0, 90.0);
    if (longitude < -180 || longitude > 180) {
        longitude = std::remainder(longitude, 360.0);
    }
    return std::pair(latitude, longitude);
}

// What FromModel counts as it goes, noted on the object at the end.
struct LeftOut {
    uint64_t wayPoints = 0;
    uint64_t routePoints = 0;
    uint64_t trackPoints = 0;
    uint64_t legPoints = 0;
    uint64_t symbols = 0;
    uint64_t places = 0;
    uint64_t colours = 0;
    uint64_t heights = 0;
    uint64_t distances = 0;
    uint64_t cadences = 0;
};

// The values a waypoint and a route point share; false for one without a place.
bool FillPoint(CGPXTagWayPoint& to, const gps::Waypoint& from, LeftOut& losses) {
    std::optional<std::pair<double, double>> place = Place(from.latitude, from.longitude);
    if (!place) return false;
    to.Latitude = place->first;
    to.Longitude = place->second;
    to.Height = Stored(from.height);
    if (from.time) to.Time = from.time->milliseconds;
    to.Name = from.name;
    to.Comment = from.comment;
    to.Description = from.description;
    to.Links = from.links;
    if (from.symbol) {
        const char* name = GPXSymbolName(*from.symbol);
        if (!name && !from.symbolText.empty()) {
            to.Symbol = from.symbolText;
        } else {
            if (!name) {
                name = GPXSymbolName(18);
                ++losses.symbols;
            }
            to.Symbol = name;
        }
    } else {
        to.Symbol = from.symbolText;
    }
    to.Source = from.source;
    to.Type = from.type;
    to.Fix = from.fixQuality;
    to.Proximity = Stored(from.proximity);
    to.Depth = Stored(from.depth);
    to.Temperature = Stored(from.temperature);
    if (from.display) to.DisplayMode = GPXDisplayName(*from.display);
    if (!from.city.empty() || !from.state.empty() || !from.facility.empty() || !from.address.empty()) ++losses.places;
    if (from.colour) ++losses.colours;
    return true;
}

}  // namespace


FormatAbilities CGPXFile::Abilities() const {
    DataKinds kinds{true, true, true, false};
    return {kinds, kinds};
}

gps::Data CGPXFile::ToModel() const {
    gps::Data data;
    data.facts.creator = header.Creator;
    data.facts.name = header.Name;
    data.facts.description = header.Description;
    if (std::optional<int64_t> time = xml::ParseDateTime(header.Time)) data.facts.time = gps::Instant{*time};

    data.waypoints.reserve(wayPoints.records.size());
    for (const auto& record : wayPoints.records) data.waypoints.push_back(WaypointFromGPX(*record));

    data.routes.reserve(routes.records.size());
    for (const auto& record : routes.records) {
        gps::Route& route = data.routes.emplace_back();
        route.name = record->Name;
        route.description = record->Description;
        route.colour = ColourFromGPXName(record->DisplayColor);
        route.points.reserve(record->points.size());
        for (const CGPXTagRoutePoint& point : record->points) {
            route.points.push_back(gps::RoutePoint{WaypointFromGPX(point), point.LegPoints});
        }
    }

    data.tracks.reserve(tracks.records.size());
    for (const auto& record : tracks.records) {
        gps::Track& track = data.tracks.emplace_back();
        track.name = record->Name;
        track.colour = ColourFromGPXName(record->DisplayColor);
        track.segments.resize(record->SegmentCount());
        auto extra = record->extras.begin();
        auto detail = record->details.begin();
        for (uint32_t k = 0; k < record->SegmentCount(); ++k) {
            std::span<const GPXTrackPoint> points = record->Segment(k);
            std::vector<gps::TrackPoint>& to = track.segments[k].points;
            to.reserve(points.size());
            uint32_t index = record->segmentStarts[k];
            for (const GPXTrackPoint& from : points) {
                while (extra != record->extras.end() && extra->Index < index) ++extra;
                bool hasExtras = extra != record->extras.end() && extra->Index == index;
                // The extension values are held as the model's point holds them.
                gps::TrackPoint& point = to.emplace_back(hasExtras ? extra->Values : gps::TrackPoint());
                point.latitude = from.Latitude;
                point.longitude = from.Longitude;
                if (from.HasHeight()) point.SetHeight(from.Height);
                if (from.HasTime()) point.SetTime(gps::Instant{from.Time});
                ++index;
            }
            uint32_t first = record->segmentStarts[k];
            while (detail != record->details.end() && detail->index < first + points.size()) {
                if (detail->index >= first) {
                    gps::TrackPointDetail& moved = track.segments[k].details.emplace_back(*detail);
                    moved.index = detail->index - first;
                }
                ++detail;
            }
        }
    }
    data.facts.extensionDataPoints = unknownExtensionPoints;
    return data;
}

bool CGPXFile::FromModel(const gps::Data& data) {
    LeftOut losses;
    // The file is Wayfold's: its creator is written as such, and the facts of the
    // source give the metadata.
    header.Name = data.facts.name;
    header.Description = data.facts.description;
    if (data.facts.time) header.Time = std::string(GPXTimeText().Make(data.facts.time->milliseconds));

    wayPoints.records.reserve(data.waypoints.size());
    for (const gps::Waypoint& from : data.waypoints) {
        auto record = std::make_unique<CGPXTagWayPoint>();
        if (!FillPoint(*record, from, losses)) {
            ++losses.wayPoints;
            continue;
        }
        wayPoints.records.push_back(std::move(record));
    }

    routes.records.reserve(data.routes.size());
    for (const gps::Route& from : data.routes) {
        auto route = std::make_unique<CGPXTagRoute>();
        route->Name = from.name;
        route->Description = from.description;
        if (from.colour) route->DisplayColor = GPXColourName(*from.colour);
        route->points.reserve(from.points.size());
        for (const gps::RoutePoint& point : from.points) {
            CGPXTagRoutePoint to;
            if (!FillPoint(to, point.waypoint, losses)) {
                ++losses.routePoints;
                losses.legPoints += point.legPoints.size();
                continue;
            }
            to.LegPoints.reserve(point.legPoints.size());
            for (const gps::LegPoint& leg : point.legPoints) {
                std::optional<std::pair<double, double>> place = Place(leg.latitude, leg.longitude);
                if (!place) {
                    ++losses.legPoints;
                    continue;
                }
                // BaseCamp's shaping points carry a position only.
                if (leg.height) ++losses.heights;
                to.LegPoints.push_back(gps::LegPoint{place->first, place->second, std::nullopt});
            }
            route->points.push_back(std::move(to));
        }
        routes.records.push_back(std::move(route));
    }

    tracks.records.reserve(data.tracks.size());
    for (const gps::Track& from : data.tracks) {
        auto track = std::make_unique<CGPXTagTrack>();
        track->Name = from.name;
        if (from.colour) track->DisplayColor = GPXColourName(*from.colour);
        uint64_t placed = 0;
        for (const gps::TrackSegment& segment : from.segments) {
            for (const gps::TrackPoint& point : segment.points) {
                if (Place(point.latitude, point.longitude)) ++placed;
            }
        }
        if (placed > std::numeric_limits<uint32_t>::max()) {
            losses.trackPoints += placed - std::numeric_limits<uint32_t>::max();
            placed = std::numeric_limits<uint32_t>::max();
        }
        if (!track->AllocPoints(static_cast<uint32_t>(placed))) throw std::bad_alloc();
        // A track without points keeps one empty segment, as a track has always been
        // written; segments without points are otherwise none.
        std::vector<uint32_t> starts;
        uint32_t index = 0;
        for (const gps::TrackSegment& segment : from.segments) {
            bool started = false;
            auto detail = segment.details.begin();
            for (size_t i = 0; i < segment.points.size(); ++i) {
                const gps::TrackPoint& point = segment.points[i];
                std::optional<std::pair<double, double>> place = Place(point.latitude, point.longitude);
                if (!place || index == placed) {
                    ++losses.trackPoints;
                    continue;
                }
                while (detail != segment.details.end() && detail->index < i) ++detail;
                if (detail != segment.details.end() && detail->index == i) {
                    gps::TrackPointDetail& moved = track->details.emplace_back(*detail);
                    moved.index = index;
                }
                if (!started) {
                    starts.push_back(index);
                    started = true;
                }
                GPXTrackPoint& to = track->pointList[index];
                to.Latitude = place->first;
                to.Longitude = place->second;
                to.Height = Stored(point.Height());
                std::optional<gps::Instant> time = point.Time();
                to.Time = time ? time->milliseconds : kGPXNoTime;
                if (point.Depth() || point.Temperature() || point.HasChannels() || point.Course()) {
                    track->extras.push_back(GPXPointExtras{index, point});
                    // Garmin's extensions have no distance, and whole cadences to 254.
                    if (point.Distance()) ++losses.distances;
                    if (point.Cadence() && !GPXWritableCadence(point.Cadence())) ++losses.cadences;
                }
                ++index;
            }
        }
        if (starts.empty()) starts.push_back(0);
        track->segmentStarts = std::move(starts);
        tracks.records.push_back(std::move(track));
    }

    NoteLoss(LossKind::WayPoints, losses.wayPoints);
    NoteLoss(LossKind::RoutePoints, losses.routePoints);
    NoteLoss(LossKind::TrackPoints, losses.trackPoints);
    NoteLoss(LossKind::LegPoints, losses.legPoints);
    NoteLoss(LossKind::Symbols, losses.symbols);
    NoteLoss(LossKind::Places, losses.places);
    NoteLoss(LossKind::Colours, losses.colours);
    NoteLoss(LossKind::Heights, losses.heights);
    NoteLoss(LossKind::Distances, losses.distances);
    NoteLoss(LossKind::Cadences, losses.cadences);
    NoteLoss(LossKind::MapSets, data.mapSets.size());
    return true;
}
