#pragma once

#include "core/EnumTable.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The closed sets of values shared by the catalog records, the wallpaper
// store and the views. Raw values (rawValue(), fromRawValue<E>()) are what is
// stored in the settings, written to JSON and sent with usage events; the
// views list the cases in declaration order (allCases<E>()).

// The kind of a wallpaper. Coded in the catalog's "mode" key.
enum class WallpaperMode { solar, appearance, staticPhoto };

template <>
struct EnumTable<WallpaperMode>
{
    static constexpr std::array cases{
        std::pair{WallpaperMode::solar, "solar"},
        std::pair{WallpaperMode::appearance, "appearance"},
        std::pair{WallpaperMode::staticPhoto, "static"},
    };
};

// The gallery's region chips. `all` filters nothing; the classifier
// (WallpaperRegions::classify) never yields it.
enum class WallpaperRegion { all, china, japan, nordic, europe, americasOceania, other };

template <>
struct EnumTable<WallpaperRegion>
{
    static constexpr std::array cases{
        std::pair{WallpaperRegion::all, "all"},       std::pair{WallpaperRegion::china, "china"},
        std::pair{WallpaperRegion::japan, "japan"},   std::pair{WallpaperRegion::nordic, "nordic"},
        std::pair{WallpaperRegion::europe, "europe"}, std::pair{WallpaperRegion::americasOceania, "americas_oceania"},
        std::pair{WallpaperRegion::other, "other"},
    };
};

// The chips of the gallery's classic tab, matched against WallpaperItem::series.
enum class ClassicSeriesFilter { all, classicLandmarks, appleAbstract, retroMacintosh };

template <>
struct EnumTable<ClassicSeriesFilter>
{
    static constexpr std::array cases{
        std::pair{ClassicSeriesFilter::all, "all"},
        std::pair{ClassicSeriesFilter::classicLandmarks, "classic_landmarks"},
        std::pair{ClassicSeriesFilter::appleAbstract, "apple_abstract"},
        std::pair{ClassicSeriesFilter::retroMacintosh, "retro_macintosh"},
    };
};

// When automatic rotation runs.
enum class AutoRotateSchedule { daily, every3Days, weekly, onWake, customInterval };

template <>
struct EnumTable<AutoRotateSchedule>
{
    static constexpr std::array cases{
        std::pair{AutoRotateSchedule::daily, "daily"},
        std::pair{AutoRotateSchedule::every3Days, "every3Days"},
        std::pair{AutoRotateSchedule::weekly, "weekly"},
        std::pair{AutoRotateSchedule::onWake, "onWake"},
        std::pair{AutoRotateSchedule::customInterval, "customInterval"},
    };
};

// Which wallpapers automatic rotation draws from.
enum class AutoRotatePool { randomAll, favorites, custom, weeklyPlan };

template <>
struct EnumTable<AutoRotatePool>
{
    static constexpr std::array cases{
        std::pair{AutoRotatePool::randomAll, "all"},
        std::pair{AutoRotatePool::favorites, "favorites"},
        std::pair{AutoRotatePool::custom, "custom"},
        std::pair{AutoRotatePool::weeklyPlan, "weekly_plan"},
    };
};

// The unit of the custom rotation interval.
enum class CustomRotateUnit { hours, days };

template <>
struct EnumTable<CustomRotateUnit>
{
    static constexpr std::array cases{
        std::pair{CustomRotateUnit::hours, "hours"},
        std::pair{CustomRotateUnit::days, "days"},
    };
};

// A day of the weekly plan. The value is the calendar's weekday number
// (Sunday 1 ... Saturday 7); the cases are listed Monday first. The raw value
// is that number as decimal text, which is how the weekly plan stores its
// days; in JSON a weekday is the number itself. Qt numbers the days Monday 1
// ... Sunday 7: convert only through RotationWeekdays::fromQtDayOfWeek().
enum class RotationWeekday {
    monday = 2,
    tuesday = 3,
    wednesday = 4,
    thursday = 5,
    friday = 6,
    saturday = 7,
    sunday = 1,
};

template <>
struct EnumTable<RotationWeekday>
{
    static constexpr std::array cases{
        std::pair{RotationWeekday::monday, "2"},    std::pair{RotationWeekday::tuesday, "3"},
        std::pair{RotationWeekday::wednesday, "4"}, std::pair{RotationWeekday::thursday, "5"},
        std::pair{RotationWeekday::friday, "6"},    std::pair{RotationWeekday::saturday, "7"},
        std::pair{RotationWeekday::sunday, "1"},
    };
};

namespace RotationWeekdays {

// The seven days Monday to Sunday; the weekly plan walks the week in this order.
const QList<RotationWeekday> &orderedCases();

// The calendar weekday number: Sunday 1 ... Saturday 7.
constexpr int calendarNumber(RotationWeekday day)
{
    return static_cast<int>(day);
}

// 1 to 7 give the day; anything else gives no value.
std::optional<RotationWeekday> fromCalendarNumber(qint64 number);

// From QDate::dayOfWeek() (Monday 1 ... Sunday 7); no value outside 1 to 7.
std::optional<RotationWeekday> fromQtDayOfWeek(int qtDayOfWeek);

// The weekday of a date; no value for an invalid date.
std::optional<RotationWeekday> of(QDate date);

} // namespace RotationWeekdays

// How a solar wallpaper is applied: the native engine hands the dynamic file
// to the desktop; the app-clock engine sets the stage of the hour as a still.
enum class SwitchEngineMode { macOSNative, appClock };

template <>
struct EnumTable<SwitchEngineMode>
{
    static constexpr std::array cases{
        std::pair{SwitchEngineMode::macOSNative, "macos_native"},
        std::pair{SwitchEngineMode::appClock, "app_clock"},
    };
};

// How a wallpaper is recorded as applied: following its stages, or with one
// stage locked on the desktop.
enum class ApplyMode { dynamic, lockedStage };

template <>
struct EnumTable<ApplyMode>
{
    static constexpr std::array cases{
        std::pair{ApplyMode::dynamic, "dynamic"},
        std::pair{ApplyMode::lockedStage, "locked"},
    };
};

// Display labels, English when `isEnglish` is true, else Chinese.
QString label(WallpaperRegion region, bool isEnglish);
QString label(ClassicSeriesFilter filter, bool isEnglish);
QString localizedTitle(AutoRotateSchedule schedule, bool isEnglish);
QString localizedTitle(AutoRotatePool pool, bool isEnglish);
QString shortLabel(RotationWeekday day, bool isEnglish);

// The count line under a pool card; each pool shows one of the counts
// (all: totalCount, favorites: favCount, custom: customCount, weekly plan:
// weeklyCount).
QString localizedSubtitle(AutoRotatePool pool, bool isEnglish, qint64 totalCount, qint64 favCount, qint64 customCount,
                          qint64 weeklyCount);
