#pragma once

#include <QObject>
#include <QQmlEngine>

// The enumerations QML compares, each mirroring a C++ enumeration case for
// case and in its order (QML asks for capitalised keys): the gallery's tabs
// (GalleryFilter), the region chips (WallpaperRegion), the classic series
// chips (ClassicSeriesFilter) and the kind of a wallpaper
// (StageRules::WallpaperKind). In QML: `GalleryTab.Favorites`,
// `Region.Japan`, `Series.RetroMacintosh`, `ItemKind.Appearance`.

namespace GalleryTab {
Q_NAMESPACE
QML_ELEMENT
enum Value { Solar, Classic, Favorites, Imported, Cached };
Q_ENUM_NS(Value)
} // namespace GalleryTab

namespace Region {
Q_NAMESPACE
QML_ELEMENT
enum Value { All, China, Japan, Nordic, Europe, AmericasOceania, Other };
Q_ENUM_NS(Value)
} // namespace Region

namespace Series {
Q_NAMESPACE
QML_ELEMENT
enum Value { All, ClassicLandmarks, AppleAbstract, RetroMacintosh };
Q_ENUM_NS(Value)
} // namespace Series

namespace ItemKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { StaticPhoto, Appearance, Solar };
Q_ENUM_NS(Value)
} // namespace ItemKind
