// Rotation through the wallpaper store: the manual rotation with its
// messages and sources, the tray's random switch, the weekly plan's and the
// custom album's operations as the store stores them, and the automatic
// rotation's due check with its anchor, rotating flag, failure cool-down,
// on-wake gap and weekly-plan slot (restart included).
//
// Stores are built in a temporary home with real HEIC files, a fake clock
// and scheduler, FakeDesktopPictures, usage events recorded at the request
// and a seeded generator (RecordedStore).
#include "engine/store/StoreKeys.h"
#include "support/FileWriteCounter.h"
#include "support/RecordedStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Monday 15 January 2024, 07:00.
const QDateTime kStart(QDate(2024, 1, 15), QTime(7, 0), QTimeZone::utc());

QDateTime at(int hour, int minute, int dayOffset = 0)
{
    return QDateTime(kStart.date().addDays(dayOffset), QTime(hour, minute), QTimeZone::utc());
}

struct Fixture : RecordedStore
{
    Fixture() : RecordedStore(kStart) {}

    // Rotation on with an anchor (none: no anchor), the schedule and pool
    // given, the set time 08:00, three known wallpapers a, b, c.
    WallpaperManager &rotating(AutoRotateSchedule schedule, std::optional<QDateTime> anchor,
                               AutoRotatePool pool = AutoRotatePool::randomAll)
    {
        WallpaperManager &s = build();
        s.setCurrentCatalog(items({"a", "b", "c"}));
        s.setAutoRotateSchedule(schedule);
        s.setAutoRotatePool(pool);
        s.setAutoRotateEnabled(true);
        s.setLastAutoRotateDate(anchor);
        return s;
    }

    void check(bool isWake = false)
    {
        store->evaluateAutoRotateIfNeeded(isWake);
        settle();
    }
    void rotateNow() { QCoro::waitFor(store->rotateNow()); }
    void applyRandom(const QList<WallpaperItem> &list) { QCoro::waitFor(store->applyRandom(list)); }
    QStringList history() const { return Settings().value(StoreKeys::recentRotatedIDs).toStringList(); }
};

} // namespace

class TestRotationStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- manual rotation and the random switch ---------------------------

    void rotateNowMessagesAndSources()
    {
        Fixture f;
        WallpaperManager &store = f.build();

        // No known wallpaper: nothing at all.
        f.rotateNow();
        QVERIFY(f.toast().isEmpty());
        QVERIFY(f.sources().isEmpty());

        // A pick from the pool, with its message, also with rotation off; the
        // anchor moves and the history is stored.
        store.setCurrentCatalog(f.items({"a", "b", "c"}));
        f.rotateNow();
        const QString first = store.activeWallpaperIDText();
        QVERIFY(QStringList({"a", "b", "c"}).contains(first));
        QCOMPARE(f.toast(), QStringLiteral("Applied wallpaper: Title ") + first);
        QVERIFY(!store.statusToastIsError());
        QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));
        f.clock.advance(60);
        f.rotateNow();
        const QString second = store.activeWallpaperIDText();
        QVERIFY(second != first);
        QCOMPARE(f.history(), QStringList({first, second}));
        QCOMPARE(store.recentRotatedIDs(), f.history());
        QCOMPARE(f.sources(), QStringList({"auto_rotate_manual", "auto_rotate_manual"}));
        QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));

        // The weekly plan without today's wallpaper: the message in the
        // interface language, nothing applied, the anchor kept.
        store.setAutoRotatePool(AutoRotatePool::weeklyPlan);
        const std::optional<QDateTime> anchor = store.lastAutoRotateDate();
        f.clock.advance(60);
        f.rotateNow();
        QCOMPARE(f.toast(), QStringLiteral("No wallpaper assigned for Mon"));
        QVERIFY(store.statusToastIsError()); // a refusal, not a success
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        f.rotateNow();
        QCOMPARE(f.toast(), QStringLiteral("今天（周一）暂未指定排班壁纸"));
        QVERIFY(store.statusToastIsError());
        AppLocalization::shared().setLanguage(AppLanguage::en);
        QCOMPARE(f.sources().size(), 2);
        QCOMPARE(store.lastAutoRotateDate(), anchor);

        // Today's planned wallpaper.
        store.setWeekdayWallpaper(first, RotationWeekday::monday);
        f.rotateNow();
        QCOMPARE(store.activeWallpaperIDText(), first);
        QVERIFY(!store.statusToastIsError());
        QCOMPARE(f.sources().last(), QStringLiteral("auto_rotate_weekly_manual"));
        QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));

        // A failed apply of the wallpaper already on screen is no rotation:
        // its message shows and the anchor stays.
        const std::optional<QDateTime> kept = store.lastAutoRotateDate();
        f.clock.advance(60);
        f.desktopPictures.failOnDisplaySet(1);
        f.rotateNow();
        QVERIFY(f.toast().startsWith(QStringLiteral("Apply failed: ")));
        QCOMPARE(store.activeWallpaperIDText(), first);
        QCOMPARE(store.lastAutoRotateDate(), kept);
    }

    void applyRandom()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        const QList<WallpaperItem> list = f.items({"a", "b", "c", "d"});
        store.setCurrentCatalog(list);
        store.setAutoRotateEnabled(true);

        // Nothing for an empty list.
        f.applyRandom({});
        QVERIFY(f.sources().isEmpty());

        // Favourites only: the two favourites take turns, never the one on
        // screen; the history is not used; the apply moves the anchor.
        store.setFavoriteIDs({"b", "d"});
        store.setShuffleFavoritesOnly(true);
        QString previous;
        for (int i = 0; i < 4; ++i) {
            f.clock.advance(60);
            f.applyRandom(list);
            const QString now = store.activeWallpaperIDText();
            QVERIFY2(now == "b" || now == "d", qPrintable(now));
            QVERIFY(now != previous);
            previous = now;
        }
        QCOMPARE(f.sources(), QStringList(4, QStringLiteral("random")));
        QVERIFY(f.history().isEmpty());
        QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));

        // No favourite in the list: the whole list.
        f.applyRandom(f.items({"a", "c"}));
        QVERIFY(store.activeWallpaperIDText() == "a" || store.activeWallpaperIDText() == "c");
        // Only the wallpaper on screen: applied again.
        const WallpaperItem shown = *store.findKnownWallpaper(store.activeWallpaperIDText());
        f.applyRandom({shown});
        QCOMPARE(f.sources().size(), 6);
        QCOMPARE(store.activeWallpaperIDText(), shown.id);
    }

    // ---- the weekly plan and the custom album ------------------------------

    void weekdayOperationsOnTheStore()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        store.setCurrentCatalog(f.items({"a", "b", "c"}));
        QSignalSpy assigned(&store, &WallpaperManager::weekdayAssignmentsChanged);

        store.setWeekdayWallpaper(QStringLiteral("a"), RotationWeekday::friday);
        store.setWeekdayWallpaper(QStringLiteral("a"), RotationWeekday::monday);
        store.setWeekdayWallpaper(QStringLiteral("gone"), RotationWeekday::sunday);
        store.setWeekdayWallpaper(QString(), RotationWeekday::tuesday); // removes nothing, still assigns
        QCOMPARE(assigned.size(), 4);
        QCOMPARE(store.assignedWeekdays("a"), QList({RotationWeekday::monday, RotationWeekday::friday}));
        QCOMPARE(store.weekdayWallpaperID(RotationWeekday::sunday), std::optional<QString>("gone"));
        QCOMPARE(store.weekdayWallpaper(RotationWeekday::sunday), std::nullopt);
        QCOMPARE(store.weekdayWallpaper(RotationWeekday::monday)->id, QStringLiteral("a"));
        QCOMPARE(store.assignedWeekdayCount(), 2); // the unknown id does not count
        QCOMPARE(Settings().value(StoreKeys::weekdayAssignments).toMap(),
                 QVariantMap({{"2", "a"}, {"6", "a"}, {"1", "gone"}}));
        store.setWeekdayWallpaper(std::nullopt, RotationWeekday::friday);
        QCOMPARE(store.assignedWeekdays("a"), QList({RotationWeekday::monday}));

        // Before the gallery hands its list over, every entry counts.
        store.setCurrentCatalog({});
        QCOMPARE(store.assignedWeekdayCount(), 2);
        store.autoFillEmptyWeekdays(true); // no known wallpaper: nothing
        QCOMPARE(store.weekdayAssignments().size(), 2);

        // Filling: one assignment per filled day (the unknown Sunday is
        // overwritten), the clearing one more; each stored.
        store.setCurrentCatalog(f.items({"a", "b", "c"}));
        assigned.clear();
        FileWriteCounter writes(Settings::filePath());
        store.autoFillEmptyWeekdays(false);
        QCOMPARE(assigned.size(), 6);
        QCOMPARE(writes.count(), 1); // the filled days: one write
        QCOMPARE(store.assignedWeekdayCount(), 7);
        QCOMPARE(store.weekdayWallpaperID(RotationWeekday::monday), std::optional<QString>("a"));
        assigned.clear();
        store.autoFillEmptyWeekdays(true);
        QCOMPARE(assigned.size(), 8);
        QCOMPARE(Settings().value(StoreKeys::weekdayAssignments).toMap().size(), 7);

        store.toggleCustomRotateID("b");
        QCOMPARE(Settings().value(StoreKeys::customRotateIDs).toStringList(), QStringList{"b"});
        store.toggleCustomRotateID("b");
        QVERIFY(store.customRotateIDs().isEmpty());
    }

    // ---- the due check -------------------------------------------------------

    void firstCheckOnlySetsTheAnchor()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        store.setAutoRotateEnabled(true);
        store.setLastAutoRotateDate(std::nullopt);
        f.check(); // nothing known: not even the anchor
        QCOMPARE(store.lastAutoRotateDate(), std::nullopt);

        store.setCurrentCatalog(f.items({"a", "b"}));
        f.check();
        QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));
        QVERIFY(f.sources().isEmpty());
    }

    // A due rotation runs silently, with the rotating flag up while it runs;
    // on success the anchor moves and the history is stored.
    void dueRotationAppliesSilently()
    {
        Fixture f;
        WallpaperManager &store = f.rotating(AutoRotateSchedule::daily, at(7, 59));
        f.clock.set(at(7, 59, 0).addSecs(59));
        f.check();
        QVERIFY(f.sources().isEmpty());

        f.clock.set(at(8, 0));
        store.evaluateAutoRotateIfNeeded(false);
        QVERIFY(store.isAutoRotating());
        const qsizetype calls = f.desktopPictures.calls.size();
        store.evaluateAutoRotateIfNeeded(true); // one rotation at a time
        f.settle();
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);
        QVERIFY(!store.isAutoRotating());
        QCOMPARE(f.sources(), QStringList{"auto_rotate"});
        QVERIFY(f.toast().isEmpty());
        QCOMPARE(store.lastAutoRotateDate(), std::optional(at(8, 0)));
        QCOMPARE(f.history(), QStringList{store.activeWallpaperIDText()});

        // Next due tomorrow at 08:00.
        f.clock.set(at(7, 59, 1));
        f.check();
        QCOMPARE(f.sources().size(), 1);
        f.clock.set(at(8, 0, 1));
        f.check();
        QCOMPARE(f.sources().size(), 2);
    }

    // A failed rotation records its time and keeps the anchor; timer checks
    // wait 300 s, a wake retries at once.
    void failureCooldown_data()
    {
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("isWake");
        QTest::addColumn<bool>("retried");
        QTest::newRow("timer at 299 s") << 299 << false << false;
        QTest::newRow("timer at 300 s") << 300 << false << true;
        QTest::newRow("wake at 10 s") << 10 << true << true;
    }

    void failureCooldown()
    {
        QFETCH(int, after);
        QFETCH(bool, isWake);
        QFETCH(bool, retried);
        Fixture f;
        const QDateTime anchor = kStart.addSecs(-7200);
        WallpaperManager &store = f.rotating(AutoRotateSchedule::customInterval, anchor);
        store.setCustomRotateValue(1);
        f.desktopPictures.failOnDisplaySet(1);
        f.check();
        QCOMPARE(store.lastAutoRotateFailureDate(), std::optional(kStart));
        QCOMPARE(store.lastAutoRotateDate(), std::optional(anchor));
        QVERIFY(!store.isAutoRotating());
        QVERIFY(f.toast().isEmpty());
        QVERIFY(f.sources().isEmpty());

        f.clock.advance(after);
        const qsizetype calls = f.desktopPictures.calls.size();
        f.check(isWake);
        QCOMPARE(f.desktopPictures.calls.size() > calls, retried);
        if (retried) {
            QCOMPARE(store.lastAutoRotateFailureDate(), std::nullopt);
            QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));
        }
    }

    void onWakeGap_data()
    {
        QTest::addColumn<int>("sinceAnchor"); // -1: no anchor
        QTest::addColumn<bool>("isWake");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("wake at 1799 s") << 1799 << true << false;
        QTest::newRow("wake at 1800 s") << 1800 << true << true;
        QTest::newRow("timer at a day") << 86400 << false << false;
        QTest::newRow("wake without anchor") << -1 << true << true;
    }

    void onWakeGap()
    {
        QFETCH(int, sinceAnchor);
        QFETCH(bool, isWake);
        QFETCH(bool, rotates);
        Fixture f;
        WallpaperManager &store = f.rotating(
            AutoRotateSchedule::onWake, sinceAnchor < 0 ? std::nullopt : std::optional(kStart.addSecs(-sinceAnchor)));
        f.check(isWake);
        QCOMPARE(f.sources(), rotates ? QStringList{"auto_rotate"} : QStringList());
        QCOMPARE(store.lastAutoRotateDate() == f.clock.now(), rotates);
    }

    // The weekly plan applies the day's wallpaper once from its time on; a
    // restart later that day does not apply it again; a wallpaper already on
    // screen only marks the day as done.
    void weeklyPlanSlot()
    {
        Fixture f;
        WallpaperManager &store = f.rotating(AutoRotateSchedule::daily, at(9, 0, -1), AutoRotatePool::weeklyPlan);
        store.setWeekdayWallpaper(QStringLiteral("b"), RotationWeekday::monday);
        store.setWeekdayWallpaper(QStringLiteral("c"), RotationWeekday::tuesday);
        store.setActiveWallpaperID(QStringLiteral("a"));

        f.clock.set(at(7, 59));
        f.check();
        QVERIFY(f.sources().isEmpty());
        f.clock.set(at(8, 0));
        f.check();
        QCOMPARE(store.activeWallpaperIDText(), QStringLiteral("b"));
        QCOMPARE(f.sources(), QStringList{"auto_rotate_weekly"});
        QVERIFY(f.history().isEmpty());
        f.clock.set(at(9, 0));
        f.check();
        QCOMPARE(f.sources().size(), 1);

        f.clock.set(at(10, 0));
        WallpaperManager &restarted = f.build();
        restarted.setCurrentCatalog(f.items({"a", "b", "c"}));
        f.check();
        QCOMPARE(f.sources().size(), 1);

        // Tuesday's wallpaper already on screen: the anchor moves, nothing is
        // applied.
        restarted.setActiveWallpaperID(QStringLiteral("c"));
        f.clock.set(at(8, 30, 1));
        f.check();
        QCOMPARE(f.sources().size(), 1);
        QCOMPARE(restarted.lastAutoRotateDate(), std::optional(at(8, 30, 1)));
    }
};

QTEST_MAIN(TestRotationStore)
#include "tst_rotation_store.moc"
