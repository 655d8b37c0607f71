#pragma once

#include "engine/WallpaperManager.h"
#include "engine/preview/PreviewPanel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>

#include <qcoro/qcorotask.h>

#include <optional>

// The floating preview panel: while a desktop preview runs, a frameless
// panel that stays on top near the bottom centre of the gallery's display
// stands in for the gallery window, which it hides. The store shows it at
// every preview start and step and dismisses it when the preview ends or an
// apply drops it; the panel's controls and keys step, end and confirm the
// preview.
//
// show(): hides the window controller's gallery (with its open sheets)
// unless one is hidden already, and remembers it weakly; builds the panel
// once (the window "preview" of the window controller), places it, shows it
// (its content fades in) and installs one key filter on the application; a panel already up is
// only brought to the front. The keys (PreviewKeys): Left and Right step,
// Return and the keypad's Enter confirm and then dismiss (nothing while a
// switch runs or a wallpaper is being applied), Escape ends and dismisses;
// other keys pass. A Qt Quick window hands each key press through the
// application's filters twice (to the window, then to its focused item):
// the filter acts on the window's delivery only. The shortcut check that
// comes before a press is taken for the panel's keys wherever it arrives, so
// no shortcut of any window has them first.
//
// dismissAndRestoreMainWindow(): removes the key filter, hides the panel
// and brings the hidden windows back to the front; harmless when nothing is
// shown or called again.
class PreviewOverlayController final : public QObject, public PreviewPanel
{
    Q_OBJECT

public:
    // The controller of the run, made on first use with nothing shown.
    static PreviewOverlayController &shared();

    void show(WallpaperManager &manager) override;
    void dismissAndRestoreMainWindow() override;

    // The panel's actions, for its buttons and its keys: a step by -1 or
    // +1; ending the preview (its pictures restored) and then dismissing;
    // keeping the previewed wallpaper and dismissing once it is applied.
    void stepPreview(int offset);
    void endPreview();
    void confirmPreview();

    // The store the panel shows (the last one shown for).
    WallpaperManager *manager() const { return m_manager.data(); }
    // The panel while it is up, the window it hid, and whether the key
    // filter is installed.
    QQuickWindow *panel() const { return m_panel.data(); }
    QWindow *hiddenWindow() const { return m_hiddenWindow.data(); }

    bool filtersKeys() const { return m_filtersKeys; }

Q_SIGNALS:
    void managerChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PreviewOverlayController() = default;
    // The gallery's free display area, else the primary display's, for the
    // panel's placement.
    static QRect placement(const QWindow *gallery);
    void hideGallery();
    static QCoro::Task<> confirmThenDismiss(QPointer<WallpaperManager> manager);

    QPointer<WallpaperManager> m_manager;
    QPointer<QQuickWindow> m_panel;
    QPointer<QWindow> m_hiddenWindow;
    // The gallery's sheets hidden with it.
    QList<QPointer<QWindow>> m_hiddenSheets;
    bool m_filtersKeys = false;
};
