// The wallpaper store's event sources, driven through the doubles: the
// 60-second timer (nothing before its first minute, then the app clock
// before the rotation check), wake (the app clock forced, the rotation check
// as a wake event, then the launch event), display and desktop changes (the
// display list rebuilt before the re-synchronisation), the appearance, and
// handlers that find the store gone. The sibling build's claims are tested
// over a private bus in tst_desktop (siblingClaimsOverTheSessionBus).
//
// Stores are built in a temporary home with real HEIC files, a fake clock
// and scheduler (the timer fires only when the test moves time on),
// FakeDesktopPictures, fake displays, events and appearance (RecordedStore).
#include "engine/events/StoreEvents.h"
#include "support/RecordedStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QList<double> kSolarHours{6.5, 12, 18, 20.5};

struct Fixture : RecordedStore
{
    explicit Fixture(const QDateTime &start, int displays = 1) : RecordedStore(start, displays) {}

    WallpaperItem solar() { return item(QStringLiteral("lake"), WallpaperMode::solar, kSolarHours); }

    void apply(const WallpaperItem &wallpaper)
    {
        QCoro::waitFor(
            store->apply(wallpaper, ApplyMode::dynamic, std::nullopt, QStringLiteral("gallery"), std::nullopt, false));
    }
    QString still(const QString &id, int stage) const
    {
        return store->extractedDir() + QStringLiteral("/%1_stage_%2.jpg").arg(id).arg(stage);
    }

    // What the store did, in order: "clock <stage>" when the stage on show
    // was set, "rotate <id>" when a rotation's apply started, with the launch
    // events sent by then.
    QStringList log;
    int launchesWhenRotating = -1;
    void record()
    {
        QObject::connect(store.get(), &WallpaperManager::currentAppliedStageIndexChanged, store.get(), [this] {
            if (!store->isBusySwitching())
                log << QStringLiteral("clock %1").arg(store->currentAppliedStageIndex().value_or(-1));
        });
        QObject::connect(store.get(), &WallpaperManager::applyingWallpaperIDChanged, store.get(), [this] {
            if (store->applyingWallpaperID() && store->isAutoRotating()) {
                log << QStringLiteral("rotate ") + *store->applyingWallpaperID();
                launchesWhenRotating = int(network.sent(QStringLiteral("app_launch")).size());
            }
        });
    }
    bool rotated() const { return sources().contains(QStringLiteral("auto_rotate")) && !store->isAutoRotating(); }
};

QDateTime monday(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 1, 15), QTime(hour, minute, second), QTimeZone::utc());
}

} // namespace

class TestEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first tick comes a minute after start-up: the app clock switches
    // the stage, then the rotation check rotates; nothing ran before.
    void timerTickRunsClockThenRotation()
    {
        Fixture f(monday(11, 59, 30));
        WallpaperManager &store = f.build();
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem lake = f.solar();
        store.setCurrentCatalog({lake, f.item("a"), f.item("b")});
        f.apply(lake);
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(0));
        store.setRotateHour(12);
        store.setAutoRotateEnabled(true);
        store.setLastAutoRotateDate(monday(13, 0).addDays(-1)); // due at 12:00
        f.record();
        const qsizetype calls = f.desktopPictures.calls.size();

        f.scheduler.advance(StoreEvents::kClockIntervalMs - 1); // 12:00:29.999: both are due
        f.settle();
        QVERIFY(f.log.isEmpty());
        QCOMPARE(f.desktopPictures.calls.size(), calls);

        f.scheduler.advance(1);
        QTRY_VERIFY(f.rotated());
        QCOMPARE(f.log.size(), 2);
        QCOMPARE(f.log[0], QStringLiteral("clock 1"));
        QVERIFY(f.log[1] == "rotate a" || f.log[1] == "rotate b");
        QCOMPARE(f.desktopPictures.calls[calls].file, f.still("lake", 1));
        QVERIFY(f.network.sent(QStringLiteral("app_launch")).isEmpty()); // only wake asks for it

        // The next minute: a check without a due rotation.
        f.scheduler.advance(StoreEvents::kClockIntervalMs);
        f.settle();
        QCOMPARE(f.sources().size(), 2);
    }

    // Wake: the still is set again although its stage has not changed, the
    // on-wake rotation runs, and only then the day's launch event goes out,
    // with the engine.
    void wakeForcesTheClockThenRotatesThenLaunches()
    {
        Fixture f(monday(10, 0));
        WallpaperManager &store = f.build();
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem lake = f.solar();
        store.setCurrentCatalog({lake, f.item("a"), f.item("b")});
        f.apply(lake);
        store.setAutoRotateSchedule(AutoRotateSchedule::onWake);
        store.setAutoRotateEnabled(true);
        store.setLastAutoRotateDate(monday(9, 0));
        f.record();
        const qsizetype calls = f.desktopPictures.calls.size();

        f.systemEvents.fireDidWake();
        QVERIFY(f.log.isEmpty()); // queued for a later turn
        QTRY_VERIFY(f.rotated());
        QCOMPARE(f.log.value(0), QStringLiteral("clock 0"));
        QVERIFY(f.log.value(1).startsWith(QStringLiteral("rotate ")));
        QCOMPARE(f.desktopPictures.calls[calls].file, f.still("lake", 0));
        QCOMPARE(f.launchesWhenRotating, 0);
        const QList<QJsonObject> launches = f.network.sent(QStringLiteral("app_launch"));
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches[0].value(QStringLiteral("engine_mode")).toString(), QStringLiteral("app_clock"));
    }

    // A display change rebuilds the list before the re-synchronisation sets
    // the new display; a desktop change only re-synchronises.
    void displayAndDesktopChanges()
    {
        Fixture f(monday(10, 0));
        WallpaperManager &store = f.build();
        const WallpaperItem a = f.item("a");
        store.setCurrentCatalog({a});
        f.apply(a);
        const QString file = store.localHEICURL(a);
        qsizetype callsWhenListed = -1;
        QObject::connect(&store, &WallpaperManager::connectedScreensChanged, &store,
                         [&] { callsWhenListed = f.desktopPictures.calls.size(); });
        const qsizetype calls = f.desktopPictures.calls.size();

        f.displays.setCount(2);
        f.systemEvents.fireDisplayConfigurationChanged();
        QCOMPARE(store.connectedScreens().size(), 1); // queued
        QTRY_COMPARE(f.shown(2), file);
        QCOMPARE(store.connectedScreens().size(), 2);
        QCOMPARE(callsWhenListed, calls);
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);

        QSignalSpy listed(&store, &WallpaperManager::connectedScreensChanged);
        f.desktopPictures.setShown(QStringLiteral("FAKE-1"), QStringLiteral("/elsewhere.jpg"));
        f.systemEvents.fireActiveDesktopChanged();
        QTRY_COMPARE(f.shown(1), file);
        QCOMPARE(listed.size(), 0);
    }

    // Where the desktop cannot follow light and dark by itself, an
    // appearance change sets the still of the new appearance.
    void appearanceChangeResetsAnAppearanceWallpaper()
    {
        Fixture f(monday(10, 0));
        WallpaperManager &store = f.build();
        const WallpaperItem coast = f.item(QStringLiteral("coast"), WallpaperMode::appearance, {12, 0});
        store.setCurrentCatalog({coast});
        f.apply(coast);
        QCOMPARE(f.shown(1), f.still("coast", 0));
        f.appearance.setDark(true);
        QTRY_COMPARE(f.shown(1), f.still("coast", 1));
        f.appearance.setDark(false);
        QTRY_COMPARE(f.shown(1), f.still("coast", 0));
    }

    // Work queued for a store that is gone by then does nothing, and its
    // timer stops with it.
    void handlersFindTheStoreGone()
    {
        Fixture f(monday(10, 0));
        WallpaperManager &store = f.build();
        store.setCurrentCatalog({f.item("a")});
        store.setAutoRotateSchedule(AutoRotateSchedule::onWake);
        store.setAutoRotateEnabled(true);
        store.setLastAutoRotateDate(std::nullopt);
        f.scheduler.advance(StoreEvents::kClockIntervalMs);
        f.systemEvents.fireDidWake();
        f.systemEvents.fireDisplayConfigurationChanged();
        f.appearance.setDark(true);
        f.store.reset();
        f.settle();
        f.scheduler.advance(StoreEvents::kClockIntervalMs);
        f.settle();
        QVERIFY(f.desktopPictures.calls.isEmpty());
        QVERIFY(f.network.sent(QStringLiteral("app_launch")).isEmpty());
    }
};

QTEST_MAIN(TestEvents)
#include "tst_events.moc"
