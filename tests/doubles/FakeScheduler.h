#pragma once

#include "FakeClock.h"
#include "Scheduler.h"

#include <QList>
#include <QPointer>

// A scheduler whose time is a FakeClock's. Work falls due at the clock's time
// when it was scheduled plus its delay, and runs only inside advance().
class FakeScheduler final : public Scheduler
{
public:
    explicit FakeScheduler(FakeClock &clock) : m_clock(clock) {}

    void singleShot(int delayMs, QObject *context, std::function<void()> task) override;

    // Moves the clock `ms` forward. Every piece of work that falls due on the
    // way runs, earliest first (equal times in the order they were
    // scheduled), with the clock set to its due time; work scheduled while
    // advancing runs too when it falls due before the end.
    void advance(qint64 ms);

    // Pieces of work not run yet (including those whose context is gone).
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending
    {
        QDateTime due;
        quint64 order = 0;
        QPointer<QObject> context;
        std::function<void()> task;
    };

    FakeClock &m_clock;
    QList<Pending> m_pending;
    quint64 m_nextOrder = 0;
};
