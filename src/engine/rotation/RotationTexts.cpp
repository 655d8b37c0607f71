/*
 * Turns the rotation settings and the next due date into short display strings, without changing
 * any state. Each text goes through its special cases first (rotation off, weekly plan, on wake)
 * and reaches the general wording only when none applies. The order matters, because the
 * weekly-plan pool overrides the schedule, whose value may still be set to something else. The
 * next-rotation text asks RotationRules for the date and then words it relative to today in the
 * given zone.
 */
#include "engine/rotation/RotationTexts.h"

#include "engine/rotation/RotationPools.h"
#include "engine/rotation/RotationRules.h"

#include <QLocale>

namespace Rotation {

namespace {

QString pick(bool isEnglish, const char16_t *en, const char16_t *zh)
{
    return QString::fromUtf16(isEnglish ? en : zh);
}

// Reads the hour and minute in the moment's own zone, so the caller converts it to the display
// zone first.
QString clockOf(const QDateTime &moment)
{
    return formattedRotateClock(moment.time().hour(), moment.time().minute());
}

} // namespace

QString formattedRotateClock(int hour, int minute)
{
    // Two digits is a minimum width: 7 and 5 give "07:05". Values beyond the clock are printed as
    // they are, not carried over.
    return QString::asprintf("%02d:%02d", hour, minute);
}

QString autoRotateBadgeText(const RotationSettings &settings, bool isEnglish)
{
    if (!settings.enabled)
        return pick(isEnglish, u"Auto-Rotate", u"自动轮换");
    const QString clock = formattedRotateClock(settings.hour, settings.minute);
    if (settings.pool == AutoRotatePool::weeklyPlan)
        return pick(isEnglish, u"Weekly ", u"排班 ") + clock;
    const QString n = QString::number(settings.customValue);
    // With a custom value of 6, hours give "Every 6h"; a unit other than hours is worded as days,
    // "Every 6d".
    switch (settings.schedule) {
    case AutoRotateSchedule::daily:
        return pick(isEnglish, u"Daily ", u"每日 ") + clock;
    case AutoRotateSchedule::every3Days:
        return pick(isEnglish, u"3-Day ", u"3日 ") + clock;
    case AutoRotateSchedule::weekly:
        return pick(isEnglish, u"Weekly ", u"每周 ") + clock;
    case AutoRotateSchedule::onWake:
        return pick(isEnglish, u"On Wake", u"唤醒轮换");
    case AutoRotateSchedule::customInterval:
        if (settings.customUnit == CustomRotateUnit::hours)
            return pick(isEnglish, u"Every ", u"每 ") + n + pick(isEnglish, u"h", u" 小时");
        return pick(isEnglish, u"Every ", u"每 ") + n + pick(isEnglish, u"d", u" 天");
    }
    return {};
}

QString autoRotateRuleSummary(const RotationSettings &settings, bool isEnglish)
{
    // Handled here because the badge text for a switched-off rotation is the feature's name, not
    // "Off".
    if (!settings.enabled)
        return pick(isEnglish, u"Off", u"未开启");
    if (settings.pool == AutoRotatePool::weeklyPlan)
        return pick(isEnglish, u"Weekly Plan · Daily ", u"每周排班 · 每日 ")
               + formattedRotateClock(settings.hour, settings.minute);
    return autoRotateBadgeText(settings, isEnglish) + QString::fromUtf16(u" · ")
           + localizedTitle(settings.pool, isEnglish);
}

QString nextAutoRotateSummary(const RotationContext &context, const QDateTime &now, const QTimeZone &zone,
                              bool isEnglish)
{
    const RotationSettings &settings = context.settings;
    if (!settings.enabled)
        return pick(isEnglish, u"Paused", u"未开启");
    const bool weeklyPlan = settings.pool == AutoRotatePool::weeklyPlan;
    if (weeklyPlan && assignedWeekdayCount(context.weekdayAssignments, context.known) == 0)
        return pick(isEnglish, u"Assign weekdays first", u"请先为星期指定壁纸");
    // On wake has no date to compute; without this case it would end in the general "Scheduled"
    // below.
    if (!weeklyPlan && settings.schedule == AutoRotateSchedule::onWake)
        return pick(isEnglish, u"Next: On next wake", u"下次轮换：下次唤醒电脑时");

    const std::optional<QDateTime> found = nextAutoRotateDate(context, std::nullopt, now, zone);
    if (!found)
        return pick(isEnglish, u"Scheduled", u"已按规则启用");
    // Compares moments, so the zones of the two values do not matter. A weekly-plan slot that is
    // not yet done may lie in the past and lands here too.
    if (*found <= now)
        return pick(isEnglish, u"Next: Ready now", u"下次轮换：即将执行");

    const QDateTime next = found->toTimeZone(zone);
    // Both dates must be taken in the same zone: 23:30 UTC on Monday is already Tuesday 00:30 at
    // UTC+1.
    const QDate today = now.toTimeZone(zone).date();
    const std::optional<RotationWeekday> weekday = RotationWeekdays::of(next.date());
    const QString weekdayLabel = weekday ? shortLabel(*weekday, isEnglish) : QString();
    QString day;
    if (weeklyPlan)
        day = isEnglish ? QStringLiteral(" (") + weekdayLabel + QStringLiteral(")")
                        : QString::fromUtf16(u"（") + weekdayLabel + QString::fromUtf16(u"）");
    const QString prefix = pick(isEnglish, u"Next: ", u"下次轮换：");

    if (next.date() == today)
        return prefix + pick(isEnglish, u"Today ", u"今天 ") + clockOf(next) + day;
    // Goes by calendar day, not by 24 hours: at 23:50, a rotation at 00:10 reads "Tomorrow".
    if (next.date() == today.addDays(1))
        return prefix + pick(isEnglish, u"Tomorrow ", u"明天 ") + clockOf(next) + day;
    // The weekday alone is clear enough, since the plan looks no further than a week ahead. The
    // same weekday next week cannot be mistaken for today, which was worded above.
    if (weeklyPlan)
        return prefix + weekdayLabel + QStringLiteral(" ") + clockOf(next);
    // The C locale gives English month names and Western digits everywhere.
    return prefix
           + QLocale::c().toString(next,
                                   isEnglish ? QStringLiteral("MMM d, HH:mm") : QString::fromUtf16(u"M月d日 HH:mm"));
}

// The Chinese wording says "today", so `day` has to be today's weekday.
QString noWeekdayWallpaperMessage(RotationWeekday day, bool isEnglish)
{
    if (isEnglish)
        return QStringLiteral("No wallpaper assigned for ") + shortLabel(day, true);
    return QString::fromUtf16(u"今天（") + shortLabel(day, false) + QString::fromUtf16(u"）暂未指定排班壁纸");
}

} // namespace Rotation
