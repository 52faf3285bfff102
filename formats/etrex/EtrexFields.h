// Field forms the two eTrex device files share: the newline texts of EVO, the fixed
// text fields and prefixes of WTR, and the writer both Save operations use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ByteCursor.h"
#include "platform/FileSystem.h"

namespace etrex {

// A text ended by a newline byte, of at most maxLength bytes, into a zero-terminated
// field of maxLength + 1 bytes. When no newline comes within maxLength bytes the
// byte after them is consumed in its place: that is how the devices' own readers
// behave, so an overlong text loses its excess and the reader goes out of step
// rather than hunting for the next newline. Fails without moving when the text and
// the byte after it do not fit.
int ReadNewlineText(const uint8_t*& cursor, uint32_t& remaining, char* field, size_t maxLength);
// The field's text (up to its first zero byte) and the newline byte.
void WriteNewlineText(ByteWriter& out, const char* field, size_t fieldSize);

// A fixed field of width bytes holding at most width - 1 bytes of text. Whatever
// follows the first zero byte in the file is dropped; the whole width is consumed.
int ReadFixedText(const uint8_t*& cursor, uint32_t& remaining, char* field, size_t width);

// Source text cut to fit a zero-terminated field, never ending in half a CP950
// character; the rest of the field is zeroed. Line feeds become spaces.
void SetTextField(char* field, size_t fieldSize, std::string_view text);

// WTR part markers: 16 bytes, of which only the first five identify the marker.
constexpr size_t kPrefixSize = 16;
constexpr size_t kPrefixIdSize = 5;
constexpr uint8_t kWayPointPartId[kPrefixIdSize] = {0xFF, 'W', 'p', 't', 0xFF};
constexpr uint8_t kTrackPartId[kPrefixIdSize] = {0xFF, 'T', 'r', 'k', 0xFF};
constexpr uint8_t kRoutePartId[kPrefixIdSize] = {0xFF, 'R', 't', 'e', 0xFF};
constexpr uint8_t kRecordHeaderId[kPrefixIdSize] = {0xEE, 'h', 'd', 'r', 0xEE};

// True when the next five bytes are the marker's identifying bytes; consumes nothing.
bool IsAtPrefix(const uint8_t* cursor, uint32_t remaining, const uint8_t (&id)[kPrefixIdSize]);
// The identifying bytes followed by eleven zero bytes, as this program writes them.
void MakePrefix(uint8_t (&prefix)[kPrefixSize], const uint8_t (&id)[kPrefixIdSize]);

// Writes a file in large pieces, and removes it again when any write fails, so that
// a failed save never leaves a partial device file behind. A file that could not be
// opened (for instance one that another program holds) is left alone.
class DeviceFileWriter {
public:
    explicit DeviceFileWriter(const std::string& path) : path_(path) {}
    bool Open() { return file_.Open(path_); }
    // Pending bytes; flushed once enough have gathered.
    ByteWriter& Out() { return pending_; }
    bool FlushIfLarge();
    // Writes what is pending and closes; on any failure deletes the file. Returns 1 or 0.
    int Finish();
    // Abandons the save (after a failed write or allocation): closes and deletes.
    int Fail();

private:
    static constexpr size_t kFlushSize = 1 << 20;
    std::string path_;
    platform::ExclusiveFileWriter file_;
    ByteWriter pending_;
    bool failed_ = false;
};

}  // namespace etrex
