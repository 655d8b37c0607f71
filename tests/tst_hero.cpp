// The gallery's hero: its rules over plain values (stage position, badge and
// pill texts, the carousel's steps, the action bar's labels and states, the
// preview queue, the info line, the preview bar's confirm, the download
// ring's fraction), its carousel on a fake scheduler with a real image cache
// (the third tick's featured step, paused passes, one featured wallpaper, a
// late prefetch of an earlier wallpaper, a host that never answers), its
// view model over a real store (chips and dots by position, a display gone
// before its entry is chosen), and the window offscreen (Set Wallpaper, the
// right arrow, the preview bar's confirm with the floating panel up). With
// QIRO_HERO_GRABS set to a folder it also saves pictures to look at.
#include "core/AppLocalization.h"
#include "core/BuiltInResources.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "models/WallpaperLocalization.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/DiskImageCache.h"
#include "services/UpdateController.h"
#include "support/CaptureServer.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
#include "views/ViewModules.h"
#include "views/components/BadgeArt.h"
#include "views/components/ItemRules.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/gallery/GridRules.h"
#include "views/gallery/HeroRules.h"
#include "views/preview/PreviewOverlayController.h"
#include "views/preview/PreviewPanelModel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>
#include <memory>

QIRO_IMPORT_VIEW_MODULES

using namespace HeroRules;

namespace {

// A fixed UTC instant for the doubles, so that no result hangs on the machine's clock or time
// zone. From here on fake time moves when a test calls scheduler.advance, while qWait and the QTRY
// macros wait in real time and leave it where it is.
const QDateTime kHeroStart(QDate(2025, 4, 2), QTime(9, 0), QTimeZone::utc());

// A wallpaper of `stages` stages (hero stage `heroIndex`), solar unless
// `mode` says otherwise; `stageCount` is what the catalog states.
WallpaperItem heroItem(const QString &id, int stages = 3, int heroIndex = 1,
                       std::optional<WallpaperMode> mode = WallpaperMode::solar, int stageCount = -1)
{
    // Defaults that the tests below count on: three stages, hero stage 1, solar, and a stated
    // stage count equal to the stages made. A changed default shifts many expected values, such as
    // the stage 1 on which a featured step lands.
    WallpaperItem w;
    w.id = id;
    w.vol = QStringLiteral("VOL 07");
    w.title = QStringLiteral("湖 ") + id;
    w.titleEn = QStringLiteral("Lake ") + id;
    w.location = QStringLiteral("冰岛");
    w.locationEn = QStringLiteral("Iceland");
    w.mode = mode;
    w.heroIndex = heroIndex;
    // 838861 / (1024 * 1024) is 0.8000002, which the texts show as 0.8 MB; the expected strings in
    // the tables rest on this number.
    w.fileSizeBytes = 838861; // 0.8 MB
    w.thumbURL = QStringLiteral("thumbs/") + id + QStringLiteral(".jpg");
    // Each stage's own index equals its position here, with hours 6.0, 7.0, 8.0 and so on. Code
    // that mixes up index and position would pass with such items, so chipsAndDotsByPosition
    // overwrites the indexes.
    for (int i = 0; i < stages; ++i) {
        w.stages.append(WallpaperStage{i, QStringLiteral("06:00"), 6.0 + i, QStringLiteral("晨"), QStringLiteral("光"),
                                       std::nullopt, std::nullopt,
                                       QStringLiteral("previews/%1-%2.jpg").arg(id).arg(i)});
    }
    // A negative argument means "as many as listed", and zero is kept as a stated zero. A
    // wallpaper whose stated count is below zero can therefore not be made through this parameter;
    // negativeCatalogNumbers sets the field afterwards.
    w.stageCount = stageCount >= 0 ? stageCount : stages;
    return w;
}

QList<WallpaperItem> heroItems(const QStringList &ids)
{
    // Keeps the order of the ids, repeats included. The carousel and queue tests read positions
    // off this order.
    QList<WallpaperItem> list;
    for (const QString &id : ids)
        list.append(heroItem(id));
    return list;
}

// An item of a window by its object name, also one a Repeater made.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    // Walks depth first through childItems, the visual tree, starting with the root itself, and
    // returns the first match. Delegates of a Repeater hang in that tree, while a search by
    // QObject parents can miss them. The result is null when nothing has the name, and with two
    // items of one name the earlier one wins.
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

QStringList idsOf(const QList<WallpaperItem> &list)
{
    // Reduces wallpapers to their ids in list order, so that a failed comparison prints short
    // strings instead of whole items.
    QStringList ids;
    for (const WallpaperItem &w : list)
        ids.append(w.id);
    return ids;
}

// A catalog, a store with the test doubles (and, when asked, the floating
// panel's controller), the gallery's other services and an image cache in
// a temporary home; the catalog's wallpapers name HEIC files the test made.
struct HeroFixture : StoreDoubles
{
    // The services below are declared after the things they lean on: the recording network before
    // the analytics that sends through it, the catalog before the store and the gallery. The
    // gallery stays null until open() is called, and the image cache until a test makes one.
    TempHome home;
    CaptureServer collector;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<CatalogService> catalog;
    std::unique_ptr<WallpaperManager> store;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<AppLocalization> l10n;
    std::unique_ptr<DiskImageCache> images;
    std::unique_ptr<GalleryViewModel> gallery;

    // Builds the services in the order in which they need each other: settings, analytics, the
    // catalog file, the catalog service, then the store. displayCount is the number of fake
    // displays at the start, panel replaces the store's preview panel when it is not null, and
    // ownFiles = false leaves the wallpapers' HEIC addresses as they came.
    HeroFixture(QList<WallpaperItem> wallpapers, const QStringList &featured, int displayCount = 1,
                PreviewPanel *panel = nullptr, bool ownFiles = true)
        : StoreDoubles(kHeroStart, displayCount)
    {
        // The language, the collector's address and the site are written before the services are
        // made, so that a service which reads its settings while it is constructed finds them.
        Settings settings;
        settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        settings.setValue(AnalyticsService::endpointKey, collector.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        // The analytics sends through the recording network, and that is where applySources()
        // later looks up the apply events.
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        for (WallpaperItem &w : wallpapers) {
            // The flag is the same for the whole list, so leaving at the first wallpaper leaves
            // all of them untouched. grabsToLookAt uses this for the demo catalog, whose entries
            // bring their own addresses.
            if (!ownFiles)
                break;
            // One file per wallpaper, named by its id. Two wallpapers of the same id in one
            // fixture would share a file, the second write going to the path of the first.
            const QString path = home.filePath(QStringLiteral("sources/") + w.id + QStringLiteral(".heic"));
            TestWallpapers::writeHeic(path, 1);
            w.heicURL = QUrl::fromLocalFile(path).toString();
        }
        WallpaperCatalog document;
        document.version = 3;
        document.updatedAt = QStringLiteral("one");
        document.featuredIDs = featured;
        document.wallpapers = wallpapers;
        const QString file = home.filePath(QStringLiteral("catalog/catalog.json"));
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(WallpaperCoding::toJson(document)).toJson());
        // QFile buffers its writes and this object lives until the constructor ends, so the close
        // is what puts the whole document on disk before the catalog service reads it a few lines
        // below.
        out.close();
        // The setting and builtInCatalogPath both name this one file. Whether the service reads
        // its configured address or its built-in copy, it finds the same wallpapers.
        settings.setValue(QStringLiteral("catalogURL"), QUrl::fromLocalFile(file).toString());
        CatalogServiceOptions options;
        options.clock = &clock;
        options.builtInCatalogPath = file;
        options.isDev = false;
        options.awaitStartLoad = true;
        catalog = std::make_unique<CatalogService>(options);
        // Blocks until the refresh coroutine is done. The store is handed visibleWallpapers()
        // further down, and that list must be filled by then.
        QCoro::waitFor(catalog->refresh(false));

        WallpaperManager::Dependencies deps = dependencies(*analytics);
        // The fixture's wallpapers carry file: addresses, so the store's question whether local
        // wallpaper files are allowed is answered with yes for every test here.
        deps.localWallpaperFilesAllowed = [] { return true; };
        if (panel)
            deps.previewPanel = panel;
        // The dependencies are complete before the store is made; a panel put into deps after this
        // line would not reach this store through the constructor. The catalog's wallpapers are
        // handed over next, before a gallery looks at the store.
        store = std::make_unique<WallpaperManager>(deps);
        store->setCurrentCatalog(catalog->visibleWallpapers());
        desktopPictures.setShown("FAKE-1", "/home/me/mine.jpg");
        updates = std::make_unique<UpdateController>(std::make_unique<FakeUpdater>(), false,
                                                     std::make_unique<FakeURLOpener>());
        l10n = std::make_unique<AppLocalization>();
    }

