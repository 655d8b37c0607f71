#pragma once

#include "core/Clock.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Anonymous usage events, one request per event, to an Umami-compatible
// collection endpoint. The caller never waits: a request goes out and its
// reply is handled when it arrives; nothing is retried or queued, and every
// failure is dropped without a trace. Nothing is logged.
//
// The collection address, website id and site host name are configuration
// values in the settings store (`config.analyticsEndpoint`,
// `config.analyticsWebsiteID`, `config.analyticsHostname`); without an
// endpoint nothing is sent. The development build never sends anything.
class AnalyticsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)

public:
    // Settings keys.
    static const QString enabledKey;        // Bool, absent means on
    static const QString installIDKey;      // lower-case UUID text
    static const QString lastLaunchDayKey;  // "yyyy-MM-dd"
    static const QString classicRolloutKey; // Bool, written by the catalog service
    static const QString endpointKey;
    static const QString websiteIDKey;
    static const QString hostnameKey;

    // The longest cache token that is sent back.
    static constexpr int kMaxCacheTokenLength = 4096;

    // The single instance: system clock, its own network access, sending
    // unless this is the development build.
    static AnalyticsService &shared();

    // `sendingAllowed` false behaves as the development build: nothing is
    // sent and no launch day recorded, whatever the switch says. Without a
    // network access manager the service makes its own.
    explicit AnalyticsService(Clock &clock, QNetworkAccessManager *network = nullptr, bool sendingAllowed = true,
                              QObject *parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    // Writes the value under "analyticsEnabled_v1" on every assignment.
    void setIsEnabled(bool enabled);

    QString installID() const { return m_installID; }
    std::optional<QString> umamiCacheToken() const { return m_umamiCacheToken; }

    // Sends one event (texts and numbers as data) when the switch is on, the
    // build may send and an endpoint is configured. Returns whether a request
    // went out; callers may ignore it.
    bool track(const QString &name, const QVariantMap &data = {});

    // Sends "app_launch" at most once per local calendar day; the day is
    // recorded before the event is sent, so a failed send is not repeated
    // that day. Returns whether a request went out.
    bool trackDailyLaunch(const QString &engineMode, const std::optional<QString> &classicGroup = std::nullopt);

    // The wallpaper events: the item's id and vol, the rotation settings'
    // raw values.
    void trackWallpaperPreview(const WallpaperItem &item) { trackWallpaperPreview(item.id, item.vol); }
    void trackWallpaperFavorite(const WallpaperItem &item, bool added)
    {
        trackWallpaperFavorite(item.id, item.vol, added);
    }
    void trackAutoRotateConfig(bool enabled, AutoRotateSchedule schedule, AutoRotatePool pool)
    {
        trackAutoRotateConfig(enabled, rawValue(schedule), rawValue(pool));
    }
    void trackWallpaperPreview(const QString &wallpaperID, const QString &vol);
    void trackWallpaperFavorite(const QString &wallpaperID, const QString &vol, bool added);
    void trackAutoRotateConfig(bool enabled, const QString &scheduleRawValue, const QString &poolRawValue);

    // Today's local date as "yyyy-MM-dd".
    static QString localDayString(const Clock &clock);
    // This program's version, or "dev" when the build names none.
    static QString appVersion();
    // The running system's version as "major.minor.patch".
    static QString osVersion();
    // The leading numbers of a version text as "a.b.c" (missing parts are 0);
    // none when the text does not start with a number.
    static std::optional<QString> threePartVersion(const QString &version);
    // The main screen's size in logical pixels as "WxH"; "1440x900" without
    // a screen.
    static QString screenResolution();
    static QString screenResolutionText(std::optional<QSize> size);

    // Seams for tests.
    using ScreenSizeProvider = std::function<std::optional<QSize>()>;
    void setScreenSizeProvider(ScreenSizeProvider provider) { m_screenSize = std::move(provider); }
    // No data for `idleMs`, or `totalMs` in all, ends a send.
    void setTimeLimits(int idleMs, int totalMs);

Q_SIGNALS:
    void isEnabledChanged();
    // A send ended: the HTTP status, or 0 when no HTTP reply came (refused,
    // timed out, aborted). Emitted after any cache token has been taken.
    void sendFinished(int httpStatus);

private:
    void handleReply(QNetworkReply *reply);
    QString screenText() const;

    Clock &m_clock;
    QNetworkAccessManager *m_network;
    bool m_sendingAllowed;
    bool m_isEnabled = true;
    QString m_installID;
    std::optional<QString> m_umamiCacheToken;
    ScreenSizeProvider m_screenSize;
    int m_idleMs = 6000;
    int m_totalMs = 8000;
};
