// What the main dialog shows of a file beside its summary: the map, the list of the
// file's waypoints, routes and tracks to pick from, the statistics of the picked item
// and of the file, and the elevation profile of the picked line, whose cursor is
// marked on the map (and follows the pointer along the line there).
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/logic/Profile.h"
#include "app/logic/Statistics.h"
#include "core/GpsData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;

namespace map {
class MapView;
}
namespace profile {
class ProfileView;
}

class MapWorkspace : public QWidget {
    Q_OBJECT
public:
    // What an entry of the item list stands for.
    enum class ItemKind { Waypoint, Route, Track };
    struct PickedItem {
        ItemKind kind;
        size_t index;
        bool operator==(const PickedItem&) const = default;
    };

    explicit MapWorkspace(QWidget* parent = nullptr);
    ~MapWorkspace() override;

    map::MapView* Map() const { return map_; }
    profile::ProfileView* Profile() const { return profile_; }
    QTreeWidget* Items() const { return items_; }
    QLabel* StatisticsPanel() const { return statistics_; }
    QComboBox* AxisChoice() const { return axis_; }

    // The file whose items are listed (the map's scene is set apart); null empties
    // the list, the statistics and the profile.
    void ShowData(std::shared_ptr<const gps::Data> data);
    const stats::FileStatistics* FileStatistics() const { return fileStatistics_ ? &*fileStatistics_ : nullptr; }
    // Picks an item as a click in the list does: highlights it, fits the map to it,
    // shows its statistics and, for a line, its profile.
    void Pick(PickedItem item);
    std::optional<PickedItem> Picked() const { return picked_; }
    // Saves the map as shown (tiles and attribution with it) as a PNG file.
    [[nodiscard]] bool SaveMapPictureTo(const QString& path);
    void SaveMapPicture();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillItems();
    void ShowStatistics();
    void OnItemChanged(QTreeWidgetItem* current);
    void OnProfileCursor(std::optional<size_t> index);
    void OnMapPointer(QPointF world);
    void Retranslate();

    std::shared_ptr<const gps::Data> data_;
    std::optional<stats::FileStatistics> fileStatistics_;
    std::optional<PickedItem> picked_;

    QSplitter* outer_;
    QSplitter* top_;
    QTreeWidget* items_;
    QLabel* statistics_;
    map::MapView* map_;
    profile::ProfileView* profile_;
    QComboBox* axis_;
    QPushButton* savePicture_;
    std::vector<std::pair<QCheckBox*, stats::Series>> seriesBoxes_;
};
