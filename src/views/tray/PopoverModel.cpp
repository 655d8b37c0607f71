#include "PopoverModel.h"

#include "AppLocalization.h"
#include "AppServices.h"
#include "CatalogService.h"
#include "QiroAppDelegate.h"
#include "WallpaperManager.h"
#include "WallpaperTitle.h"
#include "WindowOpener.h"

#include <QCoreApplication>

PopoverModel::PopoverModel(QObject *parent) : QObject(parent)
{
    const auto &services = AppServices::services();
    if (services.catalog)
        connect(services.catalog, &CatalogService::visibleWallpapersChanged, this, &PopoverModel::changed);
    if (services.manager) {
        connect(services.manager, &WallpaperManager::activeWallpaperIDChanged, this, &PopoverModel::changed);
        connect(services.manager, &WallpaperManager::importedWallpapersChanged, this, &PopoverModel::changed);
    }
    connect(&AppLocalization::shared(), &AppLocalization::languageChanged, this, &PopoverModel::changed);
}

QString PopoverModel::currentTitle() const
{
    const auto &services = AppServices::services();
    if (!services.manager || !services.manager->activeWallpaperID())
        return {};
    const QString id = *services.manager->activeWallpaperID();
    QList<WallpaperItem> items = services.manager->importedWallpapers();
    if (services.catalog)
        items += services.catalog->visibleWallpapers();
    const bool english = AppLocalization::shared().isEnglish();
    for (const WallpaperItem &item : items) {
        if (item.id == id)
            return cardTitle(item, english);
    }
    return {};
}

QString PopoverModel::openGalleryLabel() const
{
    return AppLocalization::shared().isEnglish() ? QStringLiteral("Open Gallery") : QStringLiteral("打开画廊");
}

QString PopoverModel::quitLabel() const
{
    return AppLocalization::shared().isEnglish() ? QStringLiteral("Quit") : QStringLiteral("退出 Qiro");
}

void PopoverModel::openGallery()
{
    if (QiroAppDelegate *delegate = QiroAppDelegate::shared()) {
        delegate->openGalleryWindow = [] { WindowOpener::open(QStringLiteral("gallery")); };
        delegate->reopenGallery();
    } else {
        WindowOpener::open(QStringLiteral("gallery"));
    }
}

void PopoverModel::quit()
{
    QCoreApplication::quit();
}
