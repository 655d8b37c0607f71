#pragma once

#include "engine/rotation/RotationContext.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The short rotation texts the views show, in English or Chinese. Numbers and
// dates are written the same way whatever the system's locale.
namespace Rotation {

// The set time as "08:00".
QString formattedRotateClock(int hour, int minute);

// The toolbar and tray badge: "Daily 08:00", "Every 6h", "自动轮换" ...
QString autoRotateBadgeText(const RotationSettings &settings, bool isEnglish);

// The rule in one line: "Daily 08:00 · Favorites", "Weekly Plan · Daily 08:00",
// "Off" ...
QString autoRotateRuleSummary(const RotationSettings &settings, bool isEnglish);

// When the next rotation comes: "Next: Today 08:00 (Mon)", "Next: Ready now",
// "下次轮换：明天 08:00", "Next: Mar 3, 08:00" ... Days and times are those of
// `zone`.
QString nextAutoRotateSummary(const RotationContext &context, const QDateTime &now, const QTimeZone &zone,
                              bool isEnglish);

// The manual rotation's message when the weekly plan has nothing for today:
// "No wallpaper assigned for Sun", "今天（周日）暂未指定排班壁纸".
QString noWeekdayWallpaperMessage(RotationWeekday day, bool isEnglish);

} // namespace Rotation
