/*
 * Works out the preview panel's place, width, texts and enabled controls from plain arguments; it
 * keeps no state and never touches the store.
 */
#include "views/preview/PreviewPanelRules.h"

#include "views/components/ItemRules.h"
#include "views/components/WallpaperTitle.h"

#include <cmath>

namespace PreviewPanelRules {

QRect panelGeometry(const std::optional<QRect> &galleryArea, const std::optional<QRect> &primaryArea)
{
    const QRect free = galleryArea.value_or(primaryArea.value_or(QRect(0, 0, 1440, 900)));
    // In the fallback area of 1440 by 900, x is (1440 - 800) / 2 = 320 and y is 900 - 26 - 126 =
    // 748. An area narrower than the panel gives a negative offset, so the panel overhangs both
    // sides.
    const QPoint topLeft(free.x() + (free.width() - kPanelSize.width()) / 2,
                         free.y() + free.height() - kBottomGap - kPanelSize.height());
    return QRect(topLeft, kPanelSize);
}

int width(bool canCycle)
{
    return canCycle ? kWidthCycling : kWidthSingle;
}

QString title(const WallpaperItem &item, bool isEnglish)
{
    return (isEnglish ? QStringLiteral("Preview: ") : QStringLiteral("桌面预览：")) + cardTitle(item, isEnglish);
}

Status status(bool isEnglish, const std::optional<QString> &previewedID, const std::optional<QString> &downloadingID,
              double downloadProgress, bool isSwitching)
{
    // Two empty optionals compare equal, so previewedID is tested first; otherwise no preview and
    // no download would read as loading. A download of another wallpaper falls through to the
    // checks below.
    if (previewedID && downloadingID == previewedID) {
        // A progress that is not a finite number counts as not started.
        if (!std::isfinite(downloadProgress) || downloadProgress < 0.01)
            return {StatusKind::loading,
                    isEnglish ? QStringLiteral("Loading 4K...") : QStringLiteral("正在加载 4K 原画...")};
        const QString percent = ItemRules::percentText(downloadProgress);
        return {StatusKind::downloading, isEnglish ? QStringLiteral("Downloading 4K original %1%...").arg(percent)
                                                   : QStringLiteral("正在加载 4K 原画 %1%...").arg(percent)};
    }
    // Comes after the download check, so a switch that waits for its file shows the progress
    // instead.
    if (isSwitching) {
        return {StatusKind::switching,
                isEnglish ? QStringLiteral("Switching desktop preview...") : QStringLiteral("正在切换实景桌面...")};
    }
    return {StatusKind::hint, isEnglish ? QStringLiteral("← / → Cycle · Enter Apply · ESC Restore")
                                        : QStringLiteral("← / → 切壁纸 · Enter 确认 · ESC 恢复原壁纸")};
}

bool canStep(bool isSwitching)
{
    return !isSwitching;
}

bool canApply(bool isSwitching, bool isApplying)
{
    return !isSwitching && !isApplying;
}

} // namespace PreviewPanelRules
