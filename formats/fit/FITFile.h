// Garmin FIT files: activities, courses and Locations files read into the model, and
// activity and course files written from it.
//
// A FIT file is a header, data records and a CRC; several may follow one another in
// one file. The records are definition messages, which tell the layout of a local
// message number (global message, byte order, fields with their sizes and base
// types), and data messages laid out by the definition in force for their local
// number. The object keeps the file's bytes and an index of every message; field
// values are decoded from the bytes when they are wanted (the model, the tree), so a
// file of a million records costs its bytes and sixteen more per message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/GPSFile.h"

class ByteReader;
class ByteSink;

// One header of a file of the chain. The fields are named as the tree shows them.
class CFITHeader {
public:
    enum class ReadResult { NotFit, Cut, Read };

    // NotFit for bytes that are no FIT header (a size below 12, no ".FIT"): nothing is
    // taken. Cut for a header whose size says more than the bytes hold. Read moves in
    // past the whole header, whatever its size.
    [[nodiscard]] ReadResult Read(ByteReader& in);
    // The 14-byte form, its CRC computed.
    void Write(ByteSink& out) const;

    uint8_t HeaderSize = 0;
    uint8_t ProtocolVersion = 0;
    uint16_t ProfileVersion = 0;
    uint32_t DataSize = 0;  // bytes of data records after the header
    std::array<uint8_t, 4> DataType{};
    std::optional<uint16_t> HeaderCRC;  // in headers of 14 bytes and more
    uint16_t computedHeaderCrc = 0;     // of the 12 bytes before it
};

struct CFITFieldDefinition {
    uint8_t Number = 0;
    uint8_t Size = 0;  // bytes in a data message; a multiple of the base type's size when whole
    uint8_t BaseType = 0;
};

struct CFITDeveloperFieldDefinition {
    uint8_t Number = 0;
    uint8_t Size = 0;
    uint8_t DeveloperDataIndex = 0;
};

// The layout a definition message gives its local message number.
class CFITDefinition {
public:
    uint8_t LocalNumber = 0;
    bool BigEndian = false;
    uint16_t GlobalNumber = 0;
    std::vector<CFITFieldDefinition> fields;
    std::vector<CFITDeveloperFieldDefinition> developerFields;
    uint32_t dataSize = 0;               // bytes of a data message after its header byte
    std::vector<uint32_t> fieldOffsets;  // of each field within those bytes

    // The field of that number, and where its bytes start; null when there is none.
    const CFITFieldDefinition* Find(uint8_t number, uint32_t& offset) const;
};

// One record of the data, by where it lies. Offsets fit 32 bits: larger files are
// refused before they are read.
struct CFITMessage {
    uint32_t offset = 0;      // of the record header byte, in the file
    uint32_t definition = 0;  // index of its definition (its own, for a definition message)
    uint32_t timestamp = 0;   // data: its timestamp field or compressed time; invalid when none
    uint8_t header = 0;       // the record header byte

    bool IsDefinition() const;
    bool HasCompressedTime() const;
};

// A check of a CRC that the file holds.
enum class CrcCheck : uint8_t { NotGiven, Matches, DoesNotMatch, Missing };

// One FIT file of the chain: its header, its messages (a range of CFITFile::messages)
// and the CRC after them.
struct CFITPart {
    uint32_t offset = 0;
    CFITHeader header;
    CrcCheck headerCrc = CrcCheck::NotGiven;
    uint32_t firstMessage = 0;
    uint32_t messageCount = 0;
    uint32_t dataEnd = 0;  // where the records read end
    std::optional<uint16_t> FileCRC;
    uint16_t computedFileCrc = 0;
    CrcCheck fileCrc = CrcCheck::Missing;
};

// A data message's field values, read through its definition.
class CFITDataMessage {
public:
    CFITDataMessage(const CFITDefinition& definition, std::span<const uint8_t> content, uint64_t fileOffset)
        : definition_(definition), content_(content), fileOffset_(fileOffset) {}

    // The first value of a whole numeric field; none when the field is absent, holds
    // its type's invalid value, or its size is no multiple of its base type's.
    std::optional<uint64_t> Unsigned(uint8_t field) const;
    std::optional<int64_t> Signed(uint8_t field) const;
    // A string field up to its first zero byte; none when absent or empty.
    std::optional<std::string> Text(uint8_t field) const;
    // The bytes of a field as stored, or none.
    std::optional<std::span<const uint8_t>> Bytes(uint8_t field) const;

    const CFITDefinition& Definition() const { return definition_; }
    std::span<const uint8_t> Content() const { return content_; }

private:
    const CFITDefinition& definition_;
    std::span<const uint8_t> content_;
    uint64_t fileOffset_;
};

class CFITFile : public CGPSFile {
public:
    CFITFile();
    ~CFITFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    // Reads every file of the chain. A wrong header or file CRC is a warning (the
    // report's leftOut with nothing left unread); a file cut short, a record that
    // cannot be read, or bytes after the last file that are no FIT file end the
    // reading there, with what was read kept.
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // The bytes as read, or as built from the model.
    bool Serialize(ByteSink& out) const override;

    gps::Data ToModel() const override;
    // Builds an activity of a recorded track (FITActivityWriter.h) or a course
    // (FITCourseWriter.h), as the write options say.
    bool FromModel(const gps::Data& data) override;
    // A course is made of a route or a track: a file of waypoints alone makes none.
    bool CanBuildFrom(const CGPSFile& source) const override;
    FormatAbilities Abilities() const override;

    std::span<const uint8_t> Image() const { return bytes_; }
    // The bytes of a message after its header byte.
    std::span<const uint8_t> Content(const CFITMessage& message) const;
    CFITDataMessage DataOf(const CFITMessage& message) const;

    std::vector<CFITPart> parts;
    std::vector<CFITDefinition> definitions;
    std::vector<CFITMessage> messages;

private:
    // Reads bytes (taken over) into this empty object.
    [[nodiscard]] bool Read(std::vector<uint8_t> bytes, ParseReport& report);
    // The counts the summaries give, from the model.
    void Summarise();

    std::vector<uint8_t> bytes_;
    struct TrackSummary {
        std::string name;  // UTF-8
        int32_t points = 0;
    };
    std::vector<TrackSummary> trackSummaries_;
    int32_t wayPointCount_ = 0;
    int32_t trackPointCount_ = 0;

    friend class CFITRecordReader;
};
