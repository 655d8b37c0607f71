#pragma once

#include "Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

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

// Waits `delayMs` on the scheduler; ends early when `context` goes.
QCoro::Task<> pauseFor(Scheduler &scheduler, int delayMs, QObject *context);
