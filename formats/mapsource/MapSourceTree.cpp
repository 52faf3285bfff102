#include "formats/mapsource/MapSourceTree.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/GPSFile.h"
#include "core/Units.h"
#include "formats/mapsource/MapSourceHeader.h"
#include "formats/mapsource/MapSourceMap.h"
#include "formats/mapsource/MapSourceRoute.h"
#include "formats/mapsource/MapSourceText.h"

namespace {

constexpr int kHeader44VersionDivisor = 16;
constexpr int kHeader41VersionDivisor = 100;
// Below this a coordinate shows as 0 rather than "-0.00000".
constexpr double kShownZero = 0.000005;

double ShownDegrees(int32_t units) {
    double degrees = UnitsToDegrees(units);
    return std::fabs(degrees) < kShownZero ? 0.0 : degrees;
}

}  // namespace

std::string FormatTreeLine(const platform::CodePage& page, size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.assign(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    // A line is a C string: a zero byte printed into it ends it there.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text.substr(0, platform::CodePageFitLength(text, page, bufferSize - 1));
}

std::string WayPointChunkTitle(const platform::CodePage& page, uint32_t size, uint8_t id, const std::string& name,
                               double height) {
    if (IsUnknownHeight(height)) {
        return FormatTreeLine(page, kShortLineBuffer, "WayPoint size=%d, ID=%d (%s, ???m)", static_cast<int>(size), id,
                              name.c_str());
    }
    return FormatTreeLine(page, kShortLineBuffer, "WayPoint size=%d, ID=%d (%s, %dm)", static_cast<int>(size), id,
                          name.c_str(), WholeMetres(height));
}

std::string TrackChunkTitle(const platform::CodePage& page, uint32_t size, uint8_t id, const std::string& name,
                            uint32_t points) {
    return FormatTreeLine(page, kShortLineBuffer, "Track size=%d, ID=%d (%s, %d points)", static_cast<int>(size), id,
                          name.c_str(), static_cast<int>(points));
}

void AddOpaque4Line(ITreeView& tree, TreeItem node, uint32_t opaque4) {
    uint8_t bytes[4] = {static_cast<uint8_t>(opaque4), static_cast<uint8_t>(opaque4 >> 8),
                        static_cast<uint8_t>(opaque4 >> 16), static_cast<uint8_t>(opaque4 >> 24)};
    AddDumpLine(tree, node, "???", bytes, sizeof bytes);
}

TreeItem AddStoredTextLine(ITreeView& tree, TreeItem node, const char* label, const std::string& text, bool utf8,
                           const platform::CodePage& page) {
    // UTF-8 text is shown in page within a line buffer of its own, as it always has
    // been; text held in the code page as it stands.
    if (!utf8) return AddRawTextLine(tree, node, label, text.c_str());
    std::string shown = MapSourceShownText(text, utf8, page, kShortLineBuffer - 1);
    return AddRawTextLine(tree, node, label, shown.c_str());
}

void AddSymbolAndPlaceLines(ITreeView& tree, TreeItem node, const MapSourceWayPointFields& w, bool utf8,
                            const platform::CodePage& page) {
    AddIconLine(tree, node, w.Icon);
    uint8_t iconHigh[2] = {static_cast<uint8_t>(w.IconHigh), static_cast<uint8_t>(w.IconHigh >> 8)};
    AddDumpLine(tree, node, "???", iconHigh, sizeof iconHigh);
    AddStoredTextLine(tree, node, "City", w.City, utf8, page);
    AddStoredTextLine(tree, node, "State", w.State, utf8, page);
    AddStoredTextLine(tree, node, "Facility", w.Facility, utf8, page);
    AddDumpLine(tree, node, "???", &w.Opaque1, 1);
}

void AddTrackPointGroups(ITreeView& tree, TreeItem node, uint32_t count,
                         const std::function<void(ITreeView& tree, TreeItem group, uint32_t index)>& addPoint) {
    for (uint32_t first = 0; first < count; first += kTrackPointsPerGroup) {
        uint32_t end = count - first < kTrackPointsPerGroup ? count : first + kTrackPointsPerGroup;
        char title[64];
        std::snprintf(title, sizeof title, "Points %u-%u", first + 1, end);
        tree.InsertLazyItem(node, title, [first, end, addPoint](ITreeView& t, TreeItem group) {
            for (uint32_t i = first; i < end; ++i) addPoint(t, group, i);
        });
    }
}

// ---- shared chunk nodes ------------------------------------------------------------

TreeItem CMPSChunkHeader44::AddToTree(ITreeView& tree, TreeItem parent, const platform::CodePage&) const {
    std::string title = FormatTreeLine(platform::DefaultCodePage(), kShortLineBuffer, "Header1 size=%d, ID=%d",
                                       static_cast<int>(size), id);
    TreeItem node = tree.InsertLazyItem(parent, title, [this](ITreeView& t, TreeItem item) {
        AddFormattedLine(t, item, kShortLineBuffer, "Version = %d.%d", Version / kHeader44VersionDivisor,
                         Version % kHeader44VersionDivisor);
    });
    tree.Expand(node);
    return node;
}

TreeItem CMPSChunkHeader41::AddToTree(ITreeView& tree, TreeItem parent, const platform::CodePage&) const {
    std::string title = FormatTreeLine(platform::DefaultCodePage(), kShortLineBuffer, "Header2 size=%d, ID=%d",
                                       static_cast<int>(size), id);
    TreeItem node = tree.InsertLazyItem(parent, title, [this](ITreeView& t, TreeItem item) {
        AddFormattedLine(t, item, kShortLineBuffer, "Version = %d.%d", Version / kHeader41VersionDivisor,
                         Version % kHeader41VersionDivisor);
        for (const auto* text : {&HeaderText1, &HeaderText2, &HeaderText3}) {
            if (*text) AddFormattedLine(t, item, kShortLineBuffer, "%s", (*text)->c_str());
        }
    });
    tree.Expand(node);
    return node;
}

TreeItem CMapSourceHeader::AddToTree(ITreeView& tree, TreeItem parent, const char* magicLine,
                                     bool withCreator) const {
    TreeItem node = tree.InsertLazyItem(parent, "Header part", [this, magicLine, withCreator](ITreeView& t, TreeItem item) {
        t.InsertItem(item, magicLine);
        header44.AddToTree(t, item);
        header41.AddToTree(t, item);
        if (withCreator) t.InsertItem(item, Creator);
    });
    tree.Expand(node);
    return node;
}

TreeItem CMPSChunkRoute::AddToTree(ITreeView& tree, TreeItem parent, const platform::CodePage& page) const {
    std::string name = MapSourceShownText(Name, isUtf8, page, kShortLineBuffer - 1);
    std::string title = opaque ? FormatTreeLine(page, kShortLineBuffer, "Route size=%d, ID=%d (%s, layout not read)",
                                                static_cast<int>(size), id, name.c_str())
                               : FormatTreeLine(page, kShortLineBuffer, "Route size=%d, ID=%d (%s, %d points)",
                                                static_cast<int>(size), id, name.c_str(), static_cast<int>(Points.size()));
    return tree.InsertLazyItem(parent, title, [this, &page](ITreeView& t, TreeItem node) {
        AddStoredTextLine(t, node, "Name", Name, isUtf8, page);
        if (opaque) {
            t.InsertItem(node, FormatTreeLine(page, kShortLineBuffer, "%d bytes in a layout not read, kept as they are",
                                              static_cast<int>(body.size())));
        }
        for (size_t i = 0; i < Points.size(); ++i) {
            const CMapSourceRoutePoint& point = Points[i];
            std::string pointName = MapSourceShownText(point.Name, isUtf8, page, kShortLineBuffer - 1);
            unsigned legPoints = static_cast<unsigned>(LegPointCountOf(point));
            std::optional<RoutePointPosition> position = RoutePointPositionOf(*this, i);
            if (position) {
                t.InsertItem(node, FormatTreeLine(page, kShortLineBuffer, "Point %d = %s (%.5f, %.5f), %u leg points",
                                                  static_cast<int>(i + 1), pointName.c_str(),
                                                  ShownDegrees(position->latitude), ShownDegrees(position->longitude),
                                                  legPoints));
            } else {
                t.InsertItem(node, FormatTreeLine(page, kShortLineBuffer, "Point %d = %s, %u leg points",
                                                  static_cast<int>(i + 1), pointName.c_str(), legPoints));
            }
        }
    });
}

TreeItem CMPSChunkMap::AddToTree(ITreeView& tree, TreeItem parent, const platform::CodePage& page) const {
    std::string name = MapSourceShownText(Name, isUtf8, page, kShortLineBuffer - 1);
    std::string title = FormatTreeLine(page, kShortLineBuffer, "Map size=%d, ID=%d (%s)", static_cast<int>(size), id,
                                       name.c_str());
    return tree.InsertLazyItem(parent, title, [this, &page](ITreeView& t, TreeItem node) {
        AddDumpLine(t, node, "???", OpaqueHead8.data(), OpaqueHead8.size());
        AddStoredTextLine(t, node, "Topo", Topo, isUtf8, page);
        AddStoredTextLine(t, node, "Name", Name, isUtf8, page);
        AddStoredTextLine(t, node, "Region", Region, isUtf8, page);
        AddDumpLine(t, node, "???", OpaqueTail8.data(), OpaqueTail8.size());
    });
}
