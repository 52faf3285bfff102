#include "formats/etrex/EVOSignature.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "core/ByteReader.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexModel.h"

namespace {

constexpr uint8_t kNewline = 0x0A;
constexpr size_t kHeadBeforeCounts = 32;
constexpr size_t kPointFixedSize = 52;
constexpr size_t kPointLatitudeAt = 24;
constexpr size_t kTrackHeadSize = 2;
constexpr size_t kRouteHeadSize = 21;

enum class Step { Fits, Cut, Wrong };

// One newline text of at most maxLength bytes. The devices write no zero byte into a
// text and end every one with its newline; a text that runs on past its length is what
// bytes of another kind look like.
Step NewlineText(ByteReader& in, size_t maxLength) {
    std::optional<size_t> end = in.Find(kNewline, maxLength + 1);
    if (!end) return in.Remaining() <= maxLength ? Step::Cut : Step::Wrong;
    if (in.Find(0, *end)) return Step::Wrong;
    return in.Skip(*end + 1) ? Step::Fits : Step::Cut;
}

Step Texts(ByteReader& in, size_t nameLength) {
    const size_t lengths[] = {nameLength,          kEVONameLength,      kEVOShortTextLength,
                              kEVOShortTextLength, kEVOShortTextLength, kEVOShortTextLength};
    for (size_t length : lengths) {
        if (Step step = NewlineText(in, length); step != Step::Fits) return step;
    }
    return Step::Fits;
}

bool LatitudeOnEarth(int32_t latitude) {
    return latitude >= -etrex::kPoleUnits && latitude <= etrex::kPoleUnits;
}

// The 52 fixed bytes of a waypoint or route point and the six texts after them.
Step Point(ByteReader& in, size_t nameLength) {
    ByteReader fixed;
    if (!in.ReadSub(kPointFixedSize, fixed)) return Step::Cut;
    int32_t latitude = 0;
    int32_t longitude = 0;
    float height = 0;
    float depth = 0;
    if (!fixed.Skip(kPointLatitudeAt) || !fixed.ReadI32(latitude) || !fixed.ReadI32(longitude) ||
        !fixed.ReadF32(height) || !fixed.ReadF32(depth)) {
        return Step::Cut;
    }
    if (!LatitudeOnEarth(latitude) || !std::isfinite(height) || !std::isfinite(depth)) return Step::Wrong;
    return Texts(in, nameLength);
}

Step TrackPoint(ByteReader& in) {
    ByteReader fixed;
    if (!in.ReadSub(kEVOTrackPointSize, fixed)) return Step::Cut;
    int32_t latitude = 0;
    int32_t longitude = 0;
    uint32_t time = 0;
    float height = 0;
    float depth = 0;
    uint32_t newSegment = 0;
    if (!fixed.ReadI32(latitude) || !fixed.ReadI32(longitude) || !fixed.ReadU32(time) || !fixed.ReadF32(height) ||
        !fixed.ReadF32(depth) || !fixed.ReadU32(newSegment)) {
        return Step::Cut;
    }
    bool fits = LatitudeOnEarth(latitude) && std::isfinite(height) && std::isfinite(depth) && newSegment <= 1;
    return fits ? Step::Fits : Step::Wrong;
}

// A track or route head (its raw block, its name, its point count) and its first point.
template <typename FirstPoint>
Step List(ByteReader& in, size_t headSize, size_t nameLength, FirstPoint firstPoint) {
    if (!in.Skip(headSize)) return Step::Cut;
    if (Step step = NewlineText(in, nameLength); step != Step::Fits) return step;
    uint32_t count = 0;
    if (!in.ReadU32(count)) return Step::Cut;
    return count == 0 ? Step::Fits : firstPoint(in);
}

}  // namespace

EVOLikeness JudgeEVO(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    uint32_t waypoints = 0;
    uint32_t tracks = 0;
    uint32_t routes = 0;
    if (!in.Skip(kHeadBeforeCounts) || !in.ReadU32(waypoints) || !in.ReadU32(tracks) || !in.ReadU32(routes) ||
        !in.Skip(kEVOHeaderSize - kEVORouteCountAt - sizeof routes)) {
        return EVOLikeness::NotEvo;
    }
    if (waypoints > kEVOMaxWaypoints || tracks > kEVOMaxTracks) return EVOLikeness::NotEvo;
    Step first = Step::Fits;
    if (waypoints > 0) {
        first = Point(in, kEVONameLength);
    } else if (tracks > 0) {
        first = List(in, kTrackHeadSize, kEVONameLength, TrackPoint);
    } else if (routes > 0) {
        first = List(in, kRouteHeadSize, kEVORouteNameLength, [](ByteReader& r) { return Point(r, kEVORouteNameLength); });
    } else if (!in.AtEnd()) {
        // An empty file is its header alone; bytes after a header that counts nothing
        // belong to no EVO record.
        first = Step::Wrong;
    }
    switch (first) {
        case Step::Fits: return EVOLikeness::Evo;
        case Step::Cut: return EVOLikeness::Cut;
        case Step::Wrong: break;
    }
    return EVOLikeness::NotEvo;
}
