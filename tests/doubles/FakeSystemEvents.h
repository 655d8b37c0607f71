#pragma once

#include "platform/SystemEvents.h"

// System events for tests: each fire*() emits its signal at once.
class FakeSystemEvents final : public SystemEvents
{
    Q_OBJECT

public:
    using SystemEvents::SystemEvents;

    void fireDidWake() { Q_EMIT didWake(); }
    void fireActiveDesktopChanged() { Q_EMIT activeDesktopChanged(); }
    void fireDisplayConfigurationChanged() { Q_EMIT displayConfigurationChanged(); }
    void fireWillTerminate() { Q_EMIT willTerminate(); }
    void fireDidBecomeActive() { Q_EMIT didBecomeActive(); }
};
