/*
 * Stores the optional readings of track points in compact fields, keeps a segment's details in
 * step with its points, counts points, and matches colours to a fixed palette. Each setter first
 * marks its field absent, then stores the reading if it is in range, and returns false if it is
 * not. A segment's details are a sparse list in ascending order of the point index they belong to.
 * Slicing, selecting and reversing renumber them and keep that order, on which the lookup by
 * binary search depends.
 */
#include "core/GpsData.h"

#include <algorithm>
#include <cstring>

namespace gps {
namespace {

// Two floating values are the same value when their bits are, so that an absent
// value (NaN) equals an absent value.
template <typename T>
bool SameBits(T a, T b) {
    // Comparing bits also tells 0.0 from -0.0, which == would call equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The sixteen colours of MapSource's colour index, which are the Windows palette's.
struct ColourRow {
    uint32_t index;
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    uint32_t rgb;
};
// The order matters to NearestGarminColour, which settles a tie in favour of the earlier row.
constexpr ColourRow kColourRows[] = {
    {kColourBlack, 0x000000},      {kColourDarkRed, 0x800000},    {kColourDarkGreen, 0x008000},
    {kColourDarkYellow, 0x808000}, {kColourDarkBlue, 0x000080},   {kColourDarkMagenta, 0x800080},
    {kColourDarkCyan, 0x008080},   {kColourLightGray, 0xC0C0C0},  {kColourDarkGray, 0x808080},
    {kColourRed, 0xFF0000},        {kColourGreen, 0x00FF00},      {kColourYellow, 0xFFFF00},
    {kColourBlue, 0x0000FF},       {kColourMagenta, 0xFF00FF},    {kColourCyan, 0x00FFFF},
    {kColourWhite, 0xFFFFFF},
};

}  // namespace

// Fields that can be NaN go through SameBits; with == a point without a height would differ from
// its own copy. The integer channels mark absence with an ordinary value, so == serves them.
bool TrackPoint::operator==(const TrackPoint& other) const {
    return latitude == other.latitude && longitude == other.longitude && SameBits(height_, other.height_) &&
           time_ == other.time_ && SameBits(depth_, other.depth_) && SameBits(temperature_, other.temperature_) &&
           SameBits(speed_, other.speed_) && distance_ == other.distance_ && cadence_ == other.cadence_ &&
           power_ == other.power_ && course_ == other.course_ && heartRate_ == other.heartRate_;
}

bool TrackPoint::SetHeartRate(std::optional<double> beatsPerMinute) {
    // Zero means absent here, so a refused reading leaves no heart rate rather than the previous
    // one.
    heartRate_ = 0;
    if (!beatsPerMinute) return true;
    // The range is checked before rounding, so 0.6 is refused although it would round to 1.
    // Written as a negation, the test also refuses NaN, as in the other setters.
    if (!(*beatsPerMinute >= 1 && *beatsPerMinute <= 255)) return false;
    heartRate_ = static_cast<uint8_t>(std::lround(*beatsPerMinute));
    return true;
}

bool TrackPoint::SetCadence(std::optional<double> perMinute) {
    cadence_ = kNoU16;
    if (!perMinute) return true;
    double scaled = std::round(*perMinute * kCadenceScale);
    // Checked after rounding, so that a reading just under the limit cannot round up to kNoU16 and
    // turn into an absent one.
    if (!(scaled >= 0 && scaled < kNoU16)) return false;
    cadence_ = static_cast<uint16_t>(scaled);
    return true;
}

bool TrackPoint::SetPower(std::optional<double> watts) {
    power_ = kNoU16;
    if (!watts) return true;
    double rounded = std::round(*watts);
    if (!(rounded >= 0 && rounded < kNoU16)) return false;
    power_ = static_cast<uint16_t>(rounded);
    return true;
}

bool TrackPoint::SetSpeed(std::optional<double> metresPerSecond) {
    // Absence is NaN, which leaves 0 free as the real speed of a point standing still.
    speed_ = kNaNf;
    if (!metresPerSecond) return true;
    // Faster than sound is no speed a GPS track records.
    if (!(*metresPerSecond >= 0 && *metresPerSecond < 1000)) return false;
    speed_ = static_cast<float>(*metresPerSecond);
    return true;
}

bool TrackPoint::SetDistance(std::optional<double> metres) {
    distance_ = kNoU32;
    if (!metres) return true;
    // Kept in whole centimetres: 1234.567 m becomes 123457.
    double centimetres = std::round(*metres * 100.0);
    if (!(centimetres >= 0 && centimetres < kNoU32)) return false;
    distance_ = static_cast<uint32_t>(centimetres);
    return true;
}

bool TrackPoint::SetCourse(std::optional<double> degrees) {
    course_ = kNoU16;
    if (!degrees) return true;
    if (!(*degrees >= 0 && *degrees <= 360)) return false;
    double hundredths = std::round(*degrees * 100.0);
    // Full circle is stored as north, so the field stays within 0 to 35999. Both 360 and 359.996,
    // which rounds to 36000, become 0.
    if (hundredths >= 36000) hundredths = 0;
    course_ = static_cast<uint16_t>(hundredths);
    return true;
}

// Height, depth and temperature do not count as channels: a point with only those gives false.
bool TrackPoint::HasChannels() const {
    return heartRate_ != 0 || cadence_ != kNoU16 || power_ != kNoU16 || !std::isnan(speed_) ||
           distance_ != kNoU32 || course_ != kNoU16;
}

// The search lands on the first detail at or after index, which need not be the one asked for:
// with details at 2 and 7, asking for 5 lands on 7 and gives null. The pointer is into the list
// and lasts only until the list changes.
const TrackPointDetail* TrackSegment::DetailOf(size_t index) const {
    auto at = std::lower_bound(details.begin(), details.end(), index,
                               [](const TrackPointDetail& detail, size_t i) { return detail.index < i; });
    return at != details.end() && at->index == index ? &*at : nullptr;
}

// Takes the points from first up to but not including last. Slicing 3 to 6 gives three points, and
// a detail at 4 moves to 1. A last past the end is cut back, and an empty range gives an empty
// segment.
TrackSegment TrackSegment::Slice(size_t first, size_t last) const {
    TrackSegment slice;
    last = std::min(last, points.size());
    if (first >= last) return slice;
    slice.points.assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                        points.begin() + static_cast<std::ptrdiff_t>(last));
    for (const TrackPointDetail& detail : details) {
        if (detail.index < first || detail.index >= last) continue;
        slice.details.push_back(detail);
        slice.details.back().index -= first;
    }
    return slice;
}

void TrackSegment::SelectPoints(const std::vector<bool>& keep) {
    std::vector<TrackPoint> kept;
    std::vector<TrackPointDetail> keptDetails;
    size_t nextDetail = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (nextDetail < details.size() && details[nextDetail].index < i) ++nextDetail;
        // Points beyond the end of keep are dropped, as if marked false.
        if (i >= keep.size() || !keep[i]) continue;
        if (nextDetail < details.size() && details[nextDetail].index == i) {
            keptDetails.push_back(std::move(details[nextDetail]));
            // Must come before the point is added, while the size of kept is still the point's new
            // index. Keeping the first and third of three points moves a detail from 2 to 1.
            keptDetails.back().index = kept.size();
        }
        kept.push_back(points[i]);
    }
    points = std::move(kept);
    details = std::move(keptDetails);
}

