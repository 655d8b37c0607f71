/*
 * Backs the tray popover: it keeps a snapshot of the wallpaper lists and turns it, together with
 * live reads of the services, into the values the view binds to. recompute() rebuilds the joined
 * list, the favourite count, the shown list, the card's item and the item being switched, then
 * emits changed() so that the bindings read again. Service signals that leave this snapshot alone
 * lead straight to changed(), and the getters fetch those values on demand. Actions on wallpapers,
 * favourites and rotation call the manager, and their effect is picked up from its signals, not
 * from the call.
 */
#include "views/tray/PopoverModel.h"

#include "core/AppLocalization.h"
#include "core/Scheduler.h"
#include "engine/WallpaperManager.h"
#include "platform/URLOpener.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/MakerProfile.h"
#include "services/UpdateController.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WallpaperTitle.h"
#include "views/components/WindowController.h"

#include <QCoreApplication>

// The struct is copied, but its reference members still name the caller's objects, so those
// services must outlive this model.
PopoverModel::PopoverModel(const Services &services, QObject *parent)
    : QObject(parent), m_services(services), m_known(&services.l10n)
{
    CatalogService &catalog = m_services.catalog;
    WallpaperManager &manager = m_services.manager;
    m_known.followStore(manager);
    // The filter sits on top of m_known, so recompute() has to feed both: the items go to m_known
    // and the ids that may show go to m_quick.
    m_quick.setSource(&m_known);

    connect(&catalog, &CatalogService::visibleWallpapersChanged, this, &PopoverModel::recompute);
    connect(&catalog, &CatalogService::availableUpdateVersionChanged, this, &PopoverModel::changed);
    // These signals change what recompute() stores, so a bare changed() would make the view read
    // an old card, count or list. The braces deduce one pointer type, so a signal added here needs
    // the same signature as its neighbours.
    for (auto signal : {&WallpaperManager::importedWallpapersChanged, &WallpaperManager::favoriteIDsChanged,
                        &WallpaperManager::activeWallpaperIDChanged, &WallpaperManager::applyingWallpaperIDChanged,
                        &WallpaperManager::downloadingIDChanged})
        connect(&manager, signal, this, &PopoverModel::recompute);
    // The getters read these values live, so the view only has to ask again. A progress step thus
    // moves the pill without the lists being joined and filtered anew.
    for (auto signal : {&WallpaperManager::downloadProgressChanged, &WallpaperManager::activeApplyModeChanged,
                        &WallpaperManager::engineModeChanged, &WallpaperManager::autoRotateEnabledChanged,
                        &WallpaperManager::rotationTextsChanged, &WallpaperManager::statusToastChanged,
                        &WallpaperManager::isBusySwitchingChanged})
        connect(&manager, signal, this, &PopoverModel::changed);
    // Connected after recompute() for the same signal: Qt calls slots in connection order, so the
    // card and the lists are renewed before the view is told to scroll. A cleared id emits
    // nothing.
    connect(&manager, &WallpaperManager::activeWallpaperIDChanged, this, [this] {
        if (const std::optional<QString> id = m_services.manager.activeWallpaperID())
            Q_EMIT activeWallpaperChanged(*id);
    });
    connect(&m_services.updates, &UpdateController::canCheckForUpdatesChanged, this, &PopoverModel::changed);
    connect(&m_services.l10n, &AppLocalization::languageChanged, this, &PopoverModel::changed);
    // The first snapshot is taken by hand; without it the popover would have no list and no card
    // until some service signal arrived.
    recompute();
}

// m_list is joined first because the rest is derived from it, and changed() comes last so that the
// bindings it wakes find every member renewed.
void PopoverModel::recompute()
{
    const WallpaperManager &manager = m_services.manager;
    m_list = joinedWallpapers(m_services.catalog.visibleWallpapers(), manager.importedWallpapers());
    m_known.setItems(m_list, m_services.catalog.regions());
    const QSet<QString> favorites = manager.favoriteIDs();
    // Counts the favourites found in the list, not the size of the id set: with three favourite
    // ids of which one matches no listed wallpaper, the count is 2.
    m_favoriteCount = 0;
    for (const WallpaperItem &item : std::as_const(m_list))
        m_favoriteCount += favorites.contains(item.id);
    m_shown = PopoverRules::shownList(m_list, favorites, m_showFavoritesOnly);
    QSet<QString> shownIDs;
    for (const WallpaperItem &item : std::as_const(m_shown))
        shownIDs.insert(item.id);
    m_quick.setShownIDs(shownIDs);
    m_card = PopoverRules::activeItem(m_list, manager.activeWallpaperID());
    m_switching = PopoverRules::switchingItem(m_list, manager.applyingWallpaperID(), manager.downloadingID());
    Q_EMIT changed();
}

