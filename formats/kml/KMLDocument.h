// What a KML document holds, as the file has it: containers (Document, Folder) with
// their placemarks in file order, and each placemark's geometry. This is the ground
// truth of the inspection tree and of writing; the model is made from it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/ParseReport.h"

// A position of a geometry: a Point's, a vertex of a LineString, or a point of a
// track (gx:Track, KML 2.3 Track) with its time. What the file did not give is
// marked inside the values, so that a million of them take 32 bytes each.
struct KMLPoint {
    static constexpr double kNoHeight = std::numeric_limits<double>::quiet_NaN();
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    double height = kNoHeight;  // metres
    int64_t time = kNoTime;     // milliseconds since 1970 UTC

    bool HasHeight() const { return !std::isnan(height); }
    bool HasTime() const { return time != kNoTime; }
};
static_assert(sizeof(KMLPoint) == 32);

enum class KMLGeometryKind {
    Point,
    LineString,
    Track,          // gx:Track, or Track of KML 2.3
    MultiTrack,     // gx:MultiTrack, or MultiTrack of KML 2.3: its parts are tracks
    MultiGeometry,  // its parts are any geometry
    Polygon,        // its parts are its boundaries, the outer one first
    LinearRing,     // a closed line: a polygon's boundary, or a geometry of its own
    Other,          // a geometry not read (Model): shown, not taken
};

// The channels of a track that Google Earth shows beside it: a value per point of a
// gx:SimpleArrayData of the track's ExtendedData, NaN where the point has none.
enum class KMLChannel : uint8_t { HeartRate, Cadence, Power };
inline constexpr size_t kKMLChannelCount = 3;
// The array names Google Earth's own tracks use, in KMLChannel order.
inline constexpr const char* kKMLChannelNames[kKMLChannelCount] = {"heartrate", "cadence", "power"};

struct KMLChannelArray {
    KMLChannel channel = KMLChannel::HeartRate;
    std::vector<double> values;  // one per point of the track once it is paired
};

class CKMLGeometry {
public:
    KMLGeometryKind kind = KMLGeometryKind::Other;
    std::string element;  // the element's name as written (gx:Track), for the tree
    std::string altitudeMode;
    std::vector<KMLPoint> points;     // Point: one; LineString and Track: all of them
    std::vector<CKMLGeometry> parts;  // MultiTrack, MultiGeometry and Polygon
    std::vector<KMLChannelArray> channels;  // of a track: the arrays it holds, each once
    // A track's when and coord elements as the file has them. Counts that differ
    // leave the extra ones without a partner: they are left out of points.
    uint64_t whenCount = 0;
    uint64_t coordCount = 0;
    uint64_t offset = 0;  // byte of the document just past the start tag

    // The geometry's points and its parts'.
    uint64_t PointCount() const;
    uint64_t UnpairedCount() const { return whenCount > coordCount ? whenCount - coordCount : coordCount - whenCount; }
};

class CKMLPlacemark {
public:
    std::string name;
    std::string description;
    std::string styleUrl;
    std::optional<int64_t> time;           // TimeStamp's when, milliseconds since 1970 UTC
    std::vector<CKMLGeometry> geometries;  // in file order (KML gives one; all are taken)
};

class CKMLContainer;
// A feature of a container, in file order.
using KMLFeature = std::variant<std::unique_ptr<CKMLContainer>, std::unique_ptr<CKMLPlacemark>>;

class CKMLContainer {
public:
    std::string element;  // "Document" or "Folder"
    std::string id;
    std::string name;
    std::string description;
    std::vector<KMLFeature> features;
};

// What a placemark's geometry is to the model.
struct KMLWayPointItem {
    const CKMLPlacemark* placemark;
    const KMLPoint* point;
};
struct KMLRouteItem {
    const CKMLPlacemark* placemark;
    const CKMLGeometry* line;
};
struct KMLTrackItem {
    const CKMLPlacemark* placemark;
    std::vector<const CKMLGeometry*> segments;  // each a LineString or track with points
};

class CKMLDocument {
public:
    // The features under the root kml element (in practice one Document).
    CKMLContainer root;

    // The items of the model in file order, found by Index once the document is complete.
    std::vector<KMLWayPointItem> wayPoints;
    std::vector<KMLRouteItem> routes;
    std::vector<KMLTrackItem> tracks;

    // What reading found that the model cannot carry or the file could not give: the
    // polygons (their outlines are tracks), the placemarks and track points with data
    // of the file's own that nothing reads (ExtendedData other than a track's
    // channels), and the points and channel values refused as damaged or out of
    // range (with the offset of the first).
    uint64_t polygons = 0;
    uint64_t unknownDataPoints = 0;
    uint64_t emptyPoints = 0;  // Points without coordinates: placemarks without a place
    uint64_t refusedPoints = 0;
    uint64_t firstRefusedPointOffset = 0;
    RecordKind firstRefusedPointKind = RecordKind::WayPoint;
    uint64_t refusedChannelValues = 0;
    uint64_t firstRefusedChannelOffset = 0;

    // Finds the waypoints, routes and tracks of the document. Every Point is a
    // waypoint; the boundaries of a Polygon are the segments of a track, the outer
    // one first. A LineString is a route where it is marked as one (IsRouteContainer,
    // HasRouteStyle), else a track; a track of points with times is always a track.
    // The lines of a MultiTrack or MultiGeometry are the segments of one track (or
    // the routes of a route placemark). Geometries without points are no item.
    void Index();
    // The container whose name and description are the file's: the first Document
    // or Folder at the top, if any.
    const CKMLContainer* Head() const;
};

// KML has no element for a route. Programs that write routes to KML put them in a
// folder named for them; Wayfold's own folder of routes has the id "routes", which
// does not depend on the language of its name.
bool IsRouteContainer(const CKMLContainer& container);
// Wayfold gives every route placemark the style "#route", so that a route moved into
// another folder in Google Earth is still one.
bool HasRouteStyle(const CKMLPlacemark& placemark);

// Ids of the styles the writer gives each kind of placemark, and of the folders it
// puts them in.
inline constexpr char kKMLWayPointStyle[] = "waypoint";
inline constexpr char kKMLRouteStyle[] = "route";
inline constexpr char kKMLTrackStyle[] = "track";
inline constexpr char kKMLWayPointFolder[] = "waypoints";
inline constexpr char kKMLRouteFolder[] = "routes";
inline constexpr char kKMLTrackFolder[] = "tracks";
