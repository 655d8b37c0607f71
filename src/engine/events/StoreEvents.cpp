#include "engine/events/StoreEvents.h"

#include "core/Scheduler.h"
#include "platform/Appearance.h"
#include "platform/SiblingNotifications.h"
#include "platform/SystemEvents.h"
#include "services/AnalyticsService.h"

#include <QPointer>

#include <functional>

namespace {

using Store = QPointer<WallpaperManager>;
// A coroutine function (never a coroutine lambda: its captures would go
// with the lambda while the work waits).
using Work = std::function<QCoro::Task<>(Store)>;

// Runs `work` in a later turn of the main thread, unless the store is gone
// by then. The work runs on by itself past its first wait.
void queue(const Store &store, Work work)
{
    if (!store)
        return;
    QMetaObject::invokeMethod(
        store.data(),
        [store, work] {
        if (!store)
            return;
        auto running = work(store);
        Q_UNUSED(running)
        },
        Qt::QueuedConnection);
}

QCoro::Task<> clockTick(Store store)
{
    auto clock = store->evaluateClockSwitchIfNeeded(false);
    co_await clock;
    if (store)
        store->evaluateAutoRotateIfNeeded(false);
}

QCoro::Task<> wake(Store store, AnalyticsService *analytics)
{
    auto clock = store->evaluateClockSwitchIfNeeded(true);
    co_await clock;
    if (!store)
        co_return;
    store->evaluateAutoRotateIfNeeded(true);
    analytics->trackDailyLaunch(rawValue(store->engineMode()));
}

QCoro::Task<> activeDesktopChanged(Store store)
{
    auto sync = store->syncActiveSpaceIfNeeded();
    co_await sync;
}

QCoro::Task<> displaysChanged(Store store)
{
    // The re-synchronisation already sees the new display list.
    store->refreshConnectedScreens();
    auto sync = store->syncActiveSpaceIfNeeded();
    co_await sync;
}

QCoro::Task<> appearanceChanged(Store store)
{
    auto check = store->evaluateAppearanceSwitchIfNeeded();
    co_await check;
}

} // namespace

StoreEvents::StoreEvents(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps)
{}

void StoreEvents::install()
{
    if (m_installed)
        return;
    m_installed = true;
    const Store store(&m_store);
    WallpaperManager *context = &m_store;

    m_deps.scheduler.repeating(kClockIntervalMs, context, [store] { queue(store, clockTick); });
    QObject::connect(&m_deps.systemEvents, &SystemEvents::didWake, context, [store, analytics = &m_deps.analytics] {
        queue(store, [analytics](Store s) { return wake(s, analytics); });
    });
    QObject::connect(&m_deps.systemEvents, &SystemEvents::activeDesktopChanged, context,
                     [store] { queue(store, activeDesktopChanged); });
    QObject::connect(&m_deps.systemEvents, &SystemEvents::displayConfigurationChanged, context,
                     [store] { queue(store, displaysChanged); });
    QObject::connect(&m_deps.appearance, &Appearance::changed, context, [store] { queue(store, appearanceChanged); });
    // Quitting cannot wait for a later turn: the pictures from before a
    // running preview are back before the event loop stops.
    QObject::connect(&m_deps.systemEvents, &SystemEvents::willTerminate, context, [store] {
        if (store)
            store->endDesktopPreviewBeforeQuit();
    });
    // The own-sender test runs at once; the yield itself is queued.
    QObject::connect(&m_deps.siblings, &SiblingNotifications::claimReceived, context,
                     [store](const QString &sender, bool hasSender) {
        if (store)
            store->receiveDesktopClaim(sender, hasSender);
    });
}
