#include "formats/kml/KMLModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/DetailLosses.h"
#include "core/GPSFile.h"
#include "formats/xml/XmlDateTime.h"

namespace kml {
namespace {

std::optional<double> Height(const KMLPoint& point) {
    return point.HasHeight() ? std::optional<double>(point.height) : std::nullopt;
}

std::optional<gps::Instant> Time(int64_t milliseconds) {
    return milliseconds == KMLPoint::kNoTime ? std::nullopt : std::optional(gps::Instant{milliseconds});
}

// The reader kept only values the point holds, so every setter takes them.
void TakeChannels(const CKMLGeometry& line, gps::TrackSegment& segment) {
    for (const KMLChannelArray& array : line.channels) {
        size_t count = std::min(array.values.size(), segment.points.size());
        for (size_t i = 0; i < count; ++i) {
            double value = array.values[i];
            if (std::isnan(value)) continue;
            gps::TrackPoint& point = segment.points[i];
            switch (array.channel) {
            case KMLChannel::HeartRate: (void)point.SetHeartRate(value); break;
            case KMLChannel::Cadence: (void)point.SetCadence(value); break;
            case KMLChannel::Power: (void)point.SetPower(value); break;
            }
        }
    }
}

// ---- from the model ----------------------------------------------------------------

// A coordinate within its range; NaN (only a damaged source holds one) is 0.
double Clamped(double value, double limit) { return std::isnan(value) ? 0 : std::clamp(value, -limit, limit); }

bool Writable(gps::Instant time) { return xml::DateTimeText(time.milliseconds).has_value(); }

KMLPoint PointOf(double latitude, double longitude, std::optional<double> height) {
    KMLPoint point;
    point.latitude = Clamped(latitude, 90);
    point.longitude = Clamped(longitude, 180);
    if (height && std::isfinite(*height)) point.height = *height;
    return point;
}

std::unique_ptr<CKMLContainer> Folder(const char* id, const char* name) {
    auto folder = std::make_unique<CKMLContainer>();
    folder->element = "Folder";
    folder->id = id;
    folder->name = name;
    return folder;
}

CKMLPlacemark& AddPlacemark(CKMLContainer& folder, const std::string& name) {
    auto placemark = std::make_unique<CKMLPlacemark>();
    placemark->name = name;
    CKMLPlacemark& added = *placemark;
    folder.features.emplace_back(std::move(placemark));
    return added;
}

CKMLGeometry& AddGeometry(std::vector<CKMLGeometry>& list, KMLGeometryKind kind, const char* element) {
    CKMLGeometry& geometry = list.emplace_back();
    geometry.kind = kind;
    geometry.element = element;
    return geometry;
}

bool HasPlace(const gps::Waypoint& waypoint) {
    return !waypoint.city.empty() || !waypoint.state.empty() || !waypoint.facility.empty() ||
           !waypoint.address.empty();
}

// What a placemark keeps nowhere of a waypoint (or route point).
void NoteWayPointLosses(const gps::Waypoint& waypoint, CGPSFile& file) {
    if (!waypoint.comment.empty()) file.NoteLoss(LossKind::Comments, 1);
    if (waypoint.depth) file.NoteLoss(LossKind::Depths, 1);
    if (waypoint.temperature) file.NoteLoss(LossKind::Temperatures, 1);
    if (waypoint.proximity) file.NoteLoss(LossKind::Proximities, 1);
    if (waypoint.symbol) file.NoteLoss(LossKind::Symbols, 1);
    if (waypoint.colour) file.NoteLoss(LossKind::Colours, 1);
    file.NoteLoss(LossKind::Links, waypoint.links.size());
    if (HasPlace(waypoint)) file.NoteLoss(LossKind::Places, 1);
    NoteWaypointExtrasNotHeld(waypoint, file);
}

void AddWayPoints(const std::vector<gps::Waypoint>& waypoints, CKMLContainer& document, CGPSFile& file) {
    if (waypoints.empty()) return;
    std::unique_ptr<CKMLContainer> folder = Folder(kKMLWayPointFolder, "航點");
    for (const gps::Waypoint& waypoint : waypoints) {
        CKMLPlacemark& placemark = AddPlacemark(*folder, waypoint.name);
        placemark.description = waypoint.description;
        if (waypoint.time && Writable(*waypoint.time)) {
            placemark.time = waypoint.time->milliseconds;
        } else if (waypoint.time) {
            file.NoteLoss(LossKind::TimesOutOfRange, 1);
        }
        AddGeometry(placemark.geometries, KMLGeometryKind::Point, "Point")
            .points.push_back(PointOf(waypoint.latitude, waypoint.longitude, waypoint.height));
        NoteWayPointLosses(waypoint, file);
    }
    document.features.emplace_back(std::move(folder));
}

// A route is the line through its points: the points' own names, descriptions and
// times, and the points between them, have no place in it.
void AddRoutes(const std::vector<gps::Route>& routes, CKMLContainer& document, CGPSFile& file) {
    if (routes.empty()) return;
    std::unique_ptr<CKMLContainer> folder = Folder(kKMLRouteFolder, "航線");
    for (const gps::Route& route : routes) {
        CKMLPlacemark& placemark = AddPlacemark(*folder, route.name);
        placemark.description = route.description;
        placemark.styleUrl = std::string("#") + kKMLRouteStyle;
        if (route.colour) file.NoteLoss(LossKind::Colours, 1);
        CKMLGeometry& line = AddGeometry(placemark.geometries, KMLGeometryKind::LineString, "LineString");
        line.points.reserve(route.points.size());
        for (const gps::RoutePoint& point : route.points) {
            const gps::Waypoint& waypoint = point.waypoint;
            line.points.push_back(PointOf(waypoint.latitude, waypoint.longitude, waypoint.height));
            if (waypoint.time) file.NoteLoss(LossKind::Times, 1);
            if (!waypoint.name.empty()) file.NoteLoss(LossKind::RoutePointNames, 1);
            if (!waypoint.description.empty()) file.NoteLoss(LossKind::Descriptions, 1);
            NoteWayPointLosses(waypoint, file);
            file.NoteLoss(LossKind::LegPoints, point.legPoints.size());
        }
    }
    document.features.emplace_back(std::move(folder));
}

// A segment whose points all have times is a track with them; any other is a line,
// and the times of a segment timed only in part are lost.
std::optional<double> ChannelValue(const gps::TrackPoint& point, KMLChannel channel) {
    switch (channel) {
    case KMLChannel::HeartRate: return point.HeartRate();
    case KMLChannel::Cadence: return point.Cadence();
    case KMLChannel::Power: return point.Power();
    }
    return std::nullopt;
}

constexpr LossKind kChannelLosses[kKMLChannelCount] = {LossKind::HeartRates, LossKind::Cadences, LossKind::Powers};

// A track's heart rates, cadences and powers, as arrays of values beside its points;
// a line has no place for them.
void AddChannels(const gps::TrackSegment& segment, bool track, CKMLGeometry& geometry, CGPSFile& file) {
    for (size_t i = 0; i < kKMLChannelCount; ++i) {
        KMLChannel channel = static_cast<KMLChannel>(i);
        uint64_t count = 0;
        for (const gps::TrackPoint& point : segment.points) count += ChannelValue(point, channel).has_value();
        if (count == 0) continue;
        if (!track) {
            file.NoteLoss(kChannelLosses[i], count);
            continue;
        }
        KMLChannelArray& array = geometry.channels.emplace_back();
        array.channel = channel;
        array.values.reserve(segment.points.size());
        for (const gps::TrackPoint& point : segment.points) {
            array.values.push_back(ChannelValue(point, channel).value_or(std::numeric_limits<double>::quiet_NaN()));
        }
    }
}

CKMLGeometry SegmentGeometry(const gps::TrackSegment& segment, CGPSFile& file) {
    CKMLGeometry geometry;
    size_t timed = 0;
    for (const gps::TrackPoint& point : segment.points) {
        std::optional<gps::Instant> time = point.Time();
        if (time && !Writable(*time)) file.NoteLoss(LossKind::TimesOutOfRange, 1);
        if (time && Writable(*time)) ++timed;
        if (point.Depth()) file.NoteLoss(LossKind::Depths, 1);
        if (point.Temperature()) file.NoteLoss(LossKind::Temperatures, 1);
        // Google Earth's tracks show heart rate, cadence and power; nothing in KML
        // holds these.
        if (point.Speed()) file.NoteLoss(LossKind::Speeds, 1);
        if (point.Distance()) file.NoteLoss(LossKind::Distances, 1);
        if (point.Course()) file.NoteLoss(LossKind::Courses, 1);
    }
    bool track = timed > 0 && timed == segment.points.size();
    if (!track) file.NoteLoss(LossKind::Times, timed);
    AddChannels(segment, track, geometry, file);
    NoteTrackPointDetailsNotHeld(segment, file);
    geometry.kind = track ? KMLGeometryKind::Track : KMLGeometryKind::LineString;
    geometry.element = track ? "Track" : "LineString";
    geometry.points.reserve(segment.points.size());
    for (const gps::TrackPoint& point : segment.points) {
        KMLPoint kept = PointOf(point.latitude, point.longitude, point.Height());
        if (track) kept.time = point.Time()->milliseconds;
        geometry.points.push_back(kept);
    }
    if (track) geometry.whenCount = geometry.coordCount = geometry.points.size();
    return geometry;
}

void AddTracks(const std::vector<gps::Track>& tracks, CKMLContainer& document, CGPSFile& file) {
    if (tracks.empty()) return;
    std::unique_ptr<CKMLContainer> folder = Folder(kKMLTrackFolder, "航跡");
    for (const gps::Track& track : tracks) {
        CKMLPlacemark& placemark = AddPlacemark(*folder, track.name);
        placemark.styleUrl = std::string("#") + kKMLTrackStyle;
        if (track.colour) file.NoteLoss(LossKind::Colours, 1);
        std::vector<CKMLGeometry> segments;
        for (const gps::TrackSegment& segment : track.segments) {
            if (!segment.points.empty()) segments.push_back(SegmentGeometry(segment, file));
        }
        if (segments.size() == 1) {
            placemark.geometries.push_back(std::move(segments.front()));
            continue;
        }
        if (segments.empty()) {
            AddGeometry(placemark.geometries, KMLGeometryKind::LineString, "LineString");
            continue;
        }
        bool allTracks = std::all_of(segments.begin(), segments.end(),
                                     [](const CKMLGeometry& g) { return g.kind == KMLGeometryKind::Track; });
        CKMLGeometry& multi = allTracks ? AddGeometry(placemark.geometries, KMLGeometryKind::MultiTrack, "MultiTrack")
                                        : AddGeometry(placemark.geometries, KMLGeometryKind::MultiGeometry,
                                                      "MultiGeometry");
        multi.parts = std::move(segments);
    }
    document.features.emplace_back(std::move(folder));
}

}  // namespace

gps::Data DocumentToModel(const CKMLDocument& document) {
    gps::Data data;
    if (const CKMLContainer* head = document.Head()) {
        data.facts.name = head->name;
        data.facts.description = head->description;
    }
    // Carried in the model, as every reader's unknown extension data is, so that any
    // conversion names it.
    data.facts.extensionDataPoints = document.unknownDataPoints;
    data.waypoints.reserve(document.wayPoints.size());
    for (const KMLWayPointItem& item : document.wayPoints) {
        gps::Waypoint& waypoint = data.waypoints.emplace_back();
        waypoint.name = item.placemark->name;
        waypoint.description = item.placemark->description;
        waypoint.latitude = item.point->latitude;
        waypoint.longitude = item.point->longitude;
        waypoint.height = Height(*item.point);
        if (item.placemark->time) waypoint.time = gps::Instant{*item.placemark->time};
    }
    data.routes.reserve(document.routes.size());
    for (const KMLRouteItem& item : document.routes) {
        gps::Route& route = data.routes.emplace_back();
        route.name = item.placemark->name;
        route.description = item.placemark->description;
        route.points.reserve(item.line->points.size());
        for (const KMLPoint& point : item.line->points) {
            gps::Waypoint& waypoint = route.points.emplace_back().waypoint;
            waypoint.latitude = point.latitude;
            waypoint.longitude = point.longitude;
            waypoint.height = Height(point);
        }
    }
    data.tracks.reserve(document.tracks.size());
    for (const KMLTrackItem& item : document.tracks) {
        gps::Track& track = data.tracks.emplace_back();
        track.name = item.placemark->name;
        for (const CKMLGeometry* line : item.segments) {
            gps::TrackSegment& segment = track.segments.emplace_back();
            segment.points.reserve(line->points.size());
            for (const KMLPoint& point : line->points) {
                gps::TrackPoint& kept = segment.points.emplace_back(point.latitude, point.longitude);
                kept.SetHeight(Height(point));
                kept.SetTime(Time(point.time));
            }
            TakeChannels(*line, segment);
        }
    }
    return data;
}

void DocumentFromModel(const gps::Data& data, CKMLDocument& document, CGPSFile& file) {
    auto head = std::make_unique<CKMLContainer>();
    head->element = "Document";
    head->name = data.facts.name;
    head->description = data.facts.description;
    AddWayPoints(data.waypoints, *head, file);
    AddRoutes(data.routes, *head, file);
    AddTracks(data.tracks, *head, file);
    file.NoteLoss(LossKind::MapSets, data.mapSets.size());
    document.root.features.emplace_back(std::move(head));
    document.Index();
}

}  // namespace kml
