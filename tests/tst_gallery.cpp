// The gallery: its rules over plain values (tabs, featured list, tab
// contents, chips, the hero's wallpaper, texts, dropped files), and its view
// model built from real services in a temporary home, without globals: the
// appearance task and a window closed during its refresh, drops, the
// selection across catalog refreshes and rollouts, the empty catalog, the
// grid's rows under a search, download progress, the handlers, the toolbar,
// the window's own controls (offscreen) and the time of a recompute.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/MakerProfile.h"
#include "services/UpdateController.h"
#include "support/LoopbackServer.h"
#include "support/StoreDoubles.h"
#include "support/StoreTestAccess.h"
#include "support/TempHome.h"
#include "support/ViewServices.h"
#include "views/ViewModules.h"
#include "views/components/ItemRules.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryRules.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/gallery/HeroModel.h"
#include "views/gallery/SheetPlaceholderModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

// Checks the gallery by two routes. Rule tests fill plain Inputs and State values, run them
// through regionsOf and compute, and compare the ids, counts and texts in the resulting Lists.
// View model tests build a Fixture, whose services feed a GalleryViewModel; a test then changes
// the catalog, the store or the settings and reads the model's properties or signals. Window tests
// let a WindowController create the model together with its QML window. Settings such as
// catalogURL must be written before the refresh that reads them.
QIRO_IMPORT_VIEW_MODULES

using namespace GalleryRules;

namespace {

// A fixed UTC instant, so the services start from the same moment whatever the date and time zone
// of the machine.
const QDateTime kStart(QDate(2025, 4, 2), QTime(9, 0), QTimeZone::utc());

// A catalog wallpaper. `kind`: "solar" (mode solar), "stages" (no mode, 6
// stages), "static", "pair" (appearance), "series:<raw>" (solar with a
// series), "import".
WallpaperItem item(const QString &id, const QString &kind = QStringLiteral("solar"),
                   const QString &location = QStringLiteral("某地"))
{
    // The stages are built in full first and then cut down by kind. The resize calls leave
    // heroIndex at 2, so a "pair" has stages 0 and 1 but still a hero index of 2. An unknown kind
    // falls through all branches: no mode, stageCount 1, three stages.
    WallpaperItem w;
    w.id = id;
    w.vol = QStringLiteral("VOL");
    w.title = QStringLiteral("标题 ") + id;
    w.titleEn = QStringLiteral("Title ") + id;
    w.location = location;
    w.stageCount = 1;
    w.heroIndex = 2;
    // Three stages, one hour apart: hours 6.0, 7.0 and 8.0 with indices 0 to 2. The text "06:00"
    // is the same for all of them, so tell stages apart by index or hour.
    for (int i = 0; i < 3; ++i)
        w.stages.append(WallpaperStage{i, QStringLiteral("06:00"), 6.0 + i, QStringLiteral("晨"), QStringLiteral("光"),
                                       std::nullopt, std::nullopt, QStringLiteral("previews/p.jpg")});
    if (kind == QLatin1String("solar")) {
        w.mode = WallpaperMode::solar;
        w.stageCount = 3;
    } else if (kind == QLatin1String("stages")) {
        w.stageCount = 6;
    } else if (kind == QLatin1String("static")) {
        w.mode = WallpaperMode::staticPhoto;
        w.stages.resize(1);
    } else if (kind == QLatin1String("pair")) {
        w.mode = WallpaperMode::appearance;
        w.stageCount = 2;
        w.stages.resize(2);
    } else if (kind.startsWith(QLatin1String("series:"))) {
        w.mode = WallpaperMode::solar;
        w.stageCount = 3;
        // Cuts off the 7 characters of "series:", so "series:apple_abstract" gives the series
        // "apple_abstract".
        w.series = kind.mid(7);
    } else if (kind == QLatin1String("import")) {
        w.isLocalImport = true;
        w.stageCount = 1;
        w.stages.resize(1);
    }
    return w;
}

// Wallpapers from "id:kind" words ("a b:pair c:static"; kind solar when
// left out).
QList<WallpaperItem> items(const QString &words)
{
    QList<WallpaperItem> list;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first colon ends the id, and the rest of the word is the kind, further colons
        // included: "x:series:apple_abstract" becomes id "x" with kind "series:apple_abstract". A
        // word cannot set a location, so these wallpapers all have item()'s default one.
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        list.append(colon < 0 ? item(word) : item(word.left(colon), word.mid(colon + 1)));
    }
    return list;
}

QStringList idsOf(const QList<WallpaperItem> &list)
{
    QStringList ids;
    for (const WallpaperItem &w : list)
        ids.append(w.id);
    return ids;
}

QStringList rowIDs(const QAbstractItemModel &model)
{
    // Reads through the model's roles as a view would, so a comparison covers the row order and
    // the data the model hands out, not the list behind it.
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(WallpaperListModel::IDRole).toString());
    return ids;
}

Lists listsOf(const Inputs &inputs, const State &state = {})
{
    // The region table comes from the visible catalog alone; imports have no entry in it. It is
    // built anew here, while the timing test builds it once and calls compute itself.
    return compute(inputs, state, regionsOf(inputs.visible));
}

