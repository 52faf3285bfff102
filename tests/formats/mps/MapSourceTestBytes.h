// Readable pieces of MapSource files for the MPS and GDB tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/GPSFile.h"
#include "support/Bytes.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

inline Bytes MapSourceChunk(char type, const Bytes& body) { return Bytes().chunk(type, body); }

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
    uint16_t iconHigh = 0;  // upper half of the 4-byte symbol code
    std::string city;
    std::string state;
    std::string facility;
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
        .u16(f.iconHigh)
        .cstr(f.city)
        .cstr(f.state)
        .cstr(f.facility)
        .u8(0)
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

struct GdbWayPointFields {
    std::string name = "A";
    int32_t latitude = 0x10000000;
    int32_t longitude = 0x20000000;
    bool hasHeight = true;
    double height = 12.5;
    std::string description;
    uint16_t icon = 18;
    uint16_t iconHigh = 0;
    std::string city;
    std::string state;
    std::string facility;
    bool hasDepth = false;
    double depth = 0.0;
    std::string address;      // version 109
    std::string instruction;  // version 109
    std::string url;          // version 109: written only when not empty
    uint16_t category = 0;
    bool hasTime = false;
    uint32_t time = 0;
};

// The body of a GDB 'W' chunk in the layout of the given version; optional values
// present only when set. It ends with TimeDefined (and the time).
inline Bytes GdbWayPointBody(uint16_t version, const GdbWayPointFields& f = {}) {
    Bytes body;
    body.cstr(f.name).u32(0).cstr("").raw(UserWaypointBlock()).i32(f.latitude).i32(f.longitude);
    body.u8(f.hasHeight ? 1 : 0);
    if (f.hasHeight) body.f64(f.height);
    body.cstr(f.description).u8(0).u32(1).u32(0);
    body.u16(f.icon).u16(f.iconHigh).cstr(f.city).cstr(f.state).cstr(f.facility).u8(0);
    body.u8(f.hasDepth ? 1 : 0);
    if (f.hasDepth) body.f64(f.depth);
    if (version > 108) {
        body.cstr(f.address).fill(0, 5).cstr(f.instruction);
        body.u32(f.url.empty() ? 0 : 1);  // HasURL: the number of URL texts
        if (!f.url.empty()) body.cstr(f.url);
    } else {
        body.fill(0, 7).cstr(f.url);
    }
    body.u16(f.category).u8(0).u8(f.hasTime ? 1 : 0);
    if (f.hasTime) body.u32(f.time);
    return body;
}

struct GdbPointFields {
    int32_t latitude = 0;
    int32_t longitude = 0;
    bool hasHeight = false;
    double height = 0.0;
    bool hasTime = false;
    uint32_t time = 0;
    bool hasTempature = false;
    double tempature = 0.0;
    bool hasDepth = false;
    double depth = 0.0;
};

inline Bytes GdbPoint(const GdbPointFields& p) {
    Bytes b;
    b.i32(p.latitude).i32(p.longitude).u8(p.hasHeight ? 1 : 0);
    if (p.hasHeight) b.f64(p.height);
    b.u8(p.hasTime ? 1 : 0);
    if (p.hasTime) b.u32(p.time);
    b.u8(p.hasDepth ? 1 : 0);
    if (p.hasDepth) b.f64(p.depth);
    b.u8(p.hasTempature ? 1 : 0);
    if (p.hasTempature) b.f64(p.tempature);
    return b;
}

// A GDB 'T' body; with version above 108 HasURL 0 ends it, else an empty URL.
inline Bytes GdbTrackBody(uint16_t version, const std::string& name, const std::vector<GdbPointFields>& points) {
    Bytes body;
    body.cstr(name).u8(1).u32(0).u32(static_cast<uint32_t>(points.size()));
    for (const auto& p : points) body.raw(GdbPoint(p));
    if (version > 108) {
        body.u32(0);
    } else {
        body.cstr("");
    }
    return body;
}

// One link point of a route leg.
struct RouteLinkFields {
    RouteLinkFields() = default;
    RouteLinkFields(int32_t lat, int32_t lon, bool has = false, double alt = 0.0)
        : latitude(lat), longitude(lon), hasAltitude(has), altitude(alt) {}
    int32_t latitude = 0;
    int32_t longitude = 0;
    bool hasAltitude = false;
    double altitude = 0.0;
};

