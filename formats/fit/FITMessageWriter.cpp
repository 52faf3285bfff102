/*
 * Turns course line points into FIT record messages and wraps finished records as a whole file. A
 * definition message fixes the layout of a local message number, and the data messages that follow
 * must match it byte for byte. RecordWriter scans the line once to choose its fields, so Define
 * has to be written before the first Write with the same local number. Values that are absent or
 * out of reach are written as the field's invalid value, and several kinds of loss are counted for
 * NoteLosses. FrameFile comes last, once the records are complete.
 */
#include "formats/fit/FITMessageWriter.h"

#include <algorithm>
#include <cmath>

#include "core/GPSFile.h"
#include "formats/fit/FITFile.h"
#include "formats/fit/FITProfile.h"
#include "formats/fit/FITProtocol.h"

namespace fit {
namespace {

// The largest value of each field, one below the value that marks none.
constexpr uint8_t kLargestByte = UINT8_MAX - 1;
constexpr uint16_t kLargestShort = UINT16_MAX - 1;
constexpr uint32_t kLargestLong = UINT32_MAX - 1;

// An absent height is no loss, but one outside the field's range is counted. The negated test also
// catches NaN, which fails both comparisons.
uint16_t RawAltitude(std::optional<double> height, uint64_t& lost) {
    if (!height) return UINT16_MAX;
    double raw = std::round((*height + kAltitudeOffset) * kAltitudeScale);
    if (!(raw >= 0 && raw <= kLargestShort)) {
        ++lost;
        return UINT16_MAX;
    }
    return static_cast<uint16_t>(raw);
}

}  // namespace

// The two zero bytes are the reserved byte and the architecture, where 0 means little-endian. The
// field count takes one byte, so a definition can hold at most 255 fields.
void WriteDefinition(ByteSink& out, uint8_t local, uint16_t globalNumber, std::span<const FieldSpec> fields) {
    out.u8(static_cast<uint8_t>(kDefinitionBit | local)).u8(0).u8(0).u16(globalNumber);
    out.u8(static_cast<uint8_t>(fields.size()));
    for (const FieldSpec& field : fields) out.u8(field.number).u8(field.size).u8(field.baseType);
}

// Exactly fieldSize bytes go out, so the next field stays at its defined offset: "Bridge" in 16
// bytes is 6 letters and 10 zeros.
void WriteText(ByteSink& out, const std::string& text, size_t fieldSize) {
    out.raw(text.data(), std::min(text.size(), fieldSize));
    out.zeros(fieldSize - std::min(text.size(), fieldSize));
}

uint32_t Centimetres(double metres) {
    double value = std::round(metres * kDistanceScale);
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined.
    return value >= 0 && value < UINT32_MAX ? static_cast<uint32_t>(value) : kLargestLong;
}

uint32_t SerialNumber(const std::string& name, std::span<const uint8_t> records) {
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 16777619u; };
    for (char c : name) mix(static_cast<uint8_t>(c));
    for (uint8_t byte : records) mix(byte);
    // Zero marks an absent serial number in FIT, so that one hash becomes 1.
    return hash == 0 ? 1 : hash;
}

bool FrameFile(std::span<const uint8_t> records, std::vector<uint8_t>& bytes) {
    // The header counts the records in 32 bits.
    if (records.size() > UINT32_MAX - kHeaderSize - kCrcSize) return false;
    CFITHeader header;
    header.ProtocolVersion = kProtocolVersion;
    header.ProfileVersion = kProfileVersion;
    header.DataSize = static_cast<uint32_t>(records.size());
    std::copy(std::begin(kDataType), std::end(kDataType), header.DataType.begin());
    ByteSink file;
    header.Write(file);
    file.raw(records.data(), records.size());
    // The CRC covers the header and the records, so it is computed after both are in the sink.
    file.u16(Crc16(file.Bytes()));
    bytes = file.Take();
    return true;
}

RecordWriter::RecordWriter(const std::vector<CourseLinePoint>& line, bool sourceDistances)
    : sourceDistances_(sourceDistances) {
    for (const CourseLinePoint& point : line) {
        // Temperature belongs to the point itself, so it is looked at before points without a
        // source are skipped.
        temperatures_ = temperatures_ || point.temperature;
        if (!point.source) continue;
        heartRates_ = heartRates_ || point.source->HeartRate();
        cadences_ = cadences_ || point.source->Cadence();
        powers_ = powers_ || point.source->Power();
        speeds_ = speeds_ || point.source->Speed();
    }
    // The order here is the order in which Write emits values; change both together.
    fields_ = {{kFieldTimestamp, 4, kUint32}, {kRecordLatitude, 4, kSint32}, {kRecordLongitude, 4, kSint32},
               {kRecordDistance, 4, kUint32}, {kRecordAltitude, 2, kUint16}};
    if (temperatures_) fields_.push_back({kRecordTemperature, 1, kSint8});
    if (heartRates_) fields_.push_back({kRecordHeartRate, 1, kUint8});
    if (cadences_) {
        fields_.push_back({kRecordCadence, 1, kUint8});
        fields_.push_back({kRecordFractionalCadence, 1, kUint8});
    }
    if (powers_) fields_.push_back({kRecordPower, 2, kUint16});
    // speed for the readers that know only it, enhanced_speed for speeds beyond its
    // 65.5 m/s, as devices write both.
    if (speeds_) {
        fields_.push_back({kRecordSpeed, 2, kUint16});
        fields_.push_back({kRecordEnhancedSpeed, 4, kUint32});
    }
}

