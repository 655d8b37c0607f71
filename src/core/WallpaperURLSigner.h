#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <optional>

// One signed download address and the moment it stops working.
struct CachedSignedURL
{
    QUrl url;
    QDateTime expiresAt;
};

// Download addresses for wallpaper files, plus the small services the rest of
// the program needs from the start: the anonymous device id, the cache-file
// name of a wallpaper and the signing endpoint. All members are static; the
// state lives for the whole process and is safe to use from any thread.
//
// This half holds no network code: the signature, the signing request's
// address and the cache of signed addresses. The request itself is sent by
// DownloadURLSigner (src/services), which shares the lock, the endpoint and
// the cache kept here.
class WallpaperURLSigner
{
public:
    WallpaperURLSigner() = delete;

    // The settings key of the device id.
    static inline const QString deviceIDKey = QStringLiteral("qiro_anonymous_device_id");
    // The configuration key of the signing host and its default.
    static inline const QString signingHostKey = QStringLiteral("config.signingHost");
    static inline const QString defaultSigningHost = QStringLiteral("sign.qiro.invalid");

    // The persisted anonymous device id: the stored text when it is not
    // empty, else a new lower-case UUID (36 characters) that is stored and
    // returned. Never changed once stored.
    static QString anonymousDeviceID();

    // The file name under which a wallpaper's HEIC file is cached: the first
    // 8 bytes of SHA-256("qiro:cache:" + id) as 16 lower-case hex digits plus
    // ".heic" ("abc" gives "77a77e7dd4ee501a.heic"). Pure.
    static QString cacheFileName(const QString &wallpaperID);

    // The signing endpoint: the last one set in this run, else the default
    // "https://<config.signingHost>/qiro-api/wallpaper-url".
    static QString endpoint();
    // Stores the text trimmed of white space at both ends; a text that is
    // empty after trimming is ignored and the previous endpoint stays.
    static void setEndpoint(const QString &endpoint);
    // The default endpoint from the configured signing host.
    static QString defaultEndpoint();
    // Forgets an endpoint set in this run, so endpoint() is the default again.
    static void resetEndpoint();

    // The one lock of the signer: it guards the endpoint and the cache of
    // signed addresses, and is held only to read or write one of them.
    static QMutex &lock();

    // --- Signing ----------------------------------------------------------
    // The configuration key of the 64-byte signing key, as 128 hex digits.
    // The key is never compiled in, logged or shown.
    static inline const QString signingKeyKey = QStringLiteral("config.signingKeyHex");
    // The 64 key bytes of a text of exactly 128 hex digits (blanks at both
    // ends ignored); none for anything else.
    static std::optional<QByteArray> parseSigningKey(const QString &hex);
    // The configured key, or none.
    static std::optional<QByteArray> signingKeyData();

    // HMAC-SHA256 of the UTF-8 text "<id>:<ts>" under the key, as 64
    // lower-case hex digits. The id is taken as it is, unencoded.
    static QString signature(const QString &wallpaperID, qint64 ts, const QByteArray &key);

    // --- Signed addresses, kept until shortly before they expire ------------
    // The entry for an id, whatever its expiry.
    static std::optional<CachedSignedURL> cachedURL(const QString &wallpaperID);
    // Stores an entry, replacing an earlier one for the id.
    static void storeCachedURL(const QString &wallpaperID, const CachedSignedURL &entry);
    // Drops the id's entry, if any (after a download through it failed).
    static void invalidateCachedURL(const QString &wallpaperID);
    // Drops every entry (tests).
    static void clearURLCache();
};
