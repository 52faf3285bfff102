// The one document skeleton of MPS and GDB files: a header, then waypoint, route,
// track and map chunks, then the map-set record. CMapSourceFile reads, writes, shows
// and maps to and from the model of GPS data every part of such a file; what differs
// between the two formats (magic and versions, the waypoint and track chunks, the
// creator text, which texts are cut) comes from the Format given, which names:
//
//   using File, WayPoint, Track;          the format object and its chunk classes
//   kFormatId, kExtension, kDescription;  what the registry shows
//   kMagic, kMagicLine, kRootTitle;       the file's first bytes and tree titles
//   kHasCreator, kCreator;                whether a creator text follows the header,
//                                         and the one written
//   kWriteVersion, kWriteVersion41;       the 'D' and 'A' versions written
//   kTextLimits, RouteLayoutOf(version);  texts and routes as the format holds them
//   ParseWayPoint, ParseTrack;            a chunk of the file's version read
//   WriteWayPoint, WriteTrack;            a chunk written in the written version
//   WayPointToModel, WayPointFromModel, TrackToModel, TrackFromModel.
//
// The member definitions are in MapSourceFileImpl.h, which only the format's own
// source includes; it instantiates the class for its Format.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/GPSFile.h"
#include "formats/mapsource/MapSourceChunk.h"
#include "formats/mapsource/MapSourceHeader.h"
#include "formats/mapsource/MapSourceMap.h"
#include "formats/mapsource/MapSourceRoute.h"

template <typename Format>
class CMapSourceFile : public CGPSFile {
public:
    using WayPointChunk = typename Format::WayPoint;
    using TrackChunk = typename Format::Track;
    using WayPointChunks = CMPSChunkList<WayPointChunk>;
    using TrackChunks = CMPSChunkList<TrackChunk>;

    CMapSourceFile();
    ~CMapSourceFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int32_t GetRouteCount() const override;
    int32_t GetMapCount() const override;
    // Header, waypoints, routes, tracks, map sets and the map-set record, every chunk
    // in the form of the version written (a chunk read from a file of another
    // version is written in that form).
    bool Serialize(ByteSink& out) const override;

    gps::Data ToModel() const override;
    gps::Data TakeModel() override;
    bool FromModel(const gps::Data& data) override;
    bool BuildFromModel(gps::Data&& data) override;
    FormatAbilities Abilities() const override;
    // Names, descriptions and places of the chunks whose texts are in the code page
    // (every MPS chunk, GDB chunks of files before version 109).
    std::string CodePageTextBytes() const override;

    const WayPointChunks& WayPointList() const { return wayPoints_; }
    const TrackChunks& TrackList() const { return tracks_; }
    const CMapSourceHeader& Header() const { return header_; }
    const CMPSRoute& RouteList() const { return routes_; }
    const CMPSMap& MapList() const { return maps_; }

    // For the imports of single waypoints and for building files in tests and tools:
    // the chunk must have been built.
    void AppendWayPoint(std::unique_ptr<WayPointChunk> chunk);
    void AppendTrack(std::unique_ptr<TrackChunk> chunk);
    void ReserveWayPoints(size_t count);
    void ReserveTracks(size_t count);

protected:
    WayPointChunks wayPoints_;

private:
    // FromModel; the points of each track of releasedTracks (data's own) are let go
    // once built.
    bool Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks);
    // The 'D' version the chunks are in: the file's, or the one written for an object
    // built here.
    uint16_t ChunkVersion() const;

    TrackChunks tracks_;
    CMapSourceHeader header_;
    CMPSRoute routes_;
    CMPSMap maps_;
    std::vector<uint8_t> endRecord_;  // the map-set record's body as read; none for a new file
};
