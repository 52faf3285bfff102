// The members of CMapSourceFile (see MapSourceFile.h). Included only by the source of
// a format, which instantiates the class for its Format once.
#pragma once

#include <new>
#include <unordered_map>

#include "formats/mapsource/MapSourceFile.h"
#include "formats/mapsource/MapSourceModel.h"
#include "formats/mapsource/MapSourceText.h"
#include "formats/mapsource/MapSourceTree.h"

template <typename Format>
CMapSourceFile<Format>::CMapSourceFile() : CGPSFile(Format::kFormatId) {
    // A new file names the program that writes it, as it will be written.
    if constexpr (Format::kHasCreator) header_.Creator = Format::kCreator;
}

template <typename Format>
CMapSourceFile<Format>::~CMapSourceFile() = default;

template <typename Format>
std::unique_ptr<CGPSFile> CMapSourceFile<Format>::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) typename Format::File);
}

template <typename Format>
std::string CMapSourceFile<Format>::GetExtension() const {
    return Format::kExtension;
}

template <typename Format>
std::string CMapSourceFile<Format>::GetDescription() const {
    return Format::kDescription;
}

template <typename Format>
uint16_t CMapSourceFile<Format>::ChunkVersion() const {
    return header_.header44.HasBody() ? header_.Version() : Format::kWriteVersion;
}

template <typename Format>
std::unique_ptr<CGPSFile> CMapSourceFile<Format>::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    auto owned = std::make_unique<typename Format::File>();
    CMapSourceFile& file = *owned;
    ByteReader in(bytes);
    if (!file.header_.Read(in, Format::kMagic, Format::kHasCreator)) return nullptr;
    report.recognised = true;
    uint16_t version = file.header_.Version();
    auto parseWayPoint = [version](const RawChunk& raw, WayPointChunk& chunk, ParseReport& r) {
        return Format::ParseWayPoint(raw, version, chunk, r);
    };
    auto parseTrack = [version](const RawChunk& raw, TrackChunk& chunk, ParseReport& r) {
        return Format::ParseTrack(raw, version, chunk, r);
    };
    if (!ReadChunkList(in, kChunkIdWayPoint, file.wayPoints_.chunks, report, parseWayPoint) ||
        !file.routes_.ReadRouteChunks(in, Format::RouteLayoutOf(version), report) ||
        !ReadChunkList(in, kChunkIdTrack, file.tracks_.chunks, report, parseTrack) ||
        !file.maps_.ReadMapChunks(in, version, report)) {
        return nullptr;
    }
    ReadEndRecord(in, bytes.size(), file.header_.NamesBuildDate(), file.endRecord_, report);
    file.routes_.NoteUndecoded(report, TextCodePage());
    return owned;
}

template <typename Format>
bool CMapSourceFile<Format>::Serialize(ByteSink& out) const {
    const platform::CodePage& page = TextCodePage();
    header_.Write(out, Format::kMagic, Format::kWriteVersion, Format::kWriteVersion41, Format::kCreator);
    for (const auto& wayPoint : wayPoints_.chunks) Format::WriteWayPoint(out, *wayPoint, page);
    const uint16_t version = ChunkVersion();
    const RouteLayout written = Format::RouteLayoutOf(Format::kWriteVersion);
    const bool readAsWritten = Format::RouteLayoutOf(version) == written;
    for (const auto& route : routes_.chunks) {
        if (readAsWritten) {
            WriteChunk(out, *route);
        } else if (!route->opaque) {
            // An opaque route is bytes of its own layout, which no other layout holds.
            WriteChunk(out, *RouteInLayout(*route, written, page));
        }
    }
    for (const auto& track : tracks_.chunks) Format::WriteTrack(out, *track, page);
    const bool writtenUtf8 = Format::kWriteVersion > kLastCodePageVersion;
    for (const auto& map : maps_.chunks) {
        if (map->isUtf8 == writtenUtf8) {
            WriteChunk(out, *map);
        } else {
            WriteChunk(out, *MapInEncoding(*map, writtenUtf8, page));
        }
    }
    if (endRecord_.empty()) {
        WriteChunk(out, kChunkIdMapSet, kEmptyMapSetBody);
    } else {
        WriteChunk(out, kChunkIdMapSet,
                   MapSetRecordInEncoding(endRecord_, version > kLastCodePageVersion, writtenUtf8, page));
    }
    return !out.Failed();
}

