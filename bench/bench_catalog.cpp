// A large catalog: a generated catalog of N wallpapers (default 20,000, four
// stages each) is loaded at start from the cache file and then again by a
// refresh from a local file, with the store, the gallery's and the popover's
// list models following it, as in the application. A timer on the GUI thread
// ticks every 2 ms meanwhile.
//
//   bench_catalog [--count N] [--runs R]
//
// It prints, per run, the longest gap between two ticks (the longest pause of
// the GUI thread; beside it the processor time the GUI thread spent in it,
// which leaves out the time a loaded machine gave to others) at start and at
// the refresh against the 100 ms budget, and
// the heap held per wallpaper by the catalog and the list models together
// (malloc's bytes in use, after against before) against the 5 KB budget,
// with the growth of resident memory beside it; the document's own size per
// wallpaper is printed first.
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/Scheduler.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "support/StoreDoubles.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/tray/PopoverModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The catalog document: N solar wallpapers of a few texts each, their
// addresses relative to the catalog, as a catalog host would serve them
// (compact JSON).
QByteArray generatedCatalog(int count, const QString &updatedAt)
{
    static const char *const labels[] = {"黎明", "正午", "黄昏", "夜晚"};
    static const char *const labelsEn[] = {"Dawn", "Noon", "Dusk", "Night"};
    static const char *const places[] = {"冰岛 · 维克",     "挪威 · 罗弗敦", "中国 · 桂林",
                                         "美国 · 优胜美地", "日本 · 富士山", "新西兰 · 瓦纳卡"};
    WallpaperCatalog document;
    document.version = 3;
    document.updatedAt = updatedAt;
    for (int i = 0; i < count; ++i) {
        WallpaperItem w;
        w.id = QStringLiteral("vol%1_generated_place_%2").arg(i / 100).arg(i);
        w.vol = QStringLiteral("VOL.%1").arg(i);
        w.title = QStringLiteral("壁纸 %1").arg(i);
        w.titleEn = QStringLiteral("Wallpaper %1").arg(i);
        w.location = QString::fromUtf8(places[i % 6]);
        w.mode = WallpaperMode::solar;
        w.heroIndex = 1;
        w.stageCount = 4;
        w.fileSizeBytes = 40'000'000 + i;
        w.heicFileName = w.id + QStringLiteral(".heic");
        w.thumbURL = QStringLiteral("thumbs/%1.jpg").arg(w.id);
        w.heicURL = QStringLiteral("wallpapers/%1.heic").arg(w.id);
        for (int s = 0; s < 4; ++s)
            w.stages.append(WallpaperStage{s, QStringLiteral("%1:00").arg(6 + 5 * s, 2, 10, QLatin1Char('0')),
                                           6.0 + 5 * s, QString::fromUtf8(labels[s]), QString(),
                                           QString::fromLatin1(labelsEn[s]), std::nullopt,
                                           QStringLiteral("previews/%1-%2.jpg").arg(w.id).arg(s)});
        document.wallpapers.append(w);
    }
    return QJsonDocument(WallpaperCoding::toJson(document)).toJson(QJsonDocument::Compact);
}

// Resident memory of the process in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Processor time of this thread in ns.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Pause
{
    double wallMs = 0;
    double cpuMs = 0; // what the GUI thread itself spent of it
};