QStringList split(const QString &text)
{
    // Skipping empty parts makes "" an empty list instead of a list with one empty string, so a
    // row can write "" when it expects no ids.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A PNG picture of this computer.
QString writePicture(const QString &path)
{
    // Makes the folder first, because QImage::save does not create one and the callers name
    // folders that may not exist yet. The path is returned so that a call can stand inside
    // QUrl::fromLocalFile.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
}

// The view services (support/ViewServices.h) and the gallery's view model.
struct Fixture : ViewServices
{
    // Null until open() is called. It stays null in the tests where a WindowController creates the
    // model from services().
    std::unique_ptr<GalleryViewModel> gallery;

    explicit Fixture(const WallpaperCatalog &document = catalogOf(items(QStringLiteral("a b c"))))
        : ViewServices(kStart, document)
    {}

    // The model works with the services in the ViewServices base, so it has to go while they still
    // exist. A base is destroyed after the members of the derived class anyway; the reset states
    // that order openly.
    ~Fixture() { gallery.reset(); }

    GalleryViewModel::Services services(WindowController *windows = nullptr)
    {
        // Without an argument the model gets a null window controller, which is how open() builds
        // it. Tests with real windows pass their own controller, so that the model can ask it for
        // sheets.
        return {*catalog, *store, *updates, *l10n, *analytics, windows, nullptr, false};
    }

    GalleryViewModel &open()
    {
        // Builds the model but does not show it: nothing is selected until viewShown() or a
        // selecting call. A second call would replace the first model.
        gallery = std::make_unique<GalleryViewModel>(services());
        return *gallery;
    }

    // A new catalog document, published by a visible refresh.
    void publish(const WallpaperCatalog &document)
    {
        // The file has to be written before the refresh reads it. waitFor runs the event loop
        // until the refresh has ended, so a caller can compare the model right after this returns.
        writeCatalog(document);
        QCoro::waitFor(catalog->refresh(false));
    }

    QList<WallpaperItem> importPictures(const QStringList &names)
    {
        // Each name becomes a real picture under pictures/ in the temporary home. The wait returns
        // the imported records, whose ids the store assigns and a test cannot know beforehand.
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(writePicture(home.filePath(QStringLiteral("pictures/") + name))));
        return QCoro::waitFor(store->importLocalImages(urls, false));
    }

    // Checks that the key exists, whatever its value. A new Settings object is made per call, so
    // the answer reflects what is stored at that moment.
    bool launchRecorded() const { return Settings().contains(AnalyticsService::lastLaunchDayKey); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once per row, reading the columns with QFETCH. Tests of
// the model build their own Fixture, so a selection, tab or import made in one does not reach the
// next through the model.
class TestGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- The rules ------------------------------------------------------------

    // The tabs shown and their titles; the first tab lists every catalog
    // wallpaper that is not classic, static photos included.
    void tabsAndTitles_data()
    {
        // The order and the types of the columns must match the values streamed into the rows
        // below, since Qt Test checks them at run time and not at compile time. The tab titles of
        // a row are written as one string joined with "|".
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstTab");
        // Of the five wallpapers, p is classic by its mode and x by its series, although x has the
        // solar mode. That leaves s1, st and s2 for the first tab: Solar (3), Classic (2).
        QTest::newRow("with classic") << "s1 st:static s2:stages p:pair x:series:apple_abstract" << true
                                      << "Solar (3)|Classic (2)|Favorites|Imported|Downloaded"
                                      << "Solar Dynamic Wallpapers (3)"
                                      << "s1 st s2";
        QTest::newRow("with classic, Chinese")
            << "s1 p:pair" << false << "太阳轨迹 (1)|经典浅深 (1)|收藏|本地导入|已下载"
            << "太阳轨迹动态壁纸（1 套）"
            << "s1";
        // Without a classic wallpaper the Classic tab disappears, and the first tab is called
        // "All" and drops its count; the count then shows in the header title alone.
        QTest::newRow("no classic") << "s1 st:static s2" << true << "All|Favorites|Imported|Downloaded"
                                    << "All Wallpapers (3)"
                                    << "s1 st s2";
        QTest::newRow("no classic, Chinese") << "st:static" << false << "全部|收藏|本地导入|已下载"
                                             << "全部壁纸系列（1 套）"
                                             << "st";
    }
    void tabsAndTitles()
    {
        QFETCH(QString, catalog);
        QFETCH(bool, english);
        QFETCH(QString, tabs);
        QFETCH(QString, title);
        QFETCH(QString, firstTab);
        Inputs inputs;
        inputs.visible = items(catalog);
        // The default state has the first tab selected with no chip and no search, so
        // lists.filtered is the content of the first tab.
        const Lists lists = listsOf(inputs);
        QStringList labels;
        for (const GalleryFilter tab : lists.tabs)
            labels.append(tabLabel(tab, english, lists.firstTabCount, lists.classicCount, 0, 0));
        // The last two arguments are the counts of favorites and imports. At zero the labels carry
        // no number, hence plain "Favorites" and "Imported" in the rows.
        QCOMPARE(labels.join(QLatin1Char('|')), tabs);
        QCOMPARE(headerTitle(GalleryFilter::solar, english, lists.classicCount > 0, int(lists.filtered.size())), title);
        QCOMPARE(idsOf(lists.filtered.toList()), split(firstTab));
        // Counted tabs once there is something to count.
        QCOMPARE(tabLabel(GalleryFilter::favorites, true, 0, 0, 2, 0), QString("Favorites (2)"));
        QCOMPARE(tabLabel(GalleryFilter::imported, false, 0, 0, 0, 3), QString("本地导入 (3)"));
        // The raw value is the singular "favorite" although the enumerator is called favorites.
        // The next line fixes that the plural is not accepted, so do not derive the raw value from
        // the enumerator's name.
        QCOMPARE(fromRawValue<GalleryFilter>(u"favorite"), GalleryFilter::favorites);
        QCOMPARE(fromRawValue<GalleryFilter>(u"favorites"), std::nullopt);
    }

    void featuredList_data()
    {
        // The rows cover the steps of the choice: ids from the catalog that match, then the
        // built-in ids when the list is empty or there is no catalog, and the first few wallpapers
        // when nothing matches.
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QStringList>("featuredIDs"); // "none": no catalog
        QTest::addColumn<GalleryFilter>("tab");
        QTest::addColumn<QString>("featured");
        const QString sevenSolar = "s1 s2 s3 s4 s5 s6 s7";
        // The unknown id zz is dropped. The id listed twice stays twice, so the featured list may
        // be longer than the set of wallpapers it shows.
        QTest::newRow("the catalog's ids, in their order, one twice")
            << sevenSolar << QStringList{"s3", "zz", "s1", "s3"} << GalleryFilter::solar << "s3 s1 s3";
        // Five of the seven are taken. The Favorites tab is selected and has no content here,
        // which shows that the featured list does not follow that tab.
        QTest::newRow("no match: the first 5")
            << sevenSolar << QStringList{"zz"} << GalleryFilter::favorites << "s1 s2 s3 s4 s5";
        // The result has Lofoten before Fuji although the catalog has them the other way round:
        // the order is that of the built-in ids. s1 is not among them and is left out.
        QTest::newRow("an empty list: the built-in ids")
            << "s1 vol05_fuji vol01_lofoten" << QStringList{} << GalleryFilter::solar << "vol01_lofoten vol05_fuji";
        QTest::newRow("no catalog: the built-in ids")
            << "s1 vol05_fuji" << QStringList{"none"} << GalleryFilter::solar << "vol05_fuji";
        QTest::newRow("no solar wallpaper: all visible")
            << "p:pair st:static q:pair" << QStringList{"st"} << GalleryFilter::solar << "st";
        // The catalog's featured id p1 has no say on the classic tab; if it had, p1 would be the
        // sole result. Instead the first four of the five pairs are taken, against five on the
        // other tabs.
        QTest::newRow("classic tab without built-in ids: the first 4")
            << "s1 p1:pair p2:pair p3:pair p4:pair p5:pair" << QStringList{"p1"} << GalleryFilter::classic
            << "p1 p2 p3 p4";
        // Again the built-in order wins over the catalog's order, and p1 is left out because two
        // built-in ids match.
        QTest::newRow("classic tab: the built-in classic ids")
            << "p1:pair classic_01_mojave_dune:pair classic_19_tahoe_lake:pair" << QStringList{"p1"}
            << GalleryFilter::classic << "classic_19_tahoe_lake classic_01_mojave_dune";
        // A wallpaper the catalog holds twice is featured once for one featured id. This differs
        // from the first row, where the id is repeated in the featured list itself.
        QTest::newRow("a catalog with one id twice") << "s1 s2 s1" << QStringList{"s1"} << GalleryFilter::solar << "s1";
    }
    void featuredList()
    {
        QFETCH(QString, catalog);
        QFETCH(QStringList, featuredIDs);
        QFETCH(GalleryFilter, tab);
        QFETCH(QString, featured);
        Inputs inputs;
        inputs.visible = items(catalog);
        // "none" stands for a missing list and leaves featuredIDs at its default. An empty list is
        // assigned, so the rows tell "no catalog" from "a catalog that features nothing".
        if (featuredIDs != QStringList{"none"})
            inputs.featuredIDs = featuredIDs;
        State state;
        state.filter = tab;
        QCOMPARE(idsOf(listsOf(inputs, state).featured), split(featured));
    }

    // What each tab, chip and search shows, and the chips' counts.
    void tabContents_data()
    {
        QTest::addColumn<GalleryFilter>("tab");
        QTest::addColumn<WallpaperRegion>("region");
        QTest::addColumn<ClassicSeriesFilter>("series");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("japanCount"); // the region chip's count, or the series chip's on the classic tab
        // The neutral chips: rows that test something else pass these, so that no chip narrows the
        // result.
        const auto all = WallpaperRegion::all;
        const auto anySeries = ClassicSeriesFilter::all;
        // The favorites set also names "gone", which no list holds, and it does not appear. The
        // Japan count is 1 because jp1 is a favorite and jp2 is not.
        QTest::newRow("favourites: catalog order, then imports") << GalleryFilter::favorites << all << anySeries << ""
                                                                 << "jp1 cn1 i2" << 1;
        // cn1 comes before jp2 as in the catalog. Of these two jp2 is in Japan, so the count is 1.
        QTest::newRow("downloaded: catalog order, then imports") << GalleryFilter::cached << all << anySeries << ""
                                                                 << "cn1 jp2" << 1;
        // i2 is a favorite but an import, and with a region chosen it drops out, which leaves jp1.
        QTest::newRow("a region hides imports on the favourites tab")
            << GalleryFilter::favorites << WallpaperRegion::japan << anySeries << ""
            << "jp1" << 1;
        // Both chips are set, yet i1 and i2 stay. The Japan count is 0, since imports are not
        // counted under a region.
        QTest::newRow("the imported tab ignores the chips")
            << GalleryFilter::imported << WallpaperRegion::japan << ClassicSeriesFilter::appleAbstract << ""
            << "i1 i2" << 0;
        // The search leaves cn1 alone, while the Japan chip still counts jp1 and jp2. The counts
        // are taken before the search narrows the tab.
        QTest::newRow("region counts ignore the search") << GalleryFilter::solar << all << anySeries << "Title cn1"
                                                         << "cn1" << 2;
        QTest::newRow("a region chip") << GalleryFilter::solar << WallpaperRegion::japan << anySeries << ""
                                       << "jp1 jp2" << 2;
        // pr is classic but has no series, so it passes the "all" chip of the next row and fails
        // this one.
        QTest::newRow("a series chip; no series fails it")
            << GalleryFilter::classic << all << ClassicSeriesFilter::appleAbstract << ""
            << "ab" << 1;
        QTest::newRow("all series") << GalleryFilter::classic << all << anySeries << ""
                                    << "pr ab" << 1;
    }
    void tabContents()
    {
        QFETCH(GalleryFilter, tab);
        QFETCH(WallpaperRegion, region);
        QFETCH(ClassicSeriesFilter, series);
        QFETCH(QString, search);
        QFETCH(QString, shown);
        QFETCH(int, japanCount);
        Inputs inputs;
        // The two Japanese places are written in different languages on purpose: "日本 富士" and
        // "Japan" must land in the same region. jp2 is also a static photo, which the first tab
        // lists too.
        inputs.visible = {item("jp1", "solar", "日本 富士"), item("cn1", "solar", "中国 黄山"),
                          item("jp2", "static", "Japan"), item("pr", "pair"), item("ab", "series:apple_abstract")};
        inputs.imports = items("i1:import i2:import");
        // Holds ids of the catalog, of an import and of nothing at all, in an order unlike the
        // catalog's, so the result shows where the order comes from.
        inputs.favoriteIDs = {"i2", "cn1", "jp1", "gone"};
        inputs.cachedIDs = {"cn1", "jp2"};
        State state;
        state.filter = tab;
        state.region = region;
        state.series = series;
        state.searchText = search;
        const Lists lists = listsOf(inputs, state);
        QCOMPARE(idsOf(lists.filtered.toList()), split(shown));
        // The expected count belongs to the chip row of the tab under test: series chips on the
        // classic tab, region chips elsewhere.
        QCOMPARE(tab == GalleryFilter::classic ? lists.seriesCount(ClassicSeriesFilter::appleAbstract)
                                               : lists.regionCount(WallpaperRegion::japan),
                 japanCount);
        // Holds in all rows, with a search or a chosen region too: the "all" chip shows the size
        // of the tab before these narrow it.
        QCOMPARE(lists.regionCount(WallpaperRegion::all), lists.baseCount);
    }

    // The hero's wallpaper.
    void activeItem_data()
    {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("imports");
        QTest::addColumn<bool>("carousel");
        QTest::addColumn<int>("featuredIndex");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<GalleryFilter>("tab");
        QTest::addColumn<QString>("hero");
        // No featured ids are given, so the first wallpapers are featured: s1, s2, s3. Index 7
        // wraps around, 7 mod 3 = 1, which is s2. Clamping to the end would give s3, and so would
        // the selection, which does not count while the carousel is on.
        QTest::newRow("the carousel, past a list that shrank")
            << "s1 s2 s3"
            << "" << true << 7 << "s3" << GalleryFilter::solar << "s2";
        QTest::newRow("the selection") << "s1 s2 s3"
                                       << "" << false << 0 << "s3" << GalleryFilter::solar << "s3";
        // The hero does not stay empty for an unknown id; it falls back to the first wallpaper of
        // the grid, here s1.
        QTest::newRow("a selection no list holds: the grid's first")
            << "s1 s2"
            << "" << false << 0 << "gone" << GalleryFilter::solar << "s1";
        // The grid has no first wallpaper to offer, so the fallback goes one step further, to the
        // catalog.
        QTest::newRow("an empty tab: the catalog's first")
            << "s1 s2"
            << "" << false << 0 << "" << GalleryFilter::favorites << "s1";
        // The carousel is on but has nothing to turn through, so the last step of the fallback,
        // the imports, supplies the hero.
        QTest::newRow("an empty catalog with imports: the first import")
            << ""
            << "i1:import i2:import" << true << 0 << "" << GalleryFilter::solar << "i1";
        // The empty string in the last column means that there is no active item.
        QTest::newRow("nothing at all") << ""
                                        << "" << true << 0 << "" << GalleryFilter::solar << "";
    }
    void activeItem()
    {
        QFETCH(QString, catalog);
        QFETCH(QString, imports);
        QFETCH(bool, carousel);
        QFETCH(int, featuredIndex);
        QFETCH(QString, selected);
        QFETCH(GalleryFilter, tab);
        QFETCH(QString, hero);
        Inputs inputs;
        inputs.visible = items(catalog);
        inputs.imports = items(imports);
        State state;
        state.isFeaturedCarouselActive = carousel;
        state.featuredIndex = featuredIndex;
        state.filter = tab;
        // An empty cell leaves selectedID unset, which is not the same state as a selection with
        // an empty id.
        if (!selected.isEmpty())
            state.selectedID = selected;
        const Lists lists = listsOf(inputs, state);
        QCOMPARE(lists.activeItem ? lists.activeItem->id : QString(), hero);
    }

    void texts_data()
    {
        // The functions are called while the table is built, and the test itself just compares two
        // strings. Results that are no text, such as columns(), are turned into strings to fit.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const double nan = std::nan("");
        // A value that is not finite must be caught before it becomes an integer, since C++ leaves
        // the conversion of NaN or infinity undefined.
        QTest::newRow("percent: NaN") << ItemRules::percentText(nan) << "0";
        QTest::newRow("percent: infinity") << ItemRules::percentText(INFINITY) << "0";
        QTest::newRow("percent: below 0") << ItemRules::percentText(-0.4) << "0";
        // 99.9 is cut to 99 and not rounded, so "100" does not show before the fraction reaches 1.
        QTest::newRow("percent: truncated") << ItemRules::percentText(0.999) << "99";
        QTest::newRow("percent: a half") << ItemRules::percentText(0.5) << "50";
        QTest::newRow("percent: above 1") << ItemRules::percentText(1.7) << "100";
        // A megabyte is 1024 * 1024 bytes here: 47500000 / 1048576 = 45.299, shown as 45.3.
        // Counting in millions would give 47.5.
        QTest::newRow("size") << ItemRules::sizeText(47500000) << "45.3 MB";
        QTest::newRow("size: none") << ItemRules::sizeText(0) << "0.0 MB";
        QTest::newRow("handle: bare") << MakerProfile::atHandle("qiro") << "@qiro";
        // Spaces around the handle and the "@" in front are removed before one "@" is added, so
        // the stored spelling does not matter.
        QTest::newRow("handle: with @") << MakerProfile::atHandle(" @qiro ") << "@qiro";
        QTest::newRow("handle: with @@") << MakerProfile::atHandle("@@qiro") << "@qiro";
        // Nothing is left once the "@" is gone, and the result is empty instead of a lone "@".
        QTest::newRow("handle: none") << MakerProfile::atHandle("@") << "";
        QTest::newRow("social: a handle written with @") << socialButtonText(true, "@qiro") << "X @qiro";
        QTest::newRow("social: no handle") << socialButtonText(true, "") << "X";
        // The Chinese button shows no handle, even though one is passed.
        QTest::newRow("social: Chinese") << socialButtonText(false, "@qiro") << "小红书";
        // Takes both handles, the one for X first and the one for 小红书 second, and the language
        // picks which is used. The unused one is empty in these two rows.
        QTest::newRow("social help") << socialHelpText(true, "qiro", "")
                                     << "Follow @qiro on X · Request new wallpapers";
        QTest::newRow("social help: Chinese")
            << socialHelpText(false, "", "@Qiro壁纸") << "关注小红书 @Qiro壁纸 · 许愿新壁纸";
        QTest::newRow("update") << updateHelpText(true, "99.0.0") << "Update v99.0.0 available — click to upgrade";
        // The four rows sit on both sides of the two limits: 1039 gives 3 columns and 1040 gives
        // 4, 1359 gives 4 and 1360 gives 5.
        QTest::newRow("columns: 1039") << QString::number(columns(1039)) << "3";
        QTest::newRow("columns: 1040") << QString::number(columns(1040)) << "4";
        QTest::newRow("columns: 1359") << QString::number(columns(1359)) << "4";
        QTest::newRow("columns: 1360") << QString::number(columns(1360)) << "5";
    }
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The size keeps its decimal point whatever the locale.
    void sizeTextIgnoresTheLocale()
    {
        // A default-constructed QLocale is a copy of the current default, kept here to be put
        // back.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The text is made under German, which writes a decimal comma, and compared after the old
        // locale is back. QCOMPARE returns from the function when it fails, so comparing earlier
        // could leave the German default in place for the tests that follow.
        const QString text = ItemRules::sizeText(47500000);
        QLocale::setDefault(before);
        QCOMPARE(text, QString("45.3 MB"));
    }

    // --- The view model ---------------------------------------------------------

    // The appearance task: the default selection, a visible refresh, the
    // launch day. A window closed while the refresh runs ends the task
    // there: no selection, no launch, the store's list untouched.
    void appearanceTaskEndsWithItsWindow_data()
    {
        QTest::addColumn<bool>("closeDuringRefresh");
        QTest::newRow("window open") << false;
        QTest::newRow("window closed during the refresh") << true;
    }
    void appearanceTaskEndsWithItsWindow()
    {
        QFETCH(bool, closeDuringRefresh);
        Fixture f;
        // The catalog host answers once the test lets it.
        LoopbackServer host;
        // Atomic because the server's thread reads it while the test's thread sets it.
        std::atomic<bool> answer{false};
        QFile document(f.catalogFile);
        QVERIFY(document.open(QIODevice::ReadOnly));
        const std::string body = document.readAll().toStdString();
        host.server().Get("/catalog.json", [&](const httplib::Request &, httplib::Response &response) {
            // Holds the reply back until the test sets the flag, so the refresh is surely still
            // running when the window closes. The wait ends after 1000 * 10 ms = 10 s at most, so
            // a test that stops early does not block the server's thread for good.
            for (int waited = 0; waited < 1000 && !answer; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content(body, "application/json");
        });
        host.start();
        // Must be set before viewShown() starts the refresh, or the refresh would not go to the
        // test's server.
        Settings().setValue(QStringLiteral("catalogURL"), host.url("/catalog.json").toString());

        GalleryViewModel &gallery = f.open();
        QCOMPARE(gallery.selectedWallpaperID(), QString());
        gallery.viewShown();
        // The default selection, the first wallpaper, is made inside viewShown() itself and does
        // not wait for the server, which is still holding its answer.
        QCOMPARE(gallery.selectedWallpaperID(), QString("a")); // before the refresh
        QVERIFY(f.catalog->isLoading());
        // Destroys the model in the middle of its own appearance task. The rest of that task must
        // not touch the deleted model when the answer comes.
        if (closeDuringRefresh)
            f.gallery.reset();
        answer = true;
        // The refresh belongs to the catalog service and finishes with or without the gallery.
        QTRY_VERIFY(!f.catalog->isLoading());
        // Lets work queued at the end of the refresh run before the checks, both the rest of the
        // task with the window open and anything that should not run with it closed.
        QCoreApplication::processEvents();
        QCOMPARE(f.launchRecorded(), !closeDuringRefresh);
        QVERIFY(f.store->currentCatalog().isEmpty()); // the application hands it over, not the gallery
        // Drops the client's kept-alive connections first, so that none of them holds up the
        // server as it stops.
        f.catalog->networkAccessManager()->clearConnectionCache();
        // The request handler refers to answer and body, which are declared after host and so are
        // destroyed before it. The server is stopped here, while both still exist.
        host.stop();
    }

    // Only regular files of this computer are imported; a drop with none is
    // refused and changes nothing.
    void drops_data()
    {
        QTest::addColumn<QStringList>("dropped"); // "picture", "web", "folder", "missing"
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a web address") << QStringList{"web"} << false;
        QTest::newRow("a folder") << QStringList{"folder"} << false;
        QTest::newRow("a missing file") << QStringList{"missing"} << false;
        // One usable file is enough to accept the drop; the other three are passed over, and
        // exactly one import results.
        QTest::newRow("a picture among them") << QStringList{"web", "picture", "folder", "missing"} << true;
    }
    void drops()
    {
        QFETCH(QStringList, dropped);
        QFETCH(bool, accepted);
        Fixture f;
        GalleryViewModel &gallery = f.open();
        // The folder is the temporary home itself, which exists but is no regular file. The
        // missing file is a path where nothing is written.
        QList<QUrl> urls;
        for (const QString &kind : dropped) {
            if (kind == "picture")
                urls.append(QUrl::fromLocalFile(writePicture(f.home.filePath("drop/sea.png"))));
            else if (kind == "web")
                urls.append(QUrl("https://example.org/sea.png"));
            else if (kind == "folder")
                urls.append(QUrl::fromLocalFile(f.home.path()));
            else
                urls.append(QUrl::fromLocalFile(f.home.filePath("drop/missing.png")));
        }
        // Puts the model in the state of a drag hovering over it. acceptDrop has to clear the flag
        // whether it takes the files or not, or the drop highlight would stay.
        gallery.setIsDropTargeted(true);
        QCOMPARE(gallery.acceptDrop(urls), accepted);
        QVERIFY(!gallery.isDropTargeted());
        if (!accepted) {
            // Gives an import wrongly started by the refused drop a chance to run, so that the
            // unchanged store and tab below mean something.
            QCoreApplication::processEvents();
            QCOMPARE(f.store->importedWallpapers().size(), 0);
            QCOMPARE(gallery.filter(), GalleryTab::Solar);
            return;
        }
        // acceptDrop answers at once and the import goes on afterwards, hence the waits: first for
        // the store's record, then for the gallery to switch to the Imported tab.
        QTRY_COMPARE(f.store->importedWallpapers().size(), 1);
        QTRY_COMPARE(gallery.filter(), GalleryTab::Imported);
        const QString imported = f.store->importedWallpapers().first().id;
        QCOMPARE(gallery.selectedWallpaperID(), imported);
        QCOMPARE(gallery.activeItem()->id, imported);
        QVERIFY(!gallery.isFeaturedCarouselActive());
        QCOMPARE(rowIDs(*gallery.grid()), QStringList{imported});
    }

    // The selection is an id: after a refresh the hero shows the new record;
    // an id the catalog no longer shows (gone, or hidden by a rollout)
    // selects nothing.
    void selectionFollowsTheCatalog()
    {
        Fixture f(Fixture::catalogOf(items("a b c p:pair")));
        GalleryViewModel &gallery = f.open();
        // The second argument is the stage to preview. Without it the hero stage would be
        // expected, so 1 is chosen to differ from the hero index 2.
        gallery.selectWallpaper("b", 1);
        QCOMPARE(gallery.activeItem()->title, QString("标题 b"));
        QCOMPARE(gallery.previewStageIndex(), 1);

        QList<WallpaperItem> renamed = items("a b c p:pair");
        renamed[1].title = QStringLiteral("新标题");
        f.publish(Fixture::catalogOf(renamed, "two"));
        // No selecting call was made since the refresh: the model found the new record for "b" by
        // its id.
        QCOMPARE(gallery.activeItem()->title, QString("新标题"));

        // The classic collection rolled out to nobody: its wallpaper cannot
        // be selected.
        WallpaperCatalog hidden = Fixture::catalogOf(renamed, "three");
        hidden.rollouts = RolloutsConfig{std::nullopt, QMap<QString, FeatureRolloutRule>{{"classic_collection", {}}}};
        f.publish(hidden);
        QCOMPARE(idsOf(f.catalog->visibleWallpapers()), QStringList({"a", "b", "c"}));
        // p is still in the document but not among the visible wallpapers. The request is ignored
        // as a whole, and the earlier selection "b" stays.
        gallery.selectWallpaper("p");
        QCOMPARE(gallery.selectedWallpaperID(), QString("b"));

        // Gone from the catalog: the grid's first stands in.
        f.publish(Fixture::catalogOf(items("a c"), "four"));
        // The selected id is kept although no record matches it; the hero alone falls back. So
        // selectedWallpaperID() and activeItem() may differ, and code that needs a record should
        // use activeItem().
        QCOMPARE(gallery.selectedWallpaperID(), QString("b"));
        QCOMPARE(gallery.activeItem()->id, QString("a"));
    }

    // With no wallpaper in the catalog, imports still fill the gallery; with
    // neither, the empty state tells why.
    void emptyCatalog()
    {
        Fixture f(Fixture::catalogOf({}));
        GalleryViewModel &gallery = f.open();
        QCOMPARE(gallery.content(), GalleryContent::Empty);
        QCOMPARE(gallery.emptyMessage(), QString("No wallpapers available"));

        // A failed refresh: its text.
        Settings().setValue(QStringLiteral("catalogURL"), QUrl::fromLocalFile(f.home.filePath("none.json")).toString());
        QCoro::waitFor(f.catalog->refresh(false));
        // Checked before the comparison, since two empty texts would be equal and prove nothing.
        QVERIFY(!gallery.emptyMessage().isEmpty());
        QCOMPARE(gallery.emptyMessage(), f.catalog->errorMessageText());

        const QList<WallpaperItem> imported = f.importPictures({"one.png"});
        QCOMPARE(imported.size(), 1);
        // The import alone moves the content from Empty to Wallpapers, although the last refresh
        // failed and the catalog is still empty.
        QCOMPARE(gallery.content(), GalleryContent::Wallpapers);
        QCOMPARE(gallery.activeItem()->id, imported.first().id);
        // The carousel's flag is still on, but an import is no featured
        // wallpaper: no "Featured" badge.
        QVERIFY(gallery.isFeaturedCarouselActive());
        QVERIFY(!gallery.hero()->showsFeaturedBadge());
    }

    // A search that narrows the grid removes the rows that left and nothing
    // else; the rows that stay keep their place, the model is never reset.
    void searchRemovesOnlyTheRowsThatLeft()
    {
        QList<WallpaperItem> wallpapers = items("a b c d e");
        wallpapers[1].titleEn = QStringLiteral("Quiet Lake");
        wallpapers[3].titleEn = QStringLiteral("Lake Shore");
        Fixture f(Fixture::catalogOf(wallpapers));
        GalleryViewModel &gallery = f.open();
        QAbstractItemModel &grid = *gallery.grid();
        // Checks the model's own consistency whenever it signals a change, and reports a breach as
        // a failure of this test.
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are made after the model has been filled, so they record just the changes
        // caused by the search.
        QSignalSpy removed(&grid, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
        // Points at "b" in row 1. A persistent index follows its row when others are removed and
        // becomes invalid on a reset or when its own row goes, so it proves that "b" was kept and
        // not taken out and put back.
        const QPersistentModelIndex kept = grid.index(1, 0);

        // Matches "Quiet Lake" and "Lake Shore" whatever the case of the letters; a, c and e have
        // to leave.
        gallery.setSearchText("lake");
        QCOMPARE(rowIDs(grid), QStringList({"b", "d"}));
        // rowsRemoved carries the first and last row, both included, hence the + 1. Adding up the
        // ranges gives 3 whether the model removes the rows one by one or in blocks.
        int gone = 0;
        for (const QList<QVariant> &signal : removed)
            gone += signal[2].toInt() - signal[1].toInt() + 1;
        QCOMPARE(gone, 3);
        QCOMPARE(inserted.size() + reset.size(), 0);
        QVERIFY(kept.isValid());
        QCOMPARE(kept.data(WallpaperListModel::IDRole).toString(), QString("b"));
        QCOMPARE(idsOf(gallery.lists().filtered.toList()), QStringList({"b", "d"}));

        removed.clear();
        // The way back must be insertions alone: b and d stay where they are while a, c and e come
        // in around them.
        gallery.clearSearch();
        QCOMPARE(rowIDs(grid), QStringList({"a", "b", "c", "d", "e"}));
        QCOMPARE(removed.size() + reset.size(), 0);
        QCOMPARE(kept.data(WallpaperListModel::IDRole).toString(), QString("b"));
    }

    // A download's progress reaches its one row, and only when the
    // percentage shown changes; the lists are not recomputed for it.
    void progressReachesOneRow()
    {
        Fixture f;
        GalleryViewModel &gallery = f.open();
        // The list of all known wallpapers in catalog order, a, b, c, so "b" is row 1.
        WallpaperListModel &known = *gallery.wallpapers();
        QSignalSpy changed(&known, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&known, &QAbstractItemModel::modelReset);
        QSignalSpy lists(&gallery, &GalleryViewModel::listsChanged);

        // The start of a download may change several things about the row, so the number of
        // signals is left open and just the row is checked.
        StoreTestAccess::setDownload(*f.store, QString("b"), 0);
        QVERIFY(!changed.isEmpty());
        for (const QList<QVariant> &signal : changed)
            QCOMPARE(signal[0].toModelIndex().row(), 1);
        changed.clear();
        // From 0 to 10 % is a visible change, so one signal comes. It names the progress role
        // alone, which spares the views from reading the other data of the row again.
        StoreTestAccess::setDownload(*f.store, QString("b"), 0.101);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{WallpaperListModel::ProgressRole});
        changed.clear();
        StoreTestAccess::setDownload(*f.store, QString("b"), 0.105); // still 10 %
        QCOMPARE(changed.size(), 0);
        // The shown value moves from 10 to 11. The model hands out the exact fraction, not the
        // shown percentage; the rounding down is used to decide whether to signal.
        StoreTestAccess::setDownload(*f.store, QString("b"), 0.11);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(known.index(1).data(WallpaperListModel::ProgressRole).toDouble(), 0.11);
        // Over the whole download neither a reset nor a recompute of the lists took place; the
        // spies were not cleared in between.
        QCOMPARE(reset.size() + lists.size(), 0);
    }

    // The handlers: a wallpaper applied anywhere is selected and stops the
    // carousel; the first tab restarts it; the classic tab gives way when
    // the catalog loses its classic wallpapers.
    void handlers()
    {
        Fixture f(Fixture::catalogOf(items("a b p:pair")));
        GalleryViewModel &gallery = f.open();
        QVERIFY(gallery.isFeaturedCarouselActive());
        // The change is made on the store, as if from another part of the application, and the
        // gallery follows its signal at once.
        f.store->setActiveWallpaperID(QString("b"));
        QCOMPARE(gallery.selectedWallpaperID(), QString("b"));
        QVERIFY(!gallery.isFeaturedCarouselActive());
        QCOMPARE(gallery.previewStageIndex(), 2); // its hero stage
        // An id the gallery does not know leaves the earlier selection alone instead of clearing
        // it.
        f.store->setActiveWallpaperID(QString("unknown"));
        QCOMPARE(gallery.selectedWallpaperID(), QString("b"));

        gallery.setFilter(GalleryTab::Favorites);
        QVERIFY(!gallery.isFeaturedCarouselActive());
        // Coming back to the first tab switches the carousel on again and starts it from the first
        // featured wallpaper.
        gallery.setFilter(GalleryTab::Solar);
        QVERIFY(gallery.isFeaturedCarouselActive());
        QCOMPARE(gallery.featuredIndex(), 0);

        // The preview goes to stage 0 here, not to the hero index 2 that the fixture's wallpapers
        // carry.
        gallery.setFilter(GalleryTab::Classic);
        QCOMPARE(gallery.previewStageIndex(), 0);
        // First tab, Classic, Favorites, Imported and Downloaded. The refresh below takes the pair
        // away and with it the Classic tab, so the model has to leave a tab that no longer exists.
        QCOMPARE(gallery.tabs().size(), 5);
        f.publish(Fixture::catalogOf(items("a b"), "two"));
        QCOMPARE(gallery.filter(), GalleryTab::Solar);
        QCOMPARE(gallery.tabs().size(), 4);
    }

    // The toolbar: the update offer (the updater's check, else the page),
    // the rotation rule and the status message's kind.
    void toolbar()
    {
        // The version and the page are set before the Fixture is built from the document, so the
        // offer stands from the start without a refresh.
        WallpaperCatalog document = Fixture::catalogOf(items("a"));
        document.latestAppVersion = QStringLiteral("99.0.0");
        document.downloadPageURL = QStringLiteral("https://qiro.example/download");
        Fixture f(document);
        GalleryViewModel &gallery = f.open();
        QVERIFY(gallery.hasUpdate());
        QCOMPARE(gallery.updateHelp(), QString("Update v99.0.0 available — click to upgrade"));
        // The updater cannot check yet, so the click goes to the download page in the browser.
        gallery.openUpdate();
        QCOMPARE(f.browser->opened, QList<QUrl>{QUrl("https://qiro.example/download")});
        f.updater->setCanCheck(true);
        // The update controller learns of the change a little later, so the test waits for it
        // before the second click.
        QTRY_VERIFY(f.updates->canCheckForUpdates());
        gallery.openUpdate();
        QCOMPARE(f.updater->checkCalls, 1);
        // Still the one page from the first click: once the updater can check, the browser is not
        // used as well.
        QCOMPARE(f.browser->opened.size(), 1);

        QSignalSpy toolbar(&gallery, &GalleryViewModel::toolbarChanged);
        QVERIFY(!gallery.isRotationOn());
        QCOMPARE(gallery.rotationText(), QString("Auto-Rotate"));
        f.store->setAutoRotateEnabled(true);
        QVERIFY(!toolbar.isEmpty());
        QVERIFY(gallery.isRotationOn());
        QCOMPARE(gallery.rotationText(), QString("Daily 08:00"));

        // The text follows a handle written straight to the settings, without a call to the model,
        // and its "@" is not doubled.
        Settings().setValue(MakerProfile::xHandleKey, QStringLiteral("@qiro"));
        QCOMPARE(gallery.socialText(), QString("X @qiro"));

        // The second argument marks the message as an error, and leaving it out means a plain one.
        // The later toast replaces the first along with its kind.
        f.store->showToast(QStringLiteral("Apply failed: gone"), true);
        QVERIFY(gallery.statusToastIsError());
        f.store->showToast(QStringLiteral("Applied"));
        QVERIFY(!gallery.statusToastIsError());
    }

    // The window offscreen, built by the window controller with the model:
    // the settings button sets its flag and opens the sheet over the
    // gallery, typing shows the clear button, an error reaches the empty
    // state.
    void windowControlsDriveTheModel()
    {
        Fixture f(Fixture::catalogOf({}));
        // The appearance task refreshes on its own once the window is shown, so the address that
        // makes it fail has to be in place before present().
        Settings().setValue(QStringLiteral("catalogURL"), QUrl::fromLocalFile(f.home.filePath("none.json")).toString());
        QQmlEngine engine;
        // Needed before the first window is built, as its QML imports the view modules from there.
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        // The factory runs when the controller builds the window, and it passes the controller on
        // to the model. The model goes away with its window, so the test does not delete it.
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&]() -> QObject * { return new GalleryViewModel(f.services(&windows)); });
        windows.addWindow(
            WindowController::settingsID, QUrl("qrc:/Qiro/Gallery/SheetPlaceholder.qml"),
            [&]() -> QObject * { return new SheetPlaceholderModel(WindowController::settingsID, *f.l10n); });
        QQuickWindow *window = windows.present(WindowController::galleryID);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *gallery = qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID));
        QVERIFY(gallery);
        // findChild goes by objectName and gives null when there is no such item, so the names
        // below must match those in the QML files. Null is also what the checks for parts not made
        // yet look for.
        auto find = [window](const char *name) { return window->findChild<QQuickItem *>(name); };
        // Clicks the middle of the item in window coordinates, so the test does not depend on
        // where the layout puts it.
        auto click = [window](QQuickItem *item) {
            QTest::mouseClick(window, Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        // The refresh of the appearance task failed: its text.
        QTRY_VERIFY(!f.catalog->isLoading());
        QQuickItem *message = find("emptyMessage");
        QVERIFY(message && message->isVisible());
        QVERIFY(!f.catalog->errorMessageText().isEmpty());
        QCOMPARE(message->property("text").toString(), f.catalog->errorMessageText());

        QQuickItem *settings = find("settingsButton");
        QVERIFY(settings);
        click(settings);
        QVERIFY(gallery->showSettings());
        QQuickWindow *sheet = windows.builtWindow(WindowController::settingsID);
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->transientParent(), window);
        // Closing the sheet must also clear the flag in the model. The flag is what asks for the
        // sheet, and a flag left set would no longer tell whether it is open.
        sheet->close();
        QTRY_VERIFY(!gallery->showSettings());
        // The sheet had the focus. Key presses need the gallery to be the active window again
        // before the search field can take them.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));

        QQuickItem *field = find("searchField");
        QQuickItem *clear = find("clearSearch");
        QQuickItem *placeholder = find("searchPlaceholder");
        QVERIFY(field && clear && placeholder);
        QVERIFY(!clear->isVisible());
        QVERIFY(placeholder->isVisible());
        // The placeholder is an item of its own beside the field, so its text is compared with the
        // field's property to keep the two the same.
        QCOMPARE(placeholder->property("text"), field->property("placeholderText"));
        field->forceActiveFocus();
        for (const char key : {'l', 'a'})
            QTest::keyClick(window, key);
        QCOMPARE(gallery->searchText(), QString("la"));
        QVERIFY(clear->isVisible());
        QVERIFY(!placeholder->isVisible());
        click(clear);
        // One click has to empty both sides, the model's search text and the field's own text.
        QCOMPARE(gallery->searchText(), QString());
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!clear->isVisible());
        QVERIFY(placeholder->isVisible());

        // Made after the window, when first needed: the grid's scroll bar,
        // attached to the grid, once the pointer has come over the content,
        // and a button's tool tip, while the pointer rests on the button.
        QTest::qWait(100);
        QVERIFY(!find("gridScrollBar"));
        QQuickItem *grid = find("grid");
        QTest::mouseMove(window, grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2)).toPoint());
        QTRY_VERIFY(find("gridScrollBar"));
        QCOMPARE(find("gridScrollBar")->parentItem(), grid);
        QVERIFY(!window->findChild<QObject *>("toolTip"));
        QTest::mouseMove(window,
                         settings->mapToScene(QPointF(settings->width() / 2, settings->height() / 2)).toPoint());
        // The tip may not exist yet when the condition is first tried, so it is looked up before
        // its visible property is read, and again on each try.
        QTRY_VERIFY(window->findChild<QObject *>("toolTip")
                    && window->findChild<QObject *>("toolTip")->property("visible").toBool());
        QCOMPARE(window->findChild<QObject *>("toolTip")->property("text"), settings->property("help"));
        // The bottom left corner is away from the button. The tip must then be gone from the
        // object tree, not just hidden.
        QTest::mouseMove(window, QPoint(2, window->height() - 2));
        QTRY_VERIFY(!window->findChild<QObject *>("toolTip"));

        // Tab goes on through the toolbar.
        field->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(find("socialButton")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(settings->hasActiveFocus());
    }

    // Through the window controller: each gallery window comes with a new
    // view model and goes with it; a rules request made while no gallery
    // exists reaches the next one, and a new gallery hears later requests.
    void galleryWindowsComeAndGo()
    {
        Fixture f;
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&]() -> QObject * { return new GalleryViewModel(f.services(&windows)); });
        // Filled by the factory below each time a rules sheet is built, which records the size the
        // controller offers the sheet at that moment.
        QSize rulesParentSize;
        windows.addWindow(WindowController::rulesID, QUrl("qrc:/Qiro/Gallery/SheetPlaceholder.qml"),
                          [&]() -> QObject * {
                              rulesParentSize = windows.sheetParentSize();
                              return new SheetPlaceholderModel(WindowController::rulesID, *f.l10n);
                          });
        // Wrapped in a QPointer, which turns null when the model is deleted; that is how the test
        // sees a model go with its window.
        auto galleryModel = [&windows] {
            return QPointer<GalleryViewModel>(
                qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID)));
        };

        // No gallery exists yet, so the controller has to remember the request for the next one.
        windows.requestRules();
        QPointer<QQuickWindow> window = windows.present(WindowController::galleryID);
        QPointer<GalleryViewModel> first = galleryModel();
        QVERIFY(window && first);
        // The new model has already taken the request when present() returns; the sheet itself
        // follows once the gallery is shown.
        QVERIFY(first->showAutoRotateSheet());
        // Once the gallery is shown, the sheet asked for comes over it.
        QTRY_VERIFY(windows.builtWindow(WindowController::rulesID));
        QQuickWindow *rules = windows.builtWindow(WindowController::rulesID);
        QVERIFY(rules->isVisible());
        QCOMPARE(rules->transientParent(), window.data());
        QCOMPARE(rules->modality(), Qt::WindowModal);
        // Laid out for the gallery's content, below the toolbar, also when
        // asked for before the gallery was shown.
        QCOMPARE(rulesParentSize, first->windowSize().toSize());
        QCOMPARE(rulesParentSize.width(), window->width());
        QVERIFY(rulesParentSize.height() < window->height());
        rules->close();
        QTRY_VERIFY(!first->showAutoRotateSheet());

        // Closing deletes the window and its model, though not necessarily at once, hence the wait
        // for both pointers to turn null.
        window->close();
        QTRY_VERIFY(!window && !first);
        // The first gallery used up the request. If it were still pending, the second gallery
        // would open the rules unasked.
        QVERIFY(!windows.takeRulesRequest());
        window = windows.present(WindowController::galleryID);
        QPointer<GalleryViewModel> second = galleryModel();
        QVERIFY(second && !second->showAutoRotateSheet());
        // Waits until the layout has taken the toolbar off the content's height, because the next
        // request builds the sheet at once and uses that size.
        QTRY_VERIFY(second->windowSize().height() < window->height());
        windows.requestRules();
        QVERIFY(second->showAutoRotateSheet());
        // Laid out for the content below the toolbar, not the whole window.
        QCOMPARE(rulesParentSize, second->windowSize().toSize());
        QCOMPARE(rulesParentSize.width(), window->width());
        QCOMPARE(windows.builtWindow(WindowController::rulesID)->transientParent(), window.data());
        // Lets the refresh started by the gallery end before the services are destroyed.
        QTRY_VERIFY(!f.catalog->isLoading());
    }

    // The tray's rules request while the settings sheet is open: the rules
    // come over that sheet, modal to it.
    void rulesOverTheSettingsSheet()
    {
        Fixture f;
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&]() -> QObject * { return new GalleryViewModel(f.services(&windows)); });
        // The factories run later, when the loop variable is gone, so id is captured by value
        // while the rest is captured by reference.
        for (const QString &id : {WindowController::settingsID, WindowController::rulesID})
            windows.addWindow(id, QUrl("qrc:/Qiro/Gallery/SheetPlaceholder.qml"),
                              [&, id]() -> QObject * { return new SheetPlaceholderModel(id, *f.l10n); });
        QQuickWindow *gallery = windows.present(WindowController::galleryID);
        QVERIFY(gallery);
        QVERIFY(QTest::qWaitForWindowExposed(gallery));
        auto *model = qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID));
        model->setShowSettings(true);
        QQuickWindow *settings = windows.builtWindow(WindowController::settingsID);
        QVERIFY(settings && settings->isVisible());
        // With the gallery in place the request is served at once. The sheet's parent must be the
        // topmost one, the settings; a child of the gallery would compete with the sheet that
        // already blocks it.
        windows.requestRules();
        QPointer<QQuickWindow> rules = windows.builtWindow(WindowController::rulesID);
        QVERIFY(rules && rules->isVisible());
        QCOMPARE(rules->transientParent(), settings);
        QCOMPARE(rules->modality(), Qt::WindowModal);
        rules->close();
        QTRY_VERIFY(!rules);
        // Closing the rules clears their own flag and leaves the settings sheet beneath them open.
        QVERIFY(!model->showAutoRotateSheet());
        QVERIFY(settings->isVisible());
        QTRY_VERIFY(!f.catalog->isLoading());
    }

    // A recompute of 400 wallpapers with a search takes well under the
    // 5 ms the gallery is allowed (bench_gallery measures it); this only
    // catches a gross slowdown.
    void recomputeOf400Wallpapers()
    {
        Inputs inputs;
        const QStringList places{"日本 富士", "中国 黄山", "Norway", "Italy", "Chile", "某地"};
        // Numbers divisible by 5 become pairs: 80 of 400, which leaves 320 for the first tab. The
        // six places are dealt out in turn, so the regions are mixed.
        for (int i = 0; i < 400; ++i)
            inputs.visible.append(item(QStringLiteral("w%1").arg(i), i % 5 ? "solar" : "pair", places[i % 6]));
        for (int i = 0; i < 40; ++i)
            inputs.favoriteIDs.insert(QStringLiteral("w%1").arg(i * 7));
        // Built once outside the timed part, so the measurement covers compute alone.
        const RegionTable regions = regionsOf(inputs.visible);
        State state;
        // No title or place set above contains this word, so the search finds no early match in
        // them.
        state.searchText = QStringLiteral("lake");
        QList<qint64> times;
        for (int run = 0; run < 15; ++run) {
            QElapsedTimer timer;
            timer.start();
            const Lists lists = compute(inputs, state, regions);
            times.append(timer.nsecsElapsed());
            // 400 - 80 = 320: the base count is taken before the search, which would otherwise
            // bring it down.
            QCOMPARE(lists.baseCount, 320);
        }
        // Sorting puts the median of the 15 runs at index 7, so a few runs slowed down by a busy
        // machine do not decide the result.
        std::sort(times.begin(), times.end());
        // The limit is 50 ms in nanoseconds, ten times the 5 ms allowed. The message gives the
        // median in milliseconds.
        QVERIFY2(times[times.size() / 2] < 50'000'000, qPrintable(QString::number(times[times.size() / 2] / 1e6)));
    }
};

// Supplies main() with the application object that the windows need. The class has Q_OBJECT but is
// declared in a .cpp file, so the moc output is included after it.
QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
