#include "formats/kml/KMLDocument.h"

#include <string_view>

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

bool IsLine(const CKMLGeometry& geometry) {
    return (geometry.kind == KMLGeometryKind::LineString || geometry.kind == KMLGeometryKind::Track ||
            geometry.kind == KMLGeometryKind::LinearRing) &&
           !geometry.points.empty();
}

bool HasTimes(const CKMLGeometry& line) {
    for (const KMLPoint& point : line.points) {
        if (point.HasTime()) return true;
    }
    return false;
}

// Walks the geometry of a placemark, collecting its points as waypoints and its lines.
void CollectGeometry(const CKMLGeometry& geometry, const CKMLPlacemark& placemark, CKMLDocument& document,
                     std::vector<const CKMLGeometry*>& lines) {
    switch (geometry.kind) {
    case KMLGeometryKind::Point:
        for (const KMLPoint& point : geometry.points) document.wayPoints.push_back({&placemark, &point});
        break;
    case KMLGeometryKind::LineString:
    case KMLGeometryKind::Track:
    case KMLGeometryKind::LinearRing:
        if (IsLine(geometry)) lines.push_back(&geometry);
        break;
    case KMLGeometryKind::MultiTrack:
    case KMLGeometryKind::MultiGeometry:
    case KMLGeometryKind::Polygon:
        for (const CKMLGeometry& part : geometry.parts) CollectGeometry(part, placemark, document, lines);
        break;
    case KMLGeometryKind::Other:
        break;
    }
}

void IndexPlacemark(const CKMLPlacemark& placemark, bool inRoutes, CKMLDocument& document) {
    std::vector<const CKMLGeometry*> lines;
    for (const CKMLGeometry& geometry : placemark.geometries) CollectGeometry(geometry, placemark, document, lines);
    if (lines.empty()) return;
    bool isRoute = inRoutes || HasRouteStyle(placemark);
    KMLTrackItem track{&placemark, {}};
    for (const CKMLGeometry* line : lines) {
        // An outline is an area's edge, never a way to follow.
        if (isRoute && !HasTimes(*line) && line->kind != KMLGeometryKind::LinearRing) {
            document.routes.push_back({&placemark, line});
        } else {
            track.segments.push_back(line);
        }
    }
    if (!track.segments.empty()) document.tracks.push_back(std::move(track));
}

void IndexContainer(const CKMLContainer& container, bool inRoutes, CKMLDocument& document) {
    for (const KMLFeature& feature : container.features) {
        if (const auto* child = std::get_if<std::unique_ptr<CKMLContainer>>(&feature)) {
            IndexContainer(**child, inRoutes || IsRouteContainer(**child), document);
        } else {
            IndexPlacemark(*std::get<std::unique_ptr<CKMLPlacemark>>(feature), inRoutes, document);
        }
    }
}

}  // namespace

uint64_t CKMLGeometry::PointCount() const {
    uint64_t count = points.size();
    for (const CKMLGeometry& part : parts) count += part.PointCount();
    return count;
}

bool IsRouteContainer(const CKMLContainer& container) {
    return container.id == kKMLRouteFolder || EqualsIgnoringAsciiCase(container.name, "routes") ||
           container.name == "航線";
}

bool HasRouteStyle(const CKMLPlacemark& placemark) {
    std::string_view url = placemark.styleUrl;
    size_t hash = url.rfind('#');
    return hash != std::string_view::npos && url.substr(hash + 1) == kKMLRouteStyle;
}

void CKMLDocument::Index() {
    wayPoints.clear();
    routes.clear();
    tracks.clear();
    IndexContainer(root, false, *this);
}

const CKMLContainer* CKMLDocument::Head() const {
    for (const KMLFeature& feature : root.features) {
        if (const auto* child = std::get_if<std::unique_ptr<CKMLContainer>>(&feature)) return child->get();
    }
    return nullptr;
}
