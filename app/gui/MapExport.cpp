#include "app/gui/MapExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/gui/map/MapView.h"
#include "app/gui/map/TileCache.h"
#include "app/logic/Settings.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("MapExport", text); }

// Tiles not kept yet are fetched for at most this long before the picture is drawn
// with what has come.
constexpr int kTileWaitMilliseconds = 20000;
constexpr int kMaxSide = 10000;

void Complain(const QString& message) { std::fprintf(stderr, "wayfold: %s\n", message.toUtf8().constData()); }

}  // namespace

ExportMapCommand ParseExportMap(const QStringList& arguments) {
    ExportMapCommand command;
    int at = static_cast<int>(arguments.indexOf(QStringLiteral("--export-map")));
    if (at < 0) return command;
    command.asked = true;
    QStringList rest = arguments.mid(at + 1);
    QStringList files;
    for (int i = 0; i < rest.size(); ++i) {
        if (rest[i] == QLatin1String("--size")) {
            static const QRegularExpression form(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
            QRegularExpressionMatch match = form.match(rest.value(i + 1));
            int width = match.hasMatch() ? match.captured(1).toInt() : 0;
            int height = match.hasMatch() ? match.captured(2).toInt() : 0;
            if (width < 16 || height < 16 || width > kMaxSide || height > kMaxSide) {
                command.error = Tr("--size 要寫成 寬x高, 例如 1200x800 (16 到 10000 像素)");
                return command;
            }
            command.request.size = QSize(width, height);
            ++i;
        } else {
            files << rest[i];
        }
    }
    if (files.size() != 2) {
        command.error = Tr("用法: wayfold --export-map 檔案 輸出.png [--size 寬x高]");
        return command;
    }
    command.request.file = files[0];
    command.request.output = files[1];
    if (!command.request.output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        command.error = Tr("輸出檔要是 .png");
    }
    return command;
}

int ExportMap(const ExportMapRequest& request, ISettingsStore& settings) {
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    OpenReport report;
    std::unique_ptr<CGPSFile> file = manager.OpenFile(request.file.toStdString(), &report);
    std::optional<gps::Data> data = file ? ReadModel(*file) : std::nullopt;
    if (!data) {
        Complain(Tr("無法讀取 %1").arg(request.file));
        return 1;
    }
    map::TileCache tiles(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles"));
    tiles.SetSource(QString::fromStdString(settings.ReadText(kSettingsSection, kKeyTileAddress, "")),
                    QString::fromStdString(settings.ReadText(kSettingsSection, kKeyTileAttribution, "")));
    map::MapView view;
    view.resize(request.size);
    view.SetTileSource(&tiles);
    view.SetScene(std::make_shared<map::MapScene>(*data));
    data.reset();
    QImage image = view.Render();
    if (tiles.Enabled()) {
        // Each frame asks for the tiles it lacks; wait while they come. A tile that
        // failed is not asked for again at once, so nothing in flight means nothing
        // more will come.
        QElapsedTimer waited;
        waited.start();
        while (view.LastStats().tilesMissing > 0 && tiles.InFlight() > 0 && waited.elapsed() < kTileWaitMilliseconds) {
            QEventLoop loop;
            QObject::connect(&tiles, &map::TileCache::TileArrived, &loop, &QEventLoop::quit);
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
            image = view.Render();
        }
    }
    if (!image.save(request.output, "PNG")) {
        Complain(Tr("無法寫入 %1").arg(request.output));
        return 1;
    }
    return 0;
}
