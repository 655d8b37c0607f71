#pragma once

#include "engine/WallpaperManager.h"

// The outside events the store reacts to, each forwarded to the store's own
// operations:
// - every 60 s (the first time 60 s after start-up): the app clock, then the
//   rotation check;
// - wake: the app clock with force (the still is set again even when its
//   stage has not changed), the rotation check as a wake event, then the
//   day's launch event;
// - the active virtual desktop changed: the pictures re-synchronised;
// - the displays changed: the display list rebuilt, then the pictures
//   re-synchronised;
// - the desktop's appearance changed: an active light/dark wallpaper the
//   desktop cannot follow by itself gets the still of the new appearance;
// - the sibling build claimed the desktop: this build yields.
// Each handler holds the store weakly and queues its work for a later turn
// of the main thread (only the claim's own-sender test runs at once). A
// source the session lacks (no system bus for wake, no KWin for desktops)
// stays silent. Owned by the store; main thread.
class StoreEvents
{
public:
    StoreEvents(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // The app clock's and rotation check's interval.
    static constexpr int kClockIntervalMs = 60 * 1000;

    // Installs every source, once, as the last step of the store's start-up.
    void install();

private:
    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
    bool m_installed = false;
};
