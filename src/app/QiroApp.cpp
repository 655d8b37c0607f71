#include "app/QiroApp.h"

#include "app/BenchHooks.h"
#include "app/QuitShortcut.h"
#include "app/TrayIconArt.h"
#include "app/TrayPresence.h"
#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "core/Scheduler.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "engine/WallpaperManager.h"
#include "platform/SystemEvents.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/DiskImageCache.h"
#include "services/NativeFileDownloader.h"
#include "services/UpdateController.h"
#include "views/ViewModules.h"
#include "views/components/AppServices.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/preview/PreviewOverlayController.h"
#include "views/preview/PreviewPanelModel.h"
#include "views/rules/RulesSheetModel.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SocialModel.h"
#include "views/tray/PopoverModel.h"
#include "views/tray/PopoverRules.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

// The view modules are linked statically; the engine here loads them.
QIRO_IMPORT_VIEW_MODULES

namespace {
const QUrl galleryWindowFile(QStringLiteral("qrc:/Qiro/Gallery/GalleryWindow.qml"));

// Starts reading the gallery's file and the modules it imports on the
// engine's loader thread; a component made later from the same file takes
// what has been read and waits for the rest.
std::unique_ptr<QQmlComponent> readGalleryAhead(QQmlEngine &engine)
{
    engine.addImportPath(viewModulesImportPath);
    return std::make_unique<QQmlComponent>(&engine, galleryWindowFile, QQmlComponent::Asynchronous);
}

// Runs `work` on `context`'s thread once the event loop runs and, when
// `window` is shown, a moment after its first frame has been drawn, so that
// the first frame and the cards made right after it are not held behind it.
// A shown window that draws nothing holds it at most a second.
void afterFirstFrame(QQuickWindow *window, QObject *context, const std::function<void()> &work)
{
    if (!window || !window->isVisible()) {
        QTimer::singleShot(0, context, work);
        return;
    }
    constexpr int afterFrameMs = 150;
    constexpr int patienceMs = 1000;
    auto done = std::make_shared<bool>(false);
    const auto once = [done, work] {
        if (!std::exchange(*done, true))
            work();
    };
    auto frame = std::make_shared<QMetaObject::Connection>();
    // On the window's own thread, with every render loop.
    *frame = QObject::connect(window, &QQuickWindow::afterAnimating, context, [frame, context, once] {
        QObject::disconnect(*frame);
        QTimer::singleShot(afterFrameMs, context, once);
    });
    QTimer::singleShot(patienceMs, context, [frame, once] {
        QObject::disconnect(*frame);
        once();
    });
}

} // namespace

