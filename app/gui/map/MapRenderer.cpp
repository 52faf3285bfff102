#include "app/gui/map/MapRenderer.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace map {

namespace {

constexpr double kLineWidth = 2.5;
// Points closer than this to the last one drawn add nothing a person can see on a
// line as wide as these, and every point drawn costs the stroker time.
constexpr double kThinningPixels = 2.0;
// How far outside the widget a line may still be seen (its width, rounded up).
constexpr double kCullMargin = 4.0;
constexpr int kWaypointCell = 6;      // at most one waypoint symbol per cell of pixels
constexpr int kLabelCell = 4;         // names do not overlap within cells of this size
constexpr int kMaxTileZoom = 19;      // what the common tile servers offer
constexpr double kGraticuleTop = 12;  // the base line of the meridians' labels

enum OutCode : unsigned { kInside = 0, kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

unsigned OutCodeOf(QPointF p, const QRectF& area) {
    unsigned code = kInside;
    if (p.x() < area.left()) code |= kLeft;
    else if (p.x() > area.right()) code |= kRight;
    if (p.y() < area.top()) code |= kTop;
    else if (p.y() > area.bottom()) code |= kBottom;
    return code;
}

// Screen polylines of one world polyline: parts wholly outside the area dropped (the
// line is cut into runs there), and points within a pixel of the last kept skipped,
// so that a million points at a small scale cost a few thousand.
template <class Draw>
void ThinToPixels(const std::vector<QPointF>& world, const Viewport& viewport, const QRectF& area, Draw draw) {
    if (world.empty()) return;
    std::vector<QPointF> run;
    QPointF previous = viewport.ToScreen(world.front());
    unsigned previousCode = OutCodeOf(previous, area);
    if (world.size() == 1) {
        if (previousCode == kInside) draw(std::vector<QPointF>{previous});
        return;
    }
    auto flush = [&] {
        if (run.empty()) return;
        if (run.back() != previous) run.push_back(previous);
        draw(run);
        run.clear();
    };
    for (size_t i = 1; i < world.size(); ++i) {
        QPointF current = viewport.ToScreen(world[i]);
        unsigned code = OutCodeOf(current, area);
        if (previousCode & code) {
            // Both ends beyond the same edge: the segment cannot be seen.
            flush();
        } else {
            if (run.empty()) run.push_back(previous);
            QPointF step = current - run.back();
            if (std::abs(step.x()) >= kThinningPixels || std::abs(step.y()) >= kThinningPixels) {
                run.push_back(current);
            }
        }
        previous = current;
        previousCode = code;
    }
    flush();
}

size_t DrawPolyline(QPainter& painter, const ScenePolyline& line, const Viewport& viewport, const QRectF& area) {
    QPen pen(line.colour, kLineWidth, line.dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
    painter.setPen(pen);
    size_t drawn = 0;
    ThinToPixels(line.PointsFor(viewport.Zoom()), viewport, area, [&](const std::vector<QPointF>& run) {
        if (run.size() == 1) {
            painter.drawPoint(run.front());
        } else {
            painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        }
        drawn += run.size();
    });
    return drawn;
}

void DrawTiles(QPainter& painter, const Viewport& viewport, ITileSource& tiles, RenderStats& stats) {
    tiles.BeginFrame();
    int tileZoom = std::clamp(static_cast<int>(std::lround(viewport.Zoom())), 0, kMaxTileZoom);
    double tilesAcross = std::exp2(tileZoom);
    double tilePixels = viewport.WorldPixels() / tilesAcross;
    QRectF visible = viewport.VisibleWorld();
    int firstX = static_cast<int>(std::floor(visible.left() * tilesAcross));
    int lastX = static_cast<int>(std::floor(visible.right() * tilesAcross));
    int firstY = std::max(0, static_cast<int>(std::floor(visible.top() * tilesAcross)));
    int lastY = std::min(static_cast<int>(tilesAcross) - 1, static_cast<int>(std::floor(visible.bottom() * tilesAcross)));
    const int count = static_cast<int>(tilesAcross);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
            int wrapped = ((x % count) + count) % count;
            QImage tile = tiles.Tile(tileZoom, wrapped, y);
            if (tile.isNull()) {
                ++stats.tilesMissing;
                continue;
            }
            QPointF corner = viewport.ToScreen(QPointF(x / tilesAcross, y / tilesAcross));
            // Whole pixels on both edges, so that neighbouring tiles leave no seam.
            QRectF target(QPointF(std::floor(corner.x()), std::floor(corner.y())),
                          QPointF(std::floor(corner.x() + tilePixels), std::floor(corner.y() + tilePixels)));
            painter.drawImage(target, tile);
            ++stats.tilesDrawn;
        }
    }
}

void DrawGraticule(QPainter& painter, const Viewport& viewport) {
    QRectF visible = viewport.VisibleWorld();
    QPointF topLeft = ToDegrees(QPointF(visible.left(), std::clamp(visible.top(), 0.0, 1.0)));
    QPointF bottomRight = ToDegrees(QPointF(visible.right(), std::clamp(visible.bottom(), 0.0, 1.0)));
    double width = std::max(1, viewport.Size().width());
    double degreesPerPixel = (bottomRight.x() - topLeft.x()) / width;
    double step = GraticuleStep(degreesPerPixel, 90.0);

    QPen pen(QColor(0x50, 0x60, 0x80, 110), 1.0, Qt::DotLine);
    painter.setPen(pen);
    const double scaleBarTop = viewport.Size().height() - ScaleBarReach(painter.font());
    QFont font = painter.font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.85));
    painter.setFont(font);
    const QColor labelColour(0x40, 0x48, 0x60);
    const double height = viewport.Size().height();

    // A label cut by the right edge, or a parallel's label among the meridians'
    // along the top or under the scale bar, is not drawn: half a number reads as
    // another number.
    const QFontMetrics metrics(font);
    const double meridianLabels = kGraticuleTop + metrics.descent();
    for (double lon = std::ceil(topLeft.x() / step) * step; lon <= bottomRight.x(); lon += step) {
        double x = viewport.ToScreen(ToWorld(0, lon)).x();
        painter.setPen(pen);
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
        QString label = GraticuleLabel(std::fmod(lon + 540.0, 360.0) - 180.0, false, step);
        if (x + 3 + metrics.horizontalAdvance(label) > width) continue;
        painter.setPen(labelColour);
        painter.drawText(QPointF(x + 3, kGraticuleTop), label);
    }
    for (double lat = std::ceil(bottomRight.y() / step) * step; lat <= topLeft.y(); lat += step) {
        double y = viewport.ToScreen(ToWorld(lat, 0)).y();
        painter.setPen(pen);
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        if (y - 3 - metrics.ascent() < meridianLabels || y - 3 + metrics.descent() > scaleBarTop) continue;
        painter.setPen(labelColour);
        painter.drawText(QPointF(3, y - 3), GraticuleLabel(lat, true, step));
    }
}

