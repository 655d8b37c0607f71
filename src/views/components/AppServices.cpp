#include "AppServices.h"

#include "AppLocalization.h"
#include "CatalogService.h"
#include "UpdateController.h"
#include "WallpaperManager.h"

namespace {
AppServices::Services &installed()
{
    static AppServices::Services services;
    return services;
}
} // namespace

void AppServices::install(const Services &services)
{
    installed() = services;
}

const AppServices::Services &AppServices::services()
{
    return installed();
}

AppServices *AppServices::create(QQmlEngine *, QJSEngine *)
{
    return new AppServices;
}

QObject *AppServices::catalogObject() const
{
    return installed().catalog;
}

QObject *AppServices::managerObject() const
{
    return installed().manager;
}

QObject *AppServices::updateControllerObject() const
{
    return installed().updateController;
}

QObject *AppServices::l10nObject() const
{
    return &AppLocalization::shared();
}
