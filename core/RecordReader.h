// Reads the fields of one record through a ByteReader and remembers how the first
// failing read failed: a text without its end, or a record cut short. Readers chain
// the fields in file order and check once at the end:
//
//   RecordReader fields(body);
//   fields.Text(Name).U32(Opaque4).I32(Latitude);
//   if (!fields.Ok()) return fields.Refuse(report, RecordKind::WayPoint, offset);
//
// Once a read failed, the reads after it do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ByteReader.h"
#include "core/ParseReport.h"

class RecordReader {
public:
    explicit RecordReader(ByteReader in) : in_(in) {}

    RecordReader& U8(uint8_t& value) { return Number(Ok() && in_.ReadU8(value)); }
    RecordReader& U16(uint16_t& value) { return Number(Ok() && in_.ReadU16(value)); }
    RecordReader& U32(uint32_t& value) { return Number(Ok() && in_.ReadU32(value)); }
    RecordReader& Int16(int16_t& value) { return Number(Ok() && in_.ReadInt16(value)); }
    RecordReader& I32(int32_t& value) { return Number(Ok() && in_.ReadI32(value)); }
    RecordReader& F32(float& value) { return Number(Ok() && in_.ReadF32(value)); }
    RecordReader& F64(double& value) { return Number(Ok() && in_.ReadF64(value)); }
    template <size_t N>
    RecordReader& Bytes(std::array<uint8_t, N>& bytes) {
        return Number(Ok() && in_.ReadBytes(bytes));
    }
    // A zero-ended text. A record that ends where the text should start is cut short;
    // one whose last text runs to its end has a text without an end.
    RecordReader& Text(std::string& text) {
        if (Ok() && !in_.ReadCString(text)) Fail(in_.AtEnd() ? ProblemKind::Truncated : ProblemKind::TextWithoutEnd);
        return *this;
    }
    // A 16-bit length and its bytes.
    RecordReader& PText(std::optional<std::string>& text) { return Number(Ok() && in_.ReadPString16(text)); }

    bool Ok() const { return problem_ == ProblemKind::None; }
    ProblemKind Problem() const { return problem_; }
    // The reader itself, for what the chain does not cover (a count, a look-ahead).
    ByteReader& Reader() { return in_; }
    // Marks the record failed as kind (for checks of the caller's own).
    void Fail(ProblemKind kind) {
        if (Ok()) problem_ = kind;
    }
    // Records the failure as the refusal of a record of this kind starting at
    // recordOffset; returns false.
    bool Refuse(ParseReport& report, RecordKind record, uint64_t recordOffset) const {
        return report.Refuse(Ok() ? ProblemKind::Truncated : problem_, record, recordOffset);
    }

private:
    RecordReader& Number(bool read) {
        if (!read) Fail(ProblemKind::Truncated);
        return *this;
    }

    ByteReader in_;
    ProblemKind problem_ = ProblemKind::None;
};
