/*
 * Decides when a rotation is due and which wallpaper it brings, and returns that as a decision for
 * the caller to carry out. Times of day go through dayAtClock and wallClockMoment, which turn a
 * date and a clock reading in a zone into a moment. The next-date functions work from the last
 * rotation, the anchor; evaluateAutoRotate holds the result against the current time, while
 * decideRotateNow leaves the timing out. The caller has to store the new anchor after a decision
 * that sets it or rotates, else the next check finds the same slot still open.
 */
#include "engine/rotation/RotationRules.h"

#include "engine/rotation/RotationTexts.h"

#include <algorithm>

namespace Rotation {

namespace {

constexpr qint64 kMsPerDay = 86400 * 1000;

// The moment is moved into the zone before its date is taken, since one moment can fall on
// different weekdays in different zones.
std::optional<RotationWeekday> weekdayOf(const QDateTime &moment, const QTimeZone &zone)
{
    return RotationWeekdays::of(moment.toTimeZone(zone).date());
}

// The default serves the daily schedule; nextScheduledDate returns for the wake and custom
// interval schedules before it asks for a step.
int dayStep(AutoRotateSchedule schedule)
{
    switch (schedule) {
    case AutoRotateSchedule::every3Days:
        return 3;
    case AutoRotateSchedule::weekly:
        return 7;
    default:
        return 1;
    }
}

} // namespace

// Tries the offsets in force around the date and keeps one only if it still applies at the moment
// it yields. When clocks go back from +2 to +1 at 01:00 UTC, 02:30 fits both 00:30 and 01:30 UTC,
// and 00:30 is taken. Invalid input gives none.
std::optional<QDateTime> wallClockMoment(QDate date, QTime time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return std::nullopt;
    // The wall-clock reading as if it were UTC; subtracting an offset that
    // is in force at the result gives the moment.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    const auto offsetAt = [&](qint64 utcMs) {
        return qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc()))) * 1000;
    };
    // The offsets a day either side cover a change on that date.
    const qint64 before = offsetAt(wall - kMsPerDay);
    const qint64 after = offsetAt(wall + kMsPerDay);

    std::optional<qint64> moment;
    for (const qint64 offset : {before, after}) {
        const qint64 utc = wall - offset;
        // A repeated time is valid under both offsets: the earlier moment wins.
        if (offsetAt(utc) == offset && (!moment || utc < *moment))
            moment = utc;
    }
    if (!moment) {
        // A skipped time: the first moment after the gap, which lies between
        // the readings under the two offsets.
        const qint64 earliest = wall - std::max(before, after);
        const qint64 latest = wall - std::min(before, after);
        // When clocks go from +1 to +2 at 01:00 UTC, 02:30 does not exist: the range is 00:30 to
        // 01:30 UTC, the change at 01:00 lies within it, and the result reads 03:00. Without a
        // change in that range, the later end is used.
        const QTimeZone::OffsetData change =
            zone.nextTransition(QDateTime::fromMSecsSinceEpoch(earliest, QTimeZone::utc()));
        const qint64 at = change.atUtc.isValid() ? change.atUtc.toMSecsSinceEpoch() : latest;
        moment = (at >= earliest && at <= latest) ? at : latest;
    }
    return QDateTime::fromMSecsSinceEpoch(*moment, zone);
}

// Hours and minutes outside the usual range carry over into neighbouring days instead of failing.
std::optional<QDateTime> dayAtClock(QDate day, int hour, int minute, const QTimeZone &zone)
{
    if (!day.isValid())
        return std::nullopt;
    const qint64 minutes = qint64(hour) * 60 + minute;
    // Rounds down for negative values as well, so the rest stays between 0 and 1439. 25:30 is 1530
    // minutes, giving one day and 01:30; an hour of -1 is -60 minutes, giving minus one day and
    // 23:00.
    const qint64 days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const qint64 rest = minutes - days * 1440;
    return wallClockMoment(day.addDays(days), QTime(int(rest / 60), int(rest % 60)), zone);
}

