// The open gallery against a bare Qt Quick window, both under a virtual X
// display with a throw-away home and the demo catalog, alternating for a
// number of rounds; prints the medians of: CPU (% of one core) over 20 s with
// the slide show running, frames drawn in 10 s with the pointer resting on
// the picture, resident memory, start to first frame, memory growth over 30
// open/close cycles of each sheet, and the longest GUI-thread pause while a
// generated 20,000-wallpaper catalog loads (from a file the catalog address
// names; the heartbeat runs from the start of the event loop).
//
//   bench_window [--rounds 5] [--scene-graph auto|opengl|software]
//                [--display :44] [--app PATH] [--cycles 30]
//                [--sheet-settle 35000] [--sheets-with-slide-show 0|1]
//                [--only start,slideshow,sheets,catalog]
//
// The reference is this program itself started with --reference: a window of
// the gallery's size cross-fading one 1100x410 picture every 2.6 s, pausing
// while the pointer rests on it, as the gallery's hero does. Frames are
// counted from Qt's render-loop timing log; the gallery's sheet cycles and
// GUI-thread heartbeat come from its QIRO_BENCH_* hooks (src/app/BenchHooks.h),
// which the reference answers in the same words. Needs Xvfb and xdotool;
// openbox is used when present. Both run on a session bus of their own, as
// on every desktop (dbus-daemon; without it, on none): without a bus, the
// first program that asks for one has D-Bus try to start one, a fork of the
// whole process that no desktop session pays.

#include "app/BenchHooks.h"
#include "app/SceneGraphChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

const char *const frameLogRule = "qt.scenegraph.time.renderloop.debug=true";

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---------------------------------------------------------------------------
// The reference window.

const char *const referenceQml = R"(
import QtQuick
Window {
    id: window
    width: 1280; height: 800; visible: true; color: "#1c1c1e"
    title: "reference"
    property bool second: false
    Item {
        id: stage
        x: 90; y: 90; width: 1100; height: 410
        Image {
            anchors.fill: parent; source: window.pictureA
            sourceSize: Qt.size(1100, 410); fillMode: Image.PreserveAspectCrop
            opacity: window.second ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 850 } }
        }
        Image {
            anchors.fill: parent; source: window.pictureB
            sourceSize: Qt.size(1100, 410); fillMode: Image.PreserveAspectCrop
            opacity: window.second ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 850 } }
        }
        HoverHandler { id: hover }
    }
    property url pictureA
    property url pictureB
    // Held for the sheet cycles, as the gallery's slide show is.
    property bool held: false
    Timer {
        interval: 2600; repeat: true; running: !hover.hovered && !window.held
        onTriggered: window.second = !window.second
    }
}
)";

const char *const bareSheetQml = R"(
import QtQuick
Window {
    width: 520; height: 400; visible: true; color: "#2c2c2e"
    Text { anchors.centerIn: parent; text: "Sheet"; color: "white"; font.pixelSize: 18 }
}
)";

void afterFrame(QQuickWindow *window, std::function<void()> then)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection, then] {
        QObject::disconnect(*connection);
        QTimer::singleShot(0, qApp, then);
    });
}

