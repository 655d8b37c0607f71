// The tray popover: its rules over plain values (placement around the tray
// icon or the pointer, the switching pill, the kind caption, the quick
// switch's title, height, scroll target and rows), and its model and window
// built from real services in a temporary home: the card's wallpaper, the
// footer's link through the URL opener, the rules request after the gallery
// opens, the quick switch's rows, and the rotation switch following the store
// (offscreen).
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/MakerProfile.h"
#include "services/UpdateController.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/ViewServices.h"
#include "views/ViewModules.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/tray/PopoverModel.h"
#include "views/tray/PopoverRules.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <limits>
#include <memory>

QIRO_IMPORT_VIEW_MODULES

using namespace PopoverRules;

namespace {

// A fixed start in UTC, handed to each fixture's services, so their time does not depend on the
// day or the time zone of the machine that runs the tests.
const QDateTime kPopoverStart(QDate(2025, 4, 2), QTime(9, 0), QTimeZone::utc());

// A wallpaper: "solar", "static", "pair" (appearance), "bare" (no mode, one
// stage), "import" or "importPhoto" (an imported still).
WallpaperItem popoverItem(const QString &id, const QString &kind = QStringLiteral("solar"))
{
    // Title, English title and volume all derive from the id, so tests can spell out the text they
    // expect: id "a" gives "VOL.a", "湖 a" and "Lake a". Three stages and no mode are the defaults;
    // an unknown kind keeps them without any error, so a mistyped kind passes silently.
    WallpaperItem w;
    w.id = id;
    w.vol = QStringLiteral("VOL.") + id;
    w.title = QStringLiteral("湖 ") + id;
    w.titleEn = QStringLiteral("Lake ") + id;
    w.stageCount = 3;
    if (kind == QLatin1String("solar"))
        w.mode = WallpaperMode::solar;
    else if (kind == QLatin1String("static"))
        w.mode = WallpaperMode::staticPhoto;
    else if (kind == QLatin1String("pair"))
        w.mode = WallpaperMode::appearance;
    else if (kind == QLatin1String("bare"))
        w.stageCount = 1;
    else if (kind == QLatin1String("import"))
        w.isLocalImport = true;
    else if (kind == QLatin1String("importPhoto")) {
        // The same mode as a catalog photo and the flag of an import, so a rule that looks at the
        // mode first gives a different answer from one that looks at the import flag first.
        w.isLocalImport = true;
        w.mode = WallpaperMode::staticPhoto;
        w.stageCount = 1;
    }
    return w;
}

// Solar items from ids separated by spaces, in the order given. Empty parts are skipped, so an
// empty string gives an empty list and a doubled space adds no item without an id.
QList<WallpaperItem> popoverItems(const QString &ids)
{
    QList<WallpaperItem> list;
    for (const QString &id : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        list.append(popoverItem(id));
    return list;
}

// An item under `root` by its items (delegates have no QObject parent).
QQuickItem *itemNamed(QQuickItem *root, const char *name)
{
    // Null in, null out: this lets calls be nested, as in a search for a title inside a row that
    // may not exist, with one check on the final result.
    if (!root)
        return nullptr;
    // Depth first: a child is tested, then its whole subtree, before the next sibling. With
    // several items of the same name the first in that order wins, so search from the row, not the
    // list, when each row has such an item.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == QLatin1String(name))
            return child;
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// The ids as a view would read them, row by row through the model's own index and role. Filtering
// and order are therefore part of what a comparison checks.
QStringList proxyIDs(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(WallpaperListModel::IDRole).toString());
    return ids;
}

// Real services in a temporary home: a catalog read from a file, a store with
// the test doubles, an update controller with a fake updater and browser, a
// URL opener that records, and the popover's model over them.
struct PopoverFixture : ViewServices
{
    // Passed on by services() and read back by the footer test through its list of opened
    // addresses, so no browser is started.
    FakeURLOpener urls;

    explicit PopoverFixture(const QList<WallpaperItem> &wallpapers = popoverItems("a b c"))
        : ViewServices(kPopoverStart, catalogOf(wallpapers))
    {}

    // The result refers to objects this fixture owns, so the fixture has to be declared before the
    // model that uses it and outlive it. Without a window controller the pointer stays null, which
    // is enough for tests that open no window.
    PopoverModel::Services services(WindowController *windows = nullptr)
    {
        return {*catalog, *store, *updates, *l10n, *analytics, urls, scheduler, windows, nullptr, false};
    }
};

// The popover's window offscreen, from an engine and a window controller of
// its own.
struct PopoverWindow
{
    // Declared before the controller, which is constructed with it: members are built in this
    // order and destroyed in reverse, so the engine is there for the controller's whole life.
    QQmlEngine engine;
    WindowController windows{engine};
    // Set by present() in the constructor and not owned here. Tests check it for null before use,
    // since a window that fails to load would leave nothing to test.
    QQuickWindow *window = nullptr;

    explicit PopoverWindow(PopoverFixture &f)
    {
        // The import path has to be set before present(), because the window's QML resolves its
        // module imports when it is loaded.
        engine.addImportPath(viewModulesImportPath);
        // The factory captures the fixture and this object by reference and pointer, so both must
        // stay in place while the controller can call it. The model gets the same controller that
        // shows it, so what it opens goes through that one.
        windows.addWindow(WindowController::popoverID, QUrl("qrc:/Qiro/Tray/PopoverWindow.qml"),
                          [&f, this]() -> QObject * { return new PopoverModel(f.services(&windows)); });
        window = windows.present(WindowController::popoverID);
    }
};

} // namespace

// Qt Test runs each private slot; a slot ending in _data fills the table for the slot of the same
// name, which then runs once per row. The first tests call the PopoverRules functions with plain
// values, the later ones build a PopoverFixture, and some also a window. Each test makes its own
// fixture and the class has no fields, so tests can be added or reordered without one leaning on
// another.
class TestPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Under the icon, above it when it does not fit, kept in the free area;
    // without the icon's geometry around the pointer (X11) or in the corner
    // by the desktop's panel (Wayland).
    void placement_data()
    {
        // Column names and types must match the QFETCH lines in placement(), and each row must
        // stream its values in this column order; a mismatch shows up only when the test runs.
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QPoint>("expected");
        // For rows where the pointer must not matter: it is near the top left corner, far from
        // each position those rows expect, so a rule that used it by mistake would fail.
        const QPoint anywhere(5, 5);
        // The free area of a 1440 by 900 screen with a 24 high bar at the top; the next one leaves
        // out 30 at the bottom. The Wayland rows tell the panel's side from this difference.
        const QRect topBar(0, 24, 1440, 876);
        const QRect bottomBar(0, 0, 1440, 870);
        // The popover is 310 wide and centred on the icon: 700 + 12 - 155 = 557. Its top is 6
        // below the icon: 24 + 6 = 30.
        QTest::newRow("icon at top") << QRect(700, 0, 24, 24) << anywhere << topBar << 400 << false << QPoint(557, 30);
        // Below the icon there is no room, so the bottom edge sits 6 above the icon's top: 872 - 6
        // - 400 = 466.
        QTest::newRow("icon at bottom: above")
            << QRect(700, 872, 24, 28) << anywhere << bottomBar << 400 << false << QPoint(557, 466);
        // Centred it would start at 1428 - 155 = 1273 and run off the screen, so it is pushed back
        // to 1440 - 310 = 1130, flush with the edge of the area.
        QTest::newRow("icon at the screen's edge")
            << QRect(1416, 0, 24, 24) << anywhere << topBar << 400 << false << QPoint(1130, 30);
        // 900 does not fit into an area 876 high. The top edge wins: y stays at the area's 24 and
        // the overflow goes off the bottom.
        QTest::newRow("taller than the room above and below")
            << QRect(700, 0, 24, 24) << anywhere << topBar << 900 << false << QPoint(557, 24);
        // A null icon rectangle stands for a tray that gives no geometry. The pointer is then
        // treated like an icon without size: 1000 - 155 = 845 across and 40 + 6 = 46 down.
        QTest::newRow("no icon, X11: under the pointer")
            << QRect() << QPoint(1000, 40) << topBar << 400 << false << QPoint(845, 46);
        // Both corrections at once: 100 - 155 is negative, so x becomes 0, and there is no room
        // below, so y is 860 - 6 - 400 = 454.
        QTest::newRow("no icon, X11: pointer low")
            << QRect() << QPoint(100, 860) << bottomBar << 400 << false << QPoint(0, 454);
        // The corner keeps a gap of 6 on both sides: 1440 - 310 - 6 = 1124 across and 24 + 6 = 30
        // down.
        QTest::newRow("no icon, Wayland: top panel")
            << QRect() << anywhere << topBar << 400 << true << QPoint(1124, 30);
        // With the bar at the bottom the popover goes to the lower corner: 870 - 400 - 6 = 464.
        QTest::newRow("no icon, Wayland: bottom panel")
            << QRect() << anywhere << bottomBar << 400 << true << QPoint(1124, 464);
        // When the area equals the screen there is no panel to go by, and the top right corner is
        // the fallback.
        QTest::newRow("no icon, Wayland: no panel")
            << QRect() << anywhere << QRect(0, 0, 1440, 900) << 400 << true << QPoint(1124, 6);
    }

