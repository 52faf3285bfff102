/*
 * Draws the recorded values of a line against distance or time and turns a pointer position back
 * into the index of a point. DrawChart and PointAtX are free functions that take the profile, the
 * options and a rectangle, and the widget is a thin layer that holds a profile and options and
 * passes them on. Painting and pointer handling both take their geometry from PlotArea, so a pixel
 * means the same x value in each. The cursor is kept as a point index, not a position, and pointer
 * changes to it are announced through CursorMoved, while changes made by the setters are not.
 */
#include "app/gui/ProfileChart.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/logic/StatisticsText.h"

namespace profile {
namespace {

// The context must stay the same as in the QT_TRANSLATE_NOOP entries of the table below, which
// only mark their strings; the lookup happens here at each paint, so a new language shows at the
// next repaint.
QString Tr(const char* text) { return QCoreApplication::translate("Profile", text); }

// Table order is also drawing and legend order: height comes first, so its shading lies beneath
// the other lines, and the first row that is shown and has values gets the scale on the left. A
// speed of 5 m/s times 3.6 is shown as 18 km/h.
struct SeriesLook {
    stats::Series series;
    QColor colour;
    double scale;  // from the profile's unit to the shown one
    const char* unit;
    const char* name;
};

// Height filled in brown as maps shade relief; the channels as lines in colours that
// stay apart on it.
const SeriesLook kLooks[] = {
    {stats::Series::Height, QColor(0x8B, 0x5A, 0x2B), 1.0, "m", QT_TRANSLATE_NOOP("Profile", "高度")},
    {stats::Series::HeartRate, QColor(0xD0, 0x20, 0x30), 1.0, "bpm", QT_TRANSLATE_NOOP("Profile", "心率")},
    {stats::Series::Speed, QColor(0x10, 0x60, 0xD0), 3.6, "km/h", QT_TRANSLATE_NOOP("Profile", "速度")},
    {stats::Series::Cadence, QColor(0x20, 0x90, 0x40), 1.0, "rpm", QT_TRANSLATE_NOOP("Profile", "步頻")},
    {stats::Series::Power, QColor(0xC0, 0x60, 0x00), 1.0, "W", QT_TRANSLATE_NOOP("Profile", "功率")},
};

// Returns a reference into the profile, so the profile must outlive its use.
const std::vector<double>& XValues(const stats::Profile& profile, Axis axis) {
    return axis == Axis::Time ? profile.seconds : profile.distance;
}

// Starts inverted, so the first number added sets both ends, and a range that received nothing but
// NaN still counts as empty.
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool Empty() const { return !(low <= high); }
    void Add(double value) {
        if (std::isnan(value)) return;
        low = std::min(low, value);
        high = std::max(high, value);
    }
};

Range RangeOf(const std::vector<double>& values) {
    Range range;
    for (double value : values) range.Add(value);
    return range;
}

// A round step for axis labels at least minimum apart.
double NiceStep(double minimum) {
    // The negated test also catches NaN. Otherwise the result is 1, 2, 5 or 10 times a power of
    // ten: a minimum of 150 has power 100, 1 * 100 is too small, so the step is 200.
    if (!(minimum > 0)) return 1;
    double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= minimum) return factor * power;
    }
    // Reached only when rounding in log10 or pow leaves even ten times the power just below the
    // minimum.
    return 10 * power;
}

QString AxisLabel(double value, Axis axis) {
    if (axis == Axis::Time) return QString::fromStdString(stats::ClockText(value));
    // Whole kilometres carry no decimal: 3000 gives "3 km" and 1500 gives "1.5 km". From 10000 up
    // the default number format adds decimals only where needed, as in "12.5 km".
    return value >= 10000 || std::fmod(value, 1000.0) == 0 ? QStringLiteral("%1 km").arg(value / 1000.0)
                                                          : QStringLiteral("%1 km").arg(value / 1000.0, 0, 'f', 1);
}

// Each pixel column's lowest and highest value of a series, in order, so that a
// polyline through them shows every peak without drawing every point.
struct Column {
    double low;
    double high;
    bool set = false;
};

