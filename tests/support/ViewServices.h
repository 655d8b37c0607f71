#pragma once

#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "models/WallpaperModels.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <qcoro/qcorotask.h>

#include <memory>

// The services a view model is built from, in a temporary home: a catalog
// read from a file of the test (the built-in catalog and, through
// "catalogURL", every refresh), a store with the test doubles (`displayCount`
// fake displays), an update controller with a fake updater and browser, its
// own language service on English and an analytics client that sends
// nothing. The catalog is fetched once, as at a normal start. A view test's
// fixture derives from it and adds its view model's services.
struct ViewServices : StoreDoubles
{
    TempHome home;
    QString catalogFile = home.filePath(QStringLiteral("catalog/catalog.json"));
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<CatalogService> catalog;
    std::unique_ptr<WallpaperManager> store;
    FakeUpdater *updater = nullptr;
    FakeURLOpener *browser = nullptr;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<AppLocalization> l10n;

    ViewServices(const QDateTime &start, const WallpaperCatalog &document, int displayCount = 1)
        : StoreDoubles(start, displayCount)
    {
        Settings().setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        writeCatalog(document);
        Settings().setValue(QStringLiteral("catalogURL"), QUrl::fromLocalFile(catalogFile).toString());
        analytics = std::make_unique<AnalyticsService>(clock, nullptr, true);
        CatalogServiceOptions options;
        options.clock = &clock;
        options.builtInCatalogPath = catalogFile;
        options.isDev = false;
        options.awaitStartLoad = true;
        catalog = std::make_unique<CatalogService>(options);
        store = std::make_unique<WallpaperManager>(dependencies(*analytics));
        auto fakeUpdater = std::make_unique<FakeUpdater>();
        auto fakeBrowser = std::make_unique<FakeURLOpener>();
        updater = fakeUpdater.get();
        browser = fakeBrowser.get();
        updates = std::make_unique<UpdateController>(std::move(fakeUpdater), false, std::move(fakeBrowser));
        l10n = std::make_unique<AppLocalization>();
        QCoro::waitFor(catalog->refresh(false));
    }

    // The store goes before the services it was built with.
    ~ViewServices() { store.reset(); }

    // A catalog document of the wallpapers.
    static WallpaperCatalog catalogOf(const QList<WallpaperItem> &wallpapers, const QString &updatedAt = "one")
    {
        WallpaperCatalog document;
        document.version = 3;
        document.updatedAt = updatedAt;
        document.wallpapers = wallpapers;
        return document;
    }

    // Replaces the catalog file; the next refresh reads it.
    void writeCatalog(const WallpaperCatalog &document)
    {
        QDir().mkpath(QFileInfo(catalogFile).path());
        QFile file(catalogFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(WallpaperCoding::toJson(document)).toJson());
    }
};
