#pragma once

#include "models/WallpaperModels.h"
#include "platform/Displays.h"

#include <QList>
#include <QString>

#include <optional>

// The decisions about displays that need no state: the names the displays
// are listed under, which displays a picture goes to, the title a display's
// wallpaper is shown with, and whose folders a picture lies in.
namespace DisplayRules {

// The display list in the system's order. A display is called by its own
// name, or "Display p" / "显示器 p" (p its place, from 1) when it has none;
// the second display of one name is "Name (2)", the third "Name (3)" and so
// on. Id and name are the same text; the screen number is the display's.
QList<DisplayTarget> displayTargets(const QList<DisplayInfo> &displays, bool isEnglish);

// A display's listed name: the entry of `listed` with its screen number,
// else its own name, else "Display".
QString displayName(const DisplayInfo &display, const QList<DisplayTarget> &listed);

// The displays a picture without a chosen display goes to: the target when
// there is one; else every display when `applyToAllScreens`; else the main
// display, or none without one.
QList<DisplayInfo> pictureTargets(const std::optional<DisplayInfo> &target, bool applyToAllScreens,
                                  const QList<DisplayInfo> &all, const std::optional<DisplayInfo> &main);

// The title a display's wallpaper is listed with: an imported picture's
// title alone, any other "vol · title".
QString assignedTitle(const WallpaperItem &item, bool isEnglish);

// Whether a path lies inside `folder` (after removing "." and ".."
// components; `folder` itself does not count). An empty folder holds nothing.
bool isInsideFolder(const QString &path, const QString &folder);

} // namespace DisplayRules
