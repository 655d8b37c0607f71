#pragma once

#include "views/components/WallpaperListModel.h"

#include <QObject>
#include <QQmlEngine>

class CatalogService;
class WallpaperManager;

// The gallery window's content until the full gallery exists: the visible
// catalog as a wallpaper list, and the catalog's failure text. Each time the
// view is shown it registers the open-gallery action with the delegate.
//
// The gallery is the one place that hands the visible catalog to the
// wallpaper store: when the view is shown (with a catalog to hand) and
// whenever the visible list changes, the store's catalog list is replaced,
// then its cache inventory, the app clock and the rotation check run, so
// they know the catalog's wallpapers and not only the imported pictures.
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

    // The catalog hand-over to the store (see above).
    static void handOverCatalog(CatalogService &catalog, WallpaperManager &manager);

Q_SIGNALS:
    void errorMessageChanged();
    void hasCatalogChanged();

private:
    WallpaperListModel m_wallpapers;
};
