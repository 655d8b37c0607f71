#pragma once

#include <QTimeZone>

class WallpaperManager;

// Start-up restore of the store's settings, key by key in StoreKeys order.
// Each value is assigned through its property, so its change handler writes
// it back in normalised form (sorted lists, clamped numbers, the cleaned
// weekly plan). Values of the wrong type and unknown texts are skipped and
// stay in the file untouched; the active wallpaper is always assigned, so a
// value that reads as no text removes its key.
void restoreStoreSettings(WallpaperManager &store, const QTimeZone &zone);
