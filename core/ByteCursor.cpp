#include "core/ByteCursor.h"

int ReadCString(const uint8_t*& cursor, uint32_t& remaining, const char*& text) {
    if (remaining == 0) return 0;
    const void* end = std::memchr(cursor, 0, remaining);
    if (!end) return 0;
    uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - cursor);
    text = reinterpret_cast<const char*>(cursor);
    cursor += length + 1;
    remaining -= length + 1;
    return 1;
}

int ReadPString16(const uint8_t*& cursor, uint32_t& remaining, std::optional<std::string>& text) {
    const uint8_t* c = cursor;
    uint32_t r = remaining;
    uint16_t length = 0;
    if (!ReadU16(c, r, length) || r < length) return 0;
    if (length == 0) {
        text.reset();
    } else {
        text.emplace(reinterpret_cast<const char*>(c), length);
    }
    cursor = c + length;
    remaining = r - length;
    return 1;
}

int ReadInt16(const uint8_t*& cursor, uint32_t& remaining, int16_t& value) {
    return ReadI16(cursor, remaining, value);
}

int ReadBytes(const uint8_t*& cursor, uint32_t& remaining, void* out, uint32_t count) {
    if (remaining < count) return 0;
    if (count) std::memcpy(out, cursor, count);
    cursor += count;
    remaining -= count;
    return 1;
}

int SkipBytes(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    if (remaining < count) return 0;
    cursor += count;
    remaining -= count;
    return 1;
}

uint16_t LoadU16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

uint32_t LoadU32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

float LoadF32(const uint8_t* b) {
    uint32_t bits = LoadU32(b);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double LoadF64(const uint8_t* b) {
    uint64_t bits = LoadU32(b) | (static_cast<uint64_t>(LoadU32(b + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ByteWriter& ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

ByteWriter& ByteWriter::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(static_cast<uint32_t>(bits));
    return u32(static_cast<uint32_t>(bits >> 32));
}

ByteWriter& ByteWriter::raw(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return *this;
}

ByteWriter& ByteWriter::zeros(size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}

void ByteWriter::PatchU32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

int WriteCString(ByteWriter& out, const char* text) {
    if (text) out.raw(text, std::strlen(text));
    out.u8(0);
    return 1;
}

int WritePString16(ByteWriter& out, const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    out.u16(static_cast<uint16_t>(length));
    // The length field keeps only 16 bits; write just as many bytes as it says.
    out.raw(text ? text : "", length & 0xFFFF);
    return 1;
}
