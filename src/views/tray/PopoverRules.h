#pragma once

#include "models/WallpaperModels.h"

#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

// What the tray popover and its quick-switch list show, decided over plain
// values: where the popover goes, the card's texts, the rotation row, the
// footer's link, and the list's title, rows, height and scroll target.
namespace PopoverRules {

// --- Placement -----------------------------------------------------------------

constexpr int kPopoverWidth = 310;
// The gap between the popover and the icon, the pointer or the screen's corner.
constexpr int kPlacementGap = 6;

struct PlacementInput
{
    QRect icon;     // the tray icon's geometry; empty when the tray host does not tell
    QPoint pointer; // where the pointer is
    QRect screen;   // the display under the icon or pointer (empty: none)
    QRect area;     // its free area, without panels and docks
    QSize size;     // the popover's size
    bool isWayland = false;
};

// The popover's top-left corner: centred under the icon, or above it when it
// does not fit below, kept within the free area. Without the icon's geometry
// (StatusNotifier hosts, Wayland): on X11 the same around the pointer; on
// Wayland, where windows learn nothing of the pointer, in the corner of the
// free area on the side where the desktop's panel reserves space (its right
// end; the top right when nothing is reserved). Without a display the area
// is (0, 0, 1920, 1080).
QPoint popoverPosition(const PlacementInput &input);

// --- The card ------------------------------------------------------------------

// "App Clock Engine" / "App 精准时钟驱动", else "Desktop's Own Dynamic" /
// "桌面自带动态壁纸".
QString engineCaption(bool isAppClock, bool isEnglish);
// The update button's help text.
QString updateHelp(const QString &version, bool isEnglish);

// The card's wallpaper: the active one when the list has it, else the first
// of the list; none for an empty list.
std::optional<WallpaperItem> activeItem(const QList<WallpaperItem> &list, const std::optional<QString> &activeID);
// The wallpaper being switched to: the one being applied, else the one
// downloading; none when neither is set or the list lacks it.
std::optional<WallpaperItem> switchingItem(const QList<WallpaperItem> &list, const std::optional<QString> &applyingID,
                                           const std::optional<QString> &downloadingID);

// The switching pill: "Loading..." while the switching wallpaper downloads
// below 1 % (or its progress is not a finite number), "Downloading 42%" from
// then on (both monospaced), else "Applying...".
struct Pill
{
    QString text;
    bool isMonospaced = false;

    friend bool operator==(const Pill &, const Pill &) = default;
};
Pill pill(const QString &switchingID, const std::optional<QString> &downloadingID, double progress, bool isEnglish);
// "Switching to VOL · Title..." / "正在切换到 VOL · 标题...".
QString switchingLine(const WallpaperItem &item, bool isEnglish);
// The kind of the card's wallpaper: follows the appearance, a static
// picture, a locked stage (the store's apply mode), else shifting with the
// sun.
QString kindCaption(const WallpaperItem &item, ApplyMode activeApplyMode, bool isEnglish);

// --- The rotation row and the footer ----------------------------------------------

// The line under "Auto-Rotate": the rule while rotation is on, else "Default
// daily 08:00" / "默认每天 08:00".
QString rotationLine(bool isOn, const QString &ruleSummary, bool isEnglish);
// The card's badge while rotation is on ("· " and the badge text), else empty.
QString rotationBadge(bool isOn, const QString &badgeText);
// The footer's social link: "X @handle" (one "@") in English, "关注小红书"
// in Chinese; and the page it opens, the X or RedNote profile.
QString socialLinkText(bool isEnglish, const QString &xHandle);
std::optional<QUrl> socialLinkURL(bool isEnglish, const std::optional<QUrl> &xProfile,
                                  const std::optional<QUrl> &rednoteProfile);

// --- Quick switch ---------------------------------------------------------------

// The list shown: the favourites when only favourites are asked for and there
// are some, else the whole list (in list order).
QList<WallpaperItem> shownList(const QList<WallpaperItem> &list, const QSet<QString> &favoriteIDs,
                               bool showFavoritesOnly);
// "Favorites (2)" / "我的收藏（2 套）" while the favourites are shown, else
// "Quick Switch (12)" / "快速切换（12 套）" with the whole list's count.
QString quickSwitchTitle(bool showsFavorites, int favoriteCount, int listCount, bool isEnglish);
// "Downloading..." / "下载中..." while a download runs, else "Switching..." /
// "切换中...".
QString busyText(bool isDownloading, bool isEnglish);
// The list's height: 29 a row (27 and the spacing of 2) and the column's
// padding of 2 at the top and the bottom less one spacing, so up to eight
// rows show whole without scrolling; no list, no height.
int listHeight(int rows);
// The text the tag column is measured by: the longest vol of the catalog
// wallpapers listed (the tag font is monospaced), so the titles of catalog
// and imported rows start at one place.
QString widestVol(const QList<WallpaperItem> &list);
// Where the list scrolls: the wallpaper being applied, else the one
// downloading, else the active one.
std::optional<QString> scrollTarget(const std::optional<QString> &applyingID,
                                    const std::optional<QString> &downloadingID,
                                    const std::optional<QString> &activeID);

// A row's flags from the store's state.
struct RowFlags
{
    bool isActive = false;
    bool isCached = false;
    bool isFavorite = false;
    bool isDownloading = false;
    bool isApplying = false;
    double progress = 0;     // while it downloads, else 0
    bool isDisabled = false; // another wallpaper is being switched

    friend bool operator==(const RowFlags &, const RowFlags &) = default;
};
struct StoreState
{
    std::optional<QString> activeID;
    std::optional<QString> applyingID;
    std::optional<QString> downloadingID;
    double progress = 0;
    QSet<QString> cachedIDs;
    QSet<QString> favoriteIDs;
};
RowFlags rowFlags(const WallpaperItem &item, const StoreState &state);
// A row takes clicks unless it or another wallpaper is being switched.
bool rowClickable(const RowFlags &flags);
// The row's background: mint while it downloads or is applied, a light
// fill while hovered (not when disabled), else none.
enum class RowFill { busy, hovered, none };
RowFill rowFill(const RowFlags &flags, bool isHovered);
// The row's status at its end, the first that applies.
enum class RowStatus { downloading, applying, active, notCached, none };
RowStatus rowStatus(const RowFlags &flags);
// Its text: "Loading" / "加载中" below 1 %, else "42%"; "Applying" /
// "切换中"; else empty.
QString rowStatusText(const RowFlags &flags, bool isEnglish);
// The progress bar's filled width in a bar `width` wide: at least 8, and at
// least 2 % of the width (a progress that is not a finite number counts as 0).
double barFill(double width, double progress);

} // namespace PopoverRules
