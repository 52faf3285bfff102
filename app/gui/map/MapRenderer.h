// Draws a map scene into any paint device: the widget on screen, an image in tests,
// the pictures of the README.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include "app/gui/map/MapProjection.h"
#include "app/gui/map/MapScene.h"

class QPainter;

namespace map {

// Where background tiles come from. Tile answers at once, with the tile when it has
// it and a null image when not (it may then fetch it and say so later).
class ITileSource {
public:
    virtual ~ITileSource() = default;
    // A frame is about to ask for its tiles: tiles asked for by earlier frames and not
    // yet on their way are no longer wanted.
    virtual void BeginFrame() {}
    virtual QImage Tile(int zoom, int x, int y) = 0;
    // The text the tiles' owner asks to be shown with them.
    virtual QString Attribution() const = 0;
    // Why the last tile asked for did not come ("403 Forbidden", no network), shown on
    // the map so that a plain map is not taken for the background; empty once tiles come.
    virtual QString Problem() const { return {}; }
};

struct RenderStats {
    size_t linePointsDrawn = 0;  // points handed to the painter for tracks and routes
    int waypointsDrawn = 0;
    int labelsDrawn = 0;  // waypoint names
    int tilesDrawn = 0;
    int tilesMissing = 0;
};

// tiles may be null (a plain background). message, when not empty, is drawn in the
// middle (why there is nothing to show).
RenderStats RenderMap(QPainter& painter, const MapScene& scene, const Viewport& viewport, ITileSource* tiles,
                      const QString& message = {});

// The map's plain background.
QColor BackgroundColour();

// How far up from the bottom edge the scale bar covers the map, with this font.
int ScaleBarReach(const QFont& font);

}  // namespace map
