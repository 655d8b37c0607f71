#pragma once

#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class WallpaperManager;

namespace Rotation {

// The rotation rules the user set: the switch, the schedule and its time, the
// custom interval and the pool.
struct RotationSettings
{
    bool enabled = false;
    AutoRotateSchedule schedule = AutoRotateSchedule::daily;
    AutoRotatePool pool = AutoRotatePool::randomAll;
    int hour = 8;
    int minute = 0;
    int customValue = 6;
    CustomRotateUnit customUnit = CustomRotateUnit::hours;
};

// Everything of the wallpaper store that the rotation decisions read, as
// plain values.
struct RotationContext
{
    RotationSettings settings;
    // The known wallpapers: the gallery's catalog list, then the imports.
    QList<WallpaperItem> known;
    QSet<QString> favoriteIDs;
    QSet<QString> customRotateIDs;
    QMap<RotationWeekday, QString> weekdayAssignments;
    // Ids recently picked by rotation, oldest first.
    QStringList recentRotatedIDs;
    std::optional<QString> activeWallpaperID;
    // The rotation anchor: the moment the schedule counts from.
    std::optional<QDateTime> lastAutoRotateDate;
};

// The store's rotation settings and state as they are now.
RotationSettings rotationSettingsOf(const WallpaperManager &store);
RotationContext rotationContextOf(const WallpaperManager &store);

} // namespace Rotation
