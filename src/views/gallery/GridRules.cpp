/*
 * Decides what the gallery section, its cards and their context menu show, as functions that keep
 * no state of their own. The caller passes in the filter, the computed lists, a wallpaper or its
 * flags, and gets back an enum, a text or a small struct to display. Texts are chosen between
 * Chinese and English on each call by the language flag, so a language change needs the functions
 * to be called again.
 */
#include "views/gallery/GridRules.h"

#include "models/ModelEnums.h"
#include "models/WallpaperLocalization.h"
#include "views/components/ItemRules.h"

namespace {

// The Chinese text comes first; swapping the two arguments still compiles and shows the wrong
// language.
QString gridPick(bool isEnglish, const char *zh, const char *en)
{
    return isEnglish ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

} // namespace

namespace GridRules {

// --- The section -------------------------------------------------------------------

SectionContent sectionContent(GalleryFilter filter, bool isEmpty)
{
    // The filter matters only for an empty list. Any tab other than imported and favorites, cached
    // included, then gets the no-match panel.
    if (!isEmpty)
        return SectionContent::grid;
    if (filter == GalleryFilter::imported)
        return SectionContent::importedPanel;
    if (filter == GalleryFilter::favorites)
        return SectionContent::favoritesPanel;
    return SectionContent::noMatchPanel;
}

bool hasImportTile(GalleryFilter filter, bool isEmpty)
{
    // An empty section shows a panel instead of the grid, so there are no cells for the tile to
    // follow.
    return !isEmpty && filter != GalleryFilter::classic;
}

QString hint(GalleryFilter filter, bool isEnglish)
{
    if (filter == GalleryFilter::classic) {
        return gridPick(isEnglish, "悬停卡片即可切换预览浅色 / 深色模式 · 跟随系统外观自动切换",
                        "Hover any card to compare Light & Dark · Follows the system appearance");
    }
    return gridPick(isEnglish, "鼠标悬停卡片可动态预览昼夜光影变化 · 支持桌面实时预览",
                    "Hover any card to preview solar transitions · Live desktop preview supported");
}

QString tabSymbol(GalleryFilter tab, bool isSelected, bool hasClassic)
{
    // There is no default case, so compilers that check enum switches can point out a new tab; the
    // return after the switch covers values outside the enum.
    switch (tab) {
    case GalleryFilter::solar:
        return hasClassic ? QStringLiteral("sun.horizon.fill") : QString();
    case GalleryFilter::classic:
        return QStringLiteral("circle.lefthalf.filled");
    case GalleryFilter::favorites:
        return isSelected ? QStringLiteral("heart.fill") : QStringLiteral("heart");
    case GalleryFilter::imported:
        return QStringLiteral("photo.on.rectangle");
    case GalleryFilter::cached:
        return QString();
    }
    return QString();
}

// Chips follow the order of the lists written here, so a new series or region appears only once it
// is added to them. The "all" chip stays even at a count of 0, while the others need at least one
// wallpaper: counts of 5 for china and 0 for japan give a china chip and no japan chip.
QList<Chip> chips(GalleryFilter filter, const GalleryRules::Lists &lists, bool isEnglish)
{
    QList<Chip> shown;
    if (filter == GalleryFilter::imported)
        return shown;
    if (filter == GalleryFilter::classic) {
        for (const ClassicSeriesFilter series :
             {ClassicSeriesFilter::all, ClassicSeriesFilter::classicLandmarks, ClassicSeriesFilter::appleAbstract,
              ClassicSeriesFilter::retroMacintosh}) {
            const bool isAll = series == ClassicSeriesFilter::all;
            const int count = lists.seriesCount(series);
            if (isAll || count > 0)
                shown.append({int(series), label(series, isEnglish), count, !isAll});
        }
        return shown;
    }
    for (const WallpaperRegion region :
         {WallpaperRegion::all, WallpaperRegion::china, WallpaperRegion::japan, WallpaperRegion::nordic,
          WallpaperRegion::europe, WallpaperRegion::americasOceania, WallpaperRegion::other}) {
        const bool isAll = region == WallpaperRegion::all;
        const int count = lists.regionCount(region);
        if (isAll || count > 0)
            shown.append({int(region), label(region, isEnglish), count, !isAll});
    }
    return shown;
}

// --- One card ---------------------------------------------------------------------

bool isStatic(const WallpaperItem &item)
{
    // A stated mode wins over the stage count: an appearance wallpaper with one stage is not
    // static. Without a mode, 0 or 1 stages count as static.
    if (item.mode)
        return *item.mode == WallpaperMode::staticPhoto;
    return item.stageCount < 2;
}

// The order of the tests is the priority: a current wallpaper that is being downloaded shows the
// download. Hovering matters only for a card with none of the first four flags set and no cached
// file.
CardStatus cardStatus(const CardFlags &flags, bool isHovered)
{
    if (flags.isDownloading)
        return CardStatus::downloading;
    if (flags.isApplying)
        return CardStatus::applying;
    if (flags.isPreviewing)
        return CardStatus::previewing;
    if (flags.isCurrent)
        return CardStatus::current;
    if (!flags.isCached && isHovered)
        return CardStatus::downloadButton;
    return CardStatus::none;
}

QString pictureURL(const WallpaperItem &item, bool isHovered, int stageIndex)
{
    // The index may be out of range, for example -1 or left over from a longer stage list; the
    // thumbnail is used then.
    if (isHovered && stageIndex >= 0 && stageIndex < item.stages.size())
        return item.stages[stageIndex].previewURL;
    return item.thumbURL;
}

StageChip stageChip(const WallpaperItem &item, int stageIndex, bool isEnglish)
{
    // The index is checked against the stages actually present, since isStatic() may have gone by
    // the mode or stageCount instead. The chip returned here is a default one.
    if (isStatic(item) || stageIndex < 0 || stageIndex >= item.stages.size())
        return {};
    const WallpaperStage &stage = item.stages[stageIndex];
    const QString label = isEnglish ? WallpaperLocalization::stageLabelEn(stage) : stage.label;
    // A missing mode compares unequal, so such a wallpaper with two or more stages gets the time
    // and label below. Sun or moon goes by the stage's own index, not by its position in the list.
    if (item.mode == WallpaperMode::appearance)
        return {stage.index == 0 ? StageIcon::sun : StageIcon::moon, label};
    return {StageIcon::dot, stage.time + QLatin1Char(' ') + label};
}

QString stageSummary(const WallpaperItem &item, bool isEnglish)
{
    const QString location = item.localizedLocation(isEnglish);
    if (isStatic(item))
        return location;
    if (item.mode == WallpaperMode::appearance)
        return location + gridPick(isEnglish, " · 浅/深双色", " · Light & Dark");
    // The location stands alone when no stage count is stated; with a count of 8 the English text
    // ends in "· 8 stages".
    const std::optional<qint64> count = item.statedStageCount();
    if (!count)
        return location;
    return isEnglish ? QStringLiteral("%1 · %2 stages").arg(location).arg(*count)
                     : QStringLiteral("%1 · %2时段").arg(location).arg(*count);
}

QString applyText(bool isDownloading, bool isApplying, double progress, bool isEnglish)
{
    // Downloading is tested first, so the percentage wins when both flags are set; progress is not
    // read otherwise.
    if (isDownloading)
        return ItemRules::percentText(progress) + QLatin1Char('%');
    if (isApplying)
        return gridPick(isEnglish, "切换中", "Applying");
    return gridPick(isEnglish, "设为壁纸", "Apply");
}

QString downloadHelp(qint64 fileSizeBytes, bool isEnglish)
{
    const QString size = ItemRules::sizeText(fileSizeBytes);
    // An empty size text selects the wording without parentheses, which avoids showing an empty
    // pair.
    if (size.isEmpty())
        return gridPick(isEnglish, "下载原画到本地缓存", "Download full-res wallpaper to cache");
    return isEnglish ? QStringLiteral("Download full-res wallpaper to cache (%1)").arg(size)
                     : QStringLiteral("下载原画到本地缓存（%1）").arg(size);
}

// --- The context menu ---------------------------------------------------------------

MenuEntries menuEntries(bool isFavorite, int displayCount, bool isBusySwitching, bool isImported, bool isEnglish)
{
    MenuEntries entries;
    entries.favoriteText = isFavorite ? gridPick(isEnglish, "取消收藏", "Remove from Favorites")
                                      : gridPick(isEnglish, "加入收藏", "Add to Favorites");
    entries.favoriteSymbol = isFavorite ? QStringLiteral("heart.slash") : QStringLiteral("heart");
    // With one display both flags are false; with two displays during a switch the entries are
    // shown but disabled.
    entries.showsDisplays = displayCount >= 2;
    entries.displaysEnabled = entries.showsDisplays && !isBusySwitching;
    entries.showsRemove = isImported;
    return entries;
}

QString displayEntryText(const QString &displayName, bool isEnglish)
{
    return (isEnglish ? QStringLiteral("Apply to ") : QStringLiteral("仅设于 ")) + displayName;
}

// The outer optional says whether the selection must change, the inner one what it becomes.
// Removing "a" while "b" or nothing is selected returns an empty outer value: leave the selection
// alone. Removing the selected "a" with "c" first in the visible list returns "c". That first id
// is not compared with removedID, so the caller has to pass a list without the removed wallpaper.
std::optional<std::optional<QString>> selectionBeforeRemoving(const QString &removedID,
                                                              const std::optional<QString> &selectedID,
                                                              const QList<WallpaperItem> &visible)
{
    if (selectedID != removedID)
        return std::nullopt;
    // This is a filled outer value holding an empty id, meaning "clear the selection"; returning
    // std::nullopt here would mean "keep it".
    if (visible.isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(visible.first().id);
}

} // namespace GridRules
