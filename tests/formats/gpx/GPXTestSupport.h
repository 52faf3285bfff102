// Fixtures of the GPX tests: GDB file images built from readable pieces, and a
// real XML parser (libxml2) that checks what we write and reads it back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "support/Bytes.h"

namespace gpxtest {

struct GdbWayPoint {
    std::string name;
    int32_t latitude = 0;
    int32_t longitude = 0;
    std::optional<double> height;  // absent: HeightDefined 0
    std::string description;
    uint32_t display = 1;
    uint16_t icon = 18;
};

struct GdbPoint {
    int32_t latitude = 0;
    int32_t longitude = 0;
    std::optional<double> height;
    std::optional<uint32_t> time;
};

struct GdbTrack {
    std::string name;
    uint32_t color = 0;
    std::vector<GdbPoint> points;
};

// Magic, 'D' chunk of the version, 'A' chunk and the "MapSource" tag.
Bytes GdbHead(uint16_t version = 109);
Bytes GdbWayPointChunk(const GdbWayPoint& wayPoint, uint16_t version = 109);
Bytes GdbTrackChunk(const GdbTrack& track, uint16_t version = 109);
Bytes GdbImage(const std::vector<GdbWayPoint>& wayPoints, const std::vector<GdbTrack>& tracks,
               uint16_t version = 109);
// The GDB object of an image; fails the test when it does not load.
std::unique_ptr<CGDBFile> GdbObject(const std::vector<uint8_t>& image);

// A GPX object imported from the GDB object of the image.
std::unique_ptr<CGPXFile> ImportGdb(const std::vector<uint8_t>& image);
// Saves file to a temporary file and returns the bytes written (empty on failure).
std::string SavedText(const CGPXFile& file);

// Empty when text is a well-formed, namespace-well-formed XML document; otherwise
// what the parser objected to.
std::string XmlProblems(const std::string& text);

// What a namespace-aware XML parser finds in a GPX document of ours: entities
// decoded, elements matched by namespace and local name.
struct ParsedWayPoint {
    std::string lat, lon, ele, name, desc, sym, displayMode;
};
struct ParsedPoint {
    std::string lat, lon, ele, time;
};
struct ParsedTrack {
    std::string name, displayColor;
    size_t segments = 0;
    std::vector<ParsedPoint> points;
};
struct ParsedGpx {
    bool parsed = false;
    std::string rootNamespace, creator, version, schemaLocation;
    std::vector<ParsedWayPoint> wayPoints;
    std::vector<ParsedTrack> tracks;
};
ParsedGpx ParseWithLibxml(const std::string& text);

// What Parse makes of a document: the object, if any, and the report.
struct ParsedFile {
    std::unique_ptr<CGPXFile> file;
    ParseReport report;
};
ParsedFile ParseGpx(const std::string& text);

// Everything a GPX object holds, one line per record and point, for comparing what
// the reader took with what a fixture holds. Absent values and empty texts are left
// out:
//   head creator="Tester" time="2009-07-04T06:30:00Z" bounds=21.9,120,25.3,122
//   wpt "A&B" 25.05,121.5 ele=12.5 time=2009-07-04T06:30:00Z cmt="c" desc="d" sym="Park" mode="SymbolOnly"
//   rte "R"
//     rtept "P" 1,2 ele=3
//   trk "T" color="Red" segments=2+1
//     pt 25.1,121.1 ele=10 time=2009-07-04T06:30:00Z
std::string Summary(const CGPXFile& file);

// The head Save writes, CR LF ended, and the tail.
std::string ExpectedHead();
inline constexpr char kTail[] = "</gpx>\r\n";

}  // namespace gpxtest
