#include <cmath>
#include <cstdint>

#include "core/TextFields.h"
#include "core/TreeLines.h"
#include "formats/gpx/GPXFile.h"

namespace {

// The integer the processor's truncating conversion gives, without the undefined
// behaviour C++ has for values out of range: those (and NaN) give INT32_MIN.
int32_t TruncateToInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Single precision for the height line; values beyond its range become infinite
// rather than undefined.
float NarrowToFloat(double value) {
    constexpr double kFloatMax = 3.4028234663852886e38;
    if (value > kFloatMax) return INFINITY;
    if (value < -kFloatMax) return -INFINITY;
    return static_cast<float>(value);
}

void AddDegreesLine(ITreeView& tree, TreeItem parent, const char* label, double value) {
    AddFormattedLine(tree, parent, kShortLineBuffer, "%s = %f", label, value);
}

void AddHeaderPart(ITreeView& tree, TreeItem file, const CGPXHeader& header) {
    TreeItem part = tree.InsertItem(file, "Header part");
    AddRawTextLine(tree, part, "Creator", header.Creator.c_str());
    AddRawTextLine(tree, part, "Time", header.Time.c_str());
    AddDegreesLine(tree, part, "MaxLat", header.MaxLat);
    AddDegreesLine(tree, part, "MaxLon", header.MaxLon);
    AddDegreesLine(tree, part, "MinLat", header.MinLat);
    AddDegreesLine(tree, part, "MinLon", header.MinLon);
    tree.Expand(part);
}

void AddWayPointPart(ITreeView& tree, TreeItem file, const CGPXWayPoint& wayPoints) {
    TreeItem part = tree.InsertItem(file, "Waypoint part");
    AddNumberLine(tree, part, "Total Waypoints", static_cast<uint32_t>(wayPoints.Count()));
    for (const auto& wayPoint : wayPoints.records) {
        std::string name = Utf8ToAnsi(wayPoint->Name.c_str(), kShortLineBuffer);
        TreeItem item = AddFormattedLine(tree, part, kLongLineBuffer, "WayPoint (%s, %dm)", name.c_str(),
                                         TruncateToInt(wayPoint->Height));
        AddTextLine(tree, item, "Name", wayPoint->Name.c_str(), true);
        AddDegreesLine(tree, item, "Latitude", wayPoint->Latitude);
        AddDegreesLine(tree, item, "Longitude", wayPoint->Longitude);
        AddFloatLine(tree, item, NarrowToFloat(wayPoint->Height), "Height");
        AddTextLine(tree, item, "Comment", wayPoint->Comment.c_str(), true);
        AddTextLine(tree, item, "Description", wayPoint->Description.c_str(), true);
        AddTextLine(tree, item, "Symbol", wayPoint->Symbol.c_str(), true);
        AddTextLine(tree, item, "DisplayMode", wayPoint->DisplayMode.c_str(), true);
    }
    tree.Expand(part);
}

void AddTrackPart(ITreeView& tree, TreeItem file, const CGPXTrack& tracks) {
    TreeItem part = tree.InsertItem(file, "Track part");
    AddNumberLine(tree, part, "Total Tracks", static_cast<uint32_t>(tracks.Count()));
    for (const auto& track : tracks.records) {
        std::string name = Utf8ToAnsi(track->Name.c_str(), kShortLineBuffer);
        TreeItem item = AddFormattedLine(tree, part, kLongLineBuffer, "Track (%s, %d points)", name.c_str(),
                                         static_cast<int>(track->Points));
        AddTextLine(tree, item, "Name", track->Name.c_str(), true);
        AddTextLine(tree, item, "DisplayColor", track->DisplayColor.c_str(), true);
        AddNumberLine(tree, item, "Points", track->Points);
        for (uint32_t k = 0; k < track->Points; ++k) {
            const GPXTrackPoint& point = track->pointList[k];
            TreeItem pointItem = AddFormattedLine(tree, item, kShortLineBuffer, "Point %d", static_cast<int>(k + 1));
            AddDegreesLine(tree, pointItem, "Latitude", point.Latitude);
            AddDegreesLine(tree, pointItem, "Longitude", point.Longitude);
            AddDegreesLine(tree, pointItem, "Height", point.Height);
            std::string time = FieldText(point.Time, kGPXTimeField);
            AddTextLine(tree, pointItem, "Time", time.c_str(), true);
        }
    }
    tree.Expand(part);
}

}  // namespace

TreeItem CGPXFile::FillTree(ITreeView& tree) const {
    TreeItem file = tree.InsertItem(kTreeRoot, "GPX file");
    AddHeaderPart(tree, file, header);
    AddWayPointPart(tree, file, wayPoints);
    AddTrackPart(tree, file, tracks);
    tree.Expand(file);
    return file;
}
