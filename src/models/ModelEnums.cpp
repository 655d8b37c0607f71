/*
 * Converts weekday numbers between Qt and the calendar and supplies the English and Chinese texts
 * of the enums. Each text function switches over its enum and lets pick() choose the language. The
 * weekday conversions check the range before they cast, so a bad number gives no value instead of
 * an enum value without a name. The functions keep no state apart from the day list, which is
 * built once.
 */
#include "models/ModelEnums.h"

namespace {

// Both texts must be zero-terminated, since no length is passed; the u"" literals used here are.
// The result is a QString with its own copy of the chosen text.
QString pick(bool isEnglish, const char16_t *en, const char16_t *zh)
{
    return QString::fromUtf16(isEnglish ? en : zh);
}

} // namespace

namespace RotationWeekdays {

const QList<RotationWeekday> &orderedCases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers. The order comes from the enum's table, Monday first, and not from
    // the numeric values, where Sunday is 1.
    static const QList<RotationWeekday> days = allCases<RotationWeekday>();
    return days;
}

std::optional<RotationWeekday> fromCalendarNumber(qint64 number)
{
    // The check runs on the full 64-bit number, before the cast could narrow it.
    if (number < 1 || number > 7)
        return std::nullopt;
    return static_cast<RotationWeekday>(number);
}

std::optional<RotationWeekday> fromQtDayOfWeek(int qtDayOfWeek)
{
    // Without this check the remainder below would fold a wrong number into a real day: 8 would
    // become 8 % 7 + 1 = 2, Monday. Within the range, Sunday 7 gives 0 + 1 = 1 and Saturday 6
    // gives 7.
    if (qtDayOfWeek < 1 || qtDayOfWeek > 7)
        return std::nullopt;
    // Qt: Monday 1 ... Sunday 7; calendar: Sunday 1, Monday 2 ... Saturday 7.
    return static_cast<RotationWeekday>(qtDayOfWeek % 7 + 1);
}

std::optional<RotationWeekday> of(QDate date)
{
    // An invalid date must not reach the conversion as if it had a weekday.
    return date.isValid() ? fromQtDayOfWeek(date.dayOfWeek()) : std::nullopt;
}

} // namespace RotationWeekdays

QString label(WallpaperRegion region, bool isEnglish)
{
    switch (region) {
    case WallpaperRegion::all:
        return pick(isEnglish, u"All Regions", u"全部地区");
    case WallpaperRegion::china:
        return pick(isEnglish, u"China", u"中国");
    case WallpaperRegion::japan:
        return pick(isEnglish, u"Japan", u"日本");
    case WallpaperRegion::nordic:
        return pick(isEnglish, u"Nordic & Iceland", u"北欧/冰岛");
    case WallpaperRegion::europe:
        return pick(isEnglish, u"Europe", u"欧洲");
    case WallpaperRegion::americasOceania:
        return pick(isEnglish, u"Americas & Oceania", u"美洲/大洋洲");
    case WallpaperRegion::other:
        return pick(isEnglish, u"More", u"其他");
    }
    // Reached only by a value outside the named cases. The switch has no default, so that a
    // compiler can warn when a new region lacks its label; the other label functions are built
    // alike.
    return {};
}

QString label(ClassicSeriesFilter filter, bool isEnglish)
{
    switch (filter) {
    case ClassicSeriesFilter::all:
        return pick(isEnglish, u"All Classic", u"全部经典");
    case ClassicSeriesFilter::classicLandmarks:
        return pick(isEnglish, u"macOS Landmarks", u"经典地标");
    case ClassicSeriesFilter::appleAbstract:
        return pick(isEnglish, u"Minimal Abstract", u"极简抽象");
    case ClassicSeriesFilter::retroMacintosh:
        return pick(isEnglish, u"Retro Mac", u"复古麦金塔");
    }
    return {};
}

QString localizedTitle(AutoRotateSchedule schedule, bool isEnglish)
{
    switch (schedule) {
    case AutoRotateSchedule::daily:
        return pick(isEnglish, u"Daily", u"每天");
    case AutoRotateSchedule::every3Days:
        return pick(isEnglish, u"Every 3 Days", u"每 3 天");
    case AutoRotateSchedule::weekly:
        return pick(isEnglish, u"Weekly", u"每周");
    case AutoRotateSchedule::onWake:
        return pick(isEnglish, u"On Wake", u"每次唤醒");
    case AutoRotateSchedule::customInterval:
        return pick(isEnglish, u"Custom Interval", u"自定义间隔");
    }
    return {};
}

QString localizedTitle(AutoRotatePool pool, bool isEnglish)
{
    switch (pool) {
    case AutoRotatePool::randomAll:
        return pick(isEnglish, u"All Random", u"随机全部");
    case AutoRotatePool::favorites:
        return pick(isEnglish, u"Favorites", u"我的收藏");
    case AutoRotatePool::custom:
        return pick(isEnglish, u"Custom Album", u"自定义相册");
    case AutoRotatePool::weeklyPlan:
        return pick(isEnglish, u"Weekly Plan", u"每周排班");
    }
    return {};
}

QString shortLabel(RotationWeekday day, bool isEnglish)
{
    switch (day) {
    case RotationWeekday::monday:
        return pick(isEnglish, u"Mon", u"周一");
    case RotationWeekday::tuesday:
        return pick(isEnglish, u"Tue", u"周二");
    case RotationWeekday::wednesday:
        return pick(isEnglish, u"Wed", u"周三");
    case RotationWeekday::thursday:
        return pick(isEnglish, u"Thu", u"周四");
    case RotationWeekday::friday:
        return pick(isEnglish, u"Fri", u"周五");
    case RotationWeekday::saturday:
        return pick(isEnglish, u"Sat", u"周六");
    case RotationWeekday::sunday:
        return pick(isEnglish, u"Sun", u"周日");
    }
    return {};
}

// The pool selects one count and the texts around it, and the three parts are joined. With
// favCount 12, the favorites pool gives "12 favorited" in English and "已收藏 12 套" in Chinese. The
// blanks belong to the text pieces, so a changed piece must keep its own.
QString localizedSubtitle(AutoRotatePool pool, bool isEnglish, qint64 totalCount, qint64 favCount, qint64 customCount,
                          qint64 weeklyCount)
{
    // {count, English before, English after, Chinese before, Chinese after}
    struct Line
    {
        qint64 count;
        const char16_t *enBefore, *enAfter, *zhBefore, *zhAfter;
    };
    Line line{};
    switch (pool) {
    case AutoRotatePool::randomAll:
        line = {totalCount, u"All ", u" wallpapers", u"全部 ", u" 套不重复"};
        break;
    case AutoRotatePool::favorites:
        line = {favCount, u"", u" favorited", u"已收藏 ", u" 套"};
        break;
    case AutoRotatePool::custom:
        line = {customCount, u"", u" selected", u"已自选 ", u" 套"};
        break;
    case AutoRotatePool::weeklyPlan:
        line = {weeklyCount, u"", u"/7 days set", u"已排 ", u"/7 天"};
        break;
    }
    QString text = QString::fromUtf16(isEnglish ? line.enBefore : line.zhBefore);
    // Plain decimal digits without group separators, whatever the locale.
    text += QString::number(line.count);
    text += QString::fromUtf16(isEnglish ? line.enAfter : line.zhAfter);
    return text;
}
