#pragma once

#include "core/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

// Runs a piece of work once after a delay, or again and again at an interval,
// on the thread of a context object. The program uses Scheduler::system()
// (QTimers); tests hand a FakeScheduler to the object under test and move
// time on by hand, so a delay of seconds or minutes passes without waiting.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    // Runs `task` once, `delayMs` from now, unless `context` is gone by then.
    virtual void singleShot(int delayMs, QObject *context, std::function<void()> task) = 0;
    // Runs `task` every `intervalMs`, the first time `intervalMs` from now,
    // for as long as `context` exists.
    virtual void repeating(int intervalMs, QObject *context, std::function<void()> task) = 0;

    static Scheduler &system();
};

// Precise QTimers on the context's thread (a repeating one is a child of the
// context).
class TimerScheduler final : public Scheduler
{
public:
    void singleShot(int delayMs, QObject *context, std::function<void()> task) override;
    void repeating(int intervalMs, QObject *context, std::function<void()> task) override;
};

// Waits `delayMs` on the scheduler; ends early when `context` goes.
QCoro::Task<> pauseFor(Scheduler &scheduler, int delayMs, QObject *context);
