#pragma once

#include "engine/WallpaperManager.h"
#include "platform/Displays.h"

#include <QString>

#include <optional>

// The store's displays and its sibling: the display list with names unique
// among the displays, finding and naming a display, which wallpaper each
// display was last given, and the hand-over between the release and the
// development build (each claims the desktop when it sets a picture; the
// other one then stops changing pictures by itself until it sets one).
// Owned by the store; main thread.
class DisplayTracker
{
public:
    DisplayTracker(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // Rebuilds connectedScreens from the displays (DisplayRules::displayTargets).
    void refreshConnectedScreens();
    // The connected display with the target's screen number.
    std::optional<DisplayInfo> screen(const DisplayTarget &target) const;
    // The display's listed name, else its own name, else "Display".
    QString displayName(const DisplayInfo &display) const;
    // "vol · title" (an import: its title) of the wallpaper last set on the
    // display, when it is in the catalog list or the imports.
    std::optional<QString> assignedWallpaperTitle(const QString &displayID, bool isEnglish) const;
    // Records the wallpaper of the displays an apply set: the target, or
    // every listed display (apply to all), or the main display (none: no
    // record). Other displays' entries stay.
    void recordAssignment(const QString &itemID, const std::optional<DisplayInfo> &target);

    // Stops yielding and tells the sibling build that this one drives the
    // desktop now.
    void claimDesktopControl();
    // A claim arrived: unless it is this build's own, this build yields (on
    // the main thread, after the current work).
    void receiveDesktopClaim(const QString &sender, bool hasSender);
    // Whether a picture lies in the sibling build's folder.
    bool isManagedBySiblingInstance(const std::optional<QString> &path) const;

    // The sender text of this build's claims: its application id.
    static QString claimSender();
    // The sibling build's folder (<data home>/Qiro-Dev for the release
    // build, <data home>/Qiro for the development build).
    static QString siblingFolder();

private:
    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
};
