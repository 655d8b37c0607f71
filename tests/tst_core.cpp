/*
 * Tests the settings store, build-dependent names and folders, language choice, version
 * comparison, bounded file reading and atomic writing. The executable plays two parts: main()
 * normally runs the test class, but with the writer variable set it stores a series of keys and
 * exits, which lets one test start two competing copies of this program. Tests that touch files
 * create a TempHome first, so the paths they ask for lie under a temporary home. The settings
 * copy, the notice handler and the preferred-languages provider belong to the whole process, so a
 * test that installs a callback has to have it taken out again before the next one runs.
 */
#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/AppVersion.h"
#include "core/FileLock.h"
#include "core/RegularFile.h"
#include "core/Settings.h"
#include "support/FileWriteCounter.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set in the environment of the writer processes that
// settingsWritersInTwoProcessesLoseNothing starts: their key prefix.
const char *const kWriterVariable = "QIRO_TEST_SETTINGS_WRITER";
// Shared by the writer and by the test that counts its keys: two writers and one key stored
// beforehand give 2 * 200 + 1 = 401.
constexpr int kWriterKeys = 200;

// A writer process: one key at a time, each stored by its own write.
int runSettingsWriter(const QString &prefix)
{
    for (int i = 0; i < kWriterKeys; ++i) {
        // A new Settings and a sync() for each key make 200 separate writes, giving the two
        // processes many chances to overlap. One large write could pass without any overlap.
        Settings settings;
        settings.setValue(prefix + QString::number(i), i);
        // The exit code is how a failed store reaches the parent, which compares it with 0.
        if (!settings.sync())
            return 1;
    }
    return 0;
}

// Writes in place, past Settings and the atomic writer, to set up whatever bytes a test needs. It
// must return void because QVERIFY and QCOMPARE leave through a plain return. By default a failure
// here ends this helper alone: the test is marked failed but runs on.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison with
// QByteArray() does not pass by accident.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Parses the file itself instead of asking Settings, so a test sees what was stored and not this
// process's copy. A missing or damaged file gives an empty object.
QJsonObject storedObject()
{
    return QJsonDocument::fromJson(readRaw(Settings::filePath())).object();
}