// A flag on a pole, the symbol every GPS map knows for a waypoint, drawn once and
// stamped at each waypoint: a file may hold tens of thousands.
const QImage& WaypointSymbol() {
    static const QImage symbol = [] {
        QImage image(QSize(12, 14) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPointF foot(2.5, 12.5);
        painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
        painter.drawLine(foot, foot - QPointF(0, 10));
        QPolygonF flag;
        flag << foot - QPointF(0, 10) << foot - QPointF(-7, 7.5) << foot - QPointF(0, 5);
        painter.setBrush(QColor(0x10, 0x60, 0xD0));
        painter.drawPolygon(flag);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(foot, 1.5, 1.5);
        return image;
    }();
    return symbol;
}
// Where the symbol's foot is, in its own pixels.
constexpr QPointF kSymbolFoot(2.5, 12.5);
// Names beyond this many in one frame would cover the map rather than label it.
constexpr int kMaxLabels = 300;

// The label cells a screen rectangle covers, clipped to the grid.
struct CellSpan {
    int left, right, top, bottom;
};
CellSpan CellsOf(const QRect& rect, int columns, int rows) {
    return {std::max(0, rect.left() / kLabelCell), std::min(columns - 1, rect.right() / kLabelCell),
            std::max(0, rect.top() / kLabelCell), std::min(rows - 1, rect.bottom() / kLabelCell)};
}
bool FreeCells(const QRect& rect, const std::vector<bool>& taken, int columns, int rows) {
    CellSpan span = CellsOf(rect, columns, rows);
    for (int r = span.top; r <= span.bottom; ++r) {
        for (int c = span.left; c <= span.right; ++c) {
            if (taken[static_cast<size_t>(r) * columns + c]) return false;
        }
    }
    return true;
}
void TakeCells(const QRect& rect, std::vector<bool>& taken, int columns, int rows) {
    CellSpan span = CellsOf(rect, columns, rows);
    for (int r = span.top; r <= span.bottom; ++r) {
        for (int c = span.left; c <= span.right; ++c) taken[static_cast<size_t>(r) * columns + c] = true;
    }
}

void DrawWaypoints(QPainter& painter, const MapScene& scene, const Viewport& viewport, RenderStats& stats) {
    const QSize size = viewport.Size();
    const int columns = size.width() / kWaypointCell + 1;
    const int rows = size.height() / kWaypointCell + 1;
    std::vector<bool> taken(static_cast<size_t>(columns) * rows, false);
    const int labelColumns = size.width() / kLabelCell + 1;
    const int labelRows = size.height() / kLabelCell + 1;
    std::vector<bool> labelTaken(static_cast<size_t>(labelColumns) * labelRows, false);
    QFontMetrics metrics(painter.font());
    const QImage& symbol = WaypointSymbol();
    int labels = 0;

    for (const SceneWaypoint& waypoint : scene.Waypoints()) {
        QPointF at = viewport.ToScreen(waypoint.world);
        if (at.x() < 0 || at.y() < 0 || at.x() >= size.width() || at.y() >= size.height()) continue;
        size_t cell = static_cast<size_t>(at.y() / kWaypointCell) * columns + static_cast<size_t>(at.x() / kWaypointCell);
        // Waypoints a few pixels apart share one flag, but each keeps its name where
        // there is room for it: a named place beside a numbered one is still named.
        if (!taken[cell]) {
            taken[cell] = true;
            ++stats.waypointsDrawn;
            painter.drawImage(at - kSymbolFoot, symbol);
        }

        if (waypoint.name.isEmpty() || labels >= kMaxLabels) continue;
        // The name goes right of the flag, or left of its pole, or a line lower on
        // either side, where a side is taken by another name or runs off the map;
        // nowhere when all are taken.
        const QRect bounds = metrics.boundingRect(waypoint.name);
        const QPointF right = at + QPointF(9, -2), left = at - QPointF(4 + bounds.right(), 2);
        const QPointF lower(0, metrics.height());
        const QPointF candidates[] = {right, left, right + lower, left + lower};
        std::optional<QPointF> origin;
        QRect placed;
        for (const QPointF& candidate : candidates) {
            QRect label = bounds.translated(candidate.toPoint());
            if (!FreeCells(label, labelTaken, labelColumns, labelRows)) continue;
            bool whole = label.left() >= 0 && label.right() < size.width();
            if (!origin || whole) {
                origin = candidate;
                placed = label;
            }
            if (whole) break;
        }
        if (!origin) continue;
        TakeCells(placed, labelTaken, labelColumns, labelRows);
        ++labels;
        // A light halo keeps the name readable over lines and tiles without hiding them.
        painter.setPen(QColor(255, 255, 255, 230));
        for (QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
            painter.drawText(*origin + offset, waypoint.name);
        }
        painter.setPen(QColor(0x10, 0x10, 0x10));
        painter.drawText(*origin, waypoint.name);
    }
    stats.labelsDrawn = labels;
}

// The scale bar's line stands this far above the bottom edge and from the left edge.
constexpr double kScaleBarInset = 10;

void DrawScaleBar(QPainter& painter, const Viewport& viewport) {
    ScaleBar bar = ChooseScaleBar(viewport.MetresPerPixel(), std::min(150.0, viewport.Size().width() / 3.0));
    if (bar.pixels <= 0) return;
    const double left = kScaleBarInset, bottom = viewport.Size().height() - kScaleBarInset;
    QString label = ScaleBarLabel(bar.metres);
    QFontMetrics metrics(painter.font());
    QRectF back(left - 4, bottom - metrics.height() - 10, std::max<double>(bar.pixels, metrics.horizontalAdvance(label)) + 8,
                metrics.height() + 14);
    painter.fillRect(back, QColor(255, 255, 255, 190));
    painter.setPen(QPen(Qt::black, 2.0));
    painter.drawLine(QPointF(left, bottom), QPointF(left + bar.pixels, bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(left, bottom - 5));
    painter.drawLine(QPointF(left + bar.pixels, bottom), QPointF(left + bar.pixels, bottom - 5));
    painter.drawText(QPointF(left, bottom - 7), label);
}

void DrawAttribution(QPainter& painter, const Viewport& viewport, const QString& attribution) {
    if (attribution.isEmpty()) return;
    QFont font = painter.font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.85));
    painter.setFont(font);
    QFontMetrics metrics(font);
    QString shown = metrics.elidedText(attribution, Qt::ElideLeft, viewport.Size().width() - 8);
    QRect box = metrics.boundingRect(shown).adjusted(-3, -1, 3, 1);
    box.moveBottomRight(QPoint(viewport.Size().width() - 1, viewport.Size().height() - 1));
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawText(box, Qt::AlignCenter, shown);
}