void RecordWriter::Define(ByteSink& out, uint8_t local) const { WriteDefinition(out, local, kMesgRecord, fields_); }

void RecordWriter::Write(ByteSink& out, uint8_t local, const CourseLinePoint& point) {
    const gps::TrackPoint* source = point.source;
    // Without the definition bit the bare local number is a data message header. The point must
    // have a time that DateTimeOf can express.
    out.u8(local).u32(*DateTimeOf(*point.time));
    out.i32(DegreesToSemicircles(point.latitude)).i32(DegreesToSemicircles(point.longitude));
    if (sourceDistances_) {
        std::optional<double> distance = source ? source->Distance() : std::nullopt;
        out.u32(distance ? Centimetres(*distance) : UINT32_MAX);
    } else {
        out.u32(Centimetres(point.distance));
    }
    out.u16(RawAltitude(point.height, heightsLost_));
    if (temperatures_) {
        int8_t celsius = INT8_MAX;  // no value
        if (point.temperature) {
            double rounded = std::round(*point.temperature);
            // Keeps -127 to 126: 126.6 rounds to 127, the invalid value, and is counted as lost.
            if (rounded > INT8_MIN && rounded < INT8_MAX) {
                celsius = static_cast<int8_t>(rounded);
            } else {
                ++temperaturesLost_;
            }
        }
        out.u8(static_cast<uint8_t>(celsius));
    }
    // Once a channel is in the definition every record writes it, with the invalid value where
    // this point has none.
    if (heartRates_) {
        std::optional<uint32_t> beats = source ? source->HeartRate() : std::nullopt;
        if (beats && *beats > kLargestByte) {
            ++heartRatesLost_;
            beats.reset();
        }
        out.u8(beats ? static_cast<uint8_t>(*beats) : UINT8_MAX);
    }
    if (cadences_) {
        std::optional<double> cadence = source ? source->Cadence() : std::nullopt;
        double whole = cadence ? std::floor(*cadence) : 0;
        if (cadence && whole > kLargestByte) {
            ++cadencesLost_;
            cadence.reset();
        }
        if (cadence) {
            double fraction = std::round((*cadence - whole) * kFractionalCadenceScale);
            // With a scale of 128, a cadence of 85.999 gives a fraction of 128, which is held to
            // 127 beside the whole 85.
            out.u8(static_cast<uint8_t>(whole)).u8(static_cast<uint8_t>(std::min(fraction, 127.0)));
        } else {
            out.u8(UINT8_MAX).u8(UINT8_MAX);
        }
    }
    if (powers_) {
        std::optional<uint32_t> watts = source ? source->Power() : std::nullopt;
        out.u16(watts ? static_cast<uint16_t>(*watts) : UINT16_MAX);
    }
    if (speeds_) {
        std::optional<double> speed = source ? source->Speed() : std::nullopt;
        // A missing speed becomes -1, which fails both range tests below and leaves both fields
        // invalid. At 70 m/s, raw is 70000: too large for speed, kept in enhanced_speed.
        double raw = speed ? std::round(*speed * kSpeedScale) : -1;
        out.u16(raw >= 0 && raw <= kLargestShort ? static_cast<uint16_t>(raw) : UINT16_MAX);
        out.u32(raw >= 0 && raw <= kLargestLong ? static_cast<uint32_t>(raw) : UINT32_MAX);
    }
    if (source && source->Course()) ++headingsLost_;
    if (source && source->Depth()) ++depthsLost_;
}

// The counts grow with each Write, so they are complete only after the last point.
void RecordWriter::NoteLosses(CGPSFile& notes) const {
    notes.NoteLoss(LossKind::Heights, heightsLost_);
    notes.NoteLoss(LossKind::Temperatures, temperaturesLost_);
    notes.NoteLoss(LossKind::HeartRates, heartRatesLost_);
    notes.NoteLoss(LossKind::Cadences, cadencesLost_);
    notes.NoteLoss(LossKind::Courses, headingsLost_);
    notes.NoteLoss(LossKind::Depths, depthsLost_);
}

}  // namespace fit