// The longest gap between two ticks of a 2 ms timer on this thread while
// `start` runs and until `done` holds, then 300 ms more.
Pause longestPause(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 lastCpu = threadCpuNs();
    qint64 longest = 0;
    qint64 longestCpu = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - last > longest) {
            longest = now - last;
            longestCpu = cpu - lastCpu;
        }
        last = now;
        lastCpu = cpu;
    });
    ticker.start();
    QTimer::singleShot(20, start);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30 || !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 settleUntil = waited.elapsed() + 300;
    while (waited.elapsed() < settleUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return {double(longest) / 1e6, double(longestCpu) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    int count = 20000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--count") == 0)
            count = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--runs") == 0)
            runs = std::max(1, atoi(argv[i + 1]));
    }
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    QGuiApplication app(argc, argv);

    // The cache file holds the catalog at start; the refresh reads another
    // version of it from a local file.
    const QString folder = home.filePath(QStringLiteral("catalog"));
    QDir().mkpath(folder);
    const QString catalogFile = folder + QStringLiteral("/catalog.json");
    qint64 documentBytes = 0;
    {
        const QByteArray first = generatedCatalog(count, QStringLiteral("first"));
        documentBytes = first.size();
        AppPaths::ensureFolder(AppPaths::appSupportFolder());
        QFile cache(AppPaths::appSupportFolder() + QStringLiteral("/catalog_cache.json"));
        QFile local(catalogFile);
        if (!cache.open(QIODevice::WriteOnly) || !local.open(QIODevice::WriteOnly))
            return 1;
        cache.write(first);
        local.write(generatedCatalog(count, QStringLiteral("second")));
    }
    Settings().setValue(QStringLiteral("catalogURL"), QUrl::fromLocalFile(catalogFile).toString());

    StoreDoubles doubles(QDateTime::currentDateTimeUtc());
    AnalyticsService analytics(doubles.clock, nullptr, true);
    UpdateController updates(std::make_unique<FakeUpdater>(), false, std::make_unique<FakeURLOpener>());
    FakeURLOpener urls;
    AppLocalization l10n;
    WallpaperManager store(doubles.dependencies(analytics));

    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().split(' ').value(0) : "?";
    std::printf("catalog: %d wallpapers, %.1f MB (%.0f bytes a wallpaper); %d cores, load average %s\n", count,
                documentBytes / 1e6, double(documentBytes) / count, QThread::idealThreadCount(), load.constData());
    for (int run = 0; run < runs; ++run) {
        const qint64 before = heapInUse();
        const qint64 residentBefore = residentBytes();
        std::unique_ptr<CatalogService> catalog;
        std::unique_ptr<GalleryViewModel> gallery;
        std::unique_ptr<PopoverModel> popover;
        const auto listsFull = [&] {
            return gallery && popover && gallery->wallpapers()->rowCount() == count
                   && popover->quickSwitch()->sourceModel()->rowCount() == count;
        };
        // Start: the service loads the cache file; the store and the lists
        // follow the catalog as the application wires them.
        const Pause atStart = longestPause(
            [&] {
            CatalogServiceOptions options;
            options.clock = &doubles.clock;
            options.builtInCatalogPath = catalogFile;
            options.isDev = false;
            catalog = std::make_unique<CatalogService>(options);
            QObject::connect(catalog.get(), &CatalogService::visibleWallpapersChanged, &store,
                             [&] { store.setCurrentCatalog(catalog->visibleWallpapers()); });
            store.setCurrentCatalog(catalog->visibleWallpapers());
            gallery = std::make_unique<GalleryViewModel>(
                GalleryViewModel::Services{*catalog, store, updates, l10n, analytics, nullptr, nullptr, false});
            popover = std::make_unique<PopoverModel>(
                PopoverModel::Services{*catalog, store, updates, l10n, analytics, urls, Scheduler::system()});
            },
            listsFull);
        // Resident memory as the program has it (before the bench trims the
        // heap to count what is in use).
        const qint64 resident = residentBytes() - residentBefore;
        const qint64 held = heapInUse() - before;

        // A refresh that brings a changed document.
        bool refreshed = false;
        const Pause atRefresh = longestPause(
            [&] {
            auto refreshing = [](CatalogService *service, bool *done) -> QCoro::Task<> {
                co_await service->refresh(false);
                *done = true;
            };
            refreshing(catalog.get(), &refreshed);
            },
            [&] { return refreshed && listsFull(); });
        const bool second = catalog->updatedAt() == QLatin1String("second");
        // The catalog shown before is freed on a worker: given a moment.
        QTest::qWait(500);
        const qint64 residentAfterRefresh = residentBytes() - residentBefore;
        const qint64 heldAfterRefresh = heapInUse() - before;

        std::printf("run %d: longest GUI-thread pause at start %.0f ms (%.0f ms of its processor time), at the refresh "
                    "%.0f ms (%.0f ms)%s, budget 100 ms; held a wallpaper after the start %.1f KB, after the refresh "
                    "%.1f KB (budget 5 KB); resident memory grew %.1f KB, %.1f KB a wallpaper\n",
                    run + 1, atStart.wallMs, atStart.cpuMs, atRefresh.wallMs, atRefresh.cpuMs,
                    second ? "" : " (the refresh did not load)", double(held) / count / 1024,
                    double(heldAfterRefresh) / count / 1024, double(resident) / count / 1024,
                    double(residentAfterRefresh) / count / 1024);
        std::fflush(stdout);
        popover.reset();
        gallery.reset();
        store.setCurrentCatalog({});
        catalog.reset();
    }
    return 0;
}
