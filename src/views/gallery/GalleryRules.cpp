/*
 * Decides what the gallery shows as free functions over values passed in, keeping no state between
 * calls. The tests for one wallpaper come first; compute then applies them to the visible list and
 * the imports, filling counts, tabs, the carousel and the grid's positions. The selection and the
 * hero's item come last, because they read the lists built before them. The later functions turn a
 * tab, its counts, a window width or an account name into texts and layout. Only droppedFiles
 * looks outside its arguments, at the file system.
 */
#include "views/gallery/GalleryRules.h"

#include "engine/desktop/StageRules.h"
#include "models/WallpaperTexts.h"
#include "services/MakerProfile.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace GalleryRules {

// Solar and classic do not exclude each other: a catalog wallpaper of mode solar that also has a
// series answers true to both, is counted in both totals, and is shown on the classic tab, not the
// first.
bool isSolar(const WallpaperItem &item)
{
    return !item.isImported() && StageRules::kindOf(item) == StageRules::WallpaperKind::solar;
}

bool isClassic(const WallpaperItem &item)
{
    return !item.isImported() && (item.mode == WallpaperMode::appearance || item.series.has_value());
}

// The complement of isClassic within the catalog, so each catalog wallpaper lies on exactly one of
// the two tabs and none is lost between them.
bool isOnFirstTab(const WallpaperItem &item)
{
    return !item.isImported() && !isClassic(item);
}

RegionTable regionsOf(const QList<WallpaperItem> &items)
{
    RegionTable regions;
    regions.reserve(items.size());
    for (const WallpaperItem &item : items) {
        // QHash::insert replaces an existing value, so this check is what keeps the first record
        // of a repeated id, the same record findKnown and pickByIDs settle on.
        if (!regions.contains(item.id))
            regions.insert(item.id, WallpaperRegions::classify(item));
    }
    return regions;
}

WallpaperRegion regionOf(const WallpaperItem &item, const RegionTable &regions)
{
    // Answered before the table is read, so an import that shares its id with a catalog wallpaper
    // does not take over that wallpaper's region.
    if (item.isImported())
        return WallpaperRegion::other;
    const auto found = regions.constFind(item.id);
    return found != regions.constEnd() ? *found : WallpaperRegions::classify(item);
}

bool isOnTab(const WallpaperItem &item, GalleryFilter tab, const ItemFlags &flags)
{
    switch (tab) {
    case GalleryFilter::solar:
        return isOnFirstTab(item);
    case GalleryFilter::classic:
        return isClassic(item);
    case GalleryFilter::favorites:
        return flags.isFavorite;
    case GalleryFilter::imported:
        return item.isImported();
    case GalleryFilter::cached:
        return flags.isCached;
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets the
    // compiler warn when a new tab is not handled here.
    return false;
}

bool passesChip(const WallpaperItem &item, GalleryFilter tab, WallpaperRegion region, ClassicSeriesFilter series,
                const ItemFlags &flags)
{
    switch (tab) {
    case GalleryFilter::imported:
        return true;
    case GalleryFilter::classic:
        // An empty optional compares unequal to every value, so a wallpaper that is classic by its
        // mode alone fails each chip but "all".
        return series == ClassicSeriesFilter::all || item.series == rawValue(series);
    case GalleryFilter::solar:
    case GalleryFilter::favorites:
    case GalleryFilter::cached:
        // An import carries the region `other`, so comparing regions alone would let it through
        // the `other` chip; the isImported test keeps it out.
        return region == WallpaperRegion::all || (!item.isImported() && flags.region == region);
    }
    return false;
}

// The text match runs last, only for wallpapers that passed the two cheaper tests. compute repeats
// these three tests in its own loop because it counts between them, so a change to the rule
// belongs in both places.
bool passes(const WallpaperItem &item, GalleryFilter tab, WallpaperRegion region, ClassicSeriesFilter series,
            const QString &searchText, const ItemFlags &flags)
{
    return isOnTab(item, tab, flags) && passesChip(item, tab, region, series, flags)
           && item.matchesSearchQuery(searchText, flags.region);
}

int heroStage(const WallpaperItem &item)
{
    // Without stages, size() - 1 would give -1, hence the separate 0. With 5 stages and a hero
    // index of 7 the result is 4.
    const qint64 last = item.stages.isEmpty() ? 0 : item.stages.size() - 1;
    return int(std::min(item.heroIndex, last));
}

namespace {

// The items of `visible` that `belongs` takes, looked up by the ids of the
// list in its order (an id named twice is taken twice; the first record of
// an id counts); when none is found, the first `fallback` of them.
QList<WallpaperItem> pickByIDs(const QList<WallpaperItem> &visible,
                               const std::function<bool(const WallpaperItem &)> &belongs, const QStringList &ids,
                               qsizetype fallback)
{
    // One pass: the first member of each listed id, and the first members
    // for the fallback.
    const QSet<QString> listed(ids.begin(), ids.end());
    QHash<QString, qsizetype> index;
    QList<qsizetype> members;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (!belongs(visible[i]))
            continue;
        if (members.size() < fallback)
            members.append(i);
        // Ids map to positions, so records are copied only once they are picked.
        if (listed.contains(visible[i].id) && !index.contains(visible[i].id))
            index.insert(visible[i].id, i);
    }
    QList<WallpaperItem> picked;
    for (const QString &id : ids) {
        const auto found = index.constFind(id);
        if (found != index.constEnd())
            picked.append(visible[*found]);
    }
    // A partial match is not topped up: if 2 of 5 listed ids are found, the carousel holds those 2
    // and the fallback stays unused.
    if (picked.isEmpty()) {
        for (qsizetype k = 0; k < std::min(fallback, members.size()); ++k)
            picked.append(visible[members[k]]);
    }
    return picked;
}

} // namespace

