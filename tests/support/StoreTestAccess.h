#pragma once

#include "engine/WallpaperManager.h"
#include "engine/desktop/DesktopEngine.h"

// Sets store state that only the store's own operations set, for tests of
// the operations that read it (a preview under way while applying, ...).
struct StoreTestAccess
{
    static void setPreview(WallpaperManager &store, const std::optional<WallpaperItem> &item,
                           const QMap<quint32, QString> &saved, bool switching)
    {
        store.setPreviewingItem(item);
        store.setSavedDesktopURLs(saved);
        store.setIsSwitchingPreview(switching);
    }
    // A download under way (an id and its progress), or none.
    static void setDownload(WallpaperManager &store, const std::optional<QString> &id, double progress)
    {
        store.setDownloadingID(id);
        store.setDownloadProgress(progress);
    }
    // Whether a change of the desktop is under way or waiting for its turn.
    static bool changingDesktop(WallpaperManager &store);
    static void setSavedDesktopURLs(WallpaperManager &store, const QMap<quint32, QString> &saved)
    {
        store.setSavedDesktopURLs(saved);
    }
};

inline bool StoreTestAccess::changingDesktop(WallpaperManager &store)
{
    return store.desktop().isBusy();
}
