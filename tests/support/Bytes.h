// Builds binary fixtures from readable pieces:
//   Bytes().cstr("A").u32(0).f64(1.5).raw(kUserWaypointBlock)
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}

    Bytes& u8(uint8_t v) { data_.push_back(v); return *this; }
    Bytes& u16(uint16_t v) { return little(v, 2); }
    Bytes& u32(uint32_t v) { return little(v, 4); }
    Bytes& i16(int16_t v) { return little(static_cast<uint16_t>(v), 2); }
    Bytes& i32(int32_t v) { return little(static_cast<uint32_t>(v), 4); }
    Bytes& f32(float v) { uint32_t b; std::memcpy(&b, &v, 4); return little(b, 4); }
    Bytes& f64(double v) { uint64_t b; std::memcpy(&b, &v, 8); return little(b, 8); }
    // Text and its zero byte.
    Bytes& cstr(std::string_view text) { raw(text); data_.push_back(0); return *this; }
    // 16-bit length then the text, no terminator.
    Bytes& pstr16(std::string_view text) { u16(static_cast<uint16_t>(text.size())); return raw(text); }
    // Text zero-padded (or cut) to a fixed field.
    Bytes& fixed(std::string_view text, size_t size) {
        for (size_t i = 0; i < size; ++i) data_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    Bytes& raw(std::string_view text) { data_.insert(data_.end(), text.begin(), text.end()); return *this; }
    Bytes& raw(const std::vector<uint8_t>& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); return *this; }
    Bytes& raw(const Bytes& other) { return raw(other.data_); }
    Bytes& fill(uint8_t value, size_t count) { data_.insert(data_.end(), count, value); return *this; }
    // A MapSource chunk: 32-bit length of the body, the type letter, the body.
    Bytes& chunk(char type, const Bytes& body) {
        u32(static_cast<uint32_t>(body.size()));
        u8(static_cast<uint8_t>(type));
        return raw(body);
    }

    const std::vector<uint8_t>& data() const { return data_; }
    size_t size() const { return data_.size(); }
    operator const std::vector<uint8_t>&() const { return data_; }
    operator std::span<const uint8_t>() const { return data_; }

private:
    Bytes& little(uint64_t v, int count) {
        for (int i = 0; i < count; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> data_;
};

// Hex text of bytes ("00 FF 60"), for readable failure messages.
std::string Hex(const std::vector<uint8_t>& bytes);