QList<WallpaperItem> featuredWallpapers(GalleryFilter filter, const QList<WallpaperItem> &visible,
                                        const std::optional<QStringList> &featuredIDs)
{
    const bool anyClassic = std::any_of(visible.begin(), visible.end(), isClassic);
    if (filter == GalleryFilter::classic && anyClassic)
        return pickByIDs(visible, isClassic, defaultClassicFeaturedIDs, 4);
    const bool anySolar = std::any_of(visible.begin(), visible.end(), isSolar);
    // A list that is present but empty counts as no list. Both branches are const lvalues, so the
    // reference binds without copying.
    const QStringList &ids = featuredIDs && !featuredIDs->isEmpty() ? *featuredIDs : defaultHotFeaturedIDs;
    if (anySolar)
        return pickByIDs(visible, isSolar, ids, 5);
    // Without solar wallpapers every visible one is a candidate, so the result is empty only when
    // the visible list is.
    return pickByIDs(
        visible, [](const WallpaperItem &) { return true; }, ids, 5);
}

// QList shares its data until one side changes it, so holding both lists copies no records, and
// the rows stay valid when the caller later alters its own lists. Each row must lie below the two
// sizes added together.
PassingWallpapers::PassingWallpapers(const QList<WallpaperItem> &visible, const QList<WallpaperItem> &imports,
                                     std::optional<QList<qsizetype>> rows)
    : m_visible(visible), m_imports(imports), m_rows(std::move(rows))
{}

const WallpaperItem &PassingWallpapers::at(qsizetype i) const
{
    const qsizetype row = m_rows ? m_rows->at(i) : i;
    // Rows run on from the visible list into the imports: with 10 visible wallpapers, row 12 is
    // the import at index 2. The reference lives only as long as this object's lists.
    return row < m_visible.size() ? m_visible.at(row) : m_imports.at(row - m_visible.size());
}

QList<WallpaperItem> PassingWallpapers::toList() const
{
    if (!m_rows)
        return joinedWallpapers(m_visible, m_imports);
    QList<WallpaperItem> items;
    items.reserve(m_rows->size());
    for (qsizetype i = 0; i < m_rows->size(); ++i)
        items.append(at(i));
    return items;
}

// The visible list is searched first, so a catalog wallpaper hides an import with the same id.
std::optional<WallpaperItem> findKnown(const QString &id, const QList<WallpaperItem> &visible,
                                       const QList<WallpaperItem> &imports)
{
    for (const QList<WallpaperItem> *list : {&visible, &imports}) {
        for (const WallpaperItem &item : *list) {
            if (item.id == id)
                return item;
        }
    }
    return std::nullopt;
}

