/*
 * Creates the shared system clock on first use, thread-safely.
 */
#include "core/Clock.h"

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
