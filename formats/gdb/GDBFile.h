// CGDBFile, the Garmin MapSource GDB format (id 104): the MapSource document skeleton
// (formats/mapsource/MapSourceFile.h) over the GDB waypoint and track chunks, whose
// optional values are present only when their flags are set. Optional values that a
// chunk leaves out are 0. Texts are UTF-8 when the chunk's isUtf8 is set (file
// version above 108, and every chunk this program builds), else in the code page the
// person chose; every GDB file written is of version 109.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/FormatIds.h"
#include "core/GPSFile.h"
#include "formats/mapsource/MapSourceFile.h"
#include "formats/mapsource/MapSourceModel.h"
#include "formats/mapsource/MapSourceWayPoint.h"

// The version every GDB file we write carries in its 'D' chunk (UTF-8 texts).
constexpr uint16_t kGDBWriteVersion = 109;
// The 'A' chunk version written with it.
constexpr uint16_t kGDBWriteVersion41 = 613;

// 'W': one waypoint. After Depth: the street address of a waypoint made from an
// address or a point of interest, five bytes, and the instruction of a point a
// calculated route made ("Turn right onto ..."), as MapSource and BaseCamp write them;
// then one URL text up to version 108, and from 109 HasURL, the number of URL texts
// that follow.
class CGDBChunkWayPoint : public CMPSChunk, public MapSourceWayPointFields {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent,
                       const platform::CodePage& page = platform::DefaultCodePage()) const override;
    [[nodiscard]] bool Parse(const RawChunk& raw, uint16_t version, ParseReport& report);
    // Encodes the members in the version-109 layout (HasURL becomes the number of
    // URLs); sets isUtf8. Returns 1.
    int Build();
    bool Utf8() const { return isUtf8 != 0; }
    // The summary record: texts in page, cut to the fields.

    std::string Address;
    std::array<uint8_t, 5> Opaque5{};
    std::string Instruction;
    uint32_t HasURL = 0;  // version 109: the number of URL texts
    // One text (perhaps empty) up to version 108; HasURL of them after it.
    std::vector<std::string> URLs;
    uint16_t Category = 0;
    uint8_t TempatureDefined = 0;
    double Tempature = 0.0;
    uint8_t TimeDefined = 0;
    uint32_t Time = 0;  // seconds since 1970-01-01 UTC
    int isUtf8 = 0;
};

// One decoded GDB track point; values the file leaves out are 0. (The file order is
// Latitude, Longitude, HeightDefined, Height, TimeDefined, Time, DepthDefined, Depth,
// TempatureDefined, Tempature; here the members are grouped by size, so that the
// million points of a large file take 40 bytes each instead of 56.)
struct CGDBTrackPoint {
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    double Height = 0.0;
    double Depth = 0.0;
    double Tempature = 0.0;
    uint32_t Time = 0;
    uint8_t HeightDefined = 0;
    uint8_t TimeDefined = 0;
    uint8_t DepthDefined = 0;
    uint8_t TempatureDefined = 0;
};

// 'T': one track with its points decoded (their length varies with their flags).
class CGDBChunkTrack : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent,
                       const platform::CodePage& page = platform::DefaultCodePage()) const override;
    [[nodiscard]] bool Parse(const RawChunk& raw, uint16_t version, ParseReport& report);
    // Encodes the members in the version-109 layout from points; sets isUtf8. Returns 1.
    int Build();
    bool Utf8() const { return isUtf8 != 0; }

    uint32_t PointCount() const { return static_cast<uint32_t>(points.size()); }

    std::string Name;
    uint8_t ShowOnGPS = 0;
    uint32_t Color = 0;
    std::vector<CGDBTrackPoint> points;
    uint32_t HasURL = 0;
    std::optional<std::string> URL;  // absent when HasURL is 0 in a UTF-8 chunk
    int isUtf8 = 0;
};

// Every GDB file we write names MapSource as the program that wrote it.
inline constexpr char kGDBCreatorOurs[] = "MapSource";
constexpr uint32_t kGDBCreatorMaxBytes = kCreatorMaxBytes;

class CGDBFile;

// What makes a MapSource file a GDB file.
struct GdbFormat {
    using File = CGDBFile;
    using WayPoint = CGDBChunkWayPoint;
    using Track = CGDBChunkTrack;

    static constexpr int32_t kFormatId = kFormatIdGDB;
    static constexpr const char* kExtension = "gdb";
    static constexpr const char* kDescription = "Garmin MapSource GDB 檔";
    static constexpr MapSourceMagic kMagic = {'M', 's', 'R', 'c', 'f', '\0'};
    static constexpr const char* kMagicLine = "MsRcf";
    static constexpr const char* kRootTitle = "GDB file";
    static constexpr bool kHasCreator = true;
    static constexpr const char* kCreator = kGDBCreatorOurs;
    static constexpr uint16_t kWriteVersion = kGDBWriteVersion;
    static constexpr uint16_t kWriteVersion41 = kGDBWriteVersion41;
    // GDB files hold texts of any length.
    static constexpr MapSourceTextLimits kTextLimits{};

    static RouteLayout RouteLayoutOf(uint16_t version) { return GdbRouteLayout(version); }
    [[nodiscard]] static bool ParseWayPoint(const RawChunk& raw, uint16_t version, WayPoint& chunk,
                                            ParseReport& report);
    [[nodiscard]] static bool ParseTrack(const RawChunk& raw, uint16_t version, Track& chunk, ParseReport& report);
    // A chunk of a code-page file (version 108 or below) is written in the
    // version-109 form, texts in UTF-8: the header written makes a file of that version.
    static void WriteWayPoint(ByteSink& out, const WayPoint& chunk, const platform::CodePage& page);
    static void WriteTrack(ByteSink& out, const Track& chunk, const platform::CodePage& page);

    static gps::Waypoint WayPointToModel(const WayPoint& chunk, const platform::CodePage& page);
    static std::unique_ptr<WayPoint> WayPointFromModel(const gps::Waypoint& w, MapSourceModelWriter& writer,
                                                       const std::string* routeOnlyName);
    static gps::Track TrackToModel(const Track& chunk, const platform::CodePage& page);
    static std::unique_ptr<Track> TrackFromModel(std::string name, const gps::Track& track,
                                                 const std::vector<gps::TrackPoint>& points,
                                                 MapSourceModelWriter& writer);
};

extern template class CMapSourceFile<GdbFormat>;

class CGDBFile : public CMapSourceFile<GdbFormat> {};
