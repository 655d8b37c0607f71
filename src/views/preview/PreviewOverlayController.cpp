#include "views/preview/PreviewOverlayController.h"

#include "core/Logging.h"
#include "views/components/WindowController.h"
#include "views/preview/PreviewKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

// The bottom gap of the panel.
constexpr int kBottomGap = 26;

// A window at the normal level: an ordinary window or dialog, not a tool,
// popup or tooltip, not kept on top, not outside the window manager (the
// tray icon's own window).
bool isNormalLevel(const QWindow *window)
{
    const Qt::WindowType type = window->type();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    const Qt::WindowFlags flags = window->flags();
    return !(flags & (Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint));
}

} // namespace

PreviewOverlayController &PreviewOverlayController::shared()
{
    // Never released: the key filter and the windows may outlive any owner.
    static auto *controller = new PreviewOverlayController;
    return *controller;
}

QRect PreviewOverlayController::panelGeometry(const std::optional<QRect> &area)
{
    const QRect free = area.value_or(QRect(0, 0, 1440, 900));
    const QPoint topLeft(free.x() + (free.width() - kPanelSize.width()) / 2,
                         free.y() + free.height() - kBottomGap - kPanelSize.height());
    return QRect(topLeft, kPanelSize);
}

QWindow *PreviewOverlayController::windowToHide() const
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible() && window != m_panel && isNormalLevel(window))
            return window;
    }
    return nullptr;
}

void PreviewOverlayController::show(WallpaperManager &manager)
{
    if (m_manager != &manager) {
        m_manager = &manager;
        Q_EMIT managerChanged();
    }
    QQuickWindow *panel = m_panel.data();
    if (!panel) {
        WindowController *windows = WindowController::shared();
        panel = windows ? windows->window(WindowController::previewID) : nullptr;
        if (!panel) {
            // Without a panel the gallery stays: it is the way out.
            qCWarning(lcViews) << "the preview panel cannot be shown";
            return;
        }
    }

    // The gallery goes once; a window hidden earlier stays the one to bring back.
    if (!m_hiddenWindow) {
        if (QWindow *window = windowToHide()) {
            m_hiddenWindow = window;
            window->hide();
        }
    }

    if (m_panel) {
        WindowController::bringToFront(panel);
        return;
    }
    const QScreen *main = QGuiApplication::primaryScreen();
    panel->setGeometry(panelGeometry(main ? std::optional<QRect>(main->availableGeometry()) : std::nullopt));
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
    }
}

bool PreviewOverlayController::eventFilter(QObject *watched, QEvent *event)
{
    // Each press once: the window's delivery, not its item's.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !m_manager)
        return false;
    const auto *press = static_cast<const QKeyEvent *>(event);
    const PreviewKeys::Decision decision = PreviewKeys::decide(press->key(), m_manager->isSwitchingPreview());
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