std::optional<WallpaperItem> activeItemOf(const Lists &lists, const State &state, const Inputs &inputs)
{
    // The index may outrun a list that has shrunk, so it wraps: 7 among 5 items gives item 2, and
    // a negative index counts as 0.
    if (state.isFeaturedCarouselActive && !lists.featured.isEmpty())
        return lists.featured[std::max(0, state.featuredIndex) % lists.featured.size()];
    if (lists.selected)
        return lists.selected;
    if (!lists.filtered.isEmpty())
        return lists.filtered.constFirst();
    // From here on the grid is empty; the hero still shows something, and nothing is returned only
    // when both input lists are empty.
    if (!inputs.visible.isEmpty())
        return inputs.visible.first();
    if (!inputs.imports.isEmpty())
        return inputs.imports.first();
    return std::nullopt;
}

Lists compute(const Inputs &inputs, const State &state, const RegionTable &regions)
{
    Lists lists;
    for (const WallpaperItem &item : inputs.visible) {
        if (isSolar(item))
            ++lists.solarCount;
        if (isClassic(item)) {
            ++lists.classicCount;
            // A series text that matches no enumerator still counts as classic but gets no slot of
            // its own, so the chips may add up to less than "all". A match with `all` is skipped
            // because that slot is set from classicCount after the loop.
            if (const std::optional<ClassicSeriesFilter> series =
                    item.series ? fromRawValue<ClassicSeriesFilter>(*item.series) : std::nullopt;
                series && *series != ClassicSeriesFilter::all)
                ++lists.seriesCounts[size_t(*series)];
        } else if (isOnFirstTab(item)) {
            ++lists.firstTabCount;
        }
    }
    lists.seriesCounts[size_t(ClassicSeriesFilter::all)] = lists.classicCount;
    for (const GalleryFilter tab : allCases<GalleryFilter>()) {
        if (tab != GalleryFilter::classic || lists.classicCount > 0)
            lists.tabs.append(tab);
    }
    lists.featured = featuredWallpapers(state.filter, inputs.visible, inputs.featuredIDs);

    // The tab's wallpapers, then its chip and the search, kept as positions.
    QList<qsizetype> rows;
    rows.reserve(inputs.visible.size() + inputs.imports.size());
    // Runs on across both lists without a reset, which gives the numbering PassingWallpapers::at
    // expects.
    qsizetype at = 0;
    for (const QList<WallpaperItem> *list : {&inputs.visible, &inputs.imports}) {
        for (const WallpaperItem &item : *list) {
            const ItemFlags flags{inputs.favoriteIDs.contains(item.id), inputs.cachedIDs.contains(item.id),
                                  regionOf(item, regions)};
            const bool onTab = isOnTab(item, state.filter, flags);
            if (onTab) {
                // Counted before chip and search, so the chips' numbers stay put while the user
                // picks among them or types.
                ++lists.baseCount;
                ++lists.regionCounts[size_t(WallpaperRegion::all)];
                // Imports count only under `all`: favourites of 6 catalog wallpapers and 2 imports
                // give 8 there, while the regions add up to 6.
                if (!item.isImported())
                    ++lists.regionCounts[size_t(flags.region)];
            }
            if (onTab && passesChip(item, state.filter, state.region, state.series, flags)
                && item.matchesSearchQuery(state.searchText, flags.region))
                rows.append(at);
            ++at;
        }
    }
    // When every wallpaper passed, the positions would just be 0, 1, 2 and so on, so they are
    // dropped and the lists stand for themselves.
    const bool all = rows.size() == at;
    lists.filtered =
        PassingWallpapers(inputs.visible, inputs.imports, all ? std::nullopt : std::optional(std::move(rows)));

    // Looked up in the full lists, so the selection survives a change of tab, chip or search that
    // hides it from the grid.
    if (state.selectedID)
        lists.selected = findKnown(*state.selectedID, inputs.visible, inputs.imports);
    // Must stay last: it reads the featured, selected and filtered members set above.
    lists.activeItem = activeItemOf(lists, state, inputs);
    return lists;
}

