// qiro-tool's catalog, cache-file-name, device-id and gallery commands, run
// as a separate process in a temporary home.
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Builds a catalog entry with the base fields the tests share. It sets no mode, heicURL or
// isLocalImport, so a test that leaves them out also checks how the tool fills the gaps.
// stageCount is 4 while stages is empty, so the "4-stage" text expected below has to come from the
// count, not from the list.
QJsonObject wallpaper(const QString &id, const QString &title, const QString &location)
{
    return QJsonObject{
        {"id", id},       {"vol", "VOL"},    {"title", title},      {"subtitle", "副标题"},  {"location", location},
        {"heroIndex", 0}, {"stageCount", 4}, {"thumbURL", "t.jpg"}, {"stages", QJsonArray{}}};
}

// Writes a version 1 catalog into the test's home and returns its path, even when the file could
// not be opened; the tool's own result then shows the failure. The QFile is closed on return, so
// the tool, a separate process, reads complete content. A second call with the same name replaces
// the first file.
QString writeCatalog(const TempHome &home, const QJsonArray &wallpapers, const QString &name = "catalog.json")
{
    const QString path = home.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(QJsonObject{{"version", 1}, {"updatedAt", "x"}, {"wallpapers", wallpapers}}).toJson());
    return path;
}

} // namespace

