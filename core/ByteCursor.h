// Field readers over a whole-file buffer, and an appending writer.
//
// A read cursor is a pointer to the next unread byte and a count of the bytes left
// from it to the end of its buffer, both passed by reference. Every read either
// consumes what it needs and returns 1, or returns 0 and moves neither. All
// multi-byte values are little-endian. Every field read of every format goes
// through these functions; nothing reads a file buffer behind their back.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Zero-terminated text at the cursor. text points into the buffer: nothing is copied.
int ReadCString(const uint8_t*& cursor, uint32_t& remaining, const char*& text);
// 16-bit length and that many bytes; a length of 0 yields no text (std::nullopt).
int ReadPString16(const uint8_t*& cursor, uint32_t& remaining, std::optional<std::string>& text);
int ReadInt16(const uint8_t*& cursor, uint32_t& remaining, int16_t& value);

int ReadBytes(const uint8_t*& cursor, uint32_t& remaining, void* out, uint32_t count);
int SkipBytes(const uint8_t*& cursor, uint32_t& remaining, uint32_t count);

namespace byte_cursor_detail {
template <typename T>
int ReadLittleEndian(const uint8_t*& cursor, uint32_t& remaining, T& value) {
    if (remaining < sizeof(T)) return 0;
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(cursor[i]) << (8 * i);
    if constexpr (sizeof(T) == 1) {
        value = static_cast<T>(bits);
    } else {
        using Unsigned = std::conditional_t<sizeof(T) == 2, uint16_t,
                                            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        Unsigned narrow = static_cast<Unsigned>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
    }
    cursor += sizeof(T);
    remaining -= static_cast<uint32_t>(sizeof(T));
    return 1;
}
}  // namespace byte_cursor_detail

inline int ReadU8(const uint8_t*& c, uint32_t& r, uint8_t& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }
inline int ReadU16(const uint8_t*& c, uint32_t& r, uint16_t& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }
inline int ReadU32(const uint8_t*& c, uint32_t& r, uint32_t& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }
inline int ReadI16(const uint8_t*& c, uint32_t& r, int16_t& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }
inline int ReadI32(const uint8_t*& c, uint32_t& r, int32_t& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }
inline int ReadF32(const uint8_t*& c, uint32_t& r, float& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }
inline int ReadF64(const uint8_t*& c, uint32_t& r, double& v) { return byte_cursor_detail::ReadLittleEndian(c, r, v); }

// Little-endian values read from a place already known to hold them (a checked
// fixed-size record). Prefer the cursor functions when reading a file.
uint16_t LoadU16(const uint8_t* bytes);
uint32_t LoadU32(const uint8_t* bytes);
float LoadF32(const uint8_t* bytes);
double LoadF64(const uint8_t* bytes);

// Appends little-endian fields to a growing byte array, so that no writer needs to
// size a buffer beforehand.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ByteWriter& f32(float v);
    ByteWriter& f64(double v);
    ByteWriter& raw(const void* data, size_t size);
    ByteWriter& raw(std::string_view bytes) { return raw(bytes.data(), bytes.size()); }
    ByteWriter& zeros(size_t count);
    // Overwrites four bytes already written (for a length known only afterwards).
    void PatchU32(size_t offset, uint32_t v);

    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    void reserve(size_t size) { bytes_.reserve(size); }

private:
    std::vector<uint8_t> bytes_;
};

// The text and its zero byte; null is written as the empty text. Returns 1.
int WriteCString(ByteWriter& out, const char* text);
// 16-bit length (modulo 65536) then that many bytes, no terminator; null as length 0.
int WritePString16(ByteWriter& out, const char* text);
