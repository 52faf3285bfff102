#include "core/ByteSink.h"

#include <bit>
#include <cstring>

#include "core/TextFields.h"

namespace {

constexpr size_t kMaxPString16 = 0xFFFF;

}  // namespace

ByteSink::ByteSink(ByteOutput& output, size_t blockSize) : output_(&output), blockSize_(blockSize ? blockSize : 1) {
    buffer_.reserve(blockSize_);
}

uint8_t* ByteSink::Extend(size_t count) {
    if (output_ && buffer_.size() + count > blockSize_) Flush();
    size_t start = buffer_.size();
    buffer_.resize(start + count);
    return buffer_.data() + start;
}

ByteSink& ByteSink::LittleEndian(uint64_t value, size_t size) {
    uint8_t* at = Extend(size);
    for (size_t i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

ByteSink& ByteSink::f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }
ByteSink& ByteSink::f64(double value) { return LittleEndian(std::bit_cast<uint64_t>(value), 8); }

ByteSink& ByteSink::raw(const void* data, size_t size) {
    if (size == 0) return *this;
    // A run longer than a block goes straight to the output instead of through it.
    if (output_ && size >= blockSize_) {
        Flush();
        if (!failed_ && !output_->Write(static_cast<const uint8_t*>(data), size)) failed_ = true;
        passedOn_ += size;
        return *this;
    }
    std::memcpy(Extend(size), data, size);
    return *this;
}

ByteSink& ByteSink::zeros(size_t count) {
    while (count > 0) {
        size_t step = output_ && count > blockSize_ ? blockSize_ : count;
        std::memset(Extend(step), 0, step);
        count -= step;
    }
    return *this;
}

void ByteSink::Flush() {
    if (!output_ || buffer_.empty()) return;
    if (!failed_ && !output_->Write(buffer_.data(), buffer_.size())) failed_ = true;
    passedOn_ += buffer_.size();
    buffer_.clear();
}

bool ByteSink::Finish() {
    Flush();
    return !failed_;
}

int WriteCString(ByteSink& out, const char* text) {
    if (text) out.raw(text, std::strlen(text));
    out.u8(0);
    return 1;
}

int WritePString16(ByteSink& out, const char* text) {
    std::string_view view = text ? std::string_view(text) : std::string_view();
    size_t length = view.size() <= kMaxPString16 ? view.size() : Cp950FitLength(view, kMaxPString16);
    out.u16(static_cast<uint16_t>(length));
    out.raw(view.data(), length);
    return 1;
}
