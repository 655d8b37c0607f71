/*
 * Copies the store's rotation settings and state into plain values, so the decisions read one
 * snapshot and see later changes in the store only through a newly built context.
 */
#include "engine/rotation/RotationContext.h"

#include "engine/WallpaperManager.h"

namespace Rotation {

RotationSettings rotationSettingsOf(const WallpaperManager &store)
{
    return RotationSettings{store.autoRotateEnabled(), store.autoRotateSchedule(), store.autoRotatePool(),
                            store.rotateHour(),        store.rotateMinute(),       store.customRotateValue(),
                            store.customRotateUnit()};
}

RotationContext rotationContextOf(const WallpaperManager &store)
{
    RotationContext context;
    context.settings = rotationSettingsOf(store);
    // The order matters: lookups by id take the first match, so a catalog wallpaper wins over an
    // import with the same id.
    context.known = store.currentCatalog() + store.importedWallpapers();
    context.favoriteIDs = store.favoriteIDs();
    context.customRotateIDs = store.customRotateIDs();
    context.weekdayAssignments = store.weekdayAssignments();
    context.recentRotatedIDs = store.recentRotatedIDs();
    context.activeWallpaperID = store.activeWallpaperID();
    context.lastAutoRotateDate = store.lastAutoRotateDate();
    return context;
}

} // namespace Rotation
