/*
 * Turns a wallpaper's data, the moment and the switch settings into a stage, a frame, a file name
 * or a way of showing it, without keeping state. The kind is settled first, since it decides
 * whether the appearance or the hour picks the stage. A stage is limited to the file's frames only
 * when a frame number is needed; the still's name keeps the stage as asked.
 */
#include "engine/desktop/StageRules.h"

#include "core/SafePath.h"
#include "platform/DesktopRules.h"

#include <algorithm>

namespace StageRules {

WallpaperKind kindOf(const WallpaperItem &item)
{
    if (item.mode) {
        switch (*item.mode) {
        case WallpaperMode::staticPhoto:
            return WallpaperKind::staticPhoto;
        case WallpaperMode::appearance:
            return WallpaperKind::appearance;
        case WallpaperMode::solar:
            return WallpaperKind::solar;
        }
    }
    // Without a mode the declared count decides, not the length of the stage list, and appearance
    // is never inferred.
    return item.stageCount < 2 ? WallpaperKind::staticPhoto : WallpaperKind::solar;
}

double hourOfDay(const QTime &time)
{
    // A time that is not valid counts as noon.
    if (!time.isValid())
        return 12.0;
    // Seconds are dropped: 06:30:59 still gives 6.5.
    return time.hour() + time.minute() / 60.0;
}

int solarStageIndex(const QList<WallpaperStage> &stages, double hourOfDay)
{
    // The desktop layer's rule for the still of a time of day.
    QList<double> hours;
    hours.reserve(stages.size());
    for (const WallpaperStage &stage : stages)
        hours.append(stage.hour);
    const int position = DesktopRules::stillForHour(hours, hourOfDay);
    // The position refers to the list, but the stage's own index is returned, and the two may
    // differ: with indexes 2, 0, 1, position 0 gives stage 2.
    return position < 0 ? 0 : int(stages.at(position).index);
}

int appearanceStageIndex(qsizetype stageCount, const std::optional<QString> &interfaceStyle)
{
    // An absent style compares unequal, so it takes the light stage.
    if (interfaceStyle == QStringLiteral("Dark"))
        return stageCount >= 2 ? 1 : 0;
    return 0;
}

int stageIndexFor(const WallpaperItem &item, const QTime &time, const std::optional<QString> &interfaceStyle)
{
    if (item.stages.isEmpty())
        return 0;
    if (kindOf(item) == WallpaperKind::appearance)
        return appearanceStageIndex(item.stages.size(), interfaceStyle);
    return solarStageIndex(item.stages, hourOfDay(time));
}

int frameIndex(int stageIndex, int frameCount)
{
    if (stageIndex < 0)
        return 0;
    // Stage 5 of a 3-frame file gives frame 2; with no frames the inner maximum keeps the result
    // at 0 instead of -1.
    return std::min(stageIndex, std::max(frameCount - 1, 0));
}

QString extractedFileName(const QString &itemID, int stageIndex)
{
    const QString name = itemID + QStringLiteral("_stage_") + QString::number(stageIndex) + QStringLiteral(".jpg");
    // The id alone must be a name too: "..", for one, is unsafe although
    // ".._stage_0.jpg" is a plain name.
    return isSafePathComponent(itemID) && isSafePathComponent(name) ? name : QString();
}

int lockedStage(std::optional<int> stageIndex, qint64 heroIndex, qsizetype stageCount)
{
    if (stageCount <= 0)
        return 0;
    const qint64 wanted = stageIndex ? qint64(*stageIndex) : heroIndex;
    // Clamped while still 64 bits wide, so a huge hero index cannot wrap when narrowed. With 4
    // stages, 9 gives 3 and -1 gives 0.
    return int(std::clamp<qint64>(wanted, 0, stageCount - 1));
}

ShownAs shownAs(WallpaperKind kind, ApplyMode mode, SwitchEngineMode engine, bool desktopFollows)
{
    if (kind == WallpaperKind::staticPhoto)
        return ShownAs::heicFile;
    if (mode == ApplyMode::lockedStage)
        return ShownAs::stageStill;
    if (kind == WallpaperKind::solar && engine == SwitchEngineMode::appClock)
        return ShownAs::stageStill;
    return desktopFollows ? ShownAs::dynamicPicture : ShownAs::stageStill;
}

// In the dynamic mode this is true exactly where shownAs gives a stage still, so the two must
// change together. The apply mode plays no part here.
bool clockKeepsCurrent(WallpaperKind kind, SwitchEngineMode engine, bool desktopFollows)
{
    switch (kind) {
    case WallpaperKind::staticPhoto:
        return false;
    case WallpaperKind::appearance:
        return !desktopFollows;
    case WallpaperKind::solar:
        return engine == SwitchEngineMode::appClock || !desktopFollows;
    }
    return false;
}

} // namespace StageRules
