#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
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

// An item's text, cut as a line of bufferSize bytes is.
std::string Title(size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string Title(size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return CutCp950(text, bufferSize - 1);
}

void AddDegreesLine(ITreeView& tree, TreeItem parent, const char* label, double value) {
    AddFormattedLine(tree, parent, kShortLineBuffer, "%s = %f", label, value);
}

// Points are listed in groups of this many when a list holds more, so that a track
// of a million points opens at once and each group only when it is wanted.
constexpr size_t kPointGroup = 1000;

void AddHeaderPart(ITreeView& tree, TreeItem file, const CGPXHeader& header) {
    TreeItem part = tree.InsertLazyItem(file, "Header part", [&header](ITreeView& tree, TreeItem part) {
        AddRawTextLine(tree, part, "Creator", header.Creator.c_str());
        if (!header.Name.empty()) AddTextLine(tree, part, "Name", header.Name.c_str(), true);
        if (!header.Description.empty()) AddTextLine(tree, part, "Description", header.Description.c_str(), true);
        AddRawTextLine(tree, part, "Time", header.Time.c_str());
        // Bounds that are all zero are none: the reader leaves them so when the file
        // gives no <bounds>, and zeros would pass for a box at 0°, 0°.
        if (header.MaxLat == 0 && header.MaxLon == 0 && header.MinLat == 0 && header.MinLon == 0) {
            for (const char* bound : {"MaxLat", "MaxLon", "MinLat", "MinLon"}) {
                AddRawTextLine(tree, part, bound, "(none given in the file)");
            }
            return;
        }
        AddDegreesLine(tree, part, "MaxLat", header.MaxLat);
        AddDegreesLine(tree, part, "MaxLon", header.MaxLon);
        AddDegreesLine(tree, part, "MinLat", header.MinLat);
        AddDegreesLine(tree, part, "MinLon", header.MinLon);
    });
    tree.Expand(part);
}

void AddOptionalNumber(ITreeView& tree, TreeItem item, const char* label, double value) {
    if (GPXHasValue(value)) AddDegreesLine(tree, item, label, value);
}

// The lines of a waypoint or route point under its item. Values the file did not
// give show as nothing after the equals sign; the time line is there only for a
// point that has a time, and the lines of links and Garmin's extension values only
// for a point that has them.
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
    for (const gps::Link& link : point.Links) {
        AddTextLine(tree, item, "Link", link.url.c_str(), true);
        if (!link.text.empty()) AddTextLine(tree, item, "LinkText", link.text.c_str(), true);
    }
    AddTextLine(tree, item, "Symbol", point.Symbol.c_str(), true);
    AddOptionalNumber(tree, item, "Proximity", point.Proximity);
    AddOptionalNumber(tree, item, "Depth", point.Depth);
    AddOptionalNumber(tree, item, "Temperature", point.Temperature);
    AddTextLine(tree, item, "DisplayMode", point.DisplayMode.c_str(), true);
}

void AddWayPointPart(ITreeView& tree, TreeItem file, const CGPXWayPoint& wayPoints) {
    TreeItem part = tree.InsertLazyItem(file, "Waypoint part", [&wayPoints](ITreeView& tree, TreeItem part) {
        AddNumberLine(tree, part, "Total Waypoints", static_cast<uint32_t>(wayPoints.Count()));
        for (const auto& wayPoint : wayPoints.records) {
            std::string name = Utf8ToAnsi(wayPoint->Name.c_str(), kShortLineBuffer);
            std::string title = wayPoint->HasHeight()
                                    ? Title(kLongLineBuffer, "WayPoint (%s, %dm)", name.c_str(), TruncateToInt(wayPoint->Height))
                                    : Title(kLongLineBuffer, "WayPoint (%s, ???m)", name.c_str());
            const CGPXTagWayPoint* point = wayPoint.get();
            tree.InsertLazyItem(part, title,
                                [point](ITreeView& tree, TreeItem item) { AddPointLines(tree, item, *point); });
        }
    });
    tree.Expand(part);
}

// "Point k" items of the points begin to end of the track, k counting from number.
void AddPointItems(ITreeView& tree, TreeItem parent, const CGPXTagTrack& track, uint32_t begin, uint32_t end,
                   uint32_t number) {
    for (uint32_t index = begin; index < end; ++index, ++number) {
        std::string title = Title(kShortLineBuffer, "Point %d", static_cast<int>(number));
        tree.InsertLazyItem(parent, title, [&track, index](ITreeView& tree, TreeItem pointItem) {
            const GPXTrackPoint& point = track.pointList[index];
            AddDegreesLine(tree, pointItem, "Latitude", point.Latitude);
            AddDegreesLine(tree, pointItem, "Longitude", point.Longitude);
            if (point.HasHeight()) {
                AddDegreesLine(tree, pointItem, "Height", point.Height);
            } else {
                AddRawTextLine(tree, pointItem, "Height", "");
            }
            GPXTimeText times;
            std::string time = point.HasTime() ? std::string(times.Make(point.Time)) : std::string();
            AddRawTextLine(tree, pointItem, "Time", time.c_str());
            auto [depth, temperature] = track.Extras(index);
            AddOptionalNumber(tree, pointItem, "Depth", depth);
            AddOptionalNumber(tree, pointItem, "Temperature", temperature);
        });
    }
}

