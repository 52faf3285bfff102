// The inspection tree of a KML or KMZ file: the document's containers, placemarks and
// geometries as the file nests them, each with its point count; the items below a
// container, placemark or geometry are made only when the view opens it.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/TreeLines.h"
#include "formats/kml/KMLFile.h"
#include "formats/xml/XmlDateTime.h"
#include "platform/CodePage.h"

namespace {

// Bytes of a text shown in a line; a description may run to kilobytes.
constexpr size_t kShownText = 200;

// Makes the items; each lazy item keeps a copy, so that it stays callable as long as
// the view keeps the item (the code page is one of the program's, which live always).
class TreeFiller {
public:
    explicit TreeFiller(const platform::CodePage& page) : page_(&page) {}

    void Features(ITreeView& tree, TreeItem parent, const CKMLContainer& container) const;

private:
    // File text (UTF-8) as the tree shows it: on one line (a description may run to
    // many), in the code page, cut short.
    std::string Shown(const std::string& utf8) const {
        std::string line = utf8;
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        }
        std::string text = platform::Utf8ToCodePage(line, *page_);
        text.resize(platform::CodePageFitLength(text, *page_, kShownText));
        return text;
    }
    void TextLine(ITreeView& tree, TreeItem parent, const char* label, const std::string& utf8) const {
        AddFormattedLine(tree, parent, kLongLineBuffer, "%s = %s", label, Shown(utf8).c_str());
    }
    void Container(ITreeView& tree, TreeItem parent, const CKMLContainer& container) const;
    void Placemark(ITreeView& tree, TreeItem parent, const CKMLPlacemark& placemark) const;
    void Geometry(ITreeView& tree, TreeItem parent, const CKMLGeometry& geometry) const;

    const platform::CodePage* page_;
};

std::string TimeText(int64_t milliseconds) {
    return milliseconds == KMLPoint::kNoTime ? std::string() : xml::DateTimeText(milliseconds).value_or("?");
}

std::string PointText(const KMLPoint& point) {
    char text[160];
    if (point.HasHeight()) {
        std::snprintf(text, sizeof text, "%.6f, %.6f, %.1fm", point.latitude, point.longitude, point.height);
    } else {
        std::snprintf(text, sizeof text, "%.6f, %.6f", point.latitude, point.longitude);
    }
    std::string time = TimeText(point.time);
    return time.empty() ? text : text + (", " + time);
}

void TreeFiller::Features(ITreeView& tree, TreeItem parent, const CKMLContainer& container) const {
    for (const KMLFeature& feature : container.features) {
        if (const auto* child = std::get_if<std::unique_ptr<CKMLContainer>>(&feature)) {
            Container(tree, parent, **child);
        } else {
            Placemark(tree, parent, *std::get<std::unique_ptr<CKMLPlacemark>>(feature));
        }
    }
}

void TreeFiller::Container(ITreeView& tree, TreeItem parent, const CKMLContainer& container) const {
    char title[kLongLineBuffer];
    std::snprintf(title, sizeof title, "%s (%s, %zu features)", container.element.c_str(),
                  Shown(container.name).c_str(), container.features.size());
    tree.InsertLazyItem(parent, title, [self = *this, &container](ITreeView& view, TreeItem item) {
        self.TextLine(view, item, "Name", container.name);
        if (!container.id.empty()) self.TextLine(view, item, "Id", container.id);
        if (!container.description.empty()) self.TextLine(view, item, "Description", container.description);
        self.Features(view, item, container);
    });
}

void TreeFiller::Placemark(ITreeView& tree, TreeItem parent, const CKMLPlacemark& placemark) const {
    uint64_t points = 0;
    for (const CKMLGeometry& geometry : placemark.geometries) points += geometry.PointCount();
    char title[kLongLineBuffer];
    std::snprintf(title, sizeof title, "Placemark (%s, %" PRIu64 " points)", Shown(placemark.name).c_str(), points);
    tree.InsertLazyItem(parent, title, [self = *this, &placemark](ITreeView& view, TreeItem item) {
        self.TextLine(view, item, "Name", placemark.name);
        self.TextLine(view, item, "Description", placemark.description);
        if (!placemark.styleUrl.empty()) self.TextLine(view, item, "Style", placemark.styleUrl);
        if (placemark.time) AddRawTextLine(view, item, "Time", TimeText(*placemark.time).c_str());
        for (const CKMLGeometry& geometry : placemark.geometries) self.Geometry(view, item, geometry);
    });
}

