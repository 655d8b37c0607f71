#pragma once

#include <QMutex>
#include <QString>

// Download addresses for wallpaper files, plus the small services the rest of
// the program needs from the start: the anonymous device id, the cache-file
// name of a wallpaper and the signing endpoint. All members are static; the
// state lives for the whole process and is safe to use from any thread.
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
};
