/*
 * Feeds the preview bar from the wallpaper store. Only the last previewed wallpaper is kept here;
 * the rest is read from the store on each call. Store and language signals all end in the one
 * changed signal, on which QML rereads the properties. The manager and the localization are held
 * by reference and have to outlive this object.
 */
#include "views/gallery/PreviewBarModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "views/preview/PreviewOverlayController.h"

PreviewBarModel::PreviewBarModel(WallpaperManager &manager, AppLocalization &l10n, PreviewOverlayController *overlay,
                                 QObject *parent)
    : QObject(parent), m_manager(manager), m_l10n(l10n), m_overlay(overlay)
{
    // Gives a model made during a running preview its texts at once, without waiting for a signal.
    m_shown = manager.previewingItem();
    // Has to be connected before the loop below: Qt runs slots in connection order, so m_shown is
    // new by the time changed goes out for the same signal. The other way round, QML would reread
    // the previous title.
    connect(&manager, &WallpaperManager::previewingItemChanged, this, [this] {
        if (const std::optional<WallpaperItem> item = m_manager.previewingItem())
            m_shown = item;
    });
    for (auto signal : {&WallpaperManager::previewingItemChanged, &WallpaperManager::downloadingIDChanged,
                        &WallpaperManager::downloadProgressChanged, &WallpaperManager::applyingWallpaperIDChanged,
                        &WallpaperManager::isSwitchingPreviewChanged}) {
        connect(&manager, signal, this, &PreviewBarModel::changed);
    }
    connect(&l10n, &AppLocalization::languageChanged, this, &PreviewBarModel::changed);
}

bool PreviewBarModel::isShown() const
{
    // Asks the store, since m_shown stays set after a preview and cannot tell whether one runs.
    return m_manager.isPreviewing();
}

QString PreviewBarModel::title() const
{
    return m_shown ? HeroRules::previewBarTitle(*m_shown, m_l10n.isEnglish()) : QString();
}

QString PreviewBarModel::subtitle() const
{
    return m_shown ? HeroRules::previewBarSubtitle(*m_shown, m_l10n.isEnglish()) : QString();
}

HeroRules::ButtonState PreviewBarModel::confirmState() const
{
    // Reads the live item and not m_shown, or a later download of the last previewed wallpaper
    // would show on the button.
    const std::optional<WallpaperItem> item = m_manager.previewingItem();
    const bool downloadingIt = item && m_manager.downloadingID() == item->id;
    HeroRules::StoreActivity activity;
    activity.isSwitchingPreview = m_manager.isSwitchingPreview();
    activity.isBusySwitching = m_manager.isBusySwitching();
    activity.downloadProgress = m_manager.downloadProgress();
    return HeroRules::previewBarConfirm(downloadingIt, activity, m_l10n.isEnglish());
}

QVariantMap PreviewBarModel::confirmButton() const
{
    const HeroRules::ButtonState state = confirmState();
    // QML looks these keys up by name at run time, so a renamed key breaks the button without a
    // compile error.
    return {{QStringLiteral("spinner"), state.spinner},
            {QStringLiteral("symbol"), state.symbol},
            {QStringLiteral("text"), state.text},
            {QStringLiteral("enabled"), state.enabled}};
}

void PreviewBarModel::exitPreview()
{
    auto ending = m_manager.endDesktopPreview(false);
    Q_UNUSED(ending) // runs on by itself; the store dismisses the panel
}

void PreviewBarModel::confirmPreview()
{
    // Worked out again at the click, because this can be called from QML whatever the button last
    // showed.
    if (!confirmState().enabled)
        return;
    // The panel's controller confirms for the store it shows.
    if (PreviewOverlayController *overlay = m_overlay.data(); overlay && overlay->manager() == &m_manager) {
        overlay->confirmPreview();
        return;
    }
    // Reached without a controller, after it was destroyed (the QPointer is then null) or when it
    // serves another manager. The return above keeps one click from confirming twice.
    auto confirming = m_manager.confirmPreview(ApplyMode::dynamic);
    Q_UNUSED(confirming) // runs on by itself
}

#include "moc_PreviewBarModel.cpp"
