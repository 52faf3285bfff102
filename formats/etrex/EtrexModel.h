// What EVO and WTR share in reading their records into the model of GPS data and in
// building records from it: the units, epoch and markers of their fields, symbols in
// the eTrex numbering, and the noting of what a target cannot take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/DateTime.h"
#include "core/FieldEncoding.h"
#include "core/GPSFile.h"
#include "core/GpsData.h"
#include "core/Units.h"

namespace etrex {

// 1989-12-31 00:00:00 UTC, from which the eTrex files count seconds, as Unix seconds.
constexpr SecondsEpoch kEpoch = SecondsEpoch::SinceLastDayOf1989;
constexpr int64_t kEpochUnixSeconds = EpochUnixSeconds(kEpoch);
// The seconds value of a point that has no time, as the devices write it.
constexpr uint32_t kNoTime = 0xFFFFFFFF;
// Latitude units of the poles: 2^31 units are 180 degrees.
constexpr int64_t kPoleUnits = 0x40000000;

// ---- file to model ----
std::string TextFromField(const char* field, size_t fieldSize, const platform::CodePage& page);
// Metres of a height or depth field; none for the unknown markers and for what is
// no number.
std::optional<double> MetresFromField(float value);
std::optional<gps::Instant> TimeFromField(uint32_t seconds);
// An eTrex symbol code in the MapSource numbering of the model. A code the eTrex
// table lacks is passed on as it stands: the devices know symbols the table does not.
uint32_t SymbolFromField(uint16_t etrexCode);

// ---- model to file ----
struct Position {
    int32_t latitude;
    int32_t longitude;
};

// Names of route points: a point named again (a route that comes back to its start)
// keeps the name it was given first, while other names that would read alike after
// cutting are kept apart.
class PointNames {
public:
    PointNames(const platform::CodePage* page, size_t maxBytes) : names_(page, maxBytes) {}

private:
    friend class FieldEncoder;
    DistinctNames names_;
    std::unordered_map<std::string, std::string> given_;
};

// Fills the fields of an eTrex object from model values and notes on it what they
// could not hold, with the true count.
class FieldEncoder {
public:
    explicit FieldEncoder(CGPSFile& target) : target_(target), page_(target.TextCodePage()) {}

    // A name for a field of names' width, distinct from those given before; counts
    // names cut and texts with characters the code page lacks.
    std::string Name(DistinctNames& names, std::string_view utf8);
    std::string Name(PointNames& names, std::string_view utf8);
    // Any other text cut to maxBytes; counts texts cut and texts with characters the
    // code page lacks.
    std::string Text(std::string_view utf8, size_t maxBytes);
    // The point's place in Garmin units; none for a position that is no place on the
    // earth (not a number, or beyond a pole), counted as one of lostKind. A longitude
    // beyond +-180 degrees is the same meridian taken round.
    std::optional<Position> Place(double latitude, double longitude, LossKind lostKind);
    // A height or depth as the f32 field holds it, the unknown marker when there is
    // none; one beyond the f32 range is left out and counted as lostKind.
    float Metres(std::optional<double> metres, LossKind lostKind);
    // Seconds from the eTrex epoch, kNoTime for none; a time the count cannot reach
    // is left out and counted.
    uint32_t Time(std::optional<gps::Instant> time);
    // The eTrex code of a MapSource symbol; one the eTrex lacks becomes the plain
    // waypoint symbol and is counted.
    uint16_t Symbol(std::optional<uint32_t> mapSourceCode);

    // What a waypoint or route point holds that the record has no place for.
    struct WaypointRoom {
        bool description;
        bool depth;
    };
    void NoteUnheld(const gps::Waypoint& waypoint, WaypointRoom room);
    // The one text a record keeps of a waypoint's description and comment.
    static const std::string& DescriptionOf(const gps::Waypoint& waypoint);
    void Note(LossKind kind, uint64_t count = 1) { target_.NoteLoss(kind, count); }

private:
    void CountLacking(const EncodedText& text);

    CGPSFile& target_;
    const platform::CodePage& page_;
};

// A track's points as the model's segments: a point whose NewSegment is set starts
// one, and so does the first point whatever its flag.
template <typename Point>
std::vector<gps::TrackSegment> SegmentsFromPoints(const std::vector<Point>& points) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0 || points[i].NewSegment != 0) lengths.push_back(0);
        ++lengths.back();
    }
    std::vector<gps::TrackSegment> segments(lengths.size());
    auto point = points.begin();
    for (size_t s = 0; s < segments.size(); ++s) {
        segments[s].points.reserve(lengths[s]);
        for (size_t i = 0; i < lengths[s]; ++i, ++point) {
            gps::TrackPoint& to = segments[s].points.emplace_back(UnitsToDegrees(point->Latitude),
                                                                  UnitsToDegrees(point->Longitude));
            to.SetHeight(MetresFromField(point->Height));
            to.SetTime(TimeFromField(point->Time));
            to.SetDepth(MetresFromField(point->Depth));
        }
    }
    return segments;
}

// The most points a track of the eTrex Legend and Vista holds: their track log's
// 10,000 points.
constexpr size_t kMostTrackPoints = 10000;

// A track's points with a place on the earth, one run for all its segments.
struct PlacedPoints {
    std::vector<gps::TrackPoint> points;
    std::vector<Position> places;
    std::vector<bool> startsSegment;
};

// The points of track that have a place (those without one are counted as left out),
// simplified to capacity points where there are more: the device would cut the walk
// short, a simplified track keeps its shape, its first and its last point. The
// points dropped so are counted.
PlacedPoints PlacedPointsOf(const gps::Track& track, size_t capacity, FieldEncoder& encode);

// A model track's points as file points, the first written of each segment marked
// as a segment start; points without a place are left out and counted, and a track
// of more points than the device holds is simplified to what it holds.
template <typename Point>
std::vector<Point> PointsFromTrack(const gps::Track& track, FieldEncoder& encode) {
    const PlacedPoints placed = PlacedPointsOf(track, kMostTrackPoints, encode);
    std::vector<Point> points;
    points.reserve(placed.points.size());
    for (size_t i = 0; i < placed.points.size(); ++i) {
        const gps::TrackPoint& from = placed.points[i];
        Point& to = points.emplace_back();
        to.Latitude = placed.places[i].latitude;
        to.Longitude = placed.places[i].longitude;
        to.Time = encode.Time(from.Time());
        to.Height = encode.Metres(from.Height(), LossKind::Heights);
        to.Depth = encode.Metres(from.Depth(), LossKind::Depths);
        to.NewSegment = placed.startsSegment[i] ? 1 : 0;
        if (from.Temperature()) encode.Note(LossKind::Temperatures);
    }
    return points;
}

// The colour of a track or route, which neither eTrex file keeps; the program's
// default is no colour to lose.
inline void NoteColour(FieldEncoder& encode, std::optional<uint32_t> colour) {
    if (colour && *colour != gps::kColourDefault) encode.Note(LossKind::Colours);
}

// Copies bytes into a zero-terminated field of fieldSize bytes (at most fieldSize - 1
// of them), zeroing the rest.
void SetField(char* field, size_t fieldSize, std::string_view bytes);

}  // namespace etrex
