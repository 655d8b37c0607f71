/*
 * Decides where the popover goes and what it says and shows, as functions that work from their
 * arguments and keep no state between calls. Placement tries the tray icon first, then a panel
 * corner on Wayland, then the pointer. The list functions pick the card's item, the item being
 * switched and the rows to show. For a row, the store's state is first folded into RowFlags, and
 * the click, fill, status and text rules then read only those flags, so they cannot disagree about
 * which row is busy.
 */
#include "views/tray/PopoverRules.h"

#include "services/MakerProfile.h"
#include "views/components/ItemRules.h"
#include "views/components/WallpaperTitle.h"

#include <algorithm>
#include <cmath>

namespace PopoverRules {

namespace {

// Chinese comes before English in the arguments; both are plain strings, so a swapped pair still
// compiles.
QString popoverText(bool isEnglish, const QString &zh, const QString &en)
{
    return isEnglish ? en : zh;
}

// Below, or above when it does not fit below, the span from `top` to
// `bottom` (the icon, or the pointer), centred on `centreX`, kept in `area`.
QPoint popoverAround(int centreX, int top, int bottom, const QRect &area, const QSize &size)
{
    // Position plus size is used because QRect::bottom() and right() give the last pixel inside,
    // one less than the edge needed here.
    const int areaBottom = area.y() + area.height();
    const int areaRight = area.x() + area.width();
    int x = centreX - size.width() / 2;
    int y = bottom + kPlacementGap;
    // When there is no room above either, the clamp below still keeps the popover in the area,
    // even if it then covers the span.
    if (y + size.height() > areaBottom)
        y = top - size.height() - kPlacementGap;
    // The outer max wins, so a popover larger than the area keeps its left and top edges visible.
    // In an area from 0 to 1920, a 320 wide popover centred on 1900 starts at 1740 and is pulled
    // back to 1600.
    x = std::max(area.x(), std::min(x, areaRight - size.width()));
    y = std::max(area.y(), std::min(y, areaBottom - size.height()));
    return {x, y};
}

// The corner of the free area on the side the desktop's panel takes.
QPoint popoverInPanelCorner(const QRect &screen, const QRect &area, const QSize &size)
{
    // Each strip is the gap between a screen edge and the free area. For a 1920x1080 screen with
    // the free area starting at y 32 and reaching the bottom, reservedTop is 32 and the others are
    // 0.
    const int reservedTop = area.top() - screen.top();
    const int reservedBottom = screen.bottom() - area.bottom();
    const int reservedLeft = area.left() - screen.left();
    const int reservedRight = screen.right() - area.right();
    const int left = area.x() + kPlacementGap;
    const int right = area.x() + area.width() - size.width() - kPlacementGap;
    const int top = area.y() + kPlacementGap;
    const int bottom = area.y() + area.height() - size.height() - kPlacementGap;
    // The widest strip is taken for the panel. Ties resolve in the order of the checks, top,
    // bottom, left, right, and with no strip at all the top right corner is used.
    const int most = std::max({reservedTop, reservedBottom, reservedLeft, reservedRight});
    if (most <= 0 || reservedTop == most)
        return {right, top};
    if (reservedBottom == most)
        return {right, bottom};
    if (reservedLeft == most)
        return {left, bottom};
    return {right, bottom};
}

} // namespace

// An invalid screen becomes 1920x1080 at the origin and an invalid area becomes the whole screen,
// so the later steps have a usable rectangle.
QPoint popoverPosition(const PlacementInput &input)
{
    const QRect screen = input.screen.isValid() ? input.screen : QRect(0, 0, 1920, 1080);
    const QRect area = input.area.isValid() ? input.area : screen;
    if (input.icon.isValid() && !input.icon.isEmpty()) {
        return popoverAround(input.icon.x() + input.icon.width() / 2, input.icon.y(),
                             input.icon.y() + input.icon.height(), area, input.size);
    }
    // Wayland does not tell clients the global pointer position, so without an icon the corner is
    // derived from the panel instead.
    if (input.isWayland)
        return popoverInPanelCorner(screen, area, input.size);
    // The pointer is a span of no height: top and bottom are the same y.
    return popoverAround(input.pointer.x(), input.pointer.y(), input.pointer.y(), area, input.size);
}

QString engineCaption(bool isAppClock, bool isEnglish)
{
    return isAppClock
               ? popoverText(isEnglish, QStringLiteral("App 精准时钟驱动"), QStringLiteral("App Clock Engine"))
               : popoverText(isEnglish, QStringLiteral("桌面自带动态壁纸"), QStringLiteral("Desktop's Own Dynamic"));
}

QString updateHelp(const QString &version, bool isEnglish)
{
    return isEnglish ? QStringLiteral("Update v%1 available — click to upgrade").arg(version)
                     : QStringLiteral("发现新版本 v%1，点击升级").arg(version);
}

// Falls back to the first item when the id is unset or not listed, so the result is empty only for
// an empty list.
std::optional<WallpaperItem> activeItem(const QList<WallpaperItem> &list, const std::optional<QString> &activeID)
{
    if (activeID) {
        for (const WallpaperItem &item : list) {
            if (item.id == *activeID)
                return item;
        }
    }
    return list.isEmpty() ? std::nullopt : std::optional(list.first());
}

std::optional<WallpaperItem> switchingItem(const QList<WallpaperItem> &list, const std::optional<QString> &applyingID,
                                           const std::optional<QString> &downloadingID)
{
    // Applying wins over downloading. If the applying id is not listed the result is empty; the
    // downloading id is not tried next.
    const std::optional<QString> id = applyingID ? applyingID : downloadingID;
    if (!id)
        return std::nullopt;
    for (const WallpaperItem &item : list) {
        if (item.id == *id)
            return item;
    }
    return std::nullopt;
}

Pill pill(const QString &switchingID, const std::optional<QString> &downloadingID, double progress, bool isEnglish)
{
    // An unset downloadingID equals no string, so the download texts need a download of this very
    // item. While "a" is applied and "b" downloads, the pill for "a" reads "Applying...".
    if (downloadingID == switchingID) {
        // NaN compares false with 0.01, so it has to be caught by isfinite() before it reaches the
        // percentage.
        if (!std::isfinite(progress) || progress < 0.01)
            return {popoverText(isEnglish, QStringLiteral("加载中..."), QStringLiteral("Loading...")), true};
        const QString percent = ItemRules::percentText(progress);
        return {isEnglish ? QStringLiteral("Downloading %1%").arg(percent)
                          : QStringLiteral("下载原画 %1%").arg(percent),
                true};
    }
    return {popoverText(isEnglish, QStringLiteral("正在切换..."), QStringLiteral("Applying...")), false};
}

QString switchingLine(const WallpaperItem &item, bool isEnglish)
{
    const QString title = item.localizedTitle(isEnglish);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first text is not
    // replaced by the title.
    return isEnglish ? QStringLiteral("Switching to %1 · %2...").arg(item.vol, title)
                     : QStringLiteral("正在切换到 %1 · %2...").arg(item.vol, title);
}

QString kindCaption(const WallpaperItem &item, ApplyMode activeApplyMode, bool isEnglish)
{
    if (item.mode == WallpaperMode::appearance)
        return popoverText(isEnglish, QStringLiteral("跟随系统深浅外观"), QStringLiteral("Follows System Appearance"));
    // Without a mode the stage count decides: one stage or fewer is a photo, eight stages are not.
    // This stands before the locked check, so a photo is never captioned as a locked stage.
    if (item.mode == WallpaperMode::staticPhoto || (!item.mode && item.stageCount <= 1)) {
        if (!item.isImported())
            return ItemRules::catalogPhotoText(isEnglish);
        return popoverText(isEnglish, QStringLiteral("本地静态壁纸"), QStringLiteral("Local Static Wallpaper"));
    }
    if (activeApplyMode == ApplyMode::lockedStage)
        return popoverText(isEnglish, QStringLiteral("已固定静态时段"), QStringLiteral("Locked Static Stage"));
    return popoverText(isEnglish, QStringLiteral("随时间自动切换中"), QStringLiteral("Shifting with Solar Time"));
}

QString rotationLine(bool isOn, const QString &ruleSummary, bool isEnglish)
{
    return isOn ? ruleSummary
                : popoverText(isEnglish, QStringLiteral("默认每天 08:00"), QStringLiteral("Default daily 08:00"));
}

QString rotationBadge(bool isOn, const QString &badgeText)
{
    return isOn ? QStringLiteral("· ") + badgeText : QString();
}

QString socialLinkText(bool isEnglish, const QString &xHandle)
{
    return isEnglish ? QStringLiteral("X ") + MakerProfile::atHandle(xHandle) : QStringLiteral("关注小红书");
}

std::optional<QUrl> socialLinkURL(bool isEnglish, const std::optional<QUrl> &xProfile,
                                  const std::optional<QUrl> &rednoteProfile)
{
    return isEnglish ? xProfile : rednoteProfile;
}

QList<WallpaperItem> shownList(const QList<WallpaperItem> &list, const QSet<QString> &favoriteIDs,
                               bool showFavoritesOnly)
{
    if (!showFavoritesOnly)
        return list;
    QList<WallpaperItem> favorites;
    for (const WallpaperItem &item : list) {
        if (favoriteIDs.contains(item.id))
            favorites.append(item);
    }
    // An empty result would leave the quick switch blank, so the whole list is returned; callers
    // titling the list must allow for that.
    return favorites.isEmpty() ? list : favorites;
}

QString quickSwitchTitle(bool showsFavorites, int favoriteCount, int listCount, bool isEnglish)
{
    if (showsFavorites) {
        return isEnglish ? QStringLiteral("Favorites (%1)").arg(favoriteCount)
                         : QStringLiteral("我的收藏（%1 套）").arg(favoriteCount);
    }
    return isEnglish ? QStringLiteral("Quick Switch (%1)").arg(listCount)
                     : QStringLiteral("快速切换（%1 套）").arg(listCount);
}

QString busyText(bool isDownloading, bool isEnglish)
{
    return isDownloading ? popoverText(isEnglish, QStringLiteral("下载中..."), QStringLiteral("Downloading..."))
                         : popoverText(isEnglish, QStringLiteral("切换中..."), QStringLiteral("Switching..."));
}

int listHeight(int rows)
{
    // At most eight rows add height: 3 rows give 29 * 3 + 2 = 89, 8 or more give 234, and none
    // gives 0 without the extra 2.
    const int shown = std::clamp(rows, 0, 8);
    return shown == 0 ? 0 : 29 * shown + 2;
}

QString widestVol(const QList<WallpaperItem> &list)
{
    QString widest;
    for (const WallpaperItem &item : list) {
        // Width is judged by character count, and the first of equal length stays: "9", "10", "12"
        // gives "10". Imported items are passed over.
        if (!item.isImported() && item.vol.size() > widest.size())
            widest = item.vol;
    }
    return widest;
}

// The order matches switchingItem(), so the list scrolls to the wallpaper being switched to before
// the one still active.
std::optional<QString> scrollTarget(const std::optional<QString> &applyingID,
                                    const std::optional<QString> &downloadingID, const std::optional<QString> &activeID)
{
    if (applyingID)
        return applyingID;
    if (downloadingID)
        return downloadingID;
    return activeID;
}

RowFlags rowFlags(const WallpaperItem &item, const StoreState &state)
{
    RowFlags flags;
    flags.isActive = state.activeID == item.id;
    flags.isCached = item.isImported() || state.cachedIDs.contains(item.id);
    flags.isFavorite = state.favoriteIDs.contains(item.id);
    flags.isDownloading = state.downloadingID == item.id;
    flags.isApplying = state.applyingID == item.id;
    // The store has one progress value, which belongs to the downloading item; other rows get 0.
    flags.progress = flags.isDownloading ? state.progress : 0;
    const bool busy = state.applyingID.has_value() || state.downloadingID.has_value();
    flags.isDisabled = busy && !flags.isApplying && !flags.isDownloading;
    return flags;
}

bool rowClickable(const RowFlags &flags)
{
    // The active row stays clickable; only work in progress, on this row or another, blocks a
    // click.
    return !flags.isDisabled && !flags.isDownloading && !flags.isApplying;
}

RowFill rowFill(const RowFlags &flags, bool isHovered)
{
    if (flags.isDownloading || flags.isApplying)
        return RowFill::busy;
    if (isHovered && !flags.isDisabled)
        return RowFill::hovered;
    return RowFill::none;
}

// The first match wins: a row both downloading and applying shows the download, and an active row
// that is not cached shows as active.
RowStatus rowStatus(const RowFlags &flags)
{
    if (flags.isDownloading)
        return RowStatus::downloading;
    if (flags.isApplying)
        return RowStatus::applying;
    if (flags.isActive)
        return RowStatus::active;
    if (!flags.isCached)
        return RowStatus::notCached;
    return RowStatus::none;
}

QString rowStatusText(const RowFlags &flags, bool isEnglish)
{
    switch (rowStatus(flags)) {
    case RowStatus::downloading:
        // Same threshold as in pill(), so row and pill leave their loading text at the same
        // progress.
        if (!std::isfinite(flags.progress) || flags.progress < 0.01)
            return popoverText(isEnglish, QStringLiteral("加载中"), QStringLiteral("Loading"));
        return ItemRules::percentText(flags.progress) + QLatin1Char('%');
    case RowStatus::applying:
        return popoverText(isEnglish, QStringLiteral("切换中"), QStringLiteral("Applying"));
    case RowStatus::active:
    case RowStatus::notCached:
    case RowStatus::none:
        break;
    }
    return {};
}

double barFill(double width, double progress)
{
    // std::clamp would pass NaN through, so a non-finite progress is replaced first.
    const double fraction = std::isfinite(progress) ? std::clamp(progress, 0.02, 1.0) : 0.02;
    const double available = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    // Keeps a stub visible: in a bar 200 wide, progress 0 gives 200 * 0.02 = 4, raised to 8, while
    // 0.5 gives 100.
    return std::max(8.0, available * fraction);
}

} // namespace PopoverRules
