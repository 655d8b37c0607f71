#pragma once

#include "engine/WallpaperManager.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class AppLocalization;
class PreviewOverlayController;

// The preview panel's content: the previewed wallpaper's title, its place in
// the list, whether there is a list to step through and whether a switch
// runs, in the interface language; and the panel's four controls, which act
// through the overlay controller (previous, next, Exit, Apply). It follows
// the store the controller last showed the panel for, else the store it is
// made with.
class PreviewPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(bool canCycle READ canCycle NOTIFY changed)
    Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY changed)

public:
    PreviewPanelModel(PreviewOverlayController &overlay, WallpaperManager *store, AppLocalization &l10n,
                      QObject *parent = nullptr);

    // "Preview: VOL · Title" / "桌面预览：VOL · 标题" (an import: its title
    // alone); empty when nothing is previewed.
    QString title() const;
    // "3/12"; empty when the store has no position text.
    QString positionText() const;
    // The list a preview steps through holds at least two wallpapers.
    bool canCycle() const;
    bool isSwitching() const;

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    // Ends the preview, restoring the earlier pictures, and closes the panel.
    Q_INVOKABLE void exit();
    // Keeps the previewed wallpaper and closes the panel once it is applied.
    Q_INVOKABLE void apply();

    // The title line of a previewed wallpaper: the English or Chinese prefix,
    // then "vol · title" (the English title, or the stored one in Chinese),
    // or for an imported picture its stored title alone.
    static QString titleFor(const WallpaperItem &item, bool isEnglish);

Q_SIGNALS:
    void changed();

private:
    WallpaperManager *manager() const;
    void follow();

    PreviewOverlayController &m_overlay;
    QPointer<WallpaperManager> m_store;
    AppLocalization &m_l10n;
    QPointer<WallpaperManager> m_followed;
};