// Says over the map that its tiles fail, above the attribution's corner.
void DrawTileProblem(QPainter& painter, const Viewport& viewport, const QString& problem) {
    QFontMetrics metrics(painter.font());
    QString text = metrics.elidedText(
        QCoreApplication::translate("Map", "底圖無法載入: %1").arg(problem), Qt::ElideRight, viewport.Size().width() - 16);
    QRect box = metrics.boundingRect(text).adjusted(-4, -2, 4, 2);
    box.moveBottomRight(QPoint(viewport.Size().width() - 4, viewport.Size().height() - metrics.height() - 8));
    painter.fillRect(box, QColor(255, 240, 240, 235));
    painter.setPen(QColor(0xA0, 0x00, 0x00));
    painter.drawText(box, Qt::AlignCenter, text);
}

void DrawMessage(QPainter& painter, const Viewport& viewport, const QString& message) {
    QRect area(QPoint(0, 0), viewport.Size());
    QRect text = area.adjusted(16, 16, -16, -16);
    QRect needed = painter.fontMetrics().boundingRect(text, Qt::AlignCenter | Qt::TextWordWrap, message);
    painter.fillRect(needed.adjusted(-8, -6, 8, 6), QColor(255, 255, 255, 225));
    painter.setPen(QColor(0x90, 0x00, 0x00));
    painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, message);
}

}  // namespace

