#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DiskImageCache;
class Scheduler;

// The hero's slide show. Each time the hero's key changes (its wallpaper's
// id and whether the featured carousel runs) the controller starts a new
// run: it loads the wallpaper's stage pictures into the image cache, then
// the next featured wallpaper's picture, and then ticks every 2.6 s on its
// scheduler. A tick while the host is paused (the hero hovered, a download
// or a desktop preview running) is skipped and not counted; a counted tick
// tells the host how many it has counted in this run, and the host moves the
// stage or the featured wallpaper (HeroRules::afterTick).
//
// Every run has a generation: a prefetch, cap or tick of an older run that
// ends late changes nothing. Each prefetch waits at most kPrefetchCapMs, so a
// host that never answers cannot stop the slide show. The scheduler's work
// belongs to the controller and ends with it (the gallery window closes).
class HeroCarouselController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 2600;
    static constexpr int kPrefetchCapMs = 10000;

    // What the controller asks of the hero.
    struct Host
    {
        // Whether this pass is skipped.
        std::function<bool()> isPaused;
        // A counted tick, the count of this run included.
        std::function<void(int tickCount)> ticked;
        // The picture to load after the stages (none: nothing).
        std::function<std::optional<QString>()> lookAhead;
    };

    // Without a scheduler nothing ticks by itself (tick() does); without an
    // image cache nothing is loaded.
    HeroCarouselController(Host host, Scheduler *scheduler, DiskImageCache *images, QObject *parent = nullptr);

    // The hero's key and its wallpaper's stage pictures: a new key starts a
    // new run; the same key changes nothing.
    void restart(const QString &key, const QStringList &stageAddresses);
    // Ends the run (no hero).
    void stop();

    // One pass of the run: skipped while paused, else counted and handed to
    // the host.
    void tick();

    quint64 generation() const { return m_generation; }
    QString key() const { return m_key; }
    int tickCount() const { return m_tickCount; }
    // The run has loaded its pictures (or given up waiting) and ticks.
    bool isTicking() const { return m_phase == Phase::ticking; }

private:
    enum class Phase { idle, stages, lookAhead, ticking };

    void load(quint64 generation, Phase phase, QStringList addresses);
    void loaded(quint64 generation, Phase phase);
    void scheduleTick(quint64 generation);
    static QCoro::Task<> prefetchThenReport(QPointer<HeroCarouselController> self, DiskImageCache *images,
                                            quint64 generation, Phase phase, QStringList addresses);

    Host m_host;
    Scheduler *m_scheduler = nullptr;
    DiskImageCache *m_images = nullptr;
    QString m_key;
    quint64 m_generation = 0;
    Phase m_phase = Phase::idle;
    int m_tickCount = 0;
};
