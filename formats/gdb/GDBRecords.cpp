// The GDB waypoint and track records: each parse beside its build, fields in file
// order. A value whose flag is 0 is absent from the file and 0 in memory.
#include "formats/gdb/GDBFile.h"
#include "formats/mapsource/MapSourceFields.h"

namespace {

// BaseCamp follows a waypoint's time with more fields (in its files a count, then
// texts: phone numbers, country, postal code); left empty they are a zero count and
// two empty texts. Every waypoint we write ends with these six zero bytes.
constexpr size_t kFieldsAfterTime = 6;
// Smallest and largest track point: coordinates and the four flags, without and
// with the values they announce.
constexpr uint32_t kMinTrackPointSize = 4 + 4 + 1 + 1 + 1 + 1;
constexpr uint32_t kMaxTrackPointSize = kMinTrackPointSize + 8 + 4 + 8 + 8;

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
           ReadFlaggedF64(c, r, p.DepthDefined, p.Depth) && ReadFlaggedF64(c, r, p.TempatureDefined, p.Tempature);
}

void WriteTrackPoint(ByteWriter& out, const CGDBTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude);
    WriteFlaggedF64(out, p.HeightDefined, p.Height);
    WriteFlaggedU32(out, p.TimeDefined, p.Time);
    WriteFlaggedF64(out, p.DepthDefined, p.Depth);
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
              ReadSymbolAndPlace(c, r, *this) && ReadFlaggedF64(c, r, DepthDefined, Depth);
    if (!ok) return 0;
    HasURL = 0;
    URLs.clear();
    if (isUtf8) {
        if (!ReadText(c, r, Address) || !ReadArray(c, r, Opaque5) || !ReadText(c, r, Instruction) ||
            !ReadU32(c, r, HasURL)) {
            return 0;
        }
        // Each text takes at least its zero byte, so a count the body cannot hold
        // fails within the bytes that remain.
        for (uint32_t i = 0; i < HasURL; ++i) {
            if (!ReadText(c, r, URLs.emplace_back())) return 0;
        }
    } else {
        if (!ReadArray(c, r, Opaque7) || !ReadText(c, r, URLs.emplace_back())) return 0;
    }
    ok = ReadCode16(c, r, Category) && ReadFlaggedF64(c, r, TempatureDefined, Tempature) &&
         ReadFlaggedU32(c, r, TimeDefined, Time);
    if (!ok) return 0;
    // What follows the time stays in the body and is written back as it was read.
    TakeBody(chunk);
    return 1;
}

int CGDBChunkWayPoint::Build() {
    ByteWriter out;
    size_t texts = Name.size() + OpaqueText1.size() + Description.size() + City.size() + State.size() +
                   Facility.size() + Address.size() + Instruction.size();
    for (const std::string& url : URLs) texts += url.size() + 1;
    out.reserve(texts + 128);
    WriteCString(out, Name.c_str());
    out.u32(Opaque4);
    WriteCString(out, OpaqueText1.c_str());
    out.raw(Opaque22.data(), Opaque22.size());
    out.i32(Latitude).i32(Longitude);
    WriteFlaggedF64(out, HeightDefined, Height);
    WriteCString(out, Description.c_str());
    WriteFlaggedF64(out, WarningDefined, Warning);
    out.u32(Display).u32(Color);
    WriteSymbolAndPlace(out, *this);
    WriteFlaggedF64(out, DepthDefined, Depth);
    WriteCString(out, Address.c_str());
    out.raw(Opaque5.data(), Opaque5.size());
    WriteCString(out, Instruction.c_str());
    HasURL = static_cast<uint32_t>(URLs.size());
    out.u32(HasURL);
    for (const std::string& url : URLs) WriteCString(out, url.c_str());
    out.u16(Category);
    WriteFlaggedF64(out, TempatureDefined, Tempature);
    WriteFlaggedU32(out, TimeDefined, Time);
    out.zeros(kFieldsAfterTime);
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
    out.reserve(Name.size() + 16 + points.size() * kMaxTrackPointSize + (URL ? URL->size() : 0));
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
