// The command-line tool, run as a separate process in a temporary home.
#include "TempHome.h"
#include "ToolRun.h"

#include <QImageReader>
#include <QProcess>
#include <QTest>

class TestTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imageCommands()
    {
        TempHome home;
        const QString heic = home.filePath("x.heic");
        QCOMPARE(runTool({"make-heic", heic, "--frames", "3", "--size", "40x30"}).status, 0);

        const ToolRun info = runTool({"image", "info", heic});
        QCOMPARE(info.status, 0);
        QCOMPARE(info.out, QString("frames 3\n40x30\n40x30\n40x30\n"));

        const QString jpg = home.filePath("f.jpg");
        QCOMPARE(runTool({"image", "frame", heic, "9", jpg, "--max-side", "20"}).status, 0);
        const QImage frame(jpg);
        QCOMPARE(frame.size(), QSize(20, 15));
        const QColor c = frame.pixelColor(10, 7);
        QVERIFY2(c.blue() > 150 && c.red() < 100, qPrintable(c.name())); // frame 2 is blue

        const ToolRun missing = runTool({"image", "info", home.filePath("none.heic")});
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.out.isEmpty());
        QVERIFY(!missing.err.isEmpty());
    }

    void languageFollowsSystemThenSetting()
    {
        TempHome home;
        QCOMPARE(runTool({"language"}, {{"LANG", "ja_JP.UTF-8"}}).out, QString("en\n"));
        QCOMPARE(runTool({"language"}, {{"LANG", "zh_CN.UTF-8"}}).out, QString("zh\n"));
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        QCOMPARE(runTool({"language"}, {{"LANG", "zh_CN.UTF-8"}}).out, QString("en\n"));
    }

    void settingsCommands()
    {
        TempHome home;
        const ToolRun absent = runTool({"settings", "get", "nothing"});
        QCOMPARE(absent.status, 1);
        QVERIFY(absent.out.isEmpty());

        QCOMPARE(runTool({"settings", "set", "n", "5"}).status, 0);
        QCOMPARE(runTool({"settings", "set", "l", "[\"a\"]"}).status, 0);
        QCOMPARE(runTool({"settings", "set", "m", "{\"k\":true}"}).status, 0);
        QCOMPARE(runTool({"settings", "get", "n"}).out, QString("5\n"));
        QCOMPARE(runTool({"settings", "get", "l"}).out, QString("[\"a\"]\n"));
        QCOMPARE(runTool({"settings", "get", "m"}).out, QString("{\"k\":true}\n"));
        QCOMPARE(runTool({"settings", "set", "bad", "{oops"}).status, 1);

        const ToolRun paths = runTool({"paths"});
        QVERIFY(paths.out.contains("appSupport: " + home.path() + "/.local/share/Qiro"));
        QVERIFY(paths.out.contains("imageCache: " + home.path() + "/.cache/com.qiro.wallpaper"));
    }
};

QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
