#pragma once

#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What rotation picks from: the pools, the non-repeating pick with its
// history and the weekly plan. Plain values in, plain values out; the store
// assigns what comes back through its properties.
namespace Rotation {

// A uniformly random index from 0 to bound - 1 (bound > 0).
using RandomIndex = std::function<int(int bound)>;

// From the system's generator.
RandomIndex systemRandomIndex();
// A repeatable sequence for a seed.
RandomIndex seededRandomIndex(quint32 seed);

// The weekly plan: weekday -> wallpaper id.
using WeekdayPlan = QMap<RotationWeekday, QString>;

// The rotation pool: the known wallpapers of the pool (favourites, the custom
// album, the wallpapers named by the weekly plan, or all), in the order of
// `known`; all known wallpapers when that leaves none.
QList<WallpaperItem> autoRotateCandidates(AutoRotatePool pool, const QList<WallpaperItem> &known,
                                          const QSet<QString> &favoriteIDs, const QSet<QString> &customRotateIDs,
                                          const WeekdayPlan &plan);

struct Pick
{
    // None only for an empty pool.
    std::optional<WallpaperItem> item;
    // The rotation history to store after the pick, oldest first; none when
    // it stays as it was (an empty pool or a pool of one).
    std::optional<QStringList> history;
};

// A random wallpaper of the pool that is neither the active one nor picked
// since the pool's last reset. When every wallpaper of the pool but the
// active one has been picked, the pool's ids leave the history (ids of other
// pools stay), the active wallpaper becomes its first entry and the cycle
// starts again. A pool of one gives its wallpaper and keeps the history.
Pick pickNonRepeatingCandidate(const QList<WallpaperItem> &pool, const std::optional<QString> &activeWallpaperID,
                               const QStringList &history, const RandomIndex &random);

// What the tray's random switch chooses from: the list, or only its
// favourites when favouritesOnly is on and it holds some; without the
// wallpaper on screen unless that leaves nothing.
QList<WallpaperItem> randomSwitchCandidates(const QList<WallpaperItem> &list, bool favoritesOnly,
                                            const QSet<QString> &favoriteIDs,
                                            const std::optional<QString> &activeWallpaperID);

// The custom album with the id removed when present, added otherwise.
QSet<QString> toggledCustomRotateID(const QSet<QString> &customRotateIDs, const QString &id);

// The day's entry when it is not empty.
std::optional<QString> weekdayWallpaperID(const WeekdayPlan &plan, RotationWeekday day);
// The first known wallpaper whose id is the day's non-empty entry.
std::optional<WallpaperItem> weekdayWallpaper(const WeekdayPlan &plan, RotationWeekday day,
                                              const QList<WallpaperItem> &known);
// The plan with the day set to a non-empty id, or without the day for no id
// or the empty text.
WeekdayPlan withWeekdayWallpaper(const WeekdayPlan &plan, const std::optional<QString> &id, RotationWeekday day);
// The days, Monday first, whose entry is exactly the id.
QList<RotationWeekday> assignedWeekdays(const WeekdayPlan &plan, const QString &id);
// The days whose entry names a known wallpaper; while no wallpaper is known,
// the days with any entry.
int assignedWeekdayCount(const WeekdayPlan &plan, const QList<WallpaperItem> &known);
// The days that count as planned for the next-rotation date: a non-empty
// entry that names a known wallpaper, or any non-empty entry while no
// wallpaper is known.
QSet<RotationWeekday> plannedWeekdays(const WeekdayPlan &plan, const QList<WallpaperItem> &known);

struct AutoFill
{
    // The plan is emptied first (replace all).
    bool cleared = false;
    // The entries set, in order (Monday first among the empty days); each is
    // one assignment of the plan.
    QList<std::pair<RotationWeekday, QString>> entries;
    // The plan after all of it.
    WeekdayPlan plan;
};

// Fills the days without a known wallpaper (every day with replaceAll):
// favourites first, then the custom album's other wallpapers, then the rest,
// each group shuffled; a wallpaper already planned on another day is skipped
// while unused ones remain, after that each day gets a random one. Nothing
// at all happens when no wallpaper is known.
AutoFill autoFillEmptyWeekdays(const WeekdayPlan &plan, bool replaceAll, const QList<WallpaperItem> &known,
                               const QSet<QString> &favoriteIDs, const QSet<QString> &customRotateIDs,
                               const RandomIndex &random);

} // namespace Rotation
