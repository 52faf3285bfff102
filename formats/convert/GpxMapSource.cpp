#include "formats/convert/GpxMapSource.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "core/SymbolTables.h"
#include "core/Units.h"
#include "formats/gpx/GPXFile.h"

namespace {

struct SymbolTextRow {
    uint16_t code;  // MapSource symbol code
    const char* text;
};

// The GPX symbol names written for MapSource symbol codes; every other code is
// written as kDefaultSymbol.
constexpr SymbolTextRow kSymbolTexts[] = {
    {28, "Navaid, Red"},
    {46, "Park"},
    {48, "Scenic Area"},
    {69, "City (Small)"},
    {70, "City (Medium)"},
    {85, "School"},
    {106, "Summit"},
};
constexpr char kDefaultSymbol[] = "City (Small)";

// Further names that Garmin's programs write in GPX files, read besides the ones
// above. The MapSource codes are those of the same symbols in the MapSource table.
constexpr SymbolTextRow kReadSymbolTexts[] = {
    {0, "Anchor"},
    {1, "Bell"},
    {2, "Diamond, Green"},
    {3, "Diamond, Red"},
    {6, "Bank"},
    {7, "Fishing Area"},
    {8, "Gas Station"},
    {9, "Horn"},
    {10, "Residence"},
    {11, "Restaurant"},
    {12, "Light"},
    {13, "Bar"},
    {14, "Skull and Crossbones"},
    {15, "Square, Green"},
    {16, "Square, Red"},
    {18, "Waypoint"},
    {19, "Shipwreck"},
    {20, "Man Overboard"},
    {37, "Boat Ramp"},
    {38, "Campground"},
    {39, "Restroom"},
    {40, "Shower"},
    {41, "Drinking Water"},
    {42, "Telephone"},
    {43, "Medical Facility"},
    {44, "Information"},
    {45, "Parking Area"},
    {47, "Picnic Area"},
    {49, "Skiing Area"},
    {50, "Swimming Area"},
    {51, "Dam"},
    {53, "Danger Area"},
    {55, "Ball Park"},
    {56, "Car"},
    {57, "Hunting Area"},
    {58, "Shopping Center"},
    {59, "Lodging"},
    {60, "Mine"},
    {61, "Trail Head"},
    {62, "Truck Stop"},
    {68, "Golf Course"},
    {71, "City (Large)"},
    {72, "City (Capitol)"},
    {73, "Amusement Park"},
    {74, "Bowling"},
    {75, "Car Rental"},
    {76, "Car Repair"},
    {77, "Fast Food"},
    {78, "Fitness Center"},
    {79, "Movie Theater"},
    {80, "Museum"},
    {81, "Pharmacy"},
    {82, "Pizza"},
    {83, "Post Office"},
    {84, "RV Park"},
    {86, "Stadium"},
    {87, "Department Store"},
    {88, "Zoo"},
    {89, "Convenience Store"},
    {90, "Live Theater"},
    {93, "Bridge"},
    {94, "Building"},
    {95, "Cemetery"},
    {96, "Church"},
    {98, "Crossing"},
    {99, "Ghost Town"},
    {100, "Levee"},
    {101, "Military"},
    {102, "Oil Field"},
    {103, "Tunnel"},
    {104, "Beach"},
    {105, "Forest"},
    {107, "Airport"},
    {108, "Heliport"},
    {109, "Private Field"},
    {110, "Soft Field"},
    {111, "Tall Tower"},
    {112, "Short Tower"},
    {113, "Glider Area"},
    {114, "Ultralight Area"},
    {115, "Parachute Area"},
    {116, "Seaplane Base"},
    {117, "Geocache"},
    {118, "Geocache Found"},
    {140, "Flag, Red"},
    {141, "Flag, Blue"},
    {142, "Flag, Green"},
    {143, "Pin, Red"},
    {144, "Pin, Blue"},
    {145, "Pin, Green"},
    {146, "Block, Red"},
    {147, "Block, Blue"},
    {148, "Block, Green"},
    {149, "Bike Trail"},
    {151, "Police Station"},
    {152, "Ski Resort"},
    {153, "Ice Skating"},
    {154, "Wrecker"},
    {165, "Circle, Red"},
    {166, "Circle, Green"},
    {167, "Circle, Blue"},
    {168, "Diamond, Blue"},
    {169, "Oval, Red"},
    {170, "Oval, Green"},
    {171, "Oval, Blue"},
    {172, "Rectangle, Red"},
    {173, "Rectangle, Green"},
    {174, "Rectangle, Blue"},
    {175, "Square, Blue"},
    {218, "Triangle, Blue"},
    {219, "Triangle, Green"},
    {220, "Triangle, Red"},
};

struct ColorTextRow {
    uint32_t index;  // MapSource track colour index
    const char* text;
};

constexpr ColorTextRow kColorTexts[] = {
    {0, "White"},
    {2, "DarkRed"},
    {3, "DarkGreen"},
    {5, "DarkBlue"},
    {6, "DarkMagenta"},
    {7, "DarkCyan"},
    {10, "Red"},
    {14, "Magenta"},
    {15, "Cyan"},
};
constexpr char kDefaultColor[] = "Cyan";

struct DisplayTextRow {
    uint32_t display;  // MapSource display mode
    const char* text;
};

constexpr DisplayTextRow kDisplayTexts[] = {
    {0, "SymbolOnly"},
    {1, "SymbolAndName"},
    {2, "SymbolAndDescription"},
};
constexpr uint32_t kDefaultDisplay = 1;

// Letter case is not part of a name: programs write "Flag, blue" and "Flag, Blue".
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

template <typename Row, size_t N>
const Row* FindText(const Row (&rows)[N], std::string_view text) {
    for (const Row& row : rows) {
        if (SameName(row.text, text)) return &row;
    }
    return nullptr;
}

std::optional<double> HeightFromGpx(double height) {
    if (std::isnan(height)) return std::nullopt;
    return height;
}

MapSourcePointFromGpx PointFromGpx(double latitude, double longitude, double height, int64_t time) {
    return {DegreesToUnits(latitude), DegreesToUnits(longitude), HeightFromGpx(height), MapSourceTimeFromGpx(time)};
}

}  // namespace