// One route point: its identity (a user's waypoint unless told) and its leg's link
// points (none on the last point).
struct RoutePointFields {
    RoutePointFields(std::string pointName, std::vector<RouteLinkFields> legLinks, uint32_t classOfPoint = 0,
                     std::string countryCode = {})
        : name(std::move(pointName)), links(std::move(legLinks)), pointClass(classOfPoint),
          country(std::move(countryCode)) {}
    std::string name;
    std::vector<RouteLinkFields> links;
    uint32_t pointClass = 0;
    std::string country;
};

// A route body laid out as MapSource writes it: an MPS one (version 105, every
// altitude 9 bytes), or a GDB one of version 107, 108 or 109 (an altitude's value only
// when its flag is set, a tail after each point, a trailer). Boxes are worked out here
// from the link points; a straight leg kind on every point.
inline Bytes RouteBody(bool gdb, uint16_t version, const std::string& name, const std::vector<RoutePointFields>& points) {
    auto altitude = [gdb](Bytes& b, bool has, double value) {
        b.u8(has ? 1 : 0);
        if (!gdb || has) b.f64(has ? value : 0.0);
    };
    auto box = [&](Bytes& b, const std::vector<const RouteLinkFields*>& links) {
        int32_t maxLat = links[0]->latitude, maxLon = links[0]->longitude, minLat = maxLat, minLon = maxLon;
        bool any = false;
        double maxAlt = 0, minAlt = 0;
        for (const RouteLinkFields* l : links) {
            maxLat = std::max(maxLat, l->latitude);
            minLat = std::min(minLat, l->latitude);
            maxLon = std::max(maxLon, l->longitude);
            minLon = std::min(minLon, l->longitude);
            if (!l->hasAltitude) continue;
            maxAlt = any ? std::max(maxAlt, l->altitude) : l->altitude;
            minAlt = any ? std::min(minAlt, l->altitude) : l->altitude;
            any = true;
        }
        b.i32(maxLat).i32(maxLon);
        altitude(b, any, maxAlt);
        b.i32(minLat).i32(minLon);
        altitude(b, any, minAlt);
    };
    Bytes body;
    body.cstr(name).u8(0).u8(0);
    std::vector<const RouteLinkFields*> all;
    for (const RoutePointFields& p : points) {
        for (const RouteLinkFields& l : p.links) all.push_back(&l);
    }
    if (all.empty()) {
        static const RouteLinkFields none;
        all.push_back(&none);
    }
    box(body, all);
    body.u32(static_cast<uint32_t>(points.size()));
    for (const RoutePointFields& p : points) {
        body.cstr(p.name).u32(p.pointClass).cstr(p.country).raw(UserWaypointBlock()).u8(0);
        if (gdb) {
            body.u8(3).fill(0, 3).fill(0xFF, 4).fill(0, 10);
        } else {
            body.u8(3).fill(0, 17);
        }
        body.u32(static_cast<uint32_t>(p.links.size()));
        std::vector<const RouteLinkFields*> leg;
        for (const RouteLinkFields& l : p.links) {
            body.i32(l.latitude).i32(l.longitude);
            altitude(body, l.hasAltitude, l.altitude);
            leg.push_back(&l);
        }
        if (leg.empty()) {
            body.u8(1);
        } else {
            body.u8(0);
            box(body, leg);
        }
        if (gdb && version == 108) body.fill(0xFF, 8);
        if (gdb && version > 108) body.fill(0xFF, 8).fill(0, 2);
    }
    if (gdb && version <= 108) body.cstr("");
    if (gdb && version > 108) body.u32(0).u32(14).u8(0).cstr("");
    return body;
}

// A route of two points, A and B, joined by a straight leg.
inline Bytes TwoPointRouteBody(bool gdb, uint16_t version, const std::string& name) {
    return RouteBody(gdb, version, name,
                     {{"A", {{0x10000000, 0x20000000}, {0x10001000, 0x20002000}}}, {"B", {}}});
}

// Loads bytes through a prototype's Load, from a file in dir.
template <typename Format>
std::unique_ptr<CGPSFile> LoadBytes(const TempDir& dir, const std::vector<uint8_t>& bytes, int& recognised,
                                    const std::string& name = "fixture") {
    Format prototype;
    std::string path = dir.File(name + "." + prototype.GetExtension());
    WriteFile(path, bytes);
    recognised = 0;
    return LoadFile(prototype, path, recognised);
}

template <typename Format>
std::unique_ptr<Format> LoadAs(const TempDir& dir, const std::vector<uint8_t>& bytes,
                               const std::string& name = "fixture") {
    int recognised = 0;
    std::unique_ptr<CGPSFile> file = LoadBytes<Format>(dir, bytes, recognised, name);
    return std::unique_ptr<Format>(dynamic_cast<Format*>(file.release()));
}
