// The per-device rollout decisions as tables: buckets, allow-lists, minimum
// versions, the visible list, the update offer and the summary line.
#include "services/CatalogRollouts.h"

#include <QTest>

using namespace Rollouts;

namespace {

// Builds the context most tables use: a release build that follows the cloud. Because isDev is
// false, a simulation value could not affect the result anyway. The default version 1.5.0 serves
// the tests that do not vary it.
RolloutContext device(const QString &id, const QString &version = "1.5.0")
{
    // Positional initialisation: id, version, the development flag, then the simulation.
    // Reordering the members of RolloutContext would change what these values mean.
    return RolloutContext{id, version, false, DevRolloutSimulation::followCloud};
}

// Builds a catalog that holds nothing but one feature rule, so a decision made from it can come
// from that rule or from the default passed by the caller.
WallpaperCatalog withFeature(const FeatureRolloutRule &rule, const QString &key = classicCollectionKey)
{
    WallpaperCatalog catalog;
    // Both parts of the config are optional: the update rule comes first and is absent here, then
    // the feature rules by key. updateOffer() fills them the other way round.
    catalog.rollouts = RolloutsConfig{std::nullopt, QMap<QString, FeatureRolloutRule>{{key, rule}}};
    return catalog;
}

// An omitted series or import flag stays absent, which is not the same as empty or false.
// visibleList() relies on this: an item with an empty series is hidden where an item without one
// stays.
WallpaperItem item(const QString &id, std::optional<WallpaperMode> mode, std::optional<QString> series = {},
                   std::optional<bool> imported = {})
{
    WallpaperItem w;
    w.id = id;
    w.mode = mode;
    w.series = std::move(series);
    w.isLocalImport = imported;
    return w;
}

// Keeps the order of the list, so comparing ids checks the order of the items as well as which
// ones are there.
QStringList ids(const QList<WallpaperItem> &items)
{
    QStringList out;
    for (const auto &w : items)
        out << w.id;
    return out;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row
// of that table. QFETCH finds a column by name and needs exactly the type given to addColumn, so a
// renamed or retyped column has to change in both slots.
class TestCatalogRollouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The buckets are fixed numbers, so any change to how a bucket is derived from device id and
    // key fails here. Such a change would also move devices in and out of running rollouts. The
    // later tables build on these values: 94, 32, 55, 0 and 99.
    void bucket_data()
    {
        QTest::addColumn<QString>("deviceID");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("bucket");
        QTest::newRow("worked example") << "Device-1"
                                        << "classic_collection" << 94;
        QTest::newRow("device id case does not matter") << "DEVICE-1"
                                                        << "classic_collection" << 94;
        QTest::newRow("key case matters") << "device-1"
                                          << "Classic_Collection" << 46;
        QTest::newRow("other device") << "device-2"
                                      << "classic_collection" << 24;
        // The offered version is part of the key, so one device lands in a different bucket for
        // each release: 32 for 1.2.0 and 55 for 1.3.0. At 50% Device-1 therefore gets the first
        // and not the second, as updateOffer_data() shows.
        QTest::newRow("update key 1.2.0") << "Device-1"
                                          << "app_update:1.2.0" << 32;
        QTest::newRow("update key 1.3.0") << "Device-1"
                                          << "app_update:1.3.0" << 55;
        // The lowest and highest buckets. featureDecision_data() uses these two devices to show
        // that 0% excludes even bucket 0 and 100% includes even bucket 99.
        QTest::newRow("bucket 0") << "dev-112"
                                  << "classic_collection" << 0;
        QTest::newRow("bucket 99") << "dev-20"
                                   << "classic_collection" << 99;
    }
    void bucket()
    {
        QFETCH(QString, deviceID);
        QFETCH(QString, key);
        QFETCH(int, bucket);
        QCOMPARE(rolloutBucket(deviceID, key), bucket);
    }

    void allowList_data()
    {
        QTest::addColumn<std::optional<QStringList>>("list");
        QTest::addColumn<bool>("listed");
        // An absent list and an empty list both match no device. Neither one means "everybody".
        QTest::newRow("absent") << std::optional<QStringList>() << false;
        QTest::newRow("empty") << std::optional<QStringList>(QStringList{}) << false;
        QTest::newRow("exact") << std::optional<QStringList>(QStringList{"Device-1"}) << true;
        // Entries are trimmed and compared without regard to case, so " DEVICE-1 \n" matches
        // Device-1. The leading "x" shows that the search goes on past an entry that does not
        // match.
        QTest::newRow("case and blanks") << std::optional<QStringList>(QStringList{"x", " DEVICE-1 \n"}) << true;
        // Trimming touches the ends only. A blank inside the entry stays and makes it a different
        // id.
        QTest::newRow("inner blank differs") << std::optional<QStringList>(QStringList{"device -1"}) << false;
        QTest::newRow("other device") << std::optional<QStringList>(QStringList{"device-2"}) << false;
    }
    void allowList()
    {
        QFETCH(std::optional<QStringList>, list);
        QFETCH(bool, listed);
        QCOMPARE(isDeviceWhitelisted(list, "Device-1"), listed);
    }

    // The rows fix the order of the checks: the minimum version first, then the allow-list, then
    // the bucket, which must be below the percentage.
    void featureDecision_data()
    {
        QTest::addColumn<QString>("deviceID");
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QString>("minAppVersion");
        QTest::addColumn<QStringList>("allow");
        QTest::addColumn<bool>("enabled");
        // Buckets for classic_collection: dev-114 is 29, dev-101 is 30, Device-1 is 94.
        QTest::newRow("bucket 29 at 30%") << "dev-114"
                                          << "1.5.0" << qint64(30) << "" << QStringList() << true;
        // The comparison is strict: 29 < 30 is in, 30 < 30 is out. So 30% covers buckets 0 to 29,
        // which is thirty of the hundred.
        QTest::newRow("bucket 30 at 30%") << "dev-101"
                                          << "1.5.0" << qint64(30) << "" << QStringList() << false;
        QTest::newRow("bucket 0 at 0%") << "dev-112"
                                        << "1.5.0" << qint64(0) << "" << QStringList() << false;
        // A percentage outside the range acts like the nearer end: -5 enables nobody, as 0 does,
        // and 250 further down enables bucket 99, as 100 does.
        QTest::newRow("negative percent") << "dev-112"
                                          << "1.5.0" << qint64(-5) << "" << QStringList() << false;
        QTest::newRow("bucket 99 at 100%") << "dev-20"
                                           << "1.5.0" << qint64(100) << "" << QStringList() << true;
        QTest::newRow("above 100%") << "dev-20"
                                    << "1.5.0" << qint64(250) << "" << QStringList() << true;
        // Bucket 94 is not below 0, so only the allow-list can have enabled this device.
        QTest::newRow("allow-listed at 0%") << "Device-1"
                                            << "1.5.0" << qint64(0) << "" << QStringList{" device-1 "} << true;
        // The minimum is inclusive: 1.5.0 satisfies 1.5.0. Nothing is dropped in this row, which
        // passes the version already without a suffix.
        QTest::newRow("minimum equal after dropping beta")
            << "dev-20"
            << "1.5.0" << qint64(100) << "1.5.0" << QStringList() << true;
        // The device is on the list and 94 is below 100, yet 1.4.9 is less than 1.5.0 and that
        // alone decides.
        QTest::newRow("below minimum beats allow-list and 100%")
            << "Device-1"
            << "1.4.9" << qint64(100) << "1.5.0" << QStringList{"Device-1"} << false;
        // Versions are compared number by number, so 10 is above 9 in the second place. A
        // comparison as text would sort "1.10.0" before "1.9.2" and fail both this row and the
        // next.
        QTest::newRow("numeric comparison 1.10.0 above 1.9.2")
            << "dev-20"
            << "1.10.0" << qint64(100) << "1.9.2" << QStringList() << true;
        QTest::newRow("numeric comparison 1.9.2 below 1.10.0")
            << "dev-20"
            << "1.9.2" << qint64(100) << "1.10.0" << QStringList() << false;
        QTest::newRow("empty minimum ignored") << "dev-20"
                                               << "0.1" << qint64(100) << "" << QStringList() << true;
    }
    // The default passed is true, so each row that expects false shows that the rule switched the
    // feature off and not the default.
    void featureDecision()
    {
        QFETCH(QString, deviceID);
        QFETCH(QString, appVersion);
        QFETCH(qint64, percent);
        QFETCH(QString, minAppVersion);
        QFETCH(QStringList, allow);
        QFETCH(bool, enabled);
        FeatureRolloutRule rule;
        rule.percent = percent;
        // An empty column value leaves the field of the rule absent, and so does an empty list
        // below.
        if (!minAppVersion.isEmpty())
            rule.minAppVersion = minAppVersion;
        if (!allow.isEmpty())
            rule.allowDevices = allow;
        const WallpaperCatalog catalog = withFeature(rule);
        QCOMPARE(isFeatureEnabled(classicCollectionKey, true, &catalog, device(deviceID, appVersion)), enabled);
    }

    // Covers what a rule table cannot: the answers without a matching rule, and the simulation,
    // which comes before the rules in a development build.
    void featureDefaultsAndSimulation()
    {
        const RolloutContext ctx = device("Device-1");
        // No catalog, no rules, no rule for the key: the default.
        QCOMPARE(isFeatureEnabled("x", true, nullptr, ctx), true);
        QCOMPARE(isFeatureEnabled("x", false, nullptr, ctx), false);
        WallpaperCatalog bare;
        QCOMPARE(isFeatureEnabled("x", false, &bare, ctx), false);
        // A rule at 0% with neither a minimum version nor a list. It turns off its own key and
        // leaves "other_feature" at the default.
        const WallpaperCatalog off = withFeature(FeatureRolloutRule{0, std::nullopt, std::nullopt});
        QCOMPARE(isFeatureEnabled("other_feature", true, &off, ctx), true);
        QCOMPARE(isFeatureEnabled(classicCollectionKey, true, &off, ctx), false);

        // The simulation decides every key, but only in the development build.
        RolloutContext dev = ctx;
        dev.isDev = true;
        // Forcing on wins over the 0% rule in `off`, which has just switched the same key off.
        dev.simulation = DevRolloutSimulation::forceOn;
        QCOMPARE(isFeatureEnabled(classicCollectionKey, true, &off, dev), true);
        dev.simulation = DevRolloutSimulation::forceOff;
        // Forcing off needs no catalog and applies to a key without any rule, even against a
        // default of true.
        QCOMPARE(isFeatureEnabled("anything", true, nullptr, dev), false);
        // The copy still carries forceOff and only isDev changes, so the answer true shows that
        // the flag alone makes the simulation count.
        RolloutContext release = dev;
        release.isDev = false;
        QCOMPARE(isFeatureEnabled("anything", true, nullptr, release), true);
    }

    // The second argument says whether the classic collection is enabled. With false, the list
    // drops items with the appearance mode and items that have a series, unless they are local
    // imports.
    void visibleList()
    {
        WallpaperCatalog catalog;
        // One item for each combination that matters. "imported-pair" has both reasons to be
        // hidden and stays because it was imported; "notimported" has the flag set to false and
        // stays because it has no reason to be hidden.
        catalog.wallpapers = {
            item("solar", WallpaperMode::solar),
            item("pair", WallpaperMode::appearance),
            item("nomode", std::nullopt),
            item("series", WallpaperMode::solar, QString("classic_landmarks")),
            item("emptyseries", WallpaperMode::staticPhoto, QString("")),
            item("imported-pair", WallpaperMode::appearance, QString("x"), true),
            item("notimported", WallpaperMode::staticPhoto, std::nullopt, false),
        };
        QCOMPARE(ids(visibleWallpapers(&catalog, true)),
                 QStringList({"solar", "pair", "nomode", "series", "emptyseries", "imported-pair", "notimported"}));
        // "emptyseries" is gone although its series is an empty text: being present is what
        // counts. An item without a mode is not treated as an appearance pair.
        QCOMPARE(ids(visibleWallpapers(&catalog, false)),
                 QStringList({"solar", "nomode", "imported-pair", "notimported"}));
        // A null catalog is allowed and gives an empty list.
        QVERIFY(visibleWallpapers(nullptr, true).isEmpty());
    }

    // An empty `offered` means no offer. The columns ruleVersion, percent and allow have an effect
    // only when hasRule is true.
    void updateOffer_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("hasRule");
        QTest::addColumn<QString>("ruleVersion");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QStringList>("allow");
        QTest::addColumn<QString>("offered");
        // `current` is the application's version without its pre-release
        // suffix. Device-1's buckets: app_update:1.2.0 is 32, app_update:1.3.0 is 55.
        QTest::newRow("no rule") << "1.0.0"
                                 << "1.2.0" << false << "" << qint64(0) << QStringList() << "1.2.0";
        QTest::newRow("no latest") << "1.0.0"
                                   << "" << false << "" << qint64(0) << QStringList() << "";
        // The latest version must be above the current one. Equal is not enough, even at 100%.
        QTest::newRow("equal to current") << "1.5.0"
                                          << "1.5.0" << true << "" << qint64(100) << QStringList() << "";
        // The second number decides before the third is looked at: 4 is below 5, so the 10 does
        // not help.
        QTest::newRow("below current") << "1.5.0"
                                       << "1.4.10" << false << "" << qint64(100) << QStringList() << "";
        QTest::newRow("numeric above current") << "1.9.2"
                                               << "1.10.0" << false << "" << qint64(0) << QStringList() << "1.10.0";
        // A rule without a version applies to whatever version is latest. Here 32 < 50 gives the
        // offer; in the next row 55 is not below 50 and the offer is held back.
        QTest::newRow("bucket 32 below 50") << "1.0.0"
                                            << "1.2.0" << true << "" << qint64(50) << QStringList() << "1.2.0";
        QTest::newRow("bucket 55 not below 50") << "1.0.0"
                                                << "1.3.0" << true << "" << qint64(50) << QStringList() << "";
        QTest::newRow("rule names this version") << "1.0.0"
                                                 << "1.3.0" << true << "1.3.0" << qint64(50) << QStringList() << "";
        // A rule for 1.2.0 does not hold back 1.3.0: the version is offered as if there were no
        // rule, despite the 0%.
        QTest::newRow("rule names another version")
            << "1.0.0"
            << "1.3.0" << true << "1.2.0" << qint64(0) << QStringList() << "1.3.0";
        QTest::newRow("allow-listed at 0%") << "1.0.0"
                                            << "1.3.0" << true << "" << qint64(0) << QStringList{"DEVICE-1"} << "1.3.0";
        QTest::newRow("100%") << "1.0.0"
                              << "1.3.0" << true << "" << qint64(100) << QStringList() << "1.3.0";
        QTest::newRow("0% holds back") << "1.0.0"
                                       << "1.2.0" << true << "" << qint64(0) << QStringList() << "";
    }
    void updateOffer()
    {
        QFETCH(QString, current);
        QFETCH(QString, latest);
        QFETCH(bool, hasRule);
        QFETCH(QString, ruleVersion);
        QFETCH(qint64, percent);
        QFETCH(QStringList, allow);
        QFETCH(QString, offered);
        WallpaperCatalog catalog;
        if (!latest.isEmpty())
            catalog.latestAppVersion = latest;
        if (hasRule) {
            UpdateRolloutRule rule;
            if (!ruleVersion.isEmpty())
                rule.version = ruleVersion;
            rule.percent = percent;
            // The same in every row, so the table says nothing about other values of this field.
            rule.zorvoPhasedHours = 0;
            if (!allow.isEmpty())
                rule.allowDevices = allow;
            catalog.rollouts = RolloutsConfig{rule, std::nullopt};
        }
        const auto offer = evaluateAppUpdate(catalog, device("Device-1", current), QUrl("https://home.example/"));
        // No offer becomes a null QString, which Qt treats as equal to the empty text in the
        // column.
        QCOMPARE(offer ? offer->version : QString(), offered);
    }

