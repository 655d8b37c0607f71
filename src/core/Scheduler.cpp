#include "Scheduler.h"

#include <QTimer>

Scheduler &Scheduler::system()
{
    static TimerScheduler scheduler;
    return scheduler;
}

void TimerScheduler::singleShot(int delayMs, QObject *context, std::function<void()> task)
{
    QTimer::singleShot(delayMs, Qt::PreciseTimer, context, std::move(task));
}
