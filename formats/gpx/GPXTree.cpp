#include <cmath>
#include <cstdint>
#include <span>
#include <string>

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

// The lines of a waypoint or route point under its item. Values the file did not
// give show as nothing after the equals sign; the time line is there only for a
// point that has a time, as the files Wayfold writes have none on waypoints.
void AddPointLines(ITreeView& tree, TreeItem item, const CGPXTagWayPoint& point) {
    AddTextLine(tree, item, "Name", point.Name.c_str(), true);
    AddDegreesLine(tree, item, "Latitude", point.Latitude);
    AddDegreesLine(tree, item, "Longitude", point.Longitude);
    if (point.HasHeight()) {
        AddFloatLine(tree, item, NarrowToFloat(point.Height), "Height");
    } else {
        AddRawTextLine(tree, item, "Height", "");
    }
    if (point.HasTime()) {
        GPXTimeText times;
        AddRawTextLine(tree, item, "Time", std::string(times.Make(point.Time)).c_str());
    }
    AddTextLine(tree, item, "Comment", point.Comment.c_str(), true);
    AddTextLine(tree, item, "Description", point.Description.c_str(), true);
    AddTextLine(tree, item, "Symbol", point.Symbol.c_str(), true);
    AddTextLine(tree, item, "DisplayMode", point.DisplayMode.c_str(), true);
}

void AddWayPointPart(ITreeView& tree, TreeItem file, const CGPXWayPoint& wayPoints) {
    TreeItem part = tree.InsertItem(file, "Waypoint part");
    AddNumberLine(tree, part, "Total Waypoints", static_cast<uint32_t>(wayPoints.Count()));
    for (const auto& wayPoint : wayPoints.records) {
        std::string name = Utf8ToAnsi(wayPoint->Name.c_str(), kShortLineBuffer);
        TreeItem item = wayPoint->HasHeight()
                            ? AddFormattedLine(tree, part, kLongLineBuffer, "WayPoint (%s, %dm)", name.c_str(),
                                               TruncateToInt(wayPoint->Height))
                            : AddFormattedLine(tree, part, kLongLineBuffer, "WayPoint (%s, ???m)", name.c_str());
        AddPointLines(tree, item, *wayPoint);
    }
    tree.Expand(part);
}

// "Point k" items with their position, height and time, k counting from 1.
void AddTrackPoints(ITreeView& tree, TreeItem parent, std::span<const GPXTrackPoint> points, GPXTimeText& times) {
    int number = 0;
    for (const GPXTrackPoint& point : points) {
        TreeItem pointItem = AddFormattedLine(tree, parent, kShortLineBuffer, "Point %d", ++number);
        AddDegreesLine(tree, pointItem, "Latitude", point.Latitude);
        AddDegreesLine(tree, pointItem, "Longitude", point.Longitude);
        if (point.HasHeight()) {
            AddDegreesLine(tree, pointItem, "Height", point.Height);
        } else {
            AddRawTextLine(tree, pointItem, "Height", "");
        }
        std::string time = point.HasTime() ? std::string(times.Make(point.Time)) : std::string();
        AddRawTextLine(tree, pointItem, "Time", time.c_str());
    }
}

// A track of one segment (every track Wayfold writes) lists its points under the
// track; one of several segments lists them under an item per segment.
void AddTrackPart(ITreeView& tree, TreeItem file, const CGPXTrack& tracks) {
    TreeItem part = tree.InsertItem(file, "Track part");
    AddNumberLine(tree, part, "Total Tracks", static_cast<uint32_t>(tracks.Count()));
    GPXTimeText times;
    for (const auto& track : tracks.records) {
        std::string name = Utf8ToAnsi(track->Name.c_str(), kShortLineBuffer);
        TreeItem item = AddFormattedLine(tree, part, kLongLineBuffer, "Track (%s, %u points)", name.c_str(),
                                         track->Points);
        AddTextLine(tree, item, "Name", track->Name.c_str(), true);
        AddTextLine(tree, item, "DisplayColor", track->DisplayColor.c_str(), true);
        AddNumberLine(tree, item, "Points", track->Points);
        if (track->SegmentCount() == 1) {
            AddTrackPoints(tree, item, track->Segment(0), times);
            continue;
        }
        if (track->SegmentCount() == 0) continue;
        AddNumberLine(tree, item, "Segments", track->SegmentCount());
        for (uint32_t k = 0; k < track->SegmentCount(); ++k) {
            std::span<const GPXTrackPoint> points = track->Segment(k);
            TreeItem segment = AddFormattedLine(tree, item, kShortLineBuffer, "Segment %u (%zu points)", k + 1,
                                                points.size());
            AddTrackPoints(tree, segment, points, times);
        }
    }
    tree.Expand(part);
}

// Shown only for a file that has routes, so that the files Wayfold writes show the
// three parts they always showed.
void AddRoutePart(ITreeView& tree, TreeItem file, const CGPXRoute& routes) {
    if (routes.Count() == 0) return;
    TreeItem part = tree.InsertItem(file, "Route part");
    AddNumberLine(tree, part, "Total Routes", static_cast<uint32_t>(routes.Count()));
    for (const auto& route : routes.records) {
        std::string name = Utf8ToAnsi(route->Name.c_str(), kShortLineBuffer);
        TreeItem item = AddFormattedLine(tree, part, kLongLineBuffer, "Route (%s, %zu points)", name.c_str(),
                                         route->points.size());
        AddTextLine(tree, item, "Name", route->Name.c_str(), true);
        AddNumberLine(tree, item, "Points", static_cast<uint32_t>(route->points.size()));
        int number = 0;
        for (const CGPXTagWayPoint& point : route->points) {
            TreeItem pointItem = AddFormattedLine(tree, item, kShortLineBuffer, "Point %d", ++number);
            AddPointLines(tree, pointItem, point);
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
    AddRoutePart(tree, file, routes);
    tree.Expand(file);
    return file;
}
