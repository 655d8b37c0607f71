#include "GalleryShellModel.h"

#include "AppLocalization.h"
#include "AppServices.h"
#include "CatalogService.h"
#include "QiroAppDelegate.h"
#include "WallpaperTitle.h"
#include "WindowOpener.h"

GalleryShellModel::GalleryShellModel(QObject *parent) : QObject(parent)
{
    if (CatalogService *catalog = AppServices::services().catalog) {
        connect(catalog, &CatalogService::visibleWallpapersChanged, this, &GalleryShellModel::wallpapersChanged);
        connect(catalog, &CatalogService::catalogChanged, this, &GalleryShellModel::wallpapersChanged);
        connect(catalog, &CatalogService::errorMessageChanged, this, &GalleryShellModel::wallpapersChanged);
    }
    connect(&AppLocalization::shared(), &AppLocalization::languageChanged, this, &GalleryShellModel::wallpapersChanged);
}

QVariantList GalleryShellModel::wallpapers() const
{
    QVariantList out;
    const CatalogService *catalog = AppServices::services().catalog;
    if (!catalog)
        return out;
    const bool english = AppLocalization::shared().isEnglish();
    for (const WallpaperItem &item : catalog->visibleWallpapers()) {
        out.append(QVariantMap{
            {QStringLiteral("id"), item.id},
            {QStringLiteral("title"), cardTitle(item, english)},
            {QStringLiteral("location"), item.localizedLocation(english)},
            {QStringLiteral("thumbURL"), item.thumbURL},
        });
    }
    return out;
}

QString GalleryShellModel::errorMessage() const
{
    const CatalogService *catalog = AppServices::services().catalog;
    return catalog ? catalog->errorMessageText() : QString();
}

bool GalleryShellModel::hasCatalog() const
{
    const CatalogService *catalog = AppServices::services().catalog;
    return catalog && catalog->hasCatalog();
}

void GalleryShellModel::registerOpenGalleryAction()
{
    if (QiroAppDelegate *delegate = QiroAppDelegate::shared())
        delegate->openGalleryWindow = [] { WindowOpener::open(QStringLiteral("gallery")); };
}

void GalleryShellModel::viewShown()
{
    registerOpenGalleryAction();
}
