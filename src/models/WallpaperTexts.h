#pragma once

#include "models/WallpaperModels.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <utility>

// The gallery regions of wallpapers. A wallpaper's texts in either language
// and its search match are members of WallpaperItem (WallpaperTexts.cpp).
// Pure functions over constant tables, safe from any thread.
namespace WallpaperRegions {

// The region of every built-in wallpaper id.
const QHash<QString, WallpaperRegion> &explicitRegionByID();

// The words a search text is compared with for each region (none for `all`).
const QStringList &searchKeywords(WallpaperRegion region);

// The words that place a wallpaper in a region, tried region by region in
// this order and word by word.
const QList<std::pair<WallpaperRegion, QStringList>> &classificationKeywords();

// The region of a wallpaper, never `all`: `other` for an imported picture;
// the table's region for a built-in id; else the first classification word
// found, ignoring case, in its location, English location, title and English
// title; else `other`.
WallpaperRegion classify(const WallpaperItem &item);

} // namespace WallpaperRegions
