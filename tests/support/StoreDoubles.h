#pragma once

#include "FakeClock.h"
#include "FakeDisplays.h"
#include "FakeImportPanel.h"
#include "FakeLoginItem.h"
#include "FakeScheduler.h"
#include "FakeSystemEvents.h"
#include "WallpaperManager.h"

// The doubles a wallpaper store is built with in tests: a clock and timers
// that move only when told, a login item, displays, system events and an
// import panel that the test scripts. A test fixture derives from it, adds
// the real services it needs (analytics against a capture server, a
// downloader against a loopback server...) and builds the store from
// dependencies(), setting the optional members it uses.
struct StoreDoubles
{
    explicit StoreDoubles(const QDateTime &start, int displayCount = 1) : clock(start), displays(displayCount) {}

    // `otherLoginItem` replaces the fake login item (a test of the real one).
    WallpaperManager::Dependencies dependencies(AnalyticsService &analytics, LoginItem *otherLoginItem = nullptr)
    {
        return WallpaperManager::Dependencies{clock,      scheduler, otherLoginItem ? *otherLoginItem : loginItem,
                                              analytics,  displays,  systemEvents,
                                              importPanel};
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeLoginItem loginItem;
    FakeDisplays displays;
    FakeSystemEvents systemEvents;
    FakeImportPanel importPanel;
};
