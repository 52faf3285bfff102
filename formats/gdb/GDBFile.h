// CGDBFile, the Garmin MapSource GDB format (id 104), and its waypoint and track
// chunks. Other formats read a GDB object through WayPointList(), TrackList(),
// Header(), RouteList() and MapList(). Optional values that a chunk leaves out are 0.
// Texts are UTF-8 when the chunk's isUtf8 is set (file version above 108, and every
// chunk this program builds), else CP950; GetInfo gives the CP950 summary either way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/GPSFile.h"
#include "formats/mapsource/MapSourceChunk.h"
#include "formats/mapsource/MapSourceHeaderChunks.h"
#include "formats/mapsource/MapSourceRouteMap.h"
#include "formats/mapsource/MapSourceWayPoint.h"

class CMPSChunkWayPoint;
class CMPSChunkTrack;

// The version every GDB file we write carries in its 'D' chunk (UTF-8 texts).
constexpr uint16_t kGDBWriteVersion = 109;
// The 'A' chunk version written with it.
constexpr uint16_t kGDBWriteVersion41 = 613;

// 'W': one waypoint; what follows Depth depends on the file version. Up to 108:
// Opaque7 and one URL text. Later: Address, Opaque5, Instruction, then HasURL, the
// number of URL texts that follow (none when it is 0).
class CGDBChunkWayPoint : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    bool Parse(const RawChunk& raw, uint16_t version, ParseReport& report);
    // Encodes the members in the version-109 layout (Opaque7 is not part of it; HasURL
    // becomes the number of URLs); sets isUtf8. Returns 1.
    int Build();
    // The summary record: texts converted to CP950 when isUtf8, cut to the fields.
    void GetInfo(GPSWayPointInfo& info) const;

    std::string Name;
    uint32_t Opaque4 = 0;
    std::string OpaqueText1;
    std::array<uint8_t, 22> Opaque22{};
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    uint8_t HeightDefined = 0;
    double Height = 0.0;  // 0 when HeightDefined is 0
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
    std::array<uint8_t, 7> Opaque7{};  // version 108 and below
    // Version 109: the street address of a waypoint made from an address or a point
    // of interest, and the instruction of a point an automatic route made ("Turn
    // right onto ..."), as BaseCamp writes them.
    std::string Address;
    std::array<uint8_t, 5> Opaque5{};
    std::string Instruction;
    uint32_t HasURL = 0;  // version 109: the number of URL texts
    // One text (perhaps empty) up to version 108; HasURL of them after it.
    std::vector<std::string> URLs;
    uint16_t Category = 0;
    uint8_t TempatureDefined = 0;
    double Tempature = 0.0;
    uint8_t TimeDefined = 0;
    uint32_t Time = 0;  // seconds since 1970-01-01 UTC
    int isUtf8 = 0;
};

// One decoded GDB track point; values the file leaves out are 0. (The file order is
// Latitude, Longitude, HeightDefined, Height, TimeDefined, Time, DepthDefined, Depth,
// TempatureDefined, Tempature; here the members are grouped by size, so that the
// million points of a large file take 40 bytes each instead of 56.)
struct CGDBTrackPoint {
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    double Height = 0.0;
    double Depth = 0.0;
    double Tempature = 0.0;
    uint32_t Time = 0;
    uint8_t HeightDefined = 0;
    uint8_t TimeDefined = 0;
    uint8_t DepthDefined = 0;
    uint8_t TempatureDefined = 0;
};

// 'T': one track with its points decoded (their length varies with their flags).
class CGDBChunkTrack : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    bool Parse(const RawChunk& raw, uint16_t version, ParseReport& report);
    // Encodes the members in the version-109 layout from points; sets isUtf8. Returns 1.
    int Build();

    uint32_t PointCount() const { return static_cast<uint32_t>(points.size()); }

    std::string Name;
    uint8_t ShowOnGPS = 0;
    uint32_t Color = 0;
    std::vector<CGDBTrackPoint> points;
    uint32_t HasURL = 0;
    std::optional<std::string> URL;  // absent when HasURL is 0 in a UTF-8 chunk
    int isUtf8 = 0;
};

class CGDBWayPoint : public CMPSChunkList<CGDBChunkWayPoint> {
public:
    bool ReadWayPointChunks(ByteReader& in, uint16_t version, ParseReport& report);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

class CGDBTrack : public CMPSChunkList<CGDBChunkTrack> {
public:
    bool ReadTrackChunks(ByteReader& in, uint16_t version, ParseReport& report);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

// The text after the 'A' chunk names the program that wrote the file ("MapSource",
// "BaseCamp"); every GDB file we write names MapSource.
inline constexpr char kGDBCreatorOurs[] = "MapSource";
// The creator text must end within this many bytes, its zero byte included.
constexpr uint32_t kGDBCreatorMaxBytes = 64;

// Magic, 'D' and 'A' chunks and the creator text.
class CGDBHeader {
public:
    virtual ~CGDBHeader() = default;
    // False when the bytes do not start as a GDB file does (a creator text that does
    // not end within kGDBCreatorMaxBytes included).
    bool Read(ByteReader& in);
    // Magic, both chunks with versions 109 and 613 and the kept texts of the 'A'
    // chunk, and MapSource named as the creator.
    void Write(ByteSink& out) const;
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;

    // The 'D' version; decides the layout of every chunk that follows.
    uint16_t Version() const { return header44.Version; }

    CMPSChunkHeader44 header44;
    CMPSChunkHeader41 header41;
    // As read, or the one we write.
    std::string Creator = kGDBCreatorOurs;
};

class CGDBFile : public CGPSFile {
public:
    CGDBFile();
    ~CGDBFile() override;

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
    // Header, waypoints, tracks and the closing map set, every chunk in the version-109
    // form. Routes and maps are not written: no import fills them.
    bool Serialize(ByteSink& out) const override;
    int ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) override;

    const CGDBWayPoint& WayPointList() const { return wayPoints_; }
    const CGDBTrack& TrackList() const { return tracks_; }
    const CGDBHeader& Header() const { return header_; }
    const CMPSRoute& RouteList() const { return routes_; }
    const CMPSMap& MapList() const { return maps_; }

    // For imports: the chunks must have been built.
    void AppendWayPoint(std::unique_ptr<CGDBChunkWayPoint> chunk);
    // Refuses (false) a waypoint whose name is held already: the collection of single
    // waypoints never adds one name twice.
    bool AppendWayPointOfNewName(std::unique_ptr<CGDBChunkWayPoint> chunk);
    void AppendTrack(std::unique_ptr<CGDBChunkTrack> chunk);
    void ReserveWayPoints(size_t count);
    void ReserveTracks(size_t count);

private:
    // Whether a waypoint of this name is already held; keeps collecting linear.
    bool HoldsWayPointName(const std::string& name);

    CGDBWayPoint wayPoints_;
    CGDBTrack tracks_;
    CGDBHeader header_;
    CMPSRoute routes_;
    CMPSMap maps_;
    std::unordered_set<std::string> wayPointNames_;
    size_t namesIndexed_ = 0;  // waypoints [0, namesIndexed_) are in wayPointNames_
};

// CP950 text to UTF-8 as the GDB imports convert it: at most 63 bytes, cut at a
// character boundary.
std::string GDBTextToUtf8(const std::string& cp950);
// The name and description of a waypoint an import builds from CP950 texts: the name
// labelled ("label-name", label may be null) and cut as MapSource cuts it, both then
// converted by GDBTextToUtf8.
std::string GDBNameFromCp950(const char* label, const std::string& name);
std::string GDBDescriptionFromCp950(const std::string& description);