template <typename Format>
TreeItem CMapSourceFile<Format>::FillTree(ITreeView& tree) const {
    const platform::CodePage& page = TextCodePage();
    TreeItem root = tree.InsertItem(kTreeRoot, Format::kRootTitle);
    header_.AddToTree(tree, root, Format::kMagicLine, Format::kHasCreator);
    AddPartToTree(tree, root, "Waypoint part", "Total Waypoints", wayPoints_.chunks, page);
    AddPartToTree(tree, root, "Route part", "Total Routes", routes_.chunks, page);
    AddPartToTree(tree, root, "Track part", "Total Tracks", tracks_.chunks, page);
    AddPartToTree(tree, root, "Map part", "Total Maps", maps_.chunks, page);
    tree.Expand(root);
    return root;
}

template <typename Format>
std::string CMapSourceFile<Format>::CodePageTextBytes() const {
    std::string texts;
    auto add = [&texts](const std::string& text) {
        if (text.empty()) return;
        texts += text;
        texts += '\n';
    };
    for (const auto& w : wayPoints_.chunks) {
        if (w->Utf8()) continue;
        for (const std::string* text : {&w->Name, &w->Description, &w->City, &w->State, &w->Facility}) add(*text);
    }
    for (const auto& route : routes_.chunks) {
        if (!route->isUtf8) add(route->Name);
    }
    for (const auto& track : tracks_.chunks) {
        if (!track->Utf8()) add(track->Name);
    }
    return texts;
}

template <typename Format>
int32_t CMapSourceFile<Format>::GetWayPointCount() const {
    return wayPoints_.Count();
}

template <typename Format>
int32_t CMapSourceFile<Format>::GetTrackCount() const {
    return tracks_.Count();
}

template <typename Format>
int32_t CMapSourceFile<Format>::GetRouteCount() const {
    return routes_.Count();
}

template <typename Format>
int32_t CMapSourceFile<Format>::GetMapCount() const {
    return maps_.Count();
}

template <typename Format>
int32_t CMapSourceFile<Format>::GetTrackPointCount() const {
    uint32_t total = 0;
    for (const auto& track : tracks_.chunks) total += track->PointCount();
    return static_cast<int32_t>(total);
}

template <typename Format>
gps::Data CMapSourceFile<Format>::ToModel() const {
    const platform::CodePage& page = TextCodePage();
    gps::Data data;
    data.facts.creator = MapSourceTextToUtf8(header_.Creator, false, page);
    data.waypoints.reserve(wayPoints_.chunks.size());
    // Route points name their waypoints; the first of a name is the one named.
    std::unordered_map<std::string, size_t> wayPointByName;
    for (const auto& wayPoint : wayPoints_.chunks) {
        wayPointByName.emplace(wayPoint->Name, data.waypoints.size());
        data.waypoints.push_back(Format::WayPointToModel(*wayPoint, page));
    }
    data.routes.reserve(routes_.chunks.size());
    for (const auto& route : routes_.chunks) {
        gps::Route& model = data.routes.emplace_back(RouteToModel(*route, page, data.waypoints, wayPointByName));
        if (route->opaque) model.opaque = gps::OpaqueRecord{Format::kFormatId, ChunkVersion(), route->body};
    }
    data.tracks.reserve(tracks_.chunks.size());
    for (const auto& track : tracks_.chunks) data.tracks.push_back(Format::TrackToModel(*track, page));
    data.mapSets.reserve(maps_.chunks.size());
    for (const auto& map : maps_.chunks) data.mapSets.push_back(MapSetToModel(*map, page));
    return data;
}

template <typename Format>
gps::Data CMapSourceFile<Format>::TakeModel() {
    TrackChunks tracks;
    tracks.chunks.swap(tracks_.chunks);
    gps::Data data = ToModel();
    const platform::CodePage& page = TextCodePage();
    data.tracks.reserve(tracks.chunks.size());
    for (auto& track : tracks.chunks) {
        data.tracks.push_back(Format::TrackToModel(*track, page));
        track.reset();
    }
    return data;
}

template <typename Format>
bool CMapSourceFile<Format>::FromModel(const gps::Data& data) {
    return Build(data, nullptr);
}

template <typename Format>
bool CMapSourceFile<Format>::BuildFromModel(gps::Data&& data) {
    return Build(data, &data.tracks);
}

