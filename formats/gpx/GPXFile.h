// GPS Exchange (GPX 1.1 and 1.0) files, with the Garmin GPX Extensions v3 values
// that Wayfold itself writes.
//
// Reading: an XML parser (libxml2) reads the document as a stream of elements; see
// GPXReader.h for what is taken and what is refused.
//
// Writing: each record writes its own XML lines to the sink as the document is
// streamed out, so that no more than a block of it is ever held in memory.
//
// The model (GPXModel.cpp): waypoints, routes with the shaping points BaseCamp puts
// between route points, tracks in segments, and the metadata as the file's facts.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/GPSFile.h"
#include "core/GpsData.h"
#include "formats/gpx/GPXTime.h"
#include "platform/LargeMemory.h"

class ByteSink;

// Names, comments, descriptions, sources, types and link texts are kept whole,
// whatever their length. Bytes every other text read from a file keeps (symbol,
// display mode and colour, creator, the document's time, a link's address, the fix
// type): far more than any program writes, and a bound on what a damaged or hostile
// file can make us hold.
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
inline constexpr char kGarminTrackPointNamespace[] = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
inline constexpr char kGarminTrackPointV2Namespace[] = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";
inline constexpr char kGarminPowerNamespace[] = "http://www.garmin.com/xmlschemas/PowerExtension/v1";

// One track point. A million of them are common, and on the machines we run on every
// freshly touched megabyte costs milliseconds, so a point is 32 bytes: what is absent
// is marked inside the values (kGPXNoHeight, kGPXNoTime) rather than by flags of its
// own, and the time text is made from the milliseconds when it is written or shown.
// The few points that carry a depth or a temperature keep them beside the track
// (GPXPointExtras).
struct GPXTrackPoint {
    double Latitude;   // degrees, north positive
    double Longitude;  // degrees, east positive
    double Height;     // metres (the ele element), or kGPXNoHeight
    int64_t Time;      // UTC milliseconds since 1970 (the time element), or kGPXNoTime

    bool HasHeight() const { return !std::isnan(Height); }
    bool HasTime() const { return Time != kGPXNoTime; }
};
static_assert(sizeof(GPXTrackPoint) == 32);

// The extension values of one track point (depth, temperature, heart rate, cadence,
// power, speed, course, distance), kept apart from the points so that a track
// without them costs nothing for them. They are held as the model's point holds them
// (its position unused), so that a value is checked for its range once, on reading.
struct GPXPointExtras {
    uint32_t Index = 0;  // of the point in its track's point list
    gps::TrackPoint Values;
};

// A value a file did not give, for the optional numbers kept as doubles.
inline bool GPXHasValue(double value) { return !std::isnan(value); }

// What the reader takes from the document head. The import leaves it empty and
// Save does not write it.
class CGPXHeader {
public:
    virtual ~CGPXHeader();

    std::string Creator;
    std::string Name;         // the metadata's name
    std::string Description;  // the metadata's desc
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

    double Latitude = 0;   // degrees, north positive
    double Longitude = 0;  // degrees, east positive
    double Height = kGPXNoHeight;  // metres (the ele element); none written when absent
    int64_t Time = kGPXNoTime;     // UTC milliseconds since 1970
    std::string Name;
    std::string Comment;  // cmt, written when there is one
    std::string Description;
    std::vector<gps::Link> Links;  // link href and its text
    std::string Symbol;            // none written when empty
    std::string Source;            // src
    std::string Type;              // type
    gps::FixQuality Fix;           // magvar, geoidheight, fix, sat, hdop... as the file gives them
    // Garmin's WaypointExtension values; NaN where the file gave none.
    double Proximity = kGPXNoHeight;    // metres
    double Depth = kGPXNoHeight;        // metres
    double Temperature = kGPXNoHeight;  // degrees Celsius
    std::string DisplayMode;
};

// A point of a route: the values of a waypoint, and the points a planner placed
// between it and the next route point (BaseCamp's gpxx:RoutePointExtension).
class CGPXTagRoutePoint : public CGPXTagWayPoint {
public:
    // Writes the point as an rtept element of a route.
    void WriteRoutePoint(ByteSink& out) const;

    std::vector<gps::LegPoint> LegPoints;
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

    // The depth and temperature of point index of pointList, NaN where it has none.
    std::pair<float, float> Extras(uint32_t index) const;
    // The extension values of point index of pointList, or null.
    const GPXPointExtras* ExtrasOf(uint32_t index) const;

    std::string Name;
    std::string DisplayColor;  // Garmin's extension value
    uint32_t Points = 0;       // entries of pointList, all segments together
    std::unique_ptr<GPXTrackPoint[], platform::LargeBlockDeleter> pointList;
    // Index in pointList of the first point of each segment, in order: one entry per
    // trkseg of the file that holds points, ascending.
    std::vector<uint32_t> segmentStarts;
    // The points that have any extension value, by ascending index.
    std::vector<GPXPointExtras> extras;
    // The texts and fix quality of the points that have any, by ascending index (the
    // index is of pointList, not of a segment).
    std::vector<gps::TrackPointDetail> details;
};

class CGPXTagRoute {
public:
    virtual ~CGPXTagRoute();

    // Writes the route's XML lines with its points and a blank line.
    void Write(ByteSink& out) const;

    std::string Name;
    std::string Description;
    std::string DisplayColor;  // Garmin's RouteExtension value
    std::vector<CGPXTagRoutePoint> points;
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

// A cadence as Garmin's TrackPointExtension holds it (whole revolutions per minute,
// 0 to 254); none for a cadence it cannot hold.
std::optional<uint32_t> GPXWritableCadence(std::optional<double> cadence);

class CGPXFile : public CGPSFile {
public:
    CGPXFile();
    ~CGPXFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // GPX is read as a stream, so a file being written is read as its blocks land.
    std::unique_ptr<IIncrementalParse> BeginParse() const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int32_t GetRouteCount() const override;
    // Head (with the metadata when there is any), waypoints, routes, tracks and tail.
    bool Serialize(ByteSink& out) const override;

    gps::Data ToModel() const override;
    [[nodiscard]] bool FromModel(const gps::Data& data) override;
    FormatAbilities Abilities() const override;

    CGPXWayPoint wayPoints;
    CGPXTrack tracks;
    CGPXRoute routes;
    CGPXHeader header;

    // What reading found beside the records: points whose extensions hold data this
    // reader does not know (a conversion names it as lost), channel values out of
    // their range (left out), and elements under a prefix the document never declared
    // (read all the same).
    uint64_t unknownExtensionPoints = 0;
    uint64_t channelValuesOutOfRange = 0;
    uint64_t undeclaredPrefixes = 0;

private:
    void WriteMetadata(ByteSink& out) const;
};
