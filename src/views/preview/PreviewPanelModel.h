#pragma once

#include "engine/WallpaperManager.h"
#include "views/preview/PreviewPanelRules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class AppLocalization;
class PreviewOverlayController;

// The preview panel's content: the previewed wallpaper's title, its place in
// the list, the status line (loading, downloading, switching or the key
// hints) and whether a switch runs (the spinner), the favourite, the
// capsule's width and which controls are enabled, in the interface
// language (PreviewPanelRules); and the panel's controls, which act through
// the overlay controller (previous, next, Exit, Apply) or the store (the
// favourite). It follows the store the controller last showed the panel
// for, else the store it is made with.
class PreviewPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // The status line shows progress or a switch (mint), not the hints.
    Q_PROPERTY(bool statusIsActivity READ statusIsActivity NOTIFY changed)
    Q_PROPERTY(bool canCycle READ canCycle NOTIFY changed)
    Q_PROPERTY(int capsuleWidth READ capsuleWidth NOTIFY changed)
    Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY changed)
    Q_PROPERTY(bool canStep READ canStep NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)

public:
    PreviewPanelModel(PreviewOverlayController &overlay, WallpaperManager *store, AppLocalization &l10n,
                      QObject *parent = nullptr);

    // "Preview: VOL · Title" / "桌面预览：VOL · 标题" (an import: its title
    // alone); empty when nothing is previewed.
    QString title() const;
    // "3/12"; empty when the store has no position text.
    QString positionText() const;
    QString statusText() const;
    bool statusIsActivity() const;
    // The list a preview steps through holds at least two wallpapers.
    bool canCycle() const;
    int capsuleWidth() const;
    bool isSwitching() const;
    bool canStep() const;
    bool canApply() const;
    bool hasItem() const;
    bool isFavorite() const;

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // Ends the preview, restoring the earlier pictures, and closes the panel.
    Q_INVOKABLE void exit();
    // Keeps the previewed wallpaper and closes the panel once it is applied.
    Q_INVOKABLE void apply();
    // Adds the previewed wallpaper to the favourites or takes it out.
    Q_INVOKABLE void toggleFavorite();

Q_SIGNALS:
    void changed();

private:
    WallpaperManager *manager() const;
    PreviewPanelRules::Status status() const;
    void follow();
    void keepShown();

    PreviewOverlayController &m_overlay;
    QPointer<WallpaperManager> m_store;
    AppLocalization &m_l10n;
    QPointer<WallpaperManager> m_followed;
    // The last previewed wallpaper and its place, kept after the preview
    // ends so the panel leaves with its texts.
    std::optional<WallpaperItem> m_shown;
    QString m_shownPosition;
};
