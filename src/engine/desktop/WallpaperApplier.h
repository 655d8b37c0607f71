#pragma once

#include "engine/WallpaperManager.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Applying a wallpaper: the one way every control sets a chosen wallpaper on
// the desktop. Owned by the store; runs on the main thread.
class WallpaperApplier
{
public:
    WallpaperApplier(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // One apply at a time (a second one while one runs returns at once).
    // Ensures the wallpaper's file, shows it on the target display, every
    // display or the main display as its kind, the mode and the engine say
    // (ApplyRules::applyPath, DesktopEngine) in the desktop queue's turn,
    // then ends a running preview without restoring its saved pictures
    // (DesktopPreview::dropForApply), records the display assignments,
    // the active wallpaper, mode and stage, shows the status message (unless
    // silent), restarts the rotation schedule (except for rotation's own
    // sources) and sends the apply event. A failure shows "Apply failed: ..."
    // (unless silent) and records nothing; a running preview then stays.
    QCoro::Task<> apply(WallpaperItem item, ApplyMode mode, std::optional<int> stageIndex, QString source,
                        std::optional<DisplayTarget> targetScreen, bool silentToast);

private:
    void fail(const QiroError &error, bool silent);

    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
};
