// The WTR file of the Garmin eTrex Legend: three parts (waypoints, tracks, routes),
// each opened by a 16-byte prefix, holding fixed-size records without counts, so
// that a part ends where the next prefix begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

class CWTRWayPoint {
public:
    virtual ~CWTRWayPoint() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<WTRWayPointRecord> records;
    uint8_t Prefix[etrex::kPrefixSize] = {};
};

class CWTRTrack {
public:
    virtual ~CWTRTrack() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<WTRTrackRecord> records;
    uint8_t Prefix[etrex::kPrefixSize] = {};
    // One marker serves every track: the last one read, or the one an import set.
    uint8_t TrackPrefix[etrex::kPrefixSize] = {};
};

class CWTRRoute {
public:
    virtual ~CWTRRoute() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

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
    std::unique_ptr<CGPSFile> Load(const std::string& path, int& recognised) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int GetWayPoints(GPSWayPointInfo* records) const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int GetTracks(GPSTrackInfo* records) const override;
    int32_t GetRouteCount() const override;
    int ImportFrom(const CGPSFile& source) override;
    int CanImportFrom(const CGPSFile& source) const override;
    int Save(const std::string& path) const override;

    CWTRWayPoint wayPoints;
    CWTRTrack tracks;
    CWTRRoute routes;
};

// Decoding of one WTR file image; the object is left partly filled on failure.
// recognised becomes 1 once the waypoint part was read.
int ReadWTRImage(const uint8_t* data, uint32_t size, CWTRFile& file, int& recognised);
