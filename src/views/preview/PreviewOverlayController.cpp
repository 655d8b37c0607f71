#include "views/preview/PreviewOverlayController.h"

#include "core/Logging.h"
#include "views/components/WindowController.h"
#include "views/preview/PreviewKeys.h"
#include "views/preview/PreviewPanelRules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

PreviewOverlayController &PreviewOverlayController::shared()
{
    // Never released: the key filter and the windows may outlive any owner.
    static auto *controller = new PreviewOverlayController;
    return *controller;
}

QRect PreviewOverlayController::placement(const QWindow *gallery)
{
    const QScreen *galleryScreen = gallery ? gallery->screen() : nullptr;
    const QScreen *primary = QGuiApplication::primaryScreen();
    return PreviewPanelRules::panelGeometry(
        galleryScreen ? std::optional<QRect>(galleryScreen->availableGeometry()) : std::nullopt,
        primary ? std::optional<QRect>(primary->availableGeometry()) : std::nullopt);
}

void PreviewOverlayController::hideGallery()
{
    // The gallery goes once; a window hidden earlier stays the one to bring
    // back. Only the gallery itself: a sheet over it goes with it, and no
    // other window (the popover, a dialog) is touched.
    if (m_hiddenWindow)
        return;
    WindowController *windows = WindowController::shared();
    QQuickWindow *gallery = windows ? windows->builtWindow(WindowController::galleryID) : nullptr;
    if (!gallery || !gallery->isVisible())
        return;
    m_hiddenSheets.clear();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->transientParent() == gallery && window != m_panel) {
            m_hiddenSheets.append(window);
            window->hide();
        }
    }
    m_hiddenWindow = gallery;
    gallery->hide();
}

void PreviewOverlayController::show(WallpaperManager &manager)
{
    if (m_manager != &manager) {
        m_manager = &manager;
        Q_EMIT managerChanged();
    }
    QQuickWindow *panel = m_panel.data();
    WindowController *windows = WindowController::shared();
    if (!panel) {
        panel = windows ? windows->window(WindowController::previewID) : nullptr;
        if (!panel) {
            // Without a panel the gallery stays: it is the way out.
            qCWarning(lcViews) << "the preview panel cannot be shown";
            return;
        }
    }

    // Placed on the gallery's display, measured before the gallery goes.
    const QRect geometry =
        placement(m_hiddenWindow ? m_hiddenWindow.data()
                                 : (windows ? windows->builtWindow(WindowController::galleryID) : nullptr));
    hideGallery();

    if (m_panel) {
        WindowController::bringToFront(panel);
        return;
    }
    panel->setGeometry(geometry);
    panel->show();
    WindowController::bringToFront(panel);
    m_panel = panel;
    qApp->installEventFilter(this);
    m_filtersKeys = true;
}

void PreviewOverlayController::dismissAndRestoreMainWindow()
{
    if (m_filtersKeys) {
        qApp->removeEventFilter(this);
        m_filtersKeys = false;
    }
    if (QQuickWindow *panel = m_panel.data()) {
        m_panel = nullptr;
        panel->hide();
    }
    if (QWindow *hidden = m_hiddenWindow.data()) {
        m_hiddenWindow = nullptr;
        hidden->show();
        WindowController::bringToFront(hidden);
        for (const QPointer<QWindow> &sheet : std::as_const(m_hiddenSheets)) {
            if (sheet) {
                sheet->show();
                WindowController::bringToFront(sheet);
            }
        }
    }
    m_hiddenSheets.clear();
}

bool PreviewOverlayController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_manager)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // The panel's keys come to it as presses, not as some window's
        // shortcut, wherever the check arrives.
        auto *check = static_cast<QKeyEvent *>(event);
        if (!PreviewKeys::isPanelKey(check->key()))
            return false;
        check->accept();
        return true;
    }
    // Each press once: the window's delivery, not its item's.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    const auto *press = static_cast<const QKeyEvent *>(event);
    const PreviewKeys::Decision decision = PreviewKeys::decide(press->key(), m_manager->isSwitchingPreview(),
                                                               m_manager->applyingWallpaperID().has_value());
    switch (decision.action) {
    case PreviewKeys::Action::previous:
        stepPreview(-1);
        break;
    case PreviewKeys::Action::next:
        stepPreview(1);
        break;
    case PreviewKeys::Action::confirm:
        confirmPreview();
        break;
    case PreviewKeys::Action::end:
        endPreview();
        break;
    case PreviewKeys::Action::none:
        break;
    }
    return decision.swallowed;
}

void PreviewOverlayController::stepPreview(int offset)
{
    if (m_manager)
        m_manager->stepDesktopPreview(offset); // runs on by itself
}

void PreviewOverlayController::endPreview()
{
    if (m_manager)
        m_manager->endDesktopPreview(false); // the pictures go back by themselves
    dismissAndRestoreMainWindow();
}

void PreviewOverlayController::confirmPreview()
{
    // As the key: nothing while a switch runs or a wallpaper is applied.
    if (m_manager && (m_manager->isSwitchingPreview() || m_manager->applyingWallpaperID()))
        return;
    confirmThenDismiss(m_manager); // runs on by itself
}

QCoro::Task<> PreviewOverlayController::confirmThenDismiss(QPointer<WallpaperManager> manager)
{
    if (manager) {
        // The panel stays up until the kept wallpaper is applied.
        auto confirming = manager->confirmPreview(ApplyMode::dynamic);
        co_await confirming;
    }
    shared().dismissAndRestoreMainWindow();
}

#include "moc_PreviewOverlayController.cpp"
