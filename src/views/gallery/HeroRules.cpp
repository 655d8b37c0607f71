/*
 * Turns plain wallpaper, status and store values into what the gallery's hero and preview bar
 * show: texts, badges, button states and carousel positions. Nothing here keeps state: the
 * carousel functions take a Place and return a changed copy, which the caller has to store for the
 * step to count. Featured positions are wrapped or checked before they index the list, but a hero
 * index goes into a Place unclamped, so it needs safeIndex before it picks a stage. Texts are
 * chosen on each call from isEnglish, so a language change takes effect only when the caller asks
 * again.
 */
#include "views/gallery/HeroRules.h"

#include "engine/desktop/StageRules.h"
#include "views/components/ItemRules.h"

#include <algorithm>
#include <limits>

namespace HeroRules {

namespace {

// Both literals are decoded as UTF-8, which the Chinese text needs. The Chinese one comes first,
// and swapped arguments would still compile.
QString heroPick(bool isEnglish, const char *zh, const char *en)
{
    return isEnglish ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

// A hero index as a stage index the gallery keeps (catalog values are
// 64-bit).
int heroStageOf(const WallpaperItem &item)
{
    // Clamped before the cast, so a value too large for int stays out of range: 4294967296 becomes
    // 2147483647, where a bare cast to a 32-bit int would give 0, a real stage.
    return int(std::clamp<qint64>(item.heroIndex, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

int wrapIndex(int value, int count)
{
    // Keeps the modulo below from dividing by 0. The 0 returned is no valid position in an empty
    // list, so callers that index with it check the size first.
    if (count < 1)
        return 0;
    const int rest = value % count;
    // In C++ the remainder takes the sign of `value`: a step back from 0 in a list of 5 gives -1 %
    // 5 = -1, which becomes 4, while 7 % 5 = 2 stays.
    return rest < 0 ? rest + count : rest;
}

int safeIndex(int previewStageIndex, int stageCount)
{
    if (stageCount < 1)
        return 0;
    // Out of range lands on the nearest end instead of wrapping as wrapIndex does: with 6 stages,
    // 9 gives 5 and -3 gives 0.
    return std::max(0, std::min(previewStageIndex, stageCount - 1));
}

QString kindSizeText(const WallpaperItem &item, bool isEnglish)
{
    QString kind;
    switch (StageRules::kindOf(item)) {
    case StageRules::WallpaperKind::appearance:
        kind = heroPick(isEnglish, "浅/深双色", "Light & Dark");
        break;
    case StageRules::WallpaperKind::staticPhoto:
        kind = heroPick(isEnglish, "静态原图", "Static");
        break;
    case StageRules::WallpaperKind::solar:
        // Without a stated count the text names the kind alone; it does not fall back to the
        // number of stages listed.
        if (const std::optional<qint64> count = item.statedStageCount())
            kind =
                isEnglish ? QStringLiteral("%1-Stage Dynamic").arg(*count) : QStringLiteral("%1 时段动态").arg(*count);
        else
            kind = heroPick(isEnglish, "时段动态", "Dynamic");
        break;
    }
    const QString size = ItemRules::sizeText(item.fileSizeBytes);
    // The separator goes together with the size, so an empty size text leaves no dangling dot
    // after the kind.
    return size.isEmpty() ? kind : kind + QStringLiteral(" · ") + size;
}

Pill pill(const ItemStatus &status)
{
    // The order of these tests is the priority, since several flags can be set together: an active
    // wallpaper that is also downloading reads as downloading.
    if (status.isDownloading)
        return Pill::downloading;
    if (status.isApplying)
        return Pill::applying;
    if (status.isPreviewingThis)
        return Pill::previewing;
    if (status.isCurrentActive)
        return Pill::active;
    return Pill::none;
}

// Written as a negated >= because NaN fails every ordered comparison: a plain `< 0.01` would be
// false for it and send NaN on to the percentage text. Exactly 0.01 already counts as progress.
bool showsLoadingSpinner(double downloadProgress)
{
    // A report that is not a number has not reached 1 % either.
    return !(downloadProgress >= 0.01);
}

// Takes the case chosen by pill(). The progress matters to the downloading case alone, activeMode
// and mode to the active case alone.
QString pillText(Pill pill, bool isEnglish, double downloadProgress, ApplyMode activeMode,
                 const std::optional<WallpaperMode> &mode)
{
    switch (pill) {
    case Pill::none:
        return {};
    case Pill::downloading:
        if (showsLoadingSpinner(downloadProgress))
            return heroPick(isEnglish, "加载原画中...", "Loading...");
        // arg() replaces only the %1 marker; the second % stays in the text as the percent sign.
        return (isEnglish ? QStringLiteral("Downloading %1%") : QStringLiteral("下载原画 %1%"))
            .arg(ItemRules::percentText(downloadProgress));
    case Pill::applying:
        return heroPick(isEnglish, "切换壁纸中...", "Applying...");
    case Pill::previewing:
        return heroPick(isEnglish, "桌面实时预览中", "Live Desktop Preview");
    case Pill::active:
        // Tested before the wallpaper's mode, so a light/dark wallpaper locked to one stage reads
        // as static and not as following the system.
        if (activeMode == ApplyMode::lockedStage)
            return heroPick(isEnglish, "当前静态使用中", "Static Active");
        // An empty `mode` compares unequal here and so gets the dynamic text.
        if (mode == WallpaperMode::appearance)
            return heroPick(isEnglish, "浅/深跟随中", "Light/Dark Active");
        return heroPick(isEnglish, "动态运行中", "Dynamic Active");
    }
    return {};
}

bool showsChips(const WallpaperItem &item)
{
    // One stage leaves nothing to choose between. Such a light/dark wallpaper gets no stage dots
    // either, since dots() goes by the mode alone.
    return item.mode == WallpaperMode::appearance && item.stages.size() >= 2;
}

Dots dots(const WallpaperItem &item, bool isCarouselActive, int featuredCount)
{
    // Tested before the mode, so a light/dark wallpaper can have featured dots along with its own
    // chips while the carousel runs.
    if (isCarouselActive && featuredCount >= 2)
        return Dots::featured;
    return item.mode == WallpaperMode::appearance ? Dots::none : Dots::stages;
}

bool showsResume(bool isCarouselActive, int featuredCount)
{
    return !isCarouselActive && featuredCount >= 2;
}

bool showsFeaturedBadge(bool isCarouselActive, int featuredCount)
{
    // One featured wallpaper is enough, unlike the two that the resume button and arrows need: the
    // badge describes what is shown and steps nowhere.
    return isCarouselActive && featuredCount > 0;
}

bool showsArrows(bool isHovered, int featuredCount)
{
    // The same minimum as in afterArrow, so for the same list a shown arrow has a wallpaper to go
    // to.
    return isHovered && featuredCount >= 2;
}

Place afterTick(const Place &place, int tickCount, const QList<WallpaperItem> &featured, int cycleLength)
{
    Place next = place;
    const int count = int(featured.size());
    // With 3 featured and index 2, the third tick gives wrapIndex(3, 3) = 0; ticks 1 and 2 move
    // only the stage, so in a cycle of 4 stage 3 goes to 0. The caller keeps tickCount and has to
    // restart it for a new item, or every later tick would move on to another wallpaper.
    if (place.isCarouselActive && count >= 2 && tickCount >= 3) {
        next.featuredIndex = wrapIndex(place.featuredIndex + 1, count);
        next.previewStageIndex = heroStageOf(featured[next.featuredIndex]);
    } else {
        next.previewStageIndex = wrapIndex(place.previewStageIndex + 1, std::max(1, cycleLength));
    }
    return next;
}

std::optional<Place> afterArrow(const Place &place, int step, const QList<WallpaperItem> &featured)
{
    const int count = int(featured.size());
    if (count < 2)
        return std::nullopt;
    Place next = place;
    // Switched on even when it was off, so featuredIndex again names the wallpaper to show. From
    // index 0 of 4, a step of -1 gives 3.
    next.isCarouselActive = true;
    next.featuredIndex = wrapIndex(place.featuredIndex + step, count);
    next.previewStageIndex = heroStageOf(featured[next.featuredIndex]);
    return next;
}

std::optional<Place> afterDot(const Place &place, int position, const QList<WallpaperItem> &featured)
{
    // A position is refused here, not wrapped as an arrow's step is; with an empty list every
    // position fails.
    if (position < 0 || position >= featured.size())
        return std::nullopt;
    // Keeps isCarouselActive as it was, unlike afterArrow: dots() offers featured dots only while
    // the carousel is already on.
    Place next = place;
    next.featuredIndex = position;
    next.previewStageIndex = heroStageOf(featured[position]);
    return next;
}

int cycleLength(const WallpaperItem &item)
{
    // The minimum of 1 gives a wallpaper without stages a one-step cycle that stays at stage 0.
    return std::max(1, int(item.stages.size()));
}

QStringList stageAddresses(const WallpaperItem &item)
{
    QStringList addresses;
    addresses.reserve(item.stages.size());
    // Empty addresses and duplicates are kept, so position i in the result stays stage i.
    for (const WallpaperStage &stage : item.stages)
        addresses.append(stage.previewURL);
    return addresses;
}

std::optional<QString> lookAheadAddress(const Place &place, const QList<WallpaperItem> &featured)
{
    const int count = int(featured.size());
    if (!place.isCarouselActive || count < 2)
        return std::nullopt;
    // The same step as in afterTick, so the picture loaded ahead belongs to the wallpaper the
    // carousel moves to: from index 2 of 3 it is the one at 0.
    const WallpaperItem &next = featured[wrapIndex(place.featuredIndex + 1, count)];
    // Checks the catalog's own value, not the clamped one from heroStageOf. Without stages no
    // index passes, which leaves the thumbnail.
    if (next.heroIndex >= 0 && next.heroIndex < next.stages.size())
        return next.stages[qsizetype(next.heroIndex)].previewURL;
    return next.thumbURL;
}

QString carouselKey(const QString &itemID, bool isCarouselActive)
{
    // With the flag in the key, switching the carousel on or off changes it even when the
    // wallpaper stays the same.
    return itemID + (isCarouselActive ? QStringLiteral("_true") : QStringLiteral("_false"));
}

InfoLine infoLine(const WallpaperItem &item, bool isEnglish)
{
    const QString location = item.localizedLocation(isEnglish);
    switch (StageRules::kindOf(item)) {
    case StageRules::WallpaperKind::solar:
        // As in kindSizeText, a number appears only when the catalog states one.
        if (const std::optional<qint64> count = item.statedStageCount())
            return {QStringLiteral("sun.horizon.fill"),
                    isEnglish ? QStringLiteral("%1 · %2-stage solar shifting all day").arg(location).arg(*count)
                              : QStringLiteral("%1 · 全天 %2 时段随日升月落自动切换光影").arg(location).arg(*count)};
        return {QStringLiteral("sun.horizon.fill"),
                location + heroPick(isEnglish, " · 全天随日升月落自动切换光影", " · Solar shifting all day")};
    case StageRules::WallpaperKind::appearance:
        return {QStringLiteral("circle.lefthalf.filled"),
                location
                    + heroPick(isEnglish, " · 跟随系统浅色/深色外观自动切换",
                               " · Switches with the system's Light & Dark mode")};
    case StageRules::WallpaperKind::staticPhoto:
        if (item.isImported())
            return {QStringLiteral("photo.fill"),
                    location
                        + heroPick(isEnglish, " · 本地导入原图，支持收藏与自动轮换", " · Imported local wallpaper")};
        return {QStringLiteral("photo.fill"),
                location + QStringLiteral(" · ") + ItemRules::catalogPhotoText(isEnglish)};
    }
    return {};
}

ButtonState previewButton(const ItemStatus &status, const StoreActivity &store, bool isEnglish)
{
    ButtonState button;
    // Only this wallpaper's download blocks the button; isBusySwitching is not read, so a download
    // of another wallpaper leaves it enabled.
    button.enabled = !status.isDownloading && !store.isSwitchingPreview;
    // Both flags together mean the download serves a preview, so its progress shows here.
    // applyButton shows it when isSwitchingPreview is off, so for the same values only one of the
    // two buttons does.
    if (status.isDownloading && store.isSwitchingPreview) {
        button.spinner = true;
        button.text = showsLoadingSpinner(store.downloadProgress)
                          ? heroPick(isEnglish, "加载中...", "Loading...")
                          : (isEnglish ? QStringLiteral("Downloading %1%") : QStringLiteral("下载原画 %1%"))
                                .arg(ItemRules::percentText(store.downloadProgress));
    } else if (store.isSwitchingPreview && !status.isPreviewingThis) {
        button.spinner = true;
        button.text = heroPick(isEnglish, "准备预览...", "Preparing...");
    } else if (status.isPreviewingThis) {
        // Also reached while the preview is switching: the label then stays "Exit Preview", but
        // the button is disabled.
        button.symbol = QStringLiteral("arrow.uturn.backward.circle.fill");
        button.text = heroPick(isEnglish, "结束预览", "Exit Preview");
    } else {
        button.symbol = QStringLiteral("eye.fill");
        button.text = heroPick(isEnglish, "桌面预览", "Live Preview");
    }
    return button;
}

ButtonState applyButton(const ItemStatus &status, const StoreActivity &store, bool isEnglish)
{
    ButtonState button;
    // Any apply or download in the store disables the button, so it can read "Set Wallpaper" and
    // still take no clicks.
    button.enabled = !store.isBusySwitching;
    if (status.isDownloading && !store.isSwitchingPreview) {
        button.spinner = true;
        button.text = showsLoadingSpinner(store.downloadProgress)
                          ? heroPick(isEnglish, "加载中...", "Loading...")
                          : (isEnglish ? QStringLiteral("Downloading %1%") : QStringLiteral("下载中 %1%"))
                                .arg(ItemRules::percentText(store.downloadProgress));
    } else if (status.isApplying) {
        button.spinner = true;
        button.text = heroPick(isEnglish, "切换中...", "Applying...");
    } else {
        button.symbol = QStringLiteral("display");
        button.text = heroPick(isEnglish, "设置为壁纸", "Set Wallpaper");
    }
    return button;
}

QList<WallpaperItem> previewQueue(const QString &itemID, const QList<WallpaperItem> &filtered,
                                  const QList<WallpaperItem> &visible, const QList<WallpaperItem> &imports)
{
    // The hero can show a wallpaper that the grid's filter leaves out; a queue made of the grid
    // alone would then lack the item the preview starts from.
    const bool inGrid =
        std::any_of(filtered.begin(), filtered.end(), [&](const WallpaperItem &w) { return w.id == itemID; });
    return inGrid ? filtered : visible + imports;
}

QString displayEntryText(const QString &name, bool isEnglish)
{
    return (isEnglish ? QStringLiteral("Only on %1") : QStringLiteral("仅设于 %1")).arg(name);
}

QString previewBarTitle(const WallpaperItem &item, bool isEnglish)
{
    const QString lead = heroPick(isEnglish, "正在桌面预览：", "Previewing: ");
    if (item.isImported())
        return lead + item.title;
    return lead + item.vol + QStringLiteral(" · ") + (isEnglish ? item.localizedTitle(true) : item.title);
}

QString previewBarSubtitle(const WallpaperItem &item, bool isEnglish)
{
    if (item.mode == WallpaperMode::appearance)
        return heroPick(isEnglish, "已加载原生 4K 浅/深自适应壁纸 · 结束预览后自动恢复你之前的壁纸",
                        "Native 4K Light & Dark wallpaper loaded · Exit Preview to restore your previous wallpaper");
    return heroPick(isEnglish, "已加载原生 4K 动态壁纸 · 结束预览后自动恢复你之前的壁纸",
                    "Native 4K dynamic wallpaper loaded · Exit Preview to restore your previous wallpaper");
}

ButtonState previewBarConfirm(bool isDownloadingPreviewed, const StoreActivity &store, bool isEnglish)
{
    ButtonState button;
    // Another apply would refuse the kept wallpaper, so the button waits
    // for any apply or download to end; while the preview changes picture
    // the confirm is not taken either.
    button.enabled = !store.isBusySwitching && !store.isSwitchingPreview;
    // Label and clicks are decided apart: while another wallpaper downloads, the button still
    // reads "Apply Wallpaper" but is disabled. Below 1 % it shows a percentage, with no loading
    // text as on the action bar.
    if (isDownloadingPreviewed) {
        button.spinner = true;
        button.text = (isEnglish ? QStringLiteral("Downloading %1%") : QStringLiteral("下载中 %1%"))
                          .arg(ItemRules::percentText(store.downloadProgress));
    } else {
        button.symbol = QStringLiteral("checkmark.circle.fill");
        button.text = heroPick(isEnglish, "确认设置为壁纸", "Apply Wallpaper");
    }
    return button;
}

} // namespace HeroRules