int runReference(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    SceneGraphChoice::apply();
    const QString demo = qEnvironmentVariable("QIRO_BENCH_DEMO_DIR");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(referenceQml, QUrl());
    QObject *root = component.createWithInitialProperties(
        {{QStringLiteral("pictureA"),
          QUrl::fromLocalFile(demo + QStringLiteral("/previews/qiro-demo-alpine-lake-2.jpg"))},
         {QStringLiteral("pictureB"),
          QUrl::fromLocalFile(demo + QStringLiteral("/previews/qiro-demo-dune-sea-2.jpg"))}});
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    const int heartbeat = qEnvironmentVariableIntValue("QIRO_BENCH_HEARTBEAT");
    const int cycles = qEnvironmentVariableIntValue("QIRO_BENCH_SHEET_CYCLES");
    QQmlComponent sheetComponent(&engine);
    sheetComponent.setData(bareSheetQml, QUrl());
    // The heartbeat from the start of the event loop, as the gallery's.
    if (heartbeat > 0) {
        auto *beat = new QTimer(&app);
        beat->setTimerType(Qt::PreciseTimer);
        beat->setInterval(5);
        auto clock = std::make_shared<QElapsedTimer>();
        auto last = std::make_shared<qint64>(0), longest = std::make_shared<qint64>(0);
        clock->start();
        QObject::connect(beat, &QTimer::timeout, beat, [=] {
            const qint64 now = clock->elapsed();
            *longest = std::max(*longest, now - *last);
            *last = now;
            if (now >= heartbeat) {
                beat->stop();
                std::fprintf(stderr, "qiro-bench: longest-gui-pause-ms %lld\n", static_cast<long long>(*longest));
                std::fflush(stderr);
            }
        });
        beat->start();
    }
    const int settle = std::max(0, qEnvironmentVariableIntValue("QIRO_BENCH_SHEET_SETTLE_MS"));
    const bool hold = qEnvironmentVariableIntValue("QIRO_BENCH_SHEET_HOLD") > 0;
    afterFrame(window, [&] {
        QTimer::singleShot(settle, qApp, [&] {
            if (cycles > 0 && hold)
                window->setProperty("held", true);
            if (cycles > 0) {
                // One warm-up, then the measured cycles: each sheet drawn once,
                // then closed and destroyed.
                auto done = std::make_shared<int>(0);
                auto before = std::make_shared<long>(0);
                auto step = std::make_shared<std::function<void()>>();
                auto settled = std::make_shared<bool>(false);
                *step = [&, done, before, step, settled] {
                    // Memory is read a second after the warm-up and the last
                    // cycle, as the gallery's hook does.
                    if ((*done == 1 || *done == cycles + 1) && !*settled) {
                        *settled = true;
                        QTimer::singleShot(1000, qApp, [step] { (*step)(); });
                        return;
                    }
                    *settled = false;
                    if (*done == 1)
                        *before = BenchHooks::residentKilobytes();
                    if (*done == cycles + 1) {
                        std::fprintf(stderr, "qiro-bench: sheet-cycles %d rss-before-kb %ld rss-after-kb %ld\n", cycles,
                                     *before, BenchHooks::residentKilobytes());
                        std::fflush(stderr);
                        return;
                    }
                    ++*done;
                    auto *sheet = qobject_cast<QQuickWindow *>(sheetComponent.create());
                    sheet->setTransientParent(window);
                    sheet->setModality(Qt::WindowModal);
                    QPointer<QQuickWindow> guard(sheet);
                    afterFrame(sheet, [guard, step] {
                        if (guard) {
                            guard->close();
                            guard->deleteLater();
                        }
                        QTimer::singleShot(20, qApp, [step] {
                            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                            (*step)();
                        });
                    });
                };
                (*step)();
            }
        });
    });
    return app.exec();
}

// ---------------------------------------------------------------------------
// The driver.

struct Options
{
    int rounds = 5;
    QString sceneGraph = QStringLiteral("auto");
    QString display = QStringLiteral(":44");
    QString app = QStringLiteral(QIRO_APP_PATH);
    int cycles = 30;
    // The sheet cycles start this long after the first frame, once the
    // gallery's slide show has been round its pictures.
    int sheetSettleMs = 35000;
    // --sheets-with-slide-show 1: the slide shows keep running through the
    // sheet cycles.
    bool sheetsWithSlideShow = false;
    // The parts to run: slideshow (CPU, idle frames, memory, start), sheets,
    // catalog; start alone times the first frame only (a launch a round).
    QStringList parts{QStringLiteral("slideshow"), QStringLiteral("sheets"), QStringLiteral("catalog")};
    // The session bus both subjects are given; empty: none.
    QString sessionBus;
};

long ticksPerSecond()
{
    return sysconf(_SC_CLK_TCK);
}

