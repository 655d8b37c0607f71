#include "WallpaperURLSigner.h"

#include "Settings.h"

#include <QCryptographicHash>
#include <QUuid>

#include <optional>

namespace {

// Set by the catalog; guarded by WallpaperURLSigner::lock().
std::optional<QString> &storedEndpoint()
{
    static std::optional<QString> endpoint;
    return endpoint;
}

// Serialises the creation of the device id, so two threads that find none
// in the same run agree on one.
QMutex deviceIDMutex;

} // namespace

QMutex &WallpaperURLSigner::lock()
{
    static QMutex mutex;
    return mutex;
}

QString WallpaperURLSigner::anonymousDeviceID()
{
    QMutexLocker locker(&deviceIDMutex);
    Settings settings;
    const QString stored = settings.string(deviceIDKey);
    if (!stored.isEmpty())
        return stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    settings.setValue(deviceIDKey, id);
    settings.sync();
    return id;
}

QString WallpaperURLSigner::cacheFileName(const QString &wallpaperID)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("qiro:cache:") + wallpaperID.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(8).toHex()) + QStringLiteral(".heic");
}

QString WallpaperURLSigner::defaultEndpoint()
{
    QString host = Settings().string(signingHostKey).trimmed();
    if (host.isEmpty())
        host = defaultSigningHost;
    return QStringLiteral("https://") + host + QStringLiteral("/qiro-api/wallpaper-url");
}

QString WallpaperURLSigner::endpoint()
{
    {
        QMutexLocker locker(&lock());
        if (storedEndpoint())
            return *storedEndpoint();
    }
    return defaultEndpoint();
}

void WallpaperURLSigner::setEndpoint(const QString &endpoint)
{
    const QString trimmed = endpoint.trimmed();
    if (trimmed.isEmpty())
        return;
    QMutexLocker locker(&lock());
    storedEndpoint() = trimmed;
}

void WallpaperURLSigner::resetEndpoint()
{
    QMutexLocker locker(&lock());
    storedEndpoint().reset();
}
