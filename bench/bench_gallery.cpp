// The gallery's recompute against its budget: the lists of 400 wallpapers
// (tabs, featured list, the current tab with its chips and search, the
// counts, the hero's wallpaper) must take under 5 ms, and a search typed
// into the grid's filtered view (400 rows) should stay in the same range.
//
//   bench_gallery [--count N] [--rounds R]
//
// Each line is the median of R rounds (default 200) of one case; the last
// column is the median against the 5 ms budget.
#include "views/components/WallpaperFilterModel.h"
#include "views/components/WallpaperListModel.h"
#include "views/gallery/GalleryRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double kBudgetMs = 5.0;

WallpaperItem wallpaper(int i)
{
    static const QStringList places{"日本 富士", "中国 黄山", "Norway", "Italy", "Chile", "某地"};
    WallpaperItem w;
    w.id = QStringLiteral("vol%1_bench").arg(i);
    w.vol = QStringLiteral("VOL.%1").arg(i);
    w.title = QStringLiteral("标题 %1").arg(i);
    w.titleEn = QStringLiteral("Title %1").arg(i);
    w.location = places[i % places.size()];
    w.stageCount = 6;
    for (int s = 0; s < 6; ++s)
        w.stages.append(WallpaperStage{s, QStringLiteral("06:00"), 6.0 + 2 * s, QStringLiteral("晨"),
                                       QStringLiteral("光"), std::nullopt, std::nullopt, QStringLiteral("p.jpg")});
    if (i % 5 == 0)
        w.mode = WallpaperMode::appearance;
    else if (i % 11 == 0)
        w.series = QStringLiteral("retro_macintosh");
    else
        w.mode = WallpaperMode::solar;
    return w;
}

double medianMs(int rounds, const std::function<void()> &work)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *name, double ms)
{
    std::printf("%-44s %8.3f ms   %5.1f%% of %.0f ms\n", name, ms, 100.0 * ms / kBudgetMs, kBudgetMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&args](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int count = option(QStringLiteral("--count"), 400);
    const int rounds = option(QStringLiteral("--rounds"), 200);

    GalleryRules::Inputs inputs;
    for (int i = 0; i < count; ++i)
        inputs.visible.append(wallpaper(i));
    for (int i = 0; i < count; i += 7)
        inputs.favoriteIDs.insert(inputs.visible[i].id);
    for (int i = 0; i < count; i += 3)
        inputs.cachedIDs.insert(inputs.visible[i].id);
    inputs.featuredIDs = QStringList{inputs.visible[3].id, inputs.visible[8].id, inputs.visible[13].id};
    std::printf("%d wallpapers, median of %d rounds\n", count, rounds);

    const double classify = medianMs(std::max(1, rounds / 10), [&] { (void)GalleryRules::regionsOf(inputs.visible); });
    report("regions of the catalog (once per catalog)", classify);
    const GalleryRules::RegionTable regions = GalleryRules::regionsOf(inputs.visible);

    GalleryRules::State state;
    report("recompute: first tab", medianMs(rounds, [&] { (void)GalleryRules::compute(inputs, state, regions); }));
    state.searchText = QStringLiteral("lake");
    report("recompute: first tab, search \"lake\"",
           medianMs(rounds, [&] { (void)GalleryRules::compute(inputs, state, regions); }));
    state.searchText.clear();
    state.filter = GalleryFilter::favorites;
    state.region = WallpaperRegion::japan;
    report("recompute: favourites, region chip",
           medianMs(rounds, [&] { (void)GalleryRules::compute(inputs, state, regions); }));

    // The grid's filtered view: a search typed and cleared again.
    WallpaperListModel known;
    known.setItems(inputs.visible);
    known.setFavoriteIDs(inputs.favoriteIDs);
    known.setCachedIDs(inputs.cachedIDs);
    WallpaperFilterModel grid;
    grid.setSource(&known);
    bool narrowed = false;
    report("grid view: search typed or cleared", medianMs(rounds, [&] {
               grid.setSearch(narrowed ? QString() : QStringLiteral("Title 1"));
               (void)grid.rowCount(); // a view reads it at once
               narrowed = !narrowed;
           }));
    return 0;
}