std::optional<QDateTime> nextScheduledDate(const RotationSettings &settings, const QDateTime &anchor,
                                           const QTimeZone &zone)
{
    if (!anchor.isValid())
        return std::nullopt;
    switch (settings.schedule) {
    case AutoRotateSchedule::onWake:
        return std::nullopt;
    case AutoRotateSchedule::customInterval: {
        // The interval is elapsed time, not clock time: a day is 86400 seconds, so the clock
        // reading can shift when the zone's offset changes.
        const qint64 unit = settings.customUnit == CustomRotateUnit::hours ? 3600 : 86400;
        return anchor.addSecs(qint64(settings.customValue) * unit).toTimeZone(zone);
    }
    case AutoRotateSchedule::daily:
    case AutoRotateSchedule::every3Days:
    case AutoRotateSchedule::weekly:
        break;
    }
    const QDate day = anchor.toTimeZone(zone).date();
    const std::optional<QDateTime> base = dayAtClock(day, settings.hour, settings.minute, zone);
    if (!base)
        return std::nullopt;
    // With the time at 08:00, an anchor at 07:00 is due the same day, and one at 08:00 or later
    // the next day.
    if (settings.schedule == AutoRotateSchedule::daily && anchor < *base)
        return base;
    // The step counts from the anchor's date whatever its clock time: every three days, a Monday
    // anchor at 07:00 or at 21:00 gives Thursday at the set time.
    return dayAtClock(day.addDays(dayStep(settings.schedule)), settings.hour, settings.minute, zone);
}

std::optional<QDateTime> nextWeeklyPlanDate(int hour, int minute, const QSet<RotationWeekday> &plannedDays,
                                            const std::optional<QDateTime> &lastRotation, const QDateTime &now,
                                            const QTimeZone &zone)
{
    if (plannedDays.isEmpty())
        return std::nullopt;
    // Tests the weekday of the resulting moment rather than of the date asked for, because
    // dayAtClock may carry over into another day.
    const auto isPlanned = [&](const QDateTime &moment) {
        const std::optional<RotationWeekday> day = weekdayOf(moment, zone);
        return day && plannedDays.contains(*day);
    };
    const QDate today = now.toTimeZone(zone).date();
    // Today's slot is also returned when its time has passed but no rotation has happened since,
    // so the result can lie in the past, meaning it is due now.
    if (const auto todayTarget = dayAtClock(today, hour, minute, zone); todayTarget && isPlanned(*todayTarget)) {
        if (now < *todayTarget || !lastRotation || *lastRotation < *todayTarget)
            return todayTarget;
    }
    // Runs to 7 so that a plan holding only today's weekday finds the same day next week once
    // today's slot is done.
    for (int d = 1; d <= 7; ++d) {
        const auto target = dayAtClock(today.addDays(d), hour, minute, zone);
        if (target && isPlanned(*target))
            return target;
    }
    return std::nullopt;
}

std::optional<QDateTime> nextAutoRotateDate(const RotationContext &context, const std::optional<QDateTime> &from,
                                            const QDateTime &now, const QTimeZone &zone)
{
    const RotationSettings &settings = context.settings;
    if (!settings.enabled)
        return std::nullopt;
    if (settings.pool == AutoRotatePool::weeklyPlan)
        return nextWeeklyPlanDate(settings.hour, settings.minute,
                                  plannedWeekdays(context.weekdayAssignments, context.known),
                                  context.lastAutoRotateDate, now, zone);
    // The weekly plan above ignores the given start. Here it takes precedence over the stored
    // anchor, and with neither the count runs from now, so the date moves on with each call.
    return nextScheduledDate(settings, from ? *from : context.lastAutoRotateDate.value_or(now), zone);
}

