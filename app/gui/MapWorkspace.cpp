#include "app/gui/MapWorkspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QTimeZone>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/gui/ProfileChart.h"
#include "app/gui/map/MapProjection.h"
#include "app/gui/map/MapView.h"
#include "app/logic/Profile.h"
#include "app/logic/StatisticsText.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("MapWorkspace", text); }

constexpr int kKindRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
// A pointer farther than this from the picked line on the map moves no cursor.
constexpr double kPointerReachPixels = 24;

QString Kilometres(double metres) { return QStringLiteral("%1 km").arg(metres / 1000.0, 0, 'f', 2); }
QString Metres(const std::optional<double>& metres) {
    return metres ? QStringLiteral("%1 m").arg(*metres, 0, 'f', 0) : QStringLiteral("–");
}
QString Clock(const std::optional<double>& seconds) {
    return seconds ? QString::fromStdString(stats::ClockText(*seconds)) : QStringLiteral("–");
}
QString Speed(const std::optional<double>& metresPerSecond) {
    return metresPerSecond ? QStringLiteral("%1 km/h").arg(*metresPerSecond * 3.6, 0, 'f', 1) : QStringLiteral("–");
}
QString Channel(const stats::ChannelStatistics& channel, const char* unit) {
    if (!channel.Recorded()) return QStringLiteral("–");
    return QStringLiteral("%1 / %2 %3").arg(channel.Average(), 0, 'f', 0).arg(channel.maximum, 0, 'f', 0).arg(QLatin1String(unit));
}
QString Moment(const std::optional<gps::Instant>& time) {
    if (!time) return QStringLiteral("–");
    return QDateTime::fromMSecsSinceEpoch(time->milliseconds, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'"));
}

// The rows of the statistics table: a label and how a line's value is shown.
struct StatisticsRow {
    const char* label;
    QString (*value)(const stats::LineStatistics&);
};
const StatisticsRow kRows[] = {
    {QT_TRANSLATE_NOOP("MapWorkspace", "點數"), [](const stats::LineStatistics& l) { return QString::number(l.points); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "距離"), [](const stats::LineStatistics& l) { return Kilometres(l.distance); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "開始"), [](const stats::LineStatistics& l) { return Moment(l.start); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "結束"), [](const stats::LineStatistics& l) { return Moment(l.end); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "歷時"), [](const stats::LineStatistics& l) { return Clock(l.duration); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "移動時間"), [](const stats::LineStatistics& l) { return Clock(l.movingTime); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "爬升"), [](const stats::LineStatistics& l) { return Metres(l.ascent); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "下降"), [](const stats::LineStatistics& l) { return Metres(l.descent); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "最低"), [](const stats::LineStatistics& l) { return Metres(l.lowest); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "最高"), [](const stats::LineStatistics& l) { return Metres(l.highest); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "最高速度"), [](const stats::LineStatistics& l) { return Speed(l.maxSpeed); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "平均移動速度"), [](const stats::LineStatistics& l) { return Speed(l.AverageMovingSpeed()); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "心率 平均/最高"), [](const stats::LineStatistics& l) { return Channel(l.heartRate, "bpm"); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "步頻 平均/最高"), [](const stats::LineStatistics& l) { return Channel(l.cadence, "rpm"); }},
    {QT_TRANSLATE_NOOP("MapWorkspace", "功率 平均/最高"), [](const stats::LineStatistics& l) { return Channel(l.power, "W"); }},
};

const char* const kSeriesNames[] = {
    QT_TRANSLATE_NOOP("MapWorkspace", "高度"), QT_TRANSLATE_NOOP("MapWorkspace", "心率"),
    QT_TRANSLATE_NOOP("MapWorkspace", "速度"), QT_TRANSLATE_NOOP("MapWorkspace", "步頻"),
    QT_TRANSLATE_NOOP("MapWorkspace", "功率")};

QString ShownName(const std::string& name) {
    return name.empty() ? Tr("(無名)") : QString::fromStdString(name);
}

std::vector<QPointF> WorldLine(const std::vector<double>& latitudes, const std::vector<double>& longitudes, size_t first,
                               size_t last) {
    std::vector<QPointF> line;
    line.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
        if (std::isfinite(latitudes[i]) && std::abs(latitudes[i]) <= 90 && std::isfinite(longitudes[i]) &&
            std::abs(longitudes[i]) <= 180) {
            line.push_back(map::ToWorld(latitudes[i], longitudes[i]));
        }
    }
    return line;
}

}  // namespace