    ~HeroFixture()
    {
        // The gallery was built from the store and the other services, so it goes first. The store
        // follows by hand because member order alone would destroy the image cache, the
        // localization and the update controller ahead of it, as they are declared after it.
        gallery.reset();
        store.reset();
    }

    // The gallery's services: the fake scheduler, the image cache when one
    // was made, the panel's controller when given.
    GalleryViewModel::Services services(WindowController *windows = nullptr,
                                        PreviewOverlayController *overlay = nullptr)
    {
        // Everything passed with a star must outlive the model made from it. A null windows or
        // overlay stands for a gallery without a window controller or a preview panel's
        // controller, which is what open() uses.
        GalleryViewModel::Services s{*catalog, *store, *updates, *l10n, *analytics, windows, nullptr, false};
        s.scheduler = &scheduler;
        // The raw pointer is read at this moment. A test that wants prefetching has to set
        // f.images before it calls open() or makes a window; a cache made later does not reach the
        // gallery.
        s.images = images.get();
        s.previewOverlay = overlay;
        return s;
    }

    GalleryViewModel &open()
    {
        // Makes a gallery model without a window. A second call would replace the first model and
        // leave references to it, and to its hero, dangling.
        gallery = std::make_unique<GalleryViewModel>(services());
        return *gallery;
    }

    // The sources of the apply events sent, in order.
    QStringList applySources() const
    {
        // Reads what the recording network has seen so far, so it grows while an apply runs; the
        // tests poll it with QTRY_COMPARE. Comparing the full list also catches an apply sent
        // twice or one too many.
        QStringList sources;
        for (const QJsonObject &data : network.sent("app_wallpaper_apply"))
            sources.append(data.value("source").toString());
        return sources;
    }
};

// The gallery window offscreen over a fixture, made by the window
// controller as the application makes it.
struct HeroWindow
{
    // The engine comes before the controller that refers to it, so it is destroyed after it. A
    // HeroWindow must itself be declared after its HeroFixture, since the gallery model made here
    // uses the fixture's services until the window is gone.
    QQmlEngine engine;
    WindowController windows{engine};
    QQuickWindow *window = nullptr;
    GalleryViewModel *gallery = nullptr;

    explicit HeroWindow(HeroFixture &f)
    {
        engine.addImportPath(viewModulesImportPath);
        // The factory captures the fixture by reference and is run by the controller, not here.
        // The gallery it makes is a different object from f.gallery, which stays null in tests
        // that use a window.
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&f, this]() -> QObject * { return new GalleryViewModel(f.services(&windows)); });
        window = windows.present(WindowController::galleryID);
        // Items are clicked by their coordinates in the window, so the window needs room for the
        // whole hero and its action bar.
        window->resize(1200, 900);
        // The cast gives null when the controller's model for this window is not a
        // GalleryViewModel.
        gallery = qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID));
    }

    // Searches anew at each call and returns null when the item does not exist yet, so tests wait
    // with QTRY_VERIFY(find(...)) before they use an item.
    QQuickItem *find(const char *name) const { return itemNamed(window->contentItem(), name); }

    static QPoint centre(QQuickItem *item)
    {
        // mapToScene gives positions relative to the window's content, the coordinates that
        // QTest's mouse functions take. The point is computed once: an item that is still moving
        // may have left it by the time of the click.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

} // namespace

