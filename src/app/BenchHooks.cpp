#include "app/BenchHooks.h"

#include "views/components/FirstFrameGate.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/gallery/HeroModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace BenchHooks {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

namespace {

// Runs `then` once `window` has drawn a frame.
void afterFirstFrame(QQuickWindow *window, std::function<void()> then)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection, then] {
        QObject::disconnect(*connection);
        // Out of the render loop's signal first.
        QTimer::singleShot(0, qApp, then);
    });
}

// Prints when the gallery has drawn its first whole screen: the first frame
// after its gate let the grid's cards be made.
void reportWholeFrame(QQuickWindow *gallery)
{
    auto *gate = gallery->findChild<FirstFrameGate *>(QStringLiteral("firstFrameGate"));
    if (!gate) {
        std::fprintf(stderr, "qiro-bench: no first-frame gate in the gallery\n");
        return;
    }
    // Said before any frame: the start is timed to the line below.
    std::fprintf(stderr, "qiro-bench: whole-frame-follows\n");
    std::fflush(stderr);
    auto report = [gallery] {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(gallery, &QQuickWindow::frameSwapped, gallery, [connection] {
            QObject::disconnect(*connection);
            std::fprintf(stderr, "qiro-bench: whole-frame\n");
            std::fflush(stderr);
        });
    };
    if (gate->passed())
        report();
    else
        QObject::connect(gate, &FirstFrameGate::passedChanged, gallery, report, Qt::SingleShotConnection);
}

void startHeartbeat(int durationMs)
{
    auto *beat = new QTimer(qApp);
    beat->setTimerType(Qt::PreciseTimer);
    beat->setInterval(5);
    auto clock = std::make_shared<QElapsedTimer>();
    auto last = std::make_shared<qint64>(0);
    auto longest = std::make_shared<qint64>(0);
    const int reportFrom = qEnvironmentVariableIntValue("QIRO_BENCH_PAUSES");
    clock->start();
    QObject::connect(beat, &QTimer::timeout, beat, [=] {
        const qint64 now = clock->elapsed();
        *longest = std::max(*longest, now - *last);
        // QIRO_BENCH_PAUSES=MS: each pause at least that long, with when it
        // ended (since the heartbeat began, and on the monotonic clock that
        // `perf record -k CLOCK_MONOTONIC` stamps its samples with).
        if (reportFrom > 0 && now - *last >= reportFrom)
            std::fprintf(stderr, "qiro-bench: pause %lld ms ending at %lld ms monotonic %lld ms\n",
                         static_cast<long long>(now - *last), static_cast<long long>(now),
                         static_cast<long long>(clock->msecsSinceReference() + now));
        *last = now;
        if (now >= durationMs) {
            beat->stop();
            std::fprintf(stderr, "qiro-bench: longest-gui-pause-ms %lld\n", static_cast<long long>(*longest));
            std::fflush(stderr);
            beat->deleteLater();
        }
    });
    beat->start();
}

// Opens and closes the three sheets over the gallery, one step at a time:
// each sheet is shown until it has drawn, then closed and destroyed.
class SheetCycler : public QObject
{
public:
    SheetCycler(WindowController &windows, int cycles) : QObject(&windows), m_windows(windows), m_cycles(cycles + 1)
    {
        connect(&windows, &WindowController::closed, this, [this](const QString &id) {
            if (id == m_open)
                QTimer::singleShot(0, this, [this] { settleThenNext(); });
        });
    }