MapWorkspace::MapWorkspace(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    outer_ = new QSplitter(Qt::Vertical, this);
    layout->addWidget(outer_);

    auto* top = new QSplitter(Qt::Horizontal, outer_);
    top_ = top;
    auto* side = new QSplitter(Qt::Vertical, top);
    items_ = new QTreeWidget(side);
    items_->setColumnCount(3);
    items_->setRootIsDecorated(true);
    items_->setUniformRowHeights(true);
    items_->setIndentation(12);
    items_->header()->setStretchLastSection(false);
    items_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    items_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    items_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    auto* scroll = new QScrollArea(side);
    scroll->setWidgetResizable(true);
    statistics_ = new QLabel(scroll);
    statistics_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statistics_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statistics_->setMargin(4);
    scroll->setWidget(statistics_);
    map_ = new map::MapView(top);
    top->setStretchFactor(0, 0);
    top->setStretchFactor(1, 1);
    top->setSizes({250, 400});
    // The statistics need the height of their fifteen rows more than the list does.
    side->setStretchFactor(0, 2);
    side->setStretchFactor(1, 3);
    side->setSizes({200, 300});

    auto* bottom = new QWidget(outer_);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 2, 0, 0);
    bottomLayout->setSpacing(2);
    auto* controls = new QHBoxLayout;
    axis_ = new QComboBox(bottom);
    axis_->addItem(QString(), static_cast<int>(profile::Axis::Distance));
    axis_->addItem(QString(), static_cast<int>(profile::Axis::Time));
    controls->addWidget(axis_);
    for (stats::Series series : stats::kAllSeries) {
        auto* box = new QCheckBox(bottom);
        box->setChecked(series == stats::Series::Height);
        box->setEnabled(false);
        controls->addWidget(box);
        seriesBoxes_.push_back({box, series});
        connect(box, &QCheckBox::toggled, this, [this, series](bool on) { profile_->SetSeriesShown(series, on); });
    }
    controls->addStretch(1);
    savePicture_ = new QPushButton(bottom);
    controls->addWidget(savePicture_);
    connect(savePicture_, &QPushButton::clicked, this, &MapWorkspace::SaveMapPicture);
    bottomLayout->addLayout(controls);
    profile_ = new profile::ProfileView(bottom);
    bottomLayout->addWidget(profile_, 1);
    outer_->setStretchFactor(0, 1);
    outer_->setStretchFactor(1, 0);
    outer_->setSizes({360, 150});

    connect(items_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { OnItemChanged(current); });
    connect(axis_, &QComboBox::currentIndexChanged, this,
            [this](int) { profile_->SetAxis(static_cast<profile::Axis>(axis_->currentData().toInt())); });
    connect(profile_, &profile::ProfileView::CursorMoved, this, &MapWorkspace::OnProfileCursor);
    connect(map_, &map::MapView::PointerAt, this, &MapWorkspace::OnMapPointer);
    Retranslate();
}

MapWorkspace::~MapWorkspace() = default;

void MapWorkspace::ShowData(std::shared_ptr<const gps::Data> data) {
    data_ = std::move(data);
    picked_.reset();
    fileStatistics_.reset();
    if (data_) fileStatistics_ = stats::StatisticsOfFile(*data_);
    profile_->Clear();
    for (auto& [box, series] : seriesBoxes_) box->setEnabled(false);
    FillItems();
    ShowStatistics();
}

