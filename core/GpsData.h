// GPS data as people and devices know it, apart from any file format: waypoints,
// routes, tracks and map sets. Every format reads its own objects into this model and
// builds its own objects from it, so a conversion is always source -> model -> target.
//
// Texts are UTF-8. Positions are WGS84 degrees, north and east positive. A value a
// file does not hold is absent (std::optional, or an accessor that gives one), never
// a number that a writer could mistake for data: a waypoint without a height has no
// height, not a height of 0.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace gps {

// A moment, in milliseconds since 1970-01-01 00:00:00 UTC. Most formats count whole
// seconds; GPX, KML and FIT may carry fractions.
struct Instant {
    int64_t milliseconds = 0;

    static constexpr Instant FromSeconds(int64_t seconds) { return Instant{seconds * 1000}; }
    // Whole seconds, rounded down (a moment before 1970 stays before it).
    constexpr int64_t Seconds() const {
        return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
    }
    constexpr int SubSecondMilliseconds() const { return static_cast<int>(milliseconds - Seconds() * 1000); }
    constexpr auto operator<=>(const Instant&) const = default;
};

// How a Garmin device shows a waypoint on its map.
enum class Display : uint8_t { SymbolOnly, SymbolAndName, SymbolAndDescription };

struct Link {
    std::string url;
    std::string text;
    bool operator==(const Link&) const = default;
};

// How good a position's fix was, as a GPS receiver reports it (GPX's fix fields).
struct FixQuality {
    std::optional<uint32_t> satellites;
    std::optional<double> hdop;
    std::optional<double> vdop;
    std::optional<double> pdop;
    std::string fix;                          // "none", "2d", "3d", "dgps" or "pps"
    std::optional<double> geoidHeight;        // metres of the geoid above the ellipsoid
    std::optional<double> magneticVariation;  // degrees
    std::optional<double> dgpsAge;            // seconds since the last DGPS update
    std::optional<uint32_t> dgpsStation;

    bool Empty() const { return *this == FixQuality{}; }
    bool operator==(const FixQuality&) const = default;
};

struct Waypoint {
    std::string name;
    std::string comment;
    std::string description;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> height;       // metres above sea level
    std::optional<Instant> time;
    std::optional<double> depth;        // metres
    std::optional<double> temperature;  // degrees Celsius
    std::optional<double> proximity;    // alarm radius, metres
    std::optional<uint32_t> symbol;     // Garmin symbol code, MapSource numbering (core/SymbolTables.h)
    std::optional<Display> display;
    std::optional<uint32_t> colour;     // MapSource waypoint colour value, as MapSource stores it
    std::string city;
    std::string state;
    std::string facility;
    std::string address;
    std::vector<Link> links;
    std::string source;      // where the position came from (GPX <src>)
    std::string type;        // a classification of the writer's own (GPX <type>)
    // The symbol's text where the file names a symbol Garmin has no code for (GPX
    // <sym>), so that a target holding symbols as text keeps it.
    std::string symbolText;
    FixQuality fixQuality;

    bool operator==(const Waypoint&) const = default;
};

// A point between two route points: the road a routed leg follows, or a shaping
// point a planner placed to pull the route along a way.
struct LegPoint {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> height;
    bool operator==(const LegPoint&) const = default;
};

struct RoutePoint {
    Waypoint waypoint;
    // The points of the leg from this route point to the next, without the two ends;
    // empty for a straight leg and for the last point.
    std::vector<LegPoint> legPoints;
    bool operator==(const RoutePoint&) const = default;
};

struct Route {
    std::string name;
    std::string description;
    std::optional<uint32_t> colour;  // Garmin colour index (see GarminColour below)
    std::vector<RoutePoint> points;
    bool operator==(const Route&) const = default;

    size_t LegPointCount() const;
};

// One point of a track. A track may hold millions of them, so a point keeps its
// optional values inside itself (at 56 bytes: each channel in the narrowest type that
// holds what devices record, its "absent" a value no device writes) and hands them out
// as optionals. Texts and fix quality, which few points carry, live beside the points
// in their segment (TrackSegment::details).
class TrackPoint {
public:
    TrackPoint() = default;
    TrackPoint(double latitude, double longitude) : latitude(latitude), longitude(longitude) {}

    std::optional<double> Height() const { return std::isnan(height_) ? std::nullopt : std::optional(height_); }
    std::optional<Instant> Time() const {
        return time_ == kNoTime ? std::nullopt : std::optional(Instant{time_});
    }
    std::optional<double> Depth() const { return std::isnan(depth_) ? std::nullopt : std::optional<double>(depth_); }
    std::optional<double> Temperature() const {
        return std::isnan(temperature_) ? std::nullopt : std::optional<double>(temperature_);
    }
    // Beats per minute, 1 to 255.
    std::optional<uint32_t> HeartRate() const {
        return heartRate_ == 0 ? std::nullopt : std::optional<uint32_t>(heartRate_);
    }
    // Revolutions (cycling) or strides or steps (running) per minute, as the file
    // counts them, in steps of 1/128 up to 511.
    std::optional<double> Cadence() const {
        return cadence_ == kNoU16 ? std::nullopt : std::optional<double>(cadence_ / kCadenceScale);
    }
    // Watts, 0 to 65534.
    std::optional<uint32_t> Power() const { return power_ == kNoU16 ? std::nullopt : std::optional<uint32_t>(power_); }
    // Metres per second.
    std::optional<double> Speed() const { return std::isnan(speed_) ? std::nullopt : std::optional<double>(speed_); }
    // Metres from the start of the activity, in centimetres.
    std::optional<double> Distance() const {
        return distance_ == kNoU32 ? std::nullopt : std::optional<double>(distance_ / 100.0);
    }
    // Degrees clockwise from true north, 0 to 360, in hundredths.
    std::optional<double> Course() const {
        return course_ == kNoU16 ? std::nullopt : std::optional<double>(course_ / 100.0);
    }

