#pragma once

#include "core/EnumTable.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>

// The gallery's top tabs. The raw value of `favorites` is singular.
enum class GalleryFilter { solar, classic, favorites, imported, cached };

template <>
struct EnumTable<GalleryFilter>
{
    static constexpr std::array cases{
        std::pair{GalleryFilter::solar, "solar"},        std::pair{GalleryFilter::classic, "classic"},
        std::pair{GalleryFilter::favorites, "favorite"}, std::pair{GalleryFilter::imported, "imported"},
        std::pair{GalleryFilter::cached, "cached"},
    };
};

// The gallery's decisions over plain values: which wallpapers each tab,
// chip and search shows, the featured list of the hero, the hero's item, the
// tab and section titles and the grid's columns. The gallery's view model,
// its list proxies and qiro-tool use them; none of them needs Qt Quick.
namespace GalleryRules {

// The hero's carousel when the catalog names no featured wallpapers, and on
// the classic tab.
inline const QStringList defaultHotFeaturedIDs{
    QStringLiteral("vol01_lofoten"), QStringLiteral("vol25_sayram_lake_overlook"),
    QStringLiteral("vol50_big_sur_bixby_bridge"), QStringLiteral("vol05_fuji"),
    QStringLiteral("vol32_grindelwald_alpine_pasture")};
inline const QStringList defaultClassicFeaturedIDs{
    QStringLiteral("classic_19_tahoe_lake"), QStringLiteral("classic_01_mojave_dune"),
    QStringLiteral("classic_15_retro_rainbow"), QStringLiteral("classic_18_mavericks_wave"),
    QStringLiteral("classic_07_liquid_silk")};

// --- One wallpaper -----------------------------------------------------------

// A solar wallpaper of the catalog (not an import): mode solar, or no mode
// and more than one stage by the catalog's count.
bool isSolar(const WallpaperItem &item);
// A classic wallpaper of the catalog: mode appearance, or a series (any
// value, also an empty text).
bool isClassic(const WallpaperItem &item);
// On the first tab: every catalog wallpaper that is not classic, so solar
// wallpapers and static photos without a series, in catalog order.
bool isOnFirstTab(const WallpaperItem &item);

// The regions of a catalog's wallpapers, classified once per catalog; the
// first record of an id counts.
using RegionTable = QHash<QString, WallpaperRegion>;
RegionTable regionsOf(const QList<WallpaperItem> &items);
// A wallpaper's region: `other` for an import, the table's for a known id,
// else classified now.
WallpaperRegion regionOf(const WallpaperItem &item, const RegionTable &regions);

// What the lists know about a wallpaper besides its record.
struct ItemFlags
{
    bool isFavorite = false;
    bool isCached = false; // its downloaded file is in the cache (imports never are)
    WallpaperRegion region = WallpaperRegion::other;
};

// The tab's own test, before chips and search: first tab, classic,
// favourites (catalog and imports), imports, downloaded (catalog and
// imports).
bool isOnTab(const WallpaperItem &item, GalleryFilter tab, const ItemFlags &flags);
// The chip of the tab: the classic tab's series (a wallpaper without a
// series passes only "all"); the region on the first, favourites and
// downloaded tabs (any region but "all" hides imports); nothing on the
// imported tab.
bool passesChip(const WallpaperItem &item, GalleryFilter tab, WallpaperRegion region, ClassicSeriesFilter series,
                const ItemFlags &flags);
// The tab, its chip and the search text (a blank text passes everything).
bool passes(const WallpaperItem &item, GalleryFilter tab, WallpaperRegion region, ClassicSeriesFilter series,
            const QString &searchText, const ItemFlags &flags);

// The stage a wallpaper opens at: the smaller of its hero index and its
// last stage (0 without stages).
int heroStage(const WallpaperItem &item);

// --- The lists -----------------------------------------------------------------

// What the lists are made of: the services' state.
struct Inputs
{
    QList<WallpaperItem> visible; // the catalog after rollouts, in catalog order
    QList<WallpaperItem> imports; // newest first
    // The catalog's featured ids; none while no catalog is loaded.
    std::optional<QStringList> featuredIDs;
    QSet<QString> favoriteIDs;
    QSet<QString> cachedIDs;
};

// The gallery's own state that the lists read.
struct State
{
    GalleryFilter filter = GalleryFilter::solar;
    WallpaperRegion region = WallpaperRegion::all;
    ClassicSeriesFilter series = ClassicSeriesFilter::all;
    QString searchText;
    // The wallpaper the user picked, by id; it is looked up in the visible
    // list and the imports at every computation.
    std::optional<QString> selectedID;
    bool isFeaturedCarouselActive = true;
    int featuredIndex = 0;
};

// The wallpapers of the visible list and the imports that the grid shows,
// held as their positions: the records are copied only when a caller asks
// for them as a list (a preview queue), not at every computation.
class PassingWallpapers
{
public:
    PassingWallpapers() = default;
    // `rows` index the visible list, then the imports; none: all of them.
    PassingWallpapers(const QList<WallpaperItem> &visible, const QList<WallpaperItem> &imports,
                      std::optional<QList<qsizetype>> rows);