QColor BackgroundColour() { return QColor(0xF4, 0xF1, 0xEA); }

int ScaleBarReach(const QFont& font) {
    // The bar's back reaches its text's height and 10 pixels above the line.
    return static_cast<int>(std::ceil(kScaleBarInset + QFontMetrics(font).height() + 10));
}

RenderStats RenderMap(QPainter& painter, const MapScene& scene, const Viewport& viewport, ITileSource* tiles,
                      const QString& message) {
    RenderStats stats;
    const QRect whole(QPoint(0, 0), viewport.Size());
    painter.save();
    painter.setClipRect(whole);
    painter.fillRect(whole, BackgroundColour());
    if (tiles) DrawTiles(painter, viewport, *tiles, stats);
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawGraticule(painter, viewport);

    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF area = QRectF(whole).adjusted(-kCullMargin, -kCullMargin, kCullMargin, kCullMargin);
    for (const ScenePolyline& track : scene.Tracks()) stats.linePointsDrawn += DrawPolyline(painter, track, viewport, area);
    for (const SceneRoute& route : scene.Routes()) {
        stats.linePointsDrawn += DrawPolyline(painter, route.line, viewport, area);
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(route.line.colour);
        for (const QPointF& point : route.routePoints) {
            QPointF at = viewport.ToScreen(point);
            if (!area.contains(at)) continue;
            painter.drawRect(QRectF(at - QPointF(3.5, 3.5), QSizeF(7, 7)));
        }
        painter.setBrush(Qt::NoBrush);
    }
    DrawWaypoints(painter, scene, viewport, stats);
    DrawScaleBar(painter, viewport);
    if (tiles) DrawAttribution(painter, viewport, tiles->Attribution());
    if (tiles && !tiles->Problem().isEmpty()) DrawTileProblem(painter, viewport, tiles->Problem());
    if (!message.isEmpty()) DrawMessage(painter, viewport, message);
    painter.restore();
    return stats;
}

}  // namespace map
