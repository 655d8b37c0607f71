#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class AppLocalization;
class QiroAppDelegate;
class WallpaperManager;

// The tray popover's content until the full popover exists: the wallpaper
// shown now, and the Open Gallery and Quit actions.
class PopoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentTitleChanged)

public:
    // `delegate` keeps the open-gallery action (none: the popover opens the
    // gallery itself).
    PopoverModel(WallpaperManager &manager, AppLocalization &l10n, QiroAppDelegate *delegate,
                 QObject *parent = nullptr);

    // "vol · title" of the active wallpaper (title alone for an imported
    // picture), in the interface language; empty when none is applied or it
    // is not known to the store.
    QString currentTitle() const;

    // Registers the popover's own open-gallery action with the delegate,
    // then asks the delegate to reopen the gallery; without a delegate it
    // opens the window itself.
    Q_INVOKABLE void openGallery();
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void currentTitleChanged();

private:
    WallpaperManager &m_manager;
    AppLocalization &m_l10n;
    QPointer<QiroAppDelegate> m_delegate;
};
