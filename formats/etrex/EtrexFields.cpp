#include "formats/etrex/EtrexFields.h"

#include <cstring>

#include "core/TextFields.h"

namespace etrex {

namespace {
constexpr uint8_t kNewline = 0x0A;
}

int ReadNewlineText(const uint8_t*& cursor, uint32_t& remaining, char* field, size_t maxLength) {
    size_t scan = remaining < maxLength ? remaining : maxLength;
    const void* newline = std::memchr(cursor, kNewline, scan);
    size_t length = newline ? static_cast<size_t>(static_cast<const uint8_t*>(newline) - cursor) : scan;
    if (length + 1 > remaining) return 0;
    std::memcpy(field, cursor, length);
    std::memset(field + length, 0, maxLength + 1 - length);
    cursor += length + 1;
    remaining -= static_cast<uint32_t>(length + 1);
    return 1;
}

void WriteNewlineText(ByteWriter& out, const char* field, size_t fieldSize) {
    const void* end = std::memchr(field, 0, fieldSize);
    size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - field) : fieldSize;
    out.raw(field, length);
    out.u8(kNewline);
}

int ReadFixedText(const uint8_t*& cursor, uint32_t& remaining, char* field, size_t width) {
    if (width == 0 || remaining < width) return 0;
    const void* end = std::memchr(cursor, 0, width - 1);
    size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - cursor) : width - 1;
    std::memcpy(field, cursor, length);
    std::memset(field + length, 0, width - length);
    return SkipBytes(cursor, remaining, static_cast<uint32_t>(width));
}

void SetTextField(char* field, size_t fieldSize, std::string_view text) {
    CopyCp950Field(field, fieldSize, text);
    // EVO texts end at a line feed, so one inside a text (BaseCamp writes
    // descriptions of several lines) would end it early and shift every field after
    // it. No CP950 character holds the byte 0x0A but the line feed itself.
    for (char* c = field; c < field + fieldSize && *c; ++c) {
        if (*c == static_cast<char>(kNewline)) *c = ' ';
    }
}

bool IsAtPrefix(const uint8_t* cursor, uint32_t remaining, const uint8_t (&id)[kPrefixIdSize]) {
    return remaining >= kPrefixIdSize && std::memcmp(cursor, id, kPrefixIdSize) == 0;
}

void MakePrefix(uint8_t (&prefix)[kPrefixSize], const uint8_t (&id)[kPrefixIdSize]) {
    std::memset(prefix, 0, kPrefixSize);
    std::memcpy(prefix, id, kPrefixIdSize);
}

bool DeviceFileWriter::FlushIfLarge() {
    if (pending_.size() < kFlushSize) return !failed_;
    std::vector<uint8_t> bytes = pending_.take();
    if (!file_.Write(bytes)) failed_ = true;
    return !failed_;
}

int DeviceFileWriter::Finish() {
    if (!failed_ && pending_.size() > 0) {
        std::vector<uint8_t> bytes = pending_.take();
        if (!file_.Write(bytes)) failed_ = true;
    }
    bool closed = file_.Close();
    if (failed_ || !closed) {
        platform::DeleteFile(path_);
        return 0;
    }
    return 1;
}

int DeviceFileWriter::Fail() {
    file_.Close();
    platform::DeleteFile(path_);
    return 0;
}

}  // namespace etrex
