// Background tiles of a raster tile server: fetched over HTTP a few at a time, kept
// on disk (so that a tile is asked for once, as tile servers ask of their users) and
// in memory for drawing.
#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "app/gui/map/MapRenderer.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace map {

// "https://tile.example.org/{z}/{x}/{y}.png": the address of one tile.
QString TileAddress(const QString& addressTemplate, int zoom, int x, int y);
// Whether an address template names all of {z}, {x} and {y} and is http or https.
bool IsTileAddressTemplate(const QString& addressTemplate);
// The User-Agent every request carries: the program and its version.
QByteArray TileUserAgent();

class TileCache : public QObject, public ITileSource {
    Q_OBJECT
public:
    // folder holds one subfolder per address template.
    explicit TileCache(QString folder, QObject* parent = nullptr);
    ~TileCache() override;

    // An empty template turns the background off.
    void SetSource(const QString& addressTemplate, const QString& attribution);
    bool Enabled() const { return !template_.isEmpty(); }
    QString AddressTemplate() const { return template_; }

    void BeginFrame() override;
    QImage Tile(int zoom, int x, int y) override;
    QString Attribution() const override { return attribution_; }
    QString Problem() const override { return problem_; }

    // Where a tile of the current source is kept on disk.
    QString TilePath(int zoom, int x, int y) const;
    int RequestsStarted() const { return requestsStarted_; }
    int InFlight() const { return static_cast<int>(inFlight_.size()); }

    static constexpr int kMaxRequests = 2;

signals:
    // A tile asked for has arrived: the map redraws.
    void TileArrived();
    // Tiles began or stopped failing (Problem): the map redraws.
    void ProblemChanged();

private:
    struct TileKey {
        int zoom, x, y;
    };
    void StartRequests();
    void Finished(QNetworkReply* reply);
    static QString KeyText(int zoom, int x, int y);

    QString folder_;
    QString template_;
    QString sourceFolder_;
    QString attribution_;
    QString problem_;
    QNetworkAccessManager* network_;
    QCache<QString, QImage> memory_;
    QList<TileKey> queue_;     // wanted by the last frame, not yet asked for
    QSet<QString> queued_;
    QHash<QNetworkReply*, QString> inFlight_;
    QHash<QString, QDateTime> failedAt_;  // not asked for again for a while
    int requestsStarted_ = 0;
};

}  // namespace map