// Needs an x for each y, and a width of at least 1 for the clamp below; DrawChart has already
// turned away plots narrower than 4 pixels. Columns that receive no value stay unset, which later
// breaks the line there.
std::vector<Column> Columns(const std::vector<double>& xs, const std::vector<double>& ys, double xLow, double xHigh,
                            int width, double scale) {
    std::vector<Column> columns(static_cast<size_t>(std::max(1, width)));
    double span = xHigh - xLow;
    for (size_t i = 0; i < ys.size(); ++i) {
        double x = xs[i];
        double y = ys[i];
        if (std::isnan(x) || std::isnan(y)) continue;
        // The last value lands in the last column because of width - 1. With 101 columns over 0 to
        // 1000, x = 255 gives 25.5 and goes to column 25. A zero span puts everything in column 0
        // instead of dividing by zero.
        int at = span > 0 ? static_cast<int>((x - xLow) / span * (width - 1)) : 0;
        at = std::clamp(at, 0, width - 1);
        Column& column = columns[static_cast<size_t>(at)];
        y *= scale;
        if (!column.set) {
            column = {y, y, true};
        } else {
            column.low = std::min(column.low, y);
            column.high = std::max(column.high, y);
        }
    }
    return columns;
}

}  // namespace

// Leaves room for the scale labels on the left, the axis labels below and the legend above. The
// result depends on the font, so drawing and hit testing must pass the same one.
QRect PlotArea(const QRect& whole, const QFont& font) {
    QFontMetrics metrics(font);
    int left = metrics.horizontalAdvance(QStringLiteral("00000 m")) + 6;
    int bottom = metrics.height() + 4;
    int top = metrics.height() + 4;  // the legend
    int right = 8;
    return whole.adjusted(left, top, -right, -bottom);
}

