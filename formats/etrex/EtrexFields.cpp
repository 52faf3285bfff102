#include "formats/etrex/EtrexFields.h"

#include <algorithm>
#include <cstring>

#include "core/TextFields.h"

namespace etrex {

namespace {
constexpr uint8_t kNewline = 0x0A;
}

bool ReadNewlineText(ByteReader& in, char* field, size_t maxLength) {
    size_t length = in.Find(kNewline, maxLength).value_or(std::min(in.Remaining(), maxLength));
    if (in.Remaining() < length + 1) return false;
    in.ReadBytes(field, length);
    in.Skip(1);
    std::memset(field + length, 0, maxLength + 1 - length);
    return true;
}

void WriteNewlineText(ByteSink& out, const char* field, size_t fieldSize) {
    out.raw(field, strnlen(field, fieldSize));
    out.u8(kNewline);
}

bool ReadFixedText(ByteReader& in, char* field, size_t width) {
    ByteReader text;
    if (width == 0 || !in.ReadSub(width, text)) return false;
    size_t length = text.Find(0, width - 1).value_or(width - 1);
    text.ReadBytes(field, length);
    std::memset(field + length, 0, width - length);
    return true;
}

void SetTextField(char* field, size_t fieldSize, std::string_view text) {
    CopyCp950Field(field, fieldSize, text);
    // EVO texts end at a line feed, so one inside a text (BaseCamp writes
    // descriptions of several lines) would end it early and shift every field after
    // it. No CP950 character holds the byte 0x0A but the line feed itself.
    std::replace(field, field + strnlen(field, fieldSize), static_cast<char>(kNewline), ' ');
}

void MakePrefix(uint8_t (&prefix)[kPrefixSize], const uint8_t (&id)[kPrefixIdSize]) {
    std::fill(std::begin(prefix), std::end(prefix), 0);
    std::copy(std::begin(id), std::end(id), std::begin(prefix));
}

}  // namespace etrex
