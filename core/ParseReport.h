// What a reader says beside the object it returns: whether the bytes are of its
// format, why it refused them (what is wrong and at which byte), and, for a file it
// read, whether it read only a part of it and what it left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The kind of record a problem was found in.
enum class RecordKind {
    File,
    Header,
    Creator,
    WayPoint,
    Track,
    TrackPoint,
    Route,
    RoutePoint,
    Map,
    MapImage,
    WayPointStyle,
    TrackStyle,
    GridDatum,
    Record,  // a record whose kind is not known
};

enum class ProblemKind {
    None,
    Truncated,       // a record ends before its fields do, or past the end of the file
    CountPastEnd,    // a count of records (value) that the bytes left cannot hold
    UnknownRecord,   // a record of a type (value) the format does not have
    OutOfPlace,      // a record of a known kind where the format does not put it
    TextWithoutEnd,  // a text whose terminator is missing
    BadValue,        // a value no file of the format holds
    NotWellFormed,   // text that is not well-formed XML
    TrailingBytes,   // bytes after the last record that belong to none
    OutOfMemory,
    BadChecksum,     // a checksum the file holds that does not match the bytes it covers
    Undecoded,       // records (value of them) in a layout the reader does not know, kept as bytes
    WithoutPosition, // records (value of them, the first at offset) without a position, left out
    TooManyEntries,  // an archive of more entries (value) than a file of the format holds
};

struct ReadProblem {
    ProblemKind kind = ProblemKind::None;
    RecordKind record = RecordKind::File;
    uint64_t offset = 0;  // byte offset in the file
    uint64_t value = 0;   // the count, or the record type, the problem is about

    explicit operator bool() const { return kind != ProblemKind::None; }
};

struct ParseReport {
    // Set once the bytes were taken as this format; a refusal after that means the
    // file is of this format but damaged, and no other format is asked.
    bool recognised = false;
    // Why no object came back (None for bytes that are simply of another format).
    ReadProblem refusal;
    // For an object that came back: what ended the reading before the end of the file,
    // or, with no bytes left unread, what is wrong with a file that was read whole (a
    // checksum that does not match).
    ReadProblem leftOut;
    uint64_t ignoredBytes = 0;  // bytes from leftOut.offset to the end, not read
    std::string leftOutName;    // the name of the record leftOut is about, where the file gives one

    // Given by whoever holds the bytes, when it can use it: a reader that goes
    // through the bytes once, front to back, calls it with the offset below which it
    // will not look again, so that a mapped file need not stay resident whole.
    std::function<void(uint64_t offset)> passedBytes;

    // Records a refusal and returns false, so that a reader can write
    // `return report.Refuse(...)`.
    bool Refuse(ProblemKind kind, RecordKind record, uint64_t offset, uint64_t value = 0) {
        refusal = ReadProblem{kind, record, offset, value};
        return false;
    }
    // Records that the reading stopped at offset with fileSize bytes in all.
    void LeaveOut(ProblemKind kind, RecordKind record, uint64_t offset, uint64_t fileSize, uint64_t value = 0) {
        leftOut = ReadProblem{kind, record, offset, value};
        ignoredBytes = fileSize > offset ? fileSize - offset : 0;
    }
    bool ReadInPart() const { return static_cast<bool>(leftOut); }
    // What the reader says is a warning about a file it read whole (its checksum does
    // not match its bytes), not a part of the file left out.
    bool ReadWholeWithWarning() const { return leftOut.kind == ProblemKind::BadChecksum; }
};

enum class Language { English, TraditionalChinese };

// One problem in words: "the waypoint at byte 1234 is cut short".
std::string DescribeProblem(const ReadProblem& problem, Language language);
// Why the file was refused: "damaged file: ..." / "檔案損壞: ...".
std::string DescribeRefusal(const ParseReport& report, Language language);
// What a partial read left out: "read only in part: ...; the 120 bytes from there on
// were not read" / "只讀取了一部分: ...". A problem that left nothing unread: "read,
// but ..." / "已讀取, 但...".
std::string DescribeLeftOut(const ParseReport& report, Language language);
