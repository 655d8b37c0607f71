/*
 * Copies saved settings into a WallpaperManager, reading all of them through one Settings object.
 * Keys read as a number or Boolean are tested for presence first, because those conversions give 0
 * or false even when nothing usable is stored. Texts, arrays, dictionaries and enumerations need
 * no such test, as their readers return an empty optional that skips the setter. Integers with a
 * limited range are clamped on the way in.
 */
#include "engine/store/StoreRestore.h"

#include "engine/WallpaperManager.h"
#include "engine/store/StoreKeys.h"
#include "engine/store/StoredValues.h"

#include <algorithm>
#include <climits>

namespace SV = StoredValues;

namespace {

// Clamps in 64 bits before narrowing, so an oversized value cannot wrap: a stored hour of
// 4294967297 becomes 23, while casting first would give 1.
int clampToInt(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

QSet<QString> idSet(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

void restoreStoreSettings(WallpaperManager &store, const QTimeZone &zone)
{
    const Settings settings;
    const auto stored = [&settings](const QString &key) { return settings.value(key); };
    // Numbers and Booleans are read whenever the key is present.
    const auto present = [&settings](const QString &key) { return settings.contains(key); };
    // E is deduced from the setter's parameter, so the setter passed in also decides which raw
    // texts are accepted.
    const auto restoreEnum = [&]<typename E>(const QString &key, void (WallpaperManager::*set)(E)) {
        if (const std::optional<E> value = SV::enumeration<E>(stored(key)))
            (store.*set)(*value);
    };

    // Unlike the other keys, an absent one still calls the setter, with no value.
    store.setActiveWallpaperID(
        present(StoreKeys::activeWallpaperID) ? SV::textOrNumber(stored(StoreKeys::activeWallpaperID)) : std::nullopt);
    restoreEnum(StoreKeys::activeApplyMode, &WallpaperManager::setActiveApplyMode);
    if (present(StoreKeys::lockedStageIndex))
        store.setLockedStageIndex(clampToInt(SV::integer(stored(StoreKeys::lockedStageIndex)), INT_MIN, INT_MAX));
    restoreEnum(StoreKeys::engineMode, &WallpaperManager::setEngineMode);
    if (present(StoreKeys::applyToAllScreens))
        store.setApplyToAllScreens(SV::boolean(stored(StoreKeys::applyToAllScreens)));
    if (const auto ids = SV::textArray(stored(StoreKeys::favoriteIDs)))
        store.setFavoriteIDs(idSet(*ids));
    if (present(StoreKeys::autoRotateEnabled))
        store.setAutoRotateEnabled(SV::boolean(stored(StoreKeys::autoRotateEnabled)));
    restoreEnum(StoreKeys::autoRotateSchedule, &WallpaperManager::setAutoRotateSchedule);
    restoreEnum(StoreKeys::autoRotatePool, &WallpaperManager::setAutoRotatePool);
    if (const auto ids = SV::textArray(stored(StoreKeys::customRotateIDs)))
        store.setCustomRotateIDs(idSet(*ids));
    // weeklyPlan drops unusable entries, so a dictionary without a single good one still assigns
    // an empty plan.
    if (const auto plan = SV::textDictionary(stored(StoreKeys::weekdayAssignments)))
        store.setWeekdayAssignments(SV::weeklyPlan(*plan));
    if (const auto ids = SV::textArray(stored(StoreKeys::recentRotatedIDs)))
        store.m_recentRotatedIDs = *ids; // no handler: its writers store it
    if (present(StoreKeys::rotateHour))
        store.setRotateHour(clampToInt(SV::integer(stored(StoreKeys::rotateHour)), 0, 23));
    if (present(StoreKeys::rotateMinute))
        store.setRotateMinute(clampToInt(SV::integer(stored(StoreKeys::rotateMinute)), 0, 59));
    // A text without a leading number reads as 0 and therefore becomes 1 here.
    if (present(StoreKeys::customRotateValue))
        store.setCustomRotateValue(clampToInt(SV::integer(stored(StoreKeys::customRotateValue)), 1, 99));
    restoreEnum(StoreKeys::customRotateUnit, &WallpaperManager::setCustomRotateUnit);
    if (present(StoreKeys::shuffleFavoritesOnly))
        store.setShuffleFavoritesOnly(SV::boolean(stored(StoreKeys::shuffleFavoritesOnly)));
    // An unreadable text becomes 0, which anchor refuses, so the setter is not called.
    if (present(StoreKeys::lastAutoRotateDate)) {
        if (const auto date = SV::anchor(SV::number(stored(StoreKeys::lastAutoRotateDate)), zone))
            store.setLastAutoRotateDate(date);
    }
    if (const auto assignments = SV::textDictionary(stored(StoreKeys::screenAssignments)))
        store.setScreenAssignments(*assignments);
}