    // A value that is not a number is no value: set as absent.
    void SetHeight(std::optional<double> height) { height_ = height ? *height : kNaN; }
    void SetTime(std::optional<Instant> time) { time_ = time ? time->milliseconds : kNoTime; }
    // Depth and temperature are kept in single precision: centimetres and tenths of a
    // degree are far finer than any device measures.
    void SetDepth(std::optional<double> depth) { depth_ = depth ? static_cast<float>(*depth) : kNaNf; }
    void SetTemperature(std::optional<double> t) { temperature_ = t ? static_cast<float>(*t) : kNaNf; }
    // The channel setters take what a file holds and say whether it was a value the
    // point can hold; one that is not (a heart rate of 0 or above 255, a negative
    // power, NaN) leaves the channel absent and returns false, for the reader to count.
    bool SetHeartRate(std::optional<double> beatsPerMinute);
    bool SetCadence(std::optional<double> perMinute);
    bool SetPower(std::optional<double> watts);
    bool SetSpeed(std::optional<double> metresPerSecond);
    bool SetDistance(std::optional<double> metres);
    bool SetCourse(std::optional<double> degrees);

    // Whether any of heart rate, cadence, power, speed or distance is set.
    bool HasChannels() const;

    bool operator==(const TrackPoint& other) const;

    double latitude = 0;
    double longitude = 0;

private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();
    static constexpr uint16_t kNoU16 = 0xFFFF;
    static constexpr uint32_t kNoU32 = 0xFFFFFFFF;
    static constexpr double kCadenceScale = 128.0;

    double height_ = kNaN;
    int64_t time_ = kNoTime;
    float depth_ = kNaNf;
    float temperature_ = kNaNf;
    float speed_ = kNaNf;
    uint32_t distance_ = kNoU32;  // centimetres
    uint16_t cadence_ = kNoU16;   // 1/128 per minute
    uint16_t power_ = kNoU16;
    uint16_t course_ = kNoU16;    // hundredths of a degree
    uint8_t heartRate_ = 0;
};
static_assert(sizeof(TrackPoint) == 56, "a million track points must stay small");

// What a track point carries besides its position and channels, for the few points
// that carry any (GPX lets every track point have a waypoint's texts and fix quality).
struct TrackPointDetail {
    size_t index = 0;  // of the point in its segment
    std::string name;
    std::string comment;
    std::string description;
    std::string source;
    std::string type;
    std::string symbolText;
    std::vector<Link> links;
    FixQuality fixQuality;
    bool operator==(const TrackPointDetail&) const = default;
};

struct TrackSegment {
    std::vector<TrackPoint> points;
    // The details of the points that have any, in the order of their index. Code
    // that drops, reorders or moves points keeps them with their points
    // (SelectPoints, Reverse).
    std::vector<TrackPointDetail> details;
    bool operator==(const TrackSegment&) const = default;

    // The detail of the point at index, or null.
    const TrackPointDetail* DetailOf(size_t index) const;
    // A segment of the points [first, last) of this one, with their details.
    TrackSegment Slice(size_t first, size_t last) const;
    // Keeps the points whose keep[index] is true, in their order, with their details.
    void SelectPoints(const std::vector<bool>& keep);
    // Runs the segment backwards, its details with it.
    void Reverse();
};

struct Track {
    std::string name;
    std::optional<uint32_t> colour;  // Garmin colour index (see GarminColour below)
    std::optional<bool> shownOnDevice;  // MapSource's "show on GPS"
    std::vector<TrackSegment> segments;
    bool operator==(const Track&) const = default;

    size_t PointCount() const;
};

// A map product a MapSource file names for sending to a device, with its ids as
// MapSource keeps them.
struct MapSet {
    std::string product;
    std::string name;
    std::string region;
    std::array<uint8_t, 8> ids{};
    std::array<uint8_t, 8> tail{};
    bool operator==(const MapSet&) const = default;
};

// What a file says of itself.
struct FileFacts {
    std::string creator;  // the program that wrote it
    std::string name;
    std::string description;
    std::optional<Instant> time;
    // Points whose extension data the reader did not know: no model field holds it,
    // so every conversion names it as left out.
    uint64_t extensionDataPoints = 0;
    bool operator==(const FileFacts&) const = default;
};

struct Data {
    FileFacts facts;
    std::vector<Waypoint> waypoints;
    std::vector<Route> routes;
    std::vector<Track> tracks;
    std::vector<MapSet> mapSets;

    size_t TrackPointCount() const;
    bool operator==(const Data&) const = default;
};

// The Garmin colour index of tracks and routes (MapSource, GDB, GPX's DisplayColor):
// 0 the program's default, 1 black ... 16 white, 17 transparent.
enum GarminColour : uint32_t {
    kColourDefault = 0,
    kColourBlack,
    kColourDarkRed,
    kColourDarkGreen,
    kColourDarkYellow,
    kColourDarkBlue,
    kColourDarkMagenta,
    kColourDarkCyan,
    kColourLightGray,
    kColourDarkGray,
    kColourRed,
    kColourGreen,
    kColourYellow,
    kColourBlue,
    kColourMagenta,
    kColourCyan,
    kColourWhite,
    kColourTransparent,
};
// 0xRRGGBB of a Garmin colour index, for formats that hold colours as such; none for
// the default, transparent and unknown indexes.
std::optional<uint32_t> GarminColourRgb(uint32_t index);
// The nearest Garmin colour index of a 0xRRGGBB colour.
uint32_t NearestGarminColour(uint32_t rgb);

}  // namespace gps
