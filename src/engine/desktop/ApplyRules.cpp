/*
 * Turns the facts of one wallpaper apply into plain values, with no side effects and no state kept
 * between calls. applyPath comes first in the flow: its result is the input for the settle pause,
 * the mode to record, the stage label and the success message. stageLabel feeds statusMessage,
 * which puts the label into the text on the app-clock and locked paths alone. The event words and
 * the rotation test don't depend on the path, so they can be worked out even when an apply fails.
 */
#include "engine/desktop/ApplyRules.h"

#include "models/WallpaperLocalization.h"

namespace ApplyRules {

using StageRules::WallpaperKind;

// The order of the tests decides the result: kind first for a static picture, then the mode, then
// the remaining kinds.
ApplyPath applyPath(WallpaperKind kind, ApplyMode mode, SwitchEngineMode engine)
{
    if (kind == WallpaperKind::staticPhoto)
        return ApplyPath::staticPhoto;
    // Tested before the appearance kind, so an appearance wallpaper asked for as lockedStage is
    // held at one stage instead of following the system.
    if (mode == ApplyMode::lockedStage)
        return ApplyPath::lockedStage;
    if (kind == WallpaperKind::appearance)
        return ApplyPath::appearance;
    // The engine matters only here; the earlier paths ignore it.
    return engine == SwitchEngineMode::appClock ? ApplyPath::solarAppClock : ApplyPath::solarNative;
}

bool pausesBeforeRecording(ApplyPath path, bool wasCached, bool silent)
{
    return (path == ApplyPath::appearance || path == ApplyPath::solarNative) && wasCached && !silent;
}

ApplyMode recordedMode(ApplyPath path)
{
    // This can differ from the mode asked for: a static picture applied with dynamic is recorded
    // as lockedStage, while eventMode still reports "dynamic" if given the requested mode.
    return path == ApplyPath::staticPhoto || path == ApplyPath::lockedStage ? ApplyMode::lockedStage
                                                                            : ApplyMode::dynamic;
}

QString stageLabel(const QList<WallpaperStage> &stages, int position, ApplyPath path, bool isEnglish)
{
    // QList::at needs a valid index, so both ends are checked. With four stages, 3 is the last
    // position accepted; -1 and 4 fall through.
    if (position >= 0 && position < stages.size()) {
        const WallpaperStage &stage = stages.at(position);
        return isEnglish ? WallpaperLocalization::stageLabelEn(stage) : stage.label;
    }
    // A bad position in a list that has stages doesn't get this word; it gives an empty label.
    if (path == ApplyPath::lockedStage && stages.isEmpty())
        return isEnglish ? QStringLiteral("Static") : QStringLiteral("静态");
    return {};
}

QString statusMessage(ApplyPath path, bool isEnglish, const std::optional<QString> &display, const QString &title,
                      const QString &chineseTitle, const QString &label)
{
    const QString &T = title;
    const QString &C = chineseTitle;
    switch (path) {
    case ApplyPath::staticPhoto:
        // Only the presence of a value is tested, so an empty display name still selects the
        // single-display text.
        if (display)
            return isEnglish ? QStringLiteral("Set on ") + *display + QStringLiteral(": ") + T
                             : QStringLiteral("已设为 ") + *display + QStringLiteral(" 壁纸：") + C;
        return isEnglish ? QStringLiteral("Applied wallpaper: ") + T : QStringLiteral("已设为壁纸：") + C;
    case ApplyPath::appearance:
        if (display)
            return isEnglish ? QStringLiteral("Set on ") + *display + QStringLiteral(": ") + T
                                   + QStringLiteral(" (Light & Dark)")
                             : QStringLiteral("已设为 ") + *display + QStringLiteral(" 浅/深自适应壁纸：") + C;
        return isEnglish ? QStringLiteral("Set as Light & Dark wallpaper: ") + T
                         : QStringLiteral("已设为浅/深自适应壁纸：") + C + QStringLiteral("（跟随系统外观自动切换）");
    case ApplyPath::solarNative:
        if (display)
            return isEnglish ? QStringLiteral("Set on ") + *display + QStringLiteral(": ") + T
                             : QStringLiteral("已设为 ") + *display + QStringLiteral(" 动态壁纸：") + C;
        return isEnglish ? QStringLiteral("Set as Dynamic Wallpaper: ") + T
                         : QStringLiteral("已设为动态壁纸：") + C
                               + QStringLiteral("（如未随时间变化，可在设置中切换为 App 精准时钟驱动）");
    case ApplyPath::solarAppClock:
        if (display)
            return isEnglish ? QStringLiteral("Applied on ") + *display + QStringLiteral(": ") + T
                                   + QStringLiteral(" (") + label + QStringLiteral(")")
                             : QStringLiteral("已设为 ") + *display + QStringLiteral(" 动态壁纸：") + C
                                   + QStringLiteral("（当前：") + label + QStringLiteral("）");
        return isEnglish
                   ? QStringLiteral("Applied dynamic wallpaper: ") + T + QStringLiteral(" (") + label
                         + QStringLiteral(")")
                   : QStringLiteral("已设为动态壁纸：") + C + QStringLiteral("（当前：") + label + QStringLiteral("）");
    case ApplyPath::lockedStage:
        if (display)
            return isEnglish ? QStringLiteral("Applied to ") + *display + QStringLiteral(": ") + T
                                   + QStringLiteral(" · ") + label
                             : QStringLiteral("已设为 ") + *display + QStringLiteral(" 壁纸：「") + C
                                   + QStringLiteral(" · ") + label + QStringLiteral("」");
        return isEnglish ? QStringLiteral("Applied wallpaper: ") + T + QStringLiteral(" · ") + label
                         : QStringLiteral("已设为壁纸：「") + C + QStringLiteral(" · ") + label + QStringLiteral("」");
    }
    // Each path returns inside the switch, so this is reached only by a value outside the enum.
    return {};
}

QString failureMessage(bool isEnglish, const QString &description)
{
    // The parentheses are needed: + binds tighter than ?:, so without them the English text would
    // lose the description.
    return (isEnglish ? QStringLiteral("Apply failed: ") : QStringLiteral("应用失败：")) + description;
}

QString eventMode(ApplyMode mode)
{
    return mode == ApplyMode::lockedStage ? QStringLiteral("locked_stage") : QStringLiteral("dynamic");
}

QString eventEngine(SwitchEngineMode engine)
{
    return engine == SwitchEngineMode::appClock ? QStringLiteral("clock") : QStringLiteral("native");
}

QString displayScope(bool hasTarget, bool applyToAllScreens)
{
    // A chosen display wins over applyToAllScreens, which is then ignored.
    if (hasTarget)
        return QStringLiteral("single_display");
    return applyToAllScreens ? QStringLiteral("all") : QStringLiteral("main");
}

bool restartsRotation(const QString &source)
{
    // A case-sensitive prefix test, so a longer name such as "auto_rotate_x" also leaves the
    // schedule alone, while an empty source restarts it.
    return !source.startsWith(QLatin1String("auto_rotate"));
}

} // namespace ApplyRules
