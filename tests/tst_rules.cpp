// The auto-rotation rules sheet: its decisions over plain values (size,
// header, hints, schedule card and chips, the time text, the weekday focus
// and an import into the week, the picker's filter, the adaptive columns),
// its model over a real store and catalog in a temporary home (counts,
// the custom album's buttons, a catalog handed over, an import answered
// after the sheet closed) and its window offscreen (controls that keep
// following the store).
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/ViewServices.h"
#include "views/ViewModules.h"
#include "views/components/WindowController.h"
#include "views/rules/RulesSheetModel.h"
#include "views/rules/RulesSheetRules.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

// Runs Qt Test cases in three layers: pure decision functions fed by tables, a sheet model over a
// real store, and the QML sheet driven by simulated clicks and keys. The slots ending in _data
// fill the rows that the slot of the same name fetches, so one body runs once per row. Tests that
// need a store build their own Fixture, and window tests put a SheetWindow on top of it, so no
// state passes from one test to the next. Within a test the fixture comes first, because models
// and windows are built from references into it. Store changes are made directly or through the
// controls, and the tests then read the other side to see that it followed.
QIRO_IMPORT_VIEW_MODULES

using namespace RulesSheetRules;

namespace {

// A Wednesday.
const QDateTime kStart(QDate(2025, 4, 2), QTime(9, 0), QTimeZone::utc());

// Builds a one-stage photo whose texts contain the id, so that a search for the id finds it. The
// default location names no region the filters know, so such an item drops out as soon as a region
// is chosen.
WallpaperItem wallpaper(const QString &id, const QString &location = QStringLiteral("某地"), bool imported = false)
{
    WallpaperItem w;
    w.id = id;
    w.vol = QStringLiteral("VOL");
    w.title = QStringLiteral("标题 ") + id;
    w.titleEn = QStringLiteral("Title ") + id;
    w.location = location;
    w.stageCount = 1;
    w.stages.append(WallpaperStage{0, QStringLiteral("06:00"), 6.0, QStringLiteral("晨"), QStringLiteral("光"),
                                   std::nullopt, std::nullopt, QStringLiteral("previews/p.jpg")});
    w.mode = WallpaperMode::staticPhoto;
    // The flag is set only on request, so ordinary items keep the default of WallpaperItem.
    if (imported)
        w.isLocalImport = true;
    return w;
}

// Keeps the order of the ids, which matters where a test compares picker rows or weekday slots by
// position.
QList<WallpaperItem> wallpapers(const QStringList &ids)
{
    QList<WallpaperItem> list;
    for (const QString &id : ids)
        list.append(wallpaper(id));
    return list;
}

// Looks a weekday up by position, so the name table must stay in the same order as orderedCases().
// An unknown name gives index -1, which is out of range for at(); use only these seven spellings.
RotationWeekday day(const QString &name)
{
    static const QStringList names{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return RotationWeekdays::orderedCases().at(names.indexOf(name));
}

// "Mon=a Tue=gone" as a plan.
WeekPlan planOf(const QString &entries)
{
    WeekPlan plan;
    // Each entry is split at its first equals sign. "Tue=" therefore plans an empty id for
    // Tuesday, which is different from leaving Tuesday out; syncedFocusAndToday() uses that to
    // test an entry with nothing in it.
    for (const QString &entry : entries.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        plan.insert(day(entry.section(QLatin1Char('='), 0, 0)), entry.section(QLatin1Char('='), 1));
    return plan;
}

// Turns "x a b" into a set, so comparisons against it ignore order and repeated words.
QSet<QString> setOf(const QString &words)
{
    const QStringList ids = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(ids.begin(), ids.end());
}

// A store with the test doubles and a catalog service whose visible list is
// read from a file of the test, the English interface, in a temporary home.
struct Fixture : ViewServices
{
    // The default catalog has three wallpapers, the source of totals such as "1/3" in the tests
    // below. Tests that need regions or special ids pass their own list.
    explicit Fixture(const QList<WallpaperItem> &visible = wallpapers({"a", "b", "c"}))
        : ViewServices(kStart, catalogOf(visible))
    {
        // The store does not get the catalog by itself here: without this hand-over, ids planned
        // or selected in a test would have no wallpapers behind them.
        store->setCurrentCatalog(catalog->visibleWallpapers());
    }

    // Bundles what a model needs from this fixture. The model works on the fixture's own catalog
    // and store, so the fixture has to outlive it; declaring it first in the test gives that order
    // of destruction.
    RulesSheetModel::Services services(WindowController *windows = nullptr)
    {
        return {*catalog, *store, *l10n, clock, windows};
    }

    // Writes p0.png, p1.png and so on, then imports them and blocks until the import task has
    // finished. The caller can count the imports right after the call. The pictures differ in name
    // only.
    QList<WallpaperItem> importPictures(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.append(QUrl::fromLocalFile(picture(QStringLiteral("p%1.png").arg(i))));
        // waitFor runs an event loop until the coroutine ends, so queued work of the import can
        // still be delivered while the test waits.
        return QCoro::waitFor(store->importLocalImages(urls, false));
    }

    // Creates a real image file under the temporary home, because the import reads files from
    // disk. A second call with the same name writes the same path again.
    QString picture(const QString &name)
    {
        const QString path = home.filePath(QStringLiteral("pictures/") + name);
        // QImage::save does not create directories, so the folder has to exist before the save.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    }
};

// The sheet's window offscreen over a presenter, built by the window
// controller with its model.
struct SheetWindow
{
    // Members are destroyed in reverse order, so the window controller goes before the engine it
    // refers to. Keep the engine first.
    QQmlEngine engine;
    WindowController windows{engine};
    QQuickWindow presenter;
    // A guarded pointer that turns null when the window is deleted. The closing tests wait for
    // exactly that, so a raw pointer here would leave them reading a dead window.
    QPointer<QQuickWindow> sheet;

    explicit SheetWindow(Fixture &f)
    {
        // The import path must be known before present() loads the sheet's QML, or its modules
        // would not be found.
        engine.addImportPath(viewModulesImportPath);
        // The factory captures the fixture and this object by reference and runs later than this
        // line, so neither may move or die before the window is done with them.
        windows.addWindow(WindowController::rulesID, QUrl("qrc:/Qiro/Rules/RulesSheet.qml"),
                          [&f, this]() -> QObject * { return new RulesSheetModel(f.services(&windows)); });
        // The presenter gets its size before the sheet is presented, since the sheet's own size is
        // worked out from it: 1140 x 760 is the parent size the window tests expect.
        presenter.resize(1140, 760);
        presenter.show();
        sheet = windows.present(WindowController::rulesID, &presenter);
    }

    RulesSheetModel *model() const { return qobject_cast<RulesSheetModel *>(windows.model(WindowController::rulesID)); }
    // Searches the QObject tree below the window and returns null when nothing has that name.
    // Delegates are reached through findItem() instead.
    QQuickItem *find(const char *name) const { return sheet->findChild<QQuickItem *>(name); }
    // An item made by a Repeater (not a child object of the window).
    QQuickItem *findItem(const QString &name, QQuickItem *under = nullptr) const
    {
        // Walks the visual tree depth first, starting at the window's content item unless told
        // otherwise. A child is compared before its own descendants, and the first match wins, so
        // names should be unique within the sheet.
        for (QQuickItem *child : (under ? under : sheet->contentItem())->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = findItem(name, child))
                return found;
        }
        return nullptr;
    }
    void click(QQuickItem *item) const
    {
        // Clicks the middle of the item, mapped to window coordinates. The item has to be laid out
        // and uncovered by then, otherwise the press lands on something else; callers wait for
        // exposure or visibility first.
        QTest::mouseClick(sheet, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

} // namespace

// Each slot below is a test of its own, found by name through the meta-object. A new table needs a
// slot with the same name plus _data, or its rows are never fetched.
class TestRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- decisions

    void sheetSize_data()
    {
        QTest::addColumn<AutoRotatePool>("pool");
        QTest::addColumn<QSizeF>("parent");
        QTest::addColumn<QRectF>("screen"); // empty: no screen
        QTest::addColumn<QSize>("size");
        const QSizeF settings(1280, 820);
        const QRectF large(0, 0, 2560, 1415);
        const QRectF small(0, 0, 700, 500);
        // The expected size matches shares of the parent: 1280 x 0.9 = 1152 wide and 820 x 0.86 =
        // 705.2, so 705 high. The custom row uses 0.85 of the width, 1088, while the one-column
        // pools stay at 620 x 600.
        QTest::newRow("settings sheet, weekly") << AutoRotatePool::weeklyPlan << settings << large << QSize(1152, 705);
        QTest::newRow("settings sheet, custom") << AutoRotatePool::custom << settings << large << QSize(1088, 705);
        QTest::newRow("settings sheet, random") << AutoRotatePool::randomAll << settings << large << QSize(620, 600);
        QTest::newRow("settings sheet, favourites")
            << AutoRotatePool::favorites << settings << large << QSize(620, 600);
        // On the small screen the results are still wider than the 700 the screen offers, and 540
        // is higher than its 500. The minimum size wins over the screen here.
        QTest::newRow("700x500 screen, one column")
            << AutoRotatePool::favorites << settings << small << QSize(620, 540);
        QTest::newRow("700x500 screen, weekly") << AutoRotatePool::weeklyPlan << settings << small << QSize(720, 540);
        // The same shares would give 1800 x 860 for this parent, but 1240 x 780 is expected, so
        // this row pins the upper limit of the weekly sheet.
        QTest::newRow("parent 2000 wide, weekly")
            << AutoRotatePool::weeklyPlan << QSizeF(2000, 1000) << large << QSize(1240, 780);
        // Width and height are limited separately: the width stops at the custom pool's maximum of
        // 1180, while the height, 700 x 0.86 = 602, is raised to the floor of 620.
        QTest::newRow("parent 2000 wide, custom")
            << AutoRotatePool::custom << QSizeF(2000, 700) << large << QSize(1180, 620);
        // Here 800 x 0.85 = 680 is below the custom pool's floor, so the sheet becomes 880 wide,
        // more than its parent.
        QTest::newRow("small parent, custom floor")
            << AutoRotatePool::custom << QSizeF(800, 600) << large << QSize(880, 620);
        QTest::newRow("no screen, weekly")
            << AutoRotatePool::weeklyPlan << QSizeF(2000, 1000) << QRectF() << QSize(1240, 780);
        // Neither a parent nor a screen is known: the function still has to return a usable size
        // instead of an empty one.
        QTest::newRow("no screen, random") << AutoRotatePool::randomAll << QSizeF() << QRectF() << QSize(620, 600);
    }
    void sheetSize()
    {
        QFETCH(AutoRotatePool, pool);
        QFETCH(QSizeF, parent);
        QFETCH(QRectF, screen);
        QFETCH(QSize, size);
        // An empty rectangle in the table stands for a missing screen and is turned into nullopt
        // here, because the function takes an optional.
        QCOMPARE(RulesSheetRules::sheetSize(pool, parent, screen.isEmpty() ? std::nullopt : std::optional(screen)),
                 size);
    }

    // Centred on the parent, and kept on the screen.
    void sheetPlacement()
    {
        // Plain centring: x is 100 + 1000 / 2 - 600 / 2 = 300, and y is 100 + 800 / 2 - 400 / 2 =
        // 300.
        QCOMPARE(sheetPosition(QRect(100, 100, 1000, 800), QSize(600, 400), QRect(0, 0, 1920, 1080)), QPoint(300, 300));
        // Centring gives (1200, 500), which would run off the lower right. The position is pulled
        // back to 1920 - 1000 = 920 and 1080 - 700 = 380.
        QCOMPARE(sheetPosition(QRect(1500, 700, 400, 300), QSize(1000, 700), QRect(0, 0, 1920, 1080)),
                 QPoint(920, 380));
        // The centred position (-400, -300) is moved to the screen's origin. The next check passes
        // no screen and gets the centred position unchanged.
        QCOMPARE(sheetPosition(QRect(-300, -200, 400, 300), QSize(600, 500), QRect(0, 0, 1920, 1080)), QPoint(0, 0));
        QCOMPARE(sheetPosition(QRect(-300, -200, 400, 300), QSize(600, 500), std::nullopt), QPoint(-400, -300));
    }

    void headerAndHint_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<AutoRotatePool>("pool");
        QTest::addColumn<int>("favorites");
        QTest::addColumn<int>("custom");
        QTest::addColumn<int>("weekly");
        QTest::addColumn<HeaderStatus>("status");
        QTest::addColumn<PoolHint>("hint");
        using P = AutoRotatePool;
        using H = HeaderStatus;
        // The capsule that offers to enable rotation is expected only when rotation is off, the
        // pool is the album or the weekly plan, and that pool has something in it. In the other
        // cases the header keeps the summary.
        QTest::newRow("off, custom empty") << false << P::custom << 0 << 0 << 0 << H::summary << PoolHint::custom;
        QTest::newRow("off, custom with one")
            << false << P::custom << 0 << 1 << 0 << H::enableCapsule << PoolHint::none;
        QTest::newRow("on, custom with one") << true << P::custom << 0 << 1 << 0 << H::summary << PoolHint::none;
        QTest::newRow("off, weekly planned")
            << false << P::weeklyPlan << 0 << 0 << 2 << H::enableCapsule << PoolHint::none;
        // The full album must not count for the weekly plan: both the header and the hint look
        // only at the chosen pool.
        QTest::newRow("off, weekly empty, album full")
            << false << P::weeklyPlan << 3 << 5 << 0 << H::summary << PoolHint::weeklyPlan;
        // The random pool gives neither capsule nor hint, since it does not depend on anything the
        // user has to fill first.
        QTest::newRow("off, random, all full") << false << P::randomAll << 3 << 5 << 7 << H::summary << PoolHint::none;
        QTest::newRow("off, favourites none")
            << false << P::favorites << 0 << 5 << 7 << H::summary << PoolHint::favorites;
        QTest::newRow("on, favourites some") << true << P::favorites << 1 << 0 << 0 << H::summary << PoolHint::none;
    }
    void headerAndHint()
    {
        QFETCH(bool, enabled);
        QFETCH(AutoRotatePool, pool);
        QFETCH(int, favorites);
        QFETCH(int, custom);
        QFETCH(int, weekly);
        QFETCH(HeaderStatus, status);
        QFETCH(PoolHint, hint);
        // The two functions take the counts in a different order, weekly before custom here and
        // custom before weekly in the next call. All of them are ints, so a swap would compile.
        QCOMPARE(headerStatus(enabled, pool, weekly, custom), status);
        QCOMPARE(poolHint(pool, favorites, custom, weekly), hint);
        // The text is empty exactly when there is no hint, so an empty string can serve as the
        // sign that nothing is to be shown.
        QCOMPARE(poolHintText(hint, true).isEmpty(), hint == PoolHint::none);
    }

    // Pins the wording in one language per pool, and the two symbols, which set an informing hint
    // apart from the one about planning.
    void hintTexts()
    {
        QCOMPARE(
            poolHintText(PoolHint::favorites, true),
            QString("No favorites yet—click the heart icon on any card. Falls back to All Random until you add one."));
        QCOMPARE(poolHintText(PoolHint::weeklyPlan, false),
                 QString("在右侧点选周一～周日并点击壁纸排班，或点「随机填满」一键生成一周 7 张。"));
        QCOMPARE(poolHintSymbol(PoolHint::custom), QString("info.circle"));
        QCOMPARE(poolHintSymbol(PoolHint::weeklyPlan), QString("calendar.badge.plus"));
    }

    void scheduleCardAndChips_data()
    {
        QTest::addColumn<AutoRotatePool>("pool");
        QTest::addColumn<AutoRotateSchedule>("schedule");
        QTest::addColumn<ScheduleCard>("card");
        using P = AutoRotatePool;
        using S = AutoRotateSchedule;
        QTest::newRow("daily") << P::randomAll << S::daily << ScheduleCard::time;
        QTest::newRow("every 3 days") << P::favorites << S::every3Days << ScheduleCard::time;
        QTest::newRow("weekly schedule") << P::custom << S::weekly << ScheduleCard::time;
        QTest::newRow("interval") << P::randomAll << S::customInterval << ScheduleCard::interval;
        QTest::newRow("wake") << P::randomAll << S::onWake << ScheduleCard::wake;
        // The weekly plan runs by weekday at a time of day, so it shows the time card even when
        // the stored schedule is onWake, which would show the wake card for another pool.
        QTest::newRow("weekly plan whatever the schedule") << P::weeklyPlan << S::onWake << ScheduleCard::time;
    }
    void scheduleCardAndChips()
    {
        QFETCH(AutoRotatePool, pool);
        QFETCH(AutoRotateSchedule, schedule);
        QFETCH(ScheduleCard, card);
        QCOMPARE(scheduleCard(pool, schedule), card);
    }

    void chips()
    {
        // The weekly plan has its own list of hours, midnight included. Both lists hold five
        // entries, so the chip at position 4 means 12 for the weekly plan and 21 otherwise;
        // typedTime() relies on that.
        QCOMPARE(hourChips(AutoRotatePool::weeklyPlan), QList<int>({0, 7, 8, 9, 12}));
        QCOMPARE(hourChips(AutoRotatePool::custom), QList<int>({8, 9, 12, 18, 21}));
        QCOMPARE(hourChipText(0), QString("00:00"));
        // 08:30 selects no hour chip; 08:00 selects the 08:00 chip.
        for (int hour : hourChips(AutoRotatePool::randomAll))
            QVERIFY(!isHourChipSelected(hour, 8, 30));
        // A chip stands for a full hour, so the minute must be zero as well as the hour equal.
        QVERIFY(isHourChipSelected(8, 8, 0));
        // 12 days is not "12h".
        const QuickChip twelveHours = quickChips().at(2);
        QCOMPARE(twelveHours.english, QString("12h"));
        QCOMPARE(twelveHours.chinese, QString("每 12 小时"));
        // The number alone is not enough: value and unit must both match, or 12 days would light
        // the 12-hour chip.
        QVERIFY(!isQuickChipSelected(twelveHours, 12, CustomRotateUnit::days));
        QVERIFY(isQuickChipSelected(twelveHours, 12, CustomRotateUnit::hours));
    }

    void timeText_data()
    {
        QTest::addColumn<QString>("text");
        // An hour of -1 marks a text that must be refused; the minute in such a row is not looked
        // at.
        QTest::addColumn<int>("hour"); // -1: not a time
        QTest::addColumn<int>("minute");
        QTest::newRow("08:30") << "08:30" << 8 << 30;
        QTest::newRow("midnight") << "00:00" << 0 << 0;
        QTest::newRow("23:59") << "23:59" << 23 << 59;
        QTest::newRow("hour 24") << "24:00" << -1 << 0;
        QTest::newRow("minute 60") << "08:60" << -1 << 0;
        // Exactly two digits are required on each side of the colon, so a time that reads well to
        // a person is refused too.
        QTest::newRow("one digit") << "8:30" << -1 << 0;
        QTest::newRow("letters") << "ab:cd" << -1 << 0;
        QTest::newRow("dash") << "08-30" << -1 << 0;
        // A field that has been partly typed over can hold blanks where digits belong. Such a text
        // must not be read as 08:03.
        QTest::newRow("mask blanks") << "08: 3" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }
    void timeText()
    {
        QFETCH(QString, text);
        QFETCH(int, hour);
        QFETCH(int, minute);
        const std::optional<std::pair<int, int>> parsed = parseTime(text);
        QCOMPARE(parsed.has_value(), hour >= 0);
        if (parsed) {
            QCOMPARE(*parsed, std::pair(hour, minute));
            // Round trip: formatting the parsed time has to give back the very text, leading zeros
            // included.
            QCOMPARE(RulesSheetRules::timeText(hour, minute), text);
        }
    }

    void timeSteps()
    {
        // Caret before the colon: the hour; from it on: the minute; both wrap.
        QCOMPARE(stepTime(0, 15, 0, -1), std::pair(23, 15));
        QCOMPARE(stepTime(23, 15, 2, 1), std::pair(0, 15));
        // The minute wraps within its hour: 08:59 stepped up is 08:00, not 09:00.
        QCOMPARE(stepTime(8, 59, 3, 1), std::pair(8, 0));
        QCOMPARE(stepTime(8, 0, 5, -1), std::pair(8, 59));
    }

    void focusMoves_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("imported"); // planned from the focus on, then advance
        QTest::addColumn<QString>("planAfter");
        QTest::addColumn<QString>("focusAfter");
        const QStringList nine{"i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
        // Seven days take the first seven imports, from Friday round to Thursday; i8 and i9 are
        // left out rather than overwriting Friday. With no open day left the focus stays where it
        // was.
        QTest::newRow("Friday + 9 imports") << ""
                                            << "i1 i2 i3 i4 i5 i6 i7 i8 i9"
                                            << "Fri" << nine << "Fri=i1 Sat=i2 Sun=i3 Mon=i4 Tue=i5 Wed=i6 Thu=i7"
                                            << "Fri";
        // After Sunday the order goes on with Monday, so i2 lands there, and the first open day
        // after that is Tuesday.
        QTest::newRow("Sunday + 2") << ""
                                    << "i1 i2"
                                    << "Sun" << QStringList{"i1", "i2"} << "Sun=i1 Mon=i2"
                                    << "Tue";
        // Monday is the only other open day and takes i2. Importing fills days from the focus on
        // whether or not they are planned, whereas the focus afterwards looks only for an open one
        // and finds none.
        QTest::newRow("Sunday + 2, rest planned")
            << "Tue=a Wed=a Thu=a Fri=a Sat=a"
            << "a i1 i2"
            << "Sun" << QStringList{"i1", "i2"} << "Mon=i2 Tue=a Wed=a Thu=a Fri=a Sat=a Sun=i1"
            << "Sun";
        QTest::newRow("Wednesday with the rest planned")
            << "Mon=a Tue=a Thu=a Fri=a Sat=a Sun=a"
            << "a b"
            << "Wed" << QStringList{"b"} << "Mon=a Tue=a Wed=b Thu=a Fri=a Sat=a Sun=a"
            << "Wed";
        // Wednesday has an entry, but its id is not among the known wallpapers, so the day counts
        // as open. The search from Monday skips Tuesday, whose wallpaper is known, and stops there
        // before reaching the unplanned Sunday.
        QTest::newRow("a stale entry is open") << "Mon=a Tue=a Wed=gone Thu=a Fri=a Sat=a"
                                               << "a b"
                                               << "Mon" << QStringList{"b"} << "Mon=b Tue=a Wed=gone Thu=a Fri=a Sat=a"
                                               << "Wed";
    }
    void focusMoves()
    {
        QFETCH(QString, plan);
        QFETCH(QString, known);
        QFETCH(QString, focus);
        QFETCH(QStringList, imported);
        QFETCH(QString, planAfter);
        QFETCH(QString, focusAfter);
        WeekPlan week = planOf(plan);
        // The assignments are inserted over the existing plan, so a day that was planned before
        // takes the new id, as Monday does in the stale-entry row.
        for (const auto &[weekday, id] : weekAssignments(day(focus), imported))
            week.insert(weekday, id);
        QCOMPARE(week, planOf(planAfter));
        QCOMPARE(advancedFocus(day(focus), week, setOf(known)), day(focusAfter));
    }

    void syncedFocusAndToday()
    {
        const QSet<QString> known = setOf("a");
        // Unlike advancedFocus(), this looks from Monday on and ignores where the focus was. The
        // day passed in, Thursday here, is used only when the whole week is planned, as in the
        // last of these checks.
        QCOMPARE(syncedFocus({}, known, day("Thu")), day("Mon"));
        QCOMPARE(syncedFocus(planOf("Mon=a Tue=gone"), known, day("Thu")), day("Tue"));
        // An empty id counts as open just like a missing or unknown one.
        QCOMPARE(syncedFocus(planOf("Mon=a Tue= Wed=a"), known, day("Thu")), day("Tue"));
        QCOMPARE(syncedFocus(planOf("Mon=a Tue=a Wed=a Thu=a Fri=a Sat=a Sun=a"), known, day("Thu")), day("Thu"));
        // Today from the calendar number; Monday outside 1...7.
        QCOMPARE(todayOf(1), RotationWeekday::sunday);
        QCOMPARE(todayOf(5), RotationWeekday::thursday);
        QCOMPARE(todayOf(0), RotationWeekday::monday);
        QCOMPARE(todayOf(8), RotationWeekday::monday);
        QCOMPARE(dayList({day("Mon"), day("Wed"), day("Fri")}, true), QString("Mon·Wed·Fri"));
        QCOMPARE(dayList({day("Mon"), day("Wed"), day("Fri")}, false), QString("周一·周三·周五"));
    }

    void pickerFilter_data()
    {
        QTest::addColumn<WallpaperRegion>("region");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("active");
        QTest::newRow("everything, imports first")
            << WallpaperRegion::all << "" << QStringList{"imp", "fuji", "lake"} << false;
        // A region hides imports even when their texts would match it, as the import's location
        // does in the test body.
        QTest::newRow("Japan hides imports") << WallpaperRegion::japan << "" << QStringList{"fuji"} << true;
        // Blanks are trimmed for the matching, so all rows stay, but the filter still counts as
        // active. albumButtonsWriteOnce() sees the same split in the button's label.
        QTest::newRow("blanks narrow nothing")
            << WallpaperRegion::all << "   " << QStringList{"imp", "fuji", "lake"} << true;
        QTest::newRow("a search") << WallpaperRegion::all << "lake" << QStringList{"lake"} << true;
        // Region and search must both match: "fuji" finds the item by its text, but the item is
        // not in China.
        QTest::newRow("nothing matches") << WallpaperRegion::china << "fuji" << QStringList{} << true;
    }
    void pickerFilter()
    {
        QFETCH(WallpaperRegion, region);
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        QFETCH(bool, active);
        // The import's texts name Japan too.
        const QList<WallpaperItem> imports{wallpaper("imp", QStringLiteral("日本"), true)};
        QList<WallpaperItem> visible{wallpaper("fuji", QStringLiteral("日本 富士")), wallpaper("lake")};
        visible[1].titleEn = QStringLiteral("Lake");
        QStringList kept;
        // Imports are passed separately and come out ahead of the catalog, so the comparison
        // checks the order as well as the contents.
        for (const WallpaperItem &item : pickerList(imports, visible, region, search))
            kept.append(item.id);
        QCOMPARE(kept, ids);
        QCOMPARE(isFilterActive(region, search), active);
    }

    void albumButtons()
    {
        // The shown ids are added to the album and replace nothing: x is not on show and stays
        // selected.
        QCOMPARE(albumWithShown(setOf("x a"), {"a", "b"}), setOf("x a b"));
        // Favourites of wallpapers that are gone stay out.
        QCOMPARE(albumWithFavorites(setOf("x"), setOf("a gone"), setOf("a b")), setOf("x a"));
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("minimum");
        QTest::addColumn<qreal>("maximum");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("cell");
        // Columns are as many as fit at the minimum width: (800 + 12) / (185 + 12) = 4.1, so 4.
        // The three gaps take 36, and (800 - 36) / 4 = 191 is the cell.
        QTest::newRow("album 800") << 800.0 << 185.0 << 245.0 << 12.0 << 4 << 191.0;
        QTest::newRow("album capped at max") << 500.0 << 185.0 << 245.0 << 12.0 << 2 << 244.0;
        // 392 / 197 falls just short of 2, so one column remains. It would be 380 wide and is held
        // at the maximum of 245.
        QTest::newRow("one column, capped") << 380.0 << 185.0 << 245.0 << 12.0 << 1 << 245.0;
        // There is always at least one column, and it shrinks below the minimum rather than
        // sticking out of the available width.
        QTest::newRow("narrower than the minimum") << 100.0 << 185.0 << 245.0 << 12.0 << 1 << 100.0;
        QTest::newRow("weekly 1000") << 1000.0 << 168.0 << 225.0 << 10.0 << 5 << 192.0;
        // 2 x 168 + 10 = 346 fits with nothing to spare. This guards the rounding: a division that
        // came out slightly below 2 would lose a column.
        QTest::newRow("exact fit") << 346.0 << 168.0 << 225.0 << 10.0 << 2 << 168.0;
    }
    void columns()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, minimum);
        QFETCH(qreal, maximum);
        QFETCH(qreal, spacing);
        QFETCH(int, count);
        QFETCH(qreal, cell);
        const GridColumns columns = adaptiveColumns(width, minimum, maximum, spacing);
        QCOMPARE(columns.count, count);
        QCOMPARE(columns.cellWidth, cell);
    }

    // ---- the model over a real store

    // The pool cards' four counts: the visible catalog plus the imports,
    // the favourites, the album and the planned weekdays.
    void poolSubtitles()
    {
        Fixture f;
        f.importPictures(2);
        f.store->setFavoriteIDs(setOf("a"));
        f.store->setCustomRotateIDs(setOf("a b gone"));
        f.store->setWeekdayWallpaper(QString("c"), RotationWeekday::monday);
        RulesSheetModel model(f.services());
        QStringList subtitles;
        for (const QVariant &card : model.poolCards())
            subtitles.append(card.toMap().value("subtitle").toString());
        // The total of 5 is three catalog wallpapers plus two imports. The album's 3 counts the
        // stored ids as they are, the unknown "gone" among them, while the favourites and weekdays
        // have one entry each.
        QCOMPARE(subtitles, QStringList({"All 5 wallpapers", "1 favorited", "3 selected", "1/7 days set"}));
        QCOMPARE(model.albumCountText(), QString("3/5"));
        f.store->setAutoRotatePool(AutoRotatePool::favorites);
        // One favourite is enough to leave the favourites pool without a hint.
        QCOMPARE(model.hintText(), QString());
    }

    // Select and Favs each write the album once; Favs leaves out favourites
    // of wallpapers that are gone, so the count never exceeds the total.
    void albumButtonsWriteOnce()
    {
        Fixture f;
        f.store->setFavoriteIDs(setOf("b gone"));
        RulesSheetModel model(f.services());
        // Counts the store's signal, so adding the ids one at a time would show up as several
        // writes.
        QSignalSpy writes(f.store.get(), &WallpaperManager::customRotateIDsChanged);
        QCOMPARE(model.selectText(), QString("All"));
        // Three blanks make the filter active without hiding anything. The label changes to
        // "Select Shown", and selectShown() then still takes all three wallpapers.
        model.setSearchText(QStringLiteral("   "));
        QCOMPARE(model.selectText(), QString("Select Shown"));
        model.selectShown();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(f.store->customRotateIDs(), setOf("a b c"));
        model.clearAlbum();
        // None of the default wallpapers is in Japan, so the picker is now empty. Adding
        // favourites must work all the same, since it goes by the catalog and not by what is
        // shown.
        model.setRegionFilter(Region::Japan);
        model.setSearchText(QString());
        QCOMPARE(model.selectText(), QString("Select Shown"));
        // Clearing the album above was a write too; the spy is emptied so that the next count
        // covers addFavorites() alone.
        writes.clear();
        model.addFavorites();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(f.store->customRotateIDs(), setOf("b"));
        QCOMPARE(model.albumCountText(), QString("1/3"));
    }

    // The count and the focus follow a catalog handed over to the store,
    // though the store does not publish its catalog list.
    void catalogHandOver()
    {
        Fixture f;
        f.store->setAutoRotatePool(AutoRotatePool::weeklyPlan);
        // Tuesday is assigned an id that the current catalog lacks. It therefore does not count,
        // giving "1/7", and as the first open day it takes the focus.
        f.store->setWeekdayAssignments({{RotationWeekday::monday, "a"}, {RotationWeekday::tuesday, "later"}});
        RulesSheetModel model(f.services());
        QCOMPARE(model.weeklyCountText(), QString("1/7"));
        QCOMPARE(model.focus(), RotationWeekday::tuesday);
        QSignalSpy changed(&model, &RulesSheetModel::changed);
        f.store->setCurrentCatalog(wallpapers({"a", "later"}));
        // Checked without waiting: the model has to signal during the hand-over itself.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(model.weeklyCountText(), QString("2/7"));
        // Slots run from Monday, so index 1 is Tuesday, whose wallpaper now exists.
        QCOMPARE(model.weekdaySlots().at(1).toMap().value("hasWallpaper").toBool(), true);
        // Today (a Wednesday) wears the badge.
        QCOMPARE(model.weekdaySlots().at(2).toMap().value("isToday").toBool(), true);
        // Choosing the weekly plan again keeps the day the user chose.
        model.selectWeekday(RotationWeekdays::calendarNumber(RotationWeekday::friday));
        f.store->setAutoRotatePool(AutoRotatePool::weeklyPlan);
        QCOMPARE(model.focus(), RotationWeekday::friday);
    }

    // The picker's rows change only with their ids: marks arrive as
    // dataChanged, a filter removes and brings back only what it hides.
    void pickerRowsChangeOnlyWithIDs()
    {
        Fixture f({wallpaper("fuji", QStringLiteral("日本 富士")), wallpaper("a"), wallpaper("kyoto", "京都 日本")});
        RulesSheetModel model(f.services());
        RulesPickerModel *picker = model.filteredCustomWallpapers();
        // Checks the model's consistency at each of its signals and reports breaches as test
        // failures, for instance rows announced but not removed.
        QAbstractItemModelTester tester(picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(picker, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(picker, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(picker, &QAbstractItemModel::modelReset);
        QSignalSpy changed(picker, &QAbstractItemModel::dataChanged);
        model.toggleAlbum("a");
        f.store->setWeekdayWallpaper(QString("fuji"), RotationWeekday::monday);
        // At least one dataChanged for each of the two changes. The exact number is left open,
        // since marks may be announced in more than one signal.
        QVERIFY(changed.size() >= 2);
        QCOMPARE(picker->index(0, 0).data(RulesPickerModel::DayListRole).toString(), QString("Mon"));
        // With an empty plan the focus started on Monday, and planning Monday through the store
        // does not move it on.
        QCOMPARE(picker->index(0, 0).data(RulesPickerModel::OnFocusDayRole).toBool(), true); // Monday in focus
        QCOMPARE(picker->index(1, 0).data(RulesPickerModel::InAlbumRole).toBool(), true);
        QVERIFY(inserted.isEmpty() && removed.isEmpty());
        model.setRegionFilter(Region::Japan);
        QCOMPARE(picker->ids(), QStringList({"fuji", "kyoto"}));
        // Only "a" is hidden, in a single removal. A reset would give the right ids too, but it
        // makes views rebuild their delegates, hence the separate check on the reset spy.
        QCOMPARE(removed.size(), 1);
        model.setRegionFilter(Region::All);
        // The row returns to its old place in the middle, not to the end.
        QCOMPARE(picker->ids(), QStringList({"fuji", "a", "kyoto"}));
        QCOMPARE(inserted.size(), 1);
        QVERIFY(reset.isEmpty());
    }

    // The import into the week reads the focus when the panel answers.
    void importIntoTheWeek()
    {
        Fixture f;
        // The panel double keeps the request open until answer() is called, which leaves room to
        // change the focus in between.
        f.importPanel.answerLater = true;
        RulesSheetModel model(f.services());
        // Never shown; it only serves to check which window the panel is given as its presenter.
        QWindow sheet;
        model.selectWeekday(RotationWeekdays::calendarNumber(RotationWeekday::friday));
        model.importIntoWeek(&sheet);
        QCOMPARE(f.importPanel.presenters.value(0), QPointer<QWindow>(&sheet));
        // The focus moves while the panel is open. A model that remembered Friday from the moment
        // of the click would plan Friday and Saturday.
        model.selectWeekday(RotationWeekdays::calendarNumber(RotationWeekday::sunday));
        f.importPanel.answer({QUrl::fromLocalFile(f.picture("x.png")), QUrl::fromLocalFile(f.picture("y.png"))});
        // The import goes on after answer() returns, so the test polls until both days are planned
        // before it looks at them.
        QTRY_COMPARE(f.store->assignedWeekdayCount(), 2);
        // In the order of the chosen files, from Sunday on.
        QVERIFY(f.store->weekdayWallpaper(RotationWeekday::sunday)->title.startsWith(QLatin1Char('x')));
        QVERIFY(f.store->weekdayWallpaper(RotationWeekday::monday)->title.startsWith(QLatin1Char('y')));
        // Sunday and Monday are filled, so the next open day is Tuesday.
        QCOMPARE(model.focus(), RotationWeekday::tuesday);
    }

    // ---- the window offscreen

    // The checkbox and the switch show the store's state after a click: a
    // failed registration leaves the box unchecked, and both follow later
    // changes made elsewhere (the tray's switch).
    void controlsFollowTheStore()
    {
        Fixture f;
        SheetWindow w(f);
        QVERIFY(w.sheet);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        QCOMPARE(w.sheet->transientParent(), &w.presenter);
        // The size for the pool, the presenter and the presenter's screen.
        const QRectF area(w.presenter.screen()->availableGeometry());
        QCOMPARE(w.sheet->size(), RulesSheetRules::sheetSize(AutoRotatePool::randomAll, QSizeF(1140, 760), area));
        // A literal on top of the computed size, so that the window's width does not rest on the
        // same function on both sides.
        QCOMPARE(w.sheet->width(), 620);

        QQuickItem *login = w.find("loginCheckBox");
        QVERIFY(login);
        // Makes the next registration fail, so the click asks for a state that the store then
        // refuses.
        f.loginItem.failNextRegister();
        w.click(login);
        QCOMPARE(f.loginItem.registerCalls, 1);
        QVERIFY(!f.store->launchAtLogin());
        // The click would toggle the box by itself. It has to be back at the store's value, or the
        // user would see a setting that is not in force.
        QCOMPARE(login->property("checked").toBool(), false);
        // No click this time: the box can only change if it still follows the store after the one
        // before.
        f.store->setLaunchAtLogin(true);
        QCOMPARE(login->property("checked").toBool(), true);

        QQuickItem *master = w.find("masterSwitch");
        QVERIFY(master);
        w.click(master);
        QVERIFY(f.store->autoRotateEnabled());
        QCOMPARE(master->property("checked").toBool(), true);
        // Both directions are tried after the click, because a control whose binding was lost
        // could still agree with the store by chance in one of them.
        f.store->setAutoRotateEnabled(false);
        QCOMPARE(master->property("checked").toBool(), false);
        f.store->setAutoRotateEnabled(true);
        QCOMPARE(master->property("checked").toBool(), true);
    }

    // The weekly count on the window follows a new catalog; Return closes
    // the sheet.
    void weeklyCountFollowsTheCatalog()
    {
        Fixture f;
        f.store->setAutoRotatePool(AutoRotatePool::weeklyPlan);
        // The id is unknown to the fixture's catalog, so the count starts at "0/7" although a day
        // is assigned.
        f.store->setWeekdayAssignments({{RotationWeekday::monday, "later"}});
        SheetWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        const QRectF area(w.presenter.screen()->availableGeometry());
        QCOMPARE(w.sheet->size(), RulesSheetRules::sheetSize(AutoRotatePool::weeklyPlan, QSizeF(1140, 760), area));
        QQuickItem *count = nullptr;
        // Polls until the item exists, assigning the pointer on each try. The inner parentheses
        // keep the assignment a single expression for the macro.
        QTRY_VERIFY((count = w.find("weeklyCount")));
        QCOMPARE(count->property("text").toString(), QString("0/7"));
        f.store->setCurrentCatalog(wallpapers({"a", "later"}));
        QCOMPARE(count->property("text").toString(), QString("1/7"));

        // Key events need an active window, so activation is requested and waited for before the
        // key is sent.
        w.sheet->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w.sheet));
        QTest::keyClick(w.sheet, Qt::Key_Return);
        // The guarded pointer becomes null when the window is destroyed, so this waits for more
        // than hiding.
        QTRY_VERIFY(!w.sheet);
    }

    // Times typed into the field are saved exactly, 0 digits included, in
    // the schedule's field and in the weekly plan's: digit by digit over
    // the time shown (an impossible time on the way is not saved), or over
    // a selection. An impossible time is never saved and the stored one
    // comes back when the focus leaves.
    void typedTime_data()
    {
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("saved");
        QTest::newRow("00:00") << false << "08:00"
                               << "0000" << false << "00:00";
        QTest::newRow("08:00") << false << "23:59"
                               << "0800" << false << "08:00";
        // Each digit replaces one and the caret passes the colon by itself: 15:45 becomes 15:45,
        // 10:45, 10:35 and finally 10:30.
        QTest::newRow("10:30") << false << "15:45"
                               << "1030" << false << "10:30";
        QTest::newRow("12:30 over 15:45") << true << "15:45"
                                          << "1230" << false << "12:30";
        // The first digit turns 08:00 into 28:00, which must be neither saved nor rejected so
        // firmly that typing stops; the next one makes it 20:00, and the last gives 20:05.
        QTest::newRow("20:05 past 28:00") << true << "08:00"
                                          << "2005" << false << "20:05";
        QTest::newRow("23:59") << true << "00:00"
                               << "2359" << false << "23:59";
        QTest::newRow("over a selection") << false << "15:45"
                                          << "1030" << true << "10:30";
        // 28:00 and then 29:00 are both impossible, so the store keeps 08:00 throughout.
        QTest::newRow("impossible") << false << "08:00"
                                    << "29" << false << "08:00";
        // Typing over a selection clears the rest, so after two digits there is an hour but no
        // minute, and nothing is saved.
        QTest::newRow("incomplete") << true << "08:00"
                                    << "12" << true << "08:00";
    }

    void typedTime()
    {
        QFETCH(bool, weekly);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(bool, selectAll);
        QFETCH(QString, saved);
        Fixture f;
        f.store->setAutoRotatePool(weekly ? AutoRotatePool::weeklyPlan : AutoRotatePool::randomAll);
        f.store->setAutoRotateSchedule(AutoRotateSchedule::daily);
        // The shown time is split by position, two digits before the colon and two after, so the
        // rows must use the HH:mm form.
        f.store->setRotateHour(shown.left(2).toInt());
        f.store->setRotateMinute(shown.mid(3).toInt());
        SheetWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        w.sheet->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w.sheet));
        QQuickItem *field = w.find("timeField");
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        QCOMPARE(field->property("text").toString(), shown);

        w.click(field);
        QVERIFY(field->hasActiveFocus());
        // The click leaves the caret near the middle of the field; Home puts it before the first
        // digit, which the typed rows count on.
        QTest::keyClick(w.sheet, Qt::Key_Home);
        if (selectAll)
            QTest::keyClick(w.sheet, Qt::Key_A, Qt::ControlModifier);
        for (const QChar digit : typed)
            QTest::keyClick(w.sheet, digit.toLatin1());
        // Read from the store before the focus leaves, so this proves that typing alone saves,
        // without Return or a change of focus.
        const QString stored = RulesSheetRules::timeText(f.store->rotateHour(), f.store->rotateMinute());
        QCOMPARE(stored, saved);
        // Where nothing new was saved, the field may still hold the unfinished text at this point.
        // It is compared once the focus has left.
        if (saved != shown)
            QCOMPARE(field->property("text").toString(), saved);

        // The focus leaves: the field shows what is stored.
        QQuickItem *chip = w.findItem("hourChip4");
        QVERIFY(chip);
        // Takes the focus away without clicking a control that could change the time itself.
        field->parentItem()->forceActiveFocus();
        QVERIFY(!field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), saved);
        // The hour chips move it too, also after a click into it.
        w.click(field);
        w.click(chip);
        // The chip at position 4 differs by pool, 12 for the weekly plan and 21 otherwise, and it
        // sets the minute to zero.
        QCOMPARE(field->property("text").toString(), weekly ? QString("12:00") : QString("21:00"));
    }

    // Return, Enter and Escape close the sheet as Done does.
    void closeKeys_data()
    {
        QTest::addColumn<int>("key");
        // The key is stored as an int, a type the table knows without registration, and is turned
        // back into Qt::Key when sent.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void closeKeys()
    {
        QFETCH(int, key);
        Fixture f;
        SheetWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        w.sheet->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w.sheet));
        QTest::keyClick(w.sheet, Qt::Key(key));
        QTRY_VERIFY(!w.sheet);
    }

    // The status message of the sheet's own button shows in the sheet, at
    // its top, as an error where it tells of one, and leaves with it.
    void showsTheStatusMessage()
    {
        Fixture f;
        f.store->setAutoRotatePool(AutoRotatePool::weeklyPlan);
        SheetWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        QQuickItem *toast = w.find("toast");
        QVERIFY(toast);
        QVERIFY(!toast->property("showing").toBool());
        QQuickItem *rotate = w.find("rotateNowButton");
        QTRY_VERIFY(rotate->isVisible());
        w.click(rotate);
        // Nothing is planned for today: the store says so.
        const QString message = f.store->statusToastText();
        QVERIFY(message.startsWith("No wallpaper assigned for"));
        QCOMPARE(toast->property("text").toString(), message);
        QCOMPARE(toast->property("isError").toBool(), f.store->statusToastIsError());
        QVERIFY(toast->property("showing").toBool());
        QCOMPARE(toast->y(), 0.0);
        // The capsule is looked up below the toast and checked for visibility, because the
        // "showing" property alone does not prove that anything is drawn.
        auto *capsule = toast->findChild<QQuickItem *>("toastCapsule");
        QVERIFY(capsule);
        QTRY_VERIFY(capsule->isVisible());
        // Moves the test's scheduler on by the toast's full duration, so the message expires
        // without real waiting.
        f.scheduler.advance(WallpaperManager::kStatusToastMs);
        QVERIFY(!toast->property("showing").toBool());
    }

    // The sheet is sized from the size its presenter names (the gallery's
    // content, without its toolbar), not from the presenter's window.
    void sizedFromTheNamedParentSize()
    {
        Fixture f;
        f.store->setAutoRotatePool(AutoRotatePool::weeklyPlan);
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        // Set up by hand because SheetWindow presents without naming a parent size, which is the
        // very argument tested here.
        WindowController windows(engine);
        windows.addWindow(WindowController::rulesID, QUrl("qrc:/Qiro/Rules/RulesSheet.qml"),
                          [&f, &windows]() -> QObject * { return new RulesSheetModel(f.services(&windows)); });
        QQuickWindow presenter;
        presenter.resize(1140, 760);
        presenter.show();
        // The named height of 708 differs from the window's 760, so the model's parentSize() shows
        // which of the two was used.
        QPointer<QQuickWindow> sheet = windows.present(WindowController::rulesID, &presenter, QSize(1140, 708));
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        auto *model = qobject_cast<RulesSheetModel *>(windows.model(WindowController::rulesID));
        QCOMPARE(model->parentSize(), QSizeF(1140, 708));
        const QRectF area(presenter.screen()->availableGeometry());
        QCOMPARE(sheet->size(), RulesSheetRules::sheetSize(AutoRotatePool::weeklyPlan, QSizeF(1140, 708), area));
    }

    // At the smallest sheet (the 800 x 600 screen of the offscreen
    // platform gives the 720-odd floor) every control of the pane stays
    // inside the window: the header's buttons go to a second row, and the
    // captions of the weekday slots ("Not set", "待指定") are whole.
    void paneFitsTheSmallestSheet_data()
    {
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QStringList>("names");
        const QStringList week{"weeklyCount", "weekImport",   "autoFill",
                               "clearWeek",   "weekdaySlot6", "weeklySearchField"};
        const QStringList album{"albumCount",   "albumImport", "selectShown",
                                "addFavorites", "clearAlbum",  "albumSearchField"};
        QTest::newRow("weekly plan") << true << false << week;
        QTest::newRow("weekly plan, zh") << true << true << week;
        QTest::newRow("custom album") << false << false << album;
        QTest::newRow("custom album, zh") << false << true << album;
    }

    void paneFitsTheSmallestSheet()
    {
        QFETCH(bool, weekly);
        QFETCH(bool, chinese);
        QFETCH(QStringList, names);
        Fixture f;
        // The language is set before the sheet is built, so the first layout already uses the
        // Chinese captions.
        if (chinese)
            f.l10n->setLanguage(AppLanguage::zh);
        f.store->setFavoriteIDs({"a"});
        f.store->setAutoRotatePool(weekly ? AutoRotatePool::weeklyPlan : AutoRotatePool::custom);
        SheetWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        // Guards the premise: on a larger screen the sheet would be wider and the checks below
        // would pass without testing the tight layout.
        QVERIFY(w.sheet->width() <= 760);
        for (const QString &name : names) {
            // Some of these names belong to Repeater delegates, such as the last weekday slot, so
            // the visual tree is searched.
            QQuickItem *item = w.findItem(name);
            QVERIFY2(item, qPrintable(name));
            QTRY_VERIFY2(item->isVisible(), qPrintable(name));
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // The right edge must stop 22 short of the window's width, with half a pixel of
            // tolerance for fractional positions. The message gives the measured edges when it
            // fails.
            QVERIFY2(box.left() >= 0 && box.right() <= w.sheet->width() - 22 + 0.5,
                     qPrintable(QStringLiteral("%1 at %2..%3 of %4")
                                    .arg(name)
                                    .arg(box.left())
                                    .arg(box.right())
                                    .arg(w.sheet->width())));
        }
        // The weekday captions belong to the weekly pane, so the loop does not run at all for the
        // album rows.
        for (int day = 0; weekly && day < 7; ++day) {
            QQuickItem *caption = w.findItem(QStringLiteral("weekdayCaption%1").arg(day));
            QVERIFY(caption);
            QVERIFY2(!caption->property("truncated").toBool(), qPrintable(caption->property("text").toString()));
        }
    }

    // A panel that answers after its sheet closed imports nothing and
    // plans nothing.
    void importAfterTheSheetClosed()
    {
        Fixture f;
        f.store->setAutoRotatePool(AutoRotatePool::weeklyPlan);
        f.importPanel.answerLater = true;
        SheetWindow w(f);
        QVERIFY(QTest::qWaitForWindowExposed(w.sheet));
        QQuickItem *import = nullptr;
        QTRY_VERIFY((import = w.find("weekImport")));
        w.click(import);
        QCOMPARE(f.importPanel.openCount(), 1);
        // The panel was opened for the sheet itself, the window that is about to go away.
        QCOMPARE(f.importPanel.presenters.value(0), QPointer<QWindow>(w.sheet.data()));
        w.sheet->close();
        // The answer must come after the window is really gone; answering while it is still
        // closing would test something else.
        QTRY_VERIFY(!w.sheet);
        f.importPanel.answer({QUrl::fromLocalFile(f.picture("late.png"))});
        // Nothing should happen, so there is no condition to poll for. The short wait runs the
        // event loop, which gives a mistaken import the chance to show up before the checks.
        QTest::qWait(50);
        QVERIFY(f.store->importedWallpapers().isEmpty());
        QVERIFY(f.store->weekdayAssignments().isEmpty());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included at the end, after the
// class, for its meta-object to be compiled.
QTEST_MAIN(TestRules)
#include "tst_rules.moc"
