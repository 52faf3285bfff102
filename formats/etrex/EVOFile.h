// The EVO file of the Garmin eTrex Vista: a 48-byte header counting the records,
// then waypoint, track and route records that mix fixed binary fields with short
// newline-ended texts.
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

class ByteReader;
class ByteSink;

// Longest texts of the newline fields; in memory each has one more byte for its zero.
constexpr size_t kEVONameLength = 31;
constexpr size_t kEVORouteNameLength = 15;
constexpr size_t kEVOShortTextLength = 7;

// The header counts this program still takes for an EVO file; larger ones mean the
// bytes are something else.
constexpr uint32_t kEVOMaxWaypoints = 99999;
constexpr uint32_t kEVOMaxTracks = 999;

constexpr size_t kEVOHeaderSize = 48;
// Where the header keeps its three counts; a count the file cannot hold is reported there.
constexpr uint64_t kEVOWaypointCountAt = 32;
constexpr uint64_t kEVOTrackCountAt = 36;
constexpr uint64_t kEVORouteCountAt = 40;

// Waypoint: the 52 fixed bytes of the file, then its six texts.
struct EVOWayPointRecord {
    uint8_t Head4[4];
    uint16_t Icon;  // eTrex symbol code
    uint8_t Block18[18];
    int32_t Latitude;
    int32_t Longitude;
    float Height;
    float Depth;
    float ExtraFloat;
    uint8_t Block8[8];
    char Name[kEVONameLength + 1];
    char Description[kEVONameLength + 1];
    char Text1[kEVOShortTextLength + 1];
    char Text2[kEVOShortTextLength + 1];
    char Text3[kEVOShortTextLength + 1];
    char Text4[kEVOShortTextLength + 1];
};

struct EVOTrackPoint {
    int32_t Latitude;
    int32_t Longitude;
    uint32_t Time;  // seconds from 1989-12-31 00:00:00 UTC
    float Height;
    float Depth;
    uint32_t NewSegment;  // 1 where a new segment of the track starts
};
constexpr size_t kEVOTrackPointSize = 24;

struct EVOTrackRecord {
    uint8_t Head2[2] = {};
    char Name[kEVONameLength + 1] = {};
    std::vector<EVOTrackPoint> Points;
};

// Route point: like a waypoint with a shorter name and a 12-byte block in place of
// ExtraFloat and Block8; Link20 is what followed the point in the file (zero after
// the last point of a route).
struct EVORoutePoint {
    uint8_t Head4[4];
    uint16_t Icon;
    uint8_t Block18[18];
    int32_t Latitude;
    int32_t Longitude;
    float Height;
    float Depth;
    uint8_t Block12[12];
    char Name[kEVORouteNameLength + 1];
    char Description[kEVONameLength + 1];
    char Text1[kEVOShortTextLength + 1];
    char Text2[kEVOShortTextLength + 1];
    char Text3[kEVOShortTextLength + 1];
    char Text4[kEVOShortTextLength + 1];
    uint8_t Link20[20];
};

struct EVORouteRecord {
    uint8_t Head21[21] = {};
    char Name[kEVORouteNameLength + 1] = {};
    std::vector<EVORoutePoint> Points;
};

class CEVOHeader {
public:
    virtual ~CEVOHeader() = default;
    // False when the file is shorter than a header.
    [[nodiscard]] bool Read(ByteReader& in);
    // The held blocks around the counts of the records written.
    void Write(ByteSink& out, uint32_t waypoints, uint32_t tracks, uint32_t routes) const;

    uint8_t Head32[32] = {};
    uint32_t Waypoints = 0;
    uint32_t Tracks = 0;
    uint32_t Routes = 0;
    uint8_t Tail4[4] = {};
};

// The record parts read count records (the header's count at countAt). A file that
// ends before them keeps the records it holds whole, and report says what is missing:
// the records from a count on (the file ends where one begins) or the record cut
// short. False when the file ended so.
class CEVOWayPoint {
public:
    virtual ~CEVOWayPoint() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    [[nodiscard]] bool Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<EVOWayPointRecord> records;
};

class CEVOTrack {
public:
    virtual ~CEVOTrack() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    [[nodiscard]] bool Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<EVOTrackRecord> records;
};

class CEVORoute {
public:
    virtual ~CEVORoute() = default;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
    [[nodiscard]] bool Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<EVORouteRecord> records;
};

class CEVOFile : public CGPSFile {
public:
    CEVOFile() : CGPSFile(kFormatIdEVO) {}
    ~CEVOFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    // An EVO file has no signature: a whole header with counts an EVO file may hold,
    // and a first record built as the device builds them, make it one (JudgeEVO).
    // Bytes after the last record are left out and reported, as is what a file that
    // ends before its counts lacks.
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // The header, counting the records held, and the records.
    bool Serialize(ByteSink& out) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int32_t GetRouteCount() const override;
    // One waypoint of a source on the model, named "label-name" when a label is given.

    gps::Data ToModel() const override;
    // The model of one waypoint alone, for the collection of waypoints; none for an
    // index beyond the waypoints.
    std::optional<gps::Waypoint> WayPointToModel(size_t index) const;
    [[nodiscard]] bool FromModel(const gps::Data& data) override;
    [[nodiscard]] bool BuildFromModel(gps::Data&& data) override;
    FormatAbilities Abilities() const override;
    // Names, comments and descriptions, as the file holds them in the code page.
    std::string CodePageTextBytes() const override;

    CEVOHeader header;
    CEVOWayPoint wayPoints;
    CEVOTrack tracks;
    CEVORoute routes;

private:
    // FromModel; the points of each track of releasedTracks (data's own) are let go
    // once built.
    bool Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks);
};

// A waypoint as an import makes it: zeroed, with the fixed values the device expects.
EVOWayPointRecord NewImportedEVOWayPoint();
// A route point as an import makes it: its 52 fixed bytes have the layout of a
// waypoint's and take the same fixed values; its link is zero.
EVORoutePoint NewImportedEVORoutePoint();
