// The floating preview panel, offscreen, driven by a real wallpaper store
// (test doubles for the desktop): where it goes, hiding and bringing back the
// gallery window (and its sheet), one panel and one key filter however often
// it is shown, the keys with and without a preview switch or an apply under
// way and past another window's shortcuts (one store action per press, each
// key swallowed or passed on), an apply that ends the preview, its buttons
// and texts, and dismissing when nothing is shown.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "engine/WallpaperManager.h"
#include "engine/files/WallpaperFiles.h"
#include "services/AnalyticsService.h"
#include "support/CaptureServer.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
#include "views/ViewModules.h"
#include "views/components/WindowController.h"
#include "views/preview/PanelShape.h"
#include "views/preview/PreviewOverlayController.h"
#include "views/preview/PreviewPanelModel.h"
#include "views/preview/PreviewPanelRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <limits>
#include <memory>

QIRO_IMPORT_VIEW_MODULES

namespace {

const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());

// Counts the key presses that reach a window past the panel's filter
// (installed before it, so it runs after it).
class PassedKeys : public QObject
{
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            keys.append(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
};

// A plain window with shortcuts for the panel's keys, counting how often
// they fire.
const char *const kShortcutWindow = R"(import QtQuick
import QtQuick.Window
Window {
    width: 400; height: 300
    property int shortcuts: 0
    Shortcut { sequences: ["Return", "Enter", "Escape", "Left", "Right"]; onActivated: shortcuts++ }
})";

// A store whose preview shows the real panel, the window controller that
// builds it and a visible gallery (a window with shortcuts), and three
// static wallpapers whose files the test made (copied into the cache by the
// first start).
struct Fixture : StoreDoubles
{
    TempHome home;
    CaptureServer collector;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<WallpaperManager> store;
    QQmlEngine engine;
    WindowController windows{engine};
    QQuickWindow *gallery = nullptr;
    PassedKeys passed;
    PreviewOverlayController &controller = PreviewOverlayController::shared();
    QList<WallpaperItem> queue;

    Fixture() : StoreDoubles(kStart)
    {
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, collector.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        AppLocalization::shared().setLanguage(AppLanguage::en);
        WallpaperManager::Dependencies deps = dependencies(*analytics);
        deps.localWallpaperFilesAllowed = [] { return true; };
        deps.previewPanel = &controller;
        store = std::make_unique<WallpaperManager>(deps);
        desktopPictures.setShown("FAKE-1", "/home/me/mine.jpg");

        engine.addImportPath(viewModulesImportPath);
        windows.addWindow(WindowController::previewID, QUrl(QStringLiteral("qrc:/Qiro/Preview/PreviewPanelWindow.qml")),
                          [this]() -> QObject * {
                              return new PreviewPanelModel(controller, store.get(), AppLocalization::shared());
                          });
        const QString plainWindow = home.path() + QStringLiteral("/ShortcutWindow.qml");
        QFile file(plainWindow);
        if (file.open(QIODevice::WriteOnly))
            file.write(kShortcutWindow);
        file.close();
        for (const QString &id : {WindowController::galleryID, WindowController::rulesID, WindowController::popoverID})
            windows.addWindow(id, QUrl::fromLocalFile(plainWindow));
        gallery = windows.present(WindowController::galleryID);
        qApp->installEventFilter(&passed);
        queue = {item("a"), item("b"), item("c")};
    }

    ~Fixture()
    {
        qApp->removeEventFilter(&passed);
        controller.dismissAndRestoreMainWindow();
        store.reset();
    }

    WallpaperItem item(const QString &id)
    {
        WallpaperItem item;
        item.id = id;
        item.vol = QStringLiteral("VOL.%1").arg(id);
        item.title = QStringLiteral("湖 ") + id;
        item.titleEn = QStringLiteral("Lake ") + id;
        item.mode = WallpaperMode::staticPhoto;
        item.heicFileName = WallpaperURLSigner::cacheFileName(id);
        const QString path = home.path() + QStringLiteral("/sources/") + id + QStringLiteral(".heic");
        if (!QFileInfo::exists(path))
            TestWallpapers::writeHeic(path, 1);
        item.heicURL = QUrl::fromLocalFile(path).toString();
        return item;
    }

