/*
 * Loads the wallpapers a command works on, from a named file or from the catalog service, together
 * with whether they may use local files. Looking up a single wallpaper loads the catalog first and
 * then searches it, and that permission later passes into the store's dependencies. A failure
 * leaves its text in `error`, which is written without a null test and so must point to a string.
 */
#include "ToolCatalog.h"

#include "platform/SystemPlatform.h"
#include "services/CatalogService.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tool {

std::optional<WallpaperItem> ToolCatalog::find(const QString &id) const
{
    for (const WallpaperItem &item : wallpapers) {
        // With duplicate ids the first one wins. The item is returned as a copy, independent of
        // the list.
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

WallpaperManager::Dependencies ToolCatalog::storeDependencies(SystemPlatform &platform) const
{
    WallpaperManager::Dependencies dependencies = WallpaperManager::Dependencies::of(platform);
    // The lambda captures a copy of the flag, so the dependencies stay usable after this catalog
    // is gone.
    const bool allowed = localFilesAllowed;
    dependencies.localWallpaperFilesAllowed = [allowed] { return allowed; };
    return dependencies;
}

std::optional<ToolCatalog> loadCatalog(const QString &catalogFile, QString *error)
{
    ToolCatalog catalog;
    // A named file is the only source tried: if it cannot be read or decoded, the call fails and
    // does not fall back to the service.
    if (!catalogFile.isEmpty()) {
        QFile file(catalogFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(catalogFile, file.errorString());
            return std::nullopt;
        }
        const auto decoded = CatalogService::decodeAndResolve(
            file.readAll(), QUrl::fromLocalFile(QFileInfo(catalogFile).absoluteFilePath()));
        if (!decoded) {
            *error = QStringLiteral("not a catalog: %1").arg(decoded.error().description);
            return std::nullopt;
        }
        catalog.wallpapers = decoded->wallpapers;
        catalog.localFilesAllowed = true; // a catalog file of this computer
        return catalog;
    }
    const CatalogService service(CatalogServiceOptions::loadedAtOnce());
    // The service's catalog is dereferenced below, so its presence must be settled here.
    if (!service.hasCatalog()) {
        *error = QStringLiteral("no catalog is available");
        return std::nullopt;
    }
    catalog.wallpapers = service.catalog()->wallpapers;
    catalog.localFilesAllowed = service.allowsLocalWallpaperFiles();
    return catalog;
}

std::optional<CatalogWallpaper> loadCatalogWallpaper(const QString &catalogFile, const QString &id, QString *error)
{
    std::optional<ToolCatalog> catalog = loadCatalog(catalogFile, error);
    if (!catalog)
        return std::nullopt;
    std::optional<WallpaperItem> item = catalog->find(id);
    if (!item) {
        *error = QStringLiteral("the catalog has no wallpaper %1").arg(id);
        return std::nullopt;
    }
    // Moving the catalog is fine here because `item` is a copy and does not point into it.
    return CatalogWallpaper{std::move(*catalog), std::move(*item)};
}

} // namespace tool