    void placement()
    {
        QFETCH(QRect, icon);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, area);
        QFETCH(int, height);
        QFETCH(bool, wayland);
        QFETCH(QPoint, expected);
        PlacementInput input;
        input.icon = icon;
        input.pointer = pointer;
        input.screen = QRect(0, 0, 1440, 900);
        input.area = area;
        // The expected x values are worked out for a width of 310, so a change of kPopoverWidth
        // means new numbers in the table.
        input.size = QSize(kPopoverWidth, height);
        input.isWayland = wayland;
        QCOMPARE(popoverPosition(input), expected);
    }

    // The pill names what happens to the switching wallpaper: its download
    // (loading below 1 %), else its apply.
    void pill_data()
    {
        // An empty id means that nothing downloads; pill() turns it into an empty optional. The
        // switching wallpaper is "a" in each row, so "b" is a download of another one.
        QTest::addColumn<QString>("downloading");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("monospaced");
        QTest::newRow("0.004") << "a" << 0.004 << true << "Loading..." << true;
        // The percentage is cut, not rounded: 25.6 shows as 25, and 99.9 below as 99, so the text
        // does not claim 100 % before the download is complete.
        QTest::newRow("0.256") << "a" << 0.256 << true << "Downloading 25%" << true;
        QTest::newRow("0.999 zh") << "a" << 0.999 << false << "下载原画 99%" << true;
        // NaN compares false with everything, so a plain "below 1 %" test would let it through to
        // the number; it has to end up as loading.
        QTest::newRow("NaN") << "a" << std::numeric_limits<double>::quiet_NaN() << true << "Loading..." << true;
        QTest::newRow("applying") << "" << 0.0 << true << "Applying..." << false;
        // A download in progress is not enough: its id must be that of the switching wallpaper.
        // Here "b" is half loaded while "a" switches, so the pill speaks of the apply and ignores
        // the 0.5.
        QTest::newRow("applying zh, another downloads") << "b" << 0.5 << false << "正在切换..." << false;
    }

    void pill()
    {
        QFETCH(QString, downloading);
        QFETCH(double, progress);
        QFETCH(bool, english);
        QFETCH(QString, text);
        QFETCH(bool, monospaced);
        const Pill shown = PopoverRules::pill("a", downloading.isEmpty() ? std::nullopt : std::optional(downloading),
                                              progress, english);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.isMonospaced, monospaced);
    }

    void caption_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        // Locked, and still told as following the system: for a pair of appearances the lock does
        // not change the caption.
        QTest::newRow("appearance") << "pair" << true << true << "Follows System Appearance";
        // A catalog photo is told as the hero's info line tells it; an
        // imported picture is the local one.
        QTest::newRow("catalog photo, locked")
            << "static" << true << true << "Static photo, supports favorites & auto-rotation";
        // An item without a mode counts as a still photo when it has a single stage, so it gets
        // the same caption as the "static" kind.
        QTest::newRow("no mode, one stage") << "bare" << false << false << "静态原图，支持收藏与自动轮换";
        // This item also has the static mode and one stage, so the import flag must be looked at
        // before the photo rule, or it would get the catalog's caption. The lock makes no
        // difference here either, as the next row shows.
        QTest::newRow("imported photo") << "importPhoto" << false << true << "Local Static Wallpaper";
        QTest::newRow("imported photo, Chinese") << "importPhoto" << true << false << "本地静态壁纸";
        QTest::newRow("solar, locked") << "solar" << true << true << "Locked Static Stage";
        QTest::newRow("solar") << "solar" << false << true << "Shifting with Solar Time";
        QTest::newRow("solar zh") << "solar" << false << false << "随时间自动切换中";
    }

    void caption()
    {
        QFETCH(QString, kind);
        QFETCH(bool, locked);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        QCOMPARE(kindCaption(popoverItem("a", kind), locked ? ApplyMode::lockedStage : ApplyMode::dynamic, english),
                 expected);
    }

    // The card's and the pill's wallpapers; the list's title, height and
    // scroll target.
    void lists()
    {
        const QList<WallpaperItem> list = popoverItems("a b c");
        // No active id, or one that is not in the list, falls back to the first wallpaper, so the
        // card has something to show; only an empty list gives nothing.
        QCOMPARE(activeItem(list, std::nullopt)->id, QString("a"));
        QCOMPARE(activeItem(list, QString("hidden"))->id, QString("a"));
        QCOMPARE(activeItem(list, QString("c"))->id, QString("c"));
        QVERIFY(!activeItem({}, QString("c")));
        // The first id wins over the second when both are set. Unlike activeItem there is no
        // fallback to the first wallpaper: an id missing from the list gives nothing, or the pill
        // would name a wallpaper that is not switching.
        QCOMPARE(switchingItem(list, QString("b"), QString("c"))->id, QString("b"));
        QCOMPARE(switchingItem(list, std::nullopt, QString("c"))->id, QString("c"));
        QVERIFY(!switchingItem(list, QString("hidden"), std::nullopt));
        QCOMPARE(switchingLine(list[1], false), QStringLiteral("正在切换到 VOL.b · 湖 b..."));

        // The result keeps the list's order, a before c, and not the order of the favourites. An
        // empty set of favourites shows the whole list even with the filter on, so the list cannot
        // go blank that way.
        QCOMPARE(shownList(list, {"c", "a"}, true), (QList<WallpaperItem>{list[0], list[2]}));
        QCOMPARE(shownList(list, {}, true), list);
        QCOMPARE(shownList(list, {"c"}, false), list);
        // The number follows what is shown: the 1 favourite with the filter on, all 3 wallpapers
        // with it off.
        QCOMPARE(quickSwitchTitle(true, 1, 3, true), QString("Favorites (1)"));
        QCOMPARE(quickSwitchTitle(false, 1, 3, false), QStringLiteral("快速切换（3 套）"));

        // These values fit 29 per row plus 2: 3 rows give 89 and 8 give 234. From the ninth row on
        // the height stays at 234 and the list scrolls. No rows give 0, not 2.
        QCOMPARE(listHeight(3), 89);
        QCOMPARE(listHeight(8), 234);
        QCOMPARE(listHeight(9), 234);
        QCOMPARE(listHeight(0), 0);
        // The import has the longest volume text by far, yet "VOL.bb" is the answer: imports do
        // not count towards the width of the volume column.
        QList<WallpaperItem> tagged = popoverItems("a bb");
        tagged.append(popoverItem("longest-import", "import"));
        QCOMPARE(widestVol(tagged), QString("VOL.bb"));

        // The first id that is set wins, in argument order; each following line drops one more
        // until nothing is left to scroll to.
        QCOMPARE(scrollTarget(QString("x"), QString("y"), QString("z")), std::optional<QString>("x"));
        QCOMPARE(scrollTarget(std::nullopt, QString("y"), QString("z")), std::optional<QString>("y"));
        QCOMPARE(scrollTarget(std::nullopt, std::nullopt, QString("z")), std::optional<QString>("z"));
        QCOMPARE(scrollTarget(std::nullopt, std::nullopt, std::nullopt), std::nullopt);

        // All leading "@" signs of the handle collapse into one.
        QCOMPARE(socialLinkText(true, "@@qiro"), QString("X @qiro"));
        // The other link's text does not contain the handle at all.
        QCOMPARE(socialLinkText(false, "qiro"), QStringLiteral("关注小红书"));
        // With rotation off the given schedule is ignored and the default is shown; it comes
        // through unchanged only when rotation is on.
        QCOMPARE(rotationLine(false, "Every 3 days 08:00", true), QString("Default daily 08:00"));
        QCOMPARE(rotationLine(true, "Every 3 days 08:00", true), QString("Every 3 days 08:00"));
    }

    // A row's flags, look and status from the store's state.
    void rows_data()
    {
        // In rows() the row under test is always "a". An empty id column means none, and "b"
        // stands for some other wallpaper being busy.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("applying");
        QTest::addColumn<QString>("downloading");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The enums travel through the table as ints, and rows() casts the results the same way
        // before it compares them.
        const int busy = int(RowFill::busy), hover = int(RowFill::hovered), none = int(RowFill::none);
        QTest::newRow("idle, not cached")
            << "solar"
            << ""
            << ""
            << "" << 0.0 << false << true << false << none << int(RowStatus::notCached) << "";
        // An import has no "not cached" mark, unlike the solar row above with the same state.
        QTest::newRow("import, hovered") << "import"
                                         << ""
                                         << ""
                                         << "" << 0.0 << true << true << false << hover << int(RowStatus::none) << "";
        QTest::newRow("active") << "solar"
                                << "a"
                                << ""
                                << "" << 0.0 << false << true << false << none << int(RowStatus::active) << "";
        QTest::newRow("downloading 0.004")
            << "solar"
            << ""
            << ""
            << "a" << 0.004 << false << false << false << busy << int(RowStatus::downloading) << "Loading";
        // Three states meet here: the row is active, hovered and downloading. The download wins
        // twice, over the hover in the fill and over the active mark in the status. 99.9 is cut to
        // 99.
        QTest::newRow("downloading 0.999")
            << "solar"
            << "a"
            << ""
            << "a" << 0.999 << true << false << false << busy << int(RowStatus::downloading) << "99%";
        QTest::newRow("downloading NaN") << "solar"
                                         << ""
                                         << ""
                                         << "a" << std::numeric_limits<double>::quiet_NaN() << false << false << false
                                         << busy << int(RowStatus::downloading) << "Loading";
        // The row that is being applied takes no clicks, yet it is not disabled; that flag is for
        // the other rows while one is busy.
        QTest::newRow("applying") << "solar"
                                  << "a"
                                  << "a"
                                  << "" << 0.0 << false << false << false << busy << int(RowStatus::applying)
                                  << "Applying";
        // While "b" is applied this row is disabled, takes no clicks and does not light up under
        // the pointer, but keeps its own status.
        QTest::newRow("another applies, hovered")
            << "solar"
            << ""
            << "b"
            << "" << 0.0 << true << false << true << none << int(RowStatus::notCached) << "";
        // A disabled row keeps its active mark, and the progress of 0.5 belongs to "b", so no text
        // appears here.
        QTest::newRow("another downloads, active")
            << "solar"
            << "a"
            << ""
            << "b" << 0.5 << false << false << true << none << int(RowStatus::active) << "";
    }

    void rows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, active);
        QFETCH(QString, applying);
        QFETCH(QString, downloading);
        QFETCH(double, progress);
        QFETCH(bool, hovered);
        QFETCH(bool, clickable);
        QFETCH(bool, disabled);
        QFETCH(int, fill);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Turns the table's empty text into an empty optional, since an id of "" would be a value
        // and not the absence of one.
        auto id = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        // Filled by position: active, applying, downloading, progress. The first three have the
        // same type, so swapping them would still compile and test the wrong state.
        StoreState state{id(active), id(applying), id(downloading), progress, {}, {}};
        const RowFlags flags = rowFlags(popoverItem("a", kind), state);
        QCOMPARE(flags.isDisabled, disabled);
        QCOMPARE(rowClickable(flags), clickable);
        QCOMPARE(int(rowFill(flags, hovered)), fill);
        QCOMPARE(int(rowStatus(flags)), status);
        QCOMPARE(rowStatusText(flags, true), text);
    }

    // The progress bar: at least 8 wide and 2 % of the bar; a progress that
    // is not a number fills the least.
    void barFill_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("expected");
        // 2 % of 280 is 5.6, less than 8, so the fixed minimum decides. In the next row 2 % of
        // 1000 is 20 and decides instead.
        QTest::newRow("none") << 280.0 << 0.0 << 8.0;
        QTest::newRow("2 % of a wide bar") << 1000.0 << 0.001 << 20.0;
        QTest::newRow("half") << 280.0 << 0.5 << 140.0;
        // Progress above 1 is held at the full width, so the fill cannot run past the bar.
        QTest::newRow("beyond 1") << 280.0 << 3.0 << 280.0;
        QTest::newRow("NaN") << 1000.0 << std::numeric_limits<double>::quiet_NaN() << 20.0;
        // Infinity counts as not a number, not as "beyond 1": it gives the least fill of 20, not
        // the full 1000.
        QTest::newRow("infinity") << 1000.0 << std::numeric_limits<double>::infinity() << 20.0;
    }

    void barFill()
    {
        QFETCH(double, width);
        QFETCH(double, progress);
        QFETCH(double, expected);
        QCOMPARE(PopoverRules::barFill(width, progress), expected);
    }

    // The model over real services: the card shows the first wallpaper
    // until one in the list is active; the quick switch's rows change only
    // when the shown ids do (a favourite added while the whole list shows
    // moves no row); the Fav pill narrows the list and a last favourite
    // removed brings the whole list back.
    void modelCardAndQuickSwitch()
    {
        PopoverFixture f;
        PopoverModel popover(f.services());
        // Watches the model's signals and indexes from here to the end, so each change of the list
        // below is also checked for consistent row notifications.
        QAbstractItemModelTester tester(popover.quickSwitch());
        // Nothing has been applied yet, so the title comes from the first wallpaper of the list.
        QCOMPARE(popover.cardTitle(), QString("VOL.a · Lake a"));
        QCOMPARE(popover.quickSwitchTitle(), QString("Quick Switch (3)"));
        QCOMPARE(popover.listHeight(), 89);
        QVERIFY(popover.showsShuffle());
        QVERIFY(!popover.showsFavoritesPill());

        QSignalSpy removed(popover.quickSwitch(), &QAbstractItemModel::rowsRemoved);
        // The whole list is showing, so the ids are a, b, c before and after. Only the pill may
        // appear; rows removed and put back would reset the view for nothing.
        f.store->toggleFavorite(popoverItem("c"));
        QCOMPARE(removed.count(), 0);
        QVERIFY(popover.showsFavoritesPill());
        popover.toggleFavoritesOnly();
        QCOMPARE(proxyIDs(*popover.quickSwitch()), QStringList({"c"}));
        QCOMPARE(popover.quickSwitchTitle(), QString("Favorites (1)"));
        QVERIFY(!popover.showsShuffle());
        // The last favourite goes while the filter is on. The rows return to all three although
        // the filter itself stays set, as the check of showFavoritesOnly() below states.
        f.store->toggleFavorite(popoverItem("c"));
        QCOMPARE(proxyIDs(*popover.quickSwitch()), QStringList({"a", "b", "c"}));
        QCOMPARE(popover.quickSwitchTitle(), QString("Quick Switch (3)"));
        QVERIFY(popover.showFavoritesOnly());

        // The language changes under a living model: its texts have to come out in the new
        // language without a new popover.
        f.l10n->setLanguage(AppLanguage::zh);
        QCOMPARE(popover.cardTitle(), QStringLiteral("VOL.a · 湖 a"));
        QCOMPARE(popover.rotationLine(), QStringLiteral("默认每天 08:00"));
    }

    // The footer's link: one "@" before the stored handle, and the profile
    // page only through the URL opener, only when it is a web address.
    void footerLink_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("opened");
        // The stored "@" is not doubled; the row after it has none stored and gets one. Both end
        // up as "X @qiro".
        QTest::newRow("handle with its @") << "@qiro"
                                           << "https://x.example/qiro"
                                           << "X @qiro" << QStringList{"https://x.example/qiro"};
        QTest::newRow("handle without") << "qiro"
                                        << "http://x.example/qiro"
                                        << "X @qiro" << QStringList{"http://x.example/qiro"};
        // This and the next row hold addresses that are well formed but neither http nor https.
        // The text still shows, and a click opens nothing.
        QTest::newRow("a script address") << "qiro"
                                          << "javascript:alert(1)"
                                          << "X @qiro" << QStringList{};
        QTest::newRow("a file") << "qiro"
                                << "file:///etc/passwd"
                                << "X @qiro" << QStringList{};
        // An empty handle gives no "@" either, only the "X" with its space, and an empty page
        // opens nothing.
        QTest::newRow("none") << ""
                              << ""
                              << "X " << QStringList{};
    }

    void footerLink()
    {
        QFETCH(QString, handle);
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QStringList, opened);
        PopoverFixture f;
        Settings settings;
        // Both values are stored before the model is built, so it finds them whether it reads them
        // at once or later.
        settings.setValue(MakerProfile::xHandleKey, handle);
        settings.setValue(MakerProfile::xProfileURLKey, page);
        PopoverModel popover(f.services());
        QCOMPARE(popover.socialText(), text);
        popover.openSocial();
        QStringList urls;
        // The comparison is over the whole list of opened addresses, so a second opening by the
        // same click would fail as well.
        for (const QUrl &url : f.urls.opened)
            urls.append(url.toString());
        QCOMPARE(urls, opened);
    }

    // Rules opens the gallery at once and asks it for its rules sheet 120 ms
    // later; a gallery built by that opening still hears it.
    void rulesAfterTheGalleryOpens()
    {
        PopoverFixture f;
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        // Only the factory is registered here. The gallery window and its model are to come from
        // openRules(), which is the case where a request sent too early would find no listener.
        windows.addWindow(WindowController::galleryID, QUrl("qrc:/Qiro/Gallery/GalleryWindow.qml"), [&]() -> QObject * {
            return new GalleryViewModel(
                {*f.catalog, *f.store, *f.updates, *f.l10n, *f.analytics, &windows, nullptr, false});
        });
        PopoverModel popover(f.services(&windows));
        QSignalSpy requested(&windows, &WindowController::rulesRequested);
        popover.openRules();
        QQuickWindow *gallery = windows.builtWindow(WindowController::galleryID);
        QVERIFY(gallery && gallery->isVisible());
        auto *model = qobject_cast<GalleryViewModel *>(windows.model(WindowController::galleryID));
        QVERIFY(model);
        // The gallery is visible but the sheet is not yet asked for; without this check a sheet
        // opened at once would pass the rest.
        QVERIFY(!model->showAutoRotateSheet());
        // The fixture's scheduler moves only when told to, so both sides of the 120 ms limit are
        // tested exactly and without waiting: nothing at 119, one request at 120.
        f.scheduler.advance(119);
        QCOMPARE(requested.count(), 0);
        f.scheduler.advance(1);
        QCOMPARE(requested.count(), 1);
        QVERIFY(model->showAutoRotateSheet());
    }

    // The quick-switch list offscreen: a list of up to eight rows shows
    // whole, with no scrolling and no bar; a longer one scrolls. Imported
    // rows' titles start where the catalog rows' do.
    void quickSwitchListFitsItsRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        // Eight and nine are the two sides of the limit at which the list's height stops growing.
        QTest::newRow("eight") << 8;
        QTest::newRow("nine") << 9;
        QTest::newRow("twenty") << 20;
    }
    void quickSwitchListFitsItsRows()
    {
        QFETCH(int, rows);
        QList<WallpaperItem> wallpapers;
        // The first row is an import and the others are catalog items, which gives the comparison
        // of title positions below one of each.
        for (int i = 0; i < rows; ++i)
            wallpapers.append(popoverItem(QStringLiteral("w%1").arg(i), i == 0 ? "importPhoto" : "solar"));
        PopoverFixture f(wallpapers);
        PopoverWindow shown(f);
        QQuickWindow *window = shown.window;
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *list = window->findChild<QQuickItem *>("quickSwitchList");
        QVERIFY(list);
        // The list may lay out its rows only after the window is exposed, so the height is waited
        // for; read too early it could be 0 and look like a list that fits.
        QTRY_VERIFY(list->property("contentHeight").toDouble() > 0);
        // The margins scroll with the rows, so they count as content. Leaving them out could hide
        // a list that is too tall by just its margins.
        const double content = list->property("contentHeight").toDouble() + list->property("topMargin").toDouble()
                               + list->property("bottomMargin").toDouble();
        const bool scrolls = rows > 8;
        QCOMPARE(content > list->height(), scrolls);
        auto *bar = window->findChild<QQuickItem *>("quickSwitchBar");
        QVERIFY(bar);
        // The bar's size is the visible share of the content: 1 when everything fits, less when
        // there is something to scroll.
        QCOMPARE(bar->property("size").toDouble() < 1, scrolls);

        // With one row there is only the import and no catalog row to compare it with.
        if (rows < 2)
            return;
        // Two searches, first the row by its id and then the title inside it, because each row has
        // an item named "rowTitle".
        QQuickItem *imported = itemNamed(itemNamed(list, "row_w0"), "rowTitle");
        QQuickItem *catalog = itemNamed(itemNamed(list, "row_w1"), "rowTitle");
        QVERIFY(imported && catalog);
        // The titles sit in different rows, so their own x values are relative to different
        // parents; scene coordinates make them comparable.
        QCOMPARE(imported->mapToScene(QPointF()).x(), catalog->mapToScene(QPointF()).x());
    }

    // The window offscreen: the rotation switch shows the store's state after
    // a click and after a change made elsewhere; the card and list show.
    void rotationSwitchFollowsTheStore()
    {
        PopoverFixture f;
        PopoverWindow shown(f);
        QQuickWindow *window = shown.window;
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *toggle = window->findChild<QQuickItem *>("rotationSwitch");
        QVERIFY(toggle);
        // Clicks the middle of the item. The position is mapped to the scene because mouseClick
        // expects window coordinates, and it is worked out anew for each click.
        auto click = [window](QQuickItem *item) {
            QTest::mouseClick(window, Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        QVERIFY(!toggle->property("checked").toBool());
        // A real click, so the whole path is tested: from the switch to the store and back to what
        // the switch shows.
        click(toggle);
        QVERIFY(f.store->autoRotateEnabled());
        QVERIFY(toggle->property("checked").toBool());
        // The store changes without the switch after a click has already been handled. A switch
        // that set its own state on that click, and lost its link to the store by it, would stay
        // on here.
        f.store->setAutoRotateEnabled(false);
        QVERIFY(!toggle->property("checked").toBool());
        f.store->setAutoRotateEnabled(true);
        QVERIFY(toggle->property("checked").toBool());
        // The second click starts from a state set by the store, so it must turn rotation off; a
        // switch with a stale state of its own would ask for the wrong value.
        click(toggle);
        QVERIFY(!f.store->autoRotateEnabled());
        QVERIFY(!toggle->property("checked").toBool());

        QCOMPARE(window->findChild<QQuickItem *>("quickSwitchTitle")->property("text").toString(),
                 QString("Quick Switch (3)"));
        // The same 89 that listHeight(3) gives, now as the real height of the item in the window.
        QCOMPARE(window->findChild<QQuickItem *>("quickSwitchList")->height(), 89.0);
        QCOMPARE(window->width(), 310);
    }
};

// Provides main() with the application object that windows and events need. The .moc include after
// it is required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestPopover)
#include "tst_popover.moc"