void MapWorkspace::FillItems() {
    items_->clear();
    if (!data_) return;
    auto group = [&](const QString& title, size_t count) {
        auto* item = new QTreeWidgetItem(items_, {QStringLiteral("%1 (%2)").arg(title).arg(count)});
        item->setFlags(Qt::ItemIsEnabled);
        item->setExpanded(true);
        return item;
    };
    // A file of many thousands of waypoints lists them all; QTreeWidget takes that in
    // well under a second.
    if (!data_->waypoints.empty()) {
        QTreeWidgetItem* waypoints = group(Tr("航點"), data_->waypoints.size());
        QList<QTreeWidgetItem*> children;
        for (size_t i = 0; i < data_->waypoints.size(); ++i) {
            const gps::Waypoint& waypoint = data_->waypoints[i];
            auto* item = new QTreeWidgetItem({ShownName(waypoint.name), Metres(waypoint.height), QString()});
            item->setData(0, kKindRole, static_cast<int>(ItemKind::Waypoint));
            item->setData(0, kIndexRole, static_cast<qulonglong>(i));
            children << item;
        }
        waypoints->addChildren(children);
        waypoints->setExpanded(data_->waypoints.size() <= 200);
    }
    auto addLines = [&](const QString& title, ItemKind kind, const std::vector<stats::LineStatistics>& lines,
                        auto nameOf) {
        if (lines.empty()) return;
        QTreeWidgetItem* parent = group(title, lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            auto* item = new QTreeWidgetItem(parent, {ShownName(nameOf(i)), Kilometres(lines[i].distance),
                                                      QString::number(lines[i].points)});
            item->setData(0, kKindRole, static_cast<int>(kind));
            item->setData(0, kIndexRole, static_cast<qulonglong>(i));
            item->setTextAlignment(1, Qt::AlignRight);
            item->setTextAlignment(2, Qt::AlignRight);
        }
        parent->setExpanded(true);
    };
    addLines(Tr("航線"), ItemKind::Route, fileStatistics_->routes, [&](size_t i) { return data_->routes[i].name; });
    addLines(Tr("航跡"), ItemKind::Track, fileStatistics_->tracks, [&](size_t i) { return data_->tracks[i].name; });
}

void MapWorkspace::OnItemChanged(QTreeWidgetItem* current) {
    if (!current || !current->data(0, kKindRole).isValid()) return;
    Pick({static_cast<ItemKind>(current->data(0, kKindRole).toInt()),
          static_cast<size_t>(current->data(0, kIndexRole).toULongLong())});
}

void MapWorkspace::Pick(PickedItem item) {
    if (!data_) return;
    picked_ = item;
    std::vector<std::vector<QPointF>> lines;
    stats::Profile shown;
    switch (item.kind) {
    case ItemKind::Waypoint: {
        if (item.index >= data_->waypoints.size()) return;
        const gps::Waypoint& waypoint = data_->waypoints[item.index];
        lines.push_back({map::ToWorld(waypoint.latitude, waypoint.longitude)});
        break;
    }
    case ItemKind::Route:
        if (item.index >= data_->routes.size()) return;
        shown = stats::ProfileOfRoute(data_->routes[item.index]);
        lines.push_back(WorldLine(shown.latitude, shown.longitude, 0, shown.Size()));
        break;
    case ItemKind::Track: {
        if (item.index >= data_->tracks.size()) return;
        const gps::Track& track = data_->tracks[item.index];
        shown = stats::ProfileOfTrack(track);
        size_t first = 0;
        for (const gps::TrackSegment& segment : track.segments) {
            lines.push_back(WorldLine(shown.latitude, shown.longitude, first, first + segment.points.size()));
            first += segment.points.size();
        }
        break;
    }
    }
    std::optional<QRectF> bounds;
    for (const std::vector<QPointF>& line : lines) {
        for (const QPointF& point : line) {
            QRectF at(point, QSizeF(0, 0));
            bounds = bounds ? QRectF(QPointF(std::min(bounds->left(), point.x()), std::min(bounds->top(), point.y())),
                                     QPointF(std::max(bounds->right(), point.x()), std::max(bounds->bottom(), point.y())))
                            : at;
        }
    }
    if (bounds) {
        map_->SetHighlight(lines);
        map_->FitToWorld(*bounds);
    }
    for (auto& [box, series] : seriesBoxes_) box->setEnabled(shown.Has(series));
    axis_->setEnabled(shown.HasTimes());
    if (!shown.HasTimes()) axis_->setCurrentIndex(0);
    profile_->SetProfile(std::move(shown));
    ShowStatistics();
}

void MapWorkspace::OnProfileCursor(std::optional<size_t> index) {
    const stats::Profile& shown = profile_->Shown();
    if (!index || *index >= shown.Size()) {
        map_->SetMarker(std::nullopt);
        return;
    }
    map_->SetMarker(map::ToWorld(shown.latitude[*index], shown.longitude[*index]));
}

