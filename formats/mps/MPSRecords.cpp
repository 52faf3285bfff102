// The MPS waypoint and track records: each parse beside its build, fields in file
// order, so that a change to a layout is made in one place.
#include <cstring>

#include "formats/mps/MPSFile.h"
#include "formats/mapsource/MapSourceFields.h"

namespace {

int ReadTrackPoint(const uint8_t*& c, uint32_t& r, CMPSTrackPoint& p) {
    return ReadI32(c, r, p.Latitude) && ReadI32(c, r, p.Longitude) && ReadU8(c, r, p.HeightDefined) &&
           ReadF64(c, r, p.Height) && ReadU8(c, r, p.TimeDefined) && ReadU32(c, r, p.Time) &&
           ReadArray(c, r, p.Opaque9);
}

void WriteTrackPoint(ByteWriter& out, const CMPSTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude).u8(p.HeightDefined).f64(p.Height).u8(p.TimeDefined).u32(p.Time);
    out.raw(p.Opaque9.data(), p.Opaque9.size());
}

// Fixed bytes of a track body besides the name text: ShowOnGPS, Color, count.
constexpr uint32_t kTrackFixedBytes = 1 + 4 + 4;

}  // namespace

// ---- 'W' ---------------------------------------------------------------------------

int CMPSChunkWayPoint::Parse(CMPSChunk& chunk) {
    if (chunk.id != kChunkIdWayPoint) return 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    bool ok = ReadText(c, r, Name) && ReadU32(c, r, Opaque4) && ReadText(c, r, OpaqueText1) &&
              ReadArray(c, r, Opaque22) && ReadI32(c, r, Latitude) && ReadI32(c, r, Longitude) &&
              ReadU8(c, r, HeightDefined) && ReadF64(c, r, Height) && ReadText(c, r, Description) &&
              ReadU8(c, r, WarningDefined) && ReadF64(c, r, Warning) && ReadU32(c, r, Display) &&
              ReadU32(c, r, Color) && ReadSymbolAndPlace(c, r, *this) && ReadU8(c, r, DepthDefined) &&
              ReadF64(c, r, Depth) && ReadArray(c, r, Opaque7);
    if (!ok) return 0;
    // Bytes after Opaque7 are kept in the body and written back as they were.
    TakeBody(chunk);
    return 1;
}

int CMPSChunkWayPoint::Build() {
    ByteWriter out;
    out.reserve(Name.size() + OpaqueText1.size() + Description.size() + City.size() + State.size() +
                Facility.size() + 87);
    WriteCString(out, Name.c_str());
    out.u32(Opaque4);
    WriteCString(out, OpaqueText1.c_str());
    out.raw(Opaque22.data(), Opaque22.size());
    out.i32(Latitude).i32(Longitude).u8(HeightDefined).f64(Height);
    WriteCString(out, Description.c_str());
    out.u8(WarningDefined).f64(Warning).u32(Display).u32(Color);
    WriteSymbolAndPlace(out, *this);
    out.u8(DepthDefined).f64(Depth);
    out.raw(Opaque7.data(), Opaque7.size());
    SetBody(kChunkIdWayPoint, out.take());
    return 1;
}

std::unique_ptr<CMPSChunkWayPoint> NewImportedWayPoint() {
    auto chunk = std::make_unique<CMPSChunkWayPoint>();
    chunk->Opaque22 = kUserWaypointBlock;
    return chunk;
}

// ---- 'T' ---------------------------------------------------------------------------

int CMPSChunkTrack::Parse(CMPSChunk& chunk) {
    if (chunk.id != kChunkIdTrack) return 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    std::string name;
    uint8_t show = 0;
    uint32_t color = 0;
    uint32_t count = 0;
    if (!ReadText(c, r, name) || !ReadU8(c, r, show) || !ReadU32(c, r, color) || !ReadU32(c, r, count)) return 0;
    // The points must fill the rest exactly. Computed in 64 bits: in 32 bits a huge
    // count wraps onto a small remainder and would promise points that are not there.
    if (static_cast<uint64_t>(count) * kMPSTrackPointSize != r) return 0;
    Name = std::move(name);
    ShowOnGPS = show;
    Color = color;
    Points = count;
    pointsOffset_ = static_cast<uint32_t>(c - chunk.body.data());
    TakeBody(chunk);
    return 1;
}

int CMPSChunkTrack::Build(const CMPSTrackPoint* points, uint32_t count) {
    ByteWriter out;
    out.reserve(Name.size() + 1 + kTrackFixedBytes + static_cast<size_t>(count) * kMPSTrackPointSize);
    WriteCString(out, Name.c_str());
    out.u8(ShowOnGPS).u32(Color).u32(count);
    size_t offset = out.size();
    for (uint32_t i = 0; i < count; ++i) WriteTrackPoint(out, points[i]);
    Points = count;
    pointsOffset_ = static_cast<uint32_t>(offset);
    SetBody(kChunkIdTrack, out.take());
    return 1;
}

CMPSTrackPoint CMPSChunkTrack::Point(uint32_t index) const {
    CMPSTrackPoint point;
    uint64_t start = pointsOffset_ + static_cast<uint64_t>(index) * kMPSTrackPointSize;
    if (index >= Points || start + kMPSTrackPointSize > body.size()) return point;
    const uint8_t* c = body.data() + start;
    uint32_t r = kMPSTrackPointSize;
    ReadTrackPoint(c, r, point);
    return point;
}

// ---- lists -------------------------------------------------------------------------

int CMPSWayPoint::ReadWayPointChunks(const uint8_t*& cursor, uint32_t& remaining) {
    return ReadChunkList(cursor, remaining, kChunkIdWayPoint, chunks,
                         [](CMPSChunk& raw, CMPSChunkWayPoint& wayPoint) { return wayPoint.Parse(raw); });
}

int CMPSTrack::ReadTrackChunks(const uint8_t*& cursor, uint32_t& remaining) {
    return ReadChunkList(cursor, remaining, kChunkIdTrack, chunks,
                         [](CMPSChunk& raw, CMPSChunkTrack& track) { return track.Parse(raw); });
}