// Qt Test runs the private slots one after the other. A slot whose name ends in _data fills the
// table for the slot of the same name without the ending, which then runs once per row and reads
// it with QFETCH.
class TestHero : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The shared localization belongs to the whole process, so it is set once before the first
    // test. The fixtures' own AppLocalization objects get English through the appLanguage setting
    // instead.
    void initTestCase() { AppLocalization::shared().setLanguage(AppLanguage::en); }

    // --- The rules --------------------------------------------------------------

    void stagePosition_data()
    {
        // safeIndex holds a position within 0 and stageCount - 1: 9 of 6 stages becomes 5, and -3
        // becomes 0. It does not wrap, unlike the steps of the carousel.
        QTest::addColumn<int>("previewStageIndex");
        QTest::addColumn<int>("stageCount");
        QTest::addColumn<int>("position");
        QTest::newRow("inside") << 2 << 6 << 2;
        QTest::newRow("negative: the first") << -3 << 6 << 0;
        QTest::newRow("too large: the last") << 9 << 6 << 5;
        // With no stages the answer is 0 and not -1, although no stage 0 exists. A caller still
        // has to look whether the list is empty before it uses the position.
        QTest::newRow("no stages") << 4 << 0 << 0;
    }
    void stagePosition()
    {
        QFETCH(int, previewStageIndex);
        QFETCH(int, stageCount);
        QFETCH(int, position);
        QCOMPARE(safeIndex(previewStageIndex, stageCount), position);
    }

    // The kind reads the catalog's stage count, not the stages listed.
    void kindAndSize_data()
    {
        QTest::addColumn<WallpaperItem>("item");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        // Without a mode the count decides: a stated count of 1 reads as static although three
        // stages are listed, and the same item with 12 reads as a dynamic one of 12 stages. A
        // stated mode comes before the count, as the static row with five stages below shows.
        QTest::newRow("no mode, count 1, three stages")
            << heroItem("a", 3, 0, std::nullopt, 1) << true << "Static · 0.8 MB";
        QTest::newRow("no mode, count 12, three stages")
            << heroItem("a", 3, 0, std::nullopt, 12) << true << "12-Stage Dynamic · 0.8 MB";
        QTest::newRow("solar, Chinese") << heroItem("a", 6) << false << "6 时段动态 · 0.8 MB";
        QTest::newRow("light and dark") << heroItem("a", 2, 0, WallpaperMode::appearance) << true
                                        << "Light & Dark · 0.8 MB";
        QTest::newRow("static with stages, Chinese")
            << heroItem("a", 5, 0, WallpaperMode::staticPhoto) << false << "静态原图 · 0.8 MB";
    }
    void kindAndSize()
    {
        QFETCH(WallpaperItem, item);
        QFETCH(bool, english);
        QFETCH(QString, text);
        QCOMPARE(kindSizeText(item, english), text);
    }

    // Catalog numbers below zero are faults: the texts leave them out
    // instead of showing "-5-Stage Dynamic · -0.0 MB".
    void negativeCatalogNumbers_data()
    {
        // The integer columns are qint64, so the rows wrap their numbers in qint64(...). Qt Test
        // wants each value to have exactly its column's type, and a plain int would not match.
        QTest::addColumn<qint64>("stageCount");
        QTest::addColumn<qint64>("fileSizeBytes");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("kindSize");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("downloadHelp");
        QTest::newRow("both below zero") << qint64(-5) << qint64(-1) << true << "Dynamic"
                                         << "Iceland · Solar shifting all day"
                                         << "Iceland"
                                         << "Solar dynamic wallpaper"
                                         << "Download full-res wallpaper to cache";
        // The Chinese subtitle is expected to be empty: heroItem sets no subtitle, and it is the
        // English one that is put together from the mode and the count.
        QTest::newRow("both below zero, Chinese") << qint64(-5) << qint64(-1) << false << "时段动态"
                                                  << "冰岛 · 全天随日升月落自动切换光影"
                                                  << "冰岛"
                                                  << ""
                                                  << "下载原画到本地缓存";
        // The size is the good size with its sign turned, so a text made from its magnitude would
        // wrongly read 0.8 MB. The zero count shows that the number is left out at zero too, not
        // just below it.
        QTest::newRow("a count of zero, a size below zero") << qint64(0) << qint64(-838861) << true << "Dynamic"
                                                            << "Iceland · Solar shifting all day"
                                                            << "Iceland"
                                                            << "Solar dynamic wallpaper"
                                                            << "Download full-res wallpaper to cache";
        // Each number is judged on its own: a bad count removes "6-Stage" but keeps the size, here
        // still 0.8 MB.
        QTest::newRow("a count below zero, a good size") << qint64(-1) << qint64(838861) << true << "Dynamic · 0.8 MB"
                                                         << "Iceland · Solar shifting all day"
                                                         << "Iceland"
                                                         << "Solar dynamic wallpaper"
                                                         << "Download full-res wallpaper to cache (0.8 MB)";
        QTest::newRow("good numbers") << qint64(6) << qint64(838861) << true << "6-Stage Dynamic · 0.8 MB"
                                      << "Iceland · 6-stage solar shifting all day"
                                      << "Iceland · 6 stages"
                                      << "6-stage solar dynamic wallpaper"
                                      << "Download full-res wallpaper to cache (0.8 MB)";
    }
    void negativeCatalogNumbers()
    {
        QFETCH(qint64, stageCount);
        QFETCH(qint64, fileSizeBytes);
        QFETCH(bool, english);
        // The six stages stay listed while the count is overwritten. The expected "Dynamic"
        // without a number thus also shows that the texts do not fall back on the length of the
        // list.
        WallpaperItem item = heroItem("a", 6);
        item.stageCount = stageCount;
        item.fileSizeBytes = fileSizeBytes;
        // QTEST compares with the column of the given name in the current row. The five texts come
        // from different functions, and each has to deal with the bad numbers for itself; the
        // first that differs ends the row.
        QTEST(kindSizeText(item, english), "kindSize");
        QTEST(infoLine(item, english).text, "info");
        QTEST(GridRules::stageSummary(item, english), "summary");
        QTEST(item.localizedSubtitle(english), "subtitle");
        QTEST(GridRules::downloadHelp(item.fileSizeBytes, english), "downloadHelp");
    }

    // The first case that holds; its text.
    void statusPill_data()
    {
        // The flags of an ItemStatus stand in the order downloading, applying, previewing, active,
        // which is also the order in which they win. A new row must keep to it, since the braces
        // carry no names.
        QTest::addColumn<ItemStatus>("status");
        QTest::addColumn<double>("progress");
        QTest::addColumn<ApplyMode>("activeMode");
        QTest::addColumn<std::optional<WallpaperMode>>("mode");
        QTest::addColumn<Pill>("pill");
        QTest::addColumn<QString>("text");
        // Wrapped in std::optional because the column's type is the optional; Qt Test does not
        // convert a bare WallpaperMode.
        const auto solar = std::optional(WallpaperMode::solar);
        const auto pair = std::optional(WallpaperMode::appearance);
        // All four flags are set, so the row fails if another case is tested before the download.
        // The next rows drop the flags from the front, one at a time, and the next case in order
        // must show.
        QTest::newRow("download and apply: the download")
            << ItemStatus{true, true, true, true} << 0.5 << ApplyMode::dynamic << solar << Pill::downloading
            << "Downloading 50%";
        // 0.009 would read as 0 %. Below 0.01 the text is "Loading..." instead, and NaN in the
        // next row has to end there too: comparisons with NaN are false, so the order in which a
        // condition is written matters.
        QTest::newRow("a download below 1 %") << ItemStatus{true, false, false, false} << 0.009 << ApplyMode::dynamic
                                              << solar << Pill::downloading << "Loading...";
        QTest::newRow("a download that is not a number")
            << ItemStatus{true, false, false, false} << std::nan("") << ApplyMode::dynamic << solar << Pill::downloading
            << "Loading...";
        QTest::newRow("applying what is previewed") << ItemStatus{false, true, true, true} << 0.0 << ApplyMode::dynamic
                                                    << solar << Pill::applying << "Applying...";
        QTest::newRow("previewed and active") << ItemStatus{false, false, true, true} << 0.0 << ApplyMode::dynamic
                                              << solar << Pill::previewing << "Live Desktop Preview";
        QTest::newRow("active, dynamic") << ItemStatus{false, false, false, true} << 0.0 << ApplyMode::dynamic << solar
                                         << Pill::active << "Dynamic Active";
        QTest::newRow("active, light and dark") << ItemStatus{false, false, false, true} << 0.0 << ApplyMode::dynamic
                                                << pair << Pill::active << "Light/Dark Active";
        // The apply mode is looked at before the wallpaper's own mode: a light and dark pair held
        // at one stage reads "Static Active", not "Light/Dark Active".
        QTest::newRow("active in the locked mode, light and dark")
            << ItemStatus{false, false, false, true} << 0.0 << ApplyMode::lockedStage << pair << Pill::active
            << "Static Active";
        QTest::newRow("nothing") << ItemStatus{} << 0.0 << ApplyMode::dynamic << solar << Pill::none << "";
    }
    void statusPill()
    {
        QFETCH(ItemStatus, status);
        QFETCH(double, progress);
        QFETCH(ApplyMode, activeMode);
        QFETCH(std::optional<WallpaperMode>, mode);
        QFETCH(Pill, pill);
        QFETCH(QString, text);
        // Choosing the pill and wording it are two functions. The text is made from the expected
        // pill, so a wrong choice is reported by the first line and not by a confusing text.
        QCOMPARE(HeroRules::pill(status), pill);
        QCOMPARE(pillText(pill, true, progress, activeMode, mode), text);
    }

    // Ticks, arrows and dots; the featured step on the third counted tick;
    // wrapping at both ends, also from a negative hero index.
    void carouselSteps_data()
    {
        // A Place is written as carousel active, featured index, stage index. An empty "after"
        // means that the move must change nothing, which differs from a Place equal to the one
        // before.
        QTest::addColumn<QString>("move"); // "tick <count>", "arrow <step>", "dot <position>"
        QTest::addColumn<int>("featuredCount");
        QTest::addColumn<Place>("before");
        QTest::addColumn<std::optional<Place>>("after");
        QTest::newRow("first tick: the next stage")
            << "tick 1" << 3 << Place{true, 0, 1} << std::optional(Place{true, 0, 2});
        QTest::newRow("second tick wraps the stages")
            << "tick 2" << 3 << Place{true, 0, 2} << std::optional(Place{true, 0, 0});
        // The featured index goes from 0 to 1 and the stage becomes the new wallpaper's hero
        // stage, 1. The old stage 2 is neither kept nor stepped on, which would give 2 or 0.
        QTest::newRow("third tick: the next featured at its hero stage")
            << "tick 3" << 3 << Place{true, 0, 2} << std::optional(Place{true, 1, 1});
        QTest::newRow("third tick on the last featured: the first")
            << "tick 3" << 3 << Place{true, 2, 0} << std::optional(Place{true, 0, 1});
        // With the carousel off the third tick is a stage step like the others, (2 + 1) % 3 = 0,
        // and the featured index stays. This is what keeps a wallpaper chosen by hand in the hero.
        QTest::newRow("third tick, carousel off: a stage")
            << "tick 3" << 3 << Place{false, 0, 2} << std::optional(Place{false, 0, 0});
        QTest::newRow("third tick, one featured: a stage")
            << "tick 3" << 1 << Place{true, 0, 1} << std::optional(Place{true, 0, 2});
        // -2 lies at 1 in a cycle of three, and one step on is 2. The bare % of C++ would give (-2
        // + 1) % 3 = -1, which is no position, and holding -2 at 0 first would give 1.
        QTest::newRow("a negative stage index steps into the cycle")
            << "tick 1" << 3 << Place{true, 0, -2} << std::optional(Place{true, 0, 2});
        // (0 - 1) wraps to 2. The arrow also turns the carousel on again, as Place{false, ...}
        // becoming Place{true, ...} shows, and the stage is the new wallpaper's hero stage.
        QTest::newRow("left on the first: the last")
            << "arrow -1" << 3 << Place{false, 0, 0} << std::optional(Place{true, 2, 1});
        QTest::newRow("right on the last: the first")
            << "arrow 1" << 3 << Place{true, 2, 0} << std::optional(Place{true, 0, 1});
        // The index 7 is left over from a longer list. It is stepped first and wrapped after, (7 +
        // 1) % 3 = 2; holding it at the last position 2 before the step would give 0.
        QTest::newRow("right past a shrunk list")
            << "arrow 1" << 3 << Place{true, 7, 0} << std::optional(Place{true, 2, 1});
        QTest::newRow("an arrow with one featured: nothing")
            << "arrow 1" << 1 << Place{true, 0, 0} << std::optional<Place>();
        QTest::newRow("a dot") << "dot 2" << 3 << Place{true, 0, 0} << std::optional(Place{true, 2, 1});
        // Three featured wallpapers have the positions 0 to 2, so 3 is one past the end and the
        // dot does nothing.
        QTest::newRow("a dot past the list") << "dot 3" << 3 << Place{true, 0, 0} << std::optional<Place>();
    }
    void carouselSteps()
    {
        QFETCH(QString, move);
        QFETCH(int, featuredCount);
        QFETCH(Place, before);
        QFETCH(std::optional<Place>, after);
        // heroItem's defaults give each featured wallpaper three stages and hero stage 1, the
        // numbers behind the expected Places.
        QList<WallpaperItem> featured;
        for (int i = 0; i < featuredCount; ++i)
            featured.append(heroItem(QStringLiteral("f%1").arg(i)));
        const QStringList words = move.split(' ');
        const int value = words[1].toInt();
        std::optional<Place> result;
        if (words[0] == "tick")
            result = afterTick(before, value, featured, 3);
        else if (words[0] == "arrow")
            result = afterArrow(before, value, featured);
        else
            result = afterDot(before, value, featured);
        // Whether there is a result is compared first. A mismatch ends the row here, so the lines
        // below never read through an empty optional.
        QCOMPARE(result.has_value(), after.has_value());
        if (after) {
            QCOMPARE(result->isCarouselActive, after->isCarouselActive);
            QCOMPARE(result->featuredIndex, after->featuredIndex);
            QCOMPARE(result->previewStageIndex, after->previewStageIndex);
        }
    }

    // The preview and apply buttons' labels and states.
    void actionButtons_data()
    {
        // A StoreActivity is written as switching the preview, busy with an apply or a download,
        // and the download's progress. ItemStatus speaks of the wallpaper shown, StoreActivity of
        // the whole store; the two buttons need both to tell this wallpaper's work from another's.
        QTest::addColumn<ItemStatus>("status");
        QTest::addColumn<StoreActivity>("store");
        QTest::addColumn<QString>("preview"); // "<text>|<symbol or spinner>|<enabled>"
        QTest::addColumn<QString>("apply");
        QTest::newRow("idle") << ItemStatus{} << StoreActivity{} << "Live Preview|eye.fill|1"
                              << "Set Wallpaper|display|1";
        // 0.426 shows as 42 %, cut and not rounded to 43. The preview button carries the progress
        // because the preview started the download; the apply button keeps its label and is just
        // disabled.
        QTest::newRow("the preview fetches this file")
            << ItemStatus{true, false, false, false} << StoreActivity{true, true, 0.426} << "Downloading 42%|spinner|0"
            << "Set Wallpaper|display|0";
        QTest::newRow("the preview starts fetching")
            << ItemStatus{true, false, false, false} << StoreActivity{true, true, 0.0} << "Loading...|spinner|0"
            << "Set Wallpaper|display|0";
        // A preview being prepared without a download disables the preview button alone. Set
        // Wallpaper stays enabled, in contrast to the rows where the store is busy.
        QTest::newRow("another wallpaper's preview is prepared")
            << ItemStatus{} << StoreActivity{true, false, 0.0} << "Preparing...|spinner|0"
            << "Set Wallpaper|display|1";
        QTest::newRow("previewing this") << ItemStatus{false, false, true, false} << StoreActivity{}
                                         << "Exit Preview|arrow.uturn.backward.circle.fill|1"
                                         << "Set Wallpaper|display|1";
        // The same download as above but started by an apply, so the progress moves to the apply
        // button. The preview button keeps its label and is disabled, as this very file is still
        // on its way.
        QTest::newRow("an apply downloads this")
            << ItemStatus{true, false, false, false} << StoreActivity{false, true, 0.5} << "Live Preview|eye.fill|0"
            << "Downloading 50%|spinner|0";
        // Applying without a download leaves the preview enabled; what blocks it is a download of
        // this file or a preview being switched.
        QTest::newRow("applying this") << ItemStatus{false, true, false, false} << StoreActivity{false, true, 0.0}
                                       << "Live Preview|eye.fill|1"
                                       << "Applying...|spinner|0";
        // The status is empty and the store busy: another wallpaper's download blocks Set
        // Wallpaper but shows no progress on this one's buttons.
        QTest::newRow("another wallpaper downloads")
            << ItemStatus{} << StoreActivity{false, true, 0.3} << "Live Preview|eye.fill|1"
            << "Set Wallpaper|display|0";
    }
    void actionButtons()
    {
        QFETCH(ItemStatus, status);
        QFETCH(StoreActivity, store);
        QFETCH(QString, preview);
        QFETCH(QString, apply);
        // Folds a button into one string to match the table. A spinner takes the symbol's place,
        // so a button with both is reported as "spinner".
        auto shown = [](const ButtonState &b) {
            return QStringList{b.text, b.spinner ? QStringLiteral("spinner") : b.symbol,
                               b.enabled ? QStringLiteral("1") : QStringLiteral("0")}
                .join('|');
        };
        QCOMPARE(shown(previewButton(status, store, true)), preview);
        QCOMPARE(shown(applyButton(status, store, true)), apply);
        // Chinese labels differ where the tables differ.
        if (status.isDownloading && store.downloadProgress >= 0.01) {
            QVERIFY(previewButton(status, store, false)
                        .text.startsWith(store.isSwitchingPreview ? "下载原画" : "桌面预览"));
            QVERIFY(
                applyButton(status, store, false).text.startsWith(store.isSwitchingPreview ? "设置为壁纸" : "下载中"));
        }
    }

    // The info line: a catalog photo is not called imported.
    void infoLines_data()
    {
        QTest::addColumn<WallpaperItem>("item");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        WallpaperItem imported = heroItem("imp", 1, 0, std::nullopt, 1);
        // The flag is what turns the text into the import's. The item's locationEn is still
        // "Iceland", yet the English row expects 本机, so an import shows its plain location in both
        // languages.
        imported.isLocalImport = true;
        imported.location = QStringLiteral("本机");
        QTest::newRow("solar") << heroItem("a", 6) << true << "sun.horizon.fill"
                               << "Iceland · 6-stage solar shifting all day";
        QTest::newRow("solar, Chinese") << heroItem("a", 6) << false << "sun.horizon.fill"
                                        << "冰岛 · 全天 6 时段随日升月落自动切换光影";
        QTest::newRow("light and dark") << heroItem("a", 2, 0, WallpaperMode::appearance) << true
                                        << "circle.lefthalf.filled"
                                        << "Iceland · Switches with the system's Light & Dark mode";
        QTest::newRow("catalog photo") << heroItem("a", 1, 0, WallpaperMode::staticPhoto) << true << "photo.fill"
                                       << "Iceland · Static photo, supports favorites & auto-rotation";
        QTest::newRow("catalog photo, Chinese")
            << heroItem("a", 1, 0, WallpaperMode::staticPhoto) << false << "photo.fill"
            << "冰岛 · 静态原图，支持收藏与自动轮换";
        QTest::newRow("import") << imported << true << "photo.fill"
                                << "本机 · Imported local wallpaper";
        QTest::newRow("import, Chinese") << imported << false << "photo.fill"
                                         << "本机 · 本地导入原图，支持收藏与自动轮换";
    }
    void infoLines()
    {
        QFETCH(WallpaperItem, item);
        QFETCH(bool, english);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        const InfoLine line = infoLine(item, english);
        QCOMPARE(line.symbol, symbol);
        QCOMPARE(line.text, text);
    }

    // The queue Q: the grid's wallpapers when they hold the item, else the
    // catalog and then the imports.
    void previewQueues_data()
    {
        // Lists are written as ids with spaces between them. The catalog is "a b c d" and the
        // imports are "i1 i2" in every row; only the item and the grid change.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("filtered");
        QTest::addColumn<QString>("queue");
        QTest::newRow("in the grid") << "b"
                                     << "b c"
                                     << "b c";
        // A grid without the item is not used at all, not even as a start: the queue is the full
        // catalog in its own order and then the imports, so the previewed item can be found in it.
        QTest::newRow("not in the grid") << "a"
                                         << "b c"
                                         << "a b c d i1 i2";
        QTest::newRow("an empty grid") << "i1"
                                       << ""
                                       << "a b c d i1 i2";
    }
    void previewQueues()
    {
        QFETCH(QString, item);
        QFETCH(QString, filtered);
        QFETCH(QString, queue);
        // SkipEmptyParts makes "" an empty list. Without it the empty grid would hold one
        // wallpaper with an empty id.
        const auto list = [](const QString &ids) { return heroItems(ids.split(' ', Qt::SkipEmptyParts)); };
        QCOMPARE(idsOf(previewQueue(item, list(filtered), list("a b c d"), list("i1 i2"))).join(' '), queue);
    }

    // The bar's confirm: off while any apply or download runs or the preview
    // changes picture.
    void previewBarConfirmButton_data()
    {
        QTest::addColumn<bool>("downloadingPreviewed");
        QTest::addColumn<StoreActivity>("store");
        QTest::addColumn<QString>("shown");
        QTest::newRow("idle") << false << StoreActivity{} << "Apply Wallpaper|checkmark.circle.fill|1";
        // Progress shows when the file being downloaded is the previewed one. The next rows have
        // the same busy store without that, and the button then keeps its own label and symbol but
        // is disabled.
        QTest::newRow("the previewed file downloads")
            << true << StoreActivity{false, true, 0.5} << "Downloading 50%|spinner|0";
        QTest::newRow("another download")
            << false << StoreActivity{false, true, 0.2} << "Apply Wallpaper|checkmark.circle.fill|0";
        QTest::newRow("another apply") << false << StoreActivity{false, true, 0.0}
                                       << "Apply Wallpaper|checkmark.circle.fill|0";
        // Here the store is not busy with an apply; the change of picture alone disables the
        // button, since a click at that moment could mean either picture.
        QTest::newRow("the preview changes picture")
            << false << StoreActivity{true, false, 0.0} << "Apply Wallpaper|checkmark.circle.fill|0";
    }
    void previewBarConfirmButton()
    {
        QFETCH(bool, downloadingPreviewed);
        QFETCH(StoreActivity, store);
        QFETCH(QString, shown);
        const ButtonState b = previewBarConfirm(downloadingPreviewed, store, true);
        QCOMPARE(QStringList({b.text, b.spinner ? "spinner" : b.symbol, b.enabled ? "1" : "0"}).join('|'), shown);
    }

    void previewBarTexts()
    {
        WallpaperItem lake = heroItem("a");
        QCOMPARE(previewBarTitle(lake, true), QString("Previewing: VOL 07 · Lake a"));
        QCOMPARE(previewBarTitle(lake, false), QString("正在桌面预览：VOL 07 · 湖 a"));
        // As an import the same wallpaper loses its VOL and its English title: the English bar
        // reads 湖 a although titleEn is set.
        lake.isLocalImport = true;
        QCOMPARE(previewBarTitle(lake, true), QString("Previewing: 湖 a"));
        QVERIFY(previewBarSubtitle(heroItem("a", 2, 0, WallpaperMode::appearance), true).startsWith("Native 4K Light"));
        // The subtitle goes by the mode here: without one it starts as the dynamic text, even
        // though this item states a single stage, a count that kindSizeText would call static.
        QVERIFY(previewBarSubtitle(heroItem("a", 1, 0, std::nullopt), true).startsWith("Native 4K dynamic"));
    }

    // The fraction is held between 0.04 and 1, so a small piece of the arc stays visible at 0. NaN
    // goes to the lower end and infinity to the upper; a plain pair of comparisons can let NaN
    // through.
    void ringFractions_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("shown");
        QTest::newRow("-1") << -1.0 << 0.04;
        QTest::newRow("0") << 0.0 << 0.04;
        QTest::newRow("0.5") << 0.5 << 0.5;
        QTest::newRow("1.3") << 1.3 << 1.0;
        QTest::newRow("NaN") << std::nan("") << 0.04;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 1.0;
    }
    void ringFractions()
    {
        QFETCH(double, progress);
        QFETCH(double, shown);
        QCOMPARE(ItemRules::ringFraction(progress), shown);
        // The ring's own read-only value, and the arc it animates to.
        // (QTRY_COMPARE waits on exact equality, which an animated double
        // may miss by a rounding step.)
        DownloadRingArt ring;
        // The ring is first brought to 0.3 and waited for, so that each row starts from the same
        // settled arc and has to move from there to its own value.
        ring.setProgress(0.3);
        QTRY_VERIFY(qFuzzyCompare(ring.drawnFraction(), 0.3));
        ring.setProgress(progress);
        // The shown value changes at once with the progress, while the drawn one follows by
        // animation and needs the wait. qFuzzyCompare is unfit for comparing with zero, but no
        // value here is below 0.04.
        QCOMPARE(ring.shownFraction(), shown);
        QTRY_VERIFY(qFuzzyCompare(ring.drawnFraction(), shown));
    }

    // --- The carousel over the gallery --------------------------------------------

    // Two stage steps, then the next featured wallpaper; passes while
    // hovered are not counted, so the step comes at the first tick after;
    // the last featured wraps to the first. A tick touches no list model.
    void carouselStepsThroughTheFeatured()
    {
        // No image cache is made, so there are no pictures to wait for and the carousel ticks as
        // soon as the gallery is open.
        HeroFixture f(heroItems({"s1", "s2", "s3"}), {"s1", "s2", "s3"});
        GalleryViewModel &gallery = f.open();
        HeroModel &hero = *gallery.hero();
        // The spies are set up after open(), so changes made while the models are first filled are
        // not counted. Their sum is compared with 0 after the ticks.
        QSignalSpy grid(gallery.grid(), &QAbstractItemModel::dataChanged);
        QSignalSpy rows(gallery.wallpapers(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(gallery.wallpapers(), &QAbstractItemModel::modelReset);
        QVERIFY(hero.carousel().isTicking());
        QCOMPARE(gallery.activeItemValue().id, QString("s1"));
        QVERIFY(hero.showsFeaturedBadge());
        const int start = gallery.previewStageIndex();

        // Two counted ticks, each a stage step modulo the three stages. The count of ticks then
        // stands at two, which the hover below must neither raise nor set back.
        f.scheduler.advance(HeroCarouselController::kTickMs);
        QCOMPARE(gallery.previewStageIndex(), (start + 1) % 3);
        f.scheduler.advance(HeroCarouselController::kTickMs);
        QCOMPARE(gallery.previewStageIndex(), (start + 2) % 3);
        hero.setIsHovered(true);
        // Four ticks' worth of time passes under the pointer. Were they counted, the first would
        // already bring s2; were the count set back, the tick after the hover would be a mere
        // stage step.
        f.scheduler.advance(4 * HeroCarouselController::kTickMs);
        QCOMPARE(gallery.previewStageIndex(), (start + 2) % 3);
        QCOMPARE(gallery.featuredIndex(), 0);
        hero.setIsHovered(false);
        f.scheduler.advance(HeroCarouselController::kTickMs);
        QCOMPARE(gallery.featuredIndex(), 1);
        QCOMPARE(gallery.activeItemValue().id, QString("s2"));
        QCOMPARE(gallery.previewStageIndex(), 1); // s2's hero stage
        QCOMPARE(hero.carousel().key(), QString("s2_true"));

        // Six ticks are two rounds of three: s2 to s3, then s3 wraps to s1 with featured index 0.
        f.scheduler.advance(6 * HeroCarouselController::kTickMs);
        QCOMPARE(gallery.activeItemValue().id, QString("s1"));
        QCOMPARE(gallery.featuredIndex(), 0);
        QCOMPARE(grid.size() + rows.size() + reset.size(), 0);

        // The window goes: nothing ticks on.
        f.gallery.reset();
        f.scheduler.advance(10 * HeroCarouselController::kTickMs);
    }

    // One featured wallpaper: no arrows, no featured step, the stages cycle.
    void oneFeaturedCyclesItsStages()
    {
        HeroFixture f(heroItems({"s1", "s2"}), {"s2"});
        GalleryViewModel &gallery = f.open();
        HeroModel &hero = *gallery.hero();
        // The pointer is put on the hero first, so that it is the single featured wallpaper, and
        // not a missing hover, that hides the arrows. It is taken off again below because a hover
        // stops the ticks.
        hero.setIsHovered(true);
        QVERIFY(!hero.showsArrows());
        QCOMPARE(hero.dots(), HeroDots::Stages);
        hero.setIsHovered(false);
        QCOMPARE(gallery.activeItemValue().id, QString("s2"));
        const int start = gallery.previewStageIndex();
        // Four ticks go past the third, the one that would otherwise bring the next featured
        // wallpaper. Here it is a stage step as well: start + 3 is the start again, and the fourth
        // moves on from there.
        for (int tick = 1; tick <= 4; ++tick) {
            f.scheduler.advance(HeroCarouselController::kTickMs);
            QCOMPARE(gallery.previewStageIndex(), (start + tick) % 3);
        }
        QCOMPARE(gallery.activeItemValue().id, QString("s2"));
        hero.stepFeatured(1);
        QCOMPARE(gallery.featuredIndex(), 0);
    }

    // The first wallpaper's prefetch ends after the hero moved on: only the
    // new run ticks (one stage step per tick).
    void lateStalePrefetchChangesNothing()
    {
        CaptureServer pictures;
        // Each picture is answered with a 404. A prefetch that fails ends like one that succeeds,
        // so the slide show must start without a single picture.
        pictures.setDefaultReply({404, "no"});
        QList<WallpaperItem> wallpapers = heroItems({"s1", "s2"});
        for (WallpaperItem &w : wallpapers) {
            // Each stage gets an address of its own. Two wallpapers of three stages make the six
            // requests that the test waits for below; equal addresses could be answered from the
            // cache and never reach that number.
            for (WallpaperStage &stage : w.stages)
                stage.previewURL = pictures.url("/" + w.id + QString::number(stage.index)).toString();
        }
        HeroFixture f(wallpapers, {"s1", "s2"});
        // Set before open(), because the gallery takes the pointer to the cache when its services
        // are put together.
        f.images = std::make_unique<DiskImageCache>(f.home.filePath("images"));
        GalleryViewModel &gallery = f.open();
        HeroModel &hero = *gallery.hero();
        // A new run of the carousel raises the generation. The first run's prefetch belongs to the
        // old number, which is how its late end can be told from the current one's.
        const quint64 first = hero.carousel().generation();
        gallery.selectWallpaper("s2", 0);
        QVERIFY(hero.carousel().generation() > first);
        QTRY_VERIFY_WITH_TIMEOUT(hero.carousel().isTicking(), 20000);
        // Both prefetches answered (the second one's three stages after the
        // first one's).
        QTRY_COMPARE_WITH_TIMEOUT(pictures.requests.size(), 6, 20000);
        // The server has seen the last request, but its answer may still be on the way to the
        // client. These 50 ms let the event loop deliver it, so that a stale run would have its
        // chance to start ticking.
        QTest::qWait(50);
        QCOMPARE(gallery.previewStageIndex(), 0);
        // With two runs ticking, the stage would move by two per tick. The steps also go past the
        // third tick, and s2 still stays: a wallpaper chosen by hand has the carousel off.
        for (int step = 1; step <= 5; ++step) {
            f.scheduler.advance(HeroCarouselController::kTickMs);
            QCOMPARE(gallery.previewStageIndex(), step % 3);
        }
        QCOMPARE(gallery.activeItemValue().id, QString("s2"));
    }

    // A picture host that never answers: each prefetch gives up after its
    // cap, and the slide show starts.
    void stalledPrefetchIsCapped()
    {
        CaptureServer pictures;
        // The request is accepted and then left hanging, so neither a reply nor an error ends the
        // prefetch. Only the cap on the fake scheduler can.
        pictures.setDefaultReply({200, {}, CannedReply::Mode::stall});
        QList<WallpaperItem> wallpapers = heroItems({"s1", "s2"});
        for (WallpaperItem &w : wallpapers)
            w.stages[0].previewURL = pictures.url("/" + w.id).toString();
        HeroFixture f(wallpapers, {"s1", "s2"});
        f.images = std::make_unique<DiskImageCache>(f.home.filePath("images"));
        GalleryViewModel &gallery = f.open();
        HeroModel &hero = *gallery.hero();
        // Waits until a request has reached the host. Moving the fake time before that would not
        // show a prefetch in progress being held.
        QTRY_VERIFY(!pictures.requests.isEmpty());
        const int start = gallery.previewStageIndex();
        // One millisecond short of the cap: nothing ticks and the stage has not moved.
        f.scheduler.advance(HeroCarouselController::kPrefetchCapMs - 1);
        QVERIFY(!hero.carousel().isTicking());
        QCOMPARE(gallery.previewStageIndex(), start);
        // The stages' cap, then the look-ahead's (it waits as well). The
        // gallery's own start-up may restart the run once, which moves the
        // caps on; a give-up goes on through the event loop.
        qint64 waited = HeroCarouselController::kPrefetchCapMs - 1;
        // The bound of four caps makes a slide show that never starts fail at the check below
        // instead of looping on. processEvents is needed in each round, as advancing the fake time
        // does not run the event loop.
        while (!hero.carousel().isTicking() && waited < 4 * HeroCarouselController::kPrefetchCapMs) {
            f.scheduler.advance(500);
            waited += 500;
            QCoreApplication::processEvents();
        }
        QVERIFY(hero.carousel().isTicking());
        // The time spent waiting must not be made up for: the stage is still the first one, and
        // the first step comes one full tick after the start.
        QCOMPARE(gallery.previewStageIndex(), start);
        f.scheduler.advance(HeroCarouselController::kTickMs);
        QCOMPARE(gallery.previewStageIndex(), (start + 1) % 3);
    }

    // --- The view model over the store -------------------------------------------

    // The display menu lists both displays; an entry whose display went
    // away does nothing, one still there applies to it alone.
    void displayEntries()
    {
        HeroFixture f(heroItems({"s1", "s2"}), {"s1", "s2"}, 2);
        GalleryViewModel &gallery = f.open();
        HeroModel &hero = *gallery.hero();
        QVERIFY(hero.showsDisplayMenu());
        // A copy of the entries, taken while both displays are there. It plays the part of an open
        // menu, so target(1) can still be handed over after its display is gone.
        const QVariantList entries = hero.displayEntries();
        QCOMPARE(entries.size(), 2);
        const auto target = [&](int i) { return entries[i].toMap().value("target").value<DisplayTarget>(); };
        QCOMPARE(entries[1].toMap().value("text").toString(), "Only on " + target(1).name);

        // The fake's count and the store's knowledge of it are separate; refreshConnectedScreens()
        // makes the store look again.
        f.displays.setCount(1);
        f.store->refreshConnectedScreens();
        QVERIFY(!hero.showsDisplayMenu());
        hero.applyToDisplay(target(1));
        // Checked at once and again after 20 ms of events: an apply must neither start directly
        // nor be queued for later.
        QVERIFY(!f.store->applyingWallpaperID());
        QTest::qWait(20);
        QVERIFY(f.applySources().isEmpty());

        hero.applyToDisplay(target(0));
        QTRY_COMPARE_WITH_TIMEOUT(f.applySources(), QStringList{"gallery_single_display"}, 20000);
        // The event can be seen while the apply is still running. The active wallpaper is read
        // after the store has no apply under way any more.
        QTRY_VERIFY_WITH_TIMEOUT(!f.store->applyingWallpaperID(), 20000);
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("s1"));
    }

    // Chips and stage dots go by position, whatever the stages' own index
    // values; a chip shows the stage at its position.
    void chipsAndDotsByPosition()
    {
        WallpaperItem pair = heroItem("pair", 2, 0, WallpaperMode::appearance);
        // The indexes 5 and 9 lie outside the positions 0 and 1. A chip or label found by a
        // stage's own index would miss or pick the wrong one, which the default indexes could not
        // show.
        pair.stages[0].index = 5;
        pair.stages[1].index = 9;
        WallpaperItem solar = heroItem("solar", 3, 0);
        solar.stages[0].index = 4;
        solar.stages[1].index = 7;
        solar.stages[2].index = 8;
        HeroFixture f({pair, solar}, {"pair", "solar"});
        GalleryViewModel &gallery = f.open();
        HeroModel &hero = *gallery.hero();
        // Reads the chips anew at each call, since the list is built from the current stage; the
        // flags stand in the order of the chips.
        auto selectedChips = [&] {
            QList<bool> selected;
            for (const QVariant &chip : hero.chips())
                selected.append(chip.toMap().value("selected").toBool());
            return selected;
        };

        gallery.selectWallpaper("pair", 0);
        QCOMPARE(selectedChips(), QList<bool>({true, false}));
        // The light and dark pair is steered by its chips and has no dots. The solar wallpaper
        // below is the reverse: three stage dots and no chips.
        QCOMPARE(hero.dots(), HeroDots::None);
        hero.showStage(1);
        QCOMPARE(gallery.previewStageIndex(), 1);
        QCOMPARE(selectedChips(), QList<bool>({false, true}));
        QCOMPARE(hero.stageLabel(), WallpaperLocalization::stageLabelEn(pair.stages[1]));

        gallery.selectWallpaper("solar", 2);
        QCOMPARE(hero.dots(), HeroDots::Stages);
        QCOMPARE(hero.dotCount(), 3);
        QCOMPARE(hero.currentDot(), 2);
        QVERIFY(hero.chips().isEmpty());
    }

    // --- The window offscreen ------------------------------------------------------

    // Set Wallpaper applies with the source "gallery"; the right arrow shown
    // on hover moves the carousel; the preview bar's confirm keeps the
    // previewed wallpaper and dismisses the floating panel.
    void windowDrivesTheHero()
    {
        // The one controller serves both as the store's preview panel and as the gallery's
        // overlay. It is shared by the process and outlives this test, so the test has to end with
        // the panel gone and the keys no longer filtered.
        PreviewOverlayController &overlay = PreviewOverlayController::shared();
        HeroFixture f(heroItems({"s1", "s2", "s3"}), {"s1", "s2", "s3"}, 1, &overlay);
        // Built by hand and not with HeroWindow, because this test also registers the preview
        // window and hands the overlay to the gallery. The engine and the controller come after
        // the fixture, so they are gone before the services their models use.
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&]() -> QObject * { return new GalleryViewModel(f.services(&windows, &overlay)); });
        windows.addWindow(WindowController::previewID, QUrl("qrc:/Qiro/Preview/PreviewPanelWindow.qml"),
                          [&]() -> QObject * { return new PreviewPanelModel(overlay, f.store.get(), *f.l10n); });
        QQuickWindow *window = windows.present(WindowController::galleryID);
        QVERIFY(window);
        window->resize(1200, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *gallery = qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID));
        QVERIFY(gallery);
        auto find = [window](const char *name) { return itemNamed(window->contentItem(), name); };
        auto centre = [](QQuickItem *item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        QTRY_VERIFY(find("heroApply"));
        QCOMPARE(gallery->activeItemValue().id, QString("s1"));
        const QString grabs = qEnvironmentVariable("QIRO_HERO_GRABS");

        // Hovering shows the arrows; the right one moves on.
        QQuickItem *card = find("heroCard");
        QTest::mouseMove(window, centre(card));
        // The hover arrives through the window's events, so it is waited for. The arrow must be
        // visible before it is clicked, as the click goes to a point in the window and not to the
        // item itself.
        QTRY_VERIFY(gallery->hero()->showsArrows());
        QQuickItem *right = find("heroRight");
        QVERIFY(right);
        QTRY_VERIFY(right->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(right));
        QCOMPARE(gallery->featuredIndex(), 1);
        QCOMPARE(gallery->activeItemValue().id, QString("s2"));

        QTest::mouseClick(window, Qt::LeftButton, {}, centre(find("heroApply")));
        QTRY_COMPARE_WITH_TIMEOUT(f.applySources(), QStringList{"gallery"}, 20000);
        // The preview below starts from a store at rest; with the apply still running the buttons
        // would be in other states.
        QTRY_VERIFY_WITH_TIMEOUT(!f.store->applyingWallpaperID(), 20000);
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("s2"));
        // Its file is in the cache now: the card shows the file's frame.
        QTRY_COMPARE(gallery->hero()->localHEICURL(),
                     QUrl::fromLocalFile(f.store->localHEICURL(gallery->activeItemValue())));
        QCOMPARE(find("heroPicture")->property("localHEICURL").toUrl(), gallery->hero()->localHEICURL());

        // A preview from the hero: the panel comes up in place of the
        // gallery; back in the gallery, the bar's confirm keeps it.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(find("heroPreview")));
        QTRY_VERIFY_WITH_TIMEOUT(f.store->isPreviewing(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(overlay.panel() && overlay.filtersKeys(), 20000);
        // The preview hid the gallery when the panel came up, so it is shown again by hand to
        // reach the bar's confirm.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *confirm = find("previewBarConfirm");
        QTRY_VERIFY(confirm->isVisible() && confirm->isEnabled());
        // The bar has slid in.
        QQuickItem *slot = find("previewBarSlot");
        // Presence runs to 1 while the bar slides in. Until then the button is still moving, and a
        // click aimed at its centre could miss it.
        QTRY_VERIFY(qAbs(slot->property("presence").toDouble() - 1) < 0.001);
        if (!grabs.isEmpty())
            window->grabWindow().save(grabs + "/preview-bar.png");
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(confirm));
        QTRY_VERIFY_WITH_TIMEOUT(!f.store->isPreviewing(), 20000);
        // The bar leaves with its texts.
        QCOMPARE(find("previewBarTitle")->property("text").toString(), QString("Previewing: VOL 07 · Lake s2"));
        QVERIFY(slot->isVisible());
        // The kept wallpaper's apply settles on the store's timers.
        QVERIFY(QTest::qWaitFor(
            [&] {
            // The fake time is advanced inside the condition, 50 ms at each poll, because the
            // store's timers do not run by waiting alone. The number of rounds need not be known,
            // and 20 seconds of real time end the wait.
            f.scheduler.advance(50);
            return !overlay.panel();
            },
            20000));
        QVERIFY(!overlay.filtersKeys());
        // The confirm sends its own event with the source "preview" after the earlier "gallery"
        // one, so the full list also shows that it was sent once.
        QTRY_COMPARE_WITH_TIMEOUT(f.applySources(), QStringList({"gallery", "preview"}), 20000);
    }

    // Resting the pointer on the action bar holds the slide show as the
    // picture does (without the picture's arrows): a click on Set Wallpaper
    // takes the wallpaper that was aimed at.
    void actionBarHoverHoldsTheSlideShow()
    {
        HeroFixture f(heroItems({"s1", "s2", "s3"}), {"s1", "s2", "s3"});
        HeroWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        QTRY_VERIFY(w.find("heroApply"));
        HeroModel &hero = *w.gallery->hero();
        QVERIFY(hero.carousel().isTicking());

        QTest::mouseMove(w.window, HeroWindow::centre(w.find("heroApply")));
        QTRY_VERIFY(hero.isActionBarHovered());
        QVERIFY(!hero.showsArrows());
        const int stage = w.gallery->previewStageIndex();
        // Six ticks without the hold would be two featured steps and lead from s1 to s3. Stage and
        // wallpaper are both unchanged, so the click after it applies s1.
        f.scheduler.advance(6 * HeroCarouselController::kTickMs);
        QCOMPARE(w.gallery->previewStageIndex(), stage);
        QCOMPARE(w.gallery->activeItemValue().id, QString("s1"));
        QTest::mouseClick(w.window, Qt::LeftButton, {}, HeroWindow::centre(w.find("heroApply")));
        QTRY_COMPARE_WITH_TIMEOUT(f.applySources(), QStringList{"gallery"}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.store->applyingWallpaperID(), 20000);
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("s1"));

        // Off the bar (onto the toolbar), the slide show goes on.
        QTest::mouseMove(w.window, QPoint(w.window->width() / 2, 10));
        QTRY_VERIFY(!hero.isActionBarHovered());
        QTRY_VERIFY(hero.carousel().isTicking());
        // No tick was counted while the pointer rested on the bar, so the next one is the first
        // and moves a stage, not the featured wallpaper.
        const int before = w.gallery->previewStageIndex();
        f.scheduler.advance(HeroCarouselController::kTickMs);
        QCOMPARE(w.gallery->previewStageIndex(), (before + 1) % 3);
    }

    // The display menu keeps its entries while the hero moves on: a click
    // pressed before the hero changed and released after it still applies;
    // a change of the displays makes the entries anew.
    void displayMenuClickSpansAHeroChange()
    {
        HeroFixture f(heroItems({"s1", "s2", "s3"}), {"s1", "s2", "s3"}, 2);
        HeroWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        QTRY_VERIFY(w.find("heroDisplays"));
        QQuickItem *button = w.find("heroDisplays");
        QTRY_VERIFY(button->isVisible());
        // The menu is made by the first click.
        QTest::mouseClick(w.window, Qt::LeftButton, {}, HeroWindow::centre(button));
        // Looked up among the window's QObject children and not with find(), which walks the
        // visible items below the content item.
        auto *menu = w.window->findChild<QObject *>("heroDisplayMenu");
        QVERIFY(menu);
        auto entryAt = [menu](int index) {
            QQuickItem *item = nullptr;
            // The menu's itemAt is reached through the meta-object because the menu is a QML type
            // here. The item stays null if the call fails, which the check on the entry catches.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            return item;
        };
        QCOMPARE(menu->property("count").toInt(), 4); // all, the separator, two displays
        QTRY_VERIFY(menu->property("opened").toBool());
        // Index 3 is the second display, after the entry for all, the separator and the first
        // display. The QPointer turns null if the menu destroys the entry, so a rebuilt menu is
        // noticed below and does not leave a dangling pointer.
        QPointer<QQuickItem> entry = entryAt(3);
        QVERIFY(entry);
        QCOMPARE(entry->objectName(), QString("displayEntry"));
        // The open menu holds the slide show as well.
        QVERIFY(w.gallery->hero()->isActionBarHovered());

        // The point is taken once and used for press and release, since both have to land on the
        // same entry to make a click.
        const QPoint at = HeroWindow::centre(entry);
        QTest::mousePress(w.window, Qt::LeftButton, {}, at);
        w.gallery->hero()->stepFeatured(1);
        QCOMPARE(w.gallery->activeItemValue().id, QString("s2"));
        // The carousel is on again after the step, and three ticks would move it to s3. The open
        // menu holds it, so the hero is still s2 when the button is released.
        f.scheduler.advance(3 * HeroCarouselController::kTickMs);
        QCOMPARE(entryAt(3), entry.data());
        QTest::mouseRelease(w.window, Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(f.applySources(), QStringList{"gallery_single_display"}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.store->applyingWallpaperID(), 20000);
        // The wallpaper applied is the one in the hero at the release, s2, not s1 from the time of
        // the press.
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("s2"));

        // A third display: one entry more.
        f.displays.setCount(3);
        f.store->refreshConnectedScreens();
        // All, the separator and three displays make five. It is waited for because the menu is
        // still alive and follows the change on its own.
        QTRY_COMPARE(menu->property("count").toInt(), 5);
    }

    // A 100 KB title, vol and stage label (with line breaks) stay on one
    // line each inside the card.
    void longTextsStayInsideTheCard()
    {
        WallpaperItem huge = heroItem("huge");
        // 50,000 + 1 + 50,000 characters. The line break matters as much as the length: it starts
        // a second line even where a text is not wrapped.
        const QString block = QString(50'000, QLatin1Char('W')) + QLatin1Char('\n') + QString(50'000, QLatin1Char('M'));
        huge.titleEn = block;
        huge.vol = block;
        for (WallpaperStage &stage : huge.stages)
            stage.labelEn = block;
        HeroFixture f({huge}, {"huge"});
        HeroWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        QTRY_VERIFY(w.find("heroTitle"));
        QQuickItem *card = w.find("heroCard");
        // The card and its texts are both mapped to the scene, so the comparison holds however
        // deep a text is nested in the card.
        const QRectF inside = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        for (const char *name : {"heroTitle", "heroVol", "heroStageLabel", "heroKindSize", "heroBadges"}) {
            QQuickItem *text = w.find(name);
            QVERIFY2(text, name);
            const QRectF shown = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(inside.contains(shown), name);
            // The badges are only checked for their place. The others are texts, and their
            // lineCount tells whether the line break was kept from starting a second line.
            if (qstrcmp(name, "heroBadges") != 0)
                QVERIFY2(text->property("lineCount").toInt() <= 1, name);
        }
    }

    // --- Pictures to look at ----------------------------------------------------------

    // With QIRO_HERO_GRABS set to a folder: the gallery over the demo
    // catalog with two displays, the lighthouse selected, then its display
    // menu open. Skipped otherwise.
    void grabsToLookAt()
    {
        const QString grabs = qEnvironmentVariable("QIRO_HERO_GRABS");
        if (grabs.isEmpty())
            return; // pictures only on request
        QFile file(builtInCatalogPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Result<WallpaperCatalog> demo = WallpaperCoding::decodeCatalog(file.readAll());
        QVERIFY(demo.ok());
        // A catalog without a featured list becomes one with an empty list. ownFiles is false, so
        // the demo wallpapers keep their own HEIC addresses and no test files are written.
        HeroFixture f(demo.value().wallpapers, demo.value().featuredIDs.value_or(QStringList()), 2, nullptr, false);
        f.images = std::make_unique<DiskImageCache>(f.home.filePath("images"));
        // Set on the fixture's localization before the window is made, so the pictures show one
        // language from the start.
        if (qEnvironmentVariable("QIRO_HERO_LANGUAGE") == QLatin1String("zh"))
            f.l10n->setLanguage(AppLanguage::zh);
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&]() -> QObject * { return new GalleryViewModel(f.services(&windows)); });
        QQuickWindow *window = windows.present(WindowController::galleryID);
        window->resize(1200, 820);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *gallery = qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID));
        gallery->selectWallpaper("qiro-demo-lighthouse-coast");
        // Real time for the pictures to load and the animations to settle. The fake scheduler
        // stands still meanwhile, so the slide show does not move on before the grab.
        QTest::qWait(1500);
        QVERIFY(window->grabWindow().save(grabs + "/lighthouse.png"));
        QQuickItem *displays = window->findChild<QQuickItem *>("heroDisplays");
        QVERIFY(displays && displays->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, {},
                          displays->mapToScene(QPointF(displays->width() / 2, displays->height() / 2)).toPoint());
        QTest::qWait(400);
        QVERIFY(window->grabWindow().save(grabs + "/display-menu.png"));
    }

    // With QIRO_HERO_GRABS: download rings at 0, 0.5 and 1 (run with
    // QT_SCALE_FACTOR=4 to see their edges).
    void ringGrabs()
    {
        const QString grabs = qEnvironmentVariable("QIRO_HERO_GRABS");
        if (grabs.isEmpty())
            return; // pictures only on request
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        QQmlComponent component(&engine);
        // The rings are loaded as QML, the way the application uses them, and not painted
        // directly. The one at progress 0 shows the small arc of the lower end, 0.04.
        component.setData("import QtQuick\nimport Qiro.Components\n"
                          "Window { width: 120; height: 40; visible: true; color: '#2a3340'\n"
                          "  Row { x: 8; y: 8; spacing: 16\n"
                          "    CircularDownloadRing { progress: 0 }\n"
                          "    CircularDownloadRing { progress: 0.5 }\n"
                          "    CircularDownloadRing { progress: 1 } } }",
                          QUrl());
        // Declared after the engine, so the window is destroyed before it. create() returns null
        // when the text does not load, and the check below then prints the component's error.
        std::unique_ptr<QObject> made(component.create());
        auto *window = qobject_cast<QQuickWindow *>(made.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The arcs are animated to their values; a grab taken at once could show them half way.
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(grabs + "/rings.png"));
    }
};

QTEST_MAIN(TestHero)
#include "tst_hero.moc"