void MapWorkspace::OnMapPointer(QPointF world) {
    const stats::Profile& shown = profile_->Shown();
    if (shown.Size() == 0) return;
    QPointF degrees = map::ToDegrees(world);
    size_t nearest = stats::NearestPoint(shown, degrees.y(), degrees.x());
    if (nearest >= shown.Size()) return;
    QPointF at = map::ToWorld(shown.latitude[nearest], shown.longitude[nearest]);
    QPointF pixels = (at - world) * map_->View().WorldPixels();
    std::optional<size_t> index;
    if (std::hypot(pixels.x(), pixels.y()) <= kPointerReachPixels) index = nearest;
    profile_->SetCursor(index);
    map_->SetMarker(index ? std::optional<QPointF>(at) : std::nullopt);
}

void MapWorkspace::ShowStatistics() {
    if (!fileStatistics_) {
        statistics_->setText(Tr("沒有顯示的檔案"));
        return;
    }
    const stats::LineStatistics* line = nullptr;
    QString title;
    if (picked_) {
        if (picked_->kind == ItemKind::Track) {
            line = &fileStatistics_->tracks[picked_->index];
            title = ShownName(data_->tracks[picked_->index].name);
        } else if (picked_->kind == ItemKind::Route) {
            line = &fileStatistics_->routes[picked_->index];
            title = ShownName(data_->routes[picked_->index].name);
        }
    }
    QString html = QStringLiteral("<table cellspacing=0 cellpadding=1><tr><th></th>");
    if (line) html += QStringLiteral("<th align=right>%1</th>").arg(title.toHtmlEscaped());
    html += QStringLiteral("<th align=right>%1</th></tr>").arg(Tr("全檔"));
    for (const StatisticsRow& row : kRows) {
        html += QStringLiteral("<tr><td>%1&nbsp;</td>").arg(Tr(row.label));
        if (line) html += QStringLiteral("<td align=right>&nbsp;%1</td>").arg(row.value(*line));
        html += QStringLiteral("<td align=right>&nbsp;%1</td></tr>").arg(row.value(fileStatistics_->total));
    }
    html += QStringLiteral("</table>");
    if (picked_ && picked_->kind == ItemKind::Waypoint && picked_->index < data_->waypoints.size()) {
        const gps::Waypoint& waypoint = data_->waypoints[picked_->index];
        html = QStringLiteral("<p><b>%1</b><br>%2, %3<br>%4</p>")
                   .arg(ShownName(waypoint.name).toHtmlEscaped())
                   .arg(waypoint.latitude, 0, 'f', 6)
                   .arg(waypoint.longitude, 0, 'f', 6)
                   .arg(Metres(waypoint.height)) +
               html;
    }
    statistics_->setText(html);
}

bool MapWorkspace::SaveMapPictureTo(const QString& path) {
    // The map as it is shown, with its tiles and their attribution.
    return map_->Render().save(path, "PNG");
}

void MapWorkspace::SaveMapPicture() {
    QString path = QFileDialog::getSaveFileName(this, Tr("存成 PNG 圖檔"), QString(), Tr("PNG 圖檔 (*.png)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) path += QLatin1String(".png");
    if (!SaveMapPictureTo(path)) QMessageBox::warning(this, Tr("存成 PNG 圖檔"), Tr("無法寫入 %1").arg(path));
}

void MapWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the person sees it, the list and statistics take a third of the width
    // (within reason) and the map the rest; after that the splitter is theirs.
    if (isVisible()) return;
    int side = std::clamp(width() / 3, 130, 320);
    top_->setSizes({side, std::max(1, width() - side)});
}

void MapWorkspace::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) Retranslate();
}

void MapWorkspace::Retranslate() {
    items_->setHeaderLabels({Tr("名稱"), Tr("長度"), Tr("點數")});
    axis_->setItemText(0, Tr("依距離"));
    axis_->setItemText(1, Tr("依時間"));
    savePicture_->setText(Tr("存成 PNG..."));
    for (size_t i = 0; i < seriesBoxes_.size(); ++i) {
        seriesBoxes_[i].first->setText(Tr(kSeriesNames[static_cast<size_t>(seriesBoxes_[i].second)]));
    }
    if (data_) {
        std::optional<PickedItem> picked = picked_;
        FillItems();
        picked_ = picked;
    }
    ShowStatistics();
}
