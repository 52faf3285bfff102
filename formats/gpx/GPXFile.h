// GPS Exchange (GPX 1.1) files with the Garmin GPX Extensions v3 elements.
//
// Writing: each record writes its own XML lines to the sink as the document is
// streamed out, so that no more than a block of it is ever held in memory.
//
// Reading: not an XML parser. Elements and attributes are found by searching for
// fixed marker texts, first occurrence first, each search starting where the last
// one ended, so reading stays linear in the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/GPSFile.h"
#include "platform/LargeMemory.h"

class ByteSink;

// Bytes of UTF-8 a waypoint's name, comment or description and a track's name keep
// when read from a file.
constexpr size_t kGPXTextLimit = 127;
// A point's time text: 31 characters and the zero byte.
constexpr size_t kGPXTimeField = 32;

// Namespaces and schema locations written in the document head.
inline constexpr char kGPXNamespace[] = "http://www.topografix.com/GPX/1/1";
inline constexpr char kGPXSchemaLocation[] = "http://www.topografix.com/GPX/1/1/gpx.xsd";
inline constexpr char kXmlSchemaInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char kGarminExtensionsNamespace[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
inline constexpr char kGarminExtensionsSchemaLocation[] = "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd";

struct GPXTrackPoint {
    double Latitude;   // degrees
    double Longitude;  // degrees
    double Height;     // metres (the ele element)
    char Time[kGPXTimeField];  // zero-terminated, as the file spells it
};

// What the reader takes from the document head. The import leaves it empty and
// Save does not write it.
class CGPXHeader {
public:
    virtual ~CGPXHeader();

    std::string Creator;
    std::string Time;  // the metadata's time element, as it stands
    double MaxLat = 0;
    double MaxLon = 0;
    double MinLat = 0;
    double MinLon = 0;
};

class CGPXTagWayPoint {
public:
    virtual ~CGPXTagWayPoint();

    // Reads the bytes between "<wpt" and "</wpt>" (attributes and children). Returns 0
    // when the waypoint has no name element.
    int Read(std::string_view chunk);
    // Writes the waypoint's XML lines (CR LF ended) and a blank line.
    void Write(ByteSink& out) const;

    double Latitude = 0;   // degrees, north positive
    double Longitude = 0;  // degrees, east positive
    double Height = 0;     // metres (the ele element)
    std::string Name;
    std::string Comment;  // read only, never written
    std::string Description;
    std::string Symbol;
    std::string DisplayMode;
};

class CGPXTagTrack {
public:
    virtual ~CGPXTagTrack();

    // Reads the bytes between "<trk>" and "</trk>": name, colour and the points of
    // the first segment. Returns 0 without a name or a trkseg element, or when
    // memory runs out.
    int Read(std::string_view chunk);
    // Makes a zero-filled array of count points; 0 when memory runs out.
    int AllocPoints(uint32_t count);
    // Writes the track's XML lines, its points and a blank line.
    void Write(ByteSink& out) const;

    std::string Name;
    std::string DisplayColor;
    uint32_t Points = 0;  // entries of pointList
    std::unique_ptr<GPXTrackPoint[], platform::LargeBlockDeleter> pointList;
};

class CGPXWayPoint {
public:
    virtual ~CGPXWayPoint();
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<std::unique_ptr<CGPXTagWayPoint>> records;
};

class CGPXTrack {
public:
    virtual ~CGPXTrack();
    int32_t Count() const { return static_cast<int32_t>(records.size()); }

    std::vector<std::unique_ptr<CGPXTagTrack>> records;
};

class CGPXFile : public CGPSFile {
public:
    CGPXFile();
    ~CGPXFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int GetWayPoints(GPSWayPointInfo* records) const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int GetTracks(GPSTrackInfo* records) const override;
    // Accepts GDB objects only.
    int ImportFrom(const CGPSFile& source) override;
    int CanImportFrom(const CGPSFile& source) const override;
    // Head, waypoints, tracks and tail.
    bool Serialize(ByteSink& out) const override;

    CGPXWayPoint wayPoints;
    CGPXTrack tracks;
    CGPXHeader header;
};

// Finds the first startMarker at or after startPosition and the first endMarker
// after it; text becomes the bytes between them. The source ends at its first zero
// byte. On success returns 1 and, when asked, sets *endPosition just past the end
// marker; on failure returns 0 and changes neither output.
int ExtractBetween(std::string_view source, const char* startMarker, const char* endMarker, std::string& text,
                   std::ptrdiff_t startPosition, std::ptrdiff_t* endPosition = nullptr);
// The same search from the start of source, for text: ill-formed UTF-8 in what is
// found comes back as U+FFFD, and the text keeps at most kGPXTextLimit bytes, cut at
// a character boundary.
int ExtractUtf8Text(std::string_view source, const char* startMarker, const char* endMarker, std::string& text);

// The mappings of the GDB import: the GPX symbol name of a MapSource symbol code,
// the display colour of a MapSource track colour index, and the UTC time text of
// seconds since 1970 ("0-00-00T..." from the year 2100 on).
const char* GPXSymbolText(uint16_t icon);
const char* GPXColorText(uint32_t color);
void GPXTimeText(uint32_t seconds, char (&out)[kGPXTimeField]);
