#pragma once

#include "core/AppLocalization.h"
#include "platform/Pasteboard.h"
#include "platform/QtTranslations.h"
#include "platform/SystemPlatform.h"
#include "platform/URLOpener.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WindowController.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>

#include <functional>
#include <memory>

class CatalogService;
class QuitShortcut;
class TrayPresence;
class QAction;
class QMenu;
class QSystemTrayIcon;
class UpdateController;
class WallpaperManager;
struct UpdateCheckResult;

// The application: owns the catalog service, the wallpaper store and the
// update controller for the whole run (each made the first time a scene needs
// it, without network), the delegate, the QML engine with the window
// controller that builds the gallery window (and its sheets), the tray
// popover and the preview panel (shown by the store through
// PreviewOverlayController), each with its view model made from these
// services, and the tray icon. It hands the visible catalog to the store.
class QiroApp : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString screenshotPath; // grab the gallery once its catalog is shown, then quit
        int quitAfterMs = -1;   // quit after this long (test runs)
        QSize windowSize;       // the first size of the window shown (invalid: its own)
        // The window the screenshot shows: "gallery", "popover" (opened as
        // by a tray click), "preview" (the panel of a preview of the first
        // visible wallpaper, stepping through the visible list and imports),
        // "settings", "social" or "rules" (the sheet, opened over the gallery at
        // start), or a state of the gallery (showStates).
        QString show = QStringLiteral("gallery");
        // Runs once, after the services and the tray are made and before the
        // first window (the program chooses its scene graph there).
        std::function<void()> beforeFirstWindow;
    };

    explicit QiroApp(Options options, QObject *parent = nullptr);
    ~QiroApp() override;

    QiroAppDelegate &delegate() { return m_delegate; }
    // The --show states a screenshot can stage.
    static const QStringList showStates;

    CatalogService &catalogService();
    WallpaperManager &manager();
    UpdateController &updateController();

    // The tray icon's left click: shows the popover under the icon, or hides it.
    void togglePopover();
    // Where the popover goes now (PopoverRules::popoverPosition), for a
    // popover of the given size.
    QPoint popoverPosition(const QSize &size) const;

    QQuickWindow *galleryWindow() const { return m_windows.builtWindow(WindowController::galleryID); }
    QQuickWindow *popoverWindow() const { return m_windows.builtWindow(WindowController::popoverID); }
    WindowController &windows() { return m_windows; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    TrayPresence &trayPresence() { return *m_trayPresence; }

    // What the gallery says once when no tray host shows the tray icon: how
    // to get the gallery back and how to quit.
    static QString trayMissingMessage(bool isEnglish);
    // How long it stays: longer than a status message, to be read.
    static constexpr int kTrayMissingMessageMs = 12000;
    // A settings file that was damaged or cannot be read is usually told at
    // start, while the gallery is still coming up: it stays long enough to
    // be read once the window shows.
    static constexpr int kSettingsNoticeMs = 10000;

    // The visible catalog to the store: its list, then the cache inventory,
    // the app clock and the rotation check. The application runs it at
    // start (when the catalog shows wallpapers) and at every change of the
    // visible list, whether a gallery window is open or not.
    static void handOverCatalog(CatalogService &catalog, WallpaperManager &manager);

private:
    void buildWindows();
    void buildTray();
    void retitleTrayCommands();
    // Says trayMissingMessage() in the gallery, once per run: now when the
    // gallery is shown and shows no other message, else when it next comes
    // to the front or its message has gone.
    void tellTrayMissing();
    void showUpdateResult(const UpdateCheckResult &result);
    void scheduleScreenshot();
    // The sheet of --show when it names one, else the gallery: the window
    // that must show the catalog before the screenshot is taken.
    QQuickWindow *shownWindow() const;
    // The window the screenshot shows.
    QQuickWindow *screenshotWindow();
    // Puts the gallery in the --show state; false without one.
    bool stageShownState();

    Options m_options;
    // The engine comes first: the gallery, which opens at start, has its
    // file and modules read on the engine's loader thread while the rest of
    // the application is made (released once the gallery is built).
    QQmlEngine m_engine;
    std::unique_ptr<QQmlComponent> m_galleryReadAhead;
    // Qt's own words (the import panel's) in the interface language.
    QtTranslations m_qtTranslations{AppLocalization::shared()};
    // The desktop session's displays, events and login item, made before
    // the services that use them.
    SystemPlatform m_platform;
    // The clipboard and the browser of the sheets' copy and open buttons.
    LinuxPasteboard m_pasteboard;
    LinuxURLOpener m_urlOpener;
    QiroAppDelegate m_delegate;
    std::unique_ptr<CatalogService> m_catalog;
    std::unique_ptr<WallpaperManager> m_manager;
    std::unique_ptr<UpdateController> m_updateController;
    WindowController m_windows{m_engine};
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    // When the popover last closed; a tray click right after it closed
    // (the click that took its focus away) leaves it closed.
    QElapsedTimer m_popoverClosed;
    QAction *m_checkForUpdates = nullptr;
    QuitShortcut *m_quitShortcut = nullptr;
    TrayPresence *m_trayPresence = nullptr;
    bool m_trayMissingPending = false;
    bool m_trayMissingTold = false;
};
