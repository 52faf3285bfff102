// The inspection tree of MPS objects, and the nodes GDB shares: header chunks,
// routes, maps and the part nodes.
#include <climits>
#include <cmath>

#include "core/FormatIds.h"
#include "core/GPSFile.h"
#include "core/TextFields.h"
#include "core/TreeLines.h"
#include "formats/mps/MPSFile.h"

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

// ---- MPS nodes ---------------------------------------------------------------------

TreeItem CMPSChunkWayPoint::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = AddWayPointChunkTitle(tree, parent, size, id, Name.c_str(), Height);
    AddRawTextLine(tree, node, "Name", Name.c_str());
    AddOpaque4Line(tree, node, Opaque4);
    AddRawTextLine(tree, node, "???string", OpaqueText1.c_str());
    AddDumpLine(tree, node, "???", Opaque22.data(), Opaque22.size());
    AddCoordinateLine(tree, node, "Latitude", Latitude);
    AddCoordinateLine(tree, node, "Longitude", Longitude);
    AddNumberLine(tree, node, "HeightDefined", HeightDefined);
    AddFloatLine(tree, node, static_cast<float>(Height), "Height");
    AddRawTextLine(tree, node, "Description", Description.c_str());
    AddNumberLine(tree, node, "WarningDefined", WarningDefined);
    AddFloatLine(tree, node, static_cast<float>(Warning), "Warning");
    AddNumberLine(tree, node, "Display", Display);
    AddNumberLine(tree, node, "Color", Color);
    AddSymbolAndPlaceLines(tree, node, *this, false);
    AddNumberLine(tree, node, "DepthDefined", DepthDefined);
    AddFloatLine(tree, node, static_cast<float>(Depth), "Depth");
    AddDumpLine(tree, node, "???", Opaque7.data(), Opaque7.size());
    return node;
}

TreeItem CMPSChunkTrack::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = AddTrackChunkTitle(tree, parent, size, id, Name.c_str(), Points);
    AddRawTextLine(tree, node, "Name", Name.c_str());
    AddNumberLine(tree, node, "ShowOnGPS", ShowOnGPS);
    AddNumberLine(tree, node, "Color", Color);
    AddNumberLine(tree, node, "Points", Points);
    for (uint32_t i = 0; i < Points; ++i) {
        CMPSTrackPoint point = Point(i);
        TreeItem pointNode = AddFormattedLine(tree, node, kShortLineBuffer, "Point %d", static_cast<int>(i + 1));
        AddCoordinateLine(tree, pointNode, "Latitude", point.Latitude);
        AddCoordinateLine(tree, pointNode, "Longitude", point.Longitude);
        AddNumberLine(tree, pointNode, "HeightDefined", point.HeightDefined);
        AddFloatLine(tree, pointNode, static_cast<float>(point.Height), "Height");
        AddNumberLine(tree, pointNode, "TimeDefined", point.TimeDefined);
        AddTimeLine(tree, pointNode, "Time", point.Time, kFormatIdMPS);
        AddDumpLine(tree, pointNode, "???", point.Opaque9.data(), point.Opaque9.size());
    }
    return node;
}

TreeItem CMPSWayPoint::AddToTree(ITreeView& tree, TreeItem parent) const {
    return AddPartToTree(tree, parent, "Waypoint part", "Total Waypoints", chunks);
}

TreeItem CMPSTrack::AddToTree(ITreeView& tree, TreeItem parent) const {
    return AddPartToTree(tree, parent, "Track part", "Total Tracks", chunks);
}

TreeItem CMPSHeader::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = tree.InsertItem(parent, "Header part");
    tree.InsertItem(node, "MsRcd");
    header44.AddToTree(tree, node);
    header41.AddToTree(tree, node);
    tree.Expand(node);
    return node;
}

TreeItem CMPSFile::FillTree(ITreeView& tree) const {
    TreeItem root = tree.InsertItem(kTreeRoot, "MPS file");
    header_.AddToTree(tree, root);
    wayPoints_.AddToTree(tree, root);
    routes_.AddToTree(tree, root);
    tracks_.AddToTree(tree, root);
    maps_.AddToTree(tree, root);
    tree.Expand(root);
    return root;
}
