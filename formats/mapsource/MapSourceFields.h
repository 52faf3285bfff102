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

// What follows Color in MPS and GDB waypoints alike: the symbol code in four bytes
// (Icon, then IconHigh, which is 0 in every file seen), the place a waypoint made
// from a map point carries (City, State, Facility) and one byte not interpreted
// (Opaque1).
// WayPoint is CMPSChunkWayPoint or CGDBChunkWayPoint.
template <typename WayPoint>
int ReadSymbolAndPlace(const uint8_t*& cursor, uint32_t& remaining, WayPoint& w) {
    return ReadCode16(cursor, remaining, w.Icon) && ReadU16(cursor, remaining, w.IconHigh) &&
           ReadText(cursor, remaining, w.City) && ReadText(cursor, remaining, w.State) &&
           ReadText(cursor, remaining, w.Facility) && ReadU8(cursor, remaining, w.Opaque1);
}

template <typename WayPoint>
void WriteSymbolAndPlace(ByteWriter& out, const WayPoint& w) {
    out.u16(w.Icon).u16(w.IconHigh);
    WriteCString(out, w.City.c_str());
    WriteCString(out, w.State.c_str());
    WriteCString(out, w.Facility.c_str());
    out.u8(w.Opaque1);
}
