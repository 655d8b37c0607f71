#include "views/tray/PopoverModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WallpaperTitle.h"
#include "views/components/WindowController.h"

#include <QCoreApplication>

PopoverModel::PopoverModel(WallpaperManager &manager, AppLocalization &l10n, QiroAppDelegate *delegate, QObject *parent)
    : QObject(parent), m_manager(manager), m_l10n(l10n), m_delegate(delegate)
{
    // The store's list follows the catalog (the application hands it over).
    for (auto signal : {&WallpaperManager::activeWallpaperIDChanged, &WallpaperManager::importedWallpapersChanged,
                        &WallpaperManager::rotationTextsChanged})
        connect(&manager, signal, this, &PopoverModel::currentTitleChanged);
    connect(&l10n, &AppLocalization::languageChanged, this, &PopoverModel::currentTitleChanged);
}

QString PopoverModel::currentTitle() const
{
    const std::optional<WallpaperItem> active = m_manager.activeWallpaper();
    return active ? cardTitle(*active, m_l10n.isEnglish()) : QString();
}

void PopoverModel::openGallery()
{
    const std::function<void()> open = WindowController::opener(WindowController::galleryID);
    if (QiroAppDelegate *delegate = m_delegate.data()) {
        delegate->openGalleryWindow = open;
        delegate->reopenGallery();
    } else {
        open();
    }
}

void PopoverModel::quit()
{
    QCoreApplication::quit();
}
