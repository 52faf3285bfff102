// The one byte sink of every writer.
//
// A sink either collects its bytes in memory (a record body whose length must be
// known before it is written, a test) or passes them on to an output in blocks of a
// bounded size, so that a writer streams a file of any size through the same few
// megabytes. A failed output fails the sink for good: later writes are dropped and
// Finish reports the failure, so a writer checks once at the end.
// Multi-byte values are written little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Where a streaming sink's blocks go.
class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    // Takes all of data; false on any failure.
    [[nodiscard]] virtual bool Write(const uint8_t* data, size_t size) = 0;
};

class ByteSink {
public:
    static constexpr size_t kDefaultBlockSize = size_t(4) << 20;

    // Collects everything in memory.
    ByteSink() = default;
    // Streams to output in blocks of blockSize bytes.
    explicit ByteSink(ByteOutput& output, size_t blockSize = kDefaultBlockSize);
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    ByteSink& u8(uint8_t value) {
        *Extend(1) = value;
        return *this;
    }
    ByteSink& u16(uint16_t value) { return LittleEndian(value, 2); }
    ByteSink& u32(uint32_t value) { return LittleEndian(value, 4); }
    ByteSink& i16(int16_t value) { return u16(static_cast<uint16_t>(value)); }
    ByteSink& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    ByteSink& f32(float value);
    ByteSink& f64(double value);
    ByteSink& raw(const void* data, size_t size);
    ByteSink& raw(std::string_view bytes) { return raw(bytes.data(), bytes.size()); }
    ByteSink& zeros(size_t count);

    // Room for count bytes at the end, to be written in place (text formatted
    // straight into the block); Trim gives back what was not used of it.
    uint8_t* Extend(size_t count);
    void Trim(size_t unused) { buffer_.resize(buffer_.size() - unused); }

    // In memory: room for count more bytes at once, for a writer that knows the size
    // of what it is about to write (a track of many points), instead of growing as it goes.
    void Reserve(size_t count) {
        if (!output_) buffer_.reserve(buffer_.size() + count);
    }

    // Streaming: passes on what is pending. True while no write has failed.
    [[nodiscard]] bool Finish();
    bool Failed() const { return failed_; }
    // Every byte written so far, passed on or pending.
    uint64_t Size() const { return passedOn_ + buffer_.size(); }

    // In memory: the bytes collected.
    const std::vector<uint8_t>& Bytes() const { return buffer_; }
    std::vector<uint8_t> Take() { return std::move(buffer_); }

private:
    ByteSink& LittleEndian(uint64_t value, size_t size);
    void Flush();

    std::vector<uint8_t> buffer_;
    ByteOutput* output_ = nullptr;
    size_t blockSize_ = 0;
    uint64_t passedOn_ = 0;
    bool failed_ = false;
};

// The text and its zero byte; null is written as the empty text. Returns 1.
int WriteCString(ByteSink& out, const char* text);
// A 16-bit length and that many bytes of the text, no terminator; null as length 0.
// The length cannot say more than 65535: a longer (CP950) text keeps as much as fits,
// cut before a character that would not fit whole. Returns 1.
int WritePString16(ByteSink& out, const char* text);
