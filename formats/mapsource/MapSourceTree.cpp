#include "formats/mapsource/MapSourceTree.h"

#include "core/GPSFile.h"
#include "core/TextFields.h"
#include "formats/mapsource/MapSourceHeaderChunks.h"
#include "formats/mapsource/MapSourceRouteMap.h"

namespace {

constexpr int kHeader44VersionDivisor = 16;
constexpr int kHeader41VersionDivisor = 100;

}  // namespace

TreeItem AddPartNode(ITreeView& tree, TreeItem parent, const char* partTitle, const char* countLabel,
                     uint32_t count) {
    TreeItem node = tree.InsertItem(parent, partTitle);
    AddNumberLine(tree, node, countLabel, count);
    return node;
}

TreeItem AddWayPointChunkTitle(ITreeView& tree, TreeItem parent, uint32_t size, uint8_t id, const char* name,
                               double height) {
    if (IsUnknownHeight(height)) {
        return AddFormattedLine(tree, parent, kShortLineBuffer, "WayPoint size=%d, ID=%d (%s, ???m)",
                                static_cast<int>(size), id, name);
    }
    return AddFormattedLine(tree, parent, kShortLineBuffer, "WayPoint size=%d, ID=%d (%s, %dm)",
                            static_cast<int>(size), id, name, WholeMetres(height));
}

TreeItem AddTrackChunkTitle(ITreeView& tree, TreeItem parent, uint32_t size, uint8_t id, const char* name,
                            uint32_t points) {
    return AddFormattedLine(tree, parent, kShortLineBuffer, "Track size=%d, ID=%d (%s, %d points)",
                            static_cast<int>(size), id, name, static_cast<int>(points));
}

void AddOpaque4Line(ITreeView& tree, TreeItem node, uint32_t opaque4) {
    uint8_t bytes[4] = {static_cast<uint8_t>(opaque4), static_cast<uint8_t>(opaque4 >> 8),
                        static_cast<uint8_t>(opaque4 >> 16), static_cast<uint8_t>(opaque4 >> 24)};
    AddDumpLine(tree, node, "???", bytes, sizeof bytes);
}

void AddIconHighLine(ITreeView& tree, TreeItem node, uint16_t iconHigh) {
    uint8_t bytes[2] = {static_cast<uint8_t>(iconHigh), static_cast<uint8_t>(iconHigh >> 8)};
    AddDumpLine(tree, node, "???", bytes, sizeof bytes);
}

// ---- shared chunk nodes ------------------------------------------------------------

TreeItem CMPSChunkHeader44::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = AddFormattedLine(tree, parent, kShortLineBuffer, "Header1 size=%d, ID=%d",
                                     static_cast<int>(size), id);
    AddFormattedLine(tree, node, kShortLineBuffer, "Version = %d.%d", Version / kHeader44VersionDivisor,
                     Version % kHeader44VersionDivisor);
    tree.Expand(node);
    return node;
}

TreeItem CMPSChunkHeader41::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = AddFormattedLine(tree, parent, kShortLineBuffer, "Header2 size=%d, ID=%d",
                                     static_cast<int>(size), id);
    AddFormattedLine(tree, node, kShortLineBuffer, "Version = %d.%d", Version / kHeader41VersionDivisor,
                     Version % kHeader41VersionDivisor);
    for (const auto* text : {&HeaderText1, &HeaderText2, &HeaderText3}) {
        if (*text) AddFormattedLine(tree, node, kShortLineBuffer, "%s", (*text)->c_str());
    }
    tree.Expand(node);
    return node;
}

TreeItem CMPSChunkRoute::AddToTree(ITreeView& tree, TreeItem parent) const {
    std::string shown = isUtf8 ? Utf8ToAnsi(Name.c_str(), kShortLineBuffer) : Name;
    TreeItem node = AddFormattedLine(tree, parent, kShortLineBuffer, "Route size=%d, ID=%d (%s, %d points)",
                                     static_cast<int>(size), id, shown.c_str(), 1);
    AddTextLine(tree, node, "Name", Name.c_str(), isUtf8);
    AddDumpLine(tree, node, "???", Opaque62.data(), Opaque62.size());
    return node;
}

TreeItem CMPSChunkMap::AddToTree(ITreeView& tree, TreeItem parent) const {
    std::string shown = isUtf8 ? Utf8ToAnsi(Name.c_str(), kShortLineBuffer) : Name;
    TreeItem node = AddFormattedLine(tree, parent, kShortLineBuffer, "Map size=%d, ID=%d (%s)",
                                     static_cast<int>(size), id, shown.c_str());
    AddDumpLine(tree, node, "???", OpaqueHead8.data(), OpaqueHead8.size());
    AddTextLine(tree, node, "Topo", Topo.c_str(), isUtf8);
    AddTextLine(tree, node, "Name", Name.c_str(), isUtf8);
    AddTextLine(tree, node, "Region", Region.c_str(), isUtf8);
    AddDumpLine(tree, node, "???", OpaqueTail8.data(), OpaqueTail8.size());
    return node;
}

TreeItem CMPSRoute::AddToTree(ITreeView& tree, TreeItem parent) const {
    return AddPartToTree(tree, parent, "Route part", "Total Routes", chunks);
}

TreeItem CMPSMap::AddToTree(ITreeView& tree, TreeItem parent) const {
    return AddPartToTree(tree, parent, "Map part", "Total Maps", chunks);
}
