// Readable pieces of MapSource files for the MPS and GDB tests.
//
// MapSource chunk heads hold the body length alone (the type letter is not counted),
// so these tests build chunks with MapSourceChunk rather than Bytes::chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/TestFiles.h"

inline Bytes MapSourceChunk(char type, const Bytes& body) {
    return Bytes().u32(static_cast<uint32_t>(body.size())).u8(static_cast<uint8_t>(type)).raw(body);
}

inline const Bytes& UserWaypointBlock() {
    static const Bytes block = Bytes().fill(0x00, 4).fill(0xFF, 12).fill(0x00, 2).fill(0xFF, 4);
    return block;
}

// 'D' and 'A' chunks as MapSource writes them.
inline Bytes HeaderChunks(uint16_t version, uint16_t version41 = 504) {
    return Bytes()
        .raw(MapSourceChunk('D', Bytes().u16(version)))
        .raw(MapSourceChunk('A', Bytes().u16(version41).cstr("SQA").cstr("").cstr("")));
}

inline Bytes MpsHeader(uint16_t version = 105) { return Bytes().raw("MsRcd").u8(0).raw(HeaderChunks(version)); }

inline Bytes GdbHeader(uint16_t version = 109) {
    return Bytes().raw("MsRcf").u8(0).raw(HeaderChunks(version, 613)).cstr("MapSource");
}

struct MpsWayPointFields {
    std::string name = "A";
    int32_t latitude = 0x10000000;
    int32_t longitude = 0x20000000;
    uint8_t heightDefined = 1;
    double height = 12.5;
    std::string description;
    uint16_t icon = 18;
    double depth = 1.0e25;
};

// The body of an MPS 'W' chunk, every field present, ending after Opaque7.
inline Bytes MpsWayPointBody(const MpsWayPointFields& f = {}) {
    return Bytes()
        .cstr(f.name)
        .u32(0)
        .cstr("")
        .raw(UserWaypointBlock())
        .i32(f.latitude)
        .i32(f.longitude)
        .u8(f.heightDefined)
        .f64(f.height)
        .cstr(f.description)
        .u8(0)
        .f64(0.0)
        .u32(1)
        .u32(0)
        .u16(f.icon)
        .fill(0, 3)
        .cstr("")
        .fill(0, 2)
        .u8(0)
        .f64(f.depth)
        .fill(0, 7);
}

struct MpsPointFields {
    int32_t latitude;
    int32_t longitude;
    double height;
    uint32_t time;
};

inline Bytes MpsTrackBody(const std::string& name, const std::vector<MpsPointFields>& points) {
    Bytes body;
    body.cstr(name).u8(1).u32(0).u32(static_cast<uint32_t>(points.size()));
    for (const auto& p : points) body.i32(p.latitude).i32(p.longitude).u8(1).f64(p.height).u8(1).u32(p.time).fill(0, 9);
    return body;
}

// Loads bytes through a prototype's Load, from a file in dir.
template <typename Format>
std::unique_ptr<CGPSFile> LoadBytes(const TempDir& dir, const std::vector<uint8_t>& bytes, int& recognised,
                                    const std::string& name = "fixture") {
    Format prototype;
    std::string path = dir.File(name + "." + prototype.GetExtension());
    WriteFile(path, bytes);
    recognised = 0;
    return prototype.Load(path, recognised);
}

template <typename Format>
std::unique_ptr<Format> LoadAs(const TempDir& dir, const std::vector<uint8_t>& bytes,
                               const std::string& name = "fixture") {
    int recognised = 0;
    std::unique_ptr<CGPSFile> file = LoadBytes<Format>(dir, bytes, recognised, name);
    return std::unique_ptr<Format>(dynamic_cast<Format*>(file.release()));
}
