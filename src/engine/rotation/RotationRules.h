#pragma once

#include "engine/rotation/RotationContext.h"
#include "engine/rotation/RotationPools.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>
#include <QTimeZone>

#include <optional>

// When automatic rotation is due: the next rotation date of every schedule
// and the due check, as decisions over plain values. Calendar days and the
// set time are those of the time zone passed in.
//
// The set time is a wall-clock time: "08:00" is when the clocks of that zone
// show 08:00 on that date, also on a daylight-saving change day. A time the
// clocks skip (02:30 on the spring-forward day in Europe/Berlin, where 02:00
// becomes 03:00) falls on the first moment after the gap (03:00 summer time),
// so the rotation runs as soon as the clock has passed the set time. A time
// the clocks show twice (02:30 on the fall-back day) is its first occurrence
// (summer time); the daily slot runs once. Day steps (daily, every 3 days,
// weekly, the weekly plan) are calendar days, so the set time stays the same
// across a change; a custom interval counts elapsed hours (3600 s) and days
// (86400 s), so across a change its wall-clock time moves by the hour.
namespace Rotation {

// Holds timer and hand-over checks off after a failed rotation.
constexpr qint64 kFailureCooldownSeconds = 300;
// The smallest gap between two rotations of the on-wake schedule.
constexpr qint64 kOnWakeMinimumGapSeconds = 1800;

// The moment the clocks of the zone show `time` on `date` (see above for
// skipped and repeated times); none for an invalid date, time or zone.
std::optional<QDateTime> wallClockMoment(QDate date, QTime time, const QTimeZone &zone);

// `day` at hour:minute. Hours and minutes beyond their range carry into the
// following days (25:00 is 01:00 the next day).
std::optional<QDateTime> dayAtClock(QDate day, int hour, int minute, const QTimeZone &zone);

// The next rotation of the daily, every-3-days, weekly and custom-interval
// schedules counted from the anchor; none for on wake. Daily: the anchor's
// day at the set time when the anchor lies before it, else the next day's.
// Every 3 days and weekly: 3 or 7 days after the anchor's day, at the set
// time. Custom interval: the anchor plus the interval. The switch and the
// pool are not consulted.
std::optional<QDateTime> nextScheduledDate(const RotationSettings &settings, const QDateTime &anchor,
                                           const QTimeZone &zone);

// The next slot of the weekly plan: today at the set time when today is
// planned and the slot is ahead or not yet done (lastRotation absent or
// before it; that slot may lie in the past), else the set time of the next
// planned day within a week; none when no day is planned.
std::optional<QDateTime> nextWeeklyPlanDate(int hour, int minute, const QSet<RotationWeekday> &plannedDays,
                                            const std::optional<QDateTime> &lastRotation, const QDateTime &now,
                                            const QTimeZone &zone);

// The next due moment under the store's rules: none while rotation is off;
// the weekly plan's next slot for the weekly-plan pool; otherwise the
// schedule's next date counted from `from`, else the stored anchor, else now.
std::optional<QDateTime> nextAutoRotateDate(const RotationContext &context, const std::optional<QDateTime> &from,
                                            const QDateTime &now, const QTimeZone &zone);

// What the store is doing while a check runs.
struct AutoRotateCheck
{
    bool isWakeEvent = false;
    bool isPreviewing = false;
    bool yieldedDesktopControl = false;
    // An apply or a download runs.
    bool isBusySwitching = false;
    bool isAutoRotating = false;
    std::optional<QDateTime> lastFailureDate;
};

// What a check decided.
struct AutoRotateDecision
{
    enum class Action {
        nothing,
        // Set the anchor to the check's `now`; apply nothing.
        setAnchor,
        // Store `history` when present, then rotate to `item` with `source`.
        rotate,
    };
    Action action = Action::nothing;
    std::optional<WallpaperItem> item;
    // "auto_rotate" (a pick from the pool) or "auto_rotate_weekly".
    QString source;
    std::optional<QStringList> history;
};

// The due check. Nothing happens while rotation is off, a preview runs, the
// desktop is yielded, an apply or download runs, a rotation runs, or no
// wallpaper is known; nor within 300 s of a failure, except on wake. The
// weekly plan rotates to the day's wallpaper once its slot has come and is not
// done (setting only the anchor when the day has no known wallpaper or it is
// already active). On wake rotates on wake events only, 1800 s or more after
// the anchor (or without one). The other schedules set the anchor at the
// first check and rotate once their next date has come. A rotation picks
// from the pool without repeats.
AutoRotateDecision evaluateAutoRotate(const RotationContext &context, const AutoRotateCheck &check,
                                      const QDateTime &now, const QTimeZone &zone, const RandomIndex &random);

// What the manual rotation ("rotate now") does.
struct ManualRotation
{
    enum class Action {
        nothing,
        // Show `message` (the weekly plan has nothing for today); the anchor stays.
        showMessage,
        // Store `history` when present, then apply `item` with `source` and
        // its usual messages; set the anchor when it became the active one.
        rotate,
    };
    Action action = Action::nothing;
    QString message;
    std::optional<WallpaperItem> item;
    // "auto_rotate_weekly_manual" or "auto_rotate_manual".
    QString source;
    std::optional<QStringList> history;
};

// The manual rotation: nothing while an apply or a download runs or when no
// wallpaper is known; with the weekly-plan pool today's planned wallpaper
// (or the message that today has none, in the language given); otherwise a
// non-repeating pick from the pool. It works whether rotation is on or off.
ManualRotation decideRotateNow(const RotationContext &context, bool isBusySwitching, const QDateTime &now,
                               const QTimeZone &zone, bool isEnglish, const RandomIndex &random);

} // namespace Rotation
