#include "views/tray/PopoverModel.h"

#include "core/AppLocalization.h"
#include "views/components/AppServices.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WallpaperTitle.h"
#include "views/components/WindowController.h"

#include <QCoreApplication>

PopoverModel::PopoverModel(QObject *parent) : QObject(parent)
{
    const AppServices::Services &services = AppServices::services();
    if (services.catalog)
        connect(services.catalog, &CatalogService::visibleWallpapersChanged, this, &PopoverModel::currentTitleChanged);
    if (services.manager) {
        connect(services.manager, &WallpaperManager::activeWallpaperIDChanged, this,
                &PopoverModel::currentTitleChanged);
        connect(services.manager, &WallpaperManager::importedWallpapersChanged, this,
                &PopoverModel::currentTitleChanged);
    }
    connect(&AppLocalization::shared(), &AppLocalization::languageChanged, this, &PopoverModel::currentTitleChanged);
}

QString PopoverModel::currentTitle() const
{
    const AppServices::Services &services = AppServices::services();
    if (!services.manager || !services.manager->activeWallpaperID())
        return {};
    const QString id = *services.manager->activeWallpaperID();
    QList<WallpaperItem> items = services.manager->importedWallpapers();
    if (services.catalog)
        items += services.catalog->visibleWallpapers();
    for (const WallpaperItem &item : items) {
        if (item.id == id)
            return cardTitle(item, AppLocalization::shared().isEnglish());
    }
    return {};
}

void PopoverModel::openGallery()
{
    const std::function<void()> open = WindowController::opener(WindowController::galleryID);
    if (QiroAppDelegate *delegate = QiroAppDelegate::shared()) {
        delegate->openGalleryWindow = open;
        delegate->reopenGallery();
    } else {
        open();
    }
}

void PopoverModel::quit()
{
    QCoreApplication::quit();
}
