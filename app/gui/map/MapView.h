// The map beside the summary: the shown file's tracks, routes and waypoints over a
// plain background or background tiles. The wheel zooms, dragging pans, a double
// click fits the view to the data again.
#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/gui/map/MapProjection.h"
#include "app/gui/map/MapRenderer.h"
#include "app/gui/map/MapScene.h"

namespace map {

class TileCache;

class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // Shows a scene fitted into the view; an empty scene shows the plain map (and the
    // message, when given).
    void SetScene(std::shared_ptr<const MapScene> scene);
    void SetMessage(const QString& message);
    void Clear(const QString& message = {});
    // Where tiles come from; null for none. Not owned.
    void SetTileSource(TileCache* tiles);

    const MapScene& Scene() const { return *scene_; }
    const Viewport& View() const { return viewport_; }
    QString Message() const { return message_; }
    const RenderStats& LastStats() const { return stats_; }
    void FitToScene();
    // Draws what the widget shows into an image of its size.
    QImage Render();

    // A picked line drawn over the others (world coordinates, one list per part), and
    // the view fitted to it; an empty list takes the highlight away.
    void SetHighlight(std::vector<std::vector<QPointF>> lines);
    // Fits the view to a world rectangle, as a double click fits it to the data.
    void FitToWorld(const QRectF& world);
    // A point marked on the map (the profile's cursor); none takes it away.
    void SetMarker(std::optional<QPointF> world);

signals:
    // The pointer rests over the map at a world point, not dragging; sent only while
    // a highlight is shown, for the profile's cursor.
    void PointerAt(QPointF world);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The highlight and the marker over what RenderMap drew.
    void DrawOverlay(QPainter& painter);

    std::shared_ptr<const MapScene> scene_;
    std::vector<std::vector<QPointF>> highlight_;
    std::optional<QPointF> marker_;
    Viewport viewport_;
    TileCache* tiles_ = nullptr;
    QString message_;
    RenderStats stats_;
    bool dragging_ = false;
    QPoint lastDrag_;
    bool userMoved_ = false;  // zoomed or panned since the scene was set
};

}  // namespace map
