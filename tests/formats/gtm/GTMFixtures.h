// Readable pieces of GTM files for the tests: each function gives one section or record
// in the file's byte layout. Files are parsed and serialised in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteSink.h"
#include "core/ParseReport.h"
#include "formats/gtm/GTMFile.h"
#include "support/Bytes.h"

// A parse of bytes by the GTM prototype: the object, if any, and what the reader said.
struct ParsedGtm {
    std::unique_ptr<CGPSFile> file;
    ParseReport report;

    const CGTMFile& Gtm() const { return dynamic_cast<const CGTMFile&>(*file); }
};

inline ParsedGtm ParseGtm(std::span<const uint8_t> bytes) {
    ParsedGtm parsed;
    parsed.file = CGTMFile().Parse(bytes, parsed.report);
    return parsed;
}

// The bytes a save of gtm writes, collected in memory.
inline std::vector<uint8_t> SerializedGtm(const CGTMFile& gtm) {
    ByteSink out;
    EXPECT_TRUE(gtm.Serialize(out));
    return out.Take();
}

struct GtmCounts {
    uint32_t images = 0;
    uint32_t waypoints = 0;
    uint32_t wayPointStyles = 0;
    uint32_t trackPoints = 0;
    uint32_t tracks = 0;
    uint32_t routePoints = 0;
};

// The 99-byte block and the four texts.
inline Bytes GtmHeader(const GtmCounts& n, uint16_t version = 211, std::string_view id = "TrackMaker",
                       std::string_view gridFont = "") {
    return Bytes()
        .u16(version)
        .fixed(id, 10)
        .fill(0, 7)  // DrawThickLine .. Datum
        .u32(0)      // GridColor
        .u32(0)      // BackgroundColor
        .u32(n.wayPointStyles)
        .u32(0)  // TextColor
        .u32(n.waypoints)
        .u32(n.trackPoints)
        .u32(n.routePoints)
        .f32(0).f32(0).f32(0).f32(0)  // bounds
        .u32(n.images)
        .u32(n.tracks)
        .f32(0).f32(0)  // Layers, iconnum
        .fill(0, 20)    // RectCoord .. reserval
        .pstr16(gridFont)
        .pstr16("")
        .pstr16("")
        .pstr16("");
}

inline Bytes GtmGridDatum(int16_t grid = 13, int16_t datum = 217) {
    return Bytes().i16(grid).f64(0).f64(0).f64(0).f64(0).i16(datum).f64(0).f64(0).i16(0).i16(0).i16(0);
}

inline Bytes GtmImage(std::string_view name, std::string_view comment) {
    return Bytes().pstr16(name).pstr16(comment).f32(1).f32(2).f32(3).f32(4).u32(5).f32(6).f32(7).u8(8).u8(9);
}

// name is given as its 10 bytes (pad it with spaces as a file does).
inline Bytes GtmWayPoint(double latitude, double longitude, std::string_view name, std::string_view comment,
                         uint16_t icon = 48, float height = 0, uint32_t date = 0) {
    return Bytes()
        .f64(latitude)
        .f64(longitude)
        .fixed(name, 10)
        .pstr16(comment)
        .u16(icon)
        .u8(1)  // Display
        .u32(date)
        .i16(0)  // RotateX10
        .f32(height)
        .i16(0);  // wlayer
}

inline Bytes GtmWayPointStyle(uint8_t border = 0) {
    return Bytes()
        .i32(-11)
        .pstr16("Times New Roman")
        .u8(0)
        .u32(0)
        .u32(400)
        .f32(0)
        .u8(border)
        .u16(0xFFFF)
        .u32(0x0000FFFF)
        .u8(0).u8(0).u8(0).u8(1);
}

inline Bytes GtmTrackPoint(double latitude, double longitude, uint8_t newSegment, float height = 0,
                           uint32_t date = 0) {
    return Bytes().f64(latitude).f64(longitude).u32(date).u8(newSegment).f32(height);
}

inline Bytes GtmTrackStyle(std::string_view name, uint32_t color = 0x00FF0000) {
    return Bytes().pstr16(name).u8(2).u32(color).f32(0).u8(0).i16(0);
}

inline Bytes GtmRoutePoint(std::string_view name, std::string_view routeName, uint8_t newRoute) {
    return Bytes()
        .f64(1.5)
        .f64(2.5)
        .fixed(name, 10)
        .pstr16("")
        .pstr16(routeName)
        .u16(48)
        .u8(1)
        .u8(newRoute)
        .u32(0)
        .i16(0)
        .f32(7)
        .i16(0);
}

// A file with one record or more in every section, names in ASCII so that saving it
// again keeps the waypoint order.
inline Bytes GtmFullFile() {
    GtmCounts n;
    n.images = 1;
    n.waypoints = 2;
    n.wayPointStyles = 1;
    n.trackPoints = 3;
    n.tracks = 2;
    n.routePoints = 2;
    return Bytes()
        .raw(GtmHeader(n, 211, "TrackMaker", "Arial"))
        .raw(GtmGridDatum())
        .raw(GtmImage("map", "scan"))
        .raw(GtmWayPoint(25.0, 121.5, "PEAK      ", "top", 73, 1234.9f, 172800))
        .raw(GtmWayPoint(-33.5, -70.25, "HUT       ", "", 300, -5.7f, 0xFFFFFFFF))
        .raw(GtmWayPointStyle(0x8B))
        .raw(GtmTrackPoint(25.0, 121.0, 1, 10))
        .raw(GtmTrackPoint(25.1, 121.1, 0, 11))
        .raw(GtmTrackPoint(25.2, 121.2, 1, 12))
        .raw(GtmTrackStyle("first"))
        .raw(GtmTrackStyle("second", 0x000000FF))
        .raw(GtmRoutePoint("R1", "way", 1))
        .raw(GtmRoutePoint("R2", "", 0));
}
