#pragma once

#include "WallpaperListModel.h"

#include <QObject>
#include <QQmlEngine>

// The gallery window's content until the full gallery exists: the visible
// catalog as a wallpaper list, and the catalog's failure text. Each time the
// view is shown it registers the open-gallery action with the delegate.
class GalleryShellModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(WallpaperListModel *wallpapers READ wallpapers CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY hasCatalogChanged)

public:
    explicit GalleryShellModel(QObject *parent = nullptr);

    // The catalog's visible wallpapers, following the store's flags.
    WallpaperListModel *wallpapers() { return &m_wallpapers; }
    QString errorMessage() const;
    bool hasCatalog() const;

    // Called by the view each time it is shown.
    Q_INVOKABLE void viewShown();

Q_SIGNALS:
    void errorMessageChanged();
    void hasCatalogChanged();

private:
    WallpaperListModel m_wallpapers;
};
