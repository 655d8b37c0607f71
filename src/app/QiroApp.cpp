#include "QiroApp.h"

#include "AppLocalization.h"
#include "AppServices.h"
#include "CatalogService.h"
#include "Logging.h"
#include "SystemEvents.h"
#include "TrayIconArt.h"
#include "UpdateController.h"
#include "WallpaperManager.h"
#include "WindowOpener.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>

QiroApp::QiroApp(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    // Reads the saved interface language.
    AppLocalization &l10n = AppLocalization::shared();
    m_delegate.applicationWillFinishLaunching();

    WindowOpener::setHandler([this](const QString &id) { openWindow(id); });

    // The scenes: the gallery window, then the tray extra. Their contents
    // create the services in the order catalog, store, update controller.
    buildGalleryScene();
    buildTray();
    connect(&l10n, &AppLocalization::languageChanged, this, &QiroApp::retitleTrayCommands);

    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, this, [this] { m_delegate.applicationDidFinishLaunching(); });

    if (!m_options.screenshotPath.isEmpty())
        scheduleScreenshot();
    if (m_options.quitAfterMs >= 0)
        QTimer::singleShot(m_options.quitAfterMs, qApp, &QCoreApplication::quit);
}

QiroApp::~QiroApp()
{
    delete m_popover;
    delete m_gallery;
    AppServices::install({});
    WindowOpener::setHandler({});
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
        m_manager = std::make_unique<WallpaperManager>(dependencies);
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

void QiroApp::buildGalleryScene()
{
    AppServices::install({&catalogService(), &manager(), &updateController()});
    m_engine.load(QUrl(QStringLiteral("qrc:/Qiro/GalleryWindow.qml")));
    for (QObject *root : m_engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root); window && !m_gallery)
            m_gallery = window;
    }
    if (m_gallery)
        openWindow(QStringLiteral("gallery"));
}

void QiroApp::openWindow(const QString &id)
{
    if (id != QLatin1String("gallery") || !m_gallery)
        return;
    if (!m_gallery->isVisible())
        m_gallery->show();
    if (m_gallery->windowStates() & Qt::WindowMinimized)
        m_gallery->setWindowStates(m_gallery->windowStates() & ~Qt::WindowMinimized);
    m_gallery->raise();
    m_gallery->requestActivate();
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
        if (m_gallery && m_gallery->isVisible())
            m_gallery->requestActivate();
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

void QiroApp::retitleTrayCommands()
{
    if (m_checkForUpdates)
        m_checkForUpdates->setText(AppLocalization::shared().isEnglish() ? QStringLiteral("Check for Updates…")
                                                                         : QStringLiteral("检查更新…"));
}

namespace {
// A tray click this soon after the popover closed is the click that closed it.
constexpr qint64 kReopenGuardMs = 300;
} // namespace

void QiroApp::togglePopover()
{
    if (!m_popover) {
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Qiro/PopoverWindow.qml")));
        m_popover = qobject_cast<QQuickWindow *>(component.create());
        if (!m_popover) {
            qCWarning(lcApp).noquote() << component.errorString();
            return;
        }
        connect(m_popover, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                m_popoverClosed.start();
        });
    }
    if (m_popover->isVisible()) {
        m_popover->hide();
        return;
    }
    if (m_popoverClosed.isValid() && m_popoverClosed.elapsed() < kReopenGuardMs)
        return;
    // Under the tray icon when the panel tells where it is, else at the pointer.
    const QRect icon = m_tray->geometry();
    const QPoint anchor = icon.isValid() ? QPoint(icon.center().x(), icon.bottom()) : QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QPoint topLeft(anchor.x() - m_popover->width() / 2, anchor.y() + 6);
    if (topLeft.y() + m_popover->height() > area.bottom())
        topLeft.setY((icon.isValid() ? icon.top() : anchor.y()) - m_popover->height() - 6);
    topLeft.setX(qBound(area.left(), topLeft.x(), area.right() - m_popover->width()));
    topLeft.setY(qBound(area.top(), topLeft.y(), area.bottom() - m_popover->height()));
    m_popover->setPosition(topLeft);
    m_popover->show();
    m_popover->raise();
    m_popover->requestActivate();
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

void QiroApp::scheduleScreenshot()
{
    // Once the gallery shows a catalog and has had time to load its
    // thumbnails, save a picture of it and quit.
    auto *poll = new QTimer(this);
    poll->setInterval(250);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!m_gallery || !m_gallery->isExposed() || !catalogService().hasCatalog())
            return;
        poll->stop();
        QTimer::singleShot(2000, this, [this] {
            const QImage picture = m_gallery->grabWindow();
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
