/*
 * Keeps one settable time, converted to the clock's zone whenever it is set, so now() and
 * timeZone() agree.
 */
#pragma once

#include "core/Clock.h"

// A clock that only moves when told to.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start, QTimeZone zone = QTimeZone::utc())
        : m_zone(std::move(zone)), m_now(start.toTimeZone(m_zone))
    {}

    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }

    void set(const QDateTime &when) { m_now = when.toTimeZone(m_zone); }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    // Must stay declared before m_now, whose initialiser already converts with it.
    QTimeZone m_zone;
    QDateTime m_now;
};
