// The gallery section and grid: its rules over plain values (content and
// import tile, chips, a card's status and texts, the context menu, the
// selection when an import goes), the cards' hover controller on a fake
// scheduler, the view model's cells and card actions on real services in a
// temporary home, and the window's grid offscreen.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "models/WallpaperLocalization.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "support/StoreDoubles.h"
#include "support/StoreTestAccess.h"
#include "support/TempHome.h"
#include "support/ViewServices.h"
#include "views/ViewModules.h"
#include "views/components/WindowController.h"
#include "views/gallery/CardHoverController.h"
#include "views/gallery/CardShadow.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/gallery/GridRules.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QJsonDocument>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>
#include <memory>

QIRO_IMPORT_VIEW_MODULES

using namespace GridRules;

namespace {

const QDateTime kGridStart(QDate(2025, 4, 2), QTime(9, 0), QTimeZone::utc());

// A wallpaper: "solar" (3 stages), "pair" (light and dark), "static", "one"
// (solar mode, one stage), "import".
WallpaperItem gridItem(const QString &id, const QString &kind = QStringLiteral("solar"))
{
    WallpaperItem w;
    w.id = id;
    w.vol = QStringLiteral("VOL");
    w.title = QStringLiteral("标题 ") + id;
    w.titleEn = QStringLiteral("Title ") + id;
    w.location = QStringLiteral("某地");
    w.locationEn = QStringLiteral("Somewhere");
    w.thumbURL = QStringLiteral("thumbs/") + id + QStringLiteral(".jpg");
    w.fileSizeBytes = 47'500'000;
    const QStringList times{"06:10", "12:00", "19:40"};
    for (int i = 0; i < 3; ++i)
        w.stages.append(WallpaperStage{i, times[i], 6.0 + i, QStringLiteral("晨光"), QString(), std::nullopt,
                                       std::nullopt, QStringLiteral("previews/%1-%2.jpg").arg(id).arg(i)});
    w.stageCount = 3;
    w.mode = WallpaperMode::solar;
    if (kind == QLatin1String("pair")) {
        w.mode = WallpaperMode::appearance;
        w.stageCount = 2;
        w.stages.resize(2);
    } else if (kind == QLatin1String("static")) {
        w.mode = WallpaperMode::staticPhoto;
        w.stageCount = 1;
        w.stages.resize(1);
    } else if (kind == QLatin1String("one")) {
        w.stageCount = 1;
        w.stages.resize(1);
    } else if (kind == QLatin1String("import")) {
        w.mode.reset();
        w.isLocalImport = true;
        w.stageCount = 1;
        w.stages.resize(1);
    }
    return w;
}

QList<WallpaperItem> gridItems(const QString &words)
{
    QList<WallpaperItem> list;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        list.append(colon < 0 ? gridItem(word) : gridItem(word.left(colon), word.mid(colon + 1)));
    }
    return list;
}

QStringList cellIDs(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        if (at.data(GridCellsModel::IsBlankCellRole).toBool())
            continue;
        ids.append(at.data(GridCellsModel::IsImportTileRole).toBool() ? QStringLiteral("+")
                                                                      : at.data(WallpaperListModel::IDRole).toString());
    }
    return ids;
}

// The services of one test in a temporary home: a catalog read from a file
// of the test, a store with the test doubles (`displays` fake displays), an
// update controller with fakes, its own language service, an analytics
// client that sends nothing; the gallery's hover timers on the fake
// scheduler.
struct GridFixture : ViewServices
{
    explicit GridFixture(const WallpaperCatalog &document, int displayCount = 1)
        : ViewServices(kGridStart, document, displayCount)
    {}

    static WallpaperCatalog document(const QString &words) { return catalogOf(gridItems(words)); }

    GalleryViewModel::Services services(WindowController *windows = nullptr)
    {
        return {*catalog, *store, *updates, *l10n, *analytics, windows, nullptr, false};
    }

    // The gallery with its hover on the fake scheduler and a prefetch that
    // ends at once.
    GalleryViewModel *open(WindowController *windows = nullptr)
    {
        return new GalleryViewModel(services(windows), {&scheduler, [](QStringList) -> QCoro::Task<> { co_return; }});
    }

    QUrl picture(const QString &name)
    {
        const QString path = home.filePath(QStringLiteral("pictures/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path, "PNG");
        return QUrl::fromLocalFile(path);
    }

    QList<WallpaperItem> importPictures(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(picture(name));
        return QCoro::waitFor(store->importLocalImages(urls, false));
    }
};

// The gallery window of a fixture, made offscreen by a window controller.
struct Window
{
    QQmlEngine engine;
    std::unique_ptr<WindowController> windows;
    QQuickWindow *window = nullptr;
    GalleryViewModel *gallery = nullptr;
    bool exposed = false;

    explicit Window(GridFixture &f)
    {
        engine.addImportPath(viewModulesImportPath);
        windows = std::make_unique<WindowController>(engine);
        windows->addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                           [&f, this]() -> QObject * { return f.open(windows.get()); });
        window = windows->present(WindowController::galleryID);
        gallery = qobject_cast<GalleryViewModel *>(windows->model(WindowController::galleryID));
        exposed = window && QTest::qWaitForWindowExposed(window);
    }

    QQuickItem *find(const char *name) const { return window->findChild<QQuickItem *>(name); }
    // An item under `root` by its items (delegates have no QObject parent).
    static QQuickItem *findItem(QQuickItem *root, const char *name)
    {
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == QLatin1String(name))
                return child;
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }

