/*
 * Turns the store's preview state into the panel's texts and enabled states, and passes its button
 * presses on. Most getters compute from the store at each read; the title, and the position once
 * the preview is over, come from a kept copy. One changed signal covers all properties, so QML
 * reads them all again. follow() moves the connections when the overlay controller reports another
 * store, and keepShown() refreshes the copy while a wallpaper is previewed.
 */
#include "views/preview/PreviewPanelModel.h"

#include "core/AppLocalization.h"
#include "engine/preview/PreviewRules.h"
#include "views/preview/PreviewOverlayController.h"

PreviewPanelModel::PreviewPanelModel(PreviewOverlayController &overlay, WallpaperManager *store, AppLocalization &l10n,
                                     QObject *parent)
    : QObject(parent), m_overlay(overlay), m_store(store), m_l10n(l10n)
{
    // Both objects are held as plain references, so they must outlive this model.
    connect(&overlay, &PreviewOverlayController::managerChanged, this, &PreviewPanelModel::follow);
    connect(&l10n, &AppLocalization::languageChanged, this, &PreviewPanelModel::changed);
    follow();
}

WallpaperManager *PreviewPanelModel::manager() const
{
    if (WallpaperManager *shown = m_overlay.manager())
        return shown;
    // Reached while the overlay has not yet been shown for a store.
    return m_store.data();
}

void PreviewPanelModel::follow()
{
    WallpaperManager *store = manager();
    if (store != m_followed) {
        // The null signal and slot remove every connection from the old store to this model, the
        // lambdas included, since this is their context object. A destroyed store reads as null
        // and has already lost its connections.
        if (m_followed)
            disconnect(m_followed, nullptr, this, nullptr);
        m_followed = store;
        if (store) {
            // The panel leaves with the last previewed wallpaper's texts.
            connect(store, &WallpaperManager::previewingItemChanged, this, [this] { keepShown(); });
            connect(store, &WallpaperManager::previewQueueChanged, this, [this] { keepShown(); });
            // Connected after the keepShown() lambdas on purpose: Qt calls directly connected
            // slots in connection order, so the copy is fresh before changed makes QML read the
            // title.
            for (auto signal :
                 {&WallpaperManager::previewingItemChanged, &WallpaperManager::previewQueueChanged,
                  &WallpaperManager::isSwitchingPreviewChanged, &WallpaperManager::importedWallpapersChanged,
                  &WallpaperManager::downloadingIDChanged, &WallpaperManager::downloadProgressChanged,
                  &WallpaperManager::applyingWallpaperIDChanged, &WallpaperManager::favoriteIDsChanged})
                connect(store, signal, this, &PreviewPanelModel::changed);
        }
    }
    // Runs even when the store is the same, and picks up a preview that was already running when
    // the model was made.
    keepShown();
    Q_EMIT changed();
}

void PreviewPanelModel::keepShown()
{
    const WallpaperManager *store = manager();
    // With no previewed item both fields stay as they were, which is what keeps the texts after
    // the end.
    if (const std::optional<WallpaperItem> item = store ? store->previewingItem() : std::nullopt) {
        m_shown = item;
        m_shownPosition = store->previewQueuePositionText().value_or(QString());
    }
}

QString PreviewPanelModel::title() const
{
    return m_shown ? PreviewPanelRules::title(*m_shown, m_l10n.isEnglish()) : QString();
}

QString PreviewPanelModel::positionText() const
{
    const WallpaperManager *store = manager();
    // During a preview a missing position gives an empty text, not the kept one, which could
    // belong to an earlier wallpaper.
    if (store && store->previewingItem())
        return store->previewQueuePositionText().value_or(QString());
    return m_shownPosition;
}

bool PreviewPanelModel::canCycle() const
{
    const WallpaperManager *store = manager();
    // The list is worked out anew at each read, and capsuleWidth() asks for it again.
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

PreviewPanelRules::Status PreviewPanelModel::status() const
{
    const WallpaperManager *store = manager();
    // No ids and no switch lead to the key hints.
    if (!store)
        return PreviewPanelRules::status(m_l10n.isEnglish(), std::nullopt, std::nullopt, 0, false);
    const std::optional<WallpaperItem> item = store->previewingItem();
    return PreviewPanelRules::status(m_l10n.isEnglish(), item ? std::optional<QString>(item->id) : std::nullopt,
                                     store->downloadingID(), store->downloadProgress(), store->isSwitchingPreview());
}

QString PreviewPanelModel::statusText() const
{
    return status().text;
}

bool PreviewPanelModel::statusIsActivity() const
{
    return status().kind != PreviewPanelRules::StatusKind::hint;
}

int PreviewPanelModel::capsuleWidth() const
{
    return PreviewPanelRules::width(canCycle());
}

bool PreviewPanelModel::canStep() const
{
    return PreviewPanelRules::canStep(isSwitching());
}

bool PreviewPanelModel::canApply() const
{
    const WallpaperManager *store = manager();
    return PreviewPanelRules::canApply(isSwitching(), store && store->applyingWallpaperID().has_value());
}

bool PreviewPanelModel::hasItem() const
{
    const WallpaperManager *store = manager();
    return store && store->previewingItem().has_value();
}

bool PreviewPanelModel::isFavorite() const
{
    const WallpaperManager *store = manager();
    const std::optional<WallpaperItem> item = store ? store->previewingItem() : std::nullopt;
    // An item exists only if there was a store, so the pointer needs no second check.
    return item && store->favoriteIDs().contains(item->id);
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
    // The controller tests the busy flags itself, so a call during a switch or an apply does
    // nothing, whatever canApply() last told QML.
    m_overlay.confirmPreview();
}

void PreviewPanelModel::toggleFavorite()
{
    WallpaperManager *store = manager();
    const std::optional<WallpaperItem> item = store ? store->previewingItem() : std::nullopt;
    if (item)
        store->toggleFavorite(*item);
}

#include "moc_PreviewPanelModel.cpp"
