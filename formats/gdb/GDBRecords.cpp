// The GDB waypoint and track records: each parse beside its build, fields in file
// order. A value whose flag is 0 is absent from the file and 0 in memory.
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MapSourceFields.h"

namespace {

// Bytes of zeros MapSource puts after the last waypoint field; kept for its sake.
constexpr size_t kWayPointPadding = 5;
// Smallest track point: coordinates and the three flag bytes.
constexpr uint32_t kMinTrackPointSize = 4 + 4 + 1 + 1 + 1 + 1;

// A flag byte, then its value only when the flag is set.
template <typename T, typename Reader>
int ReadFlagged(const uint8_t*& cursor, uint32_t& remaining, uint8_t& flag, T& value, Reader read) {
    if (!ReadU8(cursor, remaining, flag)) return 0;
    value = T{};
    return flag ? read(cursor, remaining, value) : 1;
}

int ReadFlaggedF64(const uint8_t*& c, uint32_t& r, uint8_t& flag, double& value) {
    return ReadFlagged(c, r, flag, value, ReadF64);
}

int ReadFlaggedU32(const uint8_t*& c, uint32_t& r, uint8_t& flag, uint32_t& value) {
    return ReadFlagged(c, r, flag, value, ReadU32);
}

void WriteFlaggedF64(ByteWriter& out, uint8_t flag, double value) {
    out.u8(flag);
    if (flag) out.f64(value);
}

void WriteFlaggedU32(ByteWriter& out, uint8_t flag, uint32_t value) {
    out.u8(flag);
    if (flag) out.u32(value);
}

int ReadTrackPoint(const uint8_t*& c, uint32_t& r, CGDBTrackPoint& p) {
    return ReadI32(c, r, p.Latitude) && ReadI32(c, r, p.Longitude) &&
           ReadFlaggedF64(c, r, p.HeightDefined, p.Height) && ReadFlaggedU32(c, r, p.TimeDefined, p.Time) &&
           ReadU8(c, r, p.Opaque1) && ReadFlaggedF64(c, r, p.TempatureDefined, p.Tempature);
}

void WriteTrackPoint(ByteWriter& out, const CGDBTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude);
    WriteFlaggedF64(out, p.HeightDefined, p.Height);
    WriteFlaggedU32(out, p.TimeDefined, p.Time);
    out.u8(p.Opaque1);
    WriteFlaggedF64(out, p.TempatureDefined, p.Tempature);
}

}  // namespace

// ---- 'W' ---------------------------------------------------------------------------

int CGDBChunkWayPoint::Parse(CMPSChunk& chunk, uint16_t version) {
    if (chunk.id != kChunkIdWayPoint) return 0;
    isUtf8 = version > kLastCodePageVersion ? 1 : 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    bool ok = ReadText(c, r, Name) && ReadU32(c, r, Opaque4) && ReadText(c, r, OpaqueText1) &&
              ReadArray(c, r, Opaque22) && ReadI32(c, r, Latitude) && ReadI32(c, r, Longitude) &&
              ReadFlaggedF64(c, r, HeightDefined, Height) && ReadText(c, r, Description) &&
              ReadFlaggedF64(c, r, WarningDefined, Warning) && ReadU32(c, r, Display) && ReadU32(c, r, Color) &&
              ReadCode16(c, r, Icon) && ReadArray(c, r, Opaque3) && ReadText(c, r, OpaqueText2) &&
              ReadArray(c, r, Opaque2) && ReadFlaggedF64(c, r, DepthDefined, Depth) && ReadArray(c, r, Opaque7);
    if (!ok) return 0;
    HasURL = 0;
    if (isUtf8 && !ReadU32(c, r, HasURL)) return 0;
    ok = ReadText(c, r, URL) && ReadCode16(c, r, Category) &&
         ReadFlaggedF64(c, r, TempatureDefined, Tempature) && ReadFlaggedU32(c, r, TimeDefined, Time);
    if (!ok) return 0;
    TakeBody(chunk);
    return 1;
}

