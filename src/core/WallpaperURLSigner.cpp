/*
 * Keeps the process-wide state behind signed wallpaper addresses and derives the names and
 * signatures that go with it. The device id, signing host and key are read from Settings, while
 * the endpoint override and the address cache live in function-local statics under one mutex. That
 * mutex is not recursive, so code holding lock() must not call endpoint() or the cache methods.
 * Creating the device id uses a separate mutex.
 */
#include "core/WallpaperURLSigner.h"

#include "core/Settings.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QUuid>

#include <optional>

namespace {

// Set by the catalog; guarded by WallpaperURLSigner::lock().
std::optional<QString> &storedEndpoint()
{
    static std::optional<QString> endpoint;
    return endpoint;
}

// Wallpaper id -> signed address; guarded by WallpaperURLSigner::lock().
// Never persisted and never trimmed: an entry is replaced by the next signing
// for its id or dropped by invalidateCachedURL().
QHash<QString, CachedSignedURL> &urlCache()
{
    static QHash<QString, CachedSignedURL> cache;
    return cache;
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
    // Stores the id at once, even inside a Batch. If storing fails, the id stays among the
    // process's unsaved changes, so later calls still find it.
    settings.sync();
    return id;
}

QString WallpaperURLSigner::cacheFileName(const QString &wallpaperID)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("qiro:cache:") + wallpaperID.toUtf8(), QCryptographicHash::Sha256);
    // Eight bytes give 16 hex digits, so the name has 21 characters whatever the id contains,
    // slashes included.
    return QString::fromLatin1(digest.left(8).toHex()) + QStringLiteral(".heic");
}

QString WallpaperURLSigner::defaultEndpoint()
{
    QString host = Settings().string(signingHostKey).trimmed();
    // An absent key, a value that is not text and a blank text all end up empty here.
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
    // Reached with the lock released: reading Settings may do file work and run the notice
    // handler, and a handler calling endpoint() would deadlock if the lock were still held.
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

// ---------------------------------------------------------------------------
// Signing

std::optional<QByteArray> WallpaperURLSigner::parseSigningKey(const QString &hex)
{
    const QString text = hex.trimmed();
    if (text.size() != 128)
        return std::nullopt;
    // fromHex() skips characters that are not hex digits, so they must be refused first: 126
    // digits and two other characters would otherwise give a 63-byte key.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<QByteArray> WallpaperURLSigner::signingKeyData()
{
    return parseSigningKey(Settings().string(signingKeyKey));
}

QString WallpaperURLSigner::signature(const QString &wallpaperID, qint64 ts, const QByteArray &key)
{
    // For id "abc" and ts 1700000000 the signed text is "abc:1700000000".
    const QByteArray message = wallpaperID.toUtf8() + ':' + QByteArray::number(ts);
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex());
}

// ---------------------------------------------------------------------------
// Signed addresses

std::optional<CachedSignedURL> WallpaperURLSigner::cachedURL(const QString &wallpaperID)
{
    QMutexLocker locker(&lock());
    const auto it = urlCache().constFind(wallpaperID);
    if (it == urlCache().constEnd())
        return std::nullopt;
    // Copied while the lock is held, so a later insert or removal cannot affect what the caller
    // got.
    return *it;
}

void WallpaperURLSigner::storeCachedURL(const QString &wallpaperID, const CachedSignedURL &entry)
{
    QMutexLocker locker(&lock());
    urlCache().insert(wallpaperID, entry);
}

void WallpaperURLSigner::invalidateCachedURL(const QString &wallpaperID)
{
    QMutexLocker locker(&lock());
    urlCache().remove(wallpaperID);
}

void WallpaperURLSigner::clearURLCache()
{
    QMutexLocker locker(&lock());
    urlCache().clear();
}