    qsizetype size() const { return m_rows ? m_rows->size() : m_visible.size() + m_imports.size(); }
    bool isEmpty() const { return size() == 0; }
    const WallpaperItem &at(qsizetype i) const;
    const WallpaperItem &constFirst() const { return at(0); }
    QList<WallpaperItem> toList() const;

private:
    QList<WallpaperItem> m_visible; // shared with the inputs
    QList<WallpaperItem> m_imports;
    std::optional<QList<qsizetype>> m_rows;
};

struct Lists
{
    int solarCount = 0;    // strict solar wallpapers (the featured list's base)
    int firstTabCount = 0; // the first tab's wallpapers
    int classicCount = 0;
    QList<GalleryFilter> tabs;     // every tab; classic only with classic wallpapers
    QList<WallpaperItem> featured; // the hero's carousel
    int baseCount = 0;             // the current tab before chips and search
    PassingWallpapers filtered;    // what the grid shows
    std::array<int, 7> regionCounts{};
    std::array<int, 4> seriesCounts{};
    // The selected wallpaper as the lists hold it now (none when its id is
    // in neither list).
    std::optional<WallpaperItem> selected;
    // The hero's wallpaper: the featured one while the carousel runs, else
    // the selection, the first of the grid, of the catalog, of the imports.
    std::optional<WallpaperItem> activeItem;

    int regionCount(WallpaperRegion region) const { return regionCounts[size_t(region)]; }
    int seriesCount(ClassicSeriesFilter series) const { return seriesCounts[size_t(series)]; }
};

// Every list at once, in one pass over the wallpapers; only the featured
// list is copied, the grid's wallpapers are kept as positions and the rest is
// counted.
Lists compute(const Inputs &inputs, const State &state, const RegionTable &regions);
// The hero's wallpaper of `lists` (computed from `inputs`) in `state`: the
// part of the lists that the carousel's place alone changes.
std::optional<WallpaperItem> activeItemOf(const Lists &lists, const State &state, const Inputs &inputs);

// The hero's carousel: on the classic tab (with classic wallpapers) the
// built-in classic ids found among them, else the first 4; on every other
// tab the catalog's featured ids (or, when it names none, the built-in
// ones) found among the solar wallpapers (or all visible ones when there is
// no solar one), an id named twice taken twice, else the first 5.
QList<WallpaperItem> featuredWallpapers(GalleryFilter filter, const QList<WallpaperItem> &visible,
                                        const std::optional<QStringList> &featuredIDs);

// The first wallpaper with the id in the visible list, else the imports.
std::optional<WallpaperItem> findKnown(const QString &id, const QList<WallpaperItem> &visible,
                                       const QList<WallpaperItem> &imports);

// --- Texts and layout ---------------------------------------------------------------

// A tab button's title ("Solar (12)", "Favorites", ...).
QString tabLabel(GalleryFilter tab, bool isEnglish, int solarCount, int classicCount, int favoriteCount,
                 int importedCount);
// The section title of a tab showing `count` wallpapers.
QString headerTitle(GalleryFilter tab, bool isEnglish, bool hasClassic, int count);
// The grid's columns for a window width: 5 from 1360, 4 from 1040, else 3.
int columns(double windowWidth);

// The toolbar's update offer: "Update v<version> available — click to
// upgrade".
QString updateHelpText(bool isEnglish, const QString &version);
// The toolbar's social button: in English "X" and the maker's X handle with
// one "@", in Chinese "小红书"; its help text names the handle (English) or
// the RedNote account name (Chinese), each with one "@", and leaves a
// handle out that is not configured.
QString socialButtonText(bool isEnglish, const QString &xHandle);
QString socialHelpText(bool isEnglish, const QString &xHandle, const QString &rednoteAccountName);

// --- Dropped files -----------------------------------------------------------------

// The dropped addresses that name regular files of this computer, in their
// order; anything else (web addresses, folders, missing files, devices) is
// left out.
QList<QUrl> droppedFiles(const QList<QUrl> &urls);

} // namespace GalleryRules