void TrackSegment::Reverse() {
    std::reverse(points.begin(), points.end());
    // Mirroring the indexes turns ascending into descending, so the list is reversed as well. With
    // 5 points, details at 0 and 1 end up as 3 and 4, again in order.
    std::reverse(details.begin(), details.end());
    for (TrackPointDetail& detail : details) detail.index = points.size() - 1 - detail.index;
}

// Counts only the points between route points, not the route points themselves.
size_t Route::LegPointCount() const {
    size_t count = 0;
    for (const RoutePoint& point : points) count += point.legPoints.size();
    return count;
}

size_t Track::PointCount() const {
    size_t count = 0;
    for (const TrackSegment& segment : segments) count += segment.points.size();
    return count;
}

size_t Data::TrackPointCount() const {
    size_t count = 0;
    for (const Track& track : tracks) count += track.PointCount();
    return count;
}

std::optional<uint32_t> GarminColourRgb(uint32_t index) {
    for (const ColourRow& row : kColourRows) {
        if (row.index == index) return row.rgb;
    }
    return std::nullopt;
}

// Takes the row with the smallest sum of squared channel differences; bits above the lowest 24 are
// ignored. For 0x404040, black and dark gray are both 3 * 64 * 64 = 12288 away, and black wins as
// the earlier row.
uint32_t NearestGarminColour(uint32_t rgb) {
    auto channel = [](uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    uint32_t best = kColourBlack;
    // Negative means that no row has been measured yet, so the first is always taken.
    long bestDistance = -1;
    for (const ColourRow& row : kColourRows) {
        long distance = 0;
        for (int shift : {0, 8, 16}) {
            long d = channel(rgb, shift) - channel(row.rgb, shift);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = row.index;
        }
    }
    return best;
}

}  // namespace gps