AutoRotateDecision evaluateAutoRotate(const RotationContext &context, const AutoRotateCheck &check,
                                      const QDateTime &now, const QTimeZone &zone, const RandomIndex &random)
{
    using Action = AutoRotateDecision::Action;
    const RotationSettings &settings = context.settings;
    // These conditions come before the setAnchor decisions below, so a blocked check does not use
    // up a slot; it stays due for a later check.
    if (!settings.enabled || check.isPreviewing || check.yieldedDesktopControl || check.isBusySwitching
        || check.isAutoRotating || context.known.isEmpty())
        return {};
    // A failure holds timer and hand-over checks off; a wake retries at once.
    if (!check.isWakeEvent && check.lastFailureDate
        && check.lastFailureDate->msecsTo(now) < kFailureCooldownSeconds * 1000)
        return {};

    const std::optional<QDateTime> &anchor = context.lastAutoRotateDate;
    if (settings.pool == AutoRotatePool::weeklyPlan) {
        const QDate today = now.toTimeZone(zone).date();
        // The slot opens at this moment and stays open for the rest of the day, so a check that
        // comes late, such as after a sleep, still rotates.
        const std::optional<QDateTime> target = dayAtClock(today, settings.hour, settings.minute, zone);
        if (!target || now < *target)
            return {};
        if (anchor && *anchor >= *target)
            return {}; // today's slot is done
        const std::optional<RotationWeekday> weekday = RotationWeekdays::of(today);
        const std::optional<WallpaperItem> item =
            weekday ? weekdayWallpaper(context.weekdayAssignments, *weekday, context.known) : std::nullopt;
        // Nothing planned for today, or it is already on screen: the slot
        // counts as done.
        if (!item || context.activeWallpaperID == item->id)
            return {Action::setAnchor, std::nullopt, {}, std::nullopt};
        // The plan names the wallpaper, so nothing is drawn and the decision carries no history to
        // store.
        return {Action::rotate, item, QStringLiteral("auto_rotate_weekly"), std::nullopt};
    }

    if (settings.schedule == AutoRotateSchedule::onWake) {
        if (!check.isWakeEvent)
            return {};
        // Without an anchor the first wake rotates at once, unlike the timed schedules, which only
        // set the anchor on their first check.
        if (anchor && anchor->msecsTo(now) < kOnWakeMinimumGapSeconds * 1000)
            return {};
    } else {
        // The first check starts the count.
        if (!anchor)
            return {Action::setAnchor, std::nullopt, {}, std::nullopt};
        // The weekly plan has returned by now, so this date comes from nextScheduledDate, counted
        // from the anchor.
        const std::optional<QDateTime> next = nextAutoRotateDate(context, anchor, now, zone);
        if (!next || now < *next)
            return {};
    }

    const QList<WallpaperItem> pool = autoRotateCandidates(settings.pool, context.known, context.favoriteIDs,
                                                           context.customRotateIDs, context.weekdayAssignments);
    Pick pick = pickNonRepeatingCandidate(pool, context.activeWallpaperID, context.recentRotatedIDs, random);
    // The pool falls back to the known wallpapers, which are not empty here, so this guards the
    // access rather than handling a usual case.
    if (!pick.item)
        return {};
    return {Action::rotate, std::move(pick.item), QStringLiteral("auto_rotate"), std::move(pick.history)};
}

// Answers a manual request, so the enabled switch, the anchor and the failure cooldown are not
// consulted; only a running switch or an empty list of wallpapers stops it.
ManualRotation decideRotateNow(const RotationContext &context, bool isBusySwitching, const QDateTime &now,
                               const QTimeZone &zone, bool isEnglish, const RandomIndex &random)
{
    using Action = ManualRotation::Action;
    if (isBusySwitching || context.known.isEmpty())
        return {};
    if (context.settings.pool == AutoRotatePool::weeklyPlan) {
        // The weekday alone counts here: the day's wallpaper can be asked for before the set time.
        const std::optional<RotationWeekday> weekday = weekdayOf(now, zone);
        const std::optional<WallpaperItem> item =
            weekday ? weekdayWallpaper(context.weekdayAssignments, *weekday, context.known) : std::nullopt;
        // A missing plan entry gets a message instead of silence, since the user asked for the
        // change. Monday stands in only when no weekday could be derived from the moment.
        if (!item)
            return {Action::showMessage,
                    noWeekdayWallpaperMessage(weekday.value_or(RotationWeekday::monday), isEnglish),
                    std::nullopt,
                    {},
                    std::nullopt};
        // Unlike the automatic check, this rotates even when the day's wallpaper is already the
        // active one.
        return {Action::rotate, {}, item, QStringLiteral("auto_rotate_weekly_manual"), std::nullopt};
    }
    const QList<WallpaperItem> pool = autoRotateCandidates(context.settings.pool, context.known, context.favoriteIDs,
                                                           context.customRotateIDs, context.weekdayAssignments);
    Pick pick = pickNonRepeatingCandidate(pool, context.activeWallpaperID, context.recentRotatedIDs, random);
    if (!pick.item)
        return {};
    return {Action::rotate, {}, std::move(pick.item), QStringLiteral("auto_rotate_manual"), std::move(pick.history)};
}

} // namespace Rotation
