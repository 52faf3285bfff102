// CMPSFile, the Garmin MapSource MPS format (id 103), and its waypoint and track
// chunks. Other formats read an MPS object through WayPointList(), TrackList(),
// Header(), RouteList() and MapList(); importers build chunks by filling the public
// fields of a chunk from NewImportedWayPoint() / CMPSChunkTrack, calling Build, and
// handing the chunk to AppendWayPoint / AppendTrack. All MPS texts are CP950.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GPSFile.h"
#include "formats/mapsource/MapSourceChunk.h"
#include "formats/mapsource/MapSourceHeaderChunks.h"
#include "formats/mapsource/MapSourceRouteMap.h"
#include "formats/mapsource/MapSourceWayPoint.h"

// Size of a track point in an MPS 'T' chunk.
constexpr uint32_t kMPSTrackPointSize = 31;
// The time of a track point that has none.
constexpr uint32_t kMPSNoTime = 0xFFFFFFFF;

// 'W': one waypoint. Every fixed field is present in the file whatever its flag says.
class CMPSChunkWayPoint : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    bool Parse(const RawChunk& raw, ParseReport& report);
    // Encodes the fields into a new body (bytes after Opaque7 of a loaded chunk are
    // not kept). Returns 1.
    int Build();

    std::string Name;
    uint32_t Opaque4 = 0;
    std::string OpaqueText1;
    std::array<uint8_t, 22> Opaque22{};
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    uint8_t HeightDefined = 0;
    double Height = 0.0;
    std::string Description;
    uint8_t WarningDefined = 0;
    double Warning = 0.0;
    uint32_t Display = 0;
    uint32_t Color = 0;
    uint16_t Icon = 0;
    uint16_t IconHigh = 0;  // upper half of the 4-byte symbol code; 0 in every file seen
    std::string City;
    std::string State;
    std::string Facility;
    uint8_t Opaque1 = 0;
    uint8_t DepthDefined = 0;
    double Depth = 0.0;
    std::array<uint8_t, 7> Opaque7{};
};

// A waypoint chunk as every import starts it: all fields zero or empty, Opaque22 the
// user-waypoint block.
std::unique_ptr<CMPSChunkWayPoint> NewImportedWayPoint();

// One 31-byte track point, decoded.
struct CMPSTrackPoint {
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    uint8_t HeightDefined = 0;
    double Height = 0.0;
    uint8_t TimeDefined = 0;
    uint32_t Time = 0;  // seconds since 1970-01-01 UTC; kMPSNoTime: no valid time
    std::array<uint8_t, 9> Opaque9{};
};

// 'T': one track. The points stay in the body (31 bytes each) and are decoded on
// access with Point().
class CMPSChunkTrack : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    bool Parse(const RawChunk& raw, ParseReport& report);
    // Encodes Name, ShowOnGPS, Color and the given points into a new body; the point
    // count becomes count. Returns 1.
    int Build(const CMPSTrackPoint* points, uint32_t count);
    int Build(const std::vector<CMPSTrackPoint>& points) {
        return Build(points.data(), static_cast<uint32_t>(points.size()));
    }

    uint32_t PointCount() const { return Points; }
    // Point index (0-based, below PointCount()).
    CMPSTrackPoint Point(uint32_t index) const;

    std::string Name;
    uint8_t ShowOnGPS = 0;
    uint32_t Color = 0;
    uint32_t Points = 0;

private:
    uint32_t pointsOffset_ = 0;  // where the first point starts in body
};

class CMPSWayPoint : public CMPSChunkList<CMPSChunkWayPoint> {
public:
    bool ReadWayPointChunks(ByteReader& in, ParseReport& report);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

class CMPSTrack : public CMPSChunkList<CMPSChunkTrack> {
public:
    bool ReadTrackChunks(ByteReader& in, ParseReport& report);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

// Magic and the 'D' and 'A' chunks.
class CMPSHeader {
public:
    virtual ~CMPSHeader() = default;
    // False when the bytes do not start as an MPS file does.
    bool Read(ByteReader& in);
    // Magic and both chunks, as every MPS file we write has them: versions 105 and
    // 504, and the kept texts of the 'A' chunk.
    void Write(ByteSink& out) const;
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;

    CMPSChunkHeader44 header44;
    CMPSChunkHeader41 header41;
};

class CMPSFile : public CGPSFile {
public:
    CMPSFile();
    ~CMPSFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int GetWayPoints(GPSWayPointInfo* records) const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int GetTracks(GPSTrackInfo* records) const override;
    int32_t GetRouteCount() const override;
    int32_t GetMapCount() const override;
    int ImportFrom(const CGPSFile& source) override;
    int CanImportFrom(const CGPSFile& source) const override;
    // Header, waypoints, tracks and the closing map set. Routes and maps are not
    // written: no import fills them.
    bool Serialize(ByteSink& out) const override;
    int ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) override;

    const CMPSWayPoint& WayPointList() const { return wayPoints_; }
    const CMPSTrack& TrackList() const { return tracks_; }
    const CMPSHeader& Header() const { return header_; }
    const CMPSRoute& RouteList() const { return routes_; }
    const CMPSMap& MapList() const { return maps_; }

    // For importers: the chunk must have been built.
    void AppendWayPoint(std::unique_ptr<CMPSChunkWayPoint> chunk);
    void AppendTrack(std::unique_ptr<CMPSChunkTrack> chunk);
    void ReserveWayPoints(size_t count);
    void ReserveTracks(size_t count);

private:
    CMPSWayPoint wayPoints_;
    CMPSTrack tracks_;
    CMPSHeader header_;
    CMPSRoute routes_;
    CMPSMap maps_;
};
