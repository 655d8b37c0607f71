#pragma once

#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "support/CaptureServer.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <memory>

// A wallpaper store built with the test doubles in a temporary home, its
// usage events recorded at the request, its random choices seeded, the
// interface in English, and catalog wallpapers backed by one real HEIC file
// (copied into the cache by each first apply).
struct RecordedStore : StoreDoubles
{
    TempHome home;
    CaptureServer server;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<WallpaperManager> store;
    QRandomGenerator random{20240115};

    explicit RecordedStore(const QDateTime &start, int displayCount = 1) : StoreDoubles(start, displayCount)
    {
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, server.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        settings.setValue(AnalyticsService::hostnameKey, "app.test");
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        analytics->setScreenSizeProvider([] { return std::optional<QSize>(QSize(1920, 1080)); });
        AppLocalization::shared().setLanguage(AppLanguage::en);
    }

    // A new store over the same home (a restart).
    WallpaperManager &build()
    {
        store.reset();
        WallpaperManager::Dependencies deps = dependencies(*analytics);
        deps.localWallpaperFilesAllowed = [] { return true; };
        deps.randomIndex = [this](int bound) { return int(random.bounded(bound)); };
        store = std::make_unique<WallpaperManager>(deps);
        return *store;
    }

    // A wallpaper of `frames` frames (one stage per hour) or a static photo.
    WallpaperItem item(const QString &id, WallpaperMode mode = WallpaperMode::staticPhoto,
                       const QList<double> &hours = {12})
    {
        const QString heic = home.filePath(QStringLiteral("sources/%1.heic").arg(hours.size()));
        if (!QFileInfo::exists(heic))
            TestWallpapers::writeHeic(heic, int(hours.size()));
        return TestWallpapers::make(id, mode, hours, heic);
    }
    QList<WallpaperItem> items(const QStringList &ids)
    {
        QList<WallpaperItem> list;
        for (const QString &id : ids)
            list.append(item(id));
        return list;
    }

    // Lets queued work, applies and rotations run to their end (real stills
    // are made on worker threads); the scheduler does not move.
    void settle(int quietMs = 50)
    {
        const QDeadlineTimer limit(20000);
        QDeadlineTimer quiet(quietMs);
        while (!limit.hasExpired() && !quiet.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (store && (store->isBusySwitching() || store->isAutoRotating()))
                quiet.setRemainingTime(quietMs);
        }
    }

    // The sources of the apply events sent so far.
    QStringList sources() const
    {
        QStringList list;
        for (const QJsonObject &data : network.sent(QStringLiteral("app_wallpaper_apply")))
            list.append(data.value(QStringLiteral("source")).toString());
        return list;
    }
    QString toast() const { return store->statusToastText(); }
    QString shown(int display) const
    {
        return desktopPictures.shown(QStringLiteral("FAKE-%1").arg(display)).value_or(QString());
    }
};
