#pragma once

#include "engine/WallpaperManager.h"
#include "models/WallpaperModels.h"

#include <QList>
#include <QString>

#include <optional>

namespace tool {

// The wallpapers a command works on: those of the catalog file FILE (which,
// being a file of this computer, may name local wallpaper files), else those
// of the catalog service's cached or built-in catalog.
struct ToolCatalog
{
    QList<WallpaperItem> wallpapers;
    bool localFilesAllowed = false;

    std::optional<WallpaperItem> find(const QString &id) const;
    // The program's store dependencies, local wallpaper files allowed as
    // this catalog allows them.
    WallpaperManager::Dependencies storeDependencies(SystemPlatform &platform) const;
};

// The catalog, or nothing with `error` set.
std::optional<ToolCatalog> loadCatalog(const QString &catalogFile, QString *error);

// The catalog and its wallpaper `id`, or nothing with `error` set (also
// when the catalog has no such wallpaper).
struct CatalogWallpaper
{
    ToolCatalog catalog;
    WallpaperItem item;
};
std::optional<CatalogWallpaper> loadCatalogWallpaper(const QString &catalogFile, const QString &id, QString *error);

} // namespace tool
