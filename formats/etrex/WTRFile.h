// The WTR file of the Garmin eTrex Legend: three parts (waypoints, tracks, routes),
// each opened by a 16-byte prefix, holding fixed-size records without counts, so
// that a part ends where the next prefix begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/FormatIds.h"
#include "core/GPSFile.h"
#include "formats/etrex/EtrexFields.h"

constexpr size_t kWTRWayPointNameField = 20;
constexpr size_t kWTRShortNameField = 16;  // track, route and route point names

constexpr size_t kWTRWayPointSize = 64;
constexpr size_t kWTRTrackHeadSize = 18;
constexpr size_t kWTRTrackPointSize = 21;
constexpr size_t kWTRRoutePointSize = 64;

struct WTRWayPointRecord {
    char Name[kWTRWayPointNameField];
    int32_t Latitude;
    int32_t Longitude;
    float Height;
    uint8_t Block8[8];
    uint16_t Icon;  // eTrex symbol code
    uint8_t Block22[22];
};

struct WTRTrackPoint {
    int32_t Latitude;
    int32_t Longitude;
    uint32_t Time;  // seconds from 1989-12-31 00:00:00 UTC
    float Height;
    float Depth;
    uint8_t NewSegment;
};

struct WTRTrackRecord {
    uint8_t ShowOnGPS = 0;
    uint8_t Flag2 = 0;
    char Name[kWTRShortNameField] = {};
    std::vector<WTRTrackPoint> Points;
};

struct WTRRoutePoint {
    uint8_t Head4[4];
    uint16_t Icon;
    uint8_t Block18[18];
    int32_t Latitude;
    int32_t Longitude;
    float Height;
    uint8_t Block12[12];
    char Name[kWTRShortNameField];
};

struct WTRRouteRecord {
    char Name[kWTRShortNameField] = {};
    std::vector<WTRRoutePoint> Points;
};

// The waypoint part: its prefix, then records up to the track part's prefix. Its
// reading decides whether the bytes are a WTR file at all, so it gives no reasons.
class CWTRWayPoint {
public:
    virtual ~CWTRWayPoint() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    [[nodiscard]] bool Read(ByteReader& in);
    void Write(ByteSink& out) const;

    std::vector<WTRWayPointRecord> records;
    uint8_t Prefix[etrex::kPrefixSize] = {};
};

// What reading a part after the waypoint part came to.
enum class WTRPartRead {
    Whole,
    ReadInPart,  // the file ended inside the part or before the next; report says where
    Refused,     // bytes no WTR file holds there; report says which
};

// The track part: its prefix, then tracks (a record header, the head, the points)
// up to the route part's prefix. A file that ends inside it keeps its whole tracks
// and points.
class CWTRTrack {
public:
    virtual ~CWTRTrack() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    [[nodiscard]] WTRPartRead Read(ByteReader& in, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<WTRTrackRecord> records;
    uint8_t Prefix[etrex::kPrefixSize] = {};
    // One marker serves every track: the last one read, or the one an import set.
    uint8_t TrackPrefix[etrex::kPrefixSize] = {};
};

// The route part: its prefix, then routes (a record header, the name, the points)
// to the end of the file. A file that ends inside a route keeps its whole points.
class CWTRRoute {
public:
    virtual ~CWTRRoute() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    [[nodiscard]] WTRPartRead Read(ByteReader& in, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<WTRRouteRecord> records;
    uint8_t Prefix[etrex::kPrefixSize] = {};
    uint8_t RoutePrefix[etrex::kPrefixSize] = {};
};

class CWTRFile : public CGPSFile {
public:
    CWTRFile() : CGPSFile(kFormatIdWTR) {}
    ~CWTRFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    // Only a readable waypoint part (its prefix, whole records, then the track part's
    // prefix) makes the bytes a WTR file. Fewer than 16 bytes after a route are
    // padding and are ignored, unless they begin as a route's marker. A file that ends before its route part, or inside a
    // part, is read in part.
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // The three parts, each with its records.
    bool Serialize(ByteSink& out) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int32_t GetRouteCount() const override;

    gps::Data ToModel() const override;
    // The model of one waypoint alone, for the collection of waypoints; none for an
    // index beyond the waypoints.
    std::optional<gps::Waypoint> WayPointToModel(size_t index) const;
    [[nodiscard]] bool FromModel(const gps::Data& data) override;
    [[nodiscard]] bool BuildFromModel(gps::Data&& data) override;
    FormatAbilities Abilities() const override;
    // Names, comments and descriptions, as the file holds them in the code page.
    std::string CodePageTextBytes() const override;

    CWTRWayPoint wayPoints;
    CWTRTrack tracks;
    CWTRRoute routes;

private:
    // FromModel; the points of each track of releasedTracks (data's own) are let go
    // once built.
    bool Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks);
};
