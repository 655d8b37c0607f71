#pragma once

#include <QDateTime>
#include <QTimeZone>

// Where every decision that depends on the time of day gets "now" from.
// The program uses Clock::system(); tests hand a FakeClock to the object under
// test so that days, hours and intervals pass without waiting.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current moment, expressed in timeZone().
    virtual QDateTime now() const = 0;
    virtual QTimeZone timeZone() const = 0;

    static Clock &system();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};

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
    QTimeZone m_zone;
    QDateTime m_now;
};