int CGDBChunkWayPoint::Build() {
    ByteWriter out;
    out.reserve(Name.size() + OpaqueText1.size() + Description.size() + OpaqueText2.size() + URL.size() + 128);
    WriteCString(out, Name.c_str());
    out.u32(Opaque4);
    WriteCString(out, OpaqueText1.c_str());
    out.raw(Opaque22.data(), Opaque22.size());
    out.i32(Latitude).i32(Longitude);
    WriteFlaggedF64(out, HeightDefined, Height);
    WriteCString(out, Description.c_str());
    WriteFlaggedF64(out, WarningDefined, Warning);
    out.u32(Display).u32(Color).u16(Icon);
    out.raw(Opaque3.data(), Opaque3.size());
    WriteCString(out, OpaqueText2.c_str());
    out.raw(Opaque2.data(), Opaque2.size());
    WriteFlaggedF64(out, DepthDefined, Depth);
    out.raw(Opaque7.data(), Opaque7.size());
    out.u32(HasURL);
    WriteCString(out, URL.c_str());
    out.u16(Category);
    WriteFlaggedF64(out, TempatureDefined, Tempature);
    WriteFlaggedU32(out, TimeDefined, Time);
    out.zeros(kWayPointPadding);
    isUtf8 = 1;
    SetBody(kChunkIdWayPoint, out.take());
    return 1;
}

// ---- 'T' ---------------------------------------------------------------------------

int CGDBChunkTrack::Parse(CMPSChunk& chunk, uint16_t version) {
    if (chunk.id != kChunkIdTrack) return 0;
    isUtf8 = version > kLastCodePageVersion ? 1 : 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    uint32_t count = 0;
    if (!ReadText(c, r, Name) || !ReadU8(c, r, ShowOnGPS) || !ReadU32(c, r, Color) || !ReadU32(c, r, count)) {
        return 0;
    }
    // Every point takes at least 12 bytes: a count the body cannot hold is refused
    // before anything is allocated for it.
    if (count > r / kMinTrackPointSize) return 0;
    points.clear();
    points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CGDBTrackPoint point;
        if (!ReadTrackPoint(c, r, point)) return 0;
        points.push_back(point);
    }
    HasURL = 0;
    URL.reset();
    if (isUtf8) {
        if (!ReadU32(c, r, HasURL)) return 0;
        if (HasURL == 0) {
            TakeBody(chunk);
            return 1;
        }
    }
    std::string url;
    if (!ReadText(c, r, url)) return 0;
    URL = std::move(url);
    TakeBody(chunk);
    return 1;
}

int CGDBChunkTrack::Build() {
    ByteWriter out;
    out.reserve(Name.size() + 16 + points.size() * 32 + (URL ? URL->size() : 0));
    WriteCString(out, Name.c_str());
    out.u8(ShowOnGPS).u32(Color).u32(static_cast<uint32_t>(points.size()));
    for (const CGDBTrackPoint& point : points) WriteTrackPoint(out, point);
    out.u32(HasURL);
    if (HasURL) WriteCString(out, URL ? URL->c_str() : nullptr);
    isUtf8 = 1;
    SetBody(kChunkIdTrack, out.take());
    return 1;
}

// ---- lists -------------------------------------------------------------------------

int CGDBWayPoint::ReadWayPointChunks(const uint8_t*& cursor, uint32_t& remaining, uint16_t version) {
    return ReadChunkList(cursor, remaining, kChunkIdWayPoint, chunks,
                         [version](CMPSChunk& raw, CGDBChunkWayPoint& wayPoint) { return wayPoint.Parse(raw, version); });
}

int CGDBTrack::ReadTrackChunks(const uint8_t*& cursor, uint32_t& remaining, uint16_t version) {
    return ReadChunkList(cursor, remaining, kChunkIdTrack, chunks,
                         [version](CMPSChunk& raw, CGDBChunkTrack& track) { return track.Parse(raw, version); });
}
