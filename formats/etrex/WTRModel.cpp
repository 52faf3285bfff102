// WTR records to the model of GPS data and back. The WTR file keeps fewer texts than
// EVO (a name, no description) and no waypoint depth; its records carry no counts,
// so it sets no limit of its own on how many it holds.
#include <algorithm>
#include <bit>
#include <new>

#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexModel.h"
#include "formats/etrex/WTRFile.h"

namespace {

template <typename Record>
gps::Waypoint WaypointFromRecord(const Record& r, const platform::CodePage& page) {
    gps::Waypoint w;
    w.name = etrex::TextFromField(r.Name, sizeof r.Name, page);
    w.latitude = UnitsToDegrees(r.Latitude);
    w.longitude = UnitsToDegrees(r.Longitude);
    w.height = etrex::MetresFromField(r.Height);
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
    etrex::SetField(r.Name, sizeof r.Name, encode.Name(names, from.name));
    encode.NoteUnheld(from, {.description = false, .depth = false});
}

// The waypoint part ends where the track part's marker begins, so a name may not
// begin with it (only a single-byte code page has its 0xFF byte).
void KeepOffTheTrackMarker(char (&name)[kWTRWayPointNameField]) {
    if (std::equal(std::begin(etrex::kTrackPartId), std::end(etrex::kTrackPartId), name,
                   [](uint8_t id, char c) { return id == static_cast<uint8_t>(c); })) {
        name[0] = '?';
    }
}

// The first 48 bytes of a route point have the layout of an EVO waypoint's; what this
// program does not set takes the values an imported EVO waypoint has there: its head,
// block and, in Block12, an unknown depth, its ExtraFloat and the start of its Block8.
WTRRoutePoint NewImportedRoutePoint() {
    const EVOWayPointRecord w = NewImportedEVOWayPoint();
    WTRRoutePoint p{};
    std::copy(std::begin(w.Head4), std::end(w.Head4), p.Head4);
    std::copy(std::begin(w.Block18), std::end(w.Block18), p.Block18);
    const uint32_t unknown[2] = {kUnknownHeightBits, std::bit_cast<uint32_t>(w.ExtraFloat)};
    size_t at = 0;
    for (uint32_t value : unknown) {
        for (size_t i = 0; i < sizeof value; ++i) p.Block12[at++] = static_cast<uint8_t>(value >> (8 * i));
    }
    std::copy(w.Block8, w.Block8 + (sizeof p.Block12 - at), p.Block12 + at);
    return p;
}

}  // namespace

gps::Data CWTRFile::ToModel() const {
    const platform::CodePage& page = TextCodePage();
    gps::Data data;
    data.waypoints.reserve(wayPoints.records.size());
    for (const WTRWayPointRecord& w : wayPoints.records) data.waypoints.push_back(WaypointFromRecord(w, page));
    data.tracks.reserve(tracks.records.size());
    for (const WTRTrackRecord& from : tracks.records) {
        gps::Track& track = data.tracks.emplace_back();
        track.name = etrex::TextFromField(from.Name, sizeof from.Name, page);
        track.shownOnDevice = from.ShowOnGPS != 0;
        track.segments = etrex::SegmentsFromPoints(from.Points);
    }
    data.routes.reserve(routes.records.size());
    for (const WTRRouteRecord& from : routes.records) {
        gps::Route& route = data.routes.emplace_back();
        route.name = etrex::TextFromField(from.Name, sizeof from.Name, page);
        route.points.reserve(from.Points.size());
        for (const WTRRoutePoint& point : from.Points) route.points.push_back({WaypointFromRecord(point, page), {}});
    }
    return data;
}

std::optional<gps::Waypoint> CWTRFile::WayPointToModel(size_t index) const {
    if (index >= wayPoints.records.size()) return std::nullopt;
    return WaypointFromRecord(wayPoints.records[index], TextCodePage());
}

bool CWTRFile::FromModel(const gps::Data& data) { return Build(data, nullptr); }

bool CWTRFile::BuildFromModel(gps::Data&& data) { return Build(data, &data.tracks); }

bool CWTRFile::Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks) {
    wayPoints.records.clear();
    tracks.records.clear();
    routes.records.clear();
    etrex::MakePrefix(wayPoints.Prefix, etrex::kWayPointPartId);
    etrex::MakePrefix(tracks.Prefix, etrex::kTrackPartId);
    etrex::MakePrefix(tracks.TrackPrefix, etrex::kRecordHeaderId);
    etrex::MakePrefix(routes.Prefix, etrex::kRoutePartId);
    etrex::MakePrefix(routes.RoutePrefix, etrex::kRecordHeaderId);
    etrex::FieldEncoder encode(*this);
    const platform::CodePage* page = &TextCodePage();

    DistinctNames wayPointNames(page, kWTRWayPointNameField - 1);
    wayPoints.records.reserve(data.waypoints.size());
    for (const gps::Waypoint& from : data.waypoints) {
        std::optional<etrex::Position> place = encode.Place(from.latitude, from.longitude, LossKind::WayPoints);
        if (!place) continue;
        WTRWayPointRecord& w = wayPoints.records.emplace_back();
        FillRecord(w, from, *place, encode, wayPointNames);
        KeepOffTheTrackMarker(w.Name);
    }

    DistinctNames trackNames(page, kWTRShortNameField - 1);
    tracks.records.reserve(data.tracks.size());
    for (size_t t = 0; t < data.tracks.size(); ++t) {
        const gps::Track& from = data.tracks[t];
        WTRTrackRecord& track = tracks.records.emplace_back();
        track.ShowOnGPS = from.shownOnDevice.value_or(true) ? 1 : 0;
        track.Flag2 = 0xFF;
        etrex::SetField(track.Name, sizeof track.Name, encode.Name(trackNames, from.name));
        track.Points = etrex::PointsFromTrack<WTRTrackPoint>(from, encode);
        etrex::NoteColour(encode, from.colour);
        // Points are most of a large model; built, they are let go.
        if (releasedTracks) (*releasedTracks)[t].segments = {};
    }

    DistinctNames routeNames(page, kWTRShortNameField - 1);
    etrex::PointNames routePointNames(page, kWTRShortNameField - 1);
    routes.records.reserve(data.routes.size());
    for (const gps::Route& from : data.routes) {
        if (from.opaque) {
            encode.Note(LossKind::OpaqueRoutes);
            continue;
        }
        WTRRouteRecord& route = routes.records.emplace_back();
        etrex::SetField(route.Name, sizeof route.Name, encode.Name(routeNames, from.name));
        etrex::NoteColour(encode, from.colour);
        route.Points.reserve(from.points.size());
        for (const gps::RoutePoint& point : from.points) {
            encode.Note(LossKind::LegPoints, point.legPoints.size());
            const gps::Waypoint& w = point.waypoint;
            std::optional<etrex::Position> place = encode.Place(w.latitude, w.longitude, LossKind::RoutePoints);
            if (!place) continue;
            WTRRoutePoint& to = route.Points.emplace_back(NewImportedRoutePoint());
            FillRecord(to, w, *place, encode, routePointNames);
        }
    }
    encode.Note(LossKind::MapSets, data.mapSets.size());
    return true;
}

FormatAbilities CWTRFile::Abilities() const {
    DataKinds kinds{.waypoints = true, .routes = true, .tracks = true, .mapSets = false};
    return {kinds, kinds};
}