    void updatePage_data()
    {
        QTest::addColumn<QString>("pageURL");
        QTest::addColumn<QString>("opened");
        // QString() is null and leaves the catalog's field absent, while the next row sets it to
        // an empty text. Both lead to the default page.
        QTest::newRow("absent") << QString() << "https://home.example/";
        QTest::newRow("empty") << ""
                               << "https://home.example/";
        QTest::newRow("https page") << "https://dl.example/qiro?v=2"
                                    << "https://dl.example/qiro?v=2";
        QTest::newRow("http page") << "http://dl.example/"
                                   << "http://dl.example/";
        // Only http and https addresses are taken from the catalog. Other schemes give way to the
        // default page, so the catalog cannot make the application open a script or a local file.
        QTest::newRow("script is not opened") << "javascript:alert(1)"
                                              << "https://home.example/";
        QTest::newRow("file is not opened") << "file:///etc/passwd"
                                            << "https://home.example/";
        // The blank makes the host invalid, so QUrl rejects the address.
        QTest::newRow("does not parse") << "https://dl example/"
                                        << "https://home.example/";
    }
    void updatePage()
    {
        QFETCH(QString, pageURL);
        QFETCH(QString, opened);
        WallpaperCatalog catalog;
        catalog.latestAppVersion = "2.0.0";
        // Tests for null and not for empty, because the table needs both an absent and an empty
        // address.
        if (!pageURL.isNull())
            catalog.downloadPageURL = pageURL;
        // 2.0.0 is above 1.0.0 and the catalog has no rule, so there is an offer in each row and
        // only its page varies.
        const auto offer = evaluateAppUpdate(catalog, device("Device-1", "1.0.0"), QUrl("https://home.example/"));
        QVERIFY(offer);
        QCOMPARE(offer->downloadPage.toString(), opened);
    }

