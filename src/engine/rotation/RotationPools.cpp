/*
 * Chooses wallpapers for rotation and edits the weekly plan, working on copies and handing the
 * changed history, album or plan back to the caller. A rotation narrows the known wallpapers with
 * autoRotateCandidates and then draws from that pool with pickNonRepeatingCandidate, whose
 * returned history must be passed in again next time for the cycle to advance. Filling the plan
 * reuses the day lookup, so an entry that names an unknown wallpaper counts as an empty day there.
 * Randomness comes in through the RandomIndex argument, so a seeded one makes the results
 * repeatable.
 */
#include "engine/rotation/RotationPools.h"

#include <QRandomGenerator>

#include <memory>

namespace Rotation {

namespace {

// The list must not be empty and must outlive the result, which refers into it. The index is
// clamped, so a function that answers 5 for a list of 3 gives the last item.
const WallpaperItem &randomElement(const QList<WallpaperItem> &items, const RandomIndex &random)
{
    const int size = int(items.size());
    return items.at(qBound(0, random(size), size - 1));
}

QList<WallpaperItem> shuffled(QList<WallpaperItem> items, const RandomIndex &random)
{
    // Fisher-Yates.
    for (qsizetype i = items.size() - 1; i > 0; --i) {
        // The bound is i + 1 because an item may also stay in its place; leaving i out would make
        // some orders impossible.
        const qsizetype j = qBound(0, random(int(i + 1)), int(i));
        items.swapItemsAt(i, j);
    }
    return items;
}

const WallpaperItem *findKnown(const QList<WallpaperItem> &known, const QString &id)
{
    for (const WallpaperItem &item : known) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

QSet<QString> idsOf(const QList<WallpaperItem> &items)
{
    QSet<QString> ids;
    for (const WallpaperItem &item : items)
        ids.insert(item.id);
    return ids;
}

} // namespace

RandomIndex systemRandomIndex()
{
    return [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
}

RandomIndex seededRandomIndex(quint32 seed)
{
    // Copies of the returned function share this one generator, so they continue a single sequence
    // instead of each restarting it.
    auto generator = std::make_shared<QRandomGenerator>(seed);
    return [generator](int bound) { return int(generator->bounded(bound)); };
}

QList<WallpaperItem> autoRotateCandidates(AutoRotatePool pool, const QList<WallpaperItem> &known,
                                          const QSet<QString> &favoriteIDs, const QSet<QString> &customRotateIDs,
                                          const WeekdayPlan &plan)
{
    QSet<QString> wanted;
    switch (pool) {
    case AutoRotatePool::randomAll:
        return known;
    case AutoRotatePool::favorites:
        wanted = favoriteIDs;
        break;
    case AutoRotatePool::custom:
        wanted = customRotateIDs;
        break;
    case AutoRotatePool::weeklyPlan:
        wanted = QSet<QString>(plan.cbegin(), plan.cend());
        break;
    }
    QList<WallpaperItem> filtered;
    for (const WallpaperItem &item : known) {
        if (wanted.contains(item.id))
            filtered.append(item);
    }
    return filtered.isEmpty() ? known : filtered;
}

Pick pickNonRepeatingCandidate(const QList<WallpaperItem> &pool, const std::optional<QString> &activeWallpaperID,
                               const QStringList &history, const RandomIndex &random)
{
    if (pool.isEmpty())
        return {};
    if (pool.size() == 1)
        return {pool.first(), std::nullopt};

    const QSet<QString> poolIDs = idsOf(pool);
    const auto isActive = [&](const WallpaperItem &item) { return activeWallpaperID && item.id == *activeWallpaperID; };
    QStringList recent = history;

    QList<WallpaperItem> available;
    for (const WallpaperItem &item : pool) {
        if (!isActive(item) && !history.contains(item.id))
            available.append(item);
    }

    // With the pool A, B, C, the history [A, C] and C on screen, only B is available and the
    // history becomes [A, C, B]. With B on screen next, nothing is available: the history restarts
    // as [B], the draw is between A and C, and picking A leaves [B, A].
    WallpaperItem pick;
    if (!available.isEmpty()) {
        pick = randomElement(available, random);
    } else {
        // The pool ran out: its ids leave the history, and the wallpaper on
        // screen is the newest entry of the new cycle.
        recent.removeIf([&](const QString &id) { return poolIDs.contains(id); });
        // A wallpaper on screen that is not in this pool stays out, as it takes no part in the new
        // cycle.
        if (activeWallpaperID && poolIDs.contains(*activeWallpaperID))
            recent.append(*activeWallpaperID);
        QList<WallpaperItem> others;
        for (const WallpaperItem &item : pool) {
            if (!isActive(item))
                others.append(item);
        }
        // The others are empty only when every entry of the pool has the active id, which takes
        // duplicates, since a pool of one returned earlier.
        pick = randomElement(others.isEmpty() ? pool : others, random);
    }
    // Removing first keeps the id in the history once, at its newest place, also when the active
    // wallpaper was just added and then picked again.
    recent.removeAll(pick.id);
    recent.append(pick.id);
    return {pick, recent};
}

QList<WallpaperItem> randomSwitchCandidates(const QList<WallpaperItem> &list, bool favoritesOnly,
                                            const QSet<QString> &favoriteIDs,
                                            const std::optional<QString> &activeWallpaperID)
{
    QList<WallpaperItem> source = list;
    if (favoritesOnly) {
        QList<WallpaperItem> favorites;
        for (const WallpaperItem &item : list) {
            if (favoriteIDs.contains(item.id))
                favorites.append(item);
        }
        if (!favorites.isEmpty())
            source = favorites;
    }
    QList<WallpaperItem> candidates;
    for (const WallpaperItem &item : source) {
        // Without an active id the comparison holds for every item, so nothing is left out.
        if (item.id != activeWallpaperID)
            candidates.append(item);
    }
    return candidates.isEmpty() ? source : candidates;
}

QSet<QString> toggledCustomRotateID(const QSet<QString> &customRotateIDs, const QString &id)
{
    QSet<QString> toggled = customRotateIDs;
    // The removal reports whether the id was there, so one call both tests and toggles.
    if (!toggled.remove(id))
        toggled.insert(id);
    return toggled;
}

std::optional<QString> weekdayWallpaperID(const WeekdayPlan &plan, RotationWeekday day)
{
    // A missing day reads as the empty text, so a day without an entry and a day with an empty one
    // give the same answer.
    const QString id = plan.value(day);
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

std::optional<WallpaperItem> weekdayWallpaper(const WeekdayPlan &plan, RotationWeekday day,
                                              const QList<WallpaperItem> &known)
{
    const std::optional<QString> id = weekdayWallpaperID(plan, day);
    if (!id)
        return std::nullopt;
    const WallpaperItem *item = findKnown(known, *id);
    return item ? std::optional<WallpaperItem>(*item) : std::nullopt;
}

WeekdayPlan withWeekdayWallpaper(const WeekdayPlan &plan, const std::optional<QString> &id, RotationWeekday day)
{
    WeekdayPlan changed = plan;
    if (id && !id->isEmpty())
        changed.insert(day, *id);
    else
        changed.remove(day);
    return changed;
}

QList<RotationWeekday> assignedWeekdays(const WeekdayPlan &plan, const QString &id)
{
    QList<RotationWeekday> days;
    for (RotationWeekday day : RotationWeekdays::orderedCases()) {
        const auto it = plan.constFind(day);
        if (it != plan.cend() && it.value() == id)
            days.append(day);
    }
    return days;
}

int assignedWeekdayCount(const WeekdayPlan &plan, const QList<WallpaperItem> &known)
{
    if (known.isEmpty())
        return int(plan.size());
    const QSet<QString> ids = idsOf(known);
    int count = 0;
    // Counts days, not wallpapers: one wallpaper planned on two days counts twice.
    for (const QString &id : plan) {
        if (ids.contains(id))
            ++count;
    }
    return count;
}

QSet<RotationWeekday> plannedWeekdays(const WeekdayPlan &plan, const QList<WallpaperItem> &known)
{
    QSet<RotationWeekday> days;
    for (auto it = plan.cbegin(); it != plan.cend(); ++it) {
        if (!it.value().isEmpty() && (known.isEmpty() || findKnown(known, it.value())))
            days.insert(it.key());
    }
    return days;
}

AutoFill autoFillEmptyWeekdays(const WeekdayPlan &plan, bool replaceAll, const QList<WallpaperItem> &known,
                               const QSet<QString> &favoriteIDs, const QSet<QString> &customRotateIDs,
                               const RandomIndex &random)
{
    AutoFill fill;
    fill.plan = plan;
    // Checked before the plan is cleared, so replacing everything while no wallpaper is known does
    // not wipe the user's plan.
    if (known.isEmpty())
        return fill;
    if (replaceAll) {
        fill.cleared = true;
        fill.plan.clear();
    }

    QList<RotationWeekday> emptyDays;
    QSet<QString> used;
    for (RotationWeekday day : RotationWeekdays::orderedCases()) {
        // A day whose entry names an unknown wallpaper is listed as empty too, and its entry is
        // overwritten below.
        if (const auto item = weekdayWallpaper(fill.plan, day, known))
            used.insert(item->id);
        else
            emptyDays.append(day);
    }
    if (emptyDays.isEmpty())
        return fill;

    QList<WallpaperItem> favorites, album, others;
    for (const WallpaperItem &item : known) {
        // The first matching group takes the wallpaper, so a favourite that is also in the custom
        // album enters the order once, as a favourite.
        if (favoriteIDs.contains(item.id))
            favorites.append(item);
        else if (customRotateIDs.contains(item.id))
            album.append(item);
        else
            others.append(item);
    }
    const QList<WallpaperItem> order = shuffled(favorites, random) + shuffled(album, random) + shuffled(others, random);

    // With the favourite A, the other wallpaper B and three empty days, the first day gets A, the
    // second B, and the third a random one of the two because both are used by then. The order
    // holds every known wallpaper, so the random draw has something to pick from.
    for (RotationWeekday day : emptyDays) {
        const WallpaperItem *chosen = nullptr;
        for (const WallpaperItem &item : order) {
            if (!used.contains(item.id)) {
                chosen = &item;
                break;
            }
        }
        const QString id = chosen ? chosen->id : randomElement(order, random).id;
        used.insert(id);
        fill.plan.insert(day, id);
        fill.entries.append({day, id});
    }
    return fill;
}

} // namespace Rotation
