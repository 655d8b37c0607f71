// The gallery command: what a freshly opened gallery window shows of a
// catalog and the stored state, by the gallery's own rules.
#include "Tool.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "platform/SystemPlatform.h"
#include "services/CatalogRollouts.h"
#include "services/CatalogService.h"
#include "views/gallery/GalleryRules.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace tool;

namespace {

// The usage error prints this text. The command's help below spells out the same options again, so
// a new option has to be added in both places.
const char *usage =
    "gallery [--catalog FILE] [--tab T] [--region R] [--series S] [--search Q] [--lang en|zh] [--width W]";

// Joins the ids with blanks in list order, as in "a b". An empty list gives a dash, so the printed
// line still has a value after its label.
QString ids(const QList<WallpaperItem> &items)
{
    QStringList list;
    for (const WallpaperItem &item : items)
        list.append(item.id);
    return list.isEmpty() ? QStringLiteral("-") : list.join(QLatin1Char(' '));
}

ToolCommand gallery("gallery",
                    "[--catalog FILE] [--tab T] [--region R] [--series S] [--search Q] [--lang en|zh] [--width W]  "
                    "the tabs, title, featured wallpapers, grid, chips, hero and columns a new gallery window shows",
                    [](const QStringList &input) {
    QStringList args = input;
    const QString catalogFile = takeOption(args, QStringLiteral("--catalog"));
    // The defaults describe a window nobody has touched yet: solar tab, all regions, all series.
    // They pass through the same parsing as given values.
    const QString tabText = takeOption(args, QStringLiteral("--tab"), QStringLiteral("solar"));
    const QString regionText = takeOption(args, QStringLiteral("--region"), QStringLiteral("all"));
    const QString seriesText = takeOption(args, QStringLiteral("--series"), QStringLiteral("all"));
    const QString search = takeOption(args, QStringLiteral("--search"));
    const QString lang = takeOption(args, QStringLiteral("--lang"));
    const QString widthText = takeOption(args, QStringLiteral("--width"), QStringLiteral("1140"));
    // The command has no positional arguments, so anything left once the options are out is a
    // mistake.
    if (!args.isEmpty() || (!lang.isEmpty() && lang != QLatin1String("en") && lang != QLatin1String("zh")))
        return fail(QStringLiteral("usage: ") + QString::fromLatin1(usage));
    // All names and the width are checked before the catalog or the stored state is loaded, so a
    // typing error fails early with its own message.
    const std::optional<GalleryFilter> tab = fromRawValue<GalleryFilter>(tabText);
    if (!tab)
        return fail(QStringLiteral("unknown tab (solar, classic, favorite, imported, cached): ") + tabText);
    const std::optional<WallpaperRegion> region = fromRawValue<WallpaperRegion>(regionText);
    if (!region)
        return fail(QStringLiteral("unknown region: ") + regionText);
    const std::optional<ClassicSeriesFilter> series = fromRawValue<ClassicSeriesFilter>(seriesText);
    if (!series)
        return fail(QStringLiteral("unknown series: ") + seriesText);
    bool ok = false;
    const double width = widthText.toDouble(&ok);
    // Covers both text that is not a number, such as "wide", and a number the column count cannot
    // work with, such as 0 or -5.
    if (!ok || width <= 0)
        return fail(QStringLiteral("the width must be a positive number: ") + widthText);
    const bool isEnglish = lang.isEmpty() ? AppLocalization::isEnglishCurrent() : lang == QLatin1String("en");

    // The catalog after this device's rollouts, as the service shows it.
    const CatalogService service(CatalogServiceOptions::loadedAtOnce());
    // Stays without wallpapers when no file is given and the service has no catalog. That is not
    // an error: the output is then built from the stored state alone.
    GalleryRules::Inputs inputs;
    if (!catalogFile.isEmpty()) {
        QFile file(catalogFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(catalogFile, file.errorString()));
        // The path is made absolute first, because fromLocalFile() turns a relative name into a
        // URL with a relative path.
        const auto decoded = CatalogService::decodeAndResolve(
            file.readAll(), QUrl::fromLocalFile(QFileInfo(catalogFile).absoluteFilePath()));
        if (!decoded)
            return fail(QStringLiteral("not a catalog: %1").arg(decoded.error().description));
        // A catalog from a file is judged with the service's rollout context. This is why the
        // service is built even when --catalog is given.
        const bool classic =
            Rollouts::isFeatureEnabled(Rollouts::classicCollectionKey, true, &*decoded, service.rolloutContext());
        inputs.visible = Rollouts::visibleWallpapers(&*decoded, classic);
        // A catalog without a featured list counts the same as one with an empty list.
        inputs.featuredIDs = decoded->featuredIDs.value_or(QStringList());
    } else if (service.hasCatalog()) {
        // The service has already applied the rollouts to its own catalog, so nothing is filtered
        // again here.
        inputs.visible = service.visibleWallpapers();
        inputs.featuredIDs = service.catalog()->featuredIDs.value_or(QStringList());
    }

    // The stored favourites, imports and cache.
    SystemPlatform platform;
    // Const, since this command only reads the stored state. The platform above it is declared
    // first and so outlives it.
    const WallpaperManager store(WallpaperManager::Dependencies::of(platform));
    inputs.imports = store.importedWallpapers();
    inputs.favoriteIDs = store.favoriteIDs();
    inputs.cachedIDs = store.cachedIDs();

    // A new window: the carousel on at its start, the catalog's first
    // wallpaper selected, then the tab and chips chosen.
    GalleryRules::State state;
    // Region and series are both set whatever the tab is, so an option that does not belong to the
    // chosen tab is accepted without a message.
    state.filter = *tab;
    state.region = *region;
    state.series = *series;
    state.searchText = search;
    // The guard is needed because first() must not be called on an empty list; selectedID then
    // keeps its default.
    if (!inputs.visible.isEmpty())
        state.selectedID = inputs.visible.first().id;
    // All filtering, counting and choosing of the hero happens in this one call. What follows
    // turns the result into text, so a change to the gallery's behaviour belongs in GalleryRules
    // and not here.
    const GalleryRules::Lists lists = GalleryRules::compute(inputs, state, GalleryRules::regionsOf(inputs.visible));

    QStringList tabs;
    for (const GalleryFilter shown : lists.tabs) {
        // lists.tabs decides which tabs appear and in what order. The casts are there because Qt 6
        // list sizes are wider than int.
        tabs.append(GalleryRules::tabLabel(shown, isEnglish, lists.firstTabCount, lists.classicCount,
                                           int(inputs.favoriteIDs.size()), int(inputs.imports.size())));
    }
    QStringList chips;
    // The classic tab has series chips, the imported tab has none and prints a dash, and every
    // other tab has region chips.
    if (*tab == GalleryFilter::classic) {
        // Each case is listed even when its count is 0, in the form label=count.
        for (const ClassicSeriesFilter chip : allCases<ClassicSeriesFilter>())
            chips.append(label(chip, isEnglish) + QLatin1Char('=') + QString::number(lists.seriesCount(chip)));
    } else if (*tab != GalleryFilter::imported) {
        for (const WallpaperRegion chip : allCases<WallpaperRegion>())
            chips.append(label(chip, isEnglish) + QLatin1Char('=') + QString::number(lists.regionCount(chip)));
    }

    // The title gets the number of items left after filtering, so --search and the chips can
    // change it. The hero may be none, as activeItem is optional.
    out() << "tabs: " << tabs.join(QStringLiteral(" | ")) << '\n'
          << "title: " << GalleryRules::headerTitle(*tab, isEnglish, lists.classicCount > 0, int(lists.filtered.size()))
          << '\n'
          << "featured: " << ids(lists.featured) << '\n'
          << "items: " << ids(lists.filtered.toList()) << '\n'
          << "chips: " << (chips.isEmpty() ? QStringLiteral("-") : chips.join(QStringLiteral(" | "))) << '\n'
          << "hero: " << (lists.activeItem ? lists.activeItem->id : QStringLiteral("none")) << '\n'
          << "columns: " << GalleryRules::columns(width) << '\n';
    return 0;
});

} // namespace