// Searches the whole list, not just the shown part, and returns a copy, which stays valid when
// recompute() replaces m_list.
std::optional<WallpaperItem> PopoverModel::known(const QString &id) const
{
    for (const WallpaperItem &item : m_list) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

bool PopoverModel::isEnglish() const
{
    return m_services.l10n.isEnglish();
}

// --- Header and card ---------------------------------------------------------------

bool PopoverModel::hasUpdate() const
{
    return m_services.catalog.availableUpdateVersion().has_value();
}

QString PopoverModel::updateHelp() const
{
    return PopoverRules::updateHelp(m_services.catalog.availableUpdateVersionText(), isEnglish());
}

QString PopoverModel::engineCaption() const
{
    return PopoverRules::engineCaption(m_services.manager.engineMode() == SwitchEngineMode::appClock, isEnglish());
}

QString PopoverModel::cardTitle() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return m_card ? ::cardTitle(*m_card, isEnglish()) : QString();
}

QString PopoverModel::cardThumbURL() const
{
    return m_card ? m_card->thumbURL : QString();
}

bool PopoverModel::cardIsFavorite() const
{
    return m_card && m_services.manager.favoriteIDs().contains(m_card->id);
}

QString PopoverModel::cardCaption() const
{
    return m_card ? PopoverRules::kindCaption(*m_card, m_services.manager.activeApplyMode(), isEnglish()) : QString();
}

QString PopoverModel::rotationBadge() const
{
    const WallpaperManager &manager = m_services.manager;
    return PopoverRules::rotationBadge(manager.autoRotateEnabled(), manager.autoRotateBadgeText(isEnglish()));
}

QString PopoverModel::pillText() const
{
    // pillIsMonospaced() asks the same rule with the same arguments; a change to one call has to
    // be made in the other, or text and font disagree.
    return m_switching ? PopoverRules::pill(m_switching->id, m_services.manager.downloadingID(),
                                            m_services.manager.downloadProgress(), isEnglish())
                             .text
                       : QString();
}

bool PopoverModel::pillIsMonospaced() const
{
    return m_switching
           && PopoverRules::pill(m_switching->id, m_services.manager.downloadingID(),
                                 m_services.manager.downloadProgress(), isEnglish())
                  .isMonospaced;
}

QString PopoverModel::switchingLine() const
{
    return m_switching ? PopoverRules::switchingLine(*m_switching, isEnglish()) : QString();
}

bool PopoverModel::isRotationOn() const
{
    return m_services.manager.autoRotateEnabled();
}

QString PopoverModel::rotationLine() const
{
    const WallpaperManager &manager = m_services.manager;
    return PopoverRules::rotationLine(manager.autoRotateEnabled(), manager.autoRotateRuleSummary(isEnglish()),
                                      isEnglish());
}

// --- Quick switch ------------------------------------------------------------------

QString PopoverModel::quickSwitchTitle() const
{
    // Mirrors PopoverRules::shownList(), which falls back to the whole list when it holds no
    // favourite. With the filter on and the last favourite removed, the title becomes "Quick
    // Switch (12)" over all 12 rows, while the filter stays on for the next favourite.
    const bool favoritesShown = m_showFavoritesOnly && m_favoriteCount > 0;
    return PopoverRules::quickSwitchTitle(favoritesShown, m_favoriteCount, int(m_list.size()), isEnglish());
}

bool PopoverModel::showsFavoritesPill() const
{
    return m_favoriteCount > 0 && !isBusy();
}

bool PopoverModel::isBusy() const
{
    return m_services.manager.isBusySwitching();
}

QString PopoverModel::busyText() const
{
    return PopoverRules::busyText(m_services.manager.downloadingID().has_value(), isEnglish());
}

bool PopoverModel::showsShuffle() const
{
    // Looks at the shown list because shuffle() draws from it: a single favourite under the filter
    // offers no choice, however long the full list is.
    return !isBusy() && m_shown.size() >= 2;
}

int PopoverModel::listHeight() const
{
    return PopoverRules::listHeight(int(m_shown.size()));
}

QString PopoverModel::widestVol() const
{
    return PopoverRules::widestVol(m_list);
}

QString PopoverModel::scrollTarget() const
{
    const WallpaperManager &manager = m_services.manager;
    return PopoverRules::scrollTarget(manager.applyingWallpaperID(), manager.downloadingID(),
                                      manager.activeWallpaperID())
        .value_or(QString());
}