// User + system CPU time of a process in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: state is field 3,
    // utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QString runTool(const QString &program, const QStringList &args, const QString &display)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// One launch of the gallery or the reference, its stderr read line by line.
class Subject
{
public:
    Subject(const Options &options, bool ours, const QString &demoDir, const QProcessEnvironment &extra,
            const QString &settingsJson)
    {
        home.setAutoRemove(true);
        const QString root = home.path();
        for (const char *folder : {"config", "data", "cache", "state", "runtime"})
            QDir(root).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("DISPLAY"), options.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Never the real desktop's bus.
        if (options.sessionBus.isEmpty())
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        else
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), options.sessionBus);
        // The frame log, with any rules the bench was started with.
        const QString rules = qEnvironmentVariable("QT_LOGGING_RULES");
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QString::fromLatin1(frameLogRule) + (rules.isEmpty() ? QString() : QLatin1Char(';') + rules));
        env.insert(QStringLiteral("QIRO_BENCH_DEMO_DIR"), demoDir);
        if (options.sceneGraph == QLatin1String("opengl"))
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
        else if (options.sceneGraph == QLatin1String("software"))
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        else
            env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        // The gallery's first frame comes before its grid's cards: its start
        // counts to the frame that shows them (a build that says so first).
        if (ours)
            env.insert(QStringLiteral("QIRO_BENCH_WHOLE_FRAME"), QStringLiteral("1"));
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        // Nothing reaches the real desktop.
        QDir(root).mkpath(QStringLiteral("config/qiro"));
        for (const char *id : {"com.qiro.wallpaper", "com.qiro.wallpaper.dev"}) {
            QFile file(root + QStringLiteral("/config/qiro/") + QString::fromLatin1(id) + QStringLiteral(".json"));
            if (file.open(QIODevice::WriteOnly))
                file.write(settingsJson.toUtf8());
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] {
            buffer += process.readAllStandardError();
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(end);
                buffer.remove(0, end + 1);
                onLine(line);
            }
        });
        clock.start();
        if (ours)
            process.start(options.app, {QStringLiteral("--window-size"), QStringLiteral("1280x800")});
        else
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--reference")});
        process.waitForStarted();
    }

    ~Subject()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    void onLine(const QByteArray &line)
    {
        // BENCH_WINDOW_LOG=FILE keeps every line the subjects print.
        static const QString logPath = qEnvironmentVariable("BENCH_WINDOW_LOG");
        if (!logPath.isEmpty()) {
            QFile log(logPath);
            if (log.open(QIODevice::Append))
                log.write(QByteArray::number(clock.elapsed()) + ' ' + line + '\n');
        }
        if (line.contains("rame rendered")) {
            ++frames;
            // The threaded render loop logs the frame it skips while the
            // window is not yet exposed as rendered in 0 ms with nothing
            // synced, rendered or swapped: nothing is on screen yet.
            const bool skipped = line.contains("frame rendered in 0ms, sync=0, render=0, swap=0");
            if (firstFrameMs < 0 && !wholeFrameLine && !skipped)
                firstFrameMs = clock.elapsed();
        }
        if (line.startsWith("qiro-bench: whole-frame-follows"))
            wholeFrameLine = true;
        else if (wholeFrameLine && firstFrameMs < 0 && line.startsWith("qiro-bench: whole-frame"))
            firstFrameMs = clock.elapsed();
        if (line.startsWith("qiro-bench: "))
            benchLines.append(QString::fromUtf8(line.mid(12)));
    }

    bool waitFor(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
                return false;
            pump(20);
        }
        return true;
    }

    // The words after `key` in the first hook line that has them.
    std::optional<QStringList> benchLine(const QString &key) const
    {
        for (const QString &line : benchLines) {
            if (line.startsWith(key))
                return line.split(QLatin1Char(' '));
        }
        return std::nullopt;
    }

    // The largest visible window of the process: x, y, width, height.
    std::optional<QRect> windowGeometry(const QString &display)
    {
        const QStringList ids = runTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(process.processId())},
                                        display)
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::optional<QRect> best;
        for (const QString &id : ids) {
            const QString shell =
                runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id},
                        display);
            std::map<QString, int> values;
            for (const QString &line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                values[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1).toInt();
            const QRect rect(values[QStringLiteral("X")], values[QStringLiteral("Y")], values[QStringLiteral("WIDTH")],
                             values[QStringLiteral("HEIGHT")]);
            if (!best || rect.width() * rect.height() > best->width() * best->height())
                best = rect;
        }
        return best;
    }

    QTemporaryDir home;
    QProcess process;
    QElapsedTimer clock;
    QByteArray buffer;
    int frames = 0;
    // Start ends at the first frame, or with the gallery at the frame that
    // shows its first cards.
    qint64 firstFrameMs = -1;
    bool wholeFrameLine = false;
    QStringList benchLines;
};

