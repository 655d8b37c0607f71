/*
 * Gives each stored setting of the wallpaper store one shared key constant, and collects the keys
 * into an ordered list. Code that reads or writes a setting should use the constant, because
 * several key strings differ from the constant's name: rotateHour is stored as
 * "autoRotateHour_v1". Changing a string makes values saved under the old one unreachable by the
 * new key.
 */
#pragma once

#include <QString>
#include <QStringList>

// Settings keys of the wallpaper store, in the order start-up restores them.
namespace StoreKeys {
inline const QString activeWallpaperID = QStringLiteral("activeWallpaperID");
inline const QString activeApplyMode = QStringLiteral("activeApplyMode");
inline const QString lockedStageIndex = QStringLiteral("lockedStageIndex");
inline const QString engineMode = QStringLiteral("engineMode_v2");
inline const QString applyToAllScreens = QStringLiteral("applyToAllScreens");
inline const QString favoriteIDs = QStringLiteral("favoriteWallpaperIDs_v1");
inline const QString autoRotateEnabled = QStringLiteral("autoRotateEnabled_v2");
inline const QString autoRotateSchedule = QStringLiteral("autoRotateSchedule_v2");
inline const QString autoRotatePool = QStringLiteral("autoRotatePool_v2");
inline const QString customRotateIDs = QStringLiteral("customRotateWallpaperIDs_v1");
inline const QString weekdayAssignments = QStringLiteral("weekdayRotateAssignments_v1");
inline const QString recentRotatedIDs = QStringLiteral("recentRotatedWallpaperIDs_v1");
inline const QString rotateHour = QStringLiteral("autoRotateHour_v1");
inline const QString rotateMinute = QStringLiteral("autoRotateMinute_v1");
inline const QString customRotateValue = QStringLiteral("autoRotateCustomValue_v1");
inline const QString customRotateUnit = QStringLiteral("autoRotateCustomUnit_v1");
inline const QString shuffleFavoritesOnly = QStringLiteral("shuffleFavoritesOnly_v1");
inline const QString lastAutoRotateDate = QStringLiteral("lastAutoRotateDate_v1");
inline const QString screenAssignments = QStringLiteral("screenAssignments_v1");

// Every key above, in restore order.
inline const QStringList &all()
{
    // Built once, on the first call, and then shared by reference. The list is kept by hand: a new
    // constant above is missing from all() until it is added here too, at the position where
    // start-up should restore it.
    static const QStringList keys{
        activeWallpaperID,  activeApplyMode,      lockedStageIndex,   engineMode,        applyToAllScreens,
        favoriteIDs,        autoRotateEnabled,    autoRotateSchedule, autoRotatePool,    customRotateIDs,
        weekdayAssignments, recentRotatedIDs,     rotateHour,         rotateMinute,      customRotateValue,
        customRotateUnit,   shuffleFavoritesOnly, lastAutoRotateDate, screenAssignments,
    };
    return keys;
}
} // namespace StoreKeys