void TreeFiller::Geometry(ITreeView& tree, TreeItem parent, const CKMLGeometry& geometry) const {
    char title[kShortLineBuffer];
    const char* element = geometry.element.c_str();
    switch (geometry.kind) {
    case KMLGeometryKind::Point:
        if (geometry.points.empty()) {
            std::snprintf(title, sizeof title, "Point (no position)");
        } else {
            std::snprintf(title, sizeof title, "Point (%s)", PointText(geometry.points.front()).c_str());
        }
        tree.InsertItem(parent, title);
        return;
    case KMLGeometryKind::LineString:
    case KMLGeometryKind::Track:
    case KMLGeometryKind::LinearRing:
        std::snprintf(title, sizeof title, "%s (%zu points)", element, geometry.points.size());
        break;
    case KMLGeometryKind::MultiTrack:
    case KMLGeometryKind::MultiGeometry:
    case KMLGeometryKind::Polygon:
        std::snprintf(title, sizeof title, "%s (%zu parts, %" PRIu64 " points)", element, geometry.parts.size(),
                      geometry.PointCount());
        break;
    case KMLGeometryKind::Other:
        std::snprintf(title, sizeof title, "%s (not read)", element);
        tree.InsertItem(parent, title);
        return;
    }
    tree.InsertLazyItem(parent, title, [self = *this, &geometry](ITreeView& view, TreeItem item) {
        if (!geometry.altitudeMode.empty()) self.TextLine(view, item, "AltitudeMode", geometry.altitudeMode);
        if (geometry.kind == KMLGeometryKind::Track) {
            AddFormattedLine(view, item, kShortLineBuffer, "Whens = %" PRIu64 ", Coords = %" PRIu64,
                             geometry.whenCount, geometry.coordCount);
            if (geometry.UnpairedCount() > 0) {
                AddFormattedLine(view, item, kShortLineBuffer, "Left out = %" PRIu64 " without a partner",
                                 geometry.UnpairedCount());
            }
            for (const KMLChannelArray& array : geometry.channels) {
                uint64_t values = 0;
                for (double value : array.values) values += !std::isnan(value);
                AddFormattedLine(view, item, kShortLineBuffer, "Channel %s = %" PRIu64 " values",
                                 kKMLChannelNames[static_cast<size_t>(array.channel)], values);
            }
        }
        for (const CKMLGeometry& part : geometry.parts) self.Geometry(view, item, part);
        uint64_t number = 0;
        for (const KMLPoint& point : geometry.points) {
            AddFormattedLine(view, item, kShortLineBuffer, "Point %" PRIu64 " = %s", ++number, PointText(point).c_str());
        }
    });
}

}  // namespace

const char* CKMLFile::TreeTitle() const { return "KML file"; }
void CKMLFile::FillTreeHead(ITreeView&, TreeItem) const {}

const char* CKMZFile::TreeTitle() const { return "KMZ file"; }
void CKMZFile::FillTreeHead(ITreeView& tree, TreeItem file) const {
    AddFormattedLine(tree, file, kLongLineBuffer, "Entry = %s",
                     platform::Utf8ToCodePage(entryName, TextCodePage()).c_str());
}

TreeItem CKMLFile::FillTree(ITreeView& tree) const {
    TreeItem file = tree.InsertItem(kTreeRoot, TreeTitle());
    FillTreeHead(tree, file);
    AddFormattedLine(tree, file, kShortLineBuffer, "Waypoints = %zu, Routes = %zu, Tracks = %zu",
                     document.wayPoints.size(), document.routes.size(), document.tracks.size());
    tree.InsertLazyItem(file, "Document structure",
                        [filler = TreeFiller(TextCodePage()), this](ITreeView& view, TreeItem item) {
                            filler.Features(view, item, document.root);
                        });
    tree.Expand(file);
    return file;
}
