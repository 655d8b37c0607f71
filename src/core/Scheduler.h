#pragma once

#include "Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Runs a piece of work once, after a delay, on the thread of a context object.
// The program uses Scheduler::system() (QTimer single shots); tests hand a
// FakeScheduler to the object under test and move time on by hand, so a
// delay of seconds passes without waiting.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    // Runs `task` once, `delayMs` from now, unless `context` is gone by then.
    virtual void singleShot(int delayMs, QObject *context, std::function<void()> task) = 0;

    static Scheduler &system();
};

// Precise QTimer single shots on the context's thread.
class TimerScheduler final : public Scheduler
{
public:
    void singleShot(int delayMs, QObject *context, std::function<void()> task) override;
};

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
