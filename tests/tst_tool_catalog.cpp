// qiro-tool's catalog, cache-file-name and device-id commands, run as a
// separate process in a temporary home.
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject wallpaper(const QString &id, const QString &title, const QString &location)
{
    return QJsonObject{
        {"id", id},       {"vol", "VOL"},    {"title", title},      {"subtitle", "副标题"},  {"location", location},
        {"heroIndex", 0}, {"stageCount", 4}, {"thumbURL", "t.jpg"}, {"stages", QJsonArray{}}};
}

QString writeCatalog(const TempHome &home, const QJsonArray &wallpapers, const QString &name = "catalog.json")
{
    const QString path = home.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(QJsonObject{{"version", 1}, {"updatedAt", "x"}, {"wallpapers", wallpapers}}).toJson());
    return path;
}

} // namespace

class TestToolCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cacheFileName()
    {
        TempHome home;
        const ToolRun run = runTool({"cache-file-name", "abc"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("77a77e7dd4ee501a.heic\n"));
        QCOMPARE(runTool({"cache-file-name"}).status, 1);
    }

    void decodeRejectsAnUnknownModeAndAcceptsNull()
    {
        TempHome home;
        QJsonObject w = wallpaper("abc", "标题", "地点");
        w["mode"] = "Solar";
        const ToolRun bad = runTool({"catalog", "decode", writeCatalog(home, {w})});
        QCOMPARE(bad.status, 1);
        QVERIFY(bad.out.isEmpty());
        QVERIFY2(bad.err.contains("wallpapers[0].mode"), qPrintable(bad.err));

        w["mode"] = QJsonValue::Null;
        const ToolRun good = runTool({"catalog", "decode", writeCatalog(home, {w})});
        QCOMPARE(good.status, 0);
        const QJsonObject printed = QJsonDocument::fromJson(good.out.toUtf8()).object();
        const QJsonObject item = printed.value("wallpapers").toArray().first().toObject();
        QVERIFY(!item.contains("mode"));
        QCOMPARE(item.value("heicFileName").toString(), QString("77a77e7dd4ee501a.heic"));
        QCOMPARE(item.value("fileSizeBytes"), QJsonValue(0));
        QCOMPARE(item.value("heicURL"), QJsonValue(""));
        // Pretty-printed with sorted keys.
        QVERIFY(good.out.indexOf("\"updatedAt\"") < good.out.indexOf("\"version\""));
        QVERIFY(good.out.contains("\n    \"version\": 1"));

        const ToolRun missing = runTool({"catalog", "decode", home.filePath("none.json")});
        QCOMPARE(missing.status, 1);
        QVERIFY(!missing.err.isEmpty());
    }

    void textsAndSearch()
    {
        TempHome home;
        QJsonObject fuji = wallpaper("vol05_fuji", "富士山", "日本");
        QJsonObject iceland = wallpaper("vol60_glacier", "冰川", "冰岛");
        iceland["locationEn"] = "Iceland · South";
        QJsonObject imported = wallpaper("imp", "我的\t照片", "家");
        imported["isLocalImport"] = true;
        imported["mode"] = "static";
        const QString path = writeCatalog(home, {fuji, iceland, imported});

        const ToolRun en = runTool({"catalog", "texts", path, "--lang", "en"});
        QCOMPARE(en.status, 0);
        QCOMPARE(
            en.out.split('\n', Qt::SkipEmptyParts),
            (QStringList{
                "vol05_fuji\tMount Fuji Reflection\t4-stage solar dynamic wallpaper\tJapan · Lake Kawaguchi\tjapan",
                "vol60_glacier\tGlacier\t4-stage solar dynamic wallpaper\tIceland · South\tnordic",
                "imp\t我的 照片\tImported local wallpaper\t家\tother",
            }));
        const ToolRun zh = runTool({"catalog", "texts", path, "--lang", "zh"});
        QCOMPARE(zh.out.split('\n').first(), QString("vol05_fuji\t富士山\t副标题\t日本\tjapan"));
        // Without --lang, the interface language.
        QCOMPARE(runTool({"catalog", "texts", path}, {{"LANG", "zh_CN.UTF-8"}}).out, zh.out);
        QCOMPARE(runTool({"catalog", "texts", path, "--lang", "fr"}).status, 1);

        QCOMPARE(runTool({"catalog", "search", path, "  "}).out, QString("vol05_fuji\nvol60_glacier\nimp\n"));
        QCOMPARE(runTool({"catalog", "search", path, "local"}).out, QString("imp\n"));
        QCOMPARE(runTool({"catalog", "search", path, "Nordic"}).out, QString("vol60_glacier\n"));
        QCOMPARE(runTool({"catalog", "search", path, "nothing at all"}).out, QString());
    }

    void deviceIDIsCreatedOnceAndStored()
    {
        TempHome home;
        const ToolRun first = runTool({"device-id"});
        QCOMPARE(first.status, 0);
        QCOMPARE(first.out.trimmed().size(), 36);
        QCOMPARE(runTool({"device-id"}).out, first.out);
        QCOMPARE(runTool({"settings", "get", "qiro_anonymous_device_id"}).out, "\"" + first.out.trimmed() + "\"\n");
    }
};

QTEST_GUILESS_MAIN(TestToolCatalog)
#include "tst_tool_catalog.moc"
