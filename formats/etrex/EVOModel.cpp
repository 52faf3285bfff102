// EVO records to the model of GPS data and back. Symbols go between the eTrex and
// the MapSource numbering, times between the eTrex epoch and the model's; what the
// device holds no more of (waypoints, tracks), and what its records have no place
// for, is left out and noted.
#include <new>

#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexModel.h"
#include "formats/etrex/WTRFile.h"

namespace {

// Waypoints and route points share their fields of the model.
template <typename Record>
gps::Waypoint WaypointFromRecord(const Record& r, const platform::CodePage& page) {
    gps::Waypoint w;
    w.name = etrex::TextFromField(r.Name, sizeof r.Name, page);
    w.description = etrex::TextFromField(r.Description, sizeof r.Description, page);
    w.latitude = UnitsToDegrees(r.Latitude);
    w.longitude = UnitsToDegrees(r.Longitude);
    w.height = etrex::MetresFromField(r.Height);
    w.depth = etrex::MetresFromField(r.Depth);
    w.symbol = etrex::SymbolFromField(r.Icon);
    return w;
}

template <typename Record, typename Names>
void FillRecord(Record& r, const gps::Waypoint& from, etrex::Position place, etrex::FieldEncoder& encode,
                Names& names) {
    r.Icon = encode.Symbol(from.symbol);
    r.Latitude = place.latitude;
    r.Longitude = place.longitude;
    r.Height = encode.Metres(from.height, LossKind::Heights);
    r.Depth = encode.Metres(from.depth, LossKind::Depths);
    etrex::SetField(r.Name, sizeof r.Name, encode.Name(names, from.name));
    etrex::SetField(r.Description, sizeof r.Description,
                    encode.Text(etrex::FieldEncoder::DescriptionOf(from), kEVONameLength));
    encode.NoteUnheld(from, {.description = true, .depth = true});
}

EVOWayPointRecord WayPointFromModel(const gps::Waypoint& from, etrex::Position place, etrex::FieldEncoder& encode,
                                    DistinctNames& names) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    FillRecord(w, from, place, encode, names);
    return w;
}

}  // namespace

gps::Data CEVOFile::ToModel() const {
    const platform::CodePage& page = TextCodePage();
    gps::Data data;
    data.waypoints.reserve(wayPoints.records.size());
    for (const EVOWayPointRecord& w : wayPoints.records) data.waypoints.push_back(WaypointFromRecord(w, page));
    data.tracks.reserve(tracks.records.size());
    for (const EVOTrackRecord& from : tracks.records) {
        gps::Track& track = data.tracks.emplace_back();
        track.name = etrex::TextFromField(from.Name, sizeof from.Name, page);
        track.segments = etrex::SegmentsFromPoints(from.Points);
    }
    data.routes.reserve(routes.records.size());
    for (const EVORouteRecord& from : routes.records) {
        gps::Route& route = data.routes.emplace_back();
        route.name = etrex::TextFromField(from.Name, sizeof from.Name, page);
        route.points.reserve(from.Points.size());
        for (const EVORoutePoint& point : from.Points) route.points.push_back({WaypointFromRecord(point, page), {}});
    }
    return data;
}

std::optional<gps::Waypoint> CEVOFile::WayPointToModel(size_t index) const {
    if (index >= wayPoints.records.size()) return std::nullopt;
    return WaypointFromRecord(wayPoints.records[index], TextCodePage());
}

bool CEVOFile::FromModel(const gps::Data& data) { return Build(data, nullptr); }

bool CEVOFile::BuildFromModel(gps::Data&& data) { return Build(data, &data.tracks); }

bool CEVOFile::Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks) {
    header = CEVOHeader{};
    wayPoints.records.clear();
    tracks.records.clear();
    routes.records.clear();
    etrex::FieldEncoder encode(*this);
    const platform::CodePage* page = &TextCodePage();

    // An eTrex Vista holds no more than kEVOMaxWaypoints waypoints and kEVOMaxTracks
    // tracks, and a file that counts more is no EVO file to it (nor to this reader).
    DistinctNames wayPointNames(page, kEVONameLength);
    wayPoints.records.reserve(std::min<size_t>(data.waypoints.size(), kEVOMaxWaypoints));
    for (const gps::Waypoint& from : data.waypoints) {
        std::optional<etrex::Position> place = encode.Place(from.latitude, from.longitude, LossKind::WayPoints);
        if (!place) continue;
        if (wayPoints.records.size() >= kEVOMaxWaypoints) {
            encode.Note(LossKind::WayPoints);
            continue;
        }
        wayPoints.records.push_back(WayPointFromModel(from, *place, encode, wayPointNames));
    }

    DistinctNames trackNames(page, kEVONameLength);
    tracks.records.reserve(std::min<size_t>(data.tracks.size(), kEVOMaxTracks));
    for (size_t t = 0; t < data.tracks.size(); ++t) {
        const gps::Track& from = data.tracks[t];
        if (tracks.records.size() >= kEVOMaxTracks) {
            encode.Note(LossKind::Tracks);
            continue;
        }
        EVOTrackRecord& track = tracks.records.emplace_back();
        etrex::SetField(track.Name, sizeof track.Name, encode.Name(trackNames, from.name));
        track.Points = etrex::PointsFromTrack<EVOTrackPoint>(from, encode);
        etrex::NoteColour(encode, from.colour);
        // Points are most of a large model; built, they are let go.
        if (releasedTracks) (*releasedTracks)[t].segments = {};
    }

    DistinctNames routeNames(page, kEVORouteNameLength);
    etrex::PointNames routePointNames(page, kEVORouteNameLength);
    routes.records.reserve(data.routes.size());
    for (const gps::Route& from : data.routes) {
        if (from.opaque) {
            encode.Note(LossKind::OpaqueRoutes);
            continue;
        }
        EVORouteRecord& route = routes.records.emplace_back();
        etrex::SetField(route.Name, sizeof route.Name, encode.Name(routeNames, from.name));
        etrex::NoteColour(encode, from.colour);
        route.Points.reserve(from.points.size());
        for (const gps::RoutePoint& point : from.points) {
            // The link between two points is a straight one; the roads of a routed leg
            // have no place.
            encode.Note(LossKind::LegPoints, point.legPoints.size());
            const gps::Waypoint& w = point.waypoint;
            std::optional<etrex::Position> place = encode.Place(w.latitude, w.longitude, LossKind::RoutePoints);
            if (!place) continue;
            EVORoutePoint& to = route.Points.emplace_back(NewImportedEVORoutePoint());
            FillRecord(to, w, *place, encode, routePointNames);
        }
    }
    encode.Note(LossKind::MapSets, data.mapSets.size());

    header.Waypoints = static_cast<uint32_t>(wayPoints.records.size());
    header.Tracks = static_cast<uint32_t>(tracks.records.size());
    header.Routes = static_cast<uint32_t>(routes.records.size());
    return true;
}

FormatAbilities CEVOFile::Abilities() const {
    DataKinds kinds{.waypoints = true, .routes = true, .tracks = true, .mapSets = false};
    return {kinds, kinds};
}

