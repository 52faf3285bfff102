// The inspection tree of GDB objects. Optional values are shown only when their flag
// is set; UTF-8 texts are shown converted to CP950.
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/TreeLines.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mapsource/MapSourceTree.h"

namespace {

std::string ShownName(const std::string& name, int isUtf8) {
    return isUtf8 ? Utf8ToAnsi(name.c_str(), kShortLineBuffer) : CutCp950(name, kShortLineBuffer - 1);
}

void AddOptionalFloat(ITreeView& tree, TreeItem node, const char* flagLabel, uint8_t flag, const char* label,
                      double value) {
    AddNumberLine(tree, node, flagLabel, flag);
    if (flag) AddFloatLine(tree, node, static_cast<float>(value), label);
}

}  // namespace

TreeItem CGDBChunkWayPoint::AddToTree(ITreeView& tree, TreeItem parent) const {
    std::string name = ShownName(Name, isUtf8);
    TreeItem node = AddWayPointChunkTitle(tree, parent, size, id, name.c_str(), Height);
    bool utf8 = isUtf8 != 0;
    AddTextLine(tree, node, "Name", Name.c_str(), utf8);
    AddOpaque4Line(tree, node, Opaque4);
    AddTextLine(tree, node, "???string", OpaqueText1.c_str(), utf8);
    AddDumpLine(tree, node, "???", Opaque22.data(), Opaque22.size());
    AddCoordinateLine(tree, node, "Latitude", Latitude);
    AddCoordinateLine(tree, node, "Longitude", Longitude);
    AddOptionalFloat(tree, node, "HeightDefined", HeightDefined, "Height", Height);
    AddTextLine(tree, node, "Description", Description.c_str(), utf8);
    AddOptionalFloat(tree, node, "WarningDefined", WarningDefined, "Warning", Warning);
    AddNumberLine(tree, node, "Display", Display);
    AddNumberLine(tree, node, "Color", Color);
    AddSymbolAndPlaceLines(tree, node, *this, utf8);
    AddOptionalFloat(tree, node, "DepthDefined", DepthDefined, "Depth", Depth);
    if (isUtf8) {
        AddTextLine(tree, node, "Address", Address.c_str(), utf8);
        AddDumpLine(tree, node, "???", Opaque5.data(), Opaque5.size());
        AddTextLine(tree, node, "Instruction", Instruction.c_str(), utf8);
        AddNumberLine(tree, node, "HasURL", HasURL);
    } else {
        AddDumpLine(tree, node, "???", Opaque7.data(), Opaque7.size());
    }
    for (const std::string& url : URLs) AddTextLine(tree, node, "URL", url.c_str(), utf8);
    AddFormattedLine(tree, node, kShortLineBuffer, "%s = 0x%04X", "Category", Category);
    AddOptionalFloat(tree, node, "TempatureDefined", TempatureDefined, "Tempature", Tempature);
    AddNumberLine(tree, node, "TimeDefined", TimeDefined);
    if (TimeDefined) AddTimeLine(tree, node, "Time", Time, kFormatIdGDB);
    return node;
}

TreeItem CGDBChunkTrack::AddToTree(ITreeView& tree, TreeItem parent) const {
    std::string name = ShownName(Name, isUtf8);
    TreeItem node = AddTrackChunkTitle(tree, parent, size, id, name.c_str(), PointCount());
    bool utf8 = isUtf8 != 0;
    AddTextLine(tree, node, "Name", Name.c_str(), utf8);
    AddNumberLine(tree, node, "ShowOnGPS", ShowOnGPS);
    AddNumberLine(tree, node, "Color", Color);
    AddNumberLine(tree, node, "Points", PointCount());
    for (size_t i = 0; i < points.size(); ++i) {
        const CGDBTrackPoint& point = points[i];
        TreeItem pointNode = AddFormattedLine(tree, node, kShortLineBuffer, "Point %d", static_cast<int>(i + 1));
        AddCoordinateLine(tree, pointNode, "Latitude", point.Latitude);
        AddCoordinateLine(tree, pointNode, "Longitude", point.Longitude);
        AddOptionalFloat(tree, pointNode, "HeightDefined", point.HeightDefined, "Height", point.Height);
        AddNumberLine(tree, pointNode, "TimeDefined", point.TimeDefined);
        if (point.TimeDefined) AddTimeLine(tree, pointNode, "Time", point.Time, kFormatIdGDB);
        AddOptionalFloat(tree, pointNode, "DepthDefined", point.DepthDefined, "Depth", point.Depth);
        AddOptionalFloat(tree, pointNode, "TempatureDefined", point.TempatureDefined, "Tempature", point.Tempature);
    }
    if (isUtf8) AddNumberLine(tree, node, "HasURL", HasURL);
    if (URL) AddTextLine(tree, node, "URL", URL->c_str(), utf8);
    return node;
}

TreeItem CGDBWayPoint::AddToTree(ITreeView& tree, TreeItem parent) const {
    return AddPartToTree(tree, parent, "Waypoint part", "Total Waypoints", chunks);
}

TreeItem CGDBTrack::AddToTree(ITreeView& tree, TreeItem parent) const {
    return AddPartToTree(tree, parent, "Track part", "Total Tracks", chunks);
}

TreeItem CGDBHeader::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = tree.InsertItem(parent, "Header part");
    tree.InsertItem(node, "MsRcf");
    header44.AddToTree(tree, node);
    header41.AddToTree(tree, node);
    tree.InsertItem(node, Creator);
    tree.Expand(node);
    return node;
}

TreeItem CGDBFile::FillTree(ITreeView& tree) const {
    TreeItem root = tree.InsertItem(kTreeRoot, "GDB file");
    header_.AddToTree(tree, root);
    wayPoints_.AddToTree(tree, root);
    routes_.AddToTree(tree, root);
    tracks_.AddToTree(tree, root);
    maps_.AddToTree(tree, root);
    tree.Expand(root);
    return root;
}
