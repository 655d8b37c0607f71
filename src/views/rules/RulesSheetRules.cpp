/*
 * Decides the rules sheet's layout, texts and selections from plain values, holding no state of
 * its own besides one constant chip table. Callers pass counts, plans and id sets in and apply the
 * results themselves, since the functions return new values and leave their arguments unchanged.
 * The finished size from sheetSize is what sheetPosition needs to place the sheet. In the weekly
 * part, resolves alone decides whether a day is open, and both focus functions build on it.
 */
#include "views/rules/RulesSheetRules.h"

#include "models/WallpaperTexts.h"

#include <QtMath>

#include <algorithm>

namespace RulesSheetRules {

bool isSplitPane(AutoRotatePool pool)
{
    return pool == AutoRotatePool::custom || pool == AutoRotatePool::weeklyPlan;
}

// A weekly plan over a 1200 × 800 parent targets 1080 × 688; a screen area of 1000 × 700 offers
// 936 × 636, so the sheet becomes 936 × 636.
QSize sheetSize(AutoRotatePool pool, QSizeF parentSize, std::optional<QRectF> screenArea)
{
    // The lower bounds win over the screen: an area 700 wide still offers 720, so a split pane can
    // come out wider than its screen. sheetPosition then settles which edge stays in view.
    const qreal availableWidth = screenArea ? std::max<qreal>(720, screenArea->width() - 64) : 1376;
    const qreal availableHeight = screenArea ? std::max<qreal>(540, screenArea->height() - 64) : 836;
    qreal targetWidth = 620;
    if (pool == AutoRotatePool::weeklyPlan)
        targetWidth = std::clamp<qreal>(parentSize.width() * 0.9, 1040, 1240);
    else if (pool == AutoRotatePool::custom)
        targetWidth = std::clamp<qreal>(parentSize.width() * 0.85, 880, 1180);
    const qreal targetHeight = isSplitPane(pool) ? std::clamp<qreal>(parentSize.height() * 0.86, 620, 780) : 600;
    return QSize(qRound(std::min(availableWidth, targetWidth)), qRound(std::min(availableHeight, targetHeight)));
}

QPoint sheetPosition(const QRect &parent, QSize size, std::optional<QRect> screenArea)
{
    int x = parent.x() + (parent.width() - size.width()) / 2;
    int y = parent.y() + (parent.height() - size.height()) / 2;
    if (screenArea) {
        // The outer max runs last, so an oversized sheet keeps its left edge in the area: for an
        // area from 0 to 700 and a width of 720, min gives at most -20 and max lifts it to 0. The
        // far edge is x() + width() because QRect::right() is one less than that sum.
        x = std::max(screenArea->left(), std::min(x, screenArea->x() + screenArea->width() - size.width()));
        y = std::max(screenArea->top(), std::min(y, screenArea->y() + screenArea->height() - size.height()));
    }
    return {x, y};
}

HeaderStatus headerStatus(bool enabled, AutoRotatePool pool, int assignedWeekdayCount, int customCount)
{
    if (enabled)
        return HeaderStatus::summary;
    // The other two pools fall through to the summary even while rotation is off.
    if ((pool == AutoRotatePool::weeklyPlan && assignedWeekdayCount > 0)
        || (pool == AutoRotatePool::custom && customCount > 0))
        return HeaderStatus::enableCapsule;
    return HeaderStatus::summary;
}

PoolHint poolHint(AutoRotatePool pool, int favoriteCount, int customCount, int weeklyCount)
{
    // Only the chosen pool's own count matters; randomAll matches none of these tests and so gets
    // no hint.
    if (pool == AutoRotatePool::favorites && favoriteCount == 0)
        return PoolHint::favorites;
    if (pool == AutoRotatePool::custom && customCount == 0)
        return PoolHint::custom;
    if (pool == AutoRotatePool::weeklyPlan && weeklyCount == 0)
        return PoolHint::weeklyPlan;
    return PoolHint::none;
}

QString poolHintText(PoolHint hint, bool isEnglish)
{
    switch (hint) {
    case PoolHint::favorites:
        return isEnglish
                   ? QStringLiteral("No favorites yet—click the heart icon on any card. Falls back to All "
                                    "Random until you add one.")
                   : QStringLiteral("当前还没有收藏壁纸，点任意卡片右下角爱心即可加入；为空时将暂从全部壁纸不重复轮播");
    case PoolHint::custom:
        return isEnglish ? QStringLiteral("Select wallpapers on the right; falls back to All Random while empty.")
                         : QStringLiteral("请在右侧勾选想轮换的壁纸；未勾选时将暂从全部壁纸不重复轮播");
    case PoolHint::weeklyPlan:
        return isEnglish ? QStringLiteral("Pick Mon–Sun on the right and click wallpapers, or tap Auto-Fill for 7 "
                                          "distinct scenes.")
                         : QStringLiteral("在右侧点选周一～周日并点击壁纸排班，或点「随机填满」一键生成一周 7 张。");
    case PoolHint::none:
        break;
    }
    return {};
}

QString poolHintSymbol(PoolHint hint)
{
    switch (hint) {
    case PoolHint::favorites:
    case PoolHint::custom:
        return QStringLiteral("info.circle");
    case PoolHint::weeklyPlan:
        return QStringLiteral("calendar.badge.plus");
    case PoolHint::none:
        break;
    }
    return {};
}

QString poolSymbol(AutoRotatePool pool)
{
    switch (pool) {
    case AutoRotatePool::randomAll:
        return QStringLiteral("shuffle");
    case AutoRotatePool::favorites:
        return QStringLiteral("heart.fill");
    case AutoRotatePool::custom:
        return QStringLiteral("square.grid.2x2.fill");
    case AutoRotatePool::weeklyPlan:
        return QStringLiteral("calendar");
    }
    return {};
}

QString poolSubtitle(AutoRotatePool pool, bool isEnglish, const PoolCounts &counts)
{
    // All four counts are qint64, so the compiler would not notice two of them swapped here.
    return localizedSubtitle(pool, isEnglish, counts.total, counts.favorites, counts.custom, counts.weekly);
}

ScheduleCard scheduleCard(AutoRotatePool pool, AutoRotateSchedule schedule)
{
    // Tested before the schedule, so a weekly plan gets the time card even when the schedule says
    // onWake or customInterval.
    if (pool == AutoRotatePool::weeklyPlan)
        return ScheduleCard::time;
    switch (schedule) {
    case AutoRotateSchedule::daily:
    case AutoRotateSchedule::every3Days:
    case AutoRotateSchedule::weekly:
        return ScheduleCard::time;
    case AutoRotateSchedule::customInterval:
        return ScheduleCard::interval;
    case AutoRotateSchedule::onWake:
        break;
    }
    return ScheduleCard::wake;
}

QList<int> hourChips(AutoRotatePool pool)
{
    if (pool == AutoRotatePool::weeklyPlan)
        return {0, 7, 8, 9, 12};
    return {8, 9, 12, 18, 21};
}

bool isHourChipSelected(int hour, int rotateHour, int rotateMinute)
{
    // A chip stands for the full hour: at 08:30 no chip is selected, not even 8.
    return rotateHour == hour && rotateMinute == 0;
}

QString hourChipText(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

const QList<QuickChip> &quickChips()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<QuickChip> chips{
        {QStringLiteral("每 2 小时"), QStringLiteral("2h"), 2, CustomRotateUnit::hours},
        {QStringLiteral("每 6 小时"), QStringLiteral("6h"), 6, CustomRotateUnit::hours},
        {QStringLiteral("每 12 小时"), QStringLiteral("12h"), 12, CustomRotateUnit::hours},
        {QStringLiteral("每 2 天"), QStringLiteral("2d"), 2, CustomRotateUnit::days},
    };
    return chips;
}

bool isQuickChipSelected(const QuickChip &chip, int value, CustomRotateUnit unit)
{
    // Value and unit must both match as stored; 48 hours does not select the chip for 2 days.
    return chip.value == value && chip.unit == unit;
}

QString timeText(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

std::optional<std::pair<int, int>> parseTime(const QString &text)
{
    // The length is tested first, which keeps every at() below within the text.
    if (text.size() != 5 || text.at(2) != QLatin1Char(':'))
        return std::nullopt;
    // Checked by character because toInt alone would accept a sign or a leading space, such as
    // "+7:30". The range is ASCII digits only.
    for (int i : {0, 1, 3, 4}) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    const int hour = text.left(2).toInt();
    const int minute = text.mid(3, 2).toInt();
    // No lower bound is needed, since two plain digits cannot be negative: "23:59" passes, "24:00"
    // does not.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return std::pair{hour, minute};
}

std::pair<int, int> stepTime(int hour, int minute, int caretPosition, int delta)
{
    // The colon is at index 2, so carets 0 to 2 stand before it and step the hour, and 3 to 5 step
    // the minute.
    if (caretPosition < 3)
        return {((hour + delta) % 24 + 24) % 24, minute};
    // The remainder in C++ keeps the sign, hence the added 60 and second remainder: minute 0 less
    // 1 gives -1, then 59. Stepping 59 up gives 0 and does not carry into the hour.
    return {hour, ((minute + delta) % 60 + 60) % 60};
}

bool resolves(const WeekPlan &plan, RotationWeekday day, const QSet<QString> &knownIDs)
{
    const auto it = plan.constFind(day);
    // An entry with an empty id counts as open, just like a missing one or one whose wallpaper is
    // no longer known.
    return it != plan.constEnd() && !it->isEmpty() && knownIDs.contains(*it);
}

RotationWeekday todayOf(int calendarWeekday)
{
    return RotationWeekdays::fromCalendarNumber(calendarWeekday).value_or(RotationWeekday::monday);
}

// With Monday and Tuesday filled the focus is Wednesday, whatever today is; today matters only
// once all days resolve.
RotationWeekday syncedFocus(const WeekPlan &plan, const QSet<QString> &knownIDs, RotationWeekday today)
{
    for (RotationWeekday day : RotationWeekdays::orderedCases()) {
        if (!resolves(plan, day, knownIDs))
            return day;
    }
    return today;
}

RotationWeekday advancedFocus(RotationWeekday focus, const WeekPlan &plan, const QSet<QString> &knownIDs)
{
    const QList<RotationWeekday> &week = RotationWeekdays::orderedCases();
    const qsizetype k = week.indexOf(focus);
    // Steps 1 to 6 visit the other six days once each. From Sunday, index 6, step 1 gives 7 % 7 =
    // 0 and so Monday. The arithmetic relies on orderedCases holding exactly seven days, the focus
    // among them.
    for (qsizetype step = 1; step < 7; ++step) {
        const RotationWeekday day = week.at((k + step) % 7);
        if (!resolves(plan, day, knownIDs))
            return day;
    }
    return focus;
}

QList<std::pair<RotationWeekday, QString>> weekAssignments(RotationWeekday focus, const QStringList &ids)
{
    const QList<RotationWeekday> &week = RotationWeekdays::orderedCases();
    const qsizetype k = week.indexOf(focus);
    QList<std::pair<RotationWeekday, QString>> assignments;
    // The cap at seven keeps a day from being assigned twice. Three ids from Saturday, index 5,
    // land on Saturday, Sunday and Monday; days not reached are absent from the result.
    for (qsizetype i = 0; i < std::min<qsizetype>(ids.size(), 7); ++i)
        assignments.append({week.at((k + i) % 7), ids.at(i)});
    return assignments;
}

QString dayList(const QList<RotationWeekday> &days, bool isEnglish)
{
    QStringList labels;
    for (RotationWeekday day : days)
        labels.append(shortLabel(day, isEnglish));
    return labels.join(QChar(0x00B7));
}

bool keepsInPicker(const WallpaperItem &item, WallpaperRegion itemRegion, WallpaperRegion regionFilter,
                   const QString &searchText)
{
    // An import fails every specific region, even if classify would place it there; under `all` it
    // still has to pass the search.
    if (regionFilter != WallpaperRegion::all && (item.isImported() || itemRegion != regionFilter))
        return false;
    return item.matchesSearchQuery(searchText, itemRegion);
}

QList<WallpaperItem> pickerList(const QList<WallpaperItem> &imports, const QList<WallpaperItem> &visible,
                                WallpaperRegion regionFilter, const QString &searchText)
{
    QList<WallpaperItem> kept;
    // Going through pointers avoids copying the two lists into the braced list; their order here
    // is the order in the picker.
    for (const QList<WallpaperItem> *list : {&imports, &visible}) {
        for (const WallpaperItem &item : *list) {
            if (keepsInPicker(item, WallpaperRegions::classify(item), regionFilter, searchText))
                kept.append(item);
        }
    }
    return kept;
}

bool isFilterActive(WallpaperRegion regionFilter, const QString &searchText)
{
    return regionFilter != WallpaperRegion::all || !searchText.isEmpty();
}

QSet<QString> albumWithShown(const QSet<QString> &album, const QStringList &shownIDs)
{
    QSet<QString> result = album;
    for (const QString &id : shownIDs)
        result.insert(id);
    return result;
}

QSet<QString> albumWithFavorites(const QSet<QString> &album, const QSet<QString> &favorites,
                                 const QSet<QString> &knownIDs)
{
    QSet<QString> result = album;
    for (const QString &id : favorites) {
        // Only the favourites are checked against knownIDs; ids already in the album stay, known
        // or not.
        if (knownIDs.contains(id))
            result.insert(id);
    }
    return result;
}

GridColumns adaptiveColumns(qreal width, qreal minimum, qreal maximum, qreal spacing)
{
    GridColumns columns;
    // n columns need n × minimum + (n − 1) × spacing, which is the same as n × (minimum + spacing)
    // ≤ width + spacing. For width 500, minimum 150 and spacing 10 that is 510 / 160, so 3
    // columns. The max keeps one column when not even one fits, which also keeps the division
    // below from dividing by zero.
    columns.count = std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
    // In the same example the cells get (500 − 20) / 3 = 160. A single column in a narrow grid may
    // fall below the minimum, and the cap at maximum may leave width over.
    columns.cellWidth = std::min(maximum, (width - (columns.count - 1) * spacing) / columns.count);
    return columns;
}

} // namespace RulesSheetRules
