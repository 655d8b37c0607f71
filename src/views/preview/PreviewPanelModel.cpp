#include "views/preview/PreviewPanelModel.h"

#include "core/AppLocalization.h"
#include "engine/preview/PreviewRules.h"
#include "views/components/WallpaperTitle.h"
#include "views/preview/PreviewOverlayController.h"

PreviewPanelModel::PreviewPanelModel(PreviewOverlayController &overlay, WallpaperManager *store, AppLocalization &l10n,
                                     QObject *parent)
    : QObject(parent), m_overlay(overlay), m_store(store), m_l10n(l10n)
{
    connect(&overlay, &PreviewOverlayController::managerChanged, this, &PreviewPanelModel::follow);
    connect(&l10n, &AppLocalization::languageChanged, this, &PreviewPanelModel::changed);
    follow();
}

WallpaperManager *PreviewPanelModel::manager() const
{
    if (WallpaperManager *shown = m_overlay.manager())
        return shown;
    return m_store.data();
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
    return item ? titleFor(*item, m_l10n.isEnglish()) : QString();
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
    m_overlay.stepPreview(-1);
}

void PreviewPanelModel::next()
{
    m_overlay.stepPreview(1);
}

void PreviewPanelModel::exit()
{
    m_overlay.endPreview();
}

void PreviewPanelModel::apply()
{
    m_overlay.confirmPreview();
}
