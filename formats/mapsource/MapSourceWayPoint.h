// What MPS and GDB waypoints and track points have in common: the fields around the
// symbol code, read and written alike, and the values the conversions between the
// two formats copy.
#pragma once

#include <array>
#include <cstdint>

#include "core/ByteSink.h"
#include "core/RecordReader.h"

// The 22 bytes every waypoint built by an import carries as Opaque22; MapSource
// writes them for waypoints the user made.
inline constexpr std::array<uint8_t, 22> kUserWaypointBlock = {
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// What follows Color in MPS and GDB waypoints alike: the symbol code in four bytes
// (Icon, then IconHigh, which is 0 in every file seen), the place a waypoint made
// from a map point carries (City, State, Facility) and one byte not interpreted
// (Opaque1). WayPoint is CMPSChunkWayPoint or CGDBChunkWayPoint.
template <typename WayPoint>
RecordReader& ReadSymbolAndPlace(RecordReader& fields, WayPoint& w) {
    return fields.U16(w.Icon).U16(w.IconHigh).Text(w.City).Text(w.State).Text(w.Facility).U8(w.Opaque1);
}

template <typename WayPoint>
void WriteSymbolAndPlace(ByteSink& out, const WayPoint& w) {
    out.u16(w.Icon).u16(w.IconHigh);
    WriteCString(out, w.City.c_str());
    WriteCString(out, w.State.c_str());
    WriteCString(out, w.Facility.c_str());
    out.u8(w.Opaque1);
}

// The values MPS and GDB waypoints have in common, copied from either kind to either
// kind; texts and what only one format holds are left to the caller. The copy is
// marked as a waypoint the user made (Opaque22).
template <typename From, typename To>
void CopyWayPointValues(const From& source, To& chunk) {
    chunk.Latitude = source.Latitude;
    chunk.Longitude = source.Longitude;
    chunk.HeightDefined = source.HeightDefined;
    chunk.Height = source.Height;
    chunk.WarningDefined = source.WarningDefined;
    chunk.Warning = source.Warning;
    chunk.Display = source.Display;
    chunk.Color = source.Color;
    chunk.Icon = source.Icon;
    chunk.IconHigh = source.IconHigh;
    chunk.DepthDefined = source.DepthDefined;
    chunk.Depth = source.Depth;
    chunk.Opaque22 = kUserWaypointBlock;
}

// The place texts of a waypoint, each turned by convert into the target's encoding.
template <typename From, typename To, typename Convert>
void CopyPlaceTexts(const From& source, To& chunk, Convert convert) {
    chunk.City = convert(source.City);
    chunk.State = convert(source.State);
    chunk.Facility = convert(source.Facility);
}

// The values MPS and GDB track points have in common.
template <typename From, typename To>
void CopyTrackPointValues(const From& from, To& to) {
    to.Latitude = from.Latitude;
    to.Longitude = from.Longitude;
    to.HeightDefined = from.HeightDefined;
    to.Height = from.Height;
    to.TimeDefined = from.TimeDefined;
    to.Time = from.Time;
}