// A QML binding tracks the properties passed in, not what an invokable reads inside, so even the
// language arrives as an argument.
QVariantMap PopoverModel::rowLook(bool isActive, bool isCached, bool isDownloading, bool isApplying, double progress,
                                  bool isBusy, bool isHovered, bool isEnglish) const
{
    PopoverRules::RowFlags flags;
    flags.isActive = isActive;
    flags.isCached = isCached;
    flags.isDownloading = isDownloading;
    flags.isApplying = isApplying;
    flags.progress = isDownloading ? progress : 0;
    // Busy disables the other rows, not the one at work: an idle row is dimmed and ignores clicks
    // and hover, while the downloading row stays undimmed and shows its progress.
    flags.isDisabled = isBusy && !isDownloading && !isApplying;
    return {{QStringLiteral("clickable"), PopoverRules::rowClickable(flags)},
            {QStringLiteral("dimmed"), flags.isDisabled},
            {QStringLiteral("fill"), int(PopoverRules::rowFill(flags, isHovered))},
            {QStringLiteral("status"), int(PopoverRules::rowStatus(flags))},
            {QStringLiteral("statusText"), PopoverRules::rowStatusText(flags, isEnglish)}};
}

// --- Status line and footer ----------------------------------------------------------

bool PopoverModel::showsStatus() const
{
    // A toast waits while a switch runs; the end of the switch also emits changed(), so a toast
    // still set appears then.
    return m_services.manager.statusToast().has_value() && !isBusy();
}

QString PopoverModel::statusText() const
{
    return m_services.manager.statusToast().value_or(QString());
}

bool PopoverModel::canCheckForUpdates() const
{
    return m_services.updates.canCheckForUpdates();
}

QString PopoverModel::socialText() const
{
    return PopoverRules::socialLinkText(isEnglish(), MakerProfile::xHandle());
}

// --- Actions -----------------------------------------------------------------------

void PopoverModel::viewShown()
{
    const bool appClock = m_services.manager.engineMode() == SwitchEngineMode::appClock;
    m_services.analytics.trackDailyLaunch(appClock ? QStringLiteral("app_clock") : QStringLiteral("macos_native"));
}

void PopoverModel::openGallery()
{
    const std::function<void()> open = WindowController::opener(WindowController::galleryID);
    if (QiroAppDelegate *delegate = m_services.delegate) {
        // Stored before reopenGallery(), so that the delegate already holds the action when it is
        // asked to reopen.
        delegate->openGalleryWindow = open;
        delegate->reopenGallery();
    } else if (WindowController *windows = m_services.windows) {
        windows->present(WindowController::galleryID);
    }
}

void PopoverModel::openRules()
{
    openGallery();
    // The request outlives the popover: it belongs to the window controller.
    if (WindowController *windows = m_services.windows) {
        // The QPointer turns null when the controller is deleted, and the lambda does not capture
        // this, so neither object has to live through the delay.
        QPointer<WindowController> controller(windows);
        m_services.scheduler.singleShot(kRulesDelayMs, windows, [controller] {
            if (controller)
                controller->requestRules();
        });
    }
}

void PopoverModel::openUpdate()
{
    UpdateController &updates = m_services.updates;
    // The updater's own check goes first and the download page is the fallback; with neither at
    // hand the click does nothing.
    if (updates.canCheckForUpdates()) {
        updates.checkForUpdates();
        return;
    }
    if (const std::optional<QUrl> page = m_services.catalog.updateDownloadURL())
        updates.openPage(*page);
}

void PopoverModel::checkForUpdates()
{
    m_services.updates.checkForUpdates();
}

void PopoverModel::refresh()
{
    auto refreshing = m_services.catalog.refresh(false);
    Q_UNUSED(refreshing) // runs on by itself
}

void PopoverModel::openSocial()
{
    // The language alone picks the network: in English with only the RedNote profile set, nothing
    // opens.
    const std::optional<QUrl> page =
        PopoverRules::socialLinkURL(isEnglish(), MakerProfile::xProfileURL(), MakerProfile::rednoteProfileURL());
    if (page)
        m_services.urls.open(*page);
}

void PopoverModel::quit()
{
    QCoreApplication::quit();
}

void PopoverModel::toggleCardFavorite()
{
    // Acts on the item the card shows, which is the first of the list when no active id matches.
    if (m_card)
        m_services.manager.toggleFavorite(*m_card);
}

void PopoverModel::setRotationOn(bool on)
{
    m_services.manager.setAutoRotateEnabled(on);
}

void PopoverModel::toggleFavoritesOnly()
{
    m_showFavoritesOnly = !m_showFavoritesOnly;
    // No service signal announces this filter, so the lists must be rebuilt and the view notified
    // from here.
    recompute();
}

void PopoverModel::shuffle()
{
    auto applying = m_services.manager.applyRandom(m_shown);
    Q_UNUSED(applying) // runs on by itself
}

void PopoverModel::applyRow(const QString &id)
{
    // The id is looked up afresh because the list may have been rebuilt since the row was drawn;
    // an id no longer listed is ignored.
    const std::optional<WallpaperItem> item = known(id);
    if (!item)
        return;
    auto applying = m_services.manager.apply(*item, ApplyMode::dynamic, std::nullopt, QStringLiteral("menubar"),
                                             std::nullopt, false);
    Q_UNUSED(applying) // runs on by itself
}

#include "moc_PopoverModel.cpp"
