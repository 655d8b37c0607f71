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