    bool finish(QCoro::Task<> task)
    {
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        auto runner = body();
        return QTest::qWaitFor([&] { return done; }, 10000);
    }

    // Previews b of a, b, c, with the panel up.
    bool previewB() { return finish(store->startDesktopPreview(queue[1], {}, queue)); }

    QString previewedID() const { return store->previewingItem() ? store->previewingItem()->id : QString(); }
    QQuickWindow *panel() const { return controller.panel(); }
    int panelsBuilt() const
    {
        int count = 0;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            count += window->objectName() == QLatin1String("previewPanel");
        return count;
    }
    QString textOf(const char *name) const
    {
        QObject *item = panel() ? panel()->findChild<QObject *>(QLatin1String(name)) : nullptr;
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool enabled(const char *name) const
    {
        auto *item = panel() ? panel()->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
        return item && item->isEnabled();
    }
    void click(const char *name)
    {
        auto *button = panel()->findChild<QQuickItem *>(QLatin1String(name));
        QVERIFY(button && button->isVisible() && button->isEnabled());
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(panel(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
};

enum class Outcome { nothing, back, forward, confirmed, ended };
enum class Busy { none, switching, applying };

// The offscreen platform cannot raise windows and says so at every raise.
QtMessageHandler previousHandler = nullptr;
void quietAboutRaising(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support raise()")))
        previousHandler(type, context, message);
}

} // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Busy)

class TestPreviewPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { previousHandler = qInstallMessageHandler(quietAboutRaising); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // The panel goes on the gallery's display, else the primary one, else
    // within (0, 0, 1440, 900).
    void placement_data()
    {
        QTest::addColumn<std::optional<QRect>>("gallery");
        QTest::addColumn<std::optional<QRect>>("primary");
        QTest::addColumn<QRect>("expected");
        const std::optional<QRect> none;
        QTest::newRow("the gallery's display") << std::optional(QRect(1920, 30, 2560, 1410))
                                               << std::optional(QRect(0, 0, 1440, 875)) << QRect(2800, 1288, 800, 126);
        QTest::newRow("no gallery: the primary")
            << none << std::optional(QRect(0, 0, 1440, 875)) << QRect(320, 723, 800, 126);
        QTest::newRow("under a top bar") << none << std::optional(QRect(0, 25, 1440, 875)) << QRect(320, 748, 800, 126);
        QTest::newRow("no display") << none << none << QRect(320, 748, 800, 126);
    }

    void placement()
    {
        QFETCH(std::optional<QRect>, gallery);
        QFETCH(std::optional<QRect>, primary);
        QFETCH(QRect, expected);
        QCOMPARE(PreviewPanelRules::panelGeometry(gallery, primary), expected);
    }

    // The status line by priority: the previewed wallpaper's download
    // (loading below 1 %, a progress that is not a number counting as none),
    // a switch, else the key hints.
    void status_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("downloading");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("switching");
        QTest::addColumn<QString>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("0.004") << true << "b" << 0.004 << true << "Loading 4K...";
        QTest::newRow("0.5") << true << "b" << 0.5 << true << "Downloading 4K original 50%...";
        QTest::newRow("0.999") << true << "b" << 0.999 << true << "Downloading 4K original 99%...";
        QTest::newRow("NaN") << true << "b" << nan << true << "Loading 4K...";
        QTest::newRow("infinity") << false << "b" << std::numeric_limits<double>::infinity() << false
                                  << "正在加载 4K 原画...";
        QTest::newRow("0.5 zh") << false << "b" << 0.5 << false << "正在加载 4K 原画 50%...";
        QTest::newRow("another id downloading") << true << "c" << 0.5 << true << "Switching desktop preview...";
        QTest::newRow("switching zh") << false << "" << 0.0 << true << "正在切换实景桌面...";
        QTest::newRow("hints") << true << "" << 0.0 << false << "← / → Cycle · Enter Apply · ESC Restore";
        QTest::newRow("hints zh") << false << "c" << 0.3 << false << "← / → 切壁纸 · Enter 确认 · ESC 恢复原壁纸";
    }

    void status()
    {
        QFETCH(bool, english);
        QFETCH(QString, downloading);
        QFETCH(double, progress);
        QFETCH(bool, switching);
        QFETCH(QString, expected);
        const auto status = PreviewPanelRules::status(english, QString("b"),
                                                      downloading.isEmpty() ? std::nullopt : std::optional(downloading),
                                                      progress, switching);
        QCOMPARE(status.text, expected);
    }

    // The first preview start hides the gallery and shows the panel, placed
    // on the main display; a second show (a step) makes no second panel or
    // key filter; the end brings the gallery back.
    void showHidesTheGalleryOnceAndMakesOnePanel()
    {
        // Never hidden, though it comes first: a window that is not at the
        // normal level.
        QQuickWindow popover;
        popover.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        popover.show();
        Fixture f;

        QVERIFY(f.previewB());
        QQuickWindow *panel = f.panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->objectName(), QString("previewPanel"));
        QVERIFY(panel->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(panel->flags().testFlag(Qt::WindowStaysOnTopHint));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(panel->geometry(), PreviewPanelRules::panelGeometry(area, area));
        QVERIFY(!f.gallery->isVisible());
        QVERIFY(popover.isVisible());
        QCOMPARE(f.controller.hiddenWindow(), f.gallery);
        QVERIFY(f.controller.filtersKeys());
        QCOMPARE(f.controller.manager(), f.store.get());
        QCOMPARE(f.textOf("title"), QString("Preview: VOL.b · Lake b"));
        QCOMPARE(f.textOf("position"), QString("2/3"));

        QVERIFY(f.finish(f.store->startDesktopPreview(f.queue[2], {}, f.queue)));
        QCOMPARE(f.panel(), panel);
        QCOMPARE(f.panelsBuilt(), 1);
        QCOMPARE(f.textOf("position"), QString("3/3"));
        QTest::keyClick(panel, Qt::Key_Left);
        QTRY_COMPARE(f.previewedID(), QString("b"));
        // The window hands a key it keeps on to its focused item, through the
        // application's filters again: that second delivery does nothing.
        QKeyEvent handedOn(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(panel->contentItem(), &handedOn);
        QCoreApplication::processEvents();
        QCOMPARE(f.previewedID(), QString("b"));

        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!f.panel());
        QVERIFY(!panel->isVisible());
        // It left with its texts, not blank ones.
        QCOMPARE(panel->findChild<QObject *>("title")->property("text").toString(), QString("Preview: VOL.b · Lake b"));
        QCOMPARE(panel->findChild<QObject *>("position")->property("text").toString(), QString("2/3"));
        QVERIFY(f.gallery->isVisible());
        QVERIFY(!f.controller.hiddenWindow());
        QVERIFY(!f.controller.filtersKeys());
        QCOMPARE(f.desktopPictures.shown("FAKE-1"), std::optional<QString>("/home/me/mine.jpg"));

        // The next preview shows the same panel again.
        QVERIFY(f.previewB());
        QCOMPARE(f.panel(), panel);
        QCOMPARE(f.panelsBuilt(), 1);
    }

    // The window's shape where no compositing manager draws its
    // transparency: the capsule, round at both ends. Offscreen (as with a
    // compositing manager) the window keeps its whole area.
    void capsuleShape()
    {
        const QRegion region = PanelShape::capsuleRegion(QRectF(100, 40, 600, 46));
        QVERIFY(region.contains(QPoint(400, 63)));  // the middle
        QVERIFY(region.contains(QPoint(104, 63)));  // the left end's middle
        QVERIFY(region.contains(QPoint(695, 63)));  // the right end's middle
        QVERIFY(!region.contains(QPoint(101, 41))); // outside the rounded corner
        QVERIFY(!region.contains(QPoint(698, 84)));
        QVERIFY(!region.contains(QPoint(400, 30))); // above: the desktop shows
        QVERIFY(PanelShape::capsuleRegion(QRectF()).isEmpty());

        Fixture f;
        QVERIFY(f.previewB());
        auto *shape = f.panel()->findChild<PanelShape *>("panelShape");
        QVERIFY(shape);
        QVERIFY(!PanelShape::needsShape());
        QVERIFY(!shape->isShaped());
        QVERIFY(shape->capsuleRect().width() > 0);
        QVERIFY(f.panel()->mask().isEmpty());
    }

    // Each key with and without a switch or an apply under way, pressed in
    // the panel or in another window whose shortcuts want the same keys:
    // what the store does (once per press), and whether the key goes on to
    // the window (the shortcuts never fire).
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Busy>("busy");
        QTest::addColumn<bool>("inShortcutWindow");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("passes");
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        const Busy idle = Busy::none;
        QTest::newRow("Right") << int(Qt::Key_Right) << none << idle << false << Outcome::forward << false;
        QTest::newRow("Left") << int(Qt::Key_Left) << none << idle << false << Outcome::back << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << idle << false << Outcome::confirmed << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << idle << false << Outcome::confirmed << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << idle << false << Outcome::ended << false;
        QTest::newRow("A") << int(Qt::Key_A) << none << idle << false << Outcome::nothing << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << idle << false << Outcome::nothing << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << idle << false << Outcome::nothing << true;
        QTest::newRow("Return, shortcut window")
            << int(Qt::Key_Return) << none << idle << true << Outcome::confirmed << false;
        QTest::newRow("Escape, shortcut window")
            << int(Qt::Key_Escape) << none << idle << true << Outcome::ended << false;
        QTest::newRow("Right, shortcut window")
            << int(Qt::Key_Right) << none << idle << true << Outcome::forward << false;
        QTest::newRow("A, shortcut window") << int(Qt::Key_A) << none << idle << true << Outcome::nothing << true;
        const Busy switching = Busy::switching;
        QTest::newRow("Right, switching")
            << int(Qt::Key_Right) << none << switching << false << Outcome::nothing << false;
        QTest::newRow("Left, switching") << int(Qt::Key_Left) << none << switching << false << Outcome::nothing
                                         << false;
        QTest::newRow("Return, switching")
            << int(Qt::Key_Return) << none << switching << false << Outcome::nothing << false;
        QTest::newRow("keypad Enter, switching")
            << int(Qt::Key_Enter) << keypad << switching << false << Outcome::nothing << false;
        QTest::newRow("Escape, switching")
            << int(Qt::Key_Escape) << none << switching << false << Outcome::ended << false;
        QTest::newRow("A, switching") << int(Qt::Key_A) << none << switching << false << Outcome::nothing << true;
        const Busy applying = Busy::applying;
        QTest::newRow("Return, applying")
            << int(Qt::Key_Return) << none << applying << false << Outcome::nothing << false;
        QTest::newRow("keypad Enter, applying")
            << int(Qt::Key_Enter) << keypad << applying << false << Outcome::nothing << false;
        QTest::newRow("Return, applying, shortcut window")
            << int(Qt::Key_Return) << none << applying << true << Outcome::nothing << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Busy, busy);
        QFETCH(bool, inShortcutWindow);
        QFETCH(Outcome, outcome);
        QFETCH(bool, passes);
        Fixture f;
        WallpaperManager &store = *f.store;
        QVERIFY(f.previewB());
        QString previewed = "b";
        std::optional<QCoro::Task<>> slowWork;
        const WallpaperItem slow = f.item("slow");
        if (busy != Busy::none) {
            // A start or an apply that waits for a download ahead of it.
            store.files().prefetchStarted("slow");
            if (busy == Busy::switching) {
                slowWork = store.startDesktopPreview(slow, {}, f.queue + QList<WallpaperItem>{slow});
                QVERIFY(store.isSwitchingPreview());
                previewed = "slow";
            } else {
                slowWork = store.apply(slow, ApplyMode::dynamic, std::nullopt, "menubar", std::nullopt, false);
                QCOMPARE(store.applyingWallpaperID(), std::optional<QString>("slow"));
                QVERIFY(store.isPreviewing());
            }
            // Apply waits; Exit does not.
            QVERIFY(!f.enabled("apply"));
            QVERIFY(f.enabled("exit"));
        }
        QQuickWindow *panel = f.panel();
        QVERIFY(panel);
        // Active, the window hands each key on to its focused item as well.
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QVERIFY(panel->activeFocusItem());
        QQuickWindow *target = panel;
        if (inShortcutWindow) {
            target = f.windows.present(WindowController::popoverID);
            QVERIFY(QTest::qWaitForWindowActive(target));
        }
        const qsizetype setsBefore = f.desktopPictures.calls.size();

        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.passed.keys, passes ? QList<int>{key} : QList<int>{});
        QCOMPARE(target->property("shortcuts").toInt(), 0);
        const QList<QJsonObject> applies = f.network.sent("app_wallpaper_apply");
        switch (outcome) {
        case Outcome::nothing:
            QCOMPARE(f.previewedID(), previewed);
            QCOMPARE(f.desktopPictures.calls.size(), setsBefore);
            QVERIFY(applies.isEmpty());
            QCOMPARE(f.panel(), panel);
            break;
        case Outcome::back:
        case Outcome::forward:
            QTRY_COMPARE(f.previewedID(), QString(outcome == Outcome::back ? "a" : "c"));
            QTRY_VERIFY(!store.isSwitchingPreview());
            QCOMPARE(f.previewedID(), QString(outcome == Outcome::back ? "a" : "c"));
            QCOMPARE(f.panel(), panel);
            break;
        case Outcome::confirmed:
            QTRY_VERIFY(!f.panel()); // once the wallpaper is applied
            QCOMPARE(f.network.sent("app_wallpaper_apply").size(), 1);
            QCOMPARE(f.network.sent("app_wallpaper_apply")[0].value("source").toString(), QString("preview"));
            QCOMPARE(store.activeWallpaperID(), std::optional<QString>("b"));
            QVERIFY(f.gallery->isVisible());
            break;
        case Outcome::ended:
            QVERIFY(!f.panel());
            QVERIFY(!store.isPreviewing());
            QTRY_COMPARE(f.desktopPictures.shown("FAKE-1"), std::optional<QString>("/home/me/mine.jpg"));
            QVERIFY(f.gallery->isVisible());
            QVERIFY(applies.isEmpty());
            break;
        }
        if (slowWork) {
            store.files().prefetchFinished("slow");
            QVERIFY(f.finish(std::move(*slowWork)));
        }
    }

    // The panel's buttons act like the keys; its texts follow the preview
    // and the language.
    void buttonsAndTexts()
    {
        Fixture f;
        QVERIFY(f.previewB());
        QTRY_VERIFY(QTest::qWaitForWindowExposed(f.panel()));
        f.click("next");
        QTRY_COMPARE(f.previewedID(), QString("c"));
        QTRY_VERIFY(!f.store->isSwitchingPreview());
        f.click("previous");
        QTRY_COMPARE(f.previewedID(), QString("b"));
        QTRY_VERIFY(!f.store->isSwitchingPreview());

        AppLocalization::shared().setLanguage(AppLanguage::zh);
        QCOMPARE(f.textOf("title"), QStringLiteral("桌面预览：VOL.b · 湖 b"));
        AppLocalization::shared().setLanguage(AppLanguage::en);
        WallpaperItem imported = f.item("local_0000000a");
        imported.isLocalImport = true;
        QCOMPARE(PreviewPanelRules::title(imported, true), QStringLiteral("Preview: 湖 local_0000000a"));
        QCOMPARE(PreviewPanelRules::title(imported, false), QStringLiteral("桌面预览：湖 local_0000000a"));

        // The favourite, from the panel.
        f.click("favorite");
        QVERIFY(f.store->favoriteIDs().contains("b"));

        f.click("apply");
        QTRY_VERIFY(!f.panel());
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("b"));

        QVERIFY(f.previewB());
        f.click("exit");
        QVERIFY(!f.panel());
        QVERIFY(!f.store->isPreviewing());
        QVERIFY(f.gallery->isVisible());
    }

    // The capsule's width and its buttons follow the list a preview steps
    // through: two or more wallpapers give previous and next.
    void widthByQueue()
    {
        Fixture f;
        QVERIFY(f.previewB());
        auto *capsule = f.panel()->findChild<QQuickItem *>("capsule");
        QCOMPARE(capsule->width(), 736.0);
        QVERIFY(f.panel()->findChild<QQuickItem *>("next")->isVisible());
        QVERIFY(f.finish(f.store->startDesktopPreview(f.queue[0], {}, {f.queue[0]})));
        QCOMPARE(capsule->width(), 668.0);
        QVERIFY(!f.panel()->findChild<QQuickItem *>("next")->isVisible());
        QVERIFY(f.panel()->findChild<QQuickItem *>("favorite")->isVisible());
    }

    // An apply from elsewhere while a preview runs ends it: the panel and
    // its key filter go, the gallery comes back, the list is emptied, and
    // the next preview hides the gallery again.
    void anApplyDuringAPreviewEndsIt()
    {
        Fixture f;
        QVERIFY(f.previewB());
        QVERIFY(f.finish(f.store->apply(f.queue[2], ApplyMode::dynamic, std::nullopt, "menubar", std::nullopt, false)));
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("c"));
        QVERIFY(!f.store->isPreviewing());
        QVERIFY(f.store->previewQueue().isEmpty());
        QVERIFY(!f.panel());
        QVERIFY(!f.controller.filtersKeys());
        QVERIFY(f.gallery->isVisible());
        // The window's own shortcut has Return again.
        QVERIFY(QTest::qWaitForWindowActive(f.gallery));
        QTest::keyClick(f.gallery, Qt::Key_Return);
        QCOMPARE(f.gallery->property("shortcuts").toInt(), 1);

        QVERIFY(f.previewB());
        QVERIFY(f.panel());
        QVERIFY(!f.gallery->isVisible());
    }

    // With a sheet open over the gallery, the gallery (not the sheet alone)
    // is hidden, with its sheet; other windows stay; both come back.
    void aSheetOverTheGallery()
    {
        Fixture f;
        QQuickWindow *sheet = f.windows.present(WindowController::rulesID, f.gallery);
        QQuickWindow *other = f.windows.present(WindowController::popoverID);
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(f.previewB());
        QCOMPARE(f.controller.hiddenWindow(), f.gallery);
        QVERIFY(!f.gallery->isVisible());
        QVERIFY(!sheet->isVisible());
        QVERIFY(other->isVisible());
        f.click("exit");
        QVERIFY(f.gallery->isVisible());
        QVERIFY(sheet->isVisible());
    }

    // Dismissing with nothing shown changes nothing, also after a dismissal.
    void dismissWithNothingShown()
    {
        Fixture f;
        f.controller.dismissAndRestoreMainWindow();
        f.controller.dismissAndRestoreMainWindow();
        QVERIFY(f.gallery->isVisible());
        QVERIFY(!f.panel());
        QVERIFY(!f.controller.filtersKeys());

        QVERIFY(f.previewB());
        f.controller.dismissAndRestoreMainWindow();
        QVERIFY(f.gallery->isVisible());
        // The user closes the gallery; a second dismissal does not bring it back.
        f.gallery->hide();
        f.controller.dismissAndRestoreMainWindow();
        QVERIFY(!f.gallery->isVisible());
        // Without a panel the keys are the windows' own.
        QTest::keyClick(f.gallery, Qt::Key_Right);
        QCOMPARE(f.passed.keys, QList<int>{Qt::Key_Right});
    }
};

QTEST_MAIN(TestPreviewPanel)
#include "tst_preview_panel.moc"
