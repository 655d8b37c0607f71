#include "views/gallery/HeroCarouselController.h"

#include "core/Scheduler.h"
#include "services/DiskImageCache.h"

HeroCarouselController::HeroCarouselController(Host host, Scheduler *scheduler, DiskImageCache *images, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_scheduler(scheduler), m_images(images)
{}

void HeroCarouselController::restart(const QString &key, const QStringList &stageAddresses)
{
    if (key == m_key && m_phase != Phase::idle)
        return;
    m_key = key;
    ++m_generation;
    m_tickCount = 0;
    load(m_generation, Phase::stages, stageAddresses);
}

void HeroCarouselController::stop()
{
    m_key.clear();
    ++m_generation;
    m_tickCount = 0;
    m_phase = Phase::idle;
}

void HeroCarouselController::load(quint64 generation, Phase phase, QStringList addresses)
{
    m_phase = phase;
    if (!m_images || addresses.isEmpty()) {
        loaded(generation, phase);
        return;
    }
    // The cap: whichever ends first moves the run on, the other finds it
    // moved and does nothing.
    if (m_scheduler) {
        m_scheduler->singleShot(kPrefetchCapMs, this, [this, generation, phase] { loaded(generation, phase); });
    }
    auto loading = prefetchThenReport(this, m_images, generation, phase, std::move(addresses));
    Q_UNUSED(loading) // runs on by itself
}

QCoro::Task<> HeroCarouselController::prefetchThenReport(QPointer<HeroCarouselController> self, DiskImageCache *images,
                                                         quint64 generation, Phase phase, QStringList addresses)
{
    // Files only: the hero decodes each at the size it shows. A picture kept
    // at its stored size would serve the hero in its place and stay in memory.
    auto prefetching = images->prefetch(std::move(addresses), false);
    co_await prefetching;
    if (self)
        self->loaded(generation, phase);
}

void HeroCarouselController::loaded(quint64 generation, Phase phase)
{
    if (generation != m_generation || phase != m_phase)
        return;
    if (phase == Phase::stages) {
        const std::optional<QString> next = m_host.lookAhead ? m_host.lookAhead() : std::nullopt;
        load(generation, Phase::lookAhead, next ? QStringList{*next} : QStringList());
        return;
    }
    m_phase = Phase::ticking;
    scheduleTick(generation);
}

void HeroCarouselController::scheduleTick(quint64 generation)
{
    if (!m_scheduler)
        return;
    m_scheduler->singleShot(kTickMs, this, [this, generation] {
        if (generation != m_generation)
            return;
        tick();
        // A featured step restarts the run (a new key) from within the tick.
        if (generation == m_generation)
            scheduleTick(generation);
    });
}

void HeroCarouselController::tick()
{
    if (m_host.isPaused && m_host.isPaused())
        return;
    ++m_tickCount;
    if (m_host.ticked)
        m_host.ticked(m_tickCount);
}

#include "moc_HeroCarouselController.cpp"