    void summary_data()
    {
        QTest::addColumn<bool>("hasRule");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QStringList>("allow");
        QTest::addColumn<bool>("isDev");
        QTest::addColumn<DevRolloutSimulation>("simulation");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        const auto follow = DevRolloutSimulation::followCloud;
        // Device-1 is in bucket 94 of classic_collection.
        QTest::newRow("no rule") << false << qint64(0) << QStringList() << false << follow << "Default ON (Bucket #94)"
                                 << "默认全量开启（桶 #94）";
        // Without a rule the line reports the default and leaves the simulation out, even though
        // this development build forces the feature off.
        QTest::newRow("no rule, simulated") << false << qint64(0) << QStringList() << true
                                            << DevRolloutSimulation::forceOff << "Default ON (Bucket #94)"
                                            << "默认全量开启（桶 #94）";
        QTest::newRow("holdout") << true << qint64(30) << QStringList() << false << follow
                                 << "Holdout (Cloud 30%, Bucket #94)"
                                 << "未命中对照组（云端 30% · 本机桶 #94）";
        // The percentage shown is clamped to 0 to 100: 140 appears as 100%, and -3 in the next row
        // as 0%.
        QTest::newRow("enabled, clamped")
            << true << qint64(140) << QStringList() << false << follow << "Enabled (Cloud 100%, Bucket #94)"
            << "灰度命中（云端 100% · 本机桶 #94）";
        QTest::newRow("allow-listed") << true << qint64(-3) << QStringList{"device-1"} << false << follow
                                      << "Enabled via Whitelist (Cloud 0%, Bucket #94)"
                                      << "白名单命中（云端灰度 0% · 本机桶 #94）";
        // The simulation is reported ahead of the allow-list and the percentage, both of which
        // would have enabled the device.
        QTest::newRow("simulated off") << true << qint64(100) << QStringList{"device-1"} << true
                                       << DevRolloutSimulation::forceOff << "Simulated: OFF (Cloud 100%, Bucket #94)"
                                       << "本地模拟：对照组隐藏（云端 100% · 桶 #94）";
        QTest::newRow("simulated on") << true << qint64(0) << QStringList() << true << DevRolloutSimulation::forceOn
                                      << "Simulated: ON (Cloud 0%, Bucket #94)"
                                      << "本地模拟：已命中（云端 0% · 桶 #94）";
        QTest::newRow("release ignores simulation")
            << true << qint64(30) << QStringList() << false << DevRolloutSimulation::forceOn
            << "Holdout (Cloud 30%, Bucket #94)"
            << "未命中对照组（云端 30% · 本机桶 #94）";
    }
    // The second argument of featureRolloutSummary() picks the language: true for English, false
    // for Chinese.
    void summary()
    {
        QFETCH(bool, hasRule);
        QFETCH(qint64, percent);
        QFETCH(QStringList, allow);
        QFETCH(bool, isDev);
        QFETCH(DevRolloutSimulation, simulation);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        WallpaperCatalog catalog;
        if (hasRule) {
            FeatureRolloutRule rule;
            rule.percent = percent;
            if (!allow.isEmpty())
                rule.allowDevices = allow;
            catalog = withFeature(rule);
        }
        // Built directly and not through device(), since the rows vary the development flag and
        // the simulation.
        const RolloutContext ctx{"Device-1", "1.5.0", isDev, simulation};
        QCOMPARE(featureRolloutSummary(classicCollectionKey, true, &catalog, ctx), english);
        QCOMPARE(featureRolloutSummary(classicCollectionKey, false, &catalog, ctx), chinese);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestCatalogRollouts)
#include "tst_catalog_rollouts.moc"