QString tabLabel(GalleryFilter tab, bool isEnglish, int solarCount, int classicCount, int favoriteCount,
                 int importedCount)
{
    auto counted = [isEnglish](const QString &en, const QString &zh, int count) {
        return (isEnglish ? en : zh) + QStringLiteral(" (%1)").arg(count);
    };
    switch (tab) {
    case GalleryFilter::solar:
        // Without classic wallpapers there is nothing to set solar apart from, so the tab is named
        // for everything and carries no count.
        if (classicCount < 1)
            return isEnglish ? QStringLiteral("All") : QStringLiteral("全部");
        return counted(QStringLiteral("Solar"), QStringLiteral("太阳轨迹"), solarCount);
    case GalleryFilter::classic:
        return counted(QStringLiteral("Classic"), QStringLiteral("经典浅深"), classicCount);
    case GalleryFilter::favorites:
        if (favoriteCount < 1)
            return isEnglish ? QStringLiteral("Favorites") : QStringLiteral("收藏");
        return counted(QStringLiteral("Favorites"), QStringLiteral("收藏"), favoriteCount);
    case GalleryFilter::imported:
        if (importedCount < 1)
            return isEnglish ? QStringLiteral("Imported") : QStringLiteral("本地导入");
        return counted(QStringLiteral("Imported"), QStringLiteral("本地导入"), importedCount);
    case GalleryFilter::cached:
        return isEnglish ? QStringLiteral("Downloaded") : QStringLiteral("已下载");
    }
    return {};
}

// Unlike the tab labels, a title shows its count even at 0. The Chinese titles count imports in 张,
// single pictures, and the other tabs in 套, sets.
QString headerTitle(GalleryFilter tab, bool isEnglish, bool hasClassic, int count)
{
    const QString n = QString::number(count);
    switch (tab) {
    case GalleryFilter::solar:
        if (hasClassic)
            return isEnglish ? QStringLiteral("Solar Dynamic Wallpapers (%1)").arg(n)
                             : QStringLiteral("太阳轨迹动态壁纸（%1 套）").arg(n);
        return isEnglish ? QStringLiteral("All Wallpapers (%1)").arg(n)
                         : QStringLiteral("全部壁纸系列（%1 套）").arg(n);
    case GalleryFilter::classic:
        return isEnglish ? QStringLiteral("Classic Light & Dark (%1)").arg(n)
                         : QStringLiteral("经典浅深壁纸（%1 套）").arg(n);
    case GalleryFilter::favorites:
        return isEnglish ? QStringLiteral("Favorites (%1)").arg(n) : QStringLiteral("我的收藏（%1 套）").arg(n);
    case GalleryFilter::imported:
        return isEnglish ? QStringLiteral("Imported Local Wallpapers (%1)").arg(n)
                         : QStringLiteral("本地导入壁纸（%1 张）").arg(n);
    case GalleryFilter::cached:
        return isEnglish ? QStringLiteral("Downloaded Cache (%1)").arg(n)
                         : QStringLiteral("已下载缓存（%1 套）").arg(n);
    }
    return {};
}

int columns(double windowWidth)
{
    if (windowWidth >= 1360)
        return 5;
    return windowWidth >= 1040 ? 4 : 3;
}

// The texts add the "v" themselves, so `version` comes without one: "2.1" reads as "v2.1".
QString updateHelpText(bool isEnglish, const QString &version)
{
    return isEnglish ? QStringLiteral("Update v%1 available — click to upgrade").arg(version)
                     : QStringLiteral("发现新版本 v%1，点击升级").arg(version);
}

QString socialButtonText(bool isEnglish, const QString &xHandle)
{
    if (!isEnglish)
        return QStringLiteral("小红书");
    const QString handle = MakerProfile::atHandle(xHandle);
    return handle.isEmpty() ? QStringLiteral("X") : QStringLiteral("X ") + handle;
}

// Each language reads only its own account name and ignores the other.
QString socialHelpText(bool isEnglish, const QString &xHandle, const QString &rednoteAccountName)
{
    if (isEnglish) {
        const QString handle = MakerProfile::atHandle(xHandle);
        return handle.isEmpty() ? QStringLiteral("Follow on X · Request new wallpapers")
                                : QStringLiteral("Follow %1 on X · Request new wallpapers").arg(handle);
    }
    const QString account = MakerProfile::atHandle(rednoteAccountName);
    return account.isEmpty() ? QStringLiteral("关注小红书 · 许愿新壁纸")
                             : QStringLiteral("关注小红书 %1 · 许愿新壁纸").arg(account);
}

QList<QUrl> droppedFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        // The URL's scheme is tested first, so web addresses never reach the disk. QFileInfo
        // follows symbolic links: a link to a file is kept, a link to a folder is not.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.append(url);
    }
    return files;
}

} // namespace GalleryRules