    // The delegate of a grid cell (none while it is not made).
    QQuickItem *cell(int index) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(find("grid"), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }

    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- The rules ------------------------------------------------------------

    // Columns by window width, and what the section shows under its chips:
    // an empty list shows its tab's panel, a grid ends with the import tile
    // except on the classic tab.
    void columnsAndContent_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1039") << 1039.0 << 3;
        QTest::newRow("1040") << 1040.0 << 4;
        QTest::newRow("1359") << 1359.0 << 4;
        QTest::newRow("1360") << 1360.0 << 5;
    }
    void columnsAndContent()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(GalleryRules::columns(width), columns);
    }

    void sectionContent_data()
    {
        QTest::addColumn<GalleryFilter>("filter");
        QTest::addColumn<bool>("isEmpty");
        QTest::addColumn<SectionContent>("content");
        QTest::addColumn<bool>("tile");
        QTest::newRow("imported, empty") << GalleryFilter::imported << true << SectionContent::importedPanel << false;
        QTest::newRow("imported") << GalleryFilter::imported << false << SectionContent::grid << true;
        QTest::newRow("favourites, empty")
            << GalleryFilter::favorites << true << SectionContent::favoritesPanel << false;
        QTest::newRow("solar, empty") << GalleryFilter::solar << true << SectionContent::noMatchPanel << false;
        QTest::newRow("cached, empty") << GalleryFilter::cached << true << SectionContent::noMatchPanel << false;
        QTest::newRow("classic") << GalleryFilter::classic << false << SectionContent::grid << false;
        QTest::newRow("solar") << GalleryFilter::solar << false << SectionContent::grid << true;
    }
    void sectionContent()
    {
        QFETCH(GalleryFilter, filter);
        QFETCH(bool, isEmpty);
        QFETCH(SectionContent, content);
        QFETCH(bool, tile);
        QCOMPARE(GridRules::sectionContent(filter, isEmpty), content);
        QCOMPARE(hasImportTile(filter, isEmpty), tile);
    }

    // The chips of a tab: "all" always, the others only with wallpapers.
    void chipRows()
    {
        GalleryRules::Lists lists;
        lists.regionCounts = {5, 0, 3, 0, 2, 0, 0};
        lists.seriesCounts = {0, 0, 0, 0};
        auto labels = [&lists](GalleryFilter filter) {
            QStringList shown;
            for (const Chip &chip : chips(filter, lists, true))
                shown.append(chip.showsCount ? QStringLiteral("%1 %2").arg(chip.label).arg(chip.count) : chip.label);
            return shown;
        };
        QCOMPARE(labels(GalleryFilter::favorites), QStringList({"All Regions", "Japan 3", "Europe 2"}));
        QCOMPARE(labels(GalleryFilter::classic), QStringList({"All Classic"}));
        QCOMPARE(labels(GalleryFilter::imported), QStringList());
    }

    // The status element, first that applies.
    void cardStatus_data()
    {
        QTest::addColumn<QString>("flags"); // d a p c (current) k (cached)
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<CardStatus>("status");
        QTest::newRow("all") << "d a p c" << true << CardStatus::downloading;
        QTest::newRow("applying, previewing") << "a p c" << true << CardStatus::applying;
        QTest::newRow("previewing, current") << "p c" << false << CardStatus::previewing;
        QTest::newRow("current") << "c" << true << CardStatus::current;
        QTest::newRow("not cached, hovered") << "" << true << CardStatus::downloadButton;
        QTest::newRow("not cached") << "" << false << CardStatus::none;
        QTest::newRow("cached, hovered") << "k" << true << CardStatus::none;
    }
    void cardStatus()
    {
        QFETCH(QString, flags);
        QFETCH(bool, hovered);
        QFETCH(CardStatus, status);
        const QStringList set = flags.split(QLatin1Char(' '));
        const CardFlags card{set.contains("c"), set.contains("p"), set.contains("k"), set.contains("d"),
                             set.contains("a")};
        QCOMPARE(GridRules::cardStatus(card, hovered), status);
    }

    // The hovered stage's chip, the summary and the Apply text; a progress
    // that is not a number shows 0 %.
    void cardTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("english");
        QTest::addColumn<StageIcon>("icon");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("summary");
        QTest::newRow("solar") << "solar" << 2 << true << StageIcon::dot << "19:40 %L"
                               << "Somewhere · 3 stages";
        QTest::newRow("solar zh") << "solar" << 0 << false << StageIcon::dot << "06:10 晨光"
                                  << "某地 · 3时段";
        QTest::newRow("pair light") << "pair" << 0 << true << StageIcon::sun << "%L"
                                    << "Somewhere · Light & Dark";
        QTest::newRow("pair dark zh") << "pair" << 1 << false << StageIcon::moon << "晨光"
                                      << "某地 · 浅/深双色";
        QTest::newRow("static") << "static" << 0 << true << StageIcon::none << ""
                                << "Somewhere";
        QTest::newRow("out of range") << "solar" << 3 << true << StageIcon::none << ""
                                      << "Somewhere · 3 stages";
    }
    void cardTexts()
    {
        QFETCH(QString, kind);
        QFETCH(int, stage);
        QFETCH(bool, english);
        QFETCH(StageIcon, icon);
        QFETCH(QString, chip);
        QFETCH(QString, summary);
        const WallpaperItem item = gridItem("w", kind);
        const StageChip shown = stageChip(item, stage, english);
        QCOMPARE(shown.icon, icon);
        // "%L": the stage's English label.
        if (icon != StageIcon::none)
            chip.replace(QStringLiteral("%L"), WallpaperLocalization::stageLabelEn(item.stages[stage]));
        QCOMPARE(shown.text, chip);
        QCOMPARE(stageSummary(item, english), summary);
        QCOMPARE(pictureURL(item, true, stage),
                 stage < item.stages.size() ? item.stages[stage].previewURL : item.thumbURL);
        QCOMPARE(pictureURL(item, false, 0), item.thumbURL);
    }

    void applyTexts()
    {
        QCOMPARE(applyText(true, true, 0.379, true), QString("37%"));
        QCOMPARE(applyText(true, false, std::numeric_limits<double>::quiet_NaN(), true), QString("0%"));
        QCOMPARE(applyText(false, true, 0, false), QString("切换中"));
        QCOMPARE(applyText(false, false, 0, true), QString("Apply"));
        QCOMPARE(downloadHelp(47'500'000, true), QString("Download full-res wallpaper to cache (45.3 MB)"));
    }

    // The context menu: the display entries only with two displays, and
    // disabled while the store switches; the remove entry for imports.
    void menuEntries_data()
    {
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<int>("displays");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("shown"); // f (enabled displays) x (disabled displays) r
        QTest::newRow("one display") << false << 1 << false << false << "";
        QTest::newRow("two displays") << true << 2 << false << false << "f";
        QTest::newRow("two displays, busy") << false << 2 << true << false << "x";
        QTest::newRow("import, one display") << false << 1 << true << true << "r";
        QTest::newRow("import, three displays") << false << 3 << false << true << "f r";
    }
    void menuEntries()
    {
        QFETCH(bool, favorite);
        QFETCH(int, displays);
        QFETCH(bool, busy);
        QFETCH(bool, imported);
        QFETCH(QString, shown);
        const MenuEntries entries = GridRules::menuEntries(favorite, displays, busy, imported, true);
        QCOMPARE(entries.favoriteText, favorite ? QString("Remove from Favorites") : QString("Add to Favorites"));
        QCOMPARE(entries.favoriteSymbol, favorite ? QString("heart.slash") : QString("heart"));
        const QStringList parts = shown.split(QLatin1Char(' '));
        QCOMPARE(entries.showsDisplays, parts.contains("f") || parts.contains("x"));
        QCOMPARE(entries.displaysEnabled, parts.contains("f"));
        QCOMPARE(entries.showsRemove, parts.contains("r"));
    }

    // --- The hover controller -----------------------------------------------------

    // Scripts of pointer events on fake time ("enter:a", "leave:a",
    // "forget:a", "wait:<ms>", "fetched": the prefetches running end): "a"
    // and "c" have three stages, "b" one.
    void hoverTimings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("hovered");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("prefetches");
        QTest::newRow("waiting") << "enter:a wait:199"
                                 << "" << 0 << 0;
        QTest::newRow("left within the delay") << "enter:a wait:150 leave:a wait:5000"
                                               << "" << 0 << 0;
        QTest::newRow("prefetching") << "enter:a wait:5000"
                                     << "a" << 0 << 1;
        QTest::newRow("one stage") << "enter:b wait:9000"
                                   << "b" << 0 << 0;
        QTest::newRow("before the first step") << "enter:a wait:200 fetched wait:1349"
                                               << "a" << 0 << 1;
        QTest::newRow("first step") << "enter:a wait:200 fetched wait:1350"
                                    << "a" << 1 << 1;
        QTest::newRow("wrapped") << "enter:a wait:200 fetched wait:4050"
                                 << "a" << 0 << 1;
        QTest::newRow("left") << "enter:a wait:200 fetched wait:1350 leave:a wait:3000"
                              << "" << 1 << 1;
        QTest::newRow("re-entered, waiting") << "enter:a wait:200 fetched wait:1350 leave:a enter:a wait:100"
                                             << "" << 0 << 1;
        QTest::newRow("re-entered") << "enter:a wait:200 fetched wait:1350 leave:a enter:a wait:200 fetched wait:1349"
                                    << "a" << 0 << 2;
        QTest::newRow("c entered before a left") << "enter:a wait:300 enter:c leave:a wait:200"
                                                 << "c" << 0 << 2;
        QTest::newRow("a left before c entered") << "enter:a wait:300 leave:a enter:c wait:200"
                                                 << "c" << 0 << 2;
        QTest::newRow("prefetch ends after leaving") << "enter:a wait:300 leave:a fetched wait:5000"
                                                     << "" << 0 << 1;
        QTest::newRow("destroyed") << "enter:a wait:200 fetched wait:1350 forget:a wait:5000"
                                   << "" << 1 << 1;
        QTest::newRow("another destroyed") << "enter:a wait:200 fetched forget:c wait:1350"
                                           << "a" << 1 << 1;
    }
    void hoverTimings()
    {
        QFETCH(QString, script);
        QFETCH(QString, hovered);
        QFETCH(int, stage);
        QFETCH(int, prefetches);
        FakeClock clock(kGridStart);
        FakeScheduler scheduler(clock);
        QList<QStringList> fetched;
        QList<std::shared_ptr<QPromise<void>>> running;
        const QHash<QString, int> stages{{"a", 3}, {"b", 1}, {"c", 3}};
        CardHoverController hover(
            scheduler,
            [&stages](const QString &id) {
            QStringList urls;
            for (int i = 0; i < stages.value(id); ++i)
                urls.append(QStringLiteral("previews/%1-%2.jpg").arg(id).arg(i));
            return urls;
            },
            [&](QStringList urls) -> QCoro::Task<> {
                fetched.append(urls);
                auto promise = std::make_shared<QPromise<void>>();
                promise->start();
                running.append(promise);
                co_await promise->future();
            });
        for (const QString &step : script.split(QLatin1Char(' '))) {
            const QString verb = step.section(QLatin1Char(':'), 0, 0);
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (verb == QLatin1String("enter")) {
                hover.enter(arg);
            } else if (verb == QLatin1String("leave")) {
                hover.leave(arg);
            } else if (verb == QLatin1String("forget")) {
                hover.forget(arg);
            } else if (verb == QLatin1String("fetched")) {
                for (const auto &promise : std::as_const(running))
                    promise->finish();
                running.clear();
                for (int round = 0; round < 3; ++round)
                    QCoreApplication::processEvents();
            } else {
                scheduler.advance(arg.toInt());
            }
        }
        QCOMPARE(hover.hoveredID(), hovered);
        QCOMPARE(hover.stageIndex(), stage);
        QCOMPARE(fetched.size(), prefetches);
        if (!fetched.isEmpty())
            QCOMPARE(fetched.first().size(), 3);
        // The prefetches still running end, so no coroutine outlives the test.
        for (const auto &promise : std::as_const(running))
            promise->finish();
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    // --- The view model -----------------------------------------------------------

    // The cells: the filtered wallpapers, then the import tile (none on the
    // classic tab, none with an empty list, which shows its panel). Flags and
    // progress reach the rows as dataChanged; nothing resets or removes.
    void cells()
    {
        GridFixture f(GridFixture::document("a b c p:pair"));
        std::unique_ptr<GalleryViewModel> made(f.open());
        GalleryViewModel &gallery = *made;
        QAbstractItemModel &cells = *gallery.cells();
        QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(cellIDs(cells), QStringList({"a", "b", "c", "+"}));
        QCOMPARE(gallery.panel(), SectionPanel::None);

        QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&cells, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        gallery.toggleFavorite("b");
        StoreTestAccess::setDownload(*f.store, QString("c"), 0.25);
        StoreTestAccess::setDownload(*f.store, QString("c"), 0.5);
        f.store->setActiveWallpaperID(QString("a"));
        QCOMPARE(reset.size() + removed.size(), 0);
        QVERIFY(changed.size() >= 4);
        QCOMPARE(cells.index(2, 0).data(WallpaperListModel::ProgressRole).toDouble(), 0.5);
        QVERIFY(cells.index(1, 0).data(WallpaperListModel::IsFavoriteRole).toBool());

        gallery.setFilter(GalleryTab::Classic);
        QCOMPARE(cellIDs(cells), QStringList({"p"}));
        gallery.setFilter(GalleryTab::Favorites);
        QCOMPARE(cellIDs(cells), QStringList({"b", "+"}));
        gallery.setRegionFilter(Region::Japan);
        QCOMPARE(cellIDs(cells), QStringList());
        QCOMPARE(gallery.panel(), SectionPanel::Favorites);
        gallery.setFilter(GalleryTab::Imported);
        QCOMPARE(gallery.panel(), SectionPanel::Imported);
        f.importPictures({"one.png"});
        QCOMPARE(cells.rowCount(), 2);
        QVERIFY(cells.index(1, 0).data(GridCellsModel::IsImportTileRole).toBool());
        QCOMPARE(reset.size(), 0);

        gallery.setSearchText("nothing like it");
        gallery.resetFilters();
        QCOMPARE(gallery.filter(), GalleryTab::Solar);
        QCOMPARE(gallery.regionFilter(), Region::All);
        QCOMPARE(gallery.searchText(), QString());
        QCOMPARE(cellIDs(cells), QStringList({"a", "b", "c", "+"}));
    }

    // While the store downloads or applies, a second download and the
    // per-display applies are refused (the store keeps one download id and
    // refuses a second apply without a word); when it is free they run.
    void busyStoreRefuses()
    {
        GridFixture f(GridFixture::document("a b"), 2);
        std::unique_ptr<GalleryViewModel> made(f.open());
        GalleryViewModel &gallery = *made;
        QCOMPARE(gallery.displayEntries().size(), 2);
        QVERIFY(gallery.menuEntries("a").value("showsDisplays").toBool());
        const QString display = gallery.displayEntries().first().toMap().value("id").toString();
        QVERIFY(gallery.displayEntries().first().toMap().value("text").toString().startsWith("Apply to "));

        QSignalSpy busy(&gallery, &GalleryViewModel::busyChanged);
        StoreTestAccess::setDownload(*f.store, QString("a"), 0.3);
        QVERIFY(gallery.isBusy());
        QVERIFY(!busy.isEmpty());
        QVERIFY(!gallery.menuEntries("b").value("displaysEnabled").toBool());
        gallery.download("b");
        QCOMPARE(f.store->downloadingIDText(), QString("a"));
        gallery.applyToDisplay("b", display);
        QCOMPARE(f.store->applyingWallpaperIDText(), QString());

        StoreTestAccess::setDownload(*f.store, std::nullopt, 0);
        QVERIFY(gallery.menuEntries("b").value("displaysEnabled").toBool());
        gallery.applyToDisplay("b", QStringLiteral("gone"));
        QCOMPARE(f.store->applyingWallpaperIDText(), QString());
        gallery.applyToDisplay("b", display);
        QCOMPARE(f.store->applyingWallpaperIDText(), QString("b"));
        QTRY_VERIFY(!gallery.isBusy());
    }

    // Removing the selected import selects the first wallpaper the catalog
    // shows (not one its rollouts hide) before the import goes; removing
    // another import leaves the selection.
    void removingTheSelectedImport()
    {
        WallpaperCatalog document = GridFixture::document("p:pair a b");
        document.rollouts = RolloutsConfig{std::nullopt, QMap<QString, FeatureRolloutRule>{{"classic_collection", {}}}};
        GridFixture f(document);
        std::unique_ptr<GalleryViewModel> made(f.open());
        GalleryViewModel &gallery = *made;
        const QList<WallpaperItem> imports = f.importPictures({"one.png", "two.png"});
        QCOMPARE(imports.size(), 2);
        gallery.selectWallpaper(imports[0].id);

        QString selectedWhenRemoved;
        connect(f.store.get(), &WallpaperManager::importedWallpapersChanged, &gallery,
                [&] { selectedWhenRemoved = gallery.selectedWallpaperID(); });
        gallery.removeImport(imports[1].id);
        QCOMPARE(selectedWhenRemoved, imports[0].id);
        gallery.removeImport(imports[0].id);
        QCOMPARE(selectedWhenRemoved, QString("a"));
        QCOMPARE(gallery.activeItem()->id, QString("a"));
        gallery.removeImport("a"); // not an import
        QCOMPARE(f.catalog->visibleWallpapers().size(), 2);
    }

    // The import panel: the imports are shown on the imported tab (the
    // panel's own button keeps the tab); a cancelled panel changes nothing;
    // a window closed before the import ends is left alone.
    void importThroughThePanel()
    {
        GridFixture f(GridFixture::document("a b"));
        std::unique_ptr<GalleryViewModel> gallery(f.open());
        gallery->importFromPanel();
        QCOMPARE(f.importPanel.requests.size(), 1);
        QCOMPARE(gallery->filter(), GalleryTab::Solar);

        f.importPanel.chosen = {f.picture("one.png")};
        gallery->importFromPanel();
        QTRY_COMPARE(gallery->filter(), GalleryTab::Imported);
        QCOMPARE(gallery->selectedWallpaperID(), f.store->importedWallpapers().first().id);
        QVERIFY(!gallery->isFeaturedCarouselActive());

        gallery->setFilter(GalleryTab::Favorites);
        f.importPanel.chosen = {f.picture("two.png")};
        gallery->importFromPanel(false);
        QTRY_COMPARE(f.store->importedWallpapers().size(), 2);
        QTRY_COMPARE(gallery->selectedWallpaperID(), f.store->importedWallpapers().first().id);
        QCOMPARE(gallery->filter(), GalleryTab::Favorites);

        f.importPanel.chosen = {f.picture("three.png")};
        gallery->importFromPanel();
        gallery.reset();
        QTRY_COMPARE(f.store->importedWallpapers().size(), 3);
    }

    // --- The window, offscreen ------------------------------------------------------

    // The grid view's own columns at the widths of the column rule.
    void windowColumns_data() { columnsAndContent_data(); }
    void windowColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        GridFixture f(GridFixture::document("a b c d e f"));
        Window shown(f);
        QVERIFY(shown.exposed);
        QQuickWindow *window = shown.window;
        window->resize(int(width), 760);
        QTRY_COMPARE(shown.gallery->columns(), columns);
        QQuickItem *grid = shown.find("grid");
        QTRY_COMPARE(grid->width(), width);
        QTRY_VERIFY(shown.cell(columns));
        QCOMPARE(shown.cell(columns - 1)->y(), shown.cell(0)->y());
        QVERIFY(shown.cell(columns)->y() > shown.cell(0)->y());
        QCOMPARE(shown.cell(columns)->x(), shown.cell(0)->x());
    }

    // The cards are made after the first frame, and the rows below the
    // visible ones ahead of a scroll only once the cards are on screen:
    // until then the grid keeps no cache.
    void cardsAndRowsBelowWaitForTheFirstFrame()
    {
        GridFixture f(GridFixture::document("a b c d e f g h i j k l m n o p"));
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"),
                          [&f, &windows]() -> QObject * { return f.open(&windows); });
        QQuickWindow *window = windows.window(WindowController::galleryID);
        QVERIFY(window);
        QQuickItem *grid = window->findChild<QQuickItem *>("grid");
        QVERIFY(grid);
        QCOMPARE(grid->property("cacheBuffer").toInt(), 0);
        QCOMPARE(grid->property("count").toInt(), 0);
        windows.present(WindowController::galleryID);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(grid->property("count").toInt() > 0);
        QTRY_VERIFY(grid->property("cacheBuffer").toInt() > 0);
    }

    // Scrolled down to the tabs, a click on a shorter tab (the empty
    // favourites) leaves the tab row where it was on screen, so the next
    // click lands on the tabs again; scrolling back up takes the kept room
    // away.
    void shorterTabKeepsTheTabRowInPlace()
    {
        QStringList words;
        for (int i = 0; i < 24; ++i)
            words.append(QStringLiteral("w%1").arg(i));
        GridFixture f(GridFixture::document(words.join(' ')));
        Window shown(f);
        QVERIFY(shown.exposed);
        shown.window->resize(1140, 760);
        QQuickItem *grid = shown.find("grid");
        QTRY_COMPARE(grid->width(), 1140.0);
        QTRY_VERIFY(shown.cell(0));
        QTest::qWait(50); // the header's new layout
        QQuickItem *favorites = Window::findItem(grid, "tab2");
        QVERIFY(favorites);
        // The tab row near the top of the view.
        const double tabInContent = grid->mapFromItem(favorites, QPointF()).y() + grid->property("contentY").toDouble();
        grid->setProperty("contentY", tabInContent - 40);
        QTRY_COMPARE(grid->mapFromItem(favorites, QPointF()).y(), 40.0);
        const QPointF before = favorites->mapToScene(QPointF());

        QTest::mouseClick(shown.window, Qt::LeftButton, {}, shown.centre(favorites));
        QCOMPARE(shown.gallery->filter(), GalleryTab::Favorites);
        // The same button takes its new label and colours: its fill fades
        // from where it was (not yet the selected tab's).
        QCOMPARE(Window::findItem(grid, "tab2"), favorites);
        QVERIFY(favorites->property("fill").value<QColor>().alphaF() < 0.15);
        QTRY_VERIFY(favorites->property("fill").value<QColor>().alphaF() > 0.15);
        // (Within the hovered tab's slight growth.)
        QVERIFY(qAbs(favorites->mapToScene(QPointF()).y() - before.y()) < 2);
        QVERIFY(Window::findItem(grid, "keptRoom")->height() > 0);

        // From the empty favourites to the empty imported tab the cells stay
        // the same but the header loses its chip row: the tabs stay too
        // (once the first change has settled).
        QTest::qWait(500);
        QQuickItem *imported = Window::findItem(grid, "tab3");
        QVERIFY(imported);
        const QPointF importedBefore = imported->mapToScene(QPointF());
        QTest::mouseClick(shown.window, Qt::LeftButton, {}, shown.centre(imported));
        QCOMPARE(shown.gallery->filter(), GalleryTab::Imported);
        QTest::qWait(100);
        imported = Window::findItem(grid, "tab3");
        QVERIFY(imported);
        QVERIFY2(
            qAbs(imported->mapToScene(QPointF()).y() - importedBefore.y()) < 2,
            qPrintable(QStringLiteral("%1 -> %2").arg(importedBefore.y()).arg(imported->mapToScene(QPointF()).y())));

        // Back up to the top: no room is kept.
        grid->setProperty("contentY", grid->property("originY").toDouble() - grid->property("topMargin").toDouble());
        QTRY_COMPARE(Window::findItem(grid, "keptRoom")->height(), 0.0);
    }

    // The section's title and hint are whole at the default size and in a
    // window as narrow as an 800 px screen, in both languages: where the
    // tab buttons leave them too little room, the buttons go below them,
    // still inside the view.
    void sectionHeaderGivesTheTextsRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("1140, en") << 1140 << false << false;
        QTest::newRow("1140, zh") << 1140 << true << false;
        QTest::newRow("800, en") << 800 << false << true;
        QTest::newRow("800, zh") << 800 << true << true;
    }
    void sectionHeaderGivesTheTextsRoom()
    {
        QFETCH(int, width);
        QFETCH(bool, chinese);
        QFETCH(bool, stacked);
        GridFixture f(GridFixture::document("a b c p:pair"));
        if (chinese)
            f.l10n->setLanguage(AppLanguage::zh);
        Window shown(f);
        QVERIFY(shown.exposed);
        shown.window->resize(width, 760);
        QQuickItem *grid = shown.find("grid");
        QTRY_COMPARE(grid->width(), double(width));
        QQuickItem *header = nullptr;
        QTRY_VERIFY((header = Window::findItem(grid, "sectionHeader")));
        for (const char *name : {"sectionTitle", "sectionHint"}) {
            QQuickItem *text = Window::findItem(grid, name);
            QVERIFY(text);
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(text->property("text").toString()));
        }
        for (const char *name : {"tab0", "importButton"}) {
            QQuickItem *button = Window::findItem(grid, name);
            QVERIFY(button);
            const QRectF box = button->mapRectToItem(grid, QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= width, name);
        }
        QCOMPARE(header->property("stacked").toBool(), stacked);
    }

    // The shadow keeps the look of three black rounded rectangles, each
    // (2 + 2 * amount) wider on every side than the one before, 3 + 3 *
    // amount lower than the card, black at (0.22 + 0.2 * amount) / (4 + 2i);
    // hollow, its pieces are everything but the covered part, once each.
    void cardShadow_data()
    {
        QTest::addColumn<double>("amount");
        QTest::newRow("at rest") << 0.0;
        QTest::newRow("hovered") << 1.0;
    }
    void cardShadow()
    {
        QFETCH(double, amount);
        const QSize card(263, 164);
        const int step = int(2 + 2 * amount);
        const int drop = int(3 + 3 * amount);
        const CardShadow::Picture picture = CardShadow::render(card, 14, amount);
        QCOMPARE(picture.origin, QPoint(-3 * step, drop - 3 * step));
        QCOMPARE(picture.image.size(), card + QSize(6 * step, 6 * step));
        const auto alphaAt = [&](int x, int y) { return qAlpha(picture.image.pixel(QPoint(x, y) - picture.origin)); };
        const auto layer = [&](int i) { return (0.22 + 0.2 * amount) / (4 + 2 * i); };
        // Beside the card's middle: all three layers, then the outer two,
        // then the outermost alone; nothing beyond it.
        const int middle = card.height() / 2;
        const double all = 1 - (1 - layer(0)) * (1 - layer(1)) * (1 - layer(2));
        QVERIFY(std::abs(alphaAt(card.width() + step / 2, middle) - all * 255) <= 2);
        QVERIFY(std::abs(alphaAt(-step - step / 2, middle) - (1 - (1 - layer(1)) * (1 - layer(2))) * 255) <= 2);
        QVERIFY(std::abs(alphaAt(card.width() + 2 * step + step / 2, middle) - layer(2) * 255) <= 2);
        // Lower at the bottom than at the top, rounded at the corners.
        QVERIFY(alphaAt(card.width() / 2, card.height() + drop + step) > 0);
        QVERIFY(std::abs(alphaAt(card.width() / 2, drop - 3 * step) - layer(2) * 255) <= 2);
        QCOMPARE(qAlpha(picture.image.pixel(0, 0)), 0);

        const int band = 14;
        const QRect covered = QRect(0, band, card.width(), card.height() - 2 * band).translated(-picture.origin);
        const QList<QRect> pieces = CardShadow::pieces(picture, card, band);
        QCOMPARE(pieces.size(), 4);
        qint64 area = 0;
        for (int i = 0; i < pieces.size(); ++i) {
            QVERIFY(picture.image.rect().contains(pieces[i]));
            QVERIFY(!pieces[i].intersects(covered));
            for (int j = i + 1; j < pieces.size(); ++j)
                QVERIFY(!pieces[i].intersects(pieces[j]));
            area += qint64(pieces[i].width()) * pieces[i].height();
        }
        QCOMPARE(area,
                 qint64(picture.image.width()) * picture.image.height() - qint64(covered.width()) * covered.height());
    }

    // A card's frame: the line just inside the card, clear in the middle
    // and beyond the rounded corners; its pieces hold every pixel of the
    // line, once each, and leave out the middle rows between the sides.
    void cardBorder_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::newRow("at rest") << 1.0 << 1.0;
        QTest::newRow("chosen") << 1.5 << 1.0;
        QTest::newRow("chosen, hidpi") << 1.5 << 2.0;
    }
    void cardBorder()
    {
        QFETCH(double, width);
        QFETCH(double, ratio);
        const QSize card(263, 164);
        const QColor colour = QColor::fromRgbF(1, 1, 1, 0.24f);
        const QImage picture = CardBorder::render(card, ratio, 14, width, colour);
        QCOMPARE(picture.size(), (QSizeF(card) * ratio).toSize());
        const int line = int(std::floor(width * ratio));
        const int middle = picture.height() / 2;
        for (int x : {0, line - 1, picture.width() - line, picture.width() - 1})
            QVERIFY(std::abs(qAlpha(picture.pixel(x, middle)) - colour.alpha()) <= 1);
        QVERIFY(std::abs(qAlpha(picture.pixel(picture.width() / 2, 0)) - colour.alpha()) <= 1);
        QVERIFY(std::abs(qAlpha(picture.pixel(picture.width() / 2, picture.height() - 1)) - colour.alpha()) <= 1);
        QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, middle)), 0);
        QCOMPARE(qAlpha(picture.pixel(int(2 * ratio), middle)), 0);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);

        const QList<QRect> pieces = CardBorder::pieces(picture.size(), ratio, 14, width);
        QCOMPARE(pieces.size(), 4);
        for (int i = 0; i < pieces.size(); ++i) {
            QVERIFY(picture.rect().contains(pieces[i]));
            QVERIFY(!pieces[i].contains(picture.width() / 2, middle));
            for (int j = i + 1; j < pieces.size(); ++j)
                QVERIFY(!pieces[i].intersects(pieces[j]));
        }
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) == 0)
                    continue;
                const bool held =
                    std::any_of(pieces.begin(), pieces.end(), [&](const QRect &piece) { return piece.contains(x, y); });
                if (!held)
                    QFAIL(qPrintable(QStringLiteral("the line at %1,%2 is in no piece").arg(x).arg(y)));
            }
        }
    }

    // A right click opens the menu of the card, with the display entries
    // only with two displays; a click on the heart of a hovered card
    // toggles the favourite without selecting it, and the favourites tab
    // counts it; a click elsewhere on the card selects it.
    void cardsAndMenu_data()
    {
        QTest::addColumn<int>("displays");
        QTest::newRow("one display") << 1;
        QTest::newRow("two displays") << 2;
    }
    void cardsAndMenu()
    {
        QFETCH(int, displays);
        GridFixture f(GridFixture::document("a b c"), displays);
        Window shown(f);
        QVERIFY(shown.exposed);
        GalleryViewModel &gallery = *shown.gallery;
        QTRY_VERIFY(shown.cell(0));
        QQuickItem *card = shown.cell(0);
        // The first row starts near the small window's bottom: the card is
        // scrolled into view whole, its footer's heart among it.
        QMetaObject::invokeMethod(shown.find("grid"), "positionViewAtIndex", Q_ARG(int, 0),
                                  Q_ARG(int, 4 /* GridView.Contain */));

        QTest::mouseClick(shown.window, Qt::RightButton, {}, shown.centre(card));
        QObject *menu = shown.window->findChild<QObject *>("cardMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        int displayEntries = 0;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            if (entry && entry->objectName() == QLatin1String("displayEntry"))
                ++displayEntries;
        }
        QCOMPARE(displayEntries, displays >= 2 ? displays : 0);
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());

        const QString selected = gallery.selectedWallpaperID();
        // The pointer rests on the card: it is hovered once its delay has
        // passed on the scheduler.
        QTest::mouseMove(shown.window, shown.centre(card) + QPoint(1, 1));
        QQuickItem *heart = nullptr;
        QTRY_VERIFY((f.scheduler.advance(50), heart = Window::findItem(card, "favoriteButton")) && heart->isVisible());
        QCOMPARE(gallery.hover()->hoveredID(), QString("a"));
        // The footer's title is the wallpaper's title alone (no vol).
        QCOMPARE(Window::findItem(card, "cardTitle")->property("text").toString(), QString("Title a"));
        QTest::qWait(250); // the footer's slide
        QTest::mouseClick(shown.window, Qt::LeftButton, {}, shown.centre(heart));
        QVERIFY(f.store->favoriteIDs().contains("a"));
        QCOMPARE(gallery.selectedWallpaperID(), selected);
        QVERIFY(gallery.isFeaturedCarouselActive());
        QQuickItem *favorites = Window::findItem(shown.find("grid"), "tab2");
        QVERIFY(favorites);
        QTRY_COMPARE(favorites->property("text").toString(), QString("Favorites (1)"));

        QTest::mouseClick(shown.window, Qt::LeftButton, {}, shown.centre(shown.cell(1)));
        QCOMPARE(gallery.selectedWallpaperID(), QString("b"));
        QVERIFY(!gallery.isFeaturedCarouselActive());
    }

    // Files dragged over the window bring the drop overlay (its texts
    // included) over the whole window; it goes when they leave.
    void dropOverlayFollowsTheDrag()
    {
        GridFixture f(GridFixture::document("a b"));
        Window shown(f);
        QVERIFY(shown.exposed);
        QQuickItem *slot = shown.find("dropOverlay");
        QVERIFY(slot);
        auto shownTexts = [&] {
            QStringList texts;
            QList<QQuickItem *> pending{slot};
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeFirst();
                if (item->isVisible() && item->property("text").isValid()
                    && item->metaObject()->indexOfProperty("textFormat") >= 0)
                    texts.append(item->property("text").toString());
                pending.append(item->childItems());
            }
            return texts;
        };
        QVERIFY(shownTexts().isEmpty());

        shown.gallery->setIsDropTargeted(true);
        QTRY_VERIFY(shownTexts().contains("Drop to Import Local Wallpapers"));
        QVERIFY(slot->isVisible());
        QCOMPARE(slot->size(), QSizeF(shown.window->width(), shown.window->height()));

        shown.gallery->setIsDropTargeted(false);
        QTRY_VERIFY(shownTexts().isEmpty());
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
