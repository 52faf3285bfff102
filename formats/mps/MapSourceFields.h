// Field readers the MPS and GDB record parsers share. Each reads through the byte
// cursor, returns 1 on success and 0 (field untouched) when the body ends too soon.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ByteCursor.h"

// A zero-terminated text, copied out of the body.
int ReadText(const uint8_t*& cursor, uint32_t& remaining, std::string& text);

// A fixed run of bytes kept as it stands (the opaque blocks).
template <size_t N>
int ReadArray(const uint8_t*& cursor, uint32_t& remaining, std::array<uint8_t, N>& bytes) {
    return ReadBytes(cursor, remaining, bytes.data(), static_cast<uint32_t>(N));
}

// A 16-bit code (symbol, category) stored signed in the file and kept unsigned.
int ReadCode16(const uint8_t*& cursor, uint32_t& remaining, uint16_t& code);
