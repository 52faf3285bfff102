#include "formats/etrex/EtrexModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "core/transforms/Transforms.h"

namespace etrex {

namespace {

constexpr double kUnitsPerDegree = kUnitsPerCircle / kDegreesPerCircle;

// EVO texts end at a line feed, so one inside a text (BaseCamp writes descriptions of
// several lines) would end it early and shift every field after it; a zero byte
// would end a field early in both files. No character of the offered code pages has
// either byte inside it, so they are replaced before encoding.
std::string OneLine(std::string_view utf8) {
    std::string line(utf8);
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

}  // namespace

std::string TextFromField(const char* field, size_t fieldSize, const platform::CodePage& page) {
    return platform::CodePageToUtf8(FieldText(field, fieldSize), page);
}

std::optional<double> MetresFromField(float value) {
    if (IsUnknownHeightBits(std::bit_cast<uint32_t>(value)) || !std::isfinite(value)) return std::nullopt;
    return static_cast<double>(value);
}

std::optional<gps::Instant> TimeFromField(uint32_t seconds) {
    if (seconds == kNoTime) return std::nullopt;
    return gps::Instant::FromSeconds(kEpochUnixSeconds + seconds);
}

uint32_t SymbolFromField(uint16_t etrexCode) {
    return TranslateSymbol(kEtrexSymbols, kEtrexCodeColumn, kEtrexMapSourceColumn, etrexCode);
}

void SetField(char* field, size_t fieldSize, std::string_view bytes) {
    if (fieldSize == 0) return;
    size_t length = std::min(bytes.size(), fieldSize - 1);
    std::memcpy(field, bytes.data(), length);
    std::memset(field + length, 0, fieldSize - length);
}

void FieldEncoder::CountLacking(const EncodedText& text) {
    if (text.lacking > 0) target_.NoteTextsLacking(1);
}

std::string FieldEncoder::Name(DistinctNames& names, std::string_view utf8) {
    EncodedText name = names.Take(OneLine(utf8));
    CountLacking(name);
    if (name.cut) Note(LossKind::NamesShortened);
    return std::move(name.bytes);
}

std::string FieldEncoder::Name(PointNames& names, std::string_view utf8) {
    auto given = names.given_.find(std::string(utf8));
    if (given != names.given_.end()) return given->second;
    std::string name = Name(names.names_, utf8);
    names.given_.emplace(std::string(utf8), name);
    return name;
}

std::string FieldEncoder::Text(std::string_view utf8, size_t maxBytes) {
    EncodedText text = EncodeText(OneLine(utf8), &page_, maxBytes);
    CountLacking(text);
    if (text.cut) Note(LossKind::TextsShortened);
    return std::move(text.bytes);
}

std::optional<Position> FieldEncoder::Place(double latitude, double longitude, LossKind lostKind) {
    double latitudeUnits = latitude * kUnitsPerDegree;
    double longitudeUnits = longitude * kUnitsPerDegree;
    // Rounded, not truncated, so that units read from a file come back as they were.
    constexpr double kPole = static_cast<double>(kPoleUnits) + 0.5;
    if (!(std::fabs(latitudeUnits) < kPole) || !std::isfinite(longitude)) {
        Note(lostKind);
        return std::nullopt;
    }
    if (!(longitudeUnits > -2147483648.5 && longitudeUnits < 2147483647.5)) {
        double turned = std::remainder(longitude, kDegreesPerCircle);
        if (turned >= 180.0) turned -= kDegreesPerCircle;
        longitudeUnits = turned * kUnitsPerDegree;
    }
    auto units = [](double value) {
        return static_cast<int32_t>(std::clamp<long long>(std::llround(value), INT32_MIN, INT32_MAX));
    };
    return Position{units(latitudeUnits), units(longitudeUnits)};
}

float FieldEncoder::Metres(std::optional<double> metres, LossKind lostKind) {
    if (!metres || std::isnan(*metres)) return kUnknownHeight;
    if (!(std::fabs(*metres) <= FLT_MAX)) {
        Note(lostKind);
        return kUnknownHeight;
    }
    return static_cast<float>(*metres);
}

uint32_t FieldEncoder::Time(std::optional<gps::Instant> time) {
    if (!time) return kNoTime;
    int64_t seconds = time->Seconds() - kEpochUnixSeconds;
    if (seconds < 0 || seconds >= static_cast<int64_t>(kNoTime)) {
        Note(LossKind::TimesOutOfRange);
        return kNoTime;
    }
    return static_cast<uint32_t>(seconds);
}

uint16_t FieldEncoder::Symbol(std::optional<uint32_t> mapSourceCode) {
    if (!mapSourceCode) return kPlainWaypointSymbol;
    if (*mapSourceCode > UINT16_MAX) {
        Note(LossKind::Symbols);
        return kPlainWaypointSymbol;
    }
    auto code = static_cast<uint16_t>(*mapSourceCode);
    // A code no row holds is passed on as it stands, as SymbolFromField passes it in:
    // an eTrex file's symbols the table lacks then reach the other eTrex file.
    const SymbolRow* row = FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, code);
    if (row && row->columns[kMapSourceEtrexColumn] == 0 && code != 0) Note(LossKind::Symbols);
    return TranslateSymbol(kMapSourceSymbols, kMapSourceCodeColumn, kMapSourceEtrexColumn, code);
}

const std::string& FieldEncoder::DescriptionOf(const gps::Waypoint& waypoint) {
    return waypoint.description.empty() ? waypoint.comment : waypoint.description;
}

void FieldEncoder::NoteUnheld(const gps::Waypoint& waypoint, WaypointRoom room) {
    if (room.description && !waypoint.description.empty() && !waypoint.comment.empty() &&
        waypoint.comment != waypoint.description) {
        Note(LossKind::Comments);
    }
    // A record without room for a text (a WTR waypoint, a route point) loses both.
    if (!room.description && (!waypoint.description.empty() || !waypoint.comment.empty())) {
        Note(LossKind::Descriptions);
    }
    if (!room.depth && waypoint.depth) Note(LossKind::Depths);
    if (waypoint.time) Note(LossKind::Times);
    if (waypoint.temperature) Note(LossKind::Temperatures);
    if (waypoint.proximity) Note(LossKind::Proximities);
    if (waypoint.colour) Note(LossKind::Colours);
    Note(LossKind::Links, waypoint.links.size());
    if (!waypoint.city.empty() || !waypoint.state.empty() || !waypoint.facility.empty() ||
        !waypoint.address.empty()) {
        Note(LossKind::Places);
    }
}

PlacedPoints PlacedPointsOf(const gps::Track& track, size_t capacity, FieldEncoder& encode) {
    PlacedPoints placed;
    const size_t total = track.PointCount();
    placed.points.reserve(total);
    placed.places.reserve(total);
    placed.startsSegment.reserve(total);
    for (const gps::TrackSegment& segment : track.segments) {
        bool segmentStarts = true;
        for (const gps::TrackPoint& from : segment.points) {
            std::optional<Position> place = encode.Place(from.latitude, from.longitude, LossKind::TrackPoints);
            if (!place) continue;
            placed.points.push_back(from);
            placed.places.push_back(*place);
            placed.startsSegment.push_back(segmentStarts);
            segmentStarts = false;
        }
    }
    if (placed.points.size() <= capacity) return placed;

    std::vector<gps::TrackPoint> kept = gps::transforms::SimplifyToCount(placed.points, capacity);
    // The points kept are a subsequence of the points given: each is found again, in
    // order, to keep its place and to start a segment where a dropped point did.
    PlacedPoints fitted;
    fitted.points.reserve(kept.size());
    fitted.places.reserve(kept.size());
    fitted.startsSegment.reserve(kept.size());
    size_t next = 0;
    for (gps::TrackPoint& point : kept) {
        size_t found = next;
        while (found < placed.points.size() && !(placed.points[found] == point)) ++found;
        if (found == placed.points.size()) continue;
        bool startsSegment = false;
        for (size_t i = next; i <= found; ++i) startsSegment = startsSegment || placed.startsSegment[i];
        fitted.points.push_back(std::move(point));
        fitted.places.push_back(placed.places[found]);
        fitted.startsSegment.push_back(startsSegment || fitted.points.size() == 1);
        next = found + 1;
    }
    encode.Note(LossKind::TrackPointsSimplified, placed.points.size() - fitted.points.size());
    return fitted;
}

}  // namespace etrex
