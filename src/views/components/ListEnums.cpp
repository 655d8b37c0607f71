/*
 * Checks while compiling that each QML enumeration has the same numbers as its C++ counterpart, so
 * a value can cross between them as a plain int. Nothing here runs except the meta-object code
 * included at the end. A case added at the end of just one enumeration passes these checks, so
 * both sides must be extended together, along with the assertion.
 */
#include "views/components/ListEnums.h"

#include "engine/desktop/StageRules.h"
#include "models/ModelEnums.h"
#include "views/gallery/GalleryRules.h"

// The QML enumerations follow their C++ cases one to one.
static_assert(int(GalleryTab::Solar) == int(GalleryFilter::solar)
              && int(GalleryTab::Classic) == int(GalleryFilter::classic)
              && int(GalleryTab::Favorites) == int(GalleryFilter::favorites)
              && int(GalleryTab::Imported) == int(GalleryFilter::imported)
              && int(GalleryTab::Cached) == int(GalleryFilter::cached));
// A case inserted before Japan on one side alone would make its 2 a 3 there and stop the build.
static_assert(int(Region::All) == int(WallpaperRegion::all) && int(Region::China) == int(WallpaperRegion::china)
              && int(Region::Japan) == int(WallpaperRegion::japan)
              && int(Region::Nordic) == int(WallpaperRegion::nordic)
              && int(Region::Europe) == int(WallpaperRegion::europe)
              && int(Region::AmericasOceania) == int(WallpaperRegion::americasOceania)
              && int(Region::Other) == int(WallpaperRegion::other));
static_assert(int(Series::All) == int(ClassicSeriesFilter::all)
              && int(Series::ClassicLandmarks) == int(ClassicSeriesFilter::classicLandmarks)
              && int(Series::AppleAbstract) == int(ClassicSeriesFilter::appleAbstract)
              && int(Series::RetroMacintosh) == int(ClassicSeriesFilter::retroMacintosh));
// Numbers hold within one enumeration only: Solar is 2 here but 0 in GalleryTab.
static_assert(int(ItemKind::StaticPhoto) == int(StageRules::WallpaperKind::staticPhoto)
              && int(ItemKind::Appearance) == int(StageRules::WallpaperKind::appearance)
              && int(ItemKind::Solar) == int(StageRules::WallpaperKind::solar));

#include "moc_ListEnums.cpp"
