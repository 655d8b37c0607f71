#pragma once

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"

#include <QObject>
#include <QQmlEngine>

// The service objects of the run as the views see them. The application
// installs them once, before the first view is built; every view reaches them
// through this singleton (QML: `AppServices.catalog`, ...), typed, so qmllint
// and the QML compiler check each binding against the service.
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(CatalogService *catalog READ catalog CONSTANT)
    Q_PROPERTY(WallpaperManager *manager READ manager CONSTANT)
    Q_PROPERTY(UpdateController *updateController READ updateController CONSTANT)
    Q_PROPERTY(AppLocalization *l10n READ l10n CONSTANT)

public:
    struct Services
    {
        CatalogService *catalog = nullptr;
        WallpaperManager *manager = nullptr;
        UpdateController *updateController = nullptr;
    };

    static void install(const Services &services);
    static const Services &services();

    static AppServices *create(QQmlEngine *, QJSEngine *);

    CatalogService *catalog() const { return services().catalog; }
    WallpaperManager *manager() const { return services().manager; }
    UpdateController *updateController() const { return services().updateController; }
    // The interface-language service (AppLocalization::shared()).
    AppLocalization *l10n() const { return &AppLocalization::shared(); }

private:
    explicit AppServices(QObject *parent = nullptr) : QObject(parent) {}
};
