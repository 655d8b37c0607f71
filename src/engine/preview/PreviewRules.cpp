/*
 * Turns the lists, indexes and outcomes of a desktop preview into decisions: which list to step
 * through, which wallpaper comes next, which displays share a picture to put back, and what to
 * tell the user. The functions keep no state and work on their arguments alone, so their results
 * can change only when the inputs do. Wallpapers are matched by id through indexOf(), and the
 * stepping functions share the wrap-around of steppedIndex().
 */
#include "engine/preview/PreviewRules.h"

namespace PreviewRules {

QList<WallpaperItem> previewList(const QList<WallpaperItem> &queue, const QList<WallpaperItem> &catalog,
                                 const QList<WallpaperItem> &imports)
{
    return queue.isEmpty() ? catalog + imports : queue;
}

QList<WallpaperItem> startQueue(const QList<WallpaperItem> &given, const QList<WallpaperItem> &current,
                                const QString &itemID, const QList<WallpaperItem> &catalog,
                                const QList<WallpaperItem> &imports)
{
    // A given list wins even when it does not hold the item; the current queue has to hold it to
    // be kept.
    if (!given.isEmpty())
        return given;
    if (!current.isEmpty() && indexOf(current, itemID))
        return current;
    return catalog + imports;
}

std::optional<qsizetype> indexOf(const QList<WallpaperItem> &list, const QString &id)
{
    // With duplicate ids the first match wins, so stepping on from a later duplicate continues
    // after the first one.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

qsizetype steppedIndex(qsizetype index, int offset, qsizetype count)
{
    // Must come before the remainder below, which would divide by zero for an empty list.
    if (count <= 0)
        return 0;
    // The remainder keeps the sign of the dividend in C++, so a step back can come out negative:
    // index 0, offset -1, count 12 gives -1, and adding 12 gives 11, the last place.
    const qsizetype moved = (index + offset) % count;
    return moved < 0 ? moved + count : moved;
}

std::optional<qsizetype> stepTarget(const QList<WallpaperItem> &list, const QString &currentID, int offset)
{
    if (list.size() < 2)
        return std::nullopt;
    // A wallpaper missing from the list counts as place 0, so a step of 1 lands on index 1 and a
    // step of -1 on the last one. nextIndex() gives nothing in that case.
    return steppedIndex(indexOf(list, currentID).value_or(0), offset, list.size());
}

std::optional<qsizetype> nextIndex(const QList<WallpaperItem> &list, const QString &id)
{
    const std::optional<qsizetype> index = indexOf(list, id);
    if (list.size() < 2 || !index)
        return std::nullopt;
    return steppedIndex(*index, 1, list.size());
}

std::optional<QString> positionText(const QList<WallpaperItem> &list, const QString &id)
{
    const std::optional<qsizetype> index = indexOf(list, id);
    if (list.size() < 2 || !index)
        return std::nullopt;
    return QString::number(*index + 1) + QLatin1Char('/') + QString::number(list.size());
}

int startStage(std::optional<int> stageIndex, qint64 heroIndex, qsizetype stageCount)
{
    // The same limits as a locked stage.
    return StageRules::lockedStage(stageIndex, heroIndex, stageCount);
}

std::optional<int> stillStage(StageRules::WallpaperKind kind, SwitchEngineMode engine, int stage)
{
    if (kind == StageRules::WallpaperKind::solar && engine == SwitchEngineMode::appClock)
        return stage;
    return std::nullopt;
}

// Displays with equal saved files end up in one group, in the order they first appear: screens 1,
// 2, 3 with a, b, a give a for 1 and 3, then b for 2. A display without a saved entry is in no
// group, so the caller has to deal with it separately.
QList<RestoreGroup> restoreGroups(const QList<DisplayInfo> &displays, const QMap<quint32, QString> &saved)
{
    QList<RestoreGroup> groups;
    for (const DisplayInfo &display : displays) {
        const auto it = saved.constFind(display.screenNumber);
        if (it == saved.constEnd())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RestoreGroup &candidate) { return candidate.file == *it; });
        if (group == groups.end())
            groups.append(RestoreGroup{*it, {display}});
        else
            group->displays.append(display);
    }
    return groups;
}

EndOutcome worse(EndOutcome a, EndOutcome b)
{
    // Relies on the declaration order of EndOutcome, where a lower value is the worse outcome;
    // reordering the enumerators changes which one is reported.
    return int(a) < int(b) ? a : b;
}

QString endMessage(EndOutcome outcome, bool isEnglish)
{
    switch (outcome) {
    case EndOutcome::failed:
        return isEnglish ? QStringLiteral("Preview ended, but the previous wallpaper could not be put back on every "
                                          "display: choose it again in your desktop's settings")
                         : QStringLiteral("已结束预览，但未能在所有显示器上恢复原有壁纸，请在桌面设置中重新选择");
    case EndOutcome::leftAsIs:
        return isEnglish ? QStringLiteral("Preview ended. The desktop could not tell its previous wallpaper, so the "
                                          "preview picture stays")
                         : QStringLiteral("已结束预览。桌面无法告知原有壁纸，预览图片保持不变");
    case EndOutcome::activeBack:
        return isEnglish ? QStringLiteral("Preview ended. The desktop could not tell its previous wallpaper, so "
                                          "Qiro's current wallpaper was set again")
                         : QStringLiteral("已结束预览。桌面无法告知原有壁纸，已重新设置 Qiro 当前的壁纸");
    case EndOutcome::restored:
        break;
    }
    return isEnglish ? QStringLiteral("Preview ended and previous wallpaper restored")
                     : QStringLiteral("已结束预览并恢复原有壁纸");
}

QString recoveredMessage(bool isEnglish)
{
    return isEnglish ? QStringLiteral("A preview was cut short: the wallpaper from before it is back")
                     : QStringLiteral("上次预览意外中断，已恢复预览前的壁纸");
}

QString failureMessage(bool isEnglish, const QString &description)
{
    return (isEnglish ? QStringLiteral("Preview failed: ") : QStringLiteral("预览失败：")) + description;
}

} // namespace PreviewRules
