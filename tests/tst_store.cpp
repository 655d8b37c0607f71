// The wallpaper store's state: initial values, the restore of its settings,
// the change handlers, the status message, favourites and the login item.
// Each test builds the store headless in a temporary home, with a fake clock
// and scheduler, and an analytics client that posts to a loopback capture
// server through a network manager that records each request as it is made.
#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/Scheduler.h"
#include "core/Settings.h"
#include "doubles/FakeDisplays.h"
#include "doubles/FakeImportPanel.h"
#include "doubles/FakeLoginItem.h"
#include "doubles/FakeScheduler.h"
#include "doubles/FakeSystemEvents.h"
#include "engine/WallpaperManager.h"
#include "platform/LoginItem.h"
#include "services/AnalyticsService.h"
#include "support/CaptureServer.h"
#include "support/FileWriteCounter.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The time is in UTC and falls on a whole second, so the dates and stored seconds expected below
// are the same in any time zone and compare exactly as doubles.
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());

// A value as it comes back from the settings file.
QVariant fromJson(const QByteArray &json)
{
    // A JSON document holds an array or an object at its top level, so the bare value is wrapped
    // in brackets and taken out again: 30 is parsed as [30]. A list comes back as a QVariantList
    // of variants, not as a QStringList.
    return QJsonDocument::fromJson("[" + json + "]").array().at(0).toVariant();
}

// Brings a property or a stored setting into JSON, so that restore() can compare both with the
// text in its table. A date becomes whole seconds since the epoch and an invalid date becomes
// null; fractions of a second are lost here, which is why the half-second anchor is checked in
// milliseconds elsewhere.
QJsonValue jsonOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QJsonValue(double(date.toSecsSinceEpoch())) : QJsonValue();
    }
    return QJsonValue::fromVariant(value);
}

