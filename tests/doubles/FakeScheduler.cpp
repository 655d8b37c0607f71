/*
 * Keeps work in an unsorted list and picks the earliest on each turn of advance(). Work repeating
 * every 100 ms, advanced by 250, runs at 100 and 200 and stays queued for 300.
 */
#include "doubles/FakeScheduler.h"

#include <algorithm>

void FakeScheduler::singleShot(int delayMs, QObject *context, std::function<void()> task)
{
    m_pending.append({m_clock.now().addMSecs(delayMs), m_nextOrder++, context, std::move(task)});
}

void FakeScheduler::repeating(int intervalMs, QObject *context, std::function<void()> task)
{
    m_pending.append({m_clock.now().addMSecs(intervalMs), m_nextOrder++, context, std::move(task), intervalMs});
}

void FakeScheduler::advance(qint64 ms)
{
    const QDateTime end = m_clock.now().addMSecs(ms);
    for (;;) {
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
        if (next == m_pending.end() || next->due > end)
            break;
        // Taken out before it runs, since the task may schedule more work and invalidate the
        // iterator.
        Pending due = std::move(*next);
        m_pending.erase(next);
        m_clock.set(due.due);
        if (!due.context)
            continue;
        // Queued before the task runs, so it precedes work the task schedules for the same time.
        if (due.intervalMs > 0)
            m_pending.append({due.due.addMSecs(due.intervalMs), m_nextOrder++, due.context, due.task, due.intervalMs});
        due.task();
    }
    m_clock.set(end);
}