QiroApp::QiroApp(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_galleryReadAhead(readGalleryAhead(m_engine))
{
    // What start-up stores in the settings (restored values in normal form,
    // first-use ids) goes to the file in one write.
    const Settings::Batch startUp;
    // Reads the saved interface language.
    AppLocalization &l10n = AppLocalization::shared();
    m_delegate.applicationWillFinishLaunching();
    // Task switchers and title bars show the Qiro mark.
    QGuiApplication::setWindowIcon(makeApplicationIcon());
    // Ctrl+Q quits from every window, as the popover's Quit does.
    m_quitShortcut = new QuitShortcut(this);

    // The store knows the catalog from the start, with or without a gallery.
    if (!catalogService().visibleWallpapers().isEmpty())
        handOverCatalog(catalogService(), manager());
    connect(&catalogService(), &CatalogService::visibleWallpapersChanged, this,
            [this] { handOverCatalog(catalogService(), manager()); });

    // The scenes: the tray extra, then the gallery window (the tray is made
    // while the gallery's file is still being read). Their contents create
    // the services in the order catalog, store, update controller.
    buildTray();
    // The gallery's file and modules, read on the loader thread, waited for
    // now: each module's engine set-up runs on this thread, so the loader
    // stalls while this thread waits for anything else (the scene graph
    // choice's probe, next). Waiting here answers it.
    m_galleryReadAhead = std::make_unique<QQmlComponent>(&m_engine, galleryWindowFile);
    if (m_options.beforeFirstWindow)
        m_options.beforeFirstWindow();
    buildWindows();
    m_galleryReadAhead.reset();
    connect(&l10n, &AppLocalization::languageChanged, this, &QiroApp::retitleTrayCommands);

    // Without a tray host (a stock GNOME session), or when it goes, the
    // gallery says once how to come back and how to quit.
    m_trayPresence = new TrayPresence(Scheduler::system(), {}, this);
    connect(m_trayPresence, &TrayPresence::missing, this, &QiroApp::tellTrayMissing);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (m_trayMissingPending && window && window == galleryWindow())
            tellTrayMissing();
    });
    connect(&manager(), &WallpaperManager::statusToastChanged, this, [this] {
        if (m_trayMissingPending && !manager().statusToast())
            tellTrayMissing();
    });
    // Downloads end with the program: their partial files go at quit, and
    // what a crash or a kill left goes once launching has finished.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { NativeFileDownloader::shutDownShared(); });

    // Launching has finished once the event loop runs and the gallery, when
    // it opens at start, has drawn its first frame. Then the tray is looked
    // for (after the messages start-up may have), what downloads left goes,
    // and the pictures of a preview that a crash or kill cut short go back.
    afterFirstFrame(galleryWindow(), this, [this] {
        m_trayPresence->start();
        // A folder scan with a lock per file: kept off the interface's thread.
        QThreadPool::globalInstance()->start(
            [] { NativeFileDownloader::removeLeftovers(NativeFileDownloader::defaultTemporaryFolder()); });
        m_delegate.applicationDidFinishLaunching();
        auto recovering = manager().recoverInterruptedPreview();
        Q_UNUSED(recovering) // runs on by itself
    });

    if (!m_options.screenshotPath.isEmpty())
        scheduleScreenshot();
    if (m_options.quitAfterMs >= 0)
        QTimer::singleShot(m_options.quitAfterMs, qApp, &QCoreApplication::quit);
    BenchHooks::start(m_windows);
}

QiroApp::~QiroApp()
{
    Settings::setNoticeHandler({});
}

namespace {

// The app clock first, the rotation check once it has settled; the work runs
// on by itself past its first wait and stops when the store is gone.
QCoro::Task<> clockThenRotation(QPointer<WallpaperManager> manager)
{
    auto clock = manager->evaluateClockSwitchIfNeeded(false);
    co_await clock;
    if (manager)
        manager->evaluateAutoRotateIfNeeded(false);
}

} // namespace

void QiroApp::handOverCatalog(CatalogService &catalog, WallpaperManager &manager)
{
    manager.setCurrentCatalog(catalog.visibleWallpapers());
    manager.refreshCacheInventory();
    auto running = clockThenRotation(&manager);
    Q_UNUSED(running)
}

CatalogService &QiroApp::catalogService()
{
    if (!m_catalog) {
        m_catalog = std::make_unique<CatalogService>();
        // Activation and wake refresh the catalog when it is stale.
        SystemEvents &events = m_platform.systemEvents;
        connect(&events, &SystemEvents::didBecomeActive, m_catalog.get(), &CatalogService::handleDidBecomeActive);
        connect(&events, &SystemEvents::didWake, m_catalog.get(), &CatalogService::handleDidWake);
    }
    return *m_catalog;
}

WallpaperManager &QiroApp::manager()
{
    if (!m_manager) {
        WallpaperManager::Dependencies dependencies = WallpaperManager::Dependencies::of(m_platform);
        // Asked when a file is ensured, never while the store is made.
        dependencies.localWallpaperFilesAllowed = [this] { return catalogService().allowsLocalWallpaperFiles(); };
        // A desktop preview shows the floating panel in place of the gallery.
        dependencies.previewPanel = &PreviewOverlayController::shared();
        m_manager = std::make_unique<WallpaperManager>(dependencies);
        // A damaged settings file that was moved aside (at start or later) is
        // told once, as a status message.
        Settings::setNoticeHandler([manager = m_manager.get()](const QString &message) {
            QMetaObject::invokeMethod(
                manager, [manager, message] { manager->showToast(message, true, kSettingsNoticeMs); },
                Qt::QueuedConnection);
        });
    }
    return *m_manager;
}

