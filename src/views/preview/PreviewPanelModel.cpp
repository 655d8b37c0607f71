#include "views/preview/PreviewPanelModel.h"

#include "core/AppLocalization.h"
#include "engine/preview/PreviewRules.h"
#include "views/components/AppServices.h"
#include "views/components/WallpaperTitle.h"
#include "views/preview/PreviewOverlayController.h"

PreviewPanelModel::PreviewPanelModel(QObject *parent) : QObject(parent)
{
    connect(&PreviewOverlayController::shared(), &PreviewOverlayController::managerChanged, this,
            &PreviewPanelModel::follow);
    connect(&AppLocalization::shared(), &AppLocalization::languageChanged, this, &PreviewPanelModel::changed);
    follow();
}

WallpaperManager *PreviewPanelModel::manager() const
{
    if (WallpaperManager *shown = PreviewOverlayController::shared().manager())
        return shown;
    return AppServices::services().manager;
}

void PreviewPanelModel::follow()
{
    WallpaperManager *store = manager();
    if (store != m_followed) {
        if (m_followed)
            disconnect(m_followed, nullptr, this, nullptr);
        m_followed = store;
        if (store) {
            for (auto signal :
                 {&WallpaperManager::previewingItemChanged, &WallpaperManager::previewQueueChanged,
                  &WallpaperManager::isSwitchingPreviewChanged, &WallpaperManager::importedWallpapersChanged})
                connect(store, signal, this, &PreviewPanelModel::changed);
        }
    }
    Q_EMIT changed();
}

QString PreviewPanelModel::titleFor(const WallpaperItem &item, bool isEnglish)
{
    // The card's title line after the prefix.
    return (isEnglish ? QStringLiteral("Preview: ") : QStringLiteral("桌面预览：")) + cardTitle(item, isEnglish);
}

QString PreviewPanelModel::title() const
{
    const WallpaperManager *store = manager();
    const std::optional<WallpaperItem> item = store ? store->previewingItem() : std::nullopt;
    return item ? titleFor(*item, AppLocalization::shared().isEnglish()) : QString();
}

QString PreviewPanelModel::positionText() const
{
    const WallpaperManager *store = manager();
    return store ? store->previewQueuePositionText().value_or(QString()) : QString();
}

bool PreviewPanelModel::canCycle() const
{
    const WallpaperManager *store = manager();
    return store
           && PreviewRules::previewList(store->previewQueue(), store->currentCatalog(), store->importedWallpapers())
                      .size()
                  >= 2;
}

bool PreviewPanelModel::isSwitching() const
{
    const WallpaperManager *store = manager();
    return store && store->isSwitchingPreview();
}

void PreviewPanelModel::previous()
{
    PreviewOverlayController::shared().stepPreview(-1);
}

void PreviewPanelModel::next()
{
    PreviewOverlayController::shared().stepPreview(1);
}

void PreviewPanelModel::exit()
{
    PreviewOverlayController::shared().endPreview();
}

void PreviewPanelModel::apply()
{
    PreviewOverlayController::shared().confirmPreview();
}
