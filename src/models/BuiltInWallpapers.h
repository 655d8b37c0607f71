#pragma once

#include "models/ModelEnums.h"

#include <array>

// The table of the 50 built-in wallpaper ids: each with the region it is
// shown under and its English title and location. WallpaperLocalization and
// WallpaperRegions build their lookup maps from it.
namespace BuiltInWallpapers {

struct Row
{
    const char16_t *id;
    WallpaperRegion region;
    const char16_t *title;
    const char16_t *location;
};

extern const std::array<Row, 50> rows;

} // namespace BuiltInWallpapers
