#pragma once

#include "core/Scheduler.h"
#include "doubles/FakeClock.h"

#include <QList>
#include <QPointer>

#include <algorithm>

// A scheduler whose time is a FakeClock's. Work falls due at the clock's time
// when it was scheduled plus its delay, and runs only inside advance().
// Repeating work falls due again one interval after each run.
class FakeScheduler final : public Scheduler
{
public:
    explicit FakeScheduler(FakeClock &clock) : m_clock(clock) {}

    void singleShot(int delayMs, QObject *context, std::function<void()> task) override;
    void repeating(int intervalMs, QObject *context, std::function<void()> task) override;

    // Moves the clock `ms` forward. Every piece of work that falls due on the
    // way runs, earliest first (equal times in the order they were
    // scheduled), with the clock set to its due time; work scheduled while
    // advancing runs too when it falls due before the end.
    void advance(qint64 ms);

    // Single shots not run yet (including those whose context is gone);
    // repeating work never ends, so it does not count.
    int pendingCount() const
    {
        return int(
            std::count_if(m_pending.begin(), m_pending.end(), [](const Pending &p) { return p.intervalMs == 0; }));
    }

private:
    struct Pending
    {
        QDateTime due;
        quint64 order = 0;
        QPointer<QObject> context;
        std::function<void()> task;
        // Repeating work: the interval; 0 for a single shot.
        qint64 intervalMs = 0;
    };

    FakeClock &m_clock;
    QList<Pending> m_pending;
    quint64 m_nextOrder = 0;
};
