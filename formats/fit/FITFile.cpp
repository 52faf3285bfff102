#include "formats/fit/FITFile.h"

#include <algorithm>
#include <new>

#include "core/ByteReader.h"
#include "core/ByteSink.h"
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/fit/FITActivityWriter.h"
#include "formats/fit/FITCourseWriter.h"
#include "formats/fit/FITProtocol.h"
#include "formats/fit/FITRecordReader.h"
#include "formats/fit/FITText.h"

namespace {

constexpr char kExtension[] = "fit";
constexpr char kDescription[] = "Garmin FIT 檔";

// Keeps the weightiest of the problems met while reading: the first that cost data
// (a record that could not be read, a file cut short), else the first warning about
// a file read whole (a CRC that does not match).
class ProblemNotes {
public:
    ProblemNotes(ParseReport& report, uint64_t fileSize) : report_(report), fileSize_(fileSize) {}

    void Note(ProblemKind kind, RecordKind record, uint64_t offset, uint64_t value = 0) {
        bool weightier = !report_.leftOut || (report_.leftOut.kind == ProblemKind::BadChecksum &&
                                              kind != ProblemKind::BadChecksum);
        if (!weightier) return;
        if (kind == ProblemKind::BadChecksum) {
            // Nothing is left unread: the file was read whole.
            report_.leftOut = ReadProblem{kind, record, offset, value};
            report_.ignoredBytes = 0;
        } else {
            report_.LeaveOut(kind, record, offset, fileSize_, value);
        }
    }

private:
    ParseReport& report_;
    uint64_t fileSize_;
};

CrcCheck Compare(uint16_t stored, uint16_t computed) {
    return stored == computed ? CrcCheck::Matches : CrcCheck::DoesNotMatch;
}

}  // namespace

// ---- Header -------------------------------------------------------------------------

CFITHeader::ReadResult CFITHeader::Read(ByteReader& in) {
    ByteReader fields = in;
    std::span<const uint8_t> crcBytes;
    ByteReader crcView = in;
    if (!fields.ReadU8(HeaderSize) || !fields.ReadU8(ProtocolVersion) || !fields.ReadU16(ProfileVersion) ||
        !fields.ReadU32(DataSize) || !fields.ReadBytes(DataType) || !crcView.ReadView(fit::kLegacyHeaderSize, crcBytes)) {
        return ReadResult::NotFit;
    }
    if (HeaderSize < fit::kLegacyHeaderSize || !std::equal(DataType.begin(), DataType.end(), fit::kDataType)) {
        return ReadResult::NotFit;
    }
    if (HeaderSize > in.Remaining()) return ReadResult::Cut;
    HeaderCRC.reset();
    if (HeaderSize >= fit::kHeaderSize) {
        uint16_t crc = 0;
        if (!fields.ReadU16(crc)) return ReadResult::Cut;
        HeaderCRC = crc;
    }
    computedHeaderCrc = fit::Crc16(crcBytes);
    // A header longer than 14 bytes is one a later protocol extended; its further
    // bytes are stepped over.
    return in.Skip(HeaderSize) ? ReadResult::Read : ReadResult::Cut;
}

void CFITHeader::Write(ByteSink& out) const {
    ByteSink fields;
    fields.u8(static_cast<uint8_t>(fit::kHeaderSize)).u8(ProtocolVersion).u16(ProfileVersion).u32(DataSize);
    fields.raw(DataType.data(), DataType.size());
    out.raw(fields.Bytes().data(), fields.Bytes().size());
    out.u16(fit::Crc16(fields.Bytes()));
}

// ---- Definitions and messages -----------------------------------------------------------

const CFITFieldDefinition* CFITDefinition::Find(uint8_t number, uint32_t& offset) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Number == number) {
            offset = fieldOffsets[i];
            return &fields[i];
        }
    }
    return nullptr;
}

bool CFITMessage::IsDefinition() const {
    return !(header & fit::kCompressedTimestampBit) && (header & fit::kDefinitionBit);
}

bool CFITMessage::HasCompressedTime() const { return header & fit::kCompressedTimestampBit; }

