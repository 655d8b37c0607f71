// The gallery grid's scroll: a generated catalog of N wallpapers (default
// 400, each with its own 640x360 JPEG thumbnail) in a gallery window at
// 1140x760, its grid scrolled from top to bottom one step per frame, and a
// plain Flickable of the same height scrolled the same way in the same run.
// Needs a display (run it under xvfb-run).
//
//   bench_grid [--count N] [--step PX] [--scene-graph auto|opengl|software]
//
// Both windows draw with the scene graph the application would choose here
// (auto: QT_QUICK_BACKEND, else the software one where OpenGL is a CPU
// rasteriser), or the one named.
//
// It prints the most cell delegates alive at once against the visible rows
// plus the cache buffer, the slowest and median frame intervals of the
// grid's scroll against the empty scroll's, and where a frame's time goes:
// the GUI thread's processor time from frame to frame and the drawing's.
#include "app/SceneGraphChoice.h"
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "support/StoreDoubles.h"
#include "views/ViewModules.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryViewModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

QIRO_IMPORT_VIEW_MODULES

namespace {

struct ScrollFigures
{
    QList<double> intervalsMs;
    // The GUI thread's processor time from one frame to the next, and the
    // time each frame took to draw, whichever thread drew it.
    QList<double> guiCpuMs;
    QList<double> renderMs;
    int mostCells = 0;
};

qint64 &renderStart()
{
    thread_local qint64 start = 0;
    return start;
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Scrolls the flickable to its end, one step per frame of its window, in an
// event loop of its own, as the application's: the time between frames is
// the window's and the application's, never the bench's (QTest::qWaitFor
// sleeps 10 ms at a time, blind to events, so every frame would wait for it
// and the work queued meanwhile would run in one go). The threaded render
// loop signals frameSwapped from its render thread, so each call comes
// queued to `receiver`; its end takes the calls still queued with it, before
// they could reach this function's finished frame.
ScrollFigures scrollThrough(QQuickWindow *window, QQuickItem *flickable, double step, bool countCells)
{
    QObject receiver;
    ScrollFigures figures;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    qint64 lastCpu = 0;
    QEventLoop loop;
    // Drawing starts and ends on the thread that draws, which may still be
    // in a call when this function returns: the list is shared with it.
    struct Drawn
    {
        QMutex lock;
        QList<double> ms;
    };
    const auto drawn = std::make_shared<Drawn>();
    QObject::connect(
        window, &QQuickWindow::beforeRendering, &receiver, [] { renderStart() = threadCpuNs(); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::afterRendering, &receiver,
        [drawn] {
        const QMutexLocker locker(&drawn->lock);
        drawn->ms.append((threadCpuNs() - renderStart()) / 1e6);
        },
        Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (last >= 0) {
            figures.intervalsMs.append((now - last) / 1e6);
            figures.guiCpuMs.append((cpu - lastCpu) / 1e6);
        }
        last = now;
        lastCpu = cpu;
        if (countCells) {
            int cells = 0;
            const QQuickItem *content = flickable->property("contentItem").value<QQuickItem *>();
            for (const QQuickItem *child : content->childItems())
                cells += child->property("isImportTile").isValid() && child->isVisible() ? 1 : 0;
            figures.mostCells = std::max(figures.mostCells, cells);
        }
        if (flickable->property("atYEnd").toBool()) {
            loop.exit(0);
            return;
        }
        flickable->setProperty("contentY", flickable->property("contentY").toDouble() + step);
        window->update();
    });
    QTimer::singleShot(300000, &loop, [&] { loop.exit(1); });
    window->update();
    lastCpu = threadCpuNs();
    if (loop.exec() != 0)
        std::fprintf(stderr, "bench_grid: the scroll did not reach the end\n");
    QObject::disconnect(window, nullptr, &receiver, nullptr);
    const QMutexLocker locker(&drawn->lock);
    figures.renderMs = drawn->ms;
    return figures;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double slowest(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    int count = 400;
    double step = 24;
    QString sceneGraph = QStringLiteral("auto");
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--count") == 0)
            count = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--step") == 0)
            step = std::max(1.0, atof(argv[i + 1]));
        else if (qstrcmp(argv[i], "--scene-graph") == 0)
            sceneGraph = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (sceneGraph != QLatin1String("auto"))
        Settings().setValue(SceneGraphChoice::settingKey, sceneGraph);
    SceneGraphChoice::apply();

    // The catalog: N solar wallpapers, each with a thumbnail of its own.
    const QString folder = home.filePath(QStringLiteral("catalog"));
    QDir().mkpath(folder + QStringLiteral("/thumbs"));
    WallpaperCatalog document;
    document.version = 3;
    document.updatedAt = QStringLiteral("bench");
    for (int i = 0; i < count; ++i) {
        QImage thumb(640, 360, QImage::Format_RGB32);
        thumb.fill(QColor::fromHsv((i * 37) % 360, 140, 90 + (i * 13) % 120));
        QPainter painter(&thumb);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Sans"), 48));
        painter.drawText(thumb.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        const QString path = QStringLiteral("%1/thumbs/%2.jpg").arg(folder).arg(i);
        thumb.save(path, "JPEG", 85);
        WallpaperItem w;
        w.id = QStringLiteral("bench_%1").arg(i);
        w.vol = QStringLiteral("VOL.%1").arg(i);
        w.title = QStringLiteral("壁纸 %1").arg(i);
        w.titleEn = QStringLiteral("Wallpaper %1").arg(i);
        w.location = QStringLiteral("某地");
        w.mode = WallpaperMode::solar;
        w.stageCount = 3;
        w.thumbURL = QUrl::fromLocalFile(path).toString();
        for (int s = 0; s < 3; ++s)
            w.stages.append(WallpaperStage{s, QStringLiteral("06:00"), 6.0 + 4 * s, QStringLiteral("晨"), QString(),
                                           std::nullopt, std::nullopt, w.thumbURL});
        document.wallpapers.append(w);
    }
    const QString catalogFile = folder + QStringLiteral("/catalog.json");
    QFile file(catalogFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(WallpaperCoding::toJson(document)).toJson());
    file.close();
    Settings().setValue(QStringLiteral("catalogURL"), QUrl::fromLocalFile(catalogFile).toString());

    // The services with the test doubles, the window through its controller.
    StoreDoubles doubles(QDateTime::currentDateTimeUtc());
    AnalyticsService analytics(doubles.clock, nullptr, true);
    CatalogServiceOptions options;
    options.clock = &doubles.clock;
    options.builtInCatalogPath = catalogFile;
    options.isDev = false;
    options.awaitStartLoad = true;
    CatalogService catalog(options);
    WallpaperManager store(doubles.dependencies(analytics));
    UpdateController updates(std::make_unique<FakeUpdater>(), false, std::make_unique<FakeURLOpener>());
    AppLocalization l10n;
    QCoro::waitFor(catalog.refresh(false));

    QQmlEngine engine;
    engine.addImportPath(viewModulesImportPath);
    WindowController windows(engine);
    windows.addWindow(
        WindowController::galleryID, QUrl(QStringLiteral("qrc:/Qiro/Gallery/GalleryWindow.qml")), [&]() -> QObject * {
            return new GalleryViewModel({catalog, store, updates, l10n, analytics, &windows, nullptr, false});
        });
    QQuickWindow *window = windows.present(WindowController::galleryID);
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "bench_grid: no window (is there a display?)\n");
        return 1;
    }
    window->resize(1140, 760);
    QQuickItem *grid = window->findChild<QQuickItem *>(QStringLiteral("grid"));
    QTest::qWait(1500);

    const ScrollFigures ours = scrollThrough(window, grid, step, true);
    const double cellHeight = grid->property("cellHeight").toDouble();
    const int columns = qRound(grid->width() / grid->property("cellWidth").toDouble());
    const double buffer = grid->property("cacheBuffer").toDouble();
    const int expected = columns * int(std::ceil((grid->height() + 2 * buffer) / cellHeight) + 1);
    const double contentHeight = grid->property("contentHeight").toDouble();

    // The same height in a plain Flickable, scrolled the same way.
    QQmlComponent plain(&engine);
    plain.setData(QByteArrayLiteral("import QtQuick\nWindow { width: 1140; height: 760; visible: true\n"
                                    "  property alias flick: flick\n"
                                    "  Flickable { id: flick; anchors.fill: parent; contentHeight: 1 } }"),
                  QUrl());
    std::unique_ptr<QObject> emptyWindow(plain.create());
    auto *empty = qobject_cast<QQuickWindow *>(emptyWindow.get());
    if (!empty || !QTest::qWaitForWindowExposed(empty))
        return 1;
    QQuickItem *flick = empty->property("flick").value<QQuickItem *>();
    flick->setProperty("contentHeight", contentHeight);
    const ScrollFigures reference = scrollThrough(empty, flick, step, false);

    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("scene graph: %s\n", software ? "software" : "OpenGL");
    std::printf("cells %d, scrolled %.0f px in steps of %.0f px\n", count + 1, contentHeight, step);
    std::printf("cell delegates alive at most: %d (visible rows plus the cache buffer: about %d)\n", ours.mostCells,
                expected);
    std::printf("frame interval, grid:  median %.1f ms, slowest %.1f ms (%lld frames)\n", median(ours.intervalsMs),
                slowest(ours.intervalsMs), qint64(ours.intervalsMs.size()));
    std::printf("frame interval, empty: median %.1f ms, slowest %.1f ms (%lld frames)\n", median(reference.intervalsMs),
                slowest(reference.intervalsMs), qint64(reference.intervalsMs.size()));
    // Where a frame's time goes: the GUI thread's work between frames (with
    // the software scene graph's own loop, the drawing too) and the drawing.
    std::printf("GUI thread's processor time per frame, grid: median %.1f ms, most %.1f ms; empty: median %.1f ms, "
                "most %.1f ms\n",
                median(ours.guiCpuMs), slowest(ours.guiCpuMs), median(reference.guiCpuMs), slowest(reference.guiCpuMs));
    std::printf(
        "drawing's processor time per frame, grid: median %.1f ms, most %.1f ms; empty: median %.1f ms, most %.1f ms\n",
        median(ours.renderMs), slowest(ours.renderMs), median(reference.renderMs), slowest(reference.renderMs));
    return 0;
}
