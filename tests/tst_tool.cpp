// The command-line tool, run as a separate process in a temporary home.
#include "core/Settings.h"
#include "support/TempHome.h"
#include "support/TestTime.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a comparison with
// expected content fails in both cases.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each runTool() call is a process of its own, so one call can affect the next only through files
// in the temporary home. The test reads and damages the same settings file by way of
// Settings::filePath().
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
        // The output is the number of frames, followed by one line with the size of each.
        QCOMPARE(info.out, QString("frames 3\n40x30\n40x30\n40x30\n"));

        const QString jpg = home.filePath("f.jpg");
        // Index 9 is beyond the three frames and gives the last one, index 2. The longer side is
        // limited to 20, so 40x30 shrinks to 20x15.
        QCOMPARE(runTool({"image", "frame", heic, "9", jpg, "--max-side", "20"}).status, 0);
        const QImage frame(jpg);
        QCOMPARE(frame.size(), QSize(20, 15));
        const QColor c = frame.pixelColor(10, 7);
        // JPEG is lossy, so the colour is checked against limits and not for an exact value.
        QVERIFY2(c.blue() > 150 && c.red() < 100, qPrintable(c.name())); // frame 2 is blue

        const ToolRun missing = runTool({"image", "info", home.filePath("none.heic")});
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.out.isEmpty());
        QVERIFY(!missing.err.isEmpty());
    }

    void languageFollowsSystemThenSetting()
    {
        TempHome home;
        // Japanese is not among the tool's languages, so it falls back to English.
        QCOMPARE(runTool({"language"}, {{"LANG", "ja_JP.UTF-8"}}).out, QString("en\n"));
        QCOMPARE(runTool({"language"}, {{"LANG", "zh_CN.UTF-8"}}).out, QString("zh\n"));
        // Values are given as JSON, so the inner quotes are part of the argument.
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
        // Text that is no valid JSON is refused with status 1.
        QCOMPARE(runTool({"settings", "set", "bad", "{oops"}).status, 1);

        // A damaged file is moved aside (the tool says where) and the tool
        // starts from no values.
        const QString path = Settings::filePath();
        // The object is cut off, so the file cannot be parsed although "n" can still be read in it
        // by eye.
        const QByteArray damaged = "{\"n\": 5,";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        // Closing flushes the bytes to disk before the tool's process looks at them.
        file.close();
        const ToolRun moved = runTool({"settings", "get", "n"});
        // The old 5 is not rescued from the damaged text; "n" counts as absent.
        QCOMPARE(moved.status, 1);
        const QStringList aside = QDir(QFileInfo(path).path()).entryList({"*.json.bad-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY2(moved.err.contains(aside[0]), qPrintable(moved.err));
        // The file moved aside keeps its bytes unchanged, so its content can still be recovered by
        // hand.
        QCOMPARE(readRaw(QFileInfo(path).path() + "/" + aside[0]), damaged);
        QCOMPARE(runTool({"settings", "set", "n", "6"}).status, 0);
        QCOMPARE(runTool({"settings", "get", "n"}).out, QString("6\n"));

        // A folder in the way is left alone: reading and storing fail.
        QVERIFY(QFile::remove(path));
        // Makes a directory at the very path of the settings file, which can then be neither read
        // nor replaced as a file.
        QVERIFY(QDir().mkpath(path));
        const ToolRun notStored = runTool({"settings", "set", "n", "7"});
        QCOMPARE(notStored.status, 1);
        QVERIFY2(notStored.err.contains("could not be stored"), qPrintable(notStored.err));
        const ToolRun notRead = runTool({"settings", "get", "n"});
        QCOMPARE(notRead.status, 1);
        QVERIFY2(notRead.err.contains("cannot be read"), qPrintable(notRead.err));
        // Unlike a damaged file, the folder is not moved aside.
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(path).removeRecursively());

        const ToolRun paths = runTool({"paths"});
        QVERIFY(paths.out.contains("appSupport: " + home.path() + "/.local/share/Qiro"));
        QVERIFY(paths.out.contains("imageCache: " + home.path() + "/.cache/com.qiro.wallpaper"));
    }

    // Two tools storing settings at the same moment lose nothing.
    void settingsSetFromTwoToolsAtOnce()
    {
        TempHome home;
        constexpr int keys = 200;
        // With bash -c, the first argument after the script becomes $0, here the tool, and the
        // next becomes $1, the prefix. The loop stops at the first failing call, so the exit code
        // reveals it.
        const QString loop =
            QStringLiteral("for i in $(seq 1 %1); do \"$0\" settings set \"$1$i\" \"$i\" || exit 1; done").arg(keys);
        QProcess loops[2];
        const QString prefixes[2] = {"a", "b"};
        // Both loops are started before either is waited for, so that their writes overlap.
        for (int i = 0; i < 2; ++i)
            loops[i].start("bash", {"-c", loop, QIRO_TOOL_PATH, prefixes[i]});
        for (QProcess &writer : loops) {
            QVERIFY(writer.waitForFinished(scaledMs(120000)));
            QCOMPARE(writer.exitCode(), 0);
        }
        const QJsonObject stored = QJsonDocument::fromJson(readRaw(Settings::filePath())).object();
        // The prefixes keep the keys apart, a1 to a200 and b1 to b200, so 400 must remain. If one
        // tool wrote back a state it had read before the other's change, a key would be missing.
        QCOMPARE(stored.size(), 2 * keys);
        for (const QString &prefix : prefixes) {
            for (int i = 1; i <= keys; ++i)
                QCOMPARE(stored.value(prefix + QString::number(i)), QJsonValue(i));
        }
    }
};

QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
