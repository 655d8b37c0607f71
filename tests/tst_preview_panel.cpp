// The floating preview panel, offscreen, driven by a real wallpaper store
// (test doubles for the desktop): where it goes, hiding and bringing back the
// gallery window, one panel and one key filter however often it is shown,
// the keys with and without a preview switch under way (one store action per
// press, each key swallowed or passed on), its buttons and texts, and
// dismissing when nothing is shown.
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
#include "views/preview/PreviewOverlayController.h"
#include "views/preview/PreviewPanelModel.h"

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

// A store whose preview shows the real panel, the window controller that
// builds it, a visible "gallery" window, and three static wallpapers whose
// files the test made (copied into the cache by the first start).
struct Fixture : StoreDoubles
{
    TempHome home;
    CaptureServer collector;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<WallpaperManager> store;
    QQmlEngine engine;
    WindowController windows{engine};
    QQuickWindow gallery;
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
        gallery.setTitle("gallery");
        gallery.resize(400, 300);
        gallery.show();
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
    void click(const char *name)
    {
        auto *button = panel()->findChild<QQuickItem *>(QLatin1String(name));
        QVERIFY(button && button->isVisible() && button->isEnabled());
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(panel(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
};

enum class Outcome { nothing, back, forward, confirmed, ended };

// The offscreen platform cannot raise windows and says so at every raise.
QtMessageHandler previousHandler = nullptr;
void quietAboutRaising(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support raise()")))
        previousHandler(type, context, message);
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestPreviewPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { previousHandler = qInstallMessageHandler(quietAboutRaising); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void placement()
    {
        QCOMPARE(PreviewOverlayController::panelGeometry(QRect(0, 0, 1440, 875)), QRect(320, 723, 800, 126));
        QCOMPARE(PreviewOverlayController::panelGeometry(QRect(1920, 30, 2560, 1410)), QRect(2800, 1288, 800, 126));
        QCOMPARE(PreviewOverlayController::panelGeometry(std::nullopt), QRect(320, 748, 800, 126));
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
        QCOMPARE(panel->geometry(),
                 PreviewOverlayController::panelGeometry(QGuiApplication::primaryScreen()->availableGeometry()));
        QVERIFY(!f.gallery.isVisible());
        QVERIFY(popover.isVisible());
        QCOMPARE(f.controller.hiddenWindow(), &f.gallery);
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
        QVERIFY(f.gallery.isVisible());
        QVERIFY(!f.controller.hiddenWindow());
        QVERIFY(!f.controller.filtersKeys());
        QCOMPARE(f.desktopPictures.shown("FAKE-1"), std::optional<QString>("/home/me/mine.jpg"));

        // The next preview shows the same panel again.
        QVERIFY(f.previewB());
        QCOMPARE(f.panel(), panel);
        QCOMPARE(f.panelsBuilt(), 1);
    }

    // Each key with and without a switch under way: what the store does
    // (once per press), and whether the key goes on to the window.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("switching");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("passes");
        const int none = Qt::NoModifier;
        QTest::newRow("Right") << int(Qt::Key_Right) << none << false << Outcome::forward << false;
        QTest::newRow("Left") << int(Qt::Key_Left) << none << false << Outcome::back << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << false << Outcome::confirmed << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << Outcome::confirmed
                                      << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << Outcome::ended << false;
        QTest::newRow("A") << int(Qt::Key_A) << none << false << Outcome::nothing << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << false << Outcome::nothing << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false << Outcome::nothing << true;
        QTest::newRow("Right, switching") << int(Qt::Key_Right) << none << true << Outcome::nothing << false;
        QTest::newRow("Left, switching") << int(Qt::Key_Left) << none << true << Outcome::nothing << false;
        QTest::newRow("Return, switching") << int(Qt::Key_Return) << none << true << Outcome::nothing << false;
        QTest::newRow("keypad Enter, switching")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << Outcome::nothing << false;
        QTest::newRow("Escape, switching") << int(Qt::Key_Escape) << none << true << Outcome::ended << false;
        QTest::newRow("A, switching") << int(Qt::Key_A) << none << true << Outcome::nothing << true;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, switching);
        QFETCH(Outcome, outcome);
        QFETCH(bool, passes);
        Fixture f;
        WallpaperManager &store = *f.store;
        QVERIFY(f.previewB());
        QString previewed = "b";
        std::optional<QCoro::Task<>> slowStart;
        if (switching) {
            // A start that waits for a download ahead of it.
            const WallpaperItem slow = f.item("slow");
            store.files().prefetchStarted("slow");
            slowStart = store.startDesktopPreview(slow, {}, f.queue + QList<WallpaperItem>{slow});
            QVERIFY(store.isSwitchingPreview());
            previewed = "slow";
        }
        QQuickWindow *panel = f.panel();
        QVERIFY(panel);
        // Active, the window hands each key on to its focused item as well.
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QVERIFY(panel->activeFocusItem());
        const qsizetype setsBefore = f.desktopPictures.calls.size();

        QTest::keyClick(panel, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.passed.keys, passes ? QList<int>{key} : QList<int>{});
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
            QVERIFY(f.gallery.isVisible());
            break;
        case Outcome::ended:
            QVERIFY(!f.panel());
            QVERIFY(!store.isPreviewing());
            QTRY_COMPARE(f.desktopPictures.shown("FAKE-1"), std::optional<QString>("/home/me/mine.jpg"));
            QVERIFY(f.gallery.isVisible());
            QVERIFY(applies.isEmpty());
            break;
        }
        if (slowStart) {
            store.files().prefetchFinished("slow");
            QVERIFY(f.finish(std::move(*slowStart)));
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
        QCOMPARE(PreviewPanelModel::titleFor(imported, true), QStringLiteral("Preview: 湖 local_0000000a"));
        QCOMPARE(PreviewPanelModel::titleFor(imported, false), QStringLiteral("桌面预览：湖 local_0000000a"));

        f.click("apply");
        QTRY_VERIFY(!f.panel());
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("b"));

        QVERIFY(f.previewB());
        f.click("exit");
        QVERIFY(!f.panel());
        QVERIFY(!f.store->isPreviewing());
        QVERIFY(f.gallery.isVisible());
    }

    // Dismissing with nothing shown changes nothing, also after a dismissal.
    void dismissWithNothingShown()
    {
        Fixture f;
        f.controller.dismissAndRestoreMainWindow();
        f.controller.dismissAndRestoreMainWindow();
        QVERIFY(f.gallery.isVisible());
        QVERIFY(!f.panel());
        QVERIFY(!f.controller.filtersKeys());

        QVERIFY(f.previewB());
        f.controller.dismissAndRestoreMainWindow();
        QVERIFY(f.gallery.isVisible());
        // The user closes the gallery; a second dismissal does not bring it back.
        f.gallery.hide();
        f.controller.dismissAndRestoreMainWindow();
        QVERIFY(!f.gallery.isVisible());
        // Without a panel the keys are the windows' own.
        QTest::keyClick(&f.gallery, Qt::Key_Right);
        QCOMPARE(f.passed.keys, QList<int>{Qt::Key_Right});
    }
};

QTEST_MAIN(TestPreviewPanel)
#include "tst_preview_panel.moc"
