#include "app/gui/map/MapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/gui/map/MapRenderer.h"
#include "app/gui/map/TileCache.h"

namespace map {

namespace {

constexpr int kFitMargin = 24;
// A single waypoint, or a short walk, is shown at a street scale, not filling the view.
constexpr double kFitMaxZoom = 16.0;
// An empty map shows the whole world, at most this close.
constexpr double kWorldZoom = 0.0;
// One notch of a mouse wheel (120 eighths of a degree) zooms by half a level.
constexpr double kZoomPerNotch = 0.5;

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent), scene_(std::make_shared<MapScene>()) {
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport_.SetSize(size());
}

MapView::~MapView() = default;

void MapView::SetScene(std::shared_ptr<const MapScene> scene) {
    scene_ = scene ? std::move(scene) : std::make_shared<MapScene>();
    highlight_.clear();
    marker_.reset();
    setMouseTracking(false);
    message_.clear();
    userMoved_ = false;
    FitToScene();
}

void MapView::SetMessage(const QString& message) {
    message_ = message;
    update();
}

void MapView::Clear(const QString& message) {
    SetScene(nullptr);
    SetMessage(message);
}

void MapView::SetTileSource(TileCache* tiles) {
    if (tiles_) disconnect(tiles_, nullptr, this, nullptr);
    tiles_ = tiles;
    if (tiles_) connect(tiles_, &TileCache::TileArrived, this, qOverload<>(&QWidget::update));
    if (tiles_) connect(tiles_, &TileCache::ProblemChanged, this, qOverload<>(&QWidget::update));
    update();
}

void MapView::FitToScene() {
    viewport_.SetSize(size());
    if (scene_->Empty()) {
        // The inhabited world, from about 60 degrees south to 75 north.
        viewport_.FitTo(QRectF(QPointF(0.0, 0.17), QPointF(1.0, 0.77)), 0, kWorldZoom + 3);
    } else {
        // Below the data, room for the scale bar, so that it covers none of it.
        const int bottom = std::max(kFitMargin, ScaleBarReach(font()) + kFitMargin / 2);
        viewport_.FitTo(scene_->Bounds(), QMargins(kFitMargin, kFitMargin, kFitMargin, bottom), kFitMaxZoom);
    }
    update();
}

QImage MapView::Render() {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font());
    viewport_.SetSize(size());
    ITileSource* tiles = tiles_ && tiles_->Enabled() ? tiles_ : nullptr;
    stats_ = RenderMap(painter, *scene_, viewport_, tiles, message_);
    DrawOverlay(painter);
    return image;
}

void MapView::SetHighlight(std::vector<std::vector<QPointF>> lines) {
    highlight_ = std::move(lines);
    marker_.reset();
    // The pointer is followed only while there is a line whose profile it can move.
    setMouseTracking(!highlight_.empty());
    update();
}

void MapView::FitToWorld(const QRectF& world) {
    viewport_.SetSize(size());
    const int bottom = std::max(kFitMargin, ScaleBarReach(font()) + kFitMargin / 2);
    viewport_.FitTo(world, QMargins(kFitMargin, kFitMargin, kFitMargin, bottom), kFitMaxZoom);
    userMoved_ = true;
    update();
}

void MapView::SetMarker(std::optional<QPointF> world) {
    marker_ = world;
    update();
}

void MapView::DrawOverlay(QPainter& painter) {
    if (highlight_.empty() && !marker_) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A wide light casing under a bright line: the picked line stands out over any
    // colour of track and any tile.
    for (const auto& [width, colour] : {std::pair{8.0, QColor(255, 255, 255, 220)}, std::pair{4.0, QColor(0x00, 0xA0, 0xFF)}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const std::vector<QPointF>& line : highlight_) {
            QPolygonF screen;
            screen.reserve(static_cast<int>(line.size()));
            QPointF last(-1e9, -1e9);
            for (const QPointF& world : line) {
                QPointF at = viewport_.ToScreen(world);
                if (std::abs(at.x() - last.x()) < 1.0 && std::abs(at.y() - last.y()) < 1.0) continue;
                screen << at;
                last = at;
            }
            if (screen.size() == 1) painter.drawPoint(screen.front());
            else painter.drawPolyline(screen);
        }
    }
    if (marker_) {
        QPointF at = viewport_.ToScreen(*marker_);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor(0xE0, 0x20, 0x20));
        painter.drawEllipse(at, 6, 6);
    }
    painter.restore();
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    viewport_.SetSize(size());
    ITileSource* tiles = tiles_ && tiles_->Enabled() ? tiles_ : nullptr;
    stats_ = RenderMap(painter, *scene_, viewport_, tiles, message_);
    DrawOverlay(painter);
    // The frame the template gives every sunken control.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the person moves the view, it keeps showing the whole of the data.
    if (!userMoved_) {
        FitToScene();
    } else {
        viewport_.SetSize(size());
    }
}

void MapView::wheelEvent(QWheelEvent* event) {
    double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    viewport_.ZoomAt(event->position(), notches * kZoomPerNotch);
    userMoved_ = true;
    update();
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    lastDrag_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        if (!highlight_.empty()) emit PointerAt(viewport_.ToWorldPoint(event->position()));
        return;
    }
    QPoint now = event->position().toPoint();
    viewport_.PanBy(now - lastDrag_);
    userMoved_ = true;
    lastDrag_ = now;
    update();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    userMoved_ = false;
    FitToScene();
}

}  // namespace map
