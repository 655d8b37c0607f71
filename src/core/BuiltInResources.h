#pragma once

#include <QString>

// The resources that ship with the program: the built-in catalog
// ("catalog.json"), its wallpapers, stage previews and the built-in
// thumbnails ("thumbs/<wallpaper id>.jpg"). tools/make-demo-wallpapers
// makes them at build time.
//
// Looked up in this order; the first folder that holds a catalog.json wins:
// 1. a folder set with overrideBuiltInResourcesFolder() (tests);
// 2. the installed folder, <prefix>/share/qiro/demo, found relative to the
//    running executable (<prefix>/bin/..);
// 3. the build tree's <build>/resources/demo, for programs run from a build.
// Empty when none exists.
QString builtInResourcesFolder();

// <folder>/catalog.json, or empty when there is no resources folder.
QString builtInCatalogPath();

// <folder>/thumbs: the built-in thumbnails, one "<id>.jpg" per wallpaper, or
// empty when there is no resources folder.
QString builtInThumbnailsFolder();

// Makes builtInResourcesFolder() answer `folder` (which need not hold a
// catalog); an empty text restores the normal lookup.
void overrideBuiltInResourcesFolder(const QString &folder);
