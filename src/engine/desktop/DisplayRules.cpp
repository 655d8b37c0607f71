/*
 * Answers questions about display lists, titles and paths from its arguments alone, keeping
 * nothing between calls. The target list is built first and then serves lookups by screen number,
 * so a lookup gives the numbered name rather than the display's own. Choosing displays, composing
 * titles and testing folders stand apart from that list.
 */
#include "engine/desktop/DisplayRules.h"

#include <QDir>
#include <QHash>

namespace DisplayRules {

QList<DisplayTarget> displayTargets(const QList<DisplayInfo> &displays, bool isEnglish)
{
    QHash<QString, int> counts;
    QList<DisplayTarget> targets;
    int position = 0;
    for (const DisplayInfo &display : displays) {
        ++position;
        const QString base = !display.name.isEmpty() ? display.name
                             : isEnglish             ? QStringLiteral("Display %1").arg(position)
                                                     : QStringLiteral("显示器 %1").arg(position);
        // Counted on the final base, fallback included: a display named "Display 2" followed by a
        // nameless second one gives "Display 2" and "Display 2 (2)".
        const int count = counts.value(base) + 1;
        counts.insert(base, count);
        DisplayTarget target;
        target.name = count == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(count);
        target.id = target.name;
        target.screenNumber = display.screenNumber;
        targets.append(target);
    }
    return targets;
}

QString displayName(const DisplayInfo &display, const QList<DisplayTarget> &listed)
{
    for (const DisplayTarget &target : listed) {
        if (target.screenNumber == display.screenNumber)
            return target.name;
    }
    return display.name.isEmpty() ? QStringLiteral("Display") : display.name;
}

QList<DisplayInfo> pictureTargets(const std::optional<DisplayInfo> &target, bool applyToAllScreens,
                                  const QList<DisplayInfo> &all, const std::optional<DisplayInfo> &main)
{
    if (target)
        return {*target};
    if (applyToAllScreens)
        return all;
    if (main)
        return {*main};
    return {};
}

QString assignedTitle(const WallpaperItem &item, bool isEnglish)
{
    if (item.isImported())
        return item.localizedTitle(isEnglish);
    return item.vol + QStringLiteral(" · ") + item.localizedTitle(isEnglish);
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty() || path.isEmpty() || !QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(folder))
        return false;
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    // The slash ends the prefix at a component boundary: /a/b holds /a/b/c.jpg but not /a/bc.jpg.
    // The root already ends in one, and doubling it would match nothing.
    const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    return cleanPath.startsWith(prefix) && cleanPath.size() > prefix.size();
}

} // namespace DisplayRules
