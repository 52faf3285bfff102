// The elevation profile of one track or route, drawn with QPainter: height over
// distance or over time, and the recorded channels (heart rate, speed, cadence,
// power) as further series, each on its own scale. A series of a hundred thousand
// points is reduced to the lowest and highest value of each pixel column before it is
// drawn, so that a frame costs the width of the chart, not the length of the track.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <set>

#include "app/logic/Profile.h"

class QPainter;

namespace profile {

enum class Axis { Distance, Time };

struct ChartOptions {
    Axis axis = Axis::Distance;
    std::set<stats::Series> shown = {stats::Series::Height};
    std::optional<size_t> cursor;  // the point marked by the cursor line
};

// The chart's plot area within a rectangle, left of the axis labels.
QRect PlotArea(const QRect& whole, const QFont& font);

// Draws the chart into rect. Returns the number of points handed to the painter.
size_t DrawChart(QPainter& painter, const QRect& rect, const stats::Profile& profile, const ChartOptions& options);

// The point whose x position in the plot is nearest to x, or none.
std::optional<size_t> PointAtX(const stats::Profile& profile, const ChartOptions& options, const QRect& plot, double x);

class ProfileView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileView(QWidget* parent = nullptr);

    void SetProfile(stats::Profile profile);
    void Clear();
    const stats::Profile& Shown() const { return profile_; }
    const ChartOptions& Options() const { return options_; }
    void SetAxis(Axis axis);
    void SetSeriesShown(stats::Series series, bool shown);
    // Moves the cursor to a point (from the map); none hides it.
    void SetCursor(std::optional<size_t> index);

signals:
    // The pointer moved the cursor to a point of the profile, or off the chart.
    void CursorMoved(std::optional<size_t> index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    stats::Profile profile_;
    ChartOptions options_;
};

}  // namespace profile