const char* GPXSymbolText(uint16_t icon) {
    for (const SymbolTextRow& row : kSymbolTexts) {
        if (row.code == icon) return row.text;
    }
    return kDefaultSymbol;
}

const char* GPXColorText(uint32_t color) {
    for (const ColorTextRow& row : kColorTexts) {
        if (row.index == color) return row.text;
    }
    return kDefaultColor;
}

uint16_t MapSourceSymbolFromGpx(std::string_view name) {
    if (const SymbolTextRow* row = FindText(kSymbolTexts, name)) return row->code;
    if (const SymbolTextRow* row = FindText(kReadSymbolTexts, name)) return row->code;
    // A document that names its symbols as the MapSource table does (in UTF-8).
    for (size_t i = 0; i < kMapSourceSymbols.size; ++i) {
        const SymbolRow& row = kMapSourceSymbols.rows[i];
        if (name == row.name) return row.columns[kMapSourceCodeColumn];
    }
    return kPlainWaypointSymbol;
}

uint32_t MapSourceColorFromGpx(std::string_view color) {
    const ColorTextRow* row = FindText(kColorTexts, color);
    return row ? row->index : 0;
}

uint32_t MapSourceDisplayFromGpx(std::string_view mode) {
    const DisplayTextRow* row = FindText(kDisplayTexts, mode);
    return row ? row->display : kDefaultDisplay;
}

std::optional<uint32_t> MapSourceTimeFromGpx(int64_t time) {
    // Both count seconds from 1970-01-01 UTC.
    if (time == kGPXNoTime || time < 0 || time >= int64_t{0xFFFFFFFF}) return std::nullopt;
    return static_cast<uint32_t>(time);
}

std::string SegmentTrackName(const std::string& trackName, uint32_t segment) {
    if (segment == 0) return trackName;
    return trackName + " (" + std::to_string(segment + 1) + ")";
}

size_t TrackCountFromGpx(const CGPXFile& gpx) {
    size_t count = gpx.routes.records.size();
    for (const auto& track : gpx.tracks.records) count += track->SegmentCount() ? track->SegmentCount() : 1;
    return count;
}

bool ForEachTrackFromGpx(const CGPXFile& gpx,
                         const std::function<bool(const std::string& name, uint32_t color,
                                                  std::span<const MapSourcePointFromGpx> points)>& add) {
    std::vector<MapSourcePointFromGpx> points;
    for (const auto& track : gpx.tracks.records) {
        uint32_t color = MapSourceColorFromGpx(track->DisplayColor);
        if (track->SegmentCount() == 0 && !add(track->Name, color, {})) return false;
        for (uint32_t k = 0; k < track->SegmentCount(); ++k) {
            std::span<const GPXTrackPoint> segment = track->Segment(k);
            points.clear();
            points.reserve(segment.size());
            for (const GPXTrackPoint& p : segment) points.push_back(PointFromGpx(p.Latitude, p.Longitude, p.Height, p.Time));
            if (!add(SegmentTrackName(track->Name, k), color, points)) return false;
        }
    }
    // A planned route reaches the target as a track of its points rather than not at
    // all: neither MapSource format here writes routes.
    for (const auto& route : gpx.routes.records) {
        points.clear();
        points.reserve(route->points.size());
        for (const CGPXTagWayPoint& p : route->points) points.push_back(PointFromGpx(p.Latitude, p.Longitude, p.Height, p.Time));
        if (!add(route->Name, 0, points)) return false;
    }
    return true;
}
