// The items beside the map: the list of a file's waypoints, routes and tracks, picking
// one (highlighted, fitted, its statistics shown), the profile of the picked line and
// its cursor on the map, the profile drawn as a chart, and the map's pictures.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/gui/MapExport.h"
#include "app/gui/MapWorkspace.h"
#include "app/gui/ProfileChart.h"
#include "app/gui/map/MapProjection.h"
#include "app/gui/map/MapScene.h"
#include "app/gui/map/MapView.h"
#include "app/gui/map/TileCache.h"
#include "app/logic/Settings.h"
#include "support/TestFiles.h"

namespace {

// A climb north over 2 km with a point every 10 s, and a second track far away.
std::shared_ptr<gps::Data> Hike() {
    auto data = std::make_shared<gps::Data>();
    gps::Waypoint top;
    top.name = "TOP";
    top.latitude = 46.02;
    top.longitude = 7.0;
    top.height = 1400;
    data->waypoints.push_back(top);
    gps::Track climb;
    climb.name = "Climb";
    climb.segments.emplace_back();
    for (int i = 0; i <= 200; ++i) {
        gps::TrackPoint& point = climb.segments.back().points.emplace_back(46.0 + i * 0.0001, 7.0);
        point.SetHeight(1000 + 2 * i);
        point.SetTime(gps::Instant::FromSeconds(1'700'000'000 + 10 * i));
        (void)point.SetHeartRate(100 + i / 4);
    }
    data->tracks.push_back(climb);
    gps::Track far;
    far.name = "Elsewhere";
    far.segments.emplace_back();
    far.segments.back().points = {gps::TrackPoint(10, 10), gps::TrackPoint(10.01, 10)};
    data->tracks.push_back(far);
    return data;
}

QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const QString& name) {
    QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

TEST(MapWorkspace, ListsItemsWithLengthsAndPointsFromTheModel) {
    MapWorkspace workspace;
    workspace.resize(900, 700);
    std::shared_ptr<gps::Data> data = Hike();
    workspace.ShowData(data);
    QTreeWidgetItem* climb = ItemNamed(workspace.Items(), "Climb");
    ASSERT_TRUE(climb);
    double metres = stats::StatisticsOfTrack(data->tracks[0]).distance;
    EXPECT_EQ(climb->text(1), QStringLiteral("%1 km").arg(metres / 1000, 0, 'f', 2));
    EXPECT_EQ(climb->text(2), "201");
    EXPECT_TRUE(ItemNamed(workspace.Items(), "TOP"));
    EXPECT_TRUE(ItemNamed(workspace.Items(), "Elsewhere"));
    ASSERT_TRUE(workspace.FileStatistics());
    EXPECT_EQ(workspace.FileStatistics()->total.points, 203u);
}

TEST(MapWorkspace, PickingATrackFitsTheMapShowsItsStatisticsAndProfile) {
    MapWorkspace workspace;
    workspace.resize(900, 700);
    workspace.show();
    workspace.ShowData(Hike());
    auto* view = workspace.Map();
    view->SetScene(std::make_shared<map::MapScene>(*Hike()));
    workspace.Items()->setCurrentItem(ItemNamed(workspace.Items(), "Climb"));
    ASSERT_TRUE(workspace.Picked());
    EXPECT_EQ(workspace.Picked()->kind, MapWorkspace::ItemKind::Track);
    EXPECT_EQ(workspace.Picked()->index, 0u);
    // The view shows the climb, not the whole file with the far track.
    QPointF start = view->View().ToScreen(map::ToWorld(46.0, 7.0));
    QPointF end = view->View().ToScreen(map::ToWorld(46.02, 7.0));
    EXPECT_GT(std::abs(end.y() - start.y()), view->height() / 3.0);
    EXPECT_EQ(workspace.Profile()->Shown().Size(), 201u);
    // The statistics say the climb's numbers: 400 m up, 2000 s long.
    QString shown = workspace.StatisticsPanel()->text();
    EXPECT_TRUE(shown.contains("400 m")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("0:33:20")) << shown.toStdString();
    // The profile's cursor is marked on the map, and the pointer on the line moves it.
    QImage before = view->Render();
    workspace.Profile()->SetCursor(100);
    emit workspace.Profile()->CursorMoved(100);
    QImage marked = view->Render();
    EXPECT_NE(before, marked);
    QPointF onLine = view->View().ToWorldPoint(view->View().ToScreen(map::ToWorld(46.015, 7.0)));
    emit view->PointerAt(onLine);
    ASSERT_TRUE(workspace.Profile()->Options().cursor);
    EXPECT_NEAR(static_cast<double>(*workspace.Profile()->Options().cursor), 150, 1);
}

TEST(ProfileChart, DrawsEachSeriesAndMapsThePointerToAPoint) {
    std::shared_ptr<gps::Data> data = Hike();
    stats::Profile shown = stats::ProfileOfTrack(data->tracks[0]);
    QImage image(600, 200, QImage::Format_ARGB32_Premultiplied);
    profile::ChartOptions options;
    options.shown = {stats::Series::Height, stats::Series::HeartRate, stats::Series::Power};
    QPainter painter(&image);
    size_t drawn = profile::DrawChart(painter, image.rect(), shown, options);
    painter.end();
    EXPECT_GT(drawn, 0u);
    // Power is not recorded: nothing of it is drawn, height and heart rate are.
    QRect plot = profile::PlotArea(image.rect(), QFont());
    std::optional<size_t> left = profile::PointAtX(shown, options, plot, plot.left());
    std::optional<size_t> right = profile::PointAtX(shown, options, plot, plot.right());
    ASSERT_TRUE(left && right);
    EXPECT_EQ(*left, 0u);
    EXPECT_EQ(*right, 200u);
    options.axis = profile::Axis::Time;
    std::optional<size_t> middle = profile::PointAtX(shown, options, plot, (plot.left() + plot.right()) / 2.0);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(static_cast<double>(*middle), 100, 1);
}

TEST(MapExport, ParsesItsArgumentsAndSavesAPng) {
    ExportMapCommand none = ParseExportMap({"trip.gpx"});
    EXPECT_FALSE(none.asked);
    ExportMapCommand sized = ParseExportMap({"--export-map", "trip.gpx", "out.png", "--size", "640x480"});
    EXPECT_TRUE(sized.asked);
    EXPECT_TRUE(sized.error.isEmpty());
    EXPECT_EQ(sized.request.size, QSize(640, 480));
    EXPECT_FALSE(ParseExportMap({"--export-map", "trip.gpx", "out.png", "--size", "640"}).error.isEmpty());
    EXPECT_FALSE(ParseExportMap({"--export-map", "trip.gpx"}).error.isEmpty());

    TempDir folder;
    WriteTextFile(folder.File("trip.gpx"),
                  "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                  "<trk><name>T</name><trkseg><trkpt lat=\"46.0\" lon=\"7.0\"/><trkpt lat=\"46.01\" lon=\"7.01\"/>"
                  "</trkseg></trk></gpx>");
    NullSettingsStore settings;
    ExportMapRequest request{QString::fromStdString(folder.File("trip.gpx")),
                             QString::fromStdString(folder.File("trip.png")), QSize(320, 240)};
    ASSERT_EQ(ExportMap(request, settings), 0);
    QImage picture(request.output);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(320, 240));
    request.file = QString::fromStdString(folder.File("missing.gpx"));
    request.output = QString::fromStdString(folder.File("missing.png"));
    EXPECT_EQ(ExportMap(request, settings), 1);
    EXPECT_FALSE(FileExists(folder.File("missing.png")));
}

TEST(MapTiles, AServerThatRefusesTilesIsNamedOnTheMap) {
    // A tile server that answers every request with 403, as one does to a client
    // without the usage it asks for.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    QTemporaryDir cache;
    map::TileCache tiles(cache.path());
    tiles.SetSource(QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.serverPort()), "Test tiles");
    map::MapView view;
    view.resize(300, 200);
    view.SetTileSource(&tiles);
    view.Render();
    for (int i = 0; i < 500 && tiles.Problem().isEmpty(); ++i) QTest::qWait(10);
    EXPECT_EQ(tiles.Problem(), "403 Forbidden");
    // The note is drawn in red over the map's corner.
    QImage image = view.Render();
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            reddish += c.red() > 120 && c.green() < 60 && c.blue() < 60;
        }
    }
    EXPECT_GT(reddish, 20);
}

}  // namespace
