#pragma once

#include "models/WallpaperModels.h"

// The title line of a wallpaper card: "vol · title" for a catalog wallpaper,
// the title alone for an imported picture.
inline QString cardTitle(const WallpaperItem &item, bool isEnglish)
{
    const QString title = item.localizedTitle(isEnglish);
    return item.isImported() ? title : item.vol + QStringLiteral(" · ") + title;
}
