// The wallpaper store's status message, favourites and login item.
#include "WallpaperManager.h"

#include "AnalyticsService.h"
#include "AppLocalization.h"
#include "LoginItem.h"
#include "Scheduler.h"

void WallpaperManager::showToast(const QString &message)
{
    setStatusToast(message);
    // Each message clears itself, but only while it is still the one shown:
    // a newer text is left to its own clearing.
    m_deps.scheduler.singleShot(statusToastMs, this, [this, message] {
        if (m_statusToast == message)
            setStatusToast(std::nullopt);
    });
}

void WallpaperManager::toggleFavorite(const WallpaperItem &item)
{
    const bool wasFavorite = m_favoriteIDs.contains(item.id);
    QSet<QString> ids = m_favoriteIDs;
    if (wasFavorite)
        ids.remove(item.id);
    else
        ids.insert(item.id);
    setFavoriteIDs(ids);
    m_deps.analytics.trackWallpaperFavorite(item, !wasFavorite);
}

void WallpaperManager::setLaunchAtLogin(bool enabled)
{
    const std::optional<QiroError> error =
        enabled ? m_deps.loginItem.registerItem() : m_deps.loginItem.unregisterItem();
    // The system's own error is not shown; one text serves both directions.
    if (error)
        showToast(localized(QStringLiteral("开机启动设置需要打包后的 .app 才能生效"),
                            QStringLiteral("Launch at login requires the packaged .app bundle")));
    // Only an enabled item counts; one waiting for approval does not.
    setLaunchAtLoginStatus(m_deps.loginItem.status() == LoginItemStatus::enabled);
}
