#pragma once

#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

// The auto-rotation rules sheet's decisions over plain values: its size,
// the header's status element, the pool album's hint and counts, the
// schedule card, the hour and interval chips and the time text, the
// weekday focus of the weekly plan and an import into the week, the picker
// list and its filter, the custom album's buttons and the adaptive grids'
// columns. RulesSheetModel and the tests use them; none needs Qt Quick.
namespace RulesSheetRules {

// --- Frame -----------------------------------------------------------------

// The custom album and the weekly plan show a picker pane beside a settings
// column; the other pools one column.
bool isSplitPane(AutoRotatePool pool);

// The sheet's size: for each side the smaller of what the presenter's
// screen offers (its available area less 64, at least 720 × 540; 1376 ×
// 836 without a screen) and the pool's target (weekly plan: the parent's
// width × 0.9 within 1040…1240; custom: × 0.85 within 880…1180; else 620;
// split pane: the parent's height × 0.86 within 620…780, else 600). In
// whole pixels, rounded.
QSize sheetSize(AutoRotatePool pool, QSizeF parentSize, std::optional<QRectF> screenArea);

// What the header shows beside its title.
enum class HeaderStatus {
    summary,       // the next-rotation summary capsule
    enableCapsule, // "Off · Enable": rotation is off but the chosen album or plan has content
};

// Where the sheet goes: centred on its parent, moved into the screen's
// available area when it would leave it (its top-left corner first).
QPoint sheetPosition(const QRect &parent, QSize size, std::optional<QRect> screenArea);

HeaderStatus headerStatus(bool enabled, AutoRotatePool pool, int assignedWeekdayCount, int customCount);

// --- Pool album --------------------------------------------------------------

// The one hint under the pool cards: the chosen pool is still empty.
enum class PoolHint { none, favorites, custom, weeklyPlan };
PoolHint poolHint(AutoRotatePool pool, int favoriteCount, int customCount, int weeklyCount);
QString poolHintText(PoolHint hint, bool isEnglish);
// The hint's symbol: "info.circle" (orange) or "calendar.badge.plus" (mint).
QString poolHintSymbol(PoolHint hint);
QString poolSymbol(AutoRotatePool pool);

// The four counts every pool card's subtitle is given.
struct PoolCounts
{
    qint64 total = 0; // visible catalog plus imports
    qint64 favorites = 0;
    qint64 custom = 0;
    qint64 weekly = 0; // assignedWeekdayCount
};
QString poolSubtitle(AutoRotatePool pool, bool isEnglish, const PoolCounts &counts);

// --- Schedule ----------------------------------------------------------------

// What the schedule's card holds.
enum class ScheduleCard { time, interval, wake };
ScheduleCard scheduleCard(AutoRotatePool pool, AutoRotateSchedule schedule);
// The hour chips: 0, 7, 8, 9, 12 for the weekly plan, else 8, 9, 12, 18, 21.
QList<int> hourChips(AutoRotatePool pool);
bool isHourChipSelected(int hour, int rotateHour, int rotateMinute);
QString hourChipText(int hour); // "08:00"

struct QuickChip
{
    QString chinese;
    QString english;
    int value = 0;
    CustomRotateUnit unit = CustomRotateUnit::hours;
};
// 2h, 6h, 12h, 2d.
const QList<QuickChip> &quickChips();
bool isQuickChipSelected(const QuickChip &chip, int value, CustomRotateUnit unit);

// The time field's text "HH:mm" and back: two digits, a colon, two digits,
// hour 0–23 and minute 0–59; anything else gives no value.
QString timeText(int hour, int minute);
std::optional<std::pair<int, int>> parseTime(const QString &text);
// Up or Down on the field: the part under the caret (the hour before the
// colon, the minute from it on) steps by `delta`, wrapping within its range.
std::pair<int, int> stepTime(int hour, int minute, int caretPosition, int delta);

// --- Weekly plan ---------------------------------------------------------------

using WeekPlan = QMap<RotationWeekday, QString>;

// The weekday's plan entry names a wallpaper of `knownIDs` (the store's
// catalog list and imports); otherwise the day is open.
bool resolves(const WeekPlan &plan, RotationWeekday day, const QSet<QString> &knownIDs);
// "Today" of a calendar weekday number (Sunday 1 … Saturday 7); Monday
// outside 1…7.
RotationWeekday todayOf(int calendarWeekday);
// The first open weekday from Monday, else today.
RotationWeekday syncedFocus(const WeekPlan &plan, const QSet<QString> &knownIDs, RotationWeekday today);
// The next open weekday after the focus (the focus itself not examined),
// else the focus.
RotationWeekday advancedFocus(RotationWeekday focus, const WeekPlan &plan, const QSet<QString> &knownIDs);
// Pictures imported into the week: the first seven, from the focus on,
// each on the next weekday (wrapping after Sunday).
QList<std::pair<RotationWeekday, QString>> weekAssignments(RotationWeekday focus, const QStringList &ids);
// The weekdays' short labels joined by "·" ("Mon·Wed·Fri").
QString dayList(const QList<RotationWeekday> &days, bool isEnglish);

// --- Picker list and custom album ----------------------------------------------

// The picker keeps a wallpaper when the region is `all`, or it is a catalog
// wallpaper of that region; and when it matches the search (a blank text
// matches everything).
bool keepsInPicker(const WallpaperItem &item, WallpaperRegion itemRegion, WallpaperRegion regionFilter,
                   const QString &searchText);
// Imports first (newest first), then the visible catalog, filtered.
QList<WallpaperItem> pickerList(const QList<WallpaperItem> &imports, const QList<WallpaperItem> &visible,
                                WallpaperRegion regionFilter, const QString &searchText);
// A region other than `all`, or any search text as typed (blanks too).
bool isFilterActive(WallpaperRegion regionFilter, const QString &searchText);
// The album with the ids shown added.
QSet<QString> albumWithShown(const QSet<QString> &album, const QStringList &shownIDs);
// The album with the favourites added that name a known wallpaper (an
// import or one of the visible catalog, shown or not): a favourite whose
// wallpaper is gone is not added.
QSet<QString> albumWithFavorites(const QSet<QString> &album, const QSet<QString> &favorites,
                                 const QSet<QString> &knownIDs);

// --- Adaptive grids --------------------------------------------------------------

// n = max(1, ⌊(W + s)/(min + s)⌋) columns, each min(max, (W − (n − 1)s)/n)
// wide.
struct GridColumns
{
    int count = 1;
    qreal cellWidth = 0;
};
GridColumns adaptiveColumns(qreal width, qreal minimum, qreal maximum, qreal spacing);

} // namespace RulesSheetRules