// Each slot creates its own TempHome before it runs the tool, so settings and the device id stored
// by one test never reach another. Within a test, separate tool processes share state only through
// the files in that home.
class TestToolCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cacheFileName()
    {
        TempHome home;
        const ToolRun run = runTool({"cache-file-name", "abc"});
        QCOMPARE(run.status, 0);
        // The name is written out instead of computed with the app's own function, so a changed
        // derivation cannot pass by agreeing with itself. The decode test expects the same name
        // for the id "abc".
        QCOMPARE(run.out, QString("77a77e7dd4ee501a.heic\n"));
        QCOMPARE(runTool({"cache-file-name"}).status, 1);
    }

    void decodeRejectsAnUnknownModeAndAcceptsNull()
    {
        TempHome home;
        QJsonObject w = wallpaper("abc", "标题", "地点");
        // Mode names are case-sensitive: "solar" is accepted in the gallery test, "Solar" is not.
        w["mode"] = "Solar";
        const ToolRun bad = runTool({"catalog", "decode", writeCatalog(home, {w})});
        QCOMPARE(bad.status, 1);
        // A rejected catalog prints nothing on standard output, so a caller never receives half a
        // catalog. The message names the bad field by its path, with the array index counted from
        // 0.
        QVERIFY(bad.out.isEmpty());
        QVERIFY2(bad.err.contains("wallpapers[0].mode"), qPrintable(bad.err));

        // Null counts as an absent key: decoding succeeds and the printed entry has no mode at
        // all.
        w["mode"] = QJsonValue::Null;
        const ToolRun good = runTool({"catalog", "decode", writeCatalog(home, {w})});
        QCOMPARE(good.status, 0);
        const QJsonObject printed = QJsonDocument::fromJson(good.out.toUtf8()).object();
        const QJsonObject item = printed.value("wallpapers").toArray().first().toObject();
        QVERIFY(!item.contains("mode"));
        // None of these three fields is in the input; decoding adds them. The last two are
        // compared as QJsonValue because toInt() and toString() would also give 0 and "" for a key
        // that is missing from the output.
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
        // An English location in the catalog is used as it stands. The import below has none, so
        // its Chinese location is shown even in English.
        iceland["locationEn"] = "Iceland · South";
        // The tab in this title has to come out as a space, because tabs separate the five columns
        // of a texts line.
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
        // Chinese shows the catalog's own title, subtitle and location. The last column stays
        // "japan" in both languages: it is a region key, not a display text.
        const ToolRun zh = runTool({"catalog", "texts", path, "--lang", "zh"});
        QCOMPARE(zh.out.split('\n').first(), QString("vol05_fuji\t富士山\t副标题\t日本\tjapan"));
        // Without --lang, the interface language.
        QCOMPARE(runTool({"catalog", "texts", path}, {{"LANG", "zh_CN.UTF-8"}}).out, zh.out);
        QCOMPARE(runTool({"catalog", "texts", path, "--lang", "fr"}).status, 1);

        // A blank query matches everything, in catalog order.
        QCOMPARE(runTool({"catalog", "search", path, "  "}).out, QString("vol05_fuji\nvol60_glacier\nimp\n"));
        // Neither this word nor the next is in the catalog's texts. "local" is in the subtitle the
        // tool supplies for imports and "Nordic" belongs to the derived region, so the search must
        // cover derived texts too.
        QCOMPARE(runTool({"catalog", "search", path, "local"}).out, QString("imp\n"));
        QCOMPARE(runTool({"catalog", "search", path, "Nordic"}).out, QString("vol60_glacier\n"));
        QCOMPARE(runTool({"catalog", "search", path, "nothing at all"}).out, QString());
    }

    void deviceIDIsCreatedOnceAndStored()
    {
        TempHome home;
        const ToolRun first = runTool({"device-id"});
        QCOMPARE(first.status, 0);
        // 36 characters is the length of a UUID with its hyphens and without braces.
        QCOMPARE(first.out.trimmed().size(), 36);
        QCOMPARE(runTool({"device-id"}).out, first.out);
        // settings get prints the value as JSON, hence the quotes around the id.
        QCOMPARE(runTool({"settings", "get", "qiro_anonymous_device_id"}).out, "\"" + first.out.trimmed() + "\"\n");
    }

    // What a new gallery window shows of a catalog file and the stored
    // favourites: the tabs (a static photo on the first), the title, the
    // featured and grid wallpapers, the chips, the hero and the columns.
    void gallery_data()
    {
        // The rows share the four wallpapers built in gallery(); only the options differ. Each
        // expected line is one line of the tool's output, in order.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        // Solar counts fuji, hills and lake: hills is a static photo and lake has no mode.
        // Featured leaves out the static hills. Japan=1 is fuji, and More=2 is hills and lake with
        // their unknown place. Tabs with nothing in them, Imported and Downloaded, show no number.
        QTest::newRow("first tab") << QStringList{"--lang", "en"}
                                   << QStringList{
                                          "tabs: Solar (3) | Classic (1) | Favorites (1) | Imported | Downloaded",
                                          "title: Solar Dynamic Wallpapers (3)",
                                          "featured: fuji lake",
                                          "items: fuji hills lake",
                                          "chips: All Regions=3 | China=0 | Japan=1 | Nordic & Iceland=0 | "
                                          "Europe=0 | Americas & Oceania=0 | More=2",
                                          "hero: fuji",
                                          "columns: 4"};
        // The title, items and chips follow the chosen tab, which holds only lake, while featured
        // and hero stay those of the first tab. Width decides the columns: 5 at 1400, 3 at 900 and
        // 4 when no width is given.
        QTest::newRow("favourites, Chinese, wide")
            << QStringList{"--tab", "favorite", "--lang", "zh", "--width", "1400"}
            << QStringList{"tabs: 太阳轨迹 (3) | 经典浅深 (1) | 收藏 (1) | 本地导入 | 已下载",
                           "title: 我的收藏（1 套）",
                           "featured: fuji lake",
                           "items: lake",
                           "chips: 全部地区=1 | 中国=0 | 日本=0 | 北欧/冰岛=0 | "
                           "欧洲=0 | 美洲/大洋洲=0 | 其他=1",
                           "hero: fuji",
                           "columns: 5"};
        // The series filter empties the items and brings the title's count to 0, but the chips
        // still count the whole tab, so All Classic stays 1.
        QTest::newRow("classic tab, a series")
            << QStringList{"--tab", "classic", "--series", "retro_macintosh", "--lang", "en"}
            << QStringList{"tabs: Solar (3) | Classic (1) | Favorites (1) | Imported | Downloaded",
                           "title: Classic Light & Dark (0)",
                           "featured: pair",
                           "items: -",
                           "chips: All Classic=1 | macOS Landmarks=0 | Minimal Abstract=0 | Retro Mac=0",
                           "hero: pair",
                           "columns: 4"};
        // A search narrows only the title's count and the items; tabs, chips, featured and hero
        // are the same as in the first row.
        QTest::newRow("a search without match")
            << QStringList{"--search", "nowhere", "--width", "900", "--lang", "en"}
            << QStringList{"tabs: Solar (3) | Classic (1) | Favorites (1) | Imported | Downloaded",
                           "title: Solar Dynamic Wallpapers (0)",
                           "featured: fuji lake",
                           "items: -",
                           "chips: All Regions=3 | China=0 | Japan=1 | Nordic & Iceland=0 | "
                           "Europe=0 | Americas & Oceania=0 | More=2",
                           "hero: fuji",
                           "columns: 3"};
    }
    void gallery()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        TempHome home;
        QJsonObject fuji = wallpaper("fuji", "富士", "日本 富士山");
        fuji["mode"] = "solar";
        QJsonObject hills = wallpaper("hills", "山丘", "某地");
        hills["mode"] = "static";
        hills["stageCount"] = 1;
        QJsonObject lake = wallpaper("lake", "湖", "某地");
        QJsonObject pair = wallpaper("pair", "双色", "某地");
        pair["mode"] = "appearance";
        const QString catalog = writeCatalog(home, {fuji, hills, lake, pair});
        // Favourites come from the stored settings, not from the catalog, so they must be set
        // before the gallery runs.
        QVERIFY(runTool({"settings", "set", "favoriteWallpaperIDs_v1", "[\"lake\"]"}).status == 0);

        const ToolRun run = runTool(QStringList{"gallery", "--catalog", catalog} + options);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), expected);

        // The tab's key is "favorite", as used in the rows above; the near miss is refused, not
        // replaced by the first tab.
        const ToolRun bad = runTool({"gallery", "--catalog", catalog, "--tab", "favorites"});
        QCOMPARE(bad.status, 1);
        QVERIFY2(bad.err.contains("unknown tab"), qPrintable(bad.err));
    }
};

QTEST_GUILESS_MAIN(TestToolCatalog)
#include "tst_tool_catalog.moc"
