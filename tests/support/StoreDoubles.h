#pragma once

#include "doubles/FakeAppearance.h"
#include "doubles/FakeClock.h"
#include "doubles/FakeDesktopPictures.h"
#include "doubles/FakeDisplays.h"
#include "doubles/FakeImportPanel.h"
#include "doubles/FakeLoginItem.h"
#include "doubles/FakePreviewPanel.h"
#include "doubles/FakeScheduler.h"
#include "doubles/FakeSiblingNotifications.h"
#include "doubles/FakeSystemEvents.h"
#include "engine/WallpaperManager.h"

// The doubles a wallpaper store is built with in tests: a clock and timers
// that move only when told, a login item, displays, system events, an import
// panel, desktop pictures, sibling claims, the appearance and the preview
// panel that the test scripts. A test fixture derives from it, adds
// the real services it needs (analytics against a capture server, a
// downloader against a loopback server...) and builds the store from
// dependencies(), setting the optional members it uses.
struct StoreDoubles
{
    explicit StoreDoubles(const QDateTime &start, int displayCount = 1) : clock(start), displays(displayCount) {}

    // `otherLoginItem` replaces the fake login item (a test of the real
    // one), `otherSiblings` the fake sibling claims (claims over D-Bus).
    WallpaperManager::Dependencies dependencies(AnalyticsService &analytics, LoginItem *otherLoginItem = nullptr,
                                                SiblingNotifications *otherSiblings = nullptr)
    {
        WallpaperManager::Dependencies deps{clock,       scheduler,       otherLoginItem ? *otherLoginItem : loginItem,
                                            analytics,   displays,        systemEvents,
                                            importPanel, desktopPictures, otherSiblings ? *otherSiblings : siblings,
                                            appearance};
        deps.previewPanel = &previewPanel;
        return deps;
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeLoginItem loginItem;
    FakeDisplays displays;
    FakeSystemEvents systemEvents;
    FakeImportPanel importPanel;
    FakeDesktopPictures desktopPictures;
    FakeSiblingNotifications siblings;
    FakeAppearance appearance;
    FakePreviewPanel previewPanel;
};