    void next()
    {
        // QIRO_BENCH_SHEETS=rules,settings,social narrows the cycle.
        static const QStringList sheets = [] {
            const QStringList all{WindowController::rulesID, WindowController::settingsID, WindowController::socialID};
            const QStringList asked = qEnvironmentVariable("QIRO_BENCH_SHEETS").split(u',', Qt::SkipEmptyParts);
            QStringList chosen;
            for (const QString &id : all) {
                if (asked.isEmpty() || asked.contains(id))
                    chosen.append(id);
            }
            return chosen.isEmpty() ? all : chosen;
        }();
        const bool measures = m_done == 0 || m_done + 1 == m_cycles;
        if (m_step == sheets.size() && measures && !m_settled) {
            // Memory is read a second after the warm-up and after the last
            // cycle, once the closed windows' clean-up has run.
            m_settled = true;
            QTimer::singleShot(1000, this, [this] { next(); });
            return;
        }
        if (m_step == sheets.size()) {
            m_settled = false;
            m_step = 0;
            ++m_done;
            if (m_done == 1)
                m_before = residentKilobytes();
            if (m_done == m_cycles) {
                std::fprintf(stderr, "qiro-bench: sheet-cycles %d rss-before-kb %ld rss-after-kb %ld\n", m_cycles - 1,
                             m_before, residentKilobytes());
                std::fflush(stderr);
                return;
            }
        }
        m_open = sheets.at(m_step++);
        auto *gallery = qobject_cast<GalleryViewModel *>(m_windows.model(WindowController::galleryID));
        if (!gallery)
            return;
        setShown(gallery, true);
        QQuickWindow *sheet = m_windows.builtWindow(m_open);
        if (!sheet)
            return;
        QPointer<GalleryViewModel> model(gallery);
        afterFirstFrame(sheet, [this, model] {
            if (model)
                setShown(model, false);
        });
    }

private:
    void setShown(GalleryViewModel *gallery, bool shown)
    {
        if (m_open == WindowController::rulesID)
            gallery->setShowAutoRotateSheet(shown);
        else if (m_open == WindowController::settingsID)
            gallery->setShowSettings(shown);
        else
            gallery->setShowSocialSheet(shown);
    }

    // The closed window and model go with the deferred deletes; the next
    // sheet opens once they are gone.
    void settleThenNext()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTimer::singleShot(20, this, [this] { next(); });
    }

    WindowController &m_windows;
    int m_cycles;
    int m_done = 0;
    qsizetype m_step = 0;
    long m_before = 0;
    bool m_settled = false;
    QString m_open;
};

} // namespace

void start(WindowController &windows)
{
    bool ok = false;
    const int cycles = qEnvironmentVariableIntValue("QIRO_BENCH_SHEET_CYCLES", &ok);
    const int heartbeat = qEnvironmentVariableIntValue("QIRO_BENCH_HEARTBEAT");
    QQuickWindow *gallery = windows.builtWindow(WindowController::galleryID);
    if (gallery && qEnvironmentVariableIntValue("QIRO_BENCH_WHOLE_FRAME") > 0)
        reportWholeFrame(gallery);
    if (!gallery || ((!ok || cycles <= 0) && heartbeat <= 0))
        return;
    if (heartbeat > 0)
        startHeartbeat(heartbeat);
    if (ok && cycles > 0) {
        QPointer<WindowController> controller(&windows);
        // QIRO_BENCH_SHEET_SETTLE_MS lets the gallery settle first (its
        // slide show's first pass decodes and keeps the pictures it shows).
        const int settle = std::max(0, qEnvironmentVariableIntValue("QIRO_BENCH_SHEET_SETTLE_MS"));
        // QIRO_BENCH_SHEET_HOLD=1 holds the hero's slide show from then on,
        // as a pointer resting on the picture does, so the memory read before
        // and after the cycles is not that of two moments of the slide show.
        const bool hold = qEnvironmentVariableIntValue("QIRO_BENCH_SHEET_HOLD") > 0;
        afterFirstFrame(gallery, [controller, cycles, settle, hold] {
            QTimer::singleShot(settle, qApp, [controller, cycles, hold] {
                if (!controller)
                    return;
                if (hold) {
                    if (auto *model = qobject_cast<GalleryViewModel *>(controller->model(WindowController::galleryID)))
                        model->hero()->setIsHovered(true);
                }
                (new SheetCycler(*controller, cycles))->next();
            });
        });
    }
}

} // namespace BenchHooks
