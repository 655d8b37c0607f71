#pragma once

#include "engine/WallpaperManager.h"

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
};
