// qiro-tool's rotation commands, run as a separate process in a temporary
// home: the next rotation date, the rule texts of the stored settings and
// the manual rotation through the recording desktop back-end.
#include "core/Settings.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
#include "support/ToolRun.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// The next tests pass everything on the command line and need no stored settings. The texts and
// rotate-now tests seed the settings first and then check what separate tool processes read from
// them and write back.
class TestToolRotation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void next_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // On this date Berlin's clocks jump from 02:00 to 03:00, so 02:30 does not exist. The
        // rotation moves to the end of the gap, 03:00, and not to 03:30.
        QTest::newRow("daily into the spring-forward gap")
            << QStringList{"--schedule", "daily",        "--time", "02:30", "--anchor", "2024-03-30T12:00:00+01:00",
                           "--tz",       "Europe/Berlin"}
            << "2024-03-31T03:00:00+02:00\n";
        // Berlin passes 02:30 twice on this night. The anchor has no offset and is read in the
        // --tz zone; the second 02:30 does not count as the next rotation, which falls a day
        // later.
        QTest::newRow("local anchor on the repeated hour")
            << QStringList{"--schedule",       "daily", "--time",       "02:30", "--anchor",
                           "2024-10-27T02:30", "--tz",  "Europe/Berlin"}
            << "2024-10-28T02:30:00+01:00\n";
        // 10:15 UTC is 05:15 in New York, before 8:00 on the same day. The result is still a full
        // week on, January 22. An hour of one digit is accepted.
        QTest::newRow("weekly in another zone")
            << QStringList{"--schedule",           "weekly", "--time",          "8:00", "--anchor",
                           "2024-01-15T10:15:00Z", "--tz",   "America/New_York"}
            << "2024-01-22T08:00:00-05:00\n";
        // The anchor is half an hour before the rotation time, yet the three days are counted from
        // its date: 15 + 3 = 18.
        QTest::newRow("every 3 days") << QStringList{"--schedule", "every3Days",   "--time",
                                                     "08:00",      "--anchor",     "2024-01-15T07:30:00+01:00",
                                                     "--tz",       "Europe/Berlin"}
                                      << "2024-01-18T08:00:00+01:00\n";
        // A custom interval is counted from the anchor itself, 10:15 plus 6 hours, and --time has
        // no effect.
        QTest::newRow("custom hours") << QStringList{"--schedule", "customInterval",
                                                     "--time",     "08:00",
                                                     "--anchor",   "2024-01-15T10:15:00+01:00",
                                                     "--value",    "6",
                                                     "--unit",     "hours",
                                                     "--tz",       "Europe/Berlin"}
                                      << "2024-01-15T16:15:00+01:00\n";
        // The days count as 24 hours each. January 15 plus 99 days is April 23, and as summer time
        // has begun by then, 10:15 at +01:00 becomes 11:15 at +02:00.
        QTest::newRow("custom days") << QStringList{"--schedule", "customInterval",
                                                    "--time",     "08:00",
                                                    "--anchor",   "2024-01-15T10:15:00+01:00",
                                                    "--value",    "99",
                                                    "--unit",     "days",
                                                    "--tz",       "Europe/Berlin"}
                                     << "2024-04-23T11:15:00+02:00\n";
        // Rotation on wake has no date to announce; the tool prints "none" and still succeeds.
        QTest::newRow("on wake") << QStringList{"--schedule",           "onWake", "--time",       "08:00", "--anchor",
                                                "2024-01-15T10:15:00Z", "--tz",   "Europe/Berlin"}
                                 << "none\n";
    }

    void next()
    {
        QFETCH(QStringList, args);
        TempHome home;
        const ToolRun run = runTool(QStringList{"rotation", "next"} + args);
        QCOMPARE(run.status, 0);
        // QTEST compares with the value in the "out" column of the current row.
        QTEST(run.out, "out");
    }

    void nextRejectsBadInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // A valid time and anchor, added to most rows so that the one mistake in a row is what the
        // tool complains about.
        const QStringList base{"--time", "08:00", "--anchor", "2024-01-15T10:15:00Z"};
        QTest::newRow("no schedule") << base << "usage";
        QTest::newRow("unknown schedule") << QStringList{"--schedule", "hourly"} + base << "unknown schedule";
        QTest::newRow("no anchor") << QStringList{"--schedule", "daily", "--time", "08:00"} << "usage";
        QTest::newRow("bad anchor") << QStringList{"--schedule", "daily", "--anchor", "yesterday"} << "anchor";
        QTest::newRow("hour 24") << QStringList{"--schedule", "daily",    "--time",
                                                "24:00",      "--anchor", "2024-01-15T10:15:00Z"}
                                 << "HH:MM";
        // 0 and 100 lie just outside the range; the custom days row of the next test shows that 99
        // is accepted.
        QTest::newRow("value 0") << QStringList{"--schedule", "customInterval", "--value", "0"} + base << "1 to 99";
        QTest::newRow("value 100") << QStringList{"--schedule", "customInterval", "--value", "100"} + base << "1 to 99";
        QTest::newRow("unit weeks") << QStringList{"--schedule", "customInterval", "--unit", "weeks"} + base
                                    << "hours or days";
        QTest::newRow("unknown zone") << QStringList{"--schedule", "daily", "--tz", "Mars/Base"} + base << "time zone";
        QTest::newRow("extra word") << QStringList{"--schedule", "daily", "soon"} + base << "usage";
    }

    void nextRejectsBadInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        TempHome home;
        const ToolRun run = runTool(QStringList{"rotation", "next"} + args);
        QCOMPARE(run.status, 1);
        // Nothing may reach standard output on failure, so a script cannot mistake a message for a
        // date.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    void textsOfStoredSettings()
    {
        TempHome home;
        // In an empty home the defaults apply: rotation is off, so the next date reads as paused.
        ToolRun run = runTool({"rotation", "texts", "--lang", "en"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("badge: Auto-Rotate\nsummary: Off\nnext: Paused\n"));

        // Six hours, last rotated seven hours ago: due.
        seedSettings(QJsonObject{
            {"autoRotateEnabled_v2", true},
            {"autoRotateSchedule_v2", "customInterval"},
            {"autoRotatePool_v2", "favorites"},
            {"lastAutoRotateDate_v1", double(QDateTime::currentSecsSinceEpoch() - 7 * 3600)},
        }
                         .toVariantMap());
        run = runTool({"rotation", "texts", "--lang", "en"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("badge: Every 6h\nsummary: Every 6h · Favorites\nnext: Next: Ready now\n"));
        run = runTool({"rotation", "texts", "--lang", "zh"});
        QCOMPARE(run.out, QString("badge: 每 6 小时\nsummary: 每 6 小时 · 我的收藏\nnext: 下次轮换：即将执行\n"));

        // The weekly plan without planned days; the interface language
        // chooses when --lang is not given.
        seedSettings(QJsonObject{
            {"autoRotatePool_v2", "weekly_plan"},
            {"autoRotateHour_v1", 7},
            {"autoRotateMinute_v1", 5},
            {"appLanguage",
             "zh"}}.toVariantMap());
        run = runTool({"rotation", "texts"});
        QCOMPARE(run.out, QString("badge: 排班 07:05\nsummary: 每周排班 · 每日 07:05\nnext: 请先为星期指定壁纸\n"));

        QCOMPARE(runTool({"rotation", "texts", "--lang", "fr"}).status, 1);
        QCOMPARE(runTool({"rotation", "texts", "extra"}).status, 1);
    }

    // Each run picks a wallpaper not shown yet, applies it and remembers it;
    // the weekly plan without today's wallpaper only says so.
    void rotateNowThroughTheStore()
    {
        TempHome home;
        PrivateBus bus; // the tool's desktop claims go there
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        // Passed to each rotate-now run that applies a wallpaper, so the tool talks to the private
        // bus and not to the session of whoever runs the tests.
        const QHash<QString, QString> session{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
        const QString heic = home.filePath("sources/w.heic");
        QVERIFY(TestWallpapers::writeHeic(heic, 1));
        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-01-15T00:00:00Z";
        // Both wallpapers use the same image file; only the id and the title tell them apart.
        for (const char *id : {"a", "b"})
            catalog.wallpapers.append(TestWallpapers::make(id, WallpaperMode::staticPhoto, {12}, heic));
        const QString catalogFile = home.filePath("catalog.json");
        QFile file(catalogFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        file.close();
        seedSettings(QJsonObject{{"config.desktopBackend", "recording"}, {"appLanguage", "en"}}.toVariantMap());

        QStringList picked;
        // With two wallpapers and two runs, the second has to choose the one the first did not.
        // The test accepts either order, so it does not depend on how the first is picked.
        for (int i = 0; i < 2; ++i) {
            const ToolRun run = runTool({"rotate-now", "--catalog", catalogFile}, session);
            QVERIFY2(run.status == 0, qPrintable(run.err));
            // Anchored at both ends, so no other output may surround the line. The captured letter
            // is the wallpaper's id.
            const QRegularExpressionMatch applied =
                QRegularExpression("^Applied wallpaper: Title ([ab])\n$").match(run.out);
            QVERIFY2(applied.hasMatch(), qPrintable(run.out));
            picked.append(applied.captured(1));
        }
        QVERIFY(picked[0] != picked[1]);
        // Opened after the runs, so it reads what the tool processes stored. The recent ids are in
        // the order shown, oldest first, and the active one is the last picked.
        Settings settings;
        QCOMPARE(settings.value("recentRotatedWallpaperIDs_v1").toStringList(), picked);
        QCOMPARE(settings.value("activeWallpaperID").toString(), picked[1]);
        QVERIFY(settings.contains("lastAutoRotateDate_v1"));

        // The pool changes to the weekly plan, but no day has a wallpaper.
        seedSettings(QJsonObject{{"autoRotatePool_v2", "weekly_plan"}}.toVariantMap());
        const ToolRun unplanned = runTool({"rotate-now", "--catalog", catalogFile}, session);
        QCOMPARE(unplanned.status, 1);
        // The day depends on when the test runs, so any weekday is accepted. The message goes to
        // standard error, with status 1.
        QVERIFY2(QRegularExpression("^No wallpaper assigned for (Mon|Tue|Wed|Thu|Fri|Sat|Sun)\n$")
                     .match(unplanned.err)
                     .hasMatch(),
                 qPrintable(unplanned.err));
        QCOMPARE(runTool({"rotate-now", "extra"}).status, 1);
    }
};

QTEST_GUILESS_MAIN(TestToolRotation)
#include "tst_tool_rotation.moc"
