// GPS Exchange (GPX 1.1 and 1.0) files, with the Garmin GPX Extensions v3 values
// that Wayfold itself writes.
//
// Reading: an XML parser (libxml2) reads the document as a stream of elements; see
// GPXReader.h for what is taken and what is refused.
//
// Writing: each record writes its own XML lines to the sink as the document is
// streamed out, so that no more than a block of it is ever held in memory.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/GPSFile.h"
#include "formats/gpx/GPXTime.h"
#include "platform/LargeMemory.h"

class ByteSink;

// Bytes of UTF-8 the names, comments and descriptions of waypoints and route points,
// and the names of tracks and routes, keep when read from a file.
constexpr size_t kGPXTextLimit = 127;
// Bytes every other text read from a file keeps (symbol, display mode and colour,
// creator, the document's time): far more than any program writes, and a bound on
// what a damaged or hostile file can make us hold.
constexpr size_t kGPXOtherTextLimit = 255;

// The elevation of a point or waypoint whose file gave none (or none that reads as a
// number). Not a number, so that no elevation a file can give is mistaken for it.
inline constexpr double kGPXNoHeight = std::numeric_limits<double>::quiet_NaN();

// Namespaces and schema locations written in the document head.
inline constexpr char kGPXNamespace[] = "http://www.topografix.com/GPX/1/1";
inline constexpr char kGPXSchemaLocation[] = "http://www.topografix.com/GPX/1/1/gpx.xsd";
inline constexpr char kXmlSchemaInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char kGarminExtensionsNamespace[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
inline constexpr char kGarminExtensionsSchemaLocation[] = "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd";

// One track point. A million of them are common, and on the machines we run on every
// freshly touched megabyte costs milliseconds, so a point is 32 bytes: what is absent
// is marked inside the values (kGPXNoHeight, kGPXNoTime) rather than by flags of its
// own, and the time text is made from the seconds when it is written or shown.
struct GPXTrackPoint {
    double Latitude;   // degrees, north positive
    double Longitude;  // degrees, east positive
    double Height;     // metres (the ele element), or kGPXNoHeight
    int64_t Time;      // UTC seconds since 1970 (the time element), or kGPXNoTime

    bool HasHeight() const { return !std::isnan(Height); }
    bool HasTime() const { return Time != kGPXNoTime; }
};
static_assert(sizeof(GPXTrackPoint) == 32);

// What the reader takes from the document head. The import leaves it empty and
// Save does not write it.
class CGPXHeader {
public:
    virtual ~CGPXHeader();

    std::string Creator;
    std::string Time;  // the document's time element, as it stands
    double MaxLat = 0;
    double MaxLon = 0;
    double MinLat = 0;
    double MinLon = 0;
};

// A waypoint, or a point of a route (the two elements hold the same values).
class CGPXTagWayPoint {
public:
    CGPXTagWayPoint() = default;
    CGPXTagWayPoint(CGPXTagWayPoint&&) = default;
    CGPXTagWayPoint& operator=(CGPXTagWayPoint&&) = default;
    virtual ~CGPXTagWayPoint();

    bool HasHeight() const { return !std::isnan(Height); }
    bool HasTime() const { return Time != kGPXNoTime; }
    // Writes the waypoint's XML lines (CR LF ended) and a blank line.
    void Write(ByteSink& out) const;
    // Writes the point as an rtept element of a route.
    void WriteRoutePoint(ByteSink& out) const;

    double Latitude = 0;   // degrees, north positive
    double Longitude = 0;  // degrees, east positive
    double Height = kGPXNoHeight;  // metres (the ele element); written as 0 when absent
    int64_t Time = kGPXNoTime;     // UTC seconds since 1970
    std::string Name;
    std::string Comment;  // read only, never written
    std::string Description;
    std::string Symbol;
    std::string DisplayMode;  // Garmin's extension value
};

class CGPXTagTrack {
public:
    virtual ~CGPXTagTrack();

    // Makes one segment of count zero-filled points; 0 when memory runs out.
    int AllocPoints(uint32_t count);
    // Takes the points of every segment, in order, and where each segment begins;
    // 0 when memory runs out.
    int SetPoints(std::span<const GPXTrackPoint> points, std::vector<uint32_t> starts);

    uint32_t SegmentCount() const { return static_cast<uint32_t>(segmentStarts.size()); }
    // The points of segment k (k below SegmentCount()).
    std::span<const GPXTrackPoint> Segment(uint32_t k) const;
    std::span<const GPXTrackPoint> AllPoints() const { return {pointList.get(), Points}; }

    // Writes the track's XML lines, one trkseg per segment with its points, and a
    // blank line.
    void Write(ByteSink& out) const;

    std::string Name;
    std::string DisplayColor;  // Garmin's extension value
    uint32_t Points = 0;       // entries of pointList, all segments together
    std::unique_ptr<GPXTrackPoint[], platform::LargeBlockDeleter> pointList;
    // Index in pointList of the first point of each segment, in order: one entry per
    // trkseg of the file (none for a track without one), ascending.
    std::vector<uint32_t> segmentStarts;
};

class CGPXTagRoute {
public:
    virtual ~CGPXTagRoute();

    // Writes the route's XML lines with its points and a blank line.
    void Write(ByteSink& out) const;

    std::string Name;
    std::vector<CGPXTagWayPoint> points;
};

class CGPXWayPoint {
public:
    virtual ~CGPXWayPoint();
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<std::unique_ptr<CGPXTagWayPoint>> records;
};

class CGPXTrack {
public:
    virtual ~CGPXTrack();
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<std::unique_ptr<CGPXTagTrack>> records;
};

class CGPXRoute {
public:
    virtual ~CGPXRoute();
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<std::unique_ptr<CGPXTagRoute>> records;
};

class CGPXFile : public CGPSFile {
public:
    CGPXFile();
    ~CGPXFile() override;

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
    int ImportFrom(const CGPSFile& source) override;
    int CanImportFrom(const CGPSFile& source) const override;
    // Head, waypoints, routes, tracks and tail.
    bool Serialize(ByteSink& out) const override;

    CGPXWayPoint wayPoints;
    CGPXTrack tracks;
    CGPXRoute routes;
    CGPXHeader header;
};
