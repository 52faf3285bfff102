// The one read cursor of every binary reader: a view of bytes and a position in it.
//
// Every field of every format is read through a ByteReader. A read either takes all
// the bytes it needs and returns true, or returns false and leaves the position where
// it was; nothing reads past the view. A record gets a reader of its own over exactly
// its bytes (ReadSub), so that a field of one record cannot run into the next.
// Offsets are counted from the start of the file, for the reasons a reader gives.
// Multi-byte values are little-endian.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes, uint64_t fileOffset = 0)
        : bytes_(bytes), fileOffset_(fileOffset) {}

    size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ == bytes_.size(); }
    // Where the next byte lies in the file.
    uint64_t Offset() const { return fileOffset_ + position_; }

    [[nodiscard]] bool ReadU8(uint8_t& value) { return ReadLittleEndian(value); }
    [[nodiscard]] bool ReadU16(uint16_t& value) { return ReadLittleEndian(value); }
    [[nodiscard]] bool ReadU32(uint32_t& value) { return ReadLittleEndian(value); }
    [[nodiscard]] bool ReadInt16(int16_t& value) { return ReadLittleEndian(value); }
    [[nodiscard]] bool ReadI32(int32_t& value) { return ReadLittleEndian(value); }
    [[nodiscard]] bool ReadF32(float& value) {
        uint32_t bits;
        if (!ReadLittleEndian(bits)) return false;
        value = std::bit_cast<float>(bits);
        return true;
    }
    [[nodiscard]] bool ReadF64(double& value) {
        uint64_t bits;
        if (!ReadLittleEndian(bits)) return false;
        value = std::bit_cast<double>(bits);
        return true;
    }

    [[nodiscard]] bool ReadBytes(void* out, size_t count) {
        if (Remaining() < count) return false;
        if (count) std::memcpy(out, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    template <size_t N>
    [[nodiscard]] bool ReadBytes(std::array<uint8_t, N>& out) {
        return ReadBytes(out.data(), N);
    }
    [[nodiscard]] bool Skip(size_t count) {
        if (Remaining() < count) return false;
        position_ += count;
        return true;
    }
    // A reader over exactly the next count bytes, which this one steps over.
    [[nodiscard]] bool ReadSub(size_t count, ByteReader& sub) {
        if (Remaining() < count) return false;
        sub = ByteReader(bytes_.subspan(position_, count), Offset());
        position_ += count;
        return true;
    }
    // The next count bytes as they stand, stepped over. The view lives as long as
    // the bytes this reader was made over.
    [[nodiscard]] bool ReadView(size_t count, std::span<const uint8_t>& view) {
        if (Remaining() < count) return false;
        view = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }

    // Zero-ended text; the terminator must lie within the remaining bytes. The view
    // points into the bytes; the string form copies.
    [[nodiscard]] bool ReadCString(std::string_view& text) { return ReadCStringWithin(Remaining(), text); }
    [[nodiscard]] bool ReadCString(std::string& text) {
        std::string_view view;
        if (!ReadCString(view)) return false;
        text.assign(view);
        return true;
    }
    // The same with the terminator within the next limit bytes: a text that does not
    // end there fails even if a zero byte comes later.
    [[nodiscard]] bool ReadCStringWithin(size_t limit, std::string_view& text) {
        size_t scan = limit < Remaining() ? limit : Remaining();
        const uint8_t* start = bytes_.data() + position_;
        const void* end = scan ? std::memchr(start, 0, scan) : nullptr;
        if (!end) return false;
        size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - start);
        text = std::string_view(reinterpret_cast<const char*>(start), length);
        position_ += length + 1;
        return true;
    }
    // A 16-bit length and that many bytes; a length of 0 gives no text (nullopt).
    [[nodiscard]] bool ReadPString16(std::optional<std::string>& text) {
        ByteReader copy = *this;
        uint16_t length = 0;
        std::span<const uint8_t> view;
        if (!copy.ReadU16(length) || !copy.ReadView(length, view)) return false;
        if (length == 0) {
            text.reset();
        } else {
            text.emplace(reinterpret_cast<const char*>(view.data()), view.size());
        }
        *this = copy;
        return true;
    }

    // True when the next bytes are prefix; consumes nothing.
    bool StartsWith(std::span<const uint8_t> prefix) const {
        return Remaining() >= prefix.size() &&
               (prefix.empty() || std::memcmp(bytes_.data() + position_, prefix.data(), prefix.size()) == 0);
    }
    // Distance to the first byte of this value within the next limit bytes, or
    // std::nullopt when there is none; consumes nothing.
    std::optional<size_t> Find(uint8_t value, size_t limit) const {
        size_t scan = limit < Remaining() ? limit : Remaining();
        if (scan == 0) return std::nullopt;
        const uint8_t* start = bytes_.data() + position_;
        const void* found = std::memchr(start, value, scan);
        if (!found) return std::nullopt;
        return static_cast<size_t>(static_cast<const uint8_t*>(found) - start);
    }

private:
    template <typename T>
    [[nodiscard]] bool ReadLittleEndian(T& value) {
        static_assert(std::is_integral_v<T>);
        if (Remaining() < sizeof(T)) return false;
        const uint8_t* at = bytes_.data() + position_;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&value, at, sizeof(T));
        } else {
            using Unsigned = std::make_unsigned_t<T>;
            Unsigned bits = 0;
            for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Unsigned>(static_cast<Unsigned>(at[i]) << (8 * i));
            value = static_cast<T>(bits);
        }
        position_ += sizeof(T);
        return true;
    }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    uint64_t fileOffset_ = 0;
};
