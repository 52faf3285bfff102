// GPS TrackMaker files, binary layout version 211: parsed from a whole file image,
// shown as a tree, read into the model and built from it (GTMModel.cpp), serialised.
//
// Each part class holds one section of the file and reads and writes its own records,
// side by side, in the field order of the file. Texts are PString16 in the file and
// std::nullopt in memory when the file stores a length of 0. A part's Read tells the
// report why it refused the bytes: what is wrong, in which record, at which byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ByteSink.h"
#include "core/DateTime.h"
#include "core/GPSFile.h"

class ByteReader;

using GTMText = std::optional<std::string>;

constexpr uint16_t kGTMLayoutVersion = 211;
constexpr char kGTMIdText[] = "TrackMaker";
constexpr size_t kGTMIdSize = 10;
constexpr size_t kGTMNameSize = 10;
constexpr uint32_t kGTMHeaderBlockSize = 99;
constexpr uint32_t kGTMGridDatumBlockSize = 58;
constexpr uint32_t kGTMTrackPointSize = 25;
// The height GPS TrackMaker stores for a point whose height is not known.
constexpr float kGTMUnknownHeight = -10000000.0f;
// Where GTM's count of seconds starts: 1989-12-31 00:00:00 UTC, in seconds from 1970.
constexpr SecondsEpoch kGTMEpoch = SecondsEpoch::SinceLastDayOf1989;
constexpr int64_t kGTMEpochUnixSeconds = EpochUnixSeconds(kGTMEpoch);

class CGTMHeader {
public:
    virtual ~CGTMHeader();

    // The fixed block and the four texts. Bytes whose ID is not "TrackMaker" (case
    // matters) are of another format and refused without a reason; a block or a text
    // cut short is refused with one.
    bool Read(ByteReader& in, ParseReport& report);
    void Write(ByteSink& out) const;

    uint16_t Version = 0;
    char ID[kGTMIdSize] = {};
    uint8_t DrawThickLine = 0;
    uint8_t vwt = 0;
    uint8_t GridFontSize = 0;
    uint8_t wptnum = 0;
    uint8_t usernum = 0;
    uint8_t IconColor = 0;
    uint8_t Datum = 0;
    uint32_t GridColor = 0;  // colours are 0x00BBGGRR
    uint32_t BackgroundColor = 0;
    uint32_t WaypointStyles = 0;
    uint32_t TextColor = 0;
    uint32_t Waypoints = 0;
    uint32_t TrackPoints = 0;
    uint32_t RoutePoints = 0;
    float MaxLongitude = 0;
    float MinLongitude = 0;
    float MaxLatitude = 0;
    float MinLatitude = 0;
    uint32_t MapImages = 0;
    uint32_t Tracks = 0;
    float Layers = 0;
    float iconnum = 0;
    uint16_t RectCoord = 0;
    uint16_t TrueGridMode = 0;
    uint16_t wptsublin = 0;
    uint16_t wpttachado = 0;
    uint16_t usernegrit = 0;
    uint16_t useritalic = 0;
    uint16_t usersublin = 0;
    uint16_t usertachado = 0;
    uint16_t HasMap = 0;
    uint16_t reserval = 0;
    GTMText GridFont;
    GTMText WayPointFont;
    GTMText UserFont;
    GTMText NewDatum;
};

class CGTMGridDatum {
public:
    virtual ~CGTMGridDatum();

    bool Read(ByteReader& in, ParseReport& report);
    void Write(ByteSink& out) const;

    int16_t Grid = 0;
    double origin = 0;
    double falseeast = 0;
    double scale1 = 0;
    double falsenorthing = 0;
    int16_t Datum = 0;
    double axis = 0;
    double flatenig = 0;
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t dz = 0;
};

class CGTMImage {
public:
    struct Record {
        GTMText MapName;
        GTMText Comment;
        float gposx = 0;
        float gposy = 0;
        float gwidth = 0;
        float gheight = 0;
        uint32_t ImageSize = 0;
        float metax = 0;
        float metay = 0;
        uint8_t metamapa = 0;
        uint8_t tnum = 0;
    };
    // The smallest a record can be: two empty texts and the fixed part.
    static constexpr uint32_t kMinRecordSize = 2 + 2 + 30;

    virtual ~CGTMImage();

    bool Read(ByteReader& in, uint32_t count, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<Record> records;
};

class CGTMWayPoint {
public:
    struct Record {
        double Latitude = 0;   // degrees, north positive
        double Longitude = 0;  // degrees, east positive
        char Name[kGTMNameSize] = {};  // padded with spaces, no terminator
        GTMText Comment;
        uint16_t Icon = 0;
        uint8_t Display = 0;
        uint32_t Date = 0;  // seconds from 1989-12-31 00:00:00 UTC
        int16_t RotateX10 = 0;
        float Height = 0;  // metres
        int16_t wlayer = 0;
    };
    static constexpr uint32_t kMinRecordSize = 26 + 2 + 15;

    virtual ~CGTMWayPoint();

    bool Read(ByteReader& in, uint32_t count, ParseReport& report);
    // Waypoints with a name starting in a double-byte character come first; the order
    // within each group is kept.
    void Write(ByteSink& out) const;

