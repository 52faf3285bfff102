// The import from a MapSource GDB object: waypoints and tracks mapped onto GPX
// records.
#include <cmath>
#include <cstring>
#include <new>

#include "core/FormatIds.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "platform/CodePage.h"

namespace {

constexpr double kDegreesPerUnit = 360.0 / 4294967295.0;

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

constexpr char kDisplaySymbolOnly[] = "SymbolOnly";
constexpr char kDisplaySymbolAndName[] = "SymbolAndName";

double UnitsToDegrees(int32_t units) { return static_cast<double>(units) * kDegreesPerUnit; }

// A stored height, or none when it is not set: the flag is clear, the value is one
// of the Garmin unknown-height markers, or it is no number at all (which no schema
// reader would accept as an elevation). The writer writes none as 0.
double HeightOrNone(uint8_t heightDefined, double height) {
    if (!heightDefined || IsUnknownHeight(height) || !std::isfinite(height)) return kGPXNoHeight;
    return height;
}

// GDB texts are UTF-8 in files above version 108 and in every chunk we build; older
// files hold code page 950, which must not reach a document declared UTF-8.
std::string TextAsUtf8(const std::string& text, int isUtf8) {
    return isUtf8 ? text : platform::Cp950ToUtf8(text);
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

int CGPXFile::ImportFrom(const CGPSFile& source) {
    if (source.formatId != kFormatIdGDB) return 0;
    const auto* gdb = dynamic_cast<const CGDBFile*>(&source);
    if (!gdb) return 0;

    const auto& gdbWayPoints = gdb->WayPointList().chunks;
    wayPoints.records.reserve(gdbWayPoints.size());
    for (const auto& chunk : gdbWayPoints) {
        std::unique_ptr<CGPXTagWayPoint> record(new (std::nothrow) CGPXTagWayPoint);
        if (!record) return 0;
        record->Name = TextAsUtf8(chunk->Name, chunk->isUtf8);
        record->Latitude = UnitsToDegrees(chunk->Latitude);
        record->Longitude = UnitsToDegrees(chunk->Longitude);
        record->Height = HeightOrNone(chunk->HeightDefined, chunk->Height);
        record->Description = TextAsUtf8(chunk->Description, chunk->isUtf8);
        record->DisplayMode = chunk->Display == 0 ? kDisplaySymbolOnly : kDisplaySymbolAndName;
        record->Symbol = GPXSymbolText(chunk->Icon);
        wayPoints.records.push_back(std::move(record));
    }

    const auto& gdbTracks = gdb->TrackList().chunks;
    tracks.records.reserve(gdbTracks.size());
    for (const auto& chunk : gdbTracks) {
        std::unique_ptr<CGPXTagTrack> record(new (std::nothrow) CGPXTagTrack);
        if (!record) return 0;
        record->Name = TextAsUtf8(chunk->Name, chunk->isUtf8);
        record->DisplayColor = GPXColorText(chunk->Color);
        if (!record->AllocPoints(chunk->PointCount())) return 0;
        for (uint32_t k = 0; k < record->Points; ++k) {
            const CGDBTrackPoint& from = chunk->points[k];
            GPXTrackPoint& to = record->pointList[k];
            to.Latitude = UnitsToDegrees(from.Latitude);
            to.Longitude = UnitsToDegrees(from.Longitude);
            to.Height = HeightOrNone(from.HeightDefined, from.Height);
            // Taken whatever TimeDefined says: a point without a time gets the epoch.
            to.Time = from.Time;
        }
        tracks.records.push_back(std::move(record));
    }
    return 1;
}