UpdateController &QiroApp::updateController()
{
    if (!m_updateController) {
        m_updateController = std::make_unique<UpdateController>();
        connect(m_updateController.get(), &UpdateController::updateCheckFinished, this, &QiroApp::showUpdateResult);
    }
    return *m_updateController;
}

void QiroApp::buildWindows()
{
    AppLocalization &l10n = AppLocalization::shared();
    m_windows.addWindow(WindowController::galleryID, galleryWindowFile, [this, &l10n]() -> QObject * {
        return new GalleryViewModel({catalogService(), manager(), updateController(), l10n, AnalyticsService::shared(),
                                     &m_windows, &m_delegate, AppEnvironment::isDev(), &Scheduler::system(),
                                     &DiskImageCache::shared(), &PreviewOverlayController::shared()});
    });
    AppServices::provide(&AnalyticsService::shared(), &m_platform.appearance);
    m_windows.addWindow(WindowController::settingsID, QUrl(QStringLiteral("qrc:/Qiro/Settings/SettingsWindow.qml")),
                        [this, &l10n]() -> QObject * {
                            return new SettingsModel({catalogService(), manager(), updateController(), l10n,
                                                      AnalyticsService::shared(), m_platform.appearance, m_pasteboard,
                                                      m_urlOpener, &m_windows, AppEnvironment::isDev(),
                                                      WallpaperURLSigner::anonymousDeviceID()});
                        });
    m_windows.addWindow(WindowController::socialID, QUrl(QStringLiteral("qrc:/Qiro/Settings/SocialWindow.qml")),
                        [this, &l10n]() -> QObject * {
                            return new SocialModel({l10n, m_platform.appearance, m_pasteboard, m_urlOpener,
                                                    Scheduler::system(), &manager()});
                        });
    m_windows.addWindow(
        WindowController::rulesID, QUrl(QStringLiteral("qrc:/Qiro/Rules/RulesSheet.qml")),
        [this, &l10n]() -> QObject * {
            return new RulesSheetModel({catalogService(), manager(), l10n, Clock::system(), &m_windows});
        });
    m_windows.addWindow(WindowController::popoverID, QUrl(QStringLiteral("qrc:/Qiro/Tray/PopoverWindow.qml")),
                        [this, &l10n]() -> QObject * {
                            return new PopoverModel({catalogService(), manager(), updateController(), l10n,
                                                     AnalyticsService::shared(), m_urlOpener, Scheduler::system(),
                                                     &m_windows, &m_delegate, AppEnvironment::isDev()});
                        });
    m_windows.addWindow(WindowController::previewID, QUrl(QStringLiteral("qrc:/Qiro/Preview/PreviewPanelWindow.qml")),
                        [this, &l10n]() -> QObject * {
                            return new PreviewPanelModel(PreviewOverlayController::shared(), &manager(), l10n);
                        });
    // A sheet asked for on the command line comes over the gallery once it
    // is shown.
    if (m_options.show == WindowController::rulesID)
        m_windows.requestRules();
    const bool showsSheet =
        m_options.show == WindowController::settingsID || m_options.show == WindowController::socialID;
    // The gallery opens at the size asked for, laid out once at that size.
    if (QQuickWindow *made = m_windows.window(WindowController::galleryID);
        made && !showsSheet && m_options.windowSize.isValid())
        made->resize(m_options.windowSize);
    m_windows.present(WindowController::galleryID);
    if (auto *galleryModel = qobject_cast<GalleryViewModel *>(m_windows.model(WindowController::galleryID))) {
        if (m_options.show == WindowController::settingsID)
            galleryModel->setShowSettings(true);
        else if (m_options.show == WindowController::socialID)
            galleryModel->setShowSocialSheet(true);
    }
    // A sheet is fixed in size; --window-size opens it larger, for looking.
    if (QQuickWindow *sheet = showsSheet ? m_windows.builtWindow(m_options.show) : nullptr;
        sheet && m_options.windowSize.isValid()) {
        sheet->setMinimumSize(m_options.windowSize);
        sheet->setMaximumSize(m_options.windowSize);
        sheet->resize(m_options.windowSize);
    }
}

