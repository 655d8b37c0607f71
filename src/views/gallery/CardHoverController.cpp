/*
 * Runs a hover as a chain of scheduled calls: enter() starts the delay, wake() makes the card
 * hovered and starts the prefetch, and step() then schedules itself again. No timer is cancelled;
 * each call carries the generation it was started with and returns when m_generation has moved on.
 */
#include "views/gallery/CardHoverController.h"

#include "core/Scheduler.h"

#include <algorithm>

CardHoverController::CardHoverController(Scheduler &scheduler, StageURLs stageURLs, Prefetch prefetch, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_stageURLs(std::move(stageURLs)), m_prefetch(std::move(prefetch))
{}

void CardHoverController::enter(const QString &id)
{
    const quint64 generation = ++m_generation;
    m_pointerID = id;
    // Another card's hover state ends; this one's shows after the delay.
    setHoveredID(QString());
    setStageIndex(0);
    m_scheduler.singleShot(hoverDelayMs, this, [this, generation] { wake(generation); });
}

void CardHoverController::leave(const QString &id)
{
    if (id != m_pointerID)
        return;
    // The stage index stays as it is; the next enter() sets it back to 0.
    ++m_generation;
    m_pointerID.clear();
    setHoveredID(QString());
}

void CardHoverController::forget(const QString &id)
{
    if (id.isEmpty() || (id != m_pointerID && id != m_hoveredID))
        return;
    ++m_generation;
    if (id == m_pointerID)
        m_pointerID.clear();
    if (id == m_hoveredID)
        setHoveredID(QString());
}

void CardHoverController::wake(quint64 generation)
{
    if (generation != m_generation)
        return;
    const QStringList urls = m_stageURLs ? m_stageURLs(m_pointerID) : QStringList();
    // At least 1, so the modulo in step() never divides by zero.
    m_stageCount = std::max(1, int(urls.size()));
    setHoveredID(m_pointerID);
    if (urls.size() < 2)
        return;
    auto running = prefetchThenCycle(this, generation, urls);
    Q_UNUSED(running) // runs on by itself
}

// Static, with a guarded pointer and arguments by value: the controller may be destroyed while the
// prefetch is awaited, and the coroutine then resumes on its own copies.
QCoro::Task<> CardHoverController::prefetchThenCycle(QPointer<CardHoverController> self, quint64 generation,
                                                     QStringList urls)
{
    if (self->m_prefetch) {
        auto prefetching = self->m_prefetch(urls);
        co_await prefetching;
    }
    if (!self || generation != self->m_generation)
        co_return;
    self->m_scheduler.singleShot(stageStepMs, self, [self, generation] {
        if (self)
            self->step(generation);
    });
}

void CardHoverController::step(quint64 generation)
{
    if (generation != m_generation)
        return;
    // With three stages the index runs 0, 1, 2, 0.
    setStageIndex((m_stageIndex + 1) % m_stageCount);
    m_scheduler.singleShot(stageStepMs, this, [this, generation] { step(generation); });
}

void CardHoverController::setHoveredID(const QString &id)
{
    if (id == m_hoveredID)
        return;
    m_hoveredID = id;
    Q_EMIT hoveredIDChanged();
}

void CardHoverController::setStageIndex(int index)
{
    if (index == m_stageIndex)
        return;
    m_stageIndex = index;
    Q_EMIT stageIndexChanged();
}

#include "moc_CardHoverController.cpp"
