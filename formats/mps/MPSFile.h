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

// Size of a track point in an MPS 'T' chunk.
constexpr uint32_t kMPSTrackPointSize = 31;

// 'W': one waypoint. Every fixed field is present in the file whatever its flag says.
class CMPSChunkWayPoint : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    int Parse(CMPSChunk& chunk);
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
    uint32_t Time = 0;  // seconds since 1970-01-01 UTC; 0xFFFFFFFF: no valid time
    std::array<uint8_t, 9> Opaque9{};
};

// 'T': one track. The points stay in the body (31 bytes each) and are decoded on
// access with Point().
class CMPSChunkTrack : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    int Parse(CMPSChunk& chunk);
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
    int ReadWayPointChunks(const uint8_t*& cursor, uint32_t& remaining);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

class CMPSTrack : public CMPSChunkList<CMPSChunkTrack> {
public:
    int ReadTrackChunks(const uint8_t*& cursor, uint32_t& remaining);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

// Magic and the 'D' and 'A' chunks.
class CMPSHeader {
public:
    virtual ~CMPSHeader() = default;
    int ReadHeader(const uint8_t*& cursor, uint32_t& remaining);
    // Rebuilds the header chunks with versions 105 and 504 and writes magic and both.
    void WriteHeader(CMapSourceWriter& writer);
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
    std::unique_ptr<CGPSFile> Load(const std::string& path, int& recognised) const override;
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
    int Save(const std::string& path) const override;
    int ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) override;

    // Parses a whole file image; null when it is not an MPS file (recognised left
    // alone) or is damaged after the header (recognised = 1).
    static std::unique_ptr<CMPSFile> FromBytes(const uint8_t* data, uint32_t size, int& recognised);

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
    mutable CMPSHeader header_;  // Save rebuilds its chunks
    CMPSRoute routes_;
    CMPSMap maps_;
};
