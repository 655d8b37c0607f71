// qiro-tool's store dump and login-item commands, run as a separate process
// in a temporary home.
#include "core/Settings.h"
#include "support/FileWriteCounter.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Starts qiro-tool through runTool for every check and compares the exit status and the printed
// text with fixed expectations. A slot first makes a TempHome, then prepares files in it, runs the
// tool one or more times and looks at what a run printed or left on disk. Consecutive runs share
// nothing but that home, so whatever a later run reports must have been stored there by an earlier
// one or by the test itself.
class TestToolStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing is seeded, so the dump consists of defaults. Unset single values print as none,
    // empty lists as [] and empty maps as {}. The output is compared as one string, which also
    // fixes the order of the lines and the final newline.
    void dumpOfAFirstStart()
    {
        TempHome home;
        const ToolRun run = runTool({"store", "dump"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("activeWallpaperID=none\n"
                                  "activeApplyMode=dynamic\n"
                                  "lockedStageIndex=none\n"
                                  "engineMode=macos_native\n"
                                  "applyToAllScreens=true\n"
                                  "favoriteIDs=[]\n"
                                  "autoRotateEnabled=false\n"
                                  "autoRotateSchedule=daily\n"
                                  "autoRotatePool=all\n"
                                  "customRotateIDs=[]\n"
                                  "weekdayAssignments={}\n"
                                  "recentRotatedIDs=[]\n"
                                  "rotateHour=8\n"
                                  "rotateMinute=0\n"
                                  "customRotateValue=6\n"
                                  "customRotateUnit=hours\n"
                                  "shuffleFavoritesOnly=false\n"
                                  "lastAutoRotateDate=none\n"
                                  "screenAssignments={}\n"));
        // A surplus argument after dump is refused with status 1.
        QCOMPARE(runTool({"store", "dump", "extra"}).status, 1);
    }

    void dumpOfStoredSettings()
    {
        TempHome home;
        // Several seeds are out of range, unknown or unsorted on purpose: hour 30 must come out as
        // 23, minute 75 as 59, custom value 250 as 99, schedule "sometimes" as daily, and weekday
        // "9" must disappear.
        seedSettings(QJsonObject{
            {"activeWallpaperID", "w7"},
            {"activeApplyMode", "locked"},
            {"lockedStageIndex", 3},
            {"engineMode_v2", "app_clock"},
            {"applyToAllScreens", false},
            {"favoriteWallpaperIDs_v1", QJsonArray{"z", "a", "m", "a"}},
            {"autoRotateEnabled_v2", true},
            {"autoRotateSchedule_v2", "sometimes"},
            {"autoRotatePool_v2", "weekly_plan"},
            {"customRotateWallpaperIDs_v1", QJsonArray{"c", "b"}},
            {"weekdayRotateAssignments_v1", QJsonObject{{"7", "sat"}, {"1", "sun"}, {"9", "x"}}},
            {"recentRotatedWallpaperIDs_v1", QJsonArray{"q", "p"}},
            {"autoRotateHour_v1", 30},
            {"autoRotateMinute_v1", 75},
            {"autoRotateCustomValue_v1", 250},
            {"autoRotateCustomUnit_v1", "days"},
            {"shuffleFavoritesOnly_v1", true},
            {"lastAutoRotateDate_v1", 1700000000.9},
            {"screenAssignments_v1", QJsonObject{{"HDMI-A-1", "w2"}, {"DP-1", "w1"}}},
        }
                         .toVariantMap());
        // Made after the seeding, so that the seed's own write is not counted.
        FileWriteCounter writes(Settings::filePath());
        const ToolRun run = runTool({"store", "dump"});
        QCOMPARE(run.status, 0);
        // The normalised values go back to the file in one write; a second
        // start finds nothing to write.
        QCOMPARE(writes.count(), 1);
        QCOMPARE(runTool({"store", "dump"}).out, run.out);
        QCOMPARE(writes.count(), 1);
        // Favourites z, a, m, a come out sorted and without the duplicate as a, m, z, while the
        // recent list keeps its stored order q, p. The date 1700000000.9 loses its fraction.
        QCOMPARE(run.out, QString("activeWallpaperID=w7\n"
                                  "activeApplyMode=locked\n"
                                  "lockedStageIndex=3\n"
                                  "engineMode=app_clock\n"
                                  "applyToAllScreens=false\n"
                                  "favoriteIDs=[\"a\",\"m\",\"z\"]\n"
                                  "autoRotateEnabled=true\n"
                                  "autoRotateSchedule=daily\n"
                                  "autoRotatePool=weekly_plan\n"
                                  "customRotateIDs=[\"b\",\"c\"]\n"
                                  "weekdayAssignments={\"1\":\"sun\",\"7\":\"sat\"}\n"
                                  "recentRotatedIDs=[\"q\",\"p\"]\n"
                                  "rotateHour=23\n"
                                  "rotateMinute=59\n"
                                  "customRotateValue=99\n"
                                  "customRotateUnit=days\n"
                                  "shuffleFavoritesOnly=true\n"
                                  "lastAutoRotateDate=1700000000\n"
                                  "screenAssignments={\"DP-1\":\"w1\",\"HDMI-A-1\":\"w2\"}\n"));
    }

    // The steps build on each other in one home: status before anything exists, on, status, off,
    // and then on again with the entry's path blocked.
    void loginItemOnOffStatus()
    {
        TempHome home;
        const QString program = home.filePath("bin/qiro");
        const QString entry = home.path() + "/.config/autostart/" + QIRO_APP_ID + ".desktop";

        ToolRun run = runTool({"login-item", "status"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("notRegistered\n"));

        run = runTool({"login-item", "on", "--exec", program});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("enabled\n"));
        QFile file(entry);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(entry));
        // The newlines on both sides make the match cover the whole Exec line, so extra arguments
        // or quotes would fail it.
        QVERIFY(file.readAll().contains(("\nExec=" + program + "\n").toUtf8()));
        file.close();
        QCOMPARE(runTool({"login-item", "status"}).out, QString("enabled\n"));

        run = runTool({"login-item", "off"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("notRegistered\n"));
        QVERIFY(!QFile::exists(entry));

        // Something in the way: the message, the status and exit 1.
        QVERIFY(QDir().mkpath(entry));
        // A directory now stands at the entry's path, so no file can be written there. The status
        // still goes to standard output and the explanation to standard error.
        run = runTool({"login-item", "on", "--exec", program});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString("notFound\n"));
        QVERIFY2(run.err.contains("autostart entry"), qPrintable(run.err));

        // An unknown word and a missing one after login-item both end with status 1.
        QCOMPARE(runTool({"login-item", "maybe"}).status, 1);
        QCOMPARE(runTool({"login-item"}).status, 1);
    }
};

// A core application is enough here, since this process opens no window.
QTEST_GUILESS_MAIN(TestToolStore)
#include "tst_tool_store.moc"
