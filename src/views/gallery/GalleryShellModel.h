#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// The gallery window's content until the full gallery exists: the visible
// catalog as a plain list, and the catalog's failure text. Each time the view
// is shown it registers the open-gallery action with the delegate.
class GalleryShellModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList wallpapers READ wallpapers NOTIFY wallpapersChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY wallpapersChanged)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY wallpapersChanged)

public:
    explicit GalleryShellModel(QObject *parent = nullptr);

    // One map per wallpaper: id, title ("vol · title"), location, thumbURL.
    QVariantList wallpapers() const;
    QString errorMessage() const;
    bool hasCatalog() const;

    // Called by the view each time it is shown.
    Q_INVOKABLE void viewShown();

    // The action the gallery registers: open the window with id "gallery".
    static void registerOpenGalleryAction();

Q_SIGNALS:
    void wallpapersChanged();
};
