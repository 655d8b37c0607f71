/*
 * Runs delayed and repeated work on Qt timers and builds a coroutine wait on top: pauseFor()
 * schedules a task that finishes a promise and awaits that promise's future.
 */
#include "core/Scheduler.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <memory>

Scheduler &Scheduler::system()
{
    static TimerScheduler scheduler;
    return scheduler;
}

void TimerScheduler::singleShot(int delayMs, QObject *context, std::function<void()> task)
{
    QTimer::singleShot(delayMs, Qt::PreciseTimer, context, std::move(task));
}

void TimerScheduler::repeating(int intervalMs, QObject *context, std::function<void()> task)
{
    auto *timer = new QTimer(context);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, context, std::move(task));
    timer->start();
}

QCoro::Task<> pauseFor(Scheduler &scheduler, int delayMs, QObject *context)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    scheduler.singleShot(delayMs, context, [promise] { promise->finish(); });
    // If the context goes first, the task is dropped with the last reference, and QPromise's
    // destructor cancels and finishes the future; a reference kept here would leave the wait
    // hanging.
    promise.reset(); // only the scheduled work holds it now
    co_await future;
}