// The points begin to end of the track, numbered from 1: directly when they are
// few, else in groups "Points 1-1000", "Points 1001-2000"...
void AddTrackPoints(ITreeView& tree, TreeItem parent, const CGPXTagTrack& track, uint32_t begin, uint32_t end) {
    uint32_t count = end - begin;
    if (count <= kPointGroup) {
        AddPointItems(tree, parent, track, begin, end, 1);
        return;
    }
    for (uint32_t first = 0; first < count; first += kPointGroup) {
        uint32_t last = std::min<uint32_t>(count, first + kPointGroup);
        std::string title = Title(kShortLineBuffer, "Points %u-%u", first + 1, last);
        tree.InsertLazyItem(parent, title, [&track, begin, first, last](ITreeView& tree, TreeItem group) {
            AddPointItems(tree, group, track, begin + first, begin + last, first + 1);
        });
    }
}

// A track of one segment (every track Wayfold writes) lists its points under the
// track; one of several segments lists them under an item per segment.
void AddTrackLines(ITreeView& tree, TreeItem item, const CGPXTagTrack& track) {
    AddTextLine(tree, item, "Name", track.Name.c_str(), true);
    AddTextLine(tree, item, "DisplayColor", track.DisplayColor.c_str(), true);
    AddNumberLine(tree, item, "Points", track.Points);
    if (track.SegmentCount() == 1) {
        AddTrackPoints(tree, item, track, 0, track.Points);
        return;
    }
    if (track.SegmentCount() == 0) return;
    AddNumberLine(tree, item, "Segments", track.SegmentCount());
    for (uint32_t k = 0; k < track.SegmentCount(); ++k) {
        uint32_t begin = track.segmentStarts[k];
        uint32_t end = k + 1 < track.SegmentCount() ? track.segmentStarts[k + 1] : track.Points;
        std::string title = Title(kShortLineBuffer, "Segment %u (%zu points)", k + 1, static_cast<size_t>(end - begin));
        tree.InsertLazyItem(item, title, [&track, begin, end](ITreeView& tree, TreeItem segment) {
            AddTrackPoints(tree, segment, track, begin, end);
        });
    }
}

void AddTrackPart(ITreeView& tree, TreeItem file, const CGPXTrack& tracks) {
    TreeItem part = tree.InsertLazyItem(file, "Track part", [&tracks](ITreeView& tree, TreeItem part) {
        AddNumberLine(tree, part, "Total Tracks", static_cast<uint32_t>(tracks.Count()));
        for (const auto& record : tracks.records) {
            std::string name = Utf8ToAnsi(record->Name.c_str(), kShortLineBuffer);
            std::string title = Title(kLongLineBuffer, "Track (%s, %u points)", name.c_str(), record->Points);
            const CGPXTagTrack* track = record.get();
            tree.InsertLazyItem(part, title,
                                [track](ITreeView& tree, TreeItem item) { AddTrackLines(tree, item, *track); });
        }
    });
    tree.Expand(part);
}

// A route point's lines, then the shaping points of its leg to the next point.
void AddRoutePointLines(ITreeView& tree, TreeItem item, const CGPXTagRoutePoint& point) {
    AddPointLines(tree, item, point);
    if (point.LegPoints.empty()) return;
    AddNumberLine(tree, item, "Leg Points", static_cast<uint32_t>(point.LegPoints.size()));
    int number = 0;
    for (const gps::LegPoint& leg : point.LegPoints) {
        TreeItem legItem = AddFormattedLine(tree, item, kShortLineBuffer, "Leg Point %d", ++number);
        AddDegreesLine(tree, legItem, "Latitude", leg.latitude);
        AddDegreesLine(tree, legItem, "Longitude", leg.longitude);
    }
}

void AddRouteLines(ITreeView& tree, TreeItem item, const CGPXTagRoute& route) {
    AddTextLine(tree, item, "Name", route.Name.c_str(), true);
    if (!route.Description.empty()) AddTextLine(tree, item, "Description", route.Description.c_str(), true);
    if (!route.DisplayColor.empty()) AddTextLine(tree, item, "DisplayColor", route.DisplayColor.c_str(), true);
    AddNumberLine(tree, item, "Points", static_cast<uint32_t>(route.points.size()));
    int number = 0;
    for (const CGPXTagRoutePoint& point : route.points) {
        const CGPXTagRoutePoint* p = &point;
        tree.InsertLazyItem(item, Title(kShortLineBuffer, "Point %d", ++number),
                            [p](ITreeView& tree, TreeItem pointItem) { AddRoutePointLines(tree, pointItem, *p); });
    }
}

// Shown only for a file that has routes, so that the files Wayfold writes from data
// without routes show the three parts they always showed.
void AddRoutePart(ITreeView& tree, TreeItem file, const CGPXRoute& routes) {
    if (routes.Count() == 0) return;
    TreeItem part = tree.InsertLazyItem(file, "Route part", [&routes](ITreeView& tree, TreeItem part) {
        AddNumberLine(tree, part, "Total Routes", static_cast<uint32_t>(routes.Count()));
        for (const auto& record : routes.records) {
            std::string name = Utf8ToAnsi(record->Name.c_str(), kShortLineBuffer);
            std::string title = Title(kLongLineBuffer, "Route (%s, %zu points)", name.c_str(), record->points.size());
            const CGPXTagRoute* route = record.get();
            tree.InsertLazyItem(part, title,
                                [route](ITreeView& tree, TreeItem item) { AddRouteLines(tree, item, *route); });
        }
    });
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