QQuickWindow *QiroApp::shownWindow() const
{
    if (m_options.show == WindowController::settingsID || m_options.show == WindowController::socialID
        || m_options.show == WindowController::rulesID)
        return m_windows.builtWindow(m_options.show);
    return galleryWindow();
}

void QiroApp::buildTray()
{
    // The tray extra's content reads the same three services.
    catalogService();
    manager();
    UpdateController &updates = updateController();

    m_tray = new QSystemTrayIcon(makeTrayIcon(), this);
    m_tray->setToolTip(QStringLiteral("Qiro"));
    m_trayMenu = std::make_unique<QMenu>();
    m_checkForUpdates = m_trayMenu->addAction(QString());
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        m_windows.raiseWindow(WindowController::galleryID);
        updateController().checkForUpdates();
    });
    connect(&updates, &UpdateController::canCheckForUpdatesChanged, this,
            [this] { m_checkForUpdates->setEnabled(updateController().canCheckForUpdates()); });
    m_checkForUpdates->setEnabled(updates.canCheckForUpdates());
    retitleTrayCommands();
    m_tray->setContextMenu(m_trayMenu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    m_tray->show();
}

QString QiroApp::trayMissingMessage(bool isEnglish)
{
    return isEnglish
               ? QStringLiteral("This desktop shows no tray icons, so Qiro has none. To open the gallery "
                                "again, start Qiro from the launcher; to quit, press Ctrl+Q.")
               : QStringLiteral("此桌面不显示托盘图标，Qiro 的托盘图标因此不可见。要重新打开画廊，请从启动器再次启动 "
                                "Qiro；要退出，请按 Ctrl+Q。");
}

void QiroApp::tellTrayMissing()
{
    if (m_trayMissingTold)
        return;
    // It waits for the gallery, and for a message on show to go first.
    QQuickWindow *gallery = galleryWindow();
    if (!gallery || !gallery->isVisible() || manager().statusToast()) {
        m_trayMissingPending = true;
        return;
    }
    m_trayMissingPending = false;
    m_trayMissingTold = true;
    manager().showToast(trayMissingMessage(AppLocalization::shared().isEnglish()), false, kTrayMissingMessageMs);
}

void QiroApp::retitleTrayCommands()
{
    if (m_checkForUpdates)
        m_checkForUpdates->setText(localized(QStringLiteral("检查更新…"), QStringLiteral("Check for Updates…")));
}

namespace {
// A tray click this soon after the popover closed is the click that closed it.
constexpr qint64 kReopenGuardMs = 300;
} // namespace

QPoint QiroApp::popoverPosition(const QSize &size) const
{
    PopoverRules::PlacementInput input;
    input.icon = m_tray ? m_tray->geometry() : QRect();
    input.pointer = QCursor::pos();
    input.size = size;
    input.isWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const bool hasIcon = input.icon.isValid() && !input.icon.isEmpty();
    QScreen *screen = QGuiApplication::screenAt(hasIcon ? input.icon.center() : input.pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        input.screen = screen->geometry();
        input.area = screen->availableGeometry();
    }
    return PopoverRules::popoverPosition(input);
}

void QiroApp::togglePopover()
{
    const bool firstTime = !m_windows.builtWindow(WindowController::popoverID);
    QQuickWindow *popover = m_windows.window(WindowController::popoverID);
    if (!popover)
        return;
    if (firstTime) {
        connect(popover, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                m_popoverClosed.start();
        });
        // Its height follows its content (a list appears, a status line
        // goes): placed again, so it stays under (or above) the icon.
        connect(popover, &QWindow::heightChanged, this, [this, popover] {
            if (popover->isVisible())
                popover->setPosition(popoverPosition(popover->size()));
        });
    }
    if (popover->isVisible()) {
        popover->hide();
        return;
    }
    if (m_popoverClosed.isValid() && m_popoverClosed.elapsed() < kReopenGuardMs)
        return;
    popover->setPosition(popoverPosition(popover->size()));
    m_windows.present(WindowController::popoverID);
}

