// The inspection tree of MPS objects.
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/TreeLines.h"
#include "formats/mapsource/MapSourceTree.h"
#include "formats/mps/MPSFile.h"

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