// Stays a QJsonValue, unlike fromJson(), so a comparison also tells types apart: the number 3 is
// not equal to the text "3".
QJsonValue jsonText(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

// The title repeats the id, and fields not set here keep their defaults.
WallpaperItem item(const QString &id, const QString &vol)
{
    WallpaperItem w;
    w.id = id;
    w.vol = vol;
    w.title = id;
    return w;
}

// Everything a store needs, in a fresh temporary home.
struct Fixture : StoreDoubles
{
    // Members are destroyed in reverse order, and the base class after them. The store therefore
    // goes first, while the analytics client, the network, the home folder and the inherited clock
    // and scheduler still exist.
    TempHome home;
    // A reference to the inherited double, not a second object: what a test sets here is what a
    // store built without its own login item sees.
    FakeLoginItem &fakeLoginItem = loginItem;
    CaptureServer server;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<WallpaperManager> store;

    // The base gets the start time, so the fake clock reads kStart until a test advances it.
    Fixture() : StoreDoubles(kStart)
    {
        // This runs in the body because it needs the server's address and a home folder that
        // already exists. The seeded keys stay in the settings, so a test cannot expect an empty
        // file.
        seedSettings({{AnalyticsService::endpointKey, server.url("/api/send").toString()},
                      {AnalyticsService::websiteIDKey, "site"},
                      {AnalyticsService::hostnameKey, "app.test"}});
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        // The test runs without a GUI application and so has no screen to ask; a fixed size stands
        // in.
        analytics->setScreenSizeProvider([] { return std::optional<QSize>(QSize(1920, 1080)); });
    }

    // Without an argument the store works on the fake login item. A second call in the same test
    // acts as a restart on the same settings, and it leaves references from the first call
    // dangling.
    WallpaperManager &build(LoginItem *loginItem = nullptr)
    {
        // The old store must be gone before the new one is constructed. With the assignment alone,
        // both would exist for a moment and work on the same settings file.
        store.reset();
        store = std::make_unique<WallpaperManager>(dependencies(*analytics, loginItem));
        return *store;
    }

    // Reads the requests recorded as they were made, so it needs no event loop, unlike a look at
    // what the server received.
    QList<QJsonObject> sent(const QString &name) const { return network.sent(name); }
};

// The expected payload of one rotation event. The switch is sent as the text "1" or "0", and whole
// objects are compared, so an additional field would fail the test as well. The language is "en"
// because init() fixes it.
QJsonObject rotationEvent(const char *enabled, const char *schedule, const char *pool)
{
    return {{"enabled", enabled}, {"schedule", schedule}, {"pool", pool}, {"lang", "en"}};
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and runs a function once per
// row where a _data slot of the same name exists. Tests share no store: each builds its own
// Fixture, so settings, clock and recorded requests start afresh.
class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The language ends up in the analytics events and in the login item message, so it must
        // not depend on the machine that runs the test.
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-US"}; });
    }
    // The provider is set through a static function and would otherwise outlive the test.
    void cleanup() { AppLocalization::setPreferredLanguagesProvider({}); }

    void firstStartHasInitialValuesAndWritesNothing()
    {
        Fixture f;
        // The fixture has already stored the analytics keys, so the check further down compares
        // with this snapshot and not with an empty list.
        const QStringList keysBefore = Settings().keys();
        WallpaperManager &store = f.build();

        // No store key is in the settings at this point, so what follows are the store's own
        // starting values.
        QCOMPARE(store.activeWallpaperID(), std::nullopt);
        QCOMPARE(store.activeApplyMode(), ApplyMode::dynamic);
        QCOMPARE(store.lockedStageIndex(), std::nullopt);
        QCOMPARE(store.engineMode(), SwitchEngineMode::macOSNative);
        QCOMPARE(store.applyToAllScreens(), true);
        QVERIFY(store.favoriteIDs().isEmpty());
        QCOMPARE(store.autoRotateEnabled(), false);
        QCOMPARE(store.autoRotateSchedule(), AutoRotateSchedule::daily);
        QCOMPARE(store.autoRotatePool(), AutoRotatePool::randomAll);
        QVERIFY(store.customRotateIDs().isEmpty());
        QVERIFY(store.weekdayAssignments().isEmpty());
        QVERIFY(store.recentRotatedIDs().isEmpty());
        QCOMPARE(store.rotateHour(), 8);
        QCOMPARE(store.rotateMinute(), 0);
        QCOMPARE(store.customRotateValue(), 6);
        QCOMPARE(store.customRotateUnit(), CustomRotateUnit::hours);
        QCOMPARE(store.shuffleFavoritesOnly(), false);
        QCOMPARE(store.lastAutoRotateDate(), std::nullopt);
        QVERIFY(store.screenAssignments().isEmpty());
        QCOMPARE(store.previewingItem(), std::nullopt);
        QCOMPARE(store.statusToast(), std::nullopt);
        QCOMPARE(store.launchAtLogin(), false);
        QCOMPARE(store.isPreviewing(), false);
        QCOMPARE(store.isBusySwitching(), false);
        QVERIFY(store.didFinishInit());

        // Starting up must not write the defaults back; a key would show up here if it did.
        QCOMPARE(Settings().keys(), keysBefore);
        QVERIFY(f.network.payloads.isEmpty());

        // The folders exist under the data home.
        const QString base = f.home.path() + "/.local/share/" + AppEnvironment::appSupportFolderName();
        QCOMPARE(store.wallpapersDir(), base + "/wallpapers");
        QCOMPARE(store.importsIndexURL(), base + "/imports/imports.json");
        for (const QString &dir : {store.wallpapersDir(), store.extractedDir(), store.importsDir()})
            QVERIFY2(QDir(dir).exists(), qPrintable(dir));
    }

    void restore_data()
    {
        // Two results are needed because the published value and the stored one can differ. An
        // hour of 30 becomes 23 in both places, while the unknown schedule "hourly" is published
        // as "daily" and stays in the file as it was.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");     // JSON, as in the settings file
        QTest::addColumn<QByteArray>("property");   // the published property
        QTest::addColumn<QByteArray>("restored");   // its value after start-up, as JSON
        QTest::addColumn<QByteArray>("afterwards"); // the key's value then; empty: removed

        QTest::newRow("hour above 23") << StoreKeys::rotateHour << QByteArray("30") << QByteArray("rotateHour")
                                       << QByteArray("23") << QByteArray("23");
        QTest::newRow("negative hour") << StoreKeys::rotateHour << QByteArray("-4") << QByteArray("rotateHour")
                                       << QByteArray("0") << QByteArray("0");
        // The fraction is cut off, not rounded: 7.9 gives 7.
        QTest::newRow("fractional hour") << StoreKeys::rotateHour << QByteArray("7.9") << QByteArray("rotateHour")
                                         << QByteArray("7") << QByteArray("7");
        // The leading digits count and the rest is ignored, so "12abc" gives 12.
        QTest::newRow("hour as text") << StoreKeys::rotateHour << QByteArray("\"12abc\"") << QByteArray("rotateHour")
                                      << QByteArray("12") << QByteArray("12");
        // A value that is present but holds no number gives 0, not the initial hour 8, which
        // applies only when the key is absent.
        QTest::newRow("hour holding no number") << StoreKeys::rotateHour << QByteArray("[\"x\"]")
                                                << QByteArray("rotateHour") << QByteArray("0") << QByteArray("0");
        QTest::newRow("minute above 59") << StoreKeys::rotateMinute << QByteArray("75") << QByteArray("rotateMinute")
                                         << QByteArray("59") << QByteArray("59");
        // The custom value is kept within 1 to 99: 0 is raised to 1, and 250 in the next row is
        // lowered to 99.
        QTest::newRow("custom value 0") << StoreKeys::customRotateValue << QByteArray("0")
                                        << QByteArray("customRotateValue") << QByteArray("1") << QByteArray("1");
        QTest::newRow("custom value 250") << StoreKeys::customRotateValue << QByteArray("250")
                                          << QByteArray("customRotateValue") << QByteArray("99") << QByteArray("99");
        QTest::newRow("custom unit") << StoreKeys::customRotateUnit << QByteArray("\"days\"")
                                     << QByteArray("customRotateUnit") << QByteArray("\"days\"")
                                     << QByteArray("\"days\"");
        QTest::newRow("anchor") << StoreKeys::lastAutoRotateDate << QByteArray("1700000000")
                                << QByteArray("lastAutoRotateDate") << QByteArray("1700000000")
                                << QByteArray("1700000000");
        // Zero and negative seconds count as no anchor, yet the stored number is left as it is.
        QTest::newRow("anchor 0") << StoreKeys::lastAutoRotateDate << QByteArray("0")
                                  << QByteArray("lastAutoRotateDate") << QByteArray("null") << QByteArray("0");
        QTest::newRow("negative anchor") << StoreKeys::lastAutoRotateDate << QByteArray("-5")
                                         << QByteArray("lastAutoRotateDate") << QByteArray("null") << QByteArray("-5");
        // 1e300 seconds cannot be held in the 64-bit millisecond count behind a QDateTime, so it
        // has to be turned down before any conversion.
        QTest::newRow("anchor beyond any date")
            << StoreKeys::lastAutoRotateDate << QByteArray("1e300") << QByteArray("lastAutoRotateDate")
            << QByteArray("null") << QByteArray("1e300");
        // A text that names no known case falls back to the initial value. The file is not
        // corrected, here or for the number in the next row.
        QTest::newRow("unknown schedule")
            << StoreKeys::autoRotateSchedule << QByteArray("\"hourly\"") << QByteArray("autoRotateSchedule")
            << QByteArray("\"daily\"") << QByteArray("\"hourly\"");
        QTest::newRow("schedule of another type")
            << StoreKeys::autoRotateSchedule << QByteArray("3") << QByteArray("autoRotateSchedule")
            << QByteArray("\"daily\"") << QByteArray("3");
        QTest::newRow("schedule") << StoreKeys::autoRotateSchedule << QByteArray("\"customInterval\"")
                                  << QByteArray("autoRotateSchedule") << QByteArray("\"customInterval\"")
                                  << QByteArray("\"customInterval\"");
        QTest::newRow("pool") << StoreKeys::autoRotatePool << QByteArray("\"weekly_plan\"")
                              << QByteArray("autoRotatePool") << QByteArray("\"weekly_plan\"")
                              << QByteArray("\"weekly_plan\"");
        QTest::newRow("engine") << StoreKeys::engineMode << QByteArray("\"app_clock\"") << QByteArray("engineMode")
                                << QByteArray("\"app_clock\"") << QByteArray("\"app_clock\"");
        // Names are matched with their exact case, so "App_Clock" is unknown and the initial
        // engine stays.
        QTest::newRow("engine in other case")
            << StoreKeys::engineMode << QByteArray("\"App_Clock\"") << QByteArray("engineMode")
            << QByteArray("\"macos_native\"") << QByteArray("\"App_Clock\"");
        QTest::newRow("locked mode") << StoreKeys::activeApplyMode << QByteArray("\"locked\"")
                                     << QByteArray("activeApplyMode") << QByteArray("\"locked\"")
                                     << QByteArray("\"locked\"");
        // 42 passes through unchanged; code that uses the index cannot rely on it being a valid
        // stage.
        QTest::newRow("locked stage, no range check")
            << StoreKeys::lockedStageIndex << QByteArray("42") << QByteArray("lockedStageIndex") << QByteArray("42")
            << QByteArray("42");
        QTest::newRow("active id") << StoreKeys::activeWallpaperID << QByteArray("\"w1\"")
                                   << QByteArray("activeWallpaperID") << QByteArray("\"w1\"") << QByteArray("\"w1\"");
        // An object has no text form, so the id is published as empty text, not as null, and the
        // key is removed from the file. Other unusable values in this table stay stored.
        QTest::newRow("active id that is no text")
            << StoreKeys::activeWallpaperID << QByteArray("{\"a\":1}") << QByteArray("activeWallpaperID")
            << QByteArray("\"\"") << QByteArray();
        QTest::newRow("all screens off") << StoreKeys::applyToAllScreens << QByteArray("false")
                                         << QByteArray("applyToAllScreens") << QByteArray("false")
                                         << QByteArray("false");
        // The text "NO" is read as false and written back as a real JSON boolean, as the number 2
        // in the next row is written back as true.
        QTest::newRow("all screens as text NO")
            << StoreKeys::applyToAllScreens << QByteArray("\"NO\"") << QByteArray("applyToAllScreens")
            << QByteArray("false") << QByteArray("false");
        QTest::newRow("shuffle as number")
            << StoreKeys::shuffleFavoritesOnly << QByteArray("2") << QByteArray("shuffleFavoritesOnly")
            << QByteArray("true") << QByteArray("true");
        // The ids form a set, so the second "b" disappears. Sorting goes by character code, which
        // puts "B" before "a", and both the property and the file come out in that order.
        QTest::newRow("favourites unsorted with a repeat")
            << StoreKeys::favoriteIDs << QByteArray("[\"b\",\"a\",\"b\",\"B\"]") << QByteArray("favoriteIDs")
            << QByteArray("[\"B\",\"a\",\"b\"]") << QByteArray("[\"B\",\"a\",\"b\"]");
        // One element that is no text voids the whole list: "a" is not kept either, and the stored
        // list stays untouched.
        QTest::newRow("favourites holding a number")
            << StoreKeys::favoriteIDs << QByteArray("[\"a\",1]") << QByteArray("favoriteIDs") << QByteArray("[]")
            << QByteArray("[\"a\",1]");
        QTest::newRow("favourites as text") << StoreKeys::favoriteIDs << QByteArray("\"a\"")
                                            << QByteArray("favoriteIDs") << QByteArray("[]") << QByteArray("\"a\"");
        QTest::newRow("custom album") << StoreKeys::customRotateIDs << QByteArray("[\"z\",\"y\"]")
                                      << QByteArray("customRotateIDs") << QByteArray("[\"y\",\"z\"]")
                                      << QByteArray("[\"y\",\"z\"]");
        // Entries are dropped one by one here: 0 and 8 lie outside the weekdays 1 to 7, "x" and
        // "1.0" are no whole numbers in plain form, and "2" has an empty id. Just "5" is left, and
        // the cleaned plan is written back.
        QTest::newRow("weekly plan cleaned")
            << StoreKeys::weekdayAssignments
            << QByteArray("{\"0\":\"a\",\"8\":\"b\",\"x\":\"c\",\"2\":\"\",\"5\":\"ok\",\"1.0\":\"d\"}")
            << QByteArray("weekdayAssignments") << QByteArray("{\"5\":\"ok\"}") << QByteArray("{\"5\":\"ok\"}");
        // A bad value weighs more than a bad key: the 7 voids the whole plan, including the valid
        // entry for day 3, and the file is left alone.
        QTest::newRow("weekly plan with a value that is no text")
            << StoreKeys::weekdayAssignments << QByteArray("{\"3\":\"a\",\"4\":7}") << QByteArray("weekdayAssignments")
            << QByteArray("{}") << QByteArray("{\"3\":\"a\",\"4\":7}");
        QTest::newRow("weekly plan as array")
            << StoreKeys::weekdayAssignments << QByteArray("[\"a\"]") << QByteArray("weekdayAssignments")
            << QByteArray("{}") << QByteArray("[\"a\"]");
        QTest::newRow("screen assignments")
            << StoreKeys::screenAssignments << QByteArray("{\"DP-1\":\"a\"}") << QByteArray("screenAssignments")
            << QByteArray("{\"DP-1\":\"a\"}") << QByteArray("{\"DP-1\":\"a\"}");
        // Same rule as for the weekly plan: a single value that is no text gives an empty map and
        // leaves the stored one.
        QTest::newRow("screen assignments of another type")
            << StoreKeys::screenAssignments << QByteArray("{\"DP-1\":1}") << QByteArray("screenAssignments")
            << QByteArray("{}") << QByteArray("{\"DP-1\":1}");
    }

    void restore()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, property);
        QFETCH(QByteArray, restored);
        QFETCH(QByteArray, afterwards);

        Fixture f;
        // The key must be in the file before build(), because the store restores its settings
        // while it is constructed.
        seedSettings({{key, fromJson(stored)}});
        WallpaperManager &store = f.build();

        // Reading the property by its name lets one test body serve all rows, whatever the
        // property's type.
        QCOMPARE(jsonOf(store.property(property.constData())), jsonText(restored));
        const Settings settings;
        if (afterwards.isEmpty())
            QVERIFY(!settings.contains(key));
        else
            QCOMPARE(jsonOf(settings.value(key)), jsonText(afterwards));
        // Only the key itself was touched.
        for (const QString &other : StoreKeys::all())
            QCOMPARE(settings.contains(other), other == key && !afterwards.isEmpty());
        // Restored values must not be reported as if the user had just changed them.
        QVERIFY(f.network.payloads.isEmpty());
    }

    // Restoring writes the normalised values back in one write, and a file
    // already in normal form is not written at all.
    void startUpWritesTheSettingsAtMostOnce()
    {
        Fixture f;
        // Several of these values need correction at once, such as hour 30 to 23, minute -4 to 0
        // and the list into sorted order. Writing them one by one would push the count below above
        // 1.
        seedSettings({{StoreKeys::activeWallpaperID, 7},
                      {StoreKeys::favoriteIDs, QStringList{"z", "a"}},
                      {StoreKeys::rotateHour, 30},
                      {StoreKeys::rotateMinute, -4},
                      {StoreKeys::customRotateValue, 250},
                      {StoreKeys::weekdayAssignments, QVariantMap{{"1", "sun"}, {"9", "x"}}},
                      {StoreKeys::autoRotateEnabled, true}});
        // Created after the seeding, so that the seeding's own write is not counted.
        FileWriteCounter writes(Settings::filePath());
        f.build();
        QCOMPARE(writes.count(), 1);
        const Settings settings;
        QCOMPARE(settings.value(StoreKeys::rotateHour), QVariant(23));
        QCOMPARE(settings.value(StoreKeys::rotateMinute), QVariant(0));
        QCOMPARE(settings.value(StoreKeys::favoriteIDs).toStringList(), QStringList({"a", "z"}));

        // The count runs on over both starts, so a total still at 1 means that the second start
        // wrote nothing.
        f.build();
        QCOMPARE(writes.count(), 1);
    }

    void restoreKeepsRecentRotationsAsStored()
    {
        // Unlike the favourites, this list keeps its order and its repeats: "c", "a", "c" is
        // neither sorted nor reduced.
        Fixture f;
        seedSettings({{StoreKeys::recentRotatedIDs, fromJson("[\"c\",\"a\",\"c\"]")}});
        QCOMPARE(f.build().recentRotatedIDs(), QStringList({"c", "a", "c"}));
        QCOMPARE(Settings().value(StoreKeys::recentRotatedIDs).toStringList(), QStringList({"c", "a", "c"}));
    }

    void restoreLeavesTheAnchorAndSendsNothing()
    {
        {
            // The half second survives the restore: 1700000000.5 s becomes 1700000000500 ms. The
            // inner block ends this fixture and its temporary home before the next one starts.
            Fixture f;
            seedSettings({{StoreKeys::autoRotateEnabled, true}, {StoreKeys::lastAutoRotateDate, 1700000000.5}});
            WallpaperManager &store = f.build();
            QVERIFY(store.autoRotateEnabled());
            QCOMPARE(store.lastAutoRotateDate()->toMSecsSinceEpoch(), 1700000000500LL);
            QVERIFY(f.network.payloads.isEmpty());
        }
        {
            Fixture f;
            // Rotation is on but has no anchor. Restoring does not start the schedule by setting
            // one; that is left to the setter, as rotationSwitchOnWithoutAnchorSetsOne() shows.
            seedSettings({{StoreKeys::autoRotateEnabled, true}});
            WallpaperManager &store = f.build();
            QVERIFY(store.autoRotateEnabled());
            QCOMPARE(store.lastAutoRotateDate(), std::nullopt);
            QVERIFY(!Settings().contains(StoreKeys::lastAutoRotateDate));
            QVERIFY(f.network.payloads.isEmpty());
        }
    }

    void rotationSwitchAfterStartUp()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        // Collects the events anew at each call, so the checks below see the running total.
        const auto events = [&] { return f.sent("app_autorotate_config"); };

        // On: the schedule restarts now, and one event.
        store.setAutoRotateEnabled(true);
        // With the clock at kStart, switching on makes that moment the anchor, and the settings
        // hold it as seconds since the epoch.
        QCOMPARE(store.lastAutoRotateDate(), kStart);
        QCOMPARE(Settings().value(StoreKeys::lastAutoRotateDate).toDouble(), double(kStart.toSecsSinceEpoch()));
        QCOMPARE(events(), QList<QJsonObject>({rotationEvent("1", "daily", "all")}));

        // On again with an anchor: the anchor stays, one more event.
        f.clock.advance(3600);
        // The hour that has passed makes a wrong restart visible: the anchor would then be kStart
        // plus 3600 s.
        store.setAutoRotateEnabled(true);
        QCOMPARE(store.lastAutoRotateDate(), kStart);
        QCOMPARE(events().size(), 2);

        // Off: the anchor stays.
        store.setAutoRotateEnabled(false);
        QCOMPARE(store.lastAutoRotateDate(), kStart);
        QCOMPARE(events().last(), rotationEvent("0", "daily", "all"));

        // The same schedule again still sends; so does a pool.
        store.setAutoRotateSchedule(AutoRotateSchedule::daily);
        store.setAutoRotatePool(AutoRotatePool::favorites);
        // On, on again, off, schedule and pool make five events, although two of these calls
        // assigned a value that was already set.
        QCOMPARE(events().size(), 5);
        QCOMPARE(events().last(), rotationEvent("0", "daily", "favorites"));

        // On again after off: restarted from the new now.
        store.setAutoRotateEnabled(true);
        // An anchor was still present from before, so it is the change from off to on that
        // replaces it.
        QCOMPARE(store.lastAutoRotateDate(), kStart.addSecs(3600));

        // The events reached the collector.
        QTRY_COMPARE(f.server.requests.size(), 6);
    }

    void rotationSwitchOnWithoutAnchorSetsOne()
    {
        Fixture f;
        // Rotation is already on after the restore, so the setter below changes nothing about the
        // switch itself. A missing anchor alone is enough to make it set one.
        seedSettings({{StoreKeys::autoRotateEnabled, true}});
        WallpaperManager &store = f.build();
        // The minute tells the moment of the setter call apart from the moment the store was
        // built.
        f.clock.advance(60);
        store.setAutoRotateEnabled(true); // already on, but no anchor yet
        QCOMPARE(store.lastAutoRotateDate(), kStart.addSecs(60));
    }

    void everyAssignmentIsAnnouncedAndWritten()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        QSignalSpy hour(&store, &WallpaperManager::rotateHourChanged);
        QSignalSpy engine(&store, &WallpaperManager::engineModeChanged);
        QSignalSpy favorites(&store, &WallpaperManager::favoriteIDsChanged);

        // These three values equal the ones the store already holds. One signal each shows that
        // setters do not skip an equal value, so a handler must not take a signal as proof of a
        // change.
        store.setRotateHour(8);
        store.setEngineMode(SwitchEngineMode::macOSNative);
        store.setFavoriteIDs({});
        QCOMPARE(hour.size(), 1);
        QCOMPARE(engine.size(), 1);
        QCOMPARE(favorites.size(), 1);
        // This one object also shows what the store writes later in the test, so it need not be
        // created again.
        const Settings settings;
        QCOMPARE(settings.value(StoreKeys::rotateHour), QVariant(8));
        QCOMPARE(settings.string(StoreKeys::engineMode), QString("macos_native"));
        QCOMPARE(settings.value(StoreKeys::favoriteIDs).toStringList(), QStringList());

        // Clearing an optional removes its key.
        store.setActiveWallpaperID(QString("w"));
        store.setLockedStageIndex(2);
        store.setLastAutoRotateDate(kStart);
        // Makes sure the key was really written, so that its absence further down means that it
        // was removed.
        QVERIFY(settings.contains(StoreKeys::activeWallpaperID));
        store.setActiveWallpaperID(std::nullopt);
        store.setLockedStageIndex(std::nullopt);
        store.setLastAutoRotateDate(std::nullopt);
        QVERIFY(!settings.contains(StoreKeys::activeWallpaperID));
        QVERIFY(!settings.contains(StoreKeys::lockedStageIndex));
        QVERIFY(!settings.contains(StoreKeys::lastAutoRotateDate));

        // The weekly plan is written with weekday numbers as keys.
        store.setWeekdayAssignments({{RotationWeekday::sunday, "s"}, {RotationWeekday::monday, "m"}});
        // Sunday is 1 and Monday is 2, written as text because JSON object keys are text.
        QCOMPARE(settings.value(StoreKeys::weekdayAssignments).toMap(), QVariantMap({{"1", "s"}, {"2", "m"}}));
        // None of the setters used in this test reports to analytics, unlike those for the
        // rotation switch, schedule and pool.
        QVERIFY(f.network.payloads.isEmpty());
    }

    void customValueOutOfRangeIsPublishedThenClamped()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        QList<int> published;
        // The value is read inside the signal, which captures the passing one; a check after the
        // call would see just the final value.
        connect(&store, &WallpaperManager::customRotateValueChanged, this,
                [&] { published.append(store.customRotateValue()); });
        store.setCustomRotateValue(0);
        // The signal comes twice for one call: first with 0 as assigned, then with the corrected
        // 1. Listeners must therefore cope with a value outside 1 to 99 for a moment, while the
        // settings end up with the corrected one.
        QCOMPARE(published, QList<int>({0, 1}));
        QCOMPARE(Settings().value(StoreKeys::customRotateValue), QVariant(1));
        published.clear();
        store.setCustomRotateValue(120);
        QCOMPARE(published, QList<int>({120, 99}));
        QCOMPARE(Settings().value(StoreKeys::customRotateValue), QVariant(99));
    }

    void favouritesAreWrittenSortedAndSendEvents()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        // "b" is added before "a", so the order in the file can come only from sorting.
        store.toggleFavorite(item("b", "VOL.2"));
        store.toggleFavorite(item("a", "VOL.1"));
        QCOMPARE(Settings().value(StoreKeys::favoriteIDs).toStringList(), QStringList({"a", "b"}));
        // The second toggle of the same id takes it out again and sends "remove" instead of "add".
        store.toggleFavorite(item("a", "VOL.1"));
        QCOMPARE(store.favoriteIDs(), QSet<QString>({"b"}));
        QCOMPARE(Settings().value(StoreKeys::favoriteIDs).toStringList(), QStringList({"b"}));

        const auto event = [](const char *id, const char *vol, const char *action) {
            return QJsonObject{{"wallpaper_id", id}, {"vol", vol}, {"action", action}, {"lang", "en"}};
        };
        QCOMPARE(f.sent("app_wallpaper_favorite"),
                 QList<QJsonObject>(
                     {event("b", "VOL.2", "add"), event("a", "VOL.1", "add"), event("a", "VOL.1", "remove")}));
        // The requests are recorded at once but travel over a real loopback connection, so this
        // check runs the event loop until they have arrived.
        QTRY_COMPARE(f.server.requests.size(), 3);
    }

    void toastClearsOnlyItsOwnText()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        QSignalSpy changed(&store, &WallpaperManager::statusToastChanged);

        // A different text 1 s later: the first clearing finds it replaced.
        store.showToast("one");
        // "one" is due to be cleared at 3200 ms and "two", shown at 1000 ms, at 4200 ms. The steps
        // stop at 3200, 4199 and 4200 to catch both sides of the limit.
        f.scheduler.advance(1000);
        store.showToast("two");
        f.scheduler.advance(2200); // 3.2 s after "one"
        QCOMPARE(store.statusToast(), QString("two"));
        f.scheduler.advance(999);
        QCOMPARE(store.statusToast(), QString("two"));
        f.scheduler.advance(1); // 3.2 s after "two"
        QCOMPARE(store.statusToast(), std::nullopt);
        // Showing "one", showing "two" and the one effective clearing make three signals; the
        // clearing that found another text sent none.
        QCOMPARE(changed.size(), 3);

        // The same text twice 1 s apart: cleared 3.2 s after the first.
        store.showToast("same");
        // A clearing recognises its message by the text alone, so the first one, due 3200 ms after
        // the first call, also removes the repeat: 1000 + 2199 is 1 ms short of it.
        f.scheduler.advance(1000);
        store.showToast("same");
        f.scheduler.advance(2199);
        QCOMPARE(store.statusToast(), QString("same"));
        f.scheduler.advance(1);
        QCOMPARE(store.statusToast(), std::nullopt);
        // The repeat's own clearing falls due in this span and finds no message left, which must
        // do no harm.
        f.scheduler.advance(5000);
        QCOMPARE(store.statusToast(), std::nullopt);
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void toastOfAGoneStoreDoesNothing()
    {
        Fixture f;
        f.build().showToast("bye");
        // The scheduler belongs to the fixture and outlives the store, so the clearing is still
        // pending when its target has gone.
        f.store.reset();
        f.scheduler.advance(4000); // the pending clearing must not touch the gone store
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void systemSchedulerFiresOnceWhileItsContextLives()
    {
        // This test uses real timers. The callback of the deleted context is due at 10 ms, before
        // the other at 20 ms, so once the later one has run, the earlier one has had its chance.
        QObject kept;
        auto gone = std::make_unique<QObject>();
        int keptRuns = 0;
        int goneRuns = 0;
        Scheduler::system().singleShot(20, &kept, [&] { ++keptRuns; });
        Scheduler::system().singleShot(10, gone.get(), [&] { ++goneRuns; });
        // Deleted before the event loop runs, so the callback cannot have fired yet.
        gone.reset();
        QTRY_COMPARE(keptRuns, 1);
        // Long enough for a timer that repeats every 20 ms to fire again and be noticed.
        QTest::qWait(50);
        QCOMPARE(keptRuns, 1);
        QCOMPARE(goneRuns, 0);
    }

    void loginItemOnOffAndStatus()
    {
        Fixture f;
        // The space in the path is deliberate: the entry is valid only if the command is quoted in
        // its Exec line.
        LinuxLoginItem loginItem("/opt/qiro app/bin/qiro", "com.qiro.wallpaper.test");
        WallpaperManager &store = f.build(&loginItem);
        QCOMPARE(store.launchAtLogin(), false);
        const QString file = f.home.path() + "/.config/autostart/com.qiro.wallpaper.test.desktop";
        QCOMPARE(loginItem.filePath(), file);

        QSignalSpy changed(&store, &WallpaperManager::launchAtLoginChanged);
        store.setLaunchAtLogin(true);
        QCOMPARE(store.launchAtLogin(), true);
        QCOMPARE(store.statusToast(), std::nullopt);
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The line breaks on both sides make sure that this is the whole line and not part of a
        // longer one.
        QVERIFY(entry.readAll().contains("\nExec=\"/opt/qiro app/bin/qiro\"\n"));
        entry.close();

        // A new store reads the status at start-up.
        QCOMPARE(f.build(&loginItem).launchAtLogin(), true);
        // The second build() has destroyed the store that the local reference named, so the test
        // goes through f.store from here on.
        f.store->setLaunchAtLogin(false);
        QCOMPARE(f.store->launchAtLogin(), false);
        QVERIFY(!QFile::exists(file));
        // The spy keeps its record after its store is gone and does not see the second store,
        // whose switching off is not counted.
        QCOMPARE(changed.size(), 1); // the first store's one change
        // Never persisted.
        for (const QString &key : Settings().keys())
            QVERIFY2(!key.contains("aunch", Qt::CaseInsensitive), qPrintable(key));
    }

    void loginItemFailureShowsTheMessage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en")
            << QString("en")
            << QString("Launch at login could not be changed: the autostart entry could not be written or removed");
        QTest::newRow("zh") << QString("zh") << QString("无法更改开机启动设置：自动启动项未能写入或删除");
    }

    void loginItemFailureShowsTheMessage()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        Fixture f;
        // The stored language takes precedence over the en-US that init() provides, which is how
        // the second row gets its Chinese message.
        seedSettings({{"appLanguage", language}});
        LinuxLoginItem loginItem("/usr/bin/qiro", "com.qiro.wallpaper.test");
        // A folder where the entry belongs: it can be neither written nor read.
        QVERIFY(QDir().mkpath(loginItem.filePath()));
        WallpaperManager &store = f.build(&loginItem);
        store.setLaunchAtLogin(true);
        QCOMPARE(store.statusToast(), message);
        // The error mark belongs to the message and goes with it: both are checked again after the
        // message time has run out.
        QVERIFY(store.statusToastIsError());
        // The switch shows what the login item reports, not what was asked for, so it stays off
        // after the failure.
        QCOMPARE(store.launchAtLogin(), false);
        f.scheduler.advance(WallpaperManager::kStatusToastMs);
        QCOMPARE(store.statusToast(), std::nullopt);
        QVERIFY(!store.statusToastIsError());
    }

    void loginItemMirrorsTheResultingStatus()
    {
        Fixture f;
        WallpaperManager &store = f.build();

        // Registered, but waiting for the user's approval: no message, off.
        f.fakeLoginItem.setRegisterNeedsApproval(true);
        // Registration succeeds without enabling the item. The store asks for the resulting status
        // afterwards, so the switch stays off although no error occurred.
        store.setLaunchAtLogin(true);
        QCOMPARE(store.statusToast(), std::nullopt);
        QCOMPARE(store.launchAtLogin(), false);

        // Unregistering fails while the item stays enabled: message, still on.
        f.fakeLoginItem.setStatus(LoginItemStatus::enabled);
        f.fakeLoginItem.failNextUnregister();
        store.setLaunchAtLogin(false);
        QCOMPARE(store.statusToast(),
                 QString("Launch at login could not be changed: the autostart entry could not be written or removed"));
        // The failed request was for off, but the item is still enabled, so the switch moves to
        // on.
        QCOMPARE(store.launchAtLogin(), true);
    }
};

// Supplies a main() with a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