void QiroApp::showUpdateResult(const UpdateCheckResult &result)
{
    const UpdateDialogContent content = UpdateController::dialogContent(result, AppLocalization::shared().isEnglish());
    QMessageBox box;
    box.setWindowTitle(content.title);
    box.setText(content.message);
    box.setTextFormat(Qt::PlainText);
    QPushButton *open = content.offersPage() ? box.addButton(content.openPageLabel, QMessageBox::AcceptRole) : nullptr;
    box.addButton(content.closeLabel, QMessageBox::RejectRole);
    box.exec();
    if (open && box.clickedButton() == open)
        updateController().openPage(content.pageURL);
}

QQuickWindow *QiroApp::screenshotWindow()
{
    if (m_options.show == QLatin1String("popover"))
        return popoverWindow();
    if (m_options.show == QLatin1String("preview"))
        return m_windows.builtWindow(WindowController::previewID);
    return shownWindow();
}

const QStringList QiroApp::showStates{QStringLiteral("hover"), QStringLiteral("download"), QStringLiteral("favorites"),
                                      QStringLiteral("imported"), QStringLiteral("menu")};

bool QiroApp::stageShownState()
{
    auto *gallery = qobject_cast<GalleryViewModel *>(m_windows.model(WindowController::galleryID));
    QQuickWindow *window = galleryWindow();
    const QString &show = m_options.show;
    if (!showStates.contains(show) || !gallery || !window)
        return false;
    if (show == QLatin1String("favorites")) {
        gallery->setFilter(GalleryTab::Favorites);
        return true;
    }
    if (show == QLatin1String("imported")) {
        gallery->setFilter(GalleryTab::Imported);
        return true;
    }
    const QString first = gallery->grid()->idAt(0);
    if (show == QLatin1String("download")) {
        // How a running download shows, without one: on the list's row only.
        gallery->wallpapers()->setDownload(first, 0.42);
        gallery->hover()->enter(first);
    } else if (show == QLatin1String("hover")) {
        gallery->hover()->enter(first);
    } else if (show == QLatin1String("menu")) {
        QMetaObject::invokeMethod(window, "openCardMenu", Q_ARG(QString, first));
    }
    return true;
}

void QiroApp::scheduleScreenshot()
{
    // Once the gallery (or the sheet of --show) shows a catalog: the window
    // asked for is opened (the popover as by a tray click; the panel by a
    // preview of the first visible wallpaper), and when it has had time to
    // load its pictures, a picture of it is saved and Qiro quits.
    auto *poll = new QTimer(this);
    poll->setInterval(250);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        QQuickWindow *shown = shownWindow();
        if (!shown || !shown->isExposed() || !catalogService().hasCatalog())
            return;
        poll->stop();
        if (m_options.show == QLatin1String("popover")) {
            togglePopover();
        } else if (m_options.show == QLatin1String("preview")) {
            const QList<WallpaperItem> queue = catalogService().visibleWallpapers() + manager().importedWallpapers();
            if (!queue.isEmpty()) {
                auto previewing = manager().startDesktopPreview(queue.first(), std::nullopt, queue);
                Q_UNUSED(previewing) // runs on by itself
            }
        }
        const int staging = stageShownState() ? 1800 : 0;
        QTimer::singleShot(2000 + staging, this, [this] {
            QQuickWindow *window = screenshotWindow();
            const QImage picture = window && window->isVisible() ? window->grabWindow() : QImage();
            QTextStream err(stderr);
            if (picture.isNull() || !picture.save(m_options.screenshotPath)) {
                err << "qiro: could not save the screenshot to " << m_options.screenshotPath << Qt::endl;
                QCoreApplication::exit(1);
                return;
            }
            QCoreApplication::quit();
        });
    });
    poll->start();
}

#include "moc_QiroApp.cpp"