void movePointer(const QString &display, int x, int y)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y)}, display);
}

// 20,000 wallpapers: the demo catalog's four repeated under new ids.
QByteArray largeCatalog(const QString &demoDir, int count)
{
    QFile file(demoDir + QStringLiteral("/catalog.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject catalog = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray demo = catalog.value(QStringLiteral("wallpapers")).toArray();
    QJsonArray wallpapers;
    for (int i = 0; i < count; ++i) {
        QJsonObject item = demo.at(i % demo.size()).toObject();
        item.insert(QStringLiteral("id"), item.value(QStringLiteral("id")).toString() + QStringLiteral("-%1").arg(i));
        // Short stage texts keep the document near a real catalog's size
        // (about 0.7 KB a wallpaper) and under the service's 20 MB limit.
        QJsonArray stages;
        for (const QJsonValue &value : item.value(QStringLiteral("stages")).toArray()) {
            QJsonObject stage = value.toObject();
            stage.insert(QStringLiteral("desc"), QStringLiteral("%1").arg(i));
            stage.remove(QStringLiteral("descEn"));
            stages.append(stage);
        }
        item.insert(QStringLiteral("stages"), stages);
        wallpapers.append(item);
    }
    catalog.insert(QStringLiteral("wallpapers"), wallpapers);
    catalog.insert(QStringLiteral("updatedAt"), QStringLiteral("2025-06-01T00:00:00Z"));
    QByteArray text = QJsonDocument(catalog).toJson(QJsonDocument::Compact);
    // Addresses relative to the catalog's base, as a served catalog has them.
    const QByteArray base = catalog.value(QStringLiteral("baseURL")).toString().toUtf8();
    for (const char *folder : {"previews/", "thumbs/", "wallpapers/"})
        text.replace('"' + base + folder, '"' + QByteArray(folder));
    return text;
}

struct Figures
{
    QList<double> cpu, slideFrames, idleFrames, rssMb, firstFrameMs, sheetGrowthMb, pauseMs;
};

int runDriver(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            options.rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--scene-graph"))
            options.sceneGraph = args[i + 1];
        else if (args[i] == QLatin1String("--display"))
            options.display = args[i + 1];
        else if (args[i] == QLatin1String("--app"))
            options.app = args[i + 1];
        else if (args[i] == QLatin1String("--sheet-settle"))
            options.sheetSettleMs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--sheets-with-slide-show"))
            options.sheetsWithSlideShow = args[i + 1].toInt() != 0;
        else if (args[i] == QLatin1String("--cycles"))
            options.cycles = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--only"))
            options.parts = args[i + 1].split(QLatin1Char(','));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::fprintf(stderr, "bench_window needs Xvfb and xdotool\n");
        return 1;
    }
    const QString demoDir = QStringLiteral(QIRO_DEMO_DIR);

    // The display, with a window manager when there is one.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {options.display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1200x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    pump(1000);
    if (xvfb.state() != QProcess::Running) {
        std::fprintf(stderr, "Xvfb could not start on %s\n", qPrintable(options.display));
        return 1;
    }
    QProcess wm;
    if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), options.display);
        wm.setProcessEnvironment(env);
        wm.start(QStringLiteral("openbox"), {});
        pump(500);
    }

    // A session bus of the bench's own, shared by both subjects.
    QProcess bus;
    if (!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (bus.waitForStarted() && bus.waitForReadyRead(5000))
            options.sessionBus = QString::fromUtf8(bus.readLine().trimmed());
    }
    if (options.sessionBus.isEmpty())
        std::fprintf(stderr, "bench_window: no dbus-daemon; the subjects run without a session bus\n");

    // The large catalog, a file the catalog address names.
    QTemporaryDir catalogDir;
    const QByteArray catalogBody = largeCatalog(demoDir, 20000);
    const QString catalogPath = catalogDir.filePath(QStringLiteral("catalog.json"));
    {
        QFile file(catalogPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(catalogBody) != catalogBody.size()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(catalogPath));
            return 1;
        }
    }

    const QString quietSettings = QStringLiteral(R"({"config.desktopBackend": "recording"})");
    const QString largeSettings = QStringLiteral(R"({"config.desktopBackend": "recording", "catalogURL": "%1"})")
                                      .arg(QUrl::fromLocalFile(catalogPath).toString());

    std::printf("bench_window: %d rounds, scene graph %s, catalog of 20000 is %.1f MB\n", options.rounds,
                qPrintable(options.sceneGraph), catalogBody.size() / 1e6);
    std::fflush(stdout);
    Figures figures[2];
    for (int round = 0; round < options.rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const bool ours = which == 0;
            const char *name = ours ? "gallery" : "reference";
            Figures &f = figures[which];
            if (options.parts.contains(QLatin1String("start")) && !options.parts.contains(QLatin1String("slideshow"))) {
                movePointer(options.display, 1915, 1195);
                Subject subject(options, ours, demoDir, {}, quietSettings);
                if (subject.waitFor([&] { return subject.firstFrameMs >= 0; }, 30000))
                    f.firstFrameMs.append(subject.firstFrameMs);
                else
                    std::fprintf(stderr, "%s drew no frame\n", name);
                // The rest of the start-up settles before the next launch.
                pump(1500);
            }
            if (options.parts.contains(QLatin1String("slideshow"))) {
                // The slide show with the pointer away, then at rest on the
                // picture.
                movePointer(options.display, 1915, 1195);
                Subject subject(options, ours, demoDir, {}, quietSettings);
                if (!subject.waitFor([&] { return subject.firstFrameMs >= 0; }, 30000)) {
                    std::fprintf(stderr, "%s drew no frame\n", name);
                    continue;
                }
                f.firstFrameMs.append(subject.firstFrameMs);
                pump(4000);
                const qint64 pid = subject.process.processId();
                const qint64 before = cpuTicks(pid);
                const int framesBefore = subject.frames;
                QElapsedTimer measured;
                measured.start();
                pump(20000);
                const qint64 used = cpuTicks(pid) - before;
                f.slideFrames.append(subject.frames - framesBefore);
                f.cpu.append(100.0 * double(used) / double(ticksPerSecond()) / (measured.elapsed() / 1000.0));
                f.rssMb.append(residentKb(pid) / 1024.0);
                if (const std::optional<QRect> window = subject.windowGeometry(options.display)) {
                    movePointer(options.display, window->x() + window->width() / 2, window->y() + 260);
                    pump(1500);
                    const int frames = subject.frames;
                    pump(10000);
                    f.idleFrames.append(subject.frames - frames);
                }
                movePointer(options.display, 1915, 1195);
            }
            if (options.parts.contains(QLatin1String("sheets"))) {
                // The pointer away from the windows: resting on the gallery
                // (the display's centre, where it starts), it hovers a card
                // or the hero again each time a sheet closes, and the card
                // loads its stage picture.
                movePointer(options.display, 1915, 1195);
                QProcessEnvironment extra;
                extra.insert(QStringLiteral("QIRO_BENCH_SHEET_CYCLES"), QString::number(options.cycles));
                extra.insert(QStringLiteral("QIRO_BENCH_SHEET_SETTLE_MS"), QString::number(options.sheetSettleMs));
                // Both slide shows are held while the sheets open and close:
                // a running one holds one or two pictures more or fewer at
                // any moment (a few MB either way), which the two readings
                // would count as the sheets' growth.
                if (!options.sheetsWithSlideShow)
                    extra.insert(QStringLiteral("QIRO_BENCH_SHEET_HOLD"), QStringLiteral("1"));
                Subject subject(options, ours, demoDir, extra, quietSettings);
                subject.waitFor([&] { return subject.benchLine(QStringLiteral("sheet-cycles")).has_value(); }, 600000);
                if (const auto words = subject.benchLine(QStringLiteral("sheet-cycles")))
                    f.sheetGrowthMb.append((words->value(5).toDouble() - words->value(3).toDouble()) / 1024.0);
                else
                    std::fprintf(stderr, "%s: no sheet cycles\n", name);
            }
            if (options.parts.contains(QLatin1String("catalog"))) {
                QProcessEnvironment extra;
                extra.insert(QStringLiteral("QIRO_BENCH_HEARTBEAT"), QStringLiteral("15000"));
                Subject subject(options, ours, demoDir, extra, largeSettings);
                subject.waitFor([&] { return subject.benchLine(QStringLiteral("longest-gui-pause-ms")).has_value(); },
                                60000);
                if (const auto words = subject.benchLine(QStringLiteral("longest-gui-pause-ms")))
                    f.pauseMs.append(words->value(1).toDouble());
                else
                    std::fprintf(stderr, "%s: no heartbeat\n", name);
            }
            std::printf(
                "round %d %-9s cpu %5.1f%% (%4.0f frames)  idle frames %3.0f  rss %6.1f MB  first frame %5.0f ms  "
                "sheets +%5.2f MB  pause %5.0f ms\n",
                round + 1, name, f.cpu.value(round, -1), f.slideFrames.value(round, -1), f.idleFrames.value(round, -1),
                f.rssMb.value(round, -1), f.firstFrameMs.value(round, -1), f.sheetGrowthMb.value(round, -1),
                f.pauseMs.value(round, -1));
            std::fflush(stdout);
        }
    }

    std::printf("\nmedians of %d rounds, scene graph %s          gallery  reference  ratio\n", options.rounds,
                qPrintable(options.sceneGraph));
    const auto row = [](const char *label, const QList<double> &ours, const QList<double> &reference) {
        const double a = median(ours), b = median(reference);
        if (b > 0)
            std::printf("%-44s %9.2f %9.2f %6.2fx\n", label, a, b, a / b);
        else
            std::printf("%-44s %9.2f %9.2f      -\n", label, a, b);
    };
    row("CPU, slide show running, 20 s (% of a core)", figures[0].cpu, figures[1].cpu);
    row("frames drawn in those 20 s", figures[0].slideFrames, figures[1].slideFrames);
    row("frames drawn in 10 s, nothing moving", figures[0].idleFrames, figures[1].idleFrames);
    row("resident memory (MB)", figures[0].rssMb, figures[1].rssMb);
    row("start to first frame (ms)", figures[0].firstFrameMs, figures[1].firstFrameMs);
    row("growth over 30 sheet open/close cycles (MB)", figures[0].sheetGrowthMb, figures[1].sheetGrowthMb);
    row("longest GUI pause, 20,000-wallpaper catalog (ms)", figures[0].pauseMs, figures[1].pauseMs);

    bus.terminate();
    bus.waitForFinished(2000);
    wm.terminate();
    wm.waitForFinished(2000);
    xvfb.terminate();
    xvfb.waitForFinished(2000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--reference") == 0)
            return runReference(argc, argv);
    }
    return runDriver(argc, argv);
}
