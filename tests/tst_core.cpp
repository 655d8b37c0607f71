#include "AppEnvironment.h"
#include "AppLocalization.h"
#include "AppPaths.h"
#include "AppVersion.h"
#include "Settings.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppLocalization::setPreferredLanguagesProvider({}); }

    void settingsKeepTypesThroughTheFile()
    {
        TempHome home;
        {
            Settings s;
            s.setValue("int", 42);
            s.setValue("big", qint64(1) << 40);
            s.setValue("double", 2.5);
            s.setValue("bool", true);
            s.setValue("text", "汉字 text");
            s.setValue("oneList", QStringList{"only"});
            s.setValue("map", QVariantMap{{"0", 1}, {"x", QVariantList{1, "a"}}});
        }
        // What is on disk is typed JSON.
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY(json.value("int").isDouble());
        QCOMPARE(json.value("int").toInteger(), 42);
        QVERIFY(json.value("bool").isBool());
        QVERIFY(json.value("oneList").isArray());
        QVERIFY(json.value("map").isObject());
        QVERIFY(json.value("double").isDouble());
        QCOMPARE(json.value("big").toInteger(), qint64(1) << 40);

        // Read back in this process (QSettings' shared copy); reading a file
        // written by another process is the next test.
        Settings s;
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
        QDir().mkpath(QFileInfo(Settings::filePath()).path());
        QFile file(Settings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"n": 7, "list": [3], "flag": false, "nested": {"a": {"b": "c"}}})");
        file.close();

        Settings s;
        QCOMPARE(s.value("n").typeId(), QMetaType::LongLong);
        QCOMPARE(s.value("list").toList(), QVariantList{3});
        QCOMPARE(s.value("flag").typeId(), QMetaType::Bool);
        QCOMPARE(s.value("nested").toMap().value("a").toMap().value("b").toString(), QString("c"));
        s.remove("n");
        QVERIFY(!s.contains("n"));
    }

    void settingsFileIsPerFlavour()
    {
        TempHome home;
        QVERIFY(Settings::filePath().startsWith(home.path()));
        QVERIFY(Settings::filePath().endsWith("/" + AppEnvironment::applicationId() + ".json"));
    }

    void devIdentifier_data()
    {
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
        QTest::newRow("System") << QVariant("System") << int(AppLanguage::system);
        QTest::newRow("empty") << QVariant("") << int(AppLanguage::system);
        QTest::newRow("number") << QVariant(1) << int(AppLanguage::system);
    }
    void storedLanguage()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, language);
        TempHome home;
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
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("english");
        QTest::newRow("zh-Hant-TW") << QStringList{"zh-Hant-TW"} << false;
        QTest::newRow("ZH-HK") << QStringList{"ZH-HK"} << false;
        QTest::newRow("zh") << QStringList{"zh"} << false;
        QTest::newRow("en-US") << QStringList{"en-US"} << true;
        QTest::newRow("ja-JP") << QStringList{"ja-JP"} << true;
        QTest::newRow("yue-Hant") << QStringList{"yue-Hant"} << true;
        QTest::newRow("only the first counts") << QStringList{"ja-JP", "zh-Hans"} << true;
        QTest::newRow("empty list") << QStringList{} << false;
    }
    void systemLanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(bool, english);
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

        Settings().remove("appLanguage");
        service.setLanguage(AppLanguage::en); // same value: still written and announced
        QCOMPARE(Settings().string("appLanguage"), QString("en"));
        QCOMPARE(changed.count(), 2);

        service.setLanguage(AppLanguage::system);
        QCOMPARE(Settings().string("appLanguage"), QString("system"));
        QVERIFY(!service.isEnglish());
        QVERIFY(!AppLocalization::isEnglishCurrent());
    }

    void languageRawValues()
    {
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
        QCOMPARE(AppVersion::compare(b, a), -order);
    }

    void comparableVersion()
    {
        QCOMPARE(AppVersion::comparable("1.4.0-beta2"), QString("1.4.0"));
        QCOMPARE(AppVersion::comparable("1.5.0"), QString("1.5.0"));
        QCOMPARE(AppVersion::comparable("-rc-1"), QString("rc"));
        QCOMPARE(AppVersion::comparable("---"), QString("---"));
        QCOMPARE(AppVersion::current(), QString(QIRO_VERSION));
    }

    void atomicWrite()
    {
        TempHome home;
        const QString path = home.filePath("sub/file.bin");
        QVERIFY(writeFileAtomically(path, "first"));
        QVERIFY(writeFileAtomically(path, "second"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
        QCOMPARE(QDir(home.filePath("sub")).entryList(QDir::Files), QStringList{"file.bin"});

        // A folder in the way: the write fails and says so.
        QDir().mkpath(home.filePath("dir"));
        QString error;
        QVERIFY(!writeFileAtomically(home.filePath("dir"), "x", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