template <typename Format>
bool CMapSourceFile<Format>::Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks) {
    const bool utf8 = Format::kWriteVersion > kLastCodePageVersion;
    MapSourceModelWriter writer(utf8 ? nullptr : &TextCodePage(), Format::kTextLimits);
    MapSourceRouteWriter routeWriter(Format::RouteLayoutOf(Format::kWriteVersion), writer);

    wayPoints_.chunks.reserve(wayPoints_.chunks.size() + data.waypoints.size());
    for (const gps::Waypoint& wayPoint : data.waypoints) {
        std::unique_ptr<WayPointChunk> chunk = Format::WayPointFromModel(wayPoint, writer, nullptr);
        if (!chunk) continue;
        routeWriter.AddWayPoint(wayPoint.name, *chunk);
        wayPoints_.chunks.push_back(std::move(chunk));
    }
    // A route point no waypoint of the file stands for gets one of its own, after the
    // file's waypoints: every route point names a waypoint.
    auto makeWayPoint = [&](const gps::Waypoint& point, const std::string& name) -> const MapSourceWayPointFields* {
        std::unique_ptr<WayPointChunk> chunk = Format::WayPointFromModel(point, writer, &name);
        if (!chunk) return nullptr;
        const MapSourceWayPointFields* fields = chunk.get();
        wayPoints_.chunks.push_back(std::move(chunk));
        return fields;
    };
    routes_.chunks.reserve(data.routes.size());
    const RouteLayout writtenLayout = Format::RouteLayoutOf(Format::kWriteVersion);
    for (size_t i = 0; i < data.routes.size(); ++i) {
        const gps::Route& route = data.routes[i];
        if (!route.opaque) {
            routes_.chunks.push_back(routeWriter.Build(route, i + 1, makeWayPoint));
            continue;
        }
        // A route kept as bytes goes back only into a file that lays routes out as
        // the one it came from.
        auto chunk = std::make_unique<CMPSChunkRoute>();
        const std::vector<uint8_t>& bytes = route.opaque->bytes;
        RawChunk raw{static_cast<uint32_t>(bytes.size()), kChunkIdRoute, 0, ByteReader(bytes)};
        if (route.opaque->formatId == Format::kFormatId &&
            Format::RouteLayoutOf(route.opaque->version) == writtenLayout && chunk->ParseOpaque(raw, writtenLayout)) {
            routes_.chunks.push_back(std::move(chunk));
        } else {
            writer.Count(LossKind::OpaqueRoutes);
        }
    }
    // One track of the file for each segment: a MapSource track is one run of points.
    for (size_t t = 0; t < data.tracks.size(); ++t) {
        const gps::Track& track = data.tracks[t];
        if (track.segments.empty()) {
            tracks_.chunks.push_back(Format::TrackFromModel(writer.TrackName(track.name), track, {}, writer));
            continue;
        }
        for (size_t k = 0; k < track.segments.size(); ++k) {
            std::string name = writer.TrackName(SegmentTrackName(track.name, k));
            tracks_.chunks.push_back(Format::TrackFromModel(std::move(name), track, track.segments[k].points, writer));
        }
        // Points are most of a large model; built, they are let go.
        if (releasedTracks) (*releasedTracks)[t].segments = {};
    }
    maps_.chunks.reserve(data.mapSets.size());
    for (const gps::MapSet& set : data.mapSets) maps_.chunks.push_back(MapSetFromModel(set, writer));
    writer.NoteLosses(*this);
    return true;
}

template <typename Format>
FormatAbilities CMapSourceFile<Format>::Abilities() const {
    DataKinds all{true, true, true, true};
    return FormatAbilities{all, all};
}

template <typename Format>
void CMapSourceFile<Format>::AppendWayPoint(std::unique_ptr<WayPointChunk> chunk) {
    if (chunk) wayPoints_.chunks.push_back(std::move(chunk));
}

template <typename Format>
void CMapSourceFile<Format>::AppendTrack(std::unique_ptr<TrackChunk> chunk) {
    if (chunk) tracks_.chunks.push_back(std::move(chunk));
}

template <typename Format>
void CMapSourceFile<Format>::ReserveWayPoints(size_t count) {
    wayPoints_.chunks.reserve(wayPoints_.chunks.size() + count);
}

template <typename Format>
void CMapSourceFile<Format>::ReserveTracks(size_t count) {
    tracks_.chunks.reserve(tracks_.chunks.size() + count);
}
