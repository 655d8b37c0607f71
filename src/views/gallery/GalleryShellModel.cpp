#include "GalleryShellModel.h"

#include "AppServices.h"
#include "QiroAppDelegate.h"
#include "WindowController.h"

GalleryShellModel::GalleryShellModel(QObject *parent) : QObject(parent)
{
    const AppServices::Services &services = AppServices::services();
    if (CatalogService *catalog = services.catalog) {
        auto update = [this, catalog] { m_wallpapers.setItems(catalog->visibleWallpapers()); };
        connect(catalog, &CatalogService::visibleWallpapersChanged, this, update);
        connect(catalog, &CatalogService::catalogChanged, this, &GalleryShellModel::hasCatalogChanged);
        connect(catalog, &CatalogService::errorMessageChanged, this, &GalleryShellModel::errorMessageChanged);
        update();
    }
    if (services.manager)
        m_wallpapers.followStore(*services.manager);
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

void GalleryShellModel::viewShown()
{
    if (QiroAppDelegate *delegate = QiroAppDelegate::shared())
        delegate->openGalleryWindow = WindowController::opener(WindowController::galleryID);
}