// Returns a count of two for each column with a value in each series drawn, even where low and
// high coincide, and 0 when a message is shown instead. Both exits restore the painter's state.
size_t DrawChart(QPainter& painter, const QRect& rect, const stats::Profile& profile, const ChartOptions& options) {
    painter.save();
    painter.fillRect(rect, Qt::white);
    QFontMetrics metrics(painter.font());
    const QRect plot = PlotArea(rect, painter.font());
    size_t drawn = 0;
    const std::vector<double>& xs = XValues(profile, options.axis);
    Range xRange = RangeOf(xs);
    bool any = false;
    for (stats::Series series : options.shown) any = any || profile.Has(series);
    if (profile.Size() == 0 || xRange.Empty() || plot.width() < 4 || plot.height() < 4 || !any) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap,
                         profile.Size() == 0 ? Tr("選一條航跡或航線看它的剖面")
                         : options.axis == Axis::Time && xRange.Empty() ? Tr("這條線沒有時間")
                                                                         : Tr("這條線沒有高度或其他紀錄"));
        painter.restore();
        return 0;
    }
    // With a single x value, toX would divide by zero; widening by 1 puts the points at the left
    // edge.
    if (xRange.high == xRange.low) xRange.high = xRange.low + 1;
    auto toX = [&](double x) { return plot.left() + (x - xRange.low) / (xRange.high - xRange.low) * (plot.width() - 1); };

    // Vertical grid and the x axis labels.
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    // Asks for labels at least 80 pixels apart: 10000 m over 800 pixels needs 1000 m, which is
    // already a round step.
    double xStep = NiceStep((xRange.high - xRange.low) * 80.0 / plot.width());
    if (options.axis == Axis::Time) {
        // Clock times need steps of minutes and hours rather than powers of ten, so this replaces
        // the step above. For 7200 s over 720 pixels, 600 s would be 60 pixels apart and 900 s is
        // 90, so 900 is taken. If none is wide enough, one day remains.
        for (double step : {60.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 21600.0, 86400.0}) {
            xStep = step;
            if (step * plot.width() / (xRange.high - xRange.low) >= 80) break;
        }
    }
    // Begins at the first multiple of the step inside the range: from 130 with a step of 60 the
    // first line is at 180.
    for (double x = std::ceil(xRange.low / xStep) * xStep; x <= xRange.high; x += xStep) {
        double px = toX(x);
        painter.setPen(QColor(0xE0, 0xE0, 0xE0));
        painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        painter.setPen(Qt::darkGray);
        painter.drawText(QPointF(px + 2, plot.bottom() + metrics.ascent() + 2), AxisLabel(x, options.axis));
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    int legendX = plot.left();
    bool firstScale = true;
    for (const SeriesLook& look : kLooks) {
        if (!options.shown.count(look.series) || !profile.Has(look.series)) continue;
        const std::vector<double>& ys = profile.Values(look.series);
        Range yRange;
        for (double y : ys) yRange.Add(y * look.scale);
        // A nearly flat series is widened so that noise does not fill the chart and toY never
        // divides by zero. A constant 100 becomes 99.5 to 100.5, and the padding below makes it
        // 99.45 to 100.55.
        if (yRange.high - yRange.low < 1) {
            yRange.low -= 0.5;
            yRange.high += 0.5;
        }
        double pad = (yRange.high - yRange.low) * 0.05;
        yRange.low -= pad;
        yRange.high += pad;
        auto toY = [&](double y) {
            return plot.bottom() - (y - yRange.low) / (yRange.high - yRange.low) * (plot.height() - 1);
        };
        // The extremes come back already scaled, in the same unit as yRange, so toY takes them
        // directly.
        std::vector<Column> columns = Columns(xs, ys, xRange.low, xRange.high, plot.width(), look.scale);
        // A polyline through each column's extremes; a column without values breaks it.
        // Runs of each column's extremes, broken where a column has no value; drawn
        // without antialiasing by a thin pen, which keeps a frame of every series
        // down to a few milliseconds.
        std::vector<std::vector<QPointF>> runs;
        // One vertical stroke per column, from its highest value down to the bottom of the plot.
        std::vector<QLineF> fill;
        bool open = false;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c].set) {
                open = false;
                continue;
            }
            double px = plot.left() + static_cast<double>(c);
            QPointF low(px, toY(columns[c].low));
            QPointF high(px, toY(columns[c].high));
            if (!open) runs.emplace_back();
            runs.back().push_back(low);
            // A column with one distinct value adds one point; otherwise low and high together
            // make a vertical stroke that keeps the peak.
            if (columns[c].high != columns[c].low) runs.back().push_back(high);
            open = true;
            drawn += 2;
            // Relief shaded down to the axis under the height.
            if (look.series == stats::Series::Height) fill.emplace_back(QPointF(px, high.y()), QPointF(px, plot.bottom()));
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (!fill.empty()) {
            QColor shade = look.colour;
            shade.setAlpha(70);
            painter.setPen(QPen(shade, 1));
            painter.drawLines(fill.data(), static_cast<int>(fill.size()));
        }
        painter.setPen(QPen(look.colour, 1));
        painter.setBrush(Qt::NoBrush);
        for (const std::vector<QPointF>& run : runs) {
            // A polyline through one point draws nothing, so an isolated value needs a point of
            // its own.
            if (run.size() == 1) painter.drawPoint(run.front());
            else painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        }

        // The first series shown gets the scale on the left; the others their range
        // in the legend.
        QString legend;
        if (firstScale) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Aims at 30 pixels between lines: 300 m over 150 pixels needs at least 60 m, rounded
            // up to 100 m.
            double yStep = NiceStep((yRange.high - yRange.low) * 30.0 / plot.height());
            for (double y = std::ceil(yRange.low / yStep) * yStep; y <= yRange.high; y += yStep) {
                double py = toY(y);
                painter.setPen(QColor(0xEE, 0xEE, 0xEE));
                painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
                painter.setPen(look.colour);
                // Steps below 1 need a decimal, or neighbouring labels would read the same.
                QString label = QStringLiteral("%1 %2").arg(y, 0, 'f', yStep < 1 ? 1 : 0).arg(QLatin1String(look.unit));
                painter.drawText(QRectF(rect.left(), py - metrics.height() / 2.0, plot.left() - rect.left() - 4,
                                        metrics.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, label);
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            firstScale = false;
        }
        // Measured again because yRange was padded: values from 100 to 300 have a scale from 90 to
        // 310, but the legend must say 100–300.
        Range shownRange;
        for (double y : ys) shownRange.Add(y * look.scale);
        legend = QStringLiteral("%1 %2–%3 %4")
                     .arg(Tr(look.name))
                     .arg(shownRange.low, 0, 'f', 0)
                     .arg(shownRange.high, 0, 'f', 0)
                     .arg(QLatin1String(look.unit));
        painter.setPen(look.colour);
        painter.drawText(QPointF(legendX, rect.top() + metrics.ascent() + 2), legend);
        legendX += metrics.horizontalAdvance(legend) + 14;
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    // SetCursor accepts any index, so the bound is tested before xs is read. A point without an x
    // value on this axis, such as one without a time, gets no cursor.
    if (options.cursor && *options.cursor < profile.Size() && !std::isnan(xs[*options.cursor])) {
        size_t at = *options.cursor;
        double px = toX(xs[at]);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        QString text = QStringLiteral("%1 km").arg(profile.distance[at] / 1000.0, 0, 'f', 2);
        if (!std::isnan(profile.seconds[at])) text += QStringLiteral("  ") + QString::fromStdString(stats::ClockText(profile.seconds[at]));
        if (!std::isnan(profile.height[at])) text += QStringLiteral("  %1 m").arg(profile.height[at], 0, 'f', 0);
        QRect box = metrics.boundingRect(text).adjusted(-3, -1, 3, 1);
        int boxX = static_cast<int>(px) + 4;
        // Moves the box to the left of the cursor line when it would run past the right edge.
        if (boxX + box.width() > plot.right()) boxX = static_cast<int>(px) - 4 - box.width();
        box.moveTopLeft(QPoint(boxX, plot.top() + 2));
        painter.fillRect(box, QColor(255, 255, 255, 220));
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
    return drawn;
}

// Inverse of toX in DrawChart, returning the point nearest to a pixel. Positions beyond either end
// of the plot give the first or last point that has a value.
std::optional<size_t> PointAtX(const stats::Profile& profile, const ChartOptions& options, const QRect& plot, double x) {
    const std::vector<double>& xs = XValues(profile, options.axis);
    Range range = RangeOf(xs);
    if (range.Empty() || plot.width() < 2) return std::nullopt;
    // With the plot starting at 50, 101 pixels wide and covering 0 to 1000, x = 75 asks for 250.
    double wanted = range.low + (x - plot.left()) / (plot.width() - 1) * (range.high - range.low);
    // Distances and times rise along the line (times may stall): bisect, then look at
    // both neighbours.
    auto at = std::lower_bound(xs.begin(), xs.end(), wanted, [](double value, double target) {
        // Counting NaN as smaller makes the search pass over points without a value at the start.
        return std::isnan(value) || value < target;
    });
    // A search that runs off the end falls back to the last point; xs cannot be empty here, since
    // its range was not.
    size_t index = static_cast<size_t>(std::min<ptrdiff_t>(at - xs.begin(), static_cast<ptrdiff_t>(xs.size()) - 1));
    // For values 0, 100, 200 and a wanted 140 the search stops at 200, but 100 is 40 away against
    // 60, so it wins. A tie keeps the later point.
    if (index > 0 && !std::isnan(xs[index - 1]) &&
        (std::isnan(xs[index]) || std::abs(xs[index - 1] - wanted) < std::abs(xs[index] - wanted))) {
        --index;
    }
    if (std::isnan(xs[index])) return std::nullopt;
    return index;
}

ProfileView::ProfileView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // follow a plain hover.
    setMouseTracking(true);
    setMinimumHeight(90);
}

