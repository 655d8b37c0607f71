#pragma once

#include "models/WallpaperModels.h"
#include "views/gallery/GalleryRules.h"

#include <QList>
#include <QString>

#include <optional>

// The decisions of the gallery section below the hero, over plain values:
// what the section shows under its chips, the tab buttons' icons, the chips,
// a card's status element, texts and hovered stage, and the entries of a
// card's context menu. The gallery's view model and the tests use them.
namespace GridRules {

// --- The section -------------------------------------------------------------------

// What the section shows under its chip row.
enum class SectionContent { grid, importedPanel, favoritesPanel, noMatchPanel };
SectionContent sectionContent(GalleryFilter filter, bool isEmpty);
// The grid's last cell, the import tile: with the grid, on every tab but
// classic.
bool hasImportTile(GalleryFilter filter, bool isEmpty);

// The hint under the section title.
QString hint(GalleryFilter filter, bool isEnglish);

// The symbol of a tab button ("" for none): the first tab's sun only while
// classic wallpapers exist, the favourites' heart filled while selected.
QString tabSymbol(GalleryFilter tab, bool isSelected, bool hasClassic);

// One chip of the section's chip row.
struct Chip
{
    int value = 0; // the WallpaperRegion or ClassicSeriesFilter
    QString label;
    int count = 0;
    bool showsCount = false; // every chip but "all"

    friend bool operator==(const Chip &, const Chip &) = default;
};
// The chips shown on a tab, in order: the series on the classic tab, the
// regions on the first, favourites and downloaded tabs, none on the
// imported tab. A chip without wallpapers is left out; "all" always stays.
QList<Chip> chips(GalleryFilter filter, const GalleryRules::Lists &lists, bool isEnglish);

// --- One card ---------------------------------------------------------------------

// A static wallpaper: mode static, or no mode and fewer than 2 stages by the
// catalog's count.
bool isStatic(const WallpaperItem &item);

struct CardFlags
{
    bool isCurrent = false;
    bool isPreviewing = false;
    bool isCached = false;
    bool isDownloading = false;
    bool isApplying = false;
};
// The element at the end of a card's status row; the first that applies.
enum class CardStatus { none, downloading, applying, previewing, current, downloadButton };
CardStatus cardStatus(const CardFlags &flags, bool isHovered);

// The picture a card shows: the hovered stage's preview while hovered (a
// stage in range), else the thumbnail.
QString pictureURL(const WallpaperItem &item, bool isHovered, int stageIndex);

// The chip of the hovered stage: none for static wallpapers or a stage out
// of range; a sun (stage index 0) or moon for light/dark wallpapers with the
// stage's label, else a dot and "<time> <label>".
enum class StageIcon { none, dot, sun, moon };
struct StageChip
{
    StageIcon icon = StageIcon::none;
    QString text;
};
StageChip stageChip(const WallpaperItem &item, int stageIndex, bool isEnglish);

// The line under a hovered card's title: the place, with "Light & Dark" or
// the stage count for dynamic wallpapers.
QString stageSummary(const WallpaperItem &item, bool isEnglish);

// The Apply button's text: the whole percentage while downloading,
// "Applying" while applying, else "Apply".
QString applyText(bool isDownloading, bool isApplying, double progress, bool isEnglish);
// The download button's tool tip with the file's size.
QString downloadHelp(qint64 fileSizeBytes, bool isEnglish);

// --- The context menu ---------------------------------------------------------------

struct MenuEntries
{
    QString favoriteText;
    QString favoriteSymbol;
    // One entry per display, only with two displays or more; they are
    // disabled while the store switches (an apply it would refuse).
    bool showsDisplays = false;
    bool displaysEnabled = false;
    // The remove entry, for imports.
    bool showsRemove = false;
};
MenuEntries menuEntries(bool isFavorite, int displayCount, bool isBusySwitching, bool isImported, bool isEnglish);
QString displayEntryText(const QString &displayName, bool isEnglish);

// The selection to set before an import is removed: when the import is the
// selected wallpaper, the first visible one of the catalog (none without
// one); otherwise the selection stays (nullopt).
std::optional<std::optional<QString>> selectionBeforeRemoving(const QString &removedID,
                                                              const std::optional<QString> &selectedID,
                                                              const QList<WallpaperItem> &visible);

} // namespace GridRules
