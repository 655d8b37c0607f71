/*
 * Fills a wallpaper list from the catalog service and passes the same wallpapers to the wallpaper
 * store. The constructor wires the signals and does the first fill; viewShown() makes the first
 * hand-over when a list is already there. Both services may be null, and each use checks for that.
 */
#include "views/gallery/GalleryShellModel.h"

#include "views/components/AppServices.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WindowController.h"

#include <QPointer>

namespace {

// The app clock first, the rotation check once it has settled; the work runs
// on by itself past its first wait and stops when the store is gone.
QCoro::Task<> clockThenRotation(QPointer<WallpaperManager> manager)
{
    // The manager is used here without a check, so callers must pass a live one; only the wait can
    // make the pointer null.
    auto clock = manager->evaluateClockSwitchIfNeeded(false);
    co_await clock;
    if (manager)
        manager->evaluateAutoRotateIfNeeded(false);
}

} // namespace

GalleryShellModel::GalleryShellModel(QObject *parent) : QObject(parent)
{
    const AppServices::Services &services = AppServices::services();
    if (CatalogService *catalog = services.catalog) {
        // Connected before the hand-over, so on a change this model's own list is refreshed first.
        auto update = [this, catalog] { m_wallpapers.setItems(catalog->visibleWallpapers()); };
        connect(catalog, &CatalogService::visibleWallpapersChanged, this, update);
        if (WallpaperManager *manager = services.manager) {
            connect(catalog, &CatalogService::visibleWallpapersChanged, this,
                    [catalog, manager] { handOverCatalog(*catalog, *manager); });
        }
        connect(catalog, &CatalogService::catalogChanged, this, &GalleryShellModel::hasCatalogChanged);
        connect(catalog, &CatalogService::errorMessageChanged, this, &GalleryShellModel::errorMessageChanged);
        // A list loaded before this model existed sends no signal, so it is read once here.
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
    const AppServices::Services &services = AppServices::services();
    // An empty list is not handed over here, while a change signal passes on whatever the list
    // holds.
    if (services.catalog && services.manager && !services.catalog->visibleWallpapers().isEmpty())
        handOverCatalog(*services.catalog, *services.manager);
}

void GalleryShellModel::handOverCatalog(CatalogService &catalog, WallpaperManager &manager)
{
    manager.setCurrentCatalog(catalog.visibleWallpapers());
    manager.refreshCacheInventory();
    auto running = clockThenRotation(&manager);
    Q_UNUSED(running)
}