    std::vector<Record> records;
};

class CGTMWayPointStyle {
public:
    struct Record {
        int32_t Height = 0;  // font height
        GTMText FaceName;
        uint8_t Display = 0;
        uint32_t Color = 0;
        uint32_t Weight = 0;
        float scale1 = 0;
        uint8_t border = 0;
        uint16_t background = 0;
        uint32_t BackgroundColor = 0;
        uint8_t italic = 0;
        uint8_t underline = 0;
        uint8_t strikeout = 0;
        uint8_t alignment = 0;
    };
    static constexpr uint32_t kMinRecordSize = 4 + 2 + 24;

    virtual ~CGTMWayPointStyle();

    bool Read(ByteReader& in, uint32_t count, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<Record> records;
};

// The track points of all tracks, as one sequence kept in the file's 25-byte form, so
// that a million points take 25 MB and save as one block. A track starts at each point
// whose NewSegment is non-zero.
class CGTMTrackLog {
public:
    struct Point {
        double Latitude = 0;   // degrees
        double Longitude = 0;  // degrees
        uint32_t Date = 0;     // seconds from 1989-12-31 00:00:00 UTC
        uint8_t NewSegment = 0;
        float Height = 0;  // metres
    };

    virtual ~CGTMTrackLog();

    // Takes count points, which must all be there, as one copy of their bytes, and
    // counts the tracks (the NewSegment flags).
    bool Read(ByteReader& in, uint32_t count, ParseReport& report);
    void Write(ByteSink& out) const;
    // Room for count more points, so that a log filled point by point grows once.
    void Reserve(uint32_t count);
    void Append(const Point& point);
    uint32_t PointCount() const { return static_cast<uint32_t>(points_.Bytes().size() / kGTMTrackPointSize); }
    Point At(uint32_t index) const;
    // True when the point's NewSegment is non-zero.
    bool StartsSegment(uint32_t index) const;

    int32_t trackCount = 0;

private:
    std::span<const uint8_t> PointBytes(uint32_t index) const;

    ByteSink points_;  // PointCount() records of kGTMTrackPointSize bytes
};

class CGTMTrackStyle {
public:
    struct Record {
        GTMText Name;  // the track's name
        uint8_t Type = 0;
        uint32_t Color = 0;
        float tscale = 0;
        uint8_t tlabel = 0;
        int16_t tlayer = 0;
    };
    static constexpr uint32_t kMinRecordSize = 2 + 12;

    virtual ~CGTMTrackStyle();

    bool Read(ByteReader& in, uint32_t count, ParseReport& report);
    void Write(ByteSink& out) const;

    std::vector<Record> records;
};

class CGTMRoute {
public:
    struct Record {
        double Latitude = 0;
        double Longitude = 0;
        char Name[kGTMNameSize] = {};
        GTMText Comment;
        GTMText RouteName;
        uint16_t Icon = 0;
        uint8_t Display = 0;
        uint8_t NewRoute = 0;  // non-zero: this point starts a route
        uint32_t Date = 0;
        int16_t RotateX10 = 0;
        float Height = 0;
        int16_t wlayer = 0;
    };
    static constexpr uint32_t kMinRecordSize = 26 + 2 + 2 + 16;

    virtual ~CGTMRoute();

    // Takes count points; the number of routes becomes the number of NewRoute flags.
    bool Read(ByteReader& in, uint32_t count, ParseReport& report);
    void Write(ByteSink& out) const;

    int32_t routeCount = 0;
    std::vector<Record> records;
};

class CGTMFile : public CGPSFile {
public:
    CGTMFile();
    ~CGTMFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int32_t GetRouteCount() const override;
    int32_t GetMapCount() const override;
    // Reads the sections in file order. A file cut short of the records its header
    // counts gives the records that are there, and the report says where the rest
    // was cut off. What follows the route points is read by no record: the contents
    // of the map images, whose sizes the image records give (the report says when
    // they are cut short), and after them bytes that belong to no record, which the
    // report lists as left over.
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // The header's counts are written as the records stand.
    bool Serialize(ByteSink& out) const override;

    gps::Data ToModel() const override;
    [[nodiscard]] bool FromModel(const gps::Data& data) override;
    [[nodiscard]] bool BuildFromModel(gps::Data&& data) override;
    FormatAbilities Abilities() const override;
    // Names, comments and descriptions, as the file holds them in the code page.
    std::string CodePageTextBytes() const override;

    CGTMWayPoint waypoints;
    CGTMHeader header;
    CGTMGridDatum gridDatum;
    CGTMImage images;
    CGTMWayPointStyle wayPointStyles;
    CGTMTrackLog trackLog;
    CGTMTrackStyle trackStyles;
    CGTMRoute routes;

private:
    // FromModel; the points of each track of releasedTracks (data's own) are let go
    // once built.
    bool Build(const gps::Data& data, std::vector<gps::Track>* releasedTracks);
};

// A 10-byte GTM name as text: trailing spaces removed, then up to its first zero byte.
std::string GTMTrimmedName(const char (&name)[kGTMNameSize]);
// Whether a stored height is one: not GPS TrackMaker's unknown marker, not Garmin's,
// and a number.
bool GTMHasHeight(float height);