namespace {

// The bytes of a field within a data message's content, through a reader over them.
bool FieldReader(const CFITDefinition& definition, std::span<const uint8_t> content, uint64_t fileOffset,
                 uint8_t number, const CFITFieldDefinition*& field, ByteReader& reader) {
    uint32_t offset = 0;
    field = definition.Find(number, offset);
    if (!field) return false;
    ByteReader in(content, fileOffset);
    return in.Skip(offset) && in.ReadSub(field->Size, reader);
}

// The first value of a whole numeric field, as stored (invalid values included).
std::optional<uint64_t> FirstValue(const CFITDefinition& definition, std::span<const uint8_t> content,
                                   uint64_t fileOffset, uint8_t number, const fit::BaseType*& type) {
    const CFITFieldDefinition* field = nullptr;
    ByteReader in;
    if (!FieldReader(definition, content, fileOffset, number, field, in)) return std::nullopt;
    type = fit::FindBaseType(field->BaseType);
    if (!type || (type->kind != fit::BaseKind::Unsigned && type->kind != fit::BaseKind::Signed)) return std::nullopt;
    // A size that is no whole number of values is not read as numbers at all.
    if (field->Size == 0 || field->Size % type->size != 0) return std::nullopt;
    uint64_t value = 0;
    if (!ReadFieldValue(in, type->size, definition.BigEndian, value)) return std::nullopt;
    if (value == fit::InvalidValue(*type)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint64_t> CFITDataMessage::Unsigned(uint8_t field) const {
    const fit::BaseType* type = nullptr;
    return FirstValue(definition_, content_, fileOffset_, field, type);
}

std::optional<int64_t> CFITDataMessage::Signed(uint8_t field) const {
    const fit::BaseType* type = nullptr;
    std::optional<uint64_t> value = FirstValue(definition_, content_, fileOffset_, field, type);
    if (!value) return std::nullopt;
    if (type->kind == fit::BaseKind::Signed && type->size < 8) {
        uint64_t signBit = uint64_t{1} << (8 * type->size - 1);
        return static_cast<int64_t>((*value ^ signBit) - signBit);
    }
    return static_cast<int64_t>(*value);
}

std::optional<std::string> CFITDataMessage::Text(uint8_t number) const {
    const CFITFieldDefinition* field = nullptr;
    ByteReader in;
    if (!FieldReader(definition_, content_, fileOffset_, number, field, in)) return std::nullopt;
    const fit::BaseType* type = fit::FindBaseType(field->BaseType);
    if (!type || type->kind != fit::BaseKind::String) return std::nullopt;
    std::span<const uint8_t> bytes;
    if (!in.ReadView(in.Remaining(), bytes)) return std::nullopt;
    std::string text = fit::FieldString(bytes);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::span<const uint8_t>> CFITDataMessage::Bytes(uint8_t number) const {
    const CFITFieldDefinition* field = nullptr;
    ByteReader in;
    std::span<const uint8_t> bytes;
    if (!FieldReader(definition_, content_, fileOffset_, number, field, in) || !in.ReadView(in.Remaining(), bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// ---- The file ----------------------------------------------------------------------------

CFITFile::CFITFile() : CGPSFile(kFormatIdFIT) {}
CFITFile::~CFITFile() = default;

std::unique_ptr<CGPSFile> CFITFile::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CFITFile());
}

std::string CFITFile::GetExtension() const { return kExtension; }
std::string CFITFile::GetDescription() const { return kDescription; }

bool CFITFile::CanBuildFrom(const CGPSFile& source) const {
    return source.GetRouteCount() > 0 || source.GetTrackCount() > 0;
}

FormatAbilities CFITFile::Abilities() const {
    // Course points are the waypoints a course file holds; the course itself is read
    // as a track, and a route becomes one.
    return {{.waypoints = true, .tracks = true}, {.waypoints = true, .tracks = true}};
}

std::span<const uint8_t> CFITFile::Content(const CFITMessage& message) const {
    size_t size = message.IsDefinition() ? 0 : definitions[message.definition].dataSize;
    return std::span<const uint8_t>(bytes_).subspan(static_cast<size_t>(message.offset) + 1, size);
}

CFITDataMessage CFITFile::DataOf(const CFITMessage& message) const {
    return CFITDataMessage(definitions[message.definition], Content(message), uint64_t{message.offset} + 1);
}

std::unique_ptr<CGPSFile> CFITFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    // The header alone says whether the bytes are FIT, before anything is copied.
    ByteReader probe(bytes);
    CFITHeader header;
    if (header.Read(probe) == CFITHeader::ReadResult::NotFit) return nullptr;
    auto file = std::make_unique<CFITFile>();
    if (!file->Read(std::vector<uint8_t>(bytes.begin(), bytes.end()), report)) return nullptr;
    return file;
}

bool CFITFile::Read(std::vector<uint8_t> bytes, ParseReport& report) {
    bytes_ = std::move(bytes);
    parts.clear();
    definitions.clear();
    messages.clear();
    const uint64_t size = bytes_.size();
    report.recognised = true;
    // Offsets are kept in 32 bits; the file reader refuses larger files before this.
    if (size > UINT32_MAX) return report.Refuse(ProblemKind::BadValue, RecordKind::File, 0);
    ProblemNotes notes(report, size);
    ByteReader in(bytes_);
    while (true) {
        CFITPart part;
        part.offset = static_cast<uint32_t>(in.Offset());
        CFITHeader::ReadResult header = part.header.Read(in);
        if (header == CFITHeader::ReadResult::NotFit) {
            notes.Note(ProblemKind::TrailingBytes, RecordKind::File, part.offset);
            break;
        }
        if (header == CFITHeader::ReadResult::Cut) {
            notes.Note(ProblemKind::Truncated, RecordKind::Header, part.offset);
            break;
        }
        if (part.header.HeaderCRC && *part.header.HeaderCRC != fit::kHeaderCrcNotGiven) {
            part.headerCrc = Compare(*part.header.HeaderCRC, part.header.computedHeaderCrc);
            if (part.headerCrc == CrcCheck::DoesNotMatch) notes.Note(ProblemKind::BadChecksum, RecordKind::Header, part.offset);
        }

        // A data size past the end of the file is a file cut short: its records are
        // read as far as they go.
        size_t available = std::min<size_t>(part.header.DataSize, in.Remaining());
        ByteReader data;
        if (!in.ReadSub(available, data)) break;
        part.firstMessage = static_cast<uint32_t>(messages.size());
        FITRecordProblem problem = CFITRecordReader(*this).ReadRecords(data);
        part.messageCount = static_cast<uint32_t>(messages.size()) - part.firstMessage;
        part.dataEnd = static_cast<uint32_t>(problem.kind == ProblemKind::None ? in.Offset() : problem.offset);
        CFITPart& stored = parts.emplace_back(std::move(part));
        if (problem.kind != ProblemKind::None) {
            notes.Note(problem.kind, RecordKind::Record, problem.offset, problem.value);
            break;
        }
        if (available < stored.header.DataSize) {
            notes.Note(ProblemKind::Truncated, RecordKind::File, stored.offset);
            break;
        }
        uint16_t crc = 0;
        if (!in.ReadU16(crc)) {
            notes.Note(ProblemKind::Truncated, RecordKind::File, stored.offset);
            break;
        }
        stored.FileCRC = crc;
        stored.computedFileCrc =
            fit::Crc16(std::span<const uint8_t>(bytes_).subspan(stored.offset, stored.dataEnd - stored.offset));
        stored.fileCrc = Compare(crc, stored.computedFileCrc);
        if (stored.fileCrc == CrcCheck::DoesNotMatch) notes.Note(ProblemKind::BadChecksum, RecordKind::File, stored.offset);
        if (in.AtEnd()) break;
    }
    // A file of which not one record could be read holds nothing to show: it is
    // refused with what is wrong with it.
    if (messages.empty() && report.leftOut && report.leftOut.kind != ProblemKind::BadChecksum) {
        ReadProblem problem = report.leftOut;
        report.leftOut = {};
        report.ignoredBytes = 0;
        return report.Refuse(problem.kind, problem.record, problem.offset, problem.value);
    }
    Summarise();
    return true;
}

bool CFITFile::FromModel(const gps::Data& data) {
    // A recorded track is written as what it is, an activity; anything else (or what
    // the person chose to follow) as a course.
    const gps::Track* track = nullptr;
    switch (GetWriteOptions().fitKind) {
    case WriteOptions::FitKind::Automatic: track = fit::TimedTrack(data); break;
    case WriteOptions::FitKind::Activity:
        track = fit::TimedTrack(data);
        if (!track) track = fit::FirstTrack(data);
        break;
    case WriteOptions::FitKind::Course: break;
    }
    std::vector<uint8_t> bytes;
    bool built = track ? fit::BuildActivityFile(data, *track, *this, bytes) : fit::BuildCourseFile(data, *this, bytes);
    if (!built) return false;
    // The course is read back as any file is, so that the object is the file it writes.
    ParseReport report;
    return Read(std::move(bytes), report) && !report.leftOut;
}

bool CFITFile::Serialize(ByteSink& out) const {
    out.raw(bytes_.data(), bytes_.size());
    return !out.Failed();
}

// ---- Summaries -------------------------------------------------------------------------------

void CFITFile::Summarise() {
    gps::Data data = ToModel();
    wayPointCount_ = static_cast<int32_t>(data.waypoints.size());
    trackPointCount_ = static_cast<int32_t>(data.TrackPointCount());
    trackSummaries_.clear();
    for (const gps::Track& track : data.tracks) {
        trackSummaries_.push_back({track.name, static_cast<int32_t>(track.PointCount())});
    }
}

int32_t CFITFile::GetWayPointCount() const { return wayPointCount_; }
int32_t CFITFile::GetTrackCount() const { return static_cast<int32_t>(trackSummaries_.size()); }
int32_t CFITFile::GetTrackPointCount() const { return trackPointCount_; }

namespace {

// UTF-8 text in the code page of file text, cut to a zero-ended field.
void CopyCodePageField(char* field, size_t fieldSize, const std::string& utf8, const platform::CodePage& page) {
    std::string text = platform::Utf8ToCodePage(utf8, page);
    text.resize(platform::CodePageFitLength(text, page, fieldSize - 1));
    std::fill(field, field + fieldSize, '\0');
    std::copy(text.begin(), text.end(), field);
}

}  // namespace

