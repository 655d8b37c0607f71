#pragma once

#include <QObject>
#include <QQmlEngine>

// The tray popover's content until the full popover exists: the wallpaper
// shown now, and the Open Gallery and Quit actions.
class PopoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentTitleChanged)

public:
    explicit PopoverModel(QObject *parent = nullptr);

    // "vol · title" of the active wallpaper (title alone for an imported
    // picture), in the interface language; empty when none is applied or it
    // is not in the lists.
    QString currentTitle() const;

    // Registers the popover's own open-gallery action with the delegate,
    // then asks the delegate to reopen the gallery; without a delegate it
    // opens the window itself.
    Q_INVOKABLE void openGallery();
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void currentTitleChanged();
};