// The damaged settings files moved aside, oldest name first.
QStringList movedAside()
{
    const QFileInfo settings(Settings::filePath());
    QStringList out;
    // QDir sorts by name unless told otherwise, and the names carry a date and time of fixed
    // width, so name order follows time.
    for (const QString &name : QDir(settings.path()).entryList({settings.fileName() + ".bad-*"}, QDir::Files))
        out.append(settings.path() + '/' + name);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row and picks up its values with QFETCH.
class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and each data row, also after a failed one, so a provider set by one
    // test does not decide the language in the next. The notice handler is not reset here; the
    // tests that set it use their own scope guards.
    void cleanup() { AppLocalization::setPreferredLanguagesProvider({}); }

    void settingsKeepTypesThroughTheFile()
    {
        TempHome home;
        {
            // There is no sync() here: the file is read straight after this block, so the values
            // must be on disk by the time s is gone.
            Settings s;
            s.setValue("int", 42);
            // 2^40 is 1099511627776, too large for 32 bits, so a cut to int anywhere on the way
            // would show.
            s.setValue("big", qint64(1) << 40);
            s.setValue("double", 2.5);
            s.setValue("bool", true);
            s.setValue("text", "汉字 text");
            // A list of one text must stay a list and not collapse into the text itself.
            s.setValue("oneList", QStringList{"only"});
            // The key "0" looks like an array index, yet the map must still be stored as an
            // object.
            s.setValue("map", QVariantMap{{"0", 1}, {"x", QVariantList{1, "a"}}});
        }
        // What is on disk is typed JSON.
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        // JSON has a single number type, so isDouble() holds for whole numbers too. The
        // toInteger() checks show that the value survived exactly.
        QVERIFY(json.value("int").isDouble());
        QCOMPARE(json.value("int").toInteger(), 42);
        QVERIFY(json.value("bool").isBool());
        QVERIFY(json.value("oneList").isArray());
        QVERIFY(json.value("map").isObject());
        QVERIFY(json.value("double").isDouble());
        QCOMPARE(json.value("big").toInteger(), qint64(1) << 40);

        // Read back in this process (its shared copy); reading a file
        // written by another process is the next test.
        Settings s;
        // A whole number must not come back as a floating-point one, although JSON does not tell
        // them apart.
        QVERIFY(s.value("int").typeId() != QMetaType::Double);
        QCOMPARE(s.value("int").toInt(), 42);
        QCOMPARE(s.value("big").toLongLong(), qint64(1) << 40);
        QCOMPARE(s.value("double").toDouble(), 2.5);
        QCOMPARE(s.value("bool").typeId(), QMetaType::Bool);
        QCOMPARE(s.string("text"), QString("汉字 text"));
        QCOMPARE(s.value("oneList").toStringList(), QStringList{"only"});
        QCOMPARE(s.value("map").toMap().value("x").toList().size(), 2);
        QVERIFY(!s.contains("absent"));
        QCOMPARE(s.string("int"), QString()); // not a text
    }

    void settingsReadAFileWrittenElsewhere()
    {
        TempHome home;
        // The file is put in place before the first Settings object of this test, so the values
        // can come from nowhere but the file.
        QDir().mkpath(QFileInfo(Settings::filePath()).path());
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"n\": 7, \"list\": [3], \"flag\": false, \"nested\": {\"a\": {\"b\": \"c\"}}}");
        file.close();

        Settings s;
        QCOMPARE(s.value("n").typeId(), QMetaType::LongLong);
        // The expected 3 is an int. QVariant compares numbers by value across integer types, so a
        // long long 3 from the file equals it.
        QCOMPARE(s.value("list").toList(), QVariantList{3});
        QCOMPARE(s.value("flag").typeId(), QMetaType::Bool);
        QCOMPARE(s.value("nested").toMap().value("a").toMap().value("b").toString(), QString("c"));
        // A removal is visible through the same object at once, without a sync().
        s.remove("n");
        QVERIFY(!s.contains("n"));
    }

    // Whatever is not one JSON object is moved aside byte for byte and told
    // once; reading starts from no values and the next write makes a new file.
    void settingsDamagedFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("trailing comma") << QByteArray("{\"favoriteWallpaperIDs_v1\": [\"a\"],}");
        QTest::newRow("cut off") << QByteArray("{\"qiro_anonymous_device_id\": \"3f2a");
        // An existing file of zero bytes counts as damaged, unlike a missing file, which simply
        // means no values.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only white space") << QByteArray(" \n");
        // Valid JSON, but the top level has to be an object, since settings are looked up by key.
        QTest::newRow("top-level array") << QByteArray("[{\"autoRotateHour_v1\": 8}]");
        // The largest double is about 1.8e308, so 1e400 follows the JSON grammar but has no value
        // that could be kept.
        QTest::newRow("number out of range") << QByteArray("{\"autoRotateHour_v1\": 1e400}");
        // The length is given because the first byte is zero; without it the text would end there
        // and this row would repeat the empty one.
        QTest::newRow("not text") << QByteArray("\x00\xff\xfe{", 4);
    }
    void settingsDamagedFileIsMovedAside()
    {
        QFETCH(QByteArray, bytes);
        TempHome home;
        const QString path = Settings::filePath();
        writeRaw(path, bytes);
        QStringList notices;
        Settings::setNoticeHandler([&notices](const QString &message) { notices.append(message); });
        // The handler holds a reference to notices. The guard is declared later, so it is
        // destroyed first and clears the handler while the list still exists, also when a failed
        // check returns early.
        const auto forget = qScopeGuard([] { Settings::setNoticeHandler({}); });

        // Asking for the keys is enough to trigger the move; no write has taken place yet.
        QVERIFY(Settings().keys().isEmpty());
        QStringList aside = movedAside();
        QCOMPARE(aside.size(), 1);
        QVERIFY2(aside[0].contains(QRegularExpression("\\.json\\.bad-\\d{8}-\\d{6}$")), qPrintable(aside[0]));
        QCOMPARE(readRaw(aside[0]), bytes);
        // The file was moved and not copied: nothing is left at the original path until the next
        // write.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(aside[0]), qPrintable(notices[0]));
        // Moving the file aside counts as recovery, so it is reported through the notice and not
        // as a lasting error.
        QVERIFY(Settings::lastError().isEmpty());

        {
            Settings s;
            s.setValue("k", 1);
            QVERIFY(s.sync());
        }
        QCOMPARE(storedObject(), QJsonObject({{"k", 1}}));
        QCOMPARE(readRaw(aside[0]), bytes);

        // Damage that a write finds is moved aside before the file is replaced.
        writeRaw(path, bytes);
        {
            Settings s;
            s.setValue("j", 2);
            QVERIFY(s.sync());
        }
        // The "k" stored earlier is gone as well: a damaged file counts as having no values, and
        // the writer adds its own change alone, not the values this process remembers.
        QCOMPARE(storedObject(), QJsonObject({{"j", 2}}));
        aside = movedAside();
        // Both moves may fall within the same second, yet the two files need different names. A
        // count of 1 would mean that the first rescued copy had been overwritten.
        QCOMPARE(aside.size(), 2);
        for (const QString &file : aside)
            QCOMPARE(readRaw(file), bytes);
        QCOMPARE(notices.size(), 2);
    }

    // A path that cannot be read or written is never replaced, and storing
    // there fails; the change stays in this process until it can be stored.
    // One that cannot be read is told once, in the interface language.
    void settingsFileThatCannotBeUsedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "fifo";
        QTest::newRow("a link to a device") << "device";
        // Permissions do not bind the superuser (as in a CI container).
        if (geteuid() != 0) {
            QTest::newRow("no read permission") << "unreadable";
            // Replacing a file by rename needs write permission on the folder and not on the file,
            // so a read-only file could be replaced unnoticed. This row demands that the store is
            // refused.
            QTest::newRow("no write permission") << "read-only";
        }
    }
    void settingsFileThatCannotBeUsedIsLeftAlone()
    {
        QFETCH(QString, form);
        TempHome home;
        const QString path = Settings::filePath();
        const bool special = form == "fifo" || form == "device";
        // The file whose content shows whether anything was touched. In the folder form it lies
        // inside the folder, and writing it also creates the folder at the settings path.
        const QString probe = form == "folder" ? path + "/mine.txt" : path;
        if (form == "fifo") {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // Nobody opens the other end, so an ordinary blocking open for reading would wait here
            // without end.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (form == "device") {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(QFile::link("/dev/null", path));
        } else {
            writeRaw(probe, "{\"k\": 0}");
        }
        if (form == "unreadable")
            QFile::setPermissions(path, QFile::WriteOwner);
        if (form == "read-only")
            QFile::setPermissions(path, QFile::ReadOwner);
        // Used twice: in the middle of the test, so that the content can be read back and stored
        // again, and from the guard, so that an early return also restores the permissions before
        // home is destroyed.
        const auto allowAgain = [path, form] {
            if (form == "unreadable" || form == "read-only")
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        };
        const auto restore = qScopeGuard(allowAgain);
        QStringList notices;
        Settings::setNoticeHandler([&notices](const QString &message) { notices.append(message); });
        const auto forget = qScopeGuard([] { Settings::setNoticeHandler({}); });

        Settings s;
        // The read-only file is the one form that can still be read, so it alone yields "k" and
        // leaves no error after reading.
        QCOMPARE(s.contains("k"), form == "read-only");
        QCOMPARE(Settings::lastError().isEmpty(), form == "read-only");
        s.setValue("k", 1);
        QVERIFY(!s.sync());
        // The second attempt must fail too. A change that was dropped or marked as stored after
        // the first failure would make this sync() succeed.
        QVERIFY(!s.sync());
        QVERIFY2(Settings::lastError().contains("could not be stored"), qPrintable(Settings::lastError()));
        // The unstored value 1 is what this process reads, even in the read-only form, where the
        // file still says 0.
        QCOMPARE(s.value("k"), QVariant(1));
        // The notice is about reading. The read-only file was read without trouble, so its failed
        // store shows up in lastError() alone; the other forms give one notice despite several
        // attempts.
        if (form == "read-only")
            QCOMPARE(notices, QStringList());
        else
            QCOMPARE(notices, QStringList{Settings::unreadableMessage(path)});

        QCOMPARE(QFileInfo(path).isDir(), form == "folder");
        QCOMPARE(QFileInfo(path).isSymLink(), form == "device");
        allowAgain();
        // A pipe or device has no content to compare, and opening the pipe here would block.
        if (!special)
            QCOMPARE(readRaw(probe), QByteArray("{\"k\": 0}"));
        QVERIFY(movedAside().isEmpty());

        // With the obstacle gone, the same Settings object stores the change it kept, without
        // another setValue(), and the error is cleared.
        if (form == "folder")
            QVERIFY(QDir(path).removeRecursively());
        if (special)
            QVERIFY(QFile::remove(path));
        QVERIFY(s.sync());
        QCOMPARE(storedObject().value("k"), QJsonValue(1));
        QVERIFY(Settings::lastError().isEmpty());
    }

    // Another program's writes are seen; a write stores only the keys this
    // process changed or removed, over the file as it is at that moment.
    void settingsWritesKeepOtherProgramsKeys()
    {
        TempHome home;
        const QString path = Settings::filePath();
        {
            Settings s;
            s.setValue("mine", 1);
            s.setValue("shared", "old");
        }
        // Makes this process load its copy first, so the next reads prove that a change from
        // outside is noticed.
        QCOMPARE(Settings().string("shared"), QString("old"));
        // Plays the other program: it replaces the file without going through Settings.
        QVERIFY(writeFileAtomically(path, "{\"mine\": 1, \"shared\": \"theirs\", \"theirs\": [1]}"));
        QCOMPARE(Settings().string("shared"), QString("theirs"));
        QCOMPARE(Settings().value("theirs").toList(), QVariantList{1});

        Settings writer;
        writer.setValue("own", true);
        writer.remove("mine");
        // The file changes again between the writer's edits and its sync(). The result keeps
        // "newer" and "late" from the file, adds "own" and drops "mine". Writing back the whole
        // copy would lose "late" and turn "newer" back into "theirs".
        QVERIFY(writeFileAtomically(path, "{\"mine\": 1, \"shared\": \"newer\", \"theirs\": [1], \"late\": 2}"));
        QVERIFY(writer.sync());
        QCOMPARE(storedObject(),
                 QJsonObject({{"shared", "newer"}, {"theirs", QJsonArray{1}}, {"late", 2}, {"own", true}}));
    }

    void settingsWritersInTwoProcessesLoseNothing()
    {
        TempHome home;
        {
            Settings s;
            s.setValue("before", "kept");
        }
        QProcess writers[2];
        const QString prefixes[2] = {"a", "b"};
        for (int i = 0; i < 2; ++i) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The children start from this process's environment, so they find the same settings
            // file. The extra variable sends them into the writer branch of main(), and its value
            // keeps their keys apart: a0 to a199 and b0 to b199.
            env.insert(kWriterVariable, prefixes[i]);
            writers[i].setProcessEnvironment(env);
            // start() does not wait for the child to finish, so both run at the same time; waiting
            // inside this loop would put them one after the other.
            writers[i].start(QCoreApplication::applicationFilePath(), {});
        }
        for (QProcess &writer : writers) {
            QVERIFY(writer.waitForFinished(60000));
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer.exitCode(), 0);
        }
        const QJsonObject stored = storedObject();
        // A writer that replaced the file from an outdated copy would drop keys of the other one,
        // and the count would fall below 401.
        QCOMPARE(stored.size(), 2 * kWriterKeys + 1);
        for (const QString &prefix : prefixes) {
            for (int i = 0; i < kWriterKeys; ++i)
                QCOMPARE(stored.value(prefix + QString::number(i)), QJsonValue(i));
        }
        // The parent last used the settings before the children ran, so it must notice their
        // writes as well.
        QCOMPARE(Settings().keys().size(), 2 * kWriterKeys + 1);
        QCOMPARE(Settings().string("before"), QString("kept"));
    }

    // The file is written once per batch, and not at all when nothing changes.
    void settingsWritesOnlyWhatChanges()
    {
        TempHome home;
        const QString path = Settings::filePath();
        FileWriteCounter writes(path);
        {
            // While this object lives, changes stay in memory. Its destructor at the end of the
            // block stores all five keys in one write.
            const Settings::Batch batch;
            for (int i = 0; i < 5; ++i)
                Settings().setValue(QString("k%1").arg(i), i);
            // The temporary Settings objects are already gone, yet the value is there: pending
            // changes belong to the process and not to one object.
            QCOMPARE(Settings().value("k4"), QVariant(4));
            QVERIFY(!QFileInfo::exists(path));
        }
        QCOMPARE(writes.count(), 1);
        QCOMPARE(storedObject().size(), 5);
        // The lock file remains beside the settings after the write; it is expected there and is
        // not a leftover.
        QVERIFY(QFileInfo(path + ".lock").isFile());

        // "k1" already holds 1 and "absent" does not exist, so neither call is a change and the
        // count stays at 1. Going from 1 to 2 is a change and brings it to 2.
        Settings().setValue("k1", 1);
        Settings().remove("absent");
        QCOMPARE(writes.count(), 1);
        Settings().setValue("k1", 2);
        QCOMPARE(writes.count(), 2);
    }

    void settingsFileIsPerFlavour()
    {
        TempHome home;
        QVERIFY(Settings::filePath().startsWith(home.path()));
        // The application id is part of the file name, so builds with different ids keep separate
        // settings.
        QVERIFY(Settings::filePath().endsWith("/" + AppEnvironment::applicationId() + ".json"));
    }

    void devIdentifier_data()
    {
        // The rows fix the rule: the identifier must end in exactly ".dev", in lower case.
        // Elsewhere in the name, or as the start of a longer word, it does not count.
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("dev");
        QTest::newRow("dev") << "com.qiro.wallpaper.dev" << true;
        QTest::newRow("bare suffix") << ".dev" << true;
        QTest::newRow("release") << "com.qiro.wallpaper" << false;
        QTest::newRow("capital Dev") << "com.qiro.wallpaper.Dev" << false;
        QTest::newRow("development") << "com.qiro.wallpaper.development" << false;
        QTest::newRow("dev inside") << "com.qiro.dev.wallpaper" << false;
        QTest::newRow("missing") << "" << false;
    }
    void devIdentifier()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, dev);
        QCOMPARE(AppEnvironment::isDevIdentifier(identifier), dev);
    }

    void environmentConstantsFollowTheBuild()
    {
        TempHome home;
        const bool dev = AppEnvironment::isDev();
        // The flavour is fixed when the program is built, so one run checks one side of each
        // choice below.
        QCOMPARE(dev, AppEnvironment::applicationId() == "com.qiro.wallpaper.dev");
        QCOMPARE(AppEnvironment::appSupportFolderName(), dev ? "Qiro-Dev" : "Qiro");
        QCOMPARE(AppEnvironment::imageCacheSubpath(),
                 dev ? "com.qiro.wallpaper.dev/imgcache" : "com.qiro.wallpaper/imgcache");
        QCOMPARE(AppPaths::appSupportFolder(), home.path() + "/.local/share/" + AppEnvironment::appSupportFolderName());
        QCOMPARE(AppPaths::imageCacheFolder(), home.path() + "/.cache/" + AppEnvironment::imageCacheSubpath());
    }

    void storedLanguage_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("language");
        QTest::newRow("absent") << QVariant() << int(AppLanguage::system);
        QTest::newRow("zh") << QVariant("zh") << int(AppLanguage::zh);
        QTest::newRow("en") << QVariant("en") << int(AppLanguage::en);
        QTest::newRow("system") << QVariant("system") << int(AppLanguage::system);
        QTest::newRow("fr") << QVariant("fr") << int(AppLanguage::system);
        // Stored values are matched with their case, so "System" is unknown; it reaches the system
        // setting as the fallback, just as "fr" does.
        QTest::newRow("System") << QVariant("System") << int(AppLanguage::system);
        QTest::newRow("empty") << QVariant("") << int(AppLanguage::system);
        QTest::newRow("number") << QVariant(1) << int(AppLanguage::system);
    }
    void storedLanguage()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, language);
        TempHome home;
        // The "absent" row holds an invalid QVariant, which stands for a key that was not stored
        // at all.
        if (stored.isValid())
            Settings().setValue("appLanguage", stored);
        // Chinese system: only the stored en/zh values give English-or-not
        // by themselves; everything else follows the system.
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"zh-Hans-CN"}; });
        AppLocalization service;
        QCOMPARE(int(service.language()), language);
        QCOMPARE(AppLocalization::isEnglishCurrent(), language == int(AppLanguage::en));
        QCOMPARE(service.isEnglish(), AppLocalization::isEnglishCurrent());
        // Nothing is written back at start.
        QCOMPARE(Settings().value("appLanguage"), stored);
    }

    void systemLanguage_data()
    {
        // The first preferred language decides: a tag starting with "zh", in either case, means
        // Chinese and another tag means English. An empty list means Chinese.
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("english");
        QTest::newRow("zh-Hant-TW") << QStringList{"zh-Hant-TW"} << false;
        QTest::newRow("ZH-HK") << QStringList{"ZH-HK"} << false;
        QTest::newRow("zh") << QStringList{"zh"} << false;
        QTest::newRow("en-US") << QStringList{"en-US"} << true;
        QTest::newRow("ja-JP") << QStringList{"ja-JP"} << true;
        // Yue is a Chinese language, but its tag does not start with "zh", so it gives English.
        QTest::newRow("yue-Hant") << QStringList{"yue-Hant"} << true;
        QTest::newRow("only the first counts") << QStringList{"ja-JP", "zh-Hans"} << true;
        QTest::newRow("empty list") << QStringList{} << false;
    }
    void systemLanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(bool, english);
        // decide() works from its arguments alone; a fixed choice of en or zh overrides the list.
        // The same system case is then repeated through the provider, as the running program would
        // ask.
        QCOMPARE(AppLocalization::decide(AppLanguage::system, preferred), english);
        QCOMPARE(AppLocalization::decide(AppLanguage::en, preferred), true);
        QCOMPARE(AppLocalization::decide(AppLanguage::zh, preferred), false);

        TempHome home;
        AppLocalization::setPreferredLanguagesProvider([preferred] { return preferred; });
        QCOMPARE(AppLocalization::isEnglishCurrent(), english);
    }

    void languageIsWrittenOnEveryAssignment()
    {
        TempHome home;
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"zh-CN"}; });
        AppLocalization service;
        QSignalSpy changed(&service, &AppLocalization::languageChanged);

        service.setLanguage(AppLanguage::en);
        QCOMPARE(Settings().string("appLanguage"), QString("en"));
        QVERIFY(AppLocalization::isEnglishCurrent());
        QCOMPARE(localized("中文", "English"), QString("English"));

        // Removes the key behind the service's back, so that the next assignment can be seen to
        // write it again although the language stays the same.
        Settings().remove("appLanguage");
        service.setLanguage(AppLanguage::en); // same value: still written and announced
        QCOMPARE(Settings().string("appLanguage"), QString("en"));
        QCOMPARE(changed.count(), 2);

        // Going back to the system choice stores the word "system" instead of removing the key,
        // and the zh-CN provider makes the result Chinese again.
        service.setLanguage(AppLanguage::system);
        QCOMPARE(Settings().string("appLanguage"), QString("system"));
        QVERIFY(!service.isEnglish());
        QVERIFY(!AppLocalization::isEnglishCurrent());
    }

    void languageRawValues()
    {
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between macro arguments.
        QCOMPARE(allCases<AppLanguage>(), (QList{AppLanguage::system, AppLanguage::zh, AppLanguage::en}));
        QCOMPARE(rawValue(AppLanguage::zh), QString("zh"));
        QCOMPARE(fromRawValue<AppLanguage>(u"en"), AppLanguage::en);
        QVERIFY(!fromRawValue<AppLanguage>(u"EN").has_value());
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Runs of digits are compared as numbers: 10 is above 9, while a comparison by character
        // would put "1" below "9".
        QTest::newRow("numeric runs") << "1.10.0"
                                      << "1.9.2" << 1;
        QTest::newRow("equal") << "1.2.0"
                               << "1.2.0" << 0;
        QTest::newRow("patch") << "1.2.0"
                               << "1.2.1" << -1;
        QTest::newRow("prefix is lower") << "1.2"
                                         << "1.2.0" << -1;
        QTest::newRow("leading zeros") << "1.02"
                                       << "1.2" << 0;
        // The second part has 21 digits, more than a 64-bit integer can hold, so the comparison
        // must not depend on converting it to one.
        QTest::newRow("big numbers") << "1.100000000000000000001"
                                     << "1.99" << 1;
        QTest::newRow("letters") << "1.0b"
                                 << "1.0a" << 1;
        QTest::newRow("empty") << ""
                               << "0" << -1;
    }
    void versionComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(AppVersion::compare(a, b), order);
        // Swapping the sides must flip the sign. Both checks compare exact values, so compare()
        // has to return -1, 0 or 1 and not just some negative or positive number.
        QCOMPARE(AppVersion::compare(b, a), -order);
    }

    void comparableVersion()
    {
        QCOMPARE(AppVersion::comparable("1.4.0-beta2"), QString("1.4.0"));
        QCOMPARE(AppVersion::comparable("1.5.0"), QString("1.5.0"));
        // The result is the first non-empty piece between hyphens: "-rc-1" starts with an empty
        // piece, so "rc" is taken. "---" has no such piece and comes back whole.
        QCOMPARE(AppVersion::comparable("-rc-1"), QString("rc"));
        QCOMPARE(AppVersion::comparable("---"), QString("---"));
        QCOMPARE(AppVersion::current(), QString(QIRO_VERSION));
    }

    // Only a regular file of at most the limit is read; whatever else is at
    // the path (a pipe without a writer, a link to an endless device, a
    // folder) fails at once with the reason, both languages.
    void regularFileRead_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("code"); // 0: read
        // The text {"k": true} is 11 bytes, so this limit fits exactly and the limit of 10 further
        // down is one too few.
        QTest::newRow("a file") << "file" << qint64(11) << 0;
        QTest::newRow("a link to a file") << "link" << qint64(11) << 0;
        QTest::newRow("an empty file") << "empty" << qint64(0) << 0;
        QTest::newRow("one byte too many") << "file" << qint64(10) << int(RegularFile::tooLarge);
        QTest::newRow("nothing there") << "absent" << qint64(11) << int(RegularFile::absent);
        QTest::newRow("a folder") << "folder" << qint64(11) << int(RegularFile::unreadable);
        QTest::newRow("a pipe") << "fifo" << qint64(11) << int(RegularFile::unreadable);
        // The limit is 1 GiB, so code that read up to the limit before giving up would pull in a
        // gigabyte of zeros first.
        QTest::newRow("a link to /dev/zero") << "zero" << qint64(1 << 30) << int(RegularFile::unreadable);
        if (geteuid() != 0) // permissions do not bind the superuser
            QTest::newRow("no permission") << "unreadable" << qint64(11) << int(RegularFile::noPermission);
    }
    void regularFileRead()
    {
        QFETCH(QString, form);
        QFETCH(qint64, limit);
        QFETCH(int, code);
        TempHome home;
        const QString path = home.filePath("record.json");
        const QString target = home.filePath("target.json");
        if (form == "file" || form == "unreadable")
            writeRaw(path, "{\"k\": true}");
        if (form == "empty")
            writeRaw(path, {});
        if (form == "link") {
            writeRaw(target, "{\"k\": true}");
            QVERIFY(QFile::link(target, path));
        }
        if (form == "folder")
            QVERIFY(QDir().mkpath(path));
        if (form == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (form == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        if (form == "unreadable")
            QFile::setPermissions(path, QFile::WriteOwner);

        QElapsedTimer clock;
        clock.start();
        const Result<QByteArray> read = readRegularFile(path, limit);
        // Catches a read that waits or works through the device before failing. The bound is wide
        // so that a slow machine does not fail the test.
        QVERIFY(clock.elapsed() < 5000);
        if (code == 0) {
            // error() is asked for only after a failed read, because the message argument may be
            // evaluated even when the check passes.
            QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().description));
            QCOMPARE(*read, form == "empty" ? QByteArray() : QByteArray("{\"k\": true}"));
            return;
        }
        QVERIFY(!read.ok());
        QCOMPARE(read.error().domain, QString("NSCocoaErrorDomain"));
        QCOMPARE(read.error().code, code);
        // A caller can tell a missing file from one that exists but cannot be used.
        QCOMPARE(RegularFile::isAbsent(read.error()), code == RegularFile::absent);
        if (form == "fifo" || form == "zero" || form == "folder")
            QCOMPARE(read.error().description, QString("The file couldn't be opened because it is not a regular "
                                                       "file (it is a folder, a pipe or a device)."));
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"zh-CN"}; });
        // The reason is worded in the language current at the moment of reading, so the file is
        // read again after the switch instead of looking at the earlier error.
        QVERIFY(readRegularFile(path, limit).error().description.startsWith("未能"));
    }

    // A relative XDG folder is ignored, as the XDG rules say: the default
    // under the home folder is used, so Qiro's folders never depend on the
    // current folder.
    void xdgFoldersIgnoreRelativeValues_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("data") << QByteArray("XDG_DATA_HOME") << "/.local/share";
        QTest::newRow("cache") << QByteArray("XDG_CACHE_HOME") << "/.cache";
        QTest::newRow("config") << QByteArray("XDG_CONFIG_HOME") << "/.config";
        QTest::newRow("state") << QByteArray("XDG_STATE_HOME") << "/.local/state";
    }
    void xdgFoldersIgnoreRelativeValues()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, fallback);
        TempHome home;
        const auto folder = [&variable] {
            if (variable == "XDG_DATA_HOME")
                return AppPaths::dataHome();
            if (variable == "XDG_CACHE_HOME")
                return AppPaths::cacheHome();
            if (variable == "XDG_CONFIG_HOME")
                return AppPaths::configHome();
            return AppPaths::stateHome();
        };
        // An absolute value must be honoured; without this check, code that ignored the variable
        // altogether would pass the rest.
        qputenv(variable.constData(), home.filePath("elsewhere").toUtf8());
        QCOMPARE(folder(), home.filePath("elsewhere"));
        // "~/x" counts as relative, since the shell is what expands the tilde and nothing does so
        // here. An empty value is treated like an unset one.
        for (const char *ignored : {"relative/dir", "./here", "", "~/x"}) {
            qputenv(variable.constData(), ignored);
            QCOMPARE(folder(), home.path() + fallback);
        }
        qunsetenv(variable.constData());
        QCOMPARE(folder(), home.path() + fallback);

        // Repeats the check one level up, on the folders and the settings path that are built from
        // these base folders.
        qputenv("XDG_DATA_HOME", "relative");
        qputenv("XDG_CACHE_HOME", "relative");
        qputenv("XDG_CONFIG_HOME", "relative");
        QCOMPARE(AppPaths::appSupportFolder(), home.path() + "/.local/share/Qiro");
        QCOMPARE(AppPaths::imageCacheFolder(), home.path() + "/.cache/" + AppEnvironment::imageCacheSubpath());
        QVERIFY(Settings::filePath().startsWith(home.path() + "/.config/qiro/"));
    }

    // What a write cut short leaves beside its file is removed: only the
    // temporary names of that file, once old enough (or at once by a caller
    // holding the file's lock).
    void saveLeftoversAreRemoved()
    {
        TempHome home;
        const QString folder = home.filePath("state");
        const QString path = folder + "/record.json";
        // One hour back is well past the 600 seconds used as the age limit below.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        const QStringList leftovers{"record.json.AbCdEf", "record.json.x1Y2z3"};
        // All just as old, but none has the form of the file name, a dot and six letters or
        // digits: "Ab-dEf" contains a hyphen, "AbCdEfG" has seven characters, and "other.json" and
        // "record.jsonx" are different files.
        const QStringList others{"record.json",        "record.json.lock",   "record.json.bad-20240506-093000",
                                 "other.json.AbCdEf",  "record.json.Ab-dEf", "record.json.AbCdEfG",
                                 "record.jsonx.AbCdEf"};
        for (const QString &name : leftovers + others) {
            writeRaw(folder + "/" + name, "x");
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // The name fits but the file is new, so another program may still be writing it.
        writeRaw(folder + "/record.json.Young1", "being written");
        // A link with a fitting name must stay, even though the file it points to is old.
        QVERIFY(QFile::link(folder + "/record.json", folder + "/record.json.LinkAa"));

        QCOMPARE(AppPaths::removeSaveLeftovers(path, 600), 2);
        QStringList expected = others + QStringList{"record.json.Young1", "record.json.LinkAa"};
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name), expected);
        // With an age limit of 0 the new file goes too, while the link still stays, hence 1 and
        // not 2.
        QCOMPARE(AppPaths::removeSaveLeftovers(path, 0), 1); // the young one, for a lock holder
        QVERIFY(!QFile::exists(folder + "/record.json.Young1"));

        // The settings file's: removed by the first program to use it,
        // unless another one holds the lock (it may be writing).
        const QString settings = Settings::filePath();
        writeRaw(settings + ".QwErTy", "{\"cut\": ");
        {
            // Stands for another program that is writing. Settings can still be read without the
            // lock, but the leftover must stay.
            const FileLock held(settings + ".lock");
            QVERIFY(held.isLocked());
            QVERIFY(!Settings().contains("cut"));
            QVERIFY(QFile::exists(settings + ".QwErTy"));
        }
        {
            // Leftovers are looked for when a settings file is first taken up, so the process has
            // to switch to another file and come back before it tries again.
            TempHome other; // the process's settings move to another file
            QVERIFY(!Settings().contains("cut"));
        }
        QVERIFY(!Settings().contains("cut")); // back: this file is taken up afresh
        QVERIFY(!QFile::exists(settings + ".QwErTy"));
    }

    void atomicWrite()
    {
        TempHome home;
        const QString path = home.filePath("sub/file.bin");
        // The folder "sub" does not exist yet, so the write has to create it.
        QVERIFY(writeFileAtomically(path, "first"));
        QVERIFY(writeFileAtomically(path, "second"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
        // No temporary file may remain beside the result after a successful write.
        QCOMPARE(QDir(home.filePath("sub")).entryList(QDir::Files), QStringList{"file.bin"});

        // A folder in the way: the write fails and says so.
        QDir().mkpath(home.filePath("dir"));
        QString error;
        QVERIFY(!writeFileAtomically(home.filePath("dir"), "x", &error));
        QVERIFY(!error.isEmpty());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Checked before the tests are set up: a child process runs this same executable and must
    // store its keys and leave, or it would run all the tests and start children of its own.
    if (qEnvironmentVariableIsSet(kWriterVariable))
        return runSettingsWriter(qEnvironmentVariable(kWriterVariable));
    TestCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_core.moc"
