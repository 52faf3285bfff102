#include "app/gui/map/TileCache.h"

#include <QCoreApplication>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include "WayfoldVersion.h"

namespace map {

namespace {

// A tile kept this long is asked for again (it is still drawn meanwhile): maps change.
constexpr qint64 kTileLifetimeSeconds = 30LL * 24 * 3600;
// A tile the server would not give is not asked for again before this.
constexpr qint64 kRetrySeconds = 300;
// Decoded tiles kept in memory, in kilobytes (a 256-pixel tile is 256 KiB).
constexpr int kMemoryKilobytes = 96 * 1024;

}  // namespace

QString TileAddress(const QString& addressTemplate, int zoom, int x, int y) {
    QString address = addressTemplate;
    address.replace(QLatin1String("{z}"), QString::number(zoom));
    address.replace(QLatin1String("{x}"), QString::number(x));
    address.replace(QLatin1String("{y}"), QString::number(y));
    return address;
}

bool IsTileAddressTemplate(const QString& addressTemplate) {
    QUrl url(TileAddress(addressTemplate, 0, 0, 0), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty() && addressTemplate.contains(QLatin1String("{z}")) &&
           addressTemplate.contains(QLatin1String("{x}")) && addressTemplate.contains(QLatin1String("{y}"));
}

QByteArray TileUserAgent() { return QByteArrayLiteral("Wayfold/" WAYFOLD_VERSION); }

TileCache::TileCache(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), network_(new QNetworkAccessManager(this)), memory_(kMemoryKilobytes) {
    connect(network_, &QNetworkAccessManager::finished, this, &TileCache::Finished);
}

TileCache::~TileCache() {
    // An aborted reply finishes at once; nothing queued may start in its place.
    queue_.clear();
    queued_.clear();
    disconnect(network_, nullptr, this, nullptr);
    for (QNetworkReply* reply : inFlight_.keys()) reply->abort();
}

void TileCache::SetSource(const QString& addressTemplate, const QString& attribution) {
    QString wanted = IsTileAddressTemplate(addressTemplate) ? addressTemplate : QString();
    attribution_ = wanted.isEmpty() ? QString() : attribution;
    if (wanted == template_) return;
    template_ = wanted;
    memory_.clear();
    queue_.clear();
    queued_.clear();
    failedAt_.clear();
    problem_.clear();
    for (QNetworkReply* reply : inFlight_.keys()) reply->abort();
    // Each server's tiles in a folder of their own, named after its address.
    QByteArray hash = QCryptographicHash::hash(template_.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    sourceFolder_ = template_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + QString::fromLatin1(hash);
}

QString TileCache::KeyText(int zoom, int x, int y) {
    return QStringLiteral("%1/%2/%3").arg(zoom).arg(x).arg(y);
}

QString TileCache::TilePath(int zoom, int x, int y) const {
    return sourceFolder_ + QLatin1Char('/') + KeyText(zoom, x, y) + QStringLiteral(".tile");
}

void TileCache::BeginFrame() {
    queue_.clear();
    queued_.clear();
}

QImage TileCache::Tile(int zoom, int x, int y) {
    if (template_.isEmpty()) return {};
    const QString key = KeyText(zoom, x, y);
    if (QImage* image = memory_.object(key)) return *image;

    const QString path = TilePath(zoom, x, y);
    QFileInfo onDisk(path);
    bool stale = true;
    if (onDisk.exists()) {
        QImage image(path);
        if (!image.isNull()) {
            stale = onDisk.lastModified().secsTo(QDateTime::currentDateTime()) > kTileLifetimeSeconds;
            memory_.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes() / 1024) + 1);
            if (!stale) return image;
        }
    }
    bool inFlight = false;
    for (const QString& flying : inFlight_) inFlight = inFlight || flying == key;
    auto failed = failedAt_.constFind(key);
    bool resting = failed != failedAt_.constEnd() && failed->secsTo(QDateTime::currentDateTime()) < kRetrySeconds;
    if (!inFlight && !resting && !queued_.contains(key)) {
        queue_.append({zoom, x, y});
        queued_.insert(key);
        StartRequests();
    }
    QImage* kept = memory_.object(key);
    return kept ? *kept : QImage();
}

void TileCache::StartRequests() {
    while (inFlight_.size() < kMaxRequests && !queue_.isEmpty()) {
        TileKey tile = queue_.takeFirst();
        const QString key = KeyText(tile.zoom, tile.x, tile.y);
        queued_.remove(key);
        QNetworkRequest request(QUrl(TileAddress(template_, tile.zoom, tile.x, tile.y)));
        request.setHeader(QNetworkRequest::UserAgentHeader, TileUserAgent());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(20000);
        QNetworkReply* reply = network_->get(request);
        inFlight_.insert(reply, key);
        ++requestsStarted_;
    }
}

void TileCache::Finished(QNetworkReply* reply) {
    reply->deleteLater();
    auto found = inFlight_.find(reply);
    if (found == inFlight_.end()) return;
    const QString key = *found;
    inFlight_.erase(found);
    QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        if (reply->error() != QNetworkReply::OperationCanceledError) {
            failedAt_.insert(key, QDateTime::currentDateTime());
            // The server's own answer where there is one, else what kept it from answering.
            QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            QString problem;
            if (status.isValid() && status.toInt() != 200) {
                problem = QStringLiteral("%1 %2").arg(status.toInt())
                              .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()).trimmed();
            } else if (reply->error() != QNetworkReply::NoError) {
                problem = QCoreApplication::translate("Map", "沒有網路連線 (%1)").arg(reply->errorString());
            } else {
                problem = QCoreApplication::translate("Map", "伺服器的回應不是圖片");
            }
            if (problem != problem_) {
                problem_ = problem;
                emit ProblemChanged();
            }
        }
    } else {
        failedAt_.remove(key);
        if (!problem_.isEmpty()) {
            problem_.clear();
            emit ProblemChanged();
        }
        QStringList parts = key.split(QLatin1Char('/'));
        const QString path = TilePath(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A tile is written whole or not at all, so a crash never leaves half a tile.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            if (!file.commit()) QFile::remove(path);
        }
        memory_.insert(key, new QImage(image), static_cast<int>(image.sizeInBytes() / 1024) + 1);
        emit TileArrived();
    }
    StartRequests();
}

}  // namespace map