// The old cursor is an index into the previous profile, so it is dropped. CursorMoved is not
// emitted; whoever mirrors the cursor has to reset it separately.
void ProfileView::SetProfile(stats::Profile profile) {
    profile_ = std::move(profile);
    options_.cursor.reset();
    update();
}

void ProfileView::Clear() { SetProfile({}); }

// The cursor stays on the same point, since an index does not depend on the axis.
void ProfileView::SetAxis(Axis axis) {
    options_.axis = axis;
    update();
}

void ProfileView::SetSeriesShown(stats::Series series, bool shown) {
    if (shown) options_.shown.insert(series);
    else options_.shown.erase(series);
    update();
}

// Emits nothing, so a handler of CursorMoved can call it without starting a loop.
void ProfileView::SetCursor(std::optional<size_t> index) {
    options_.cursor = index;
    update();
}

void ProfileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawChart(painter, rect(), profile_, options_);
}

// Outside the plot the index is empty, which clears the cursor. Repainting and the signal happen
// only when the index changes, so moves that stay on the same point cost little.
void ProfileView::mouseMoveEvent(QMouseEvent* event) {
    QRect plot = PlotArea(rect(), font());
    std::optional<size_t> index;
    if (plot.contains(event->position().toPoint())) index = PointAtX(profile_, options_, plot, event->position().x());
    if (index != options_.cursor) {
        options_.cursor = index;
        update();
        emit CursorMoved(index);
    }
}

// A pointer leaving the widget quickly may send no last move outside the plot, so the cursor is
// cleared here too, including one placed by SetCursor.
void ProfileView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (options_.cursor) {
        options_.cursor.reset();
        update();
        emit CursorMoved(std::nullopt);
    }
}

}  // namespace profile
