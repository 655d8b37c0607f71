/*
 * Turns the catalog, the store's imports, favorites and cache, and the user's filters into what
 * the gallery view reads. Source data is copied into m_inputs by readInputs(), the user's choices
 * live in m_state, and recompute() derives m_lists from both. A change therefore runs in a fixed
 * order: inputs or state first, then recompute(), then stateChanged when the state moved. The
 * filters are held a second time in m_grid, which feeds the card cells, so both copies must be set
 * together. Downloads, imports and applying run as coroutines that outlive the call that started
 * them.
 */
#include "views/gallery/GalleryViewModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "services/AnalyticsService.h"
#include "services/CatalogRollouts.h"
#include "services/CatalogService.h"
#include "services/DiskImageCache.h"
#include "services/MakerProfile.h"
#include "services/UpdateController.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WindowController.h"
#include "views/gallery/GridRules.h"

#include <QQuickWindow>

#include "core/Scheduler.h"

// Passes an empty HoverWork, so the main constructor falls back to the system scheduler and the
// shared image cache.
GalleryViewModel::GalleryViewModel(const Services &services, QObject *parent)
    : GalleryViewModel(services, HoverWork(), parent)
{}

// The order matters: the models are chained first, the signals connected next, then the inputs
// read and the lists computed. The hero model comes after that because it receives this object and
// may read the lists at once.
GalleryViewModel::GalleryViewModel(const Services &services, const HoverWork &hover, QObject *parent)
    : QObject(parent), m_services(services), m_known(&services.l10n)
{
    CatalogService &catalog = m_services.catalog;
    WallpaperManager &manager = m_services.manager;
    // The cards come through a chain: m_known holds all joined wallpapers, m_grid sits on top of
    // it, and m_cells is built over m_grid.
    m_grid.setSource(&m_known);
    m_cells = new GridCellsModel(m_grid, this);
    m_known.followStore(manager);
    CardHoverController::Prefetch prefetch = hover.prefetch;
    if (!prefetch)
        // The files only: each card decodes the previews at its own size.
        prefetch = [](QStringList urls) { return DiskImageCache::shared().prefetch(std::move(urls), false); };
    m_hover = new CardHoverController(
        hover.scheduler ? *hover.scheduler : Scheduler::system(),
        [this](const QString &id) {
        // Gives the hover controller the preview addresses of a card in stage order, so a
        // wallpaper with three stages yields three. An id that is no longer known yields an empty
        // list.
        QStringList urls;
        if (const std::optional<WallpaperItem> item = known(id)) {
            for (const WallpaperStage &stage : item->stages)
                urls.append(stage.previewURL);
        }
        return urls;
        },
        std::move(prefetch), this);
    connect(m_hover, &CardHoverController::hoveredIDChanged, this, &GalleryViewModel::hoverChanged);
    connect(m_hover, &CardHoverController::stageIndexChanged, this, &GalleryViewModel::hoverChanged);
    // The starting stamp. A later list change with the same stamp is then not taken for a new
    // catalog and triggers no default selection.
    m_lastUpdatedAt = catalog.updatedAt();

    // Only this catalog signal reads the inputs again; the loading, error and update signals just
    // announce values that the getters fetch from the service when asked.
    connect(&catalog, &CatalogService::visibleWallpapersChanged, this, &GalleryViewModel::catalogListChanged);
    connect(&catalog, &CatalogService::isLoadingChanged, this, &GalleryViewModel::listsChanged);
    connect(&catalog, &CatalogService::errorMessageChanged, this, &GalleryViewModel::listsChanged);
    connect(&catalog, &CatalogService::availableUpdateVersionChanged, this, &GalleryViewModel::toolbarChanged);
    connect(&catalog, &CatalogService::updateDownloadURLChanged, this, &GalleryViewModel::toolbarChanged);
    for (auto signal : {&WallpaperManager::importedWallpapersChanged, &WallpaperManager::favoriteIDsChanged,
                        &WallpaperManager::cachedIDsChanged}) {
        connect(&manager, signal, this, [this] {
            // The store announces its inventory after each catalog and file
            // check; the lists are computed again only when it changed.
            const WallpaperManager &store = m_services.manager;
            // m_inputs still holds the values of the last reading, which makes it the reference
            // for what has changed.
            if (store.favoriteIDs() == m_inputs.favoriteIDs && store.cachedIDs() == m_inputs.cachedIDs
                && store.importedWallpapers() == m_inputs.imports)
                return;
            readInputs();
            recompute();
        });
    }
    connect(&manager, &WallpaperManager::activeWallpaperIDChanged, this, &GalleryViewModel::activeWallpaperChanged);
    connect(&manager, &WallpaperManager::autoRotateEnabledChanged, this, &GalleryViewModel::toolbarChanged);
    connect(&manager, &WallpaperManager::rotationTextsChanged, this, &GalleryViewModel::toolbarChanged);
    connect(&manager, &WallpaperManager::statusToastChanged, this, &GalleryViewModel::toastChanged);
    connect(&manager, &WallpaperManager::previewingItemChanged, this, &GalleryViewModel::previewChanged);
    connect(&manager, &WallpaperManager::isBusySwitchingChanged, this, &GalleryViewModel::busyChanged);
    connect(&manager, &WallpaperManager::connectedScreensChanged, this, &GalleryViewModel::displaysChanged);
    // The getters build their texts for the current language on each read, so announcing them is
    // enough and no list is computed again.
    connect(&m_services.l10n, &AppLocalization::languageChanged, this, [this] {
        Q_EMIT listsChanged();
        Q_EMIT toolbarChanged();
        Q_EMIT displaysChanged();
        Q_EMIT hoverChanged();
    });
    if (WindowController *windows = m_services.windows) {
        // A request goes through the setter, which also presents the sheet if the gallery window
        // is built.
        connect(windows, &WindowController::rulesRequested, this, [this] { setShowAutoRotateSheet(true); });
        connect(windows, &WindowController::closed, this, &GalleryViewModel::sheetClosed);
        // Picks up a request made before this model was connected. The flag is set directly,
        // without presenting anything, because viewShown() presents each sheet whose flag is set.
        if (windows->takeRulesRequest())
            m_showAutoRotateSheet = true;
    }

    // The stage changes with the state; a carousel tick changes it alone.
    connect(this, &GalleryViewModel::stateChanged, this, &GalleryViewModel::previewStageIndexChanged);

    readInputs();
    recompute();
    m_hero = std::make_unique<HeroModel>(*this);
    m_previewBar = std::make_unique<PreviewBarModel>(manager, m_services.l10n, m_services.previewOverlay);
    // The unique_ptr members own both objects. Without C++ ownership the QML engine could claim an
    // object that has no parent and delete it a second time.
    QQmlEngine::setObjectOwnership(m_hero.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_previewBar.get(), QQmlEngine::CppOwnership);
}

GalleryViewModel::~GalleryViewModel() = default;

// Gathers the hero's position from two homes: the carousel fields belong to m_state, while the
// stage index is a member of its own.
HeroRules::Place GalleryViewModel::heroPlace() const
{
    return {m_state.isFeaturedCarouselActive, m_state.featuredIndex, m_previewStageIndex};
}

void GalleryViewModel::setHeroPlace(const HeroRules::Place &place)
{
    // Setting the same place again ends here without a signal, which also stops a caller that
    // reacts to the signals by writing the place back.
    const HeroRules::Place before = heroPlace();
    if (place == before)
        return;
    m_previewStageIndex = place.previewStageIndex;
    // A step from {true, 2, 0} to {true, 2, 1} changes the stage alone and sends one light signal.
    // A step to {true, 3, 0} goes on below, since the featured index picks another wallpaper.
    if (place.isCarouselActive == before.isCarouselActive && place.featuredIndex == before.featuredIndex) {
        Q_EMIT previewStageIndexChanged();
        return;
    }
    m_state.isFeaturedCarouselActive = place.isCarouselActive;
    m_state.featuredIndex = place.featuredIndex;
    // A carousel step changes the hero's wallpaper alone, not the lists.
    m_lists.activeItem = GalleryRules::activeItemOf(m_lists, m_state, m_inputs);
    Q_EMIT listsChanged();
    // Also announces the stage index, through the connection made in the constructor.
    Q_EMIT stateChanged();
}

// --- Inputs and lists -------------------------------------------------------------

void GalleryViewModel::readInputs()
{
    // Takes a snapshot, so the lists, lookups and counts work on one consistent set until the next
    // reading. It computes and announces nothing itself; a recompute() has to follow before
    // m_lists matches.
    const CatalogService &catalog = m_services.catalog;
    const WallpaperManager &manager = m_services.manager;
    m_inputs.visible = catalog.visibleWallpapers();
    m_inputs.imports = manager.importedWallpapers();
    // Two cases are kept apart: no catalog gives nullopt, while a catalog without featured ids
    // gives an empty list.
    m_inputs.featuredIDs =
        catalog.catalog() ? std::optional(catalog.catalog()->featuredIDs.value_or(QStringList())) : std::nullopt;
    m_inputs.favoriteIDs = manager.favoriteIDs();
    m_inputs.cachedIDs = manager.cachedIDs();
    // The regions go in along with the items, and recompute() reads them back from m_known.
    m_known.setItems(joinedWallpapers(m_inputs.visible, m_inputs.imports), catalog.regions());
}

void GalleryViewModel::recompute()
{
    // Works from the stored inputs and state alone, without asking the services. It announces only
    // the lists, so a caller that has changed m_state emits stateChanged afterwards.
    m_lists = GalleryRules::compute(m_inputs, m_state, m_known.regions());
    // Must follow the line above, because the import tile depends on whether the newly filtered
    // list is empty.
    m_cells->setShowsImportTile(GridRules::hasImportTile(m_state.filter, m_lists.filtered.isEmpty()));
    Q_EMIT listsChanged();
}

void GalleryViewModel::catalogListChanged()
{
    readInputs();
    const QString updatedAt = m_services.catalog.updatedAt();
    // A visible list can change while the catalog stays the same. Only a new stamp offers a
    // default selection, and applyDefaultSelection() still leaves an existing one alone.
    if (updatedAt != m_lastUpdatedAt) {
        m_lastUpdatedAt = updatedAt;
        applyDefaultSelection();
    }
    // The classic tab gives way when the catalog has no classic wallpaper.
    recompute();
    // classicCount is known only after the first computation. If it is 0 on the classic tab, the
    // filter moves to solar and the lists, computed for classic, have to be computed once more.
    if (m_state.filter == GalleryFilter::classic && m_lists.classicCount == 0) {
        applyFilter(GalleryFilter::solar);
        recompute();
    }
    Q_EMIT stateChanged();
}

// Selects the first visible wallpaper if nothing is selected yet. It returns true only when it did
// so, which tells the caller that the lists need computing again; it emits nothing.
bool GalleryViewModel::applyDefaultSelection()
{
    if (m_state.selectedID || m_inputs.visible.isEmpty())
        return false;
    const WallpaperItem &first = m_inputs.visible.constFirst();
    m_state.selectedID = first.id;
    m_previewStageIndex = GalleryRules::heroStage(first);
    return true;
}

// Moves the filter and resets the hero to suit it, but neither computes nor announces. That lets
// callers combine it with other changes and finish with a single recompute().
void GalleryViewModel::applyFilter(GalleryFilter filter)
{
    m_state.filter = filter;
    // The cast carries the number over, so GalleryFilter and GalleryTab must keep equal values for
    // equal tabs. The region and series setters rely on the same match.
    m_grid.setTab(GalleryTab::Value(filter));
    // Solar and classic restart the carousel at index 0. Other tabs leave the carousel, its index
    // and the stage as they were.
    if (filter == GalleryFilter::solar) {
        m_state.featuredIndex = 0;
        m_state.isFeaturedCarouselActive = true;
        // Computed from the inputs, because m_lists still describes the previous filter at this
        // point. With no featured wallpaper the stage falls back to 0.
        const QList<WallpaperItem> featured =
            GalleryRules::featuredWallpapers(filter, m_inputs.visible, m_inputs.featuredIDs);
        m_previewStageIndex = featured.isEmpty() ? 0 : GalleryRules::heroStage(featured.first());
    } else if (filter == GalleryFilter::classic) {
        m_state.featuredIndex = 0;
        m_state.isFeaturedCarouselActive = true;
        m_previewStageIndex = 0;
    }
}

void GalleryViewModel::activeWallpaperChanged()
{
    // Lets the selection follow the wallpaper that the store made active. With no active
    // wallpaper, or one found in neither the catalog nor the imports, the current selection stays.
    const std::optional<QString> id = m_services.manager.activeWallpaperID();
    if (!id)
        return;
    if (const std::optional<WallpaperItem> item = GalleryRules::findKnown(*id, m_inputs.visible, m_inputs.imports))
        select(*item, std::nullopt);
}

void GalleryViewModel::select(const WallpaperItem &item, std::optional<int> stageIndex)
{
    // Choosing a wallpaper ends the carousel, which would otherwise keep deciding the hero.
    // Without a stage index the wallpaper's own hero stage is shown.
    m_state.isFeaturedCarouselActive = false;
    m_state.selectedID = item.id;
    m_previewStageIndex = stageIndex.value_or(GalleryRules::heroStage(item));
    recompute();
    Q_EMIT stateChanged();
}

// --- State --------------------------------------------------------------------------

void GalleryViewModel::setFilter(GalleryTab::Value filter)
{
    if (GalleryFilter(filter) == m_state.filter)
        return;
    // Sent before anything changes, so a receiver can still read the old section. The region and
    // series setters do the same; the search does not.
    Q_EMIT sectionChanging();
    applyFilter(GalleryFilter(filter));
    recompute();
    Q_EMIT stateChanged();
}

void GalleryViewModel::setRegionFilter(Region::Value region)
{
    if (WallpaperRegion(region) == m_state.region)
        return;
    Q_EMIT sectionChanging();
    m_state.region = WallpaperRegion(region);
    m_grid.setRegion(region);
    recompute();
    Q_EMIT stateChanged();
}

void GalleryViewModel::setClassicSeriesFilter(Series::Value series)
{
    if (ClassicSeriesFilter(series) == m_state.series)
        return;
    Q_EMIT sectionChanging();
    // Set in the state for the computed lists and in m_grid for the cards; setting only one would
    // let the header and the grid disagree.
    m_state.series = ClassicSeriesFilter(series);
    m_grid.setSeries(series);
    recompute();
    Q_EMIT stateChanged();
}

void GalleryViewModel::setSearchText(const QString &text)
{
    if (text == m_state.searchText)
        return;
    // Runs on each change of the text, so the lists are computed again for every edit that reaches
    // this setter.
    m_state.searchText = text;
    m_grid.setSearch(text);
    recompute();
    Q_EMIT stateChanged();
}

void GalleryViewModel::setWindowSize(const QSizeF &size)
{
    // A content not laid out yet (before the window has its size) is no
    // measurement: the last one stays.
    if (size == m_windowSize || size.width() <= 0 || size.height() <= 0)
        return;
    // Besides serving the view, this size is handed to the rules sheet when syncSheet() presents
    // it.
    m_windowSize = size;
    Q_EMIT stateChanged();
}

void GalleryViewModel::setIsDropTargeted(bool targeted)
{
    if (targeted == m_isDropTargeted)
        return;
    m_isDropTargeted = targeted;
    Q_EMIT stateChanged();
}

void GalleryViewModel::setShowSettings(bool show)
{
    if (show == m_showSettings)
        return;
    // The flag changes before the window is touched. If closing the sheet reports back through
    // sheetClosed(), the setter finds the flag already false and stops, so the two cannot call
    // each other endlessly. The other sheet setters keep this order too.
    m_showSettings = show;
    syncSheet(WindowController::settingsID, show);
    Q_EMIT stateChanged();
}

void GalleryViewModel::setShowAutoRotateSheet(bool show)
{
    if (show == m_showAutoRotateSheet)
        return;
    m_showAutoRotateSheet = show;
    syncSheet(WindowController::rulesID, show);
    Q_EMIT stateChanged();
}

void GalleryViewModel::setShowSocialSheet(bool show)
{
    if (show == m_showSocialSheet)
        return;
    m_showSocialSheet = show;
    syncSheet(WindowController::socialID, show);
    Q_EMIT stateChanged();
}

void GalleryViewModel::syncSheet(const QString &id, bool show)
{
    // Without a window controller the flags still change and are announced; only the presenting is
    // left out.
    WindowController *windows = m_services.windows;
    if (!windows)
        return;
    if (!show) {
        windows->close(id);
        return;
    }
    // Over the gallery window; before it is built the sheet waits for
    // viewShown(). The rules asked for while the settings sheet is open
    // come over that sheet.
    QQuickWindow *gallery = windows->builtWindow(WindowController::galleryID);
    if (!gallery)
        return;
    QQuickWindow *settings = windows->builtWindow(WindowController::settingsID);
    // Tested before the plain rules case, since that one would match as well and put the rules
    // over the gallery instead.
    if (id == WindowController::rulesID && settings && settings->isVisible())
        windows->present(id, settings);
    else if (id == WindowController::rulesID)
        // The rules sheet is sized from the content below the toolbar.
        windows->present(id, gallery, m_windowSize.toSize());
    else
        windows->present(id, gallery);
}

void GalleryViewModel::sheetClosed(const QString &id)
{
    // Brings the flag in line when a sheet was closed from outside the setters. The setter then
    // asks the controller to close the same id again, so close() has to accept a sheet that is
    // already closed.
    if (id == WindowController::settingsID)
        setShowSettings(false);
    else if (id == WindowController::rulesID)
        setShowAutoRotateSheet(false);
    else if (id == WindowController::socialID)
        setShowSocialSheet(false);
}

// --- Derived values -----------------------------------------------------------------

GalleryContent::Value GalleryViewModel::content() const
{
    // An active wallpaper wins over loading, so a reload with wallpapers on show does not replace
    // them with the loading state.
    if (m_lists.activeItem)
        return GalleryContent::Wallpapers;
    return m_services.catalog.isLoading() ? GalleryContent::Loading : GalleryContent::Empty;
}

QString GalleryViewModel::activeTitle() const
{
    return m_lists.activeItem ? m_lists.activeItem->localizedTitle(m_services.l10n.isEnglish()) : QString();
}

QVariantList GalleryViewModel::tabs() const
{
    const bool english = m_services.l10n.isEnglish();
    // Counts the stored favorite ids, not the wallpapers found for them.
    const int favorites = int(m_inputs.favoriteIDs.size());
    const int imported = int(m_inputs.imports.size());
    QVariantList tabs;
    for (const GalleryFilter tab : m_lists.tabs) {
        const bool selected = tab == m_state.filter;
        // The tab travels as its number, the same one that setFilter() converts back.
        tabs.append(
            QVariantMap{{QStringLiteral("tab"), int(tab)},
                        {QStringLiteral("label"), GalleryRules::tabLabel(tab, english, m_lists.firstTabCount,
                                                                         m_lists.classicCount, favorites, imported)},
                        {QStringLiteral("selected"), selected},
                        {QStringLiteral("symbol"), GridRules::tabSymbol(tab, selected, m_lists.classicCount > 0)}});
    }
    return tabs;
}

QString GalleryViewModel::headerTitle() const
{
    return GalleryRules::headerTitle(m_state.filter, m_services.l10n.isEnglish(), m_lists.classicCount > 0,
                                     int(m_lists.filtered.size()));
}

QString GalleryViewModel::emptyMessage() const
{
    // A catalog error takes the place of the general text and is shown as the service gives it,
    // whatever the language.
    if (const std::optional<QString> error = m_services.catalog.errorMessage())
        return *error;
    return m_services.l10n.isEnglish() ? QStringLiteral("No wallpapers available") : QStringLiteral("暂无壁纸数据");
}

QString GalleryViewModel::hint() const
{
    return GridRules::hint(m_state.filter, m_services.l10n.isEnglish());
}

QString GalleryViewModel::chipSymbol() const
{
    // The symbol matches what the chips choose: a series on the classic tab, otherwise a region.
    switch (m_state.filter) {
    case GalleryFilter::imported:
        return QString();
    case GalleryFilter::classic:
        return QStringLiteral("circle.lefthalf.filled");
    default:
        return QStringLiteral("globe.asia.australia");
    }
}

QVariantList GalleryViewModel::chips() const
{
    // Chip values are series numbers on the classic tab and region numbers elsewhere, so the
    // comparison number must come from the same enum. If the region's number is 2, the chip with
    // value 2 is marked as selected.
    const int selected = m_state.filter == GalleryFilter::classic ? int(m_state.series) : int(m_state.region);
    QVariantList chips;
    for (const GridRules::Chip &chip : GridRules::chips(m_state.filter, m_lists, m_services.l10n.isEnglish())) {
        chips.append(QVariantMap{{QStringLiteral("value"), chip.value},
                                 {QStringLiteral("label"), chip.label},
                                 {QStringLiteral("count"), chip.count},
                                 {QStringLiteral("showsCount"), chip.showsCount},
                                 {QStringLiteral("selected"), chip.value == selected}});
    }
    return chips;
}

SectionPanel::Value GalleryViewModel::panel() const
{
    // Without a default case the compiler can warn when a new kind of content is not handled; the
    // return after the switch covers a value outside the enum.
    switch (GridRules::sectionContent(m_state.filter, m_lists.filtered.isEmpty())) {
    case GridRules::SectionContent::grid:
        return SectionPanel::None;
    case GridRules::SectionContent::importedPanel:
        return SectionPanel::Imported;
    case GridRules::SectionContent::favoritesPanel:
        return SectionPanel::Favorites;
    case GridRules::SectionContent::noMatchPanel:
        return SectionPanel::NoMatch;
    }
    return SectionPanel::None;
}

bool GalleryViewModel::isBusy() const
{
    return m_services.manager.isBusySwitching();
}

QVariantList GalleryViewModel::displayEntries() const
{
    const QList<DisplayTarget> screens = m_services.manager.connectedScreens();
    QVariantList entries;
    // With one screen or none there is nothing to choose between, so the list stays empty.
    if (screens.size() < 2)
        return entries;
    const bool english = m_services.l10n.isEnglish();
    for (const DisplayTarget &screen : screens) {
        entries.append(QVariantMap{{QStringLiteral("id"), screen.id},
                                   {QStringLiteral("text"), GridRules::displayEntryText(screen.name, english)}});
    }
    return entries;
}

QString GalleryViewModel::hoverPictureURL() const
{
    // Looked up again on each read, like the other hover values, so a hovered card whose wallpaper
    // has left the lists gives an empty result instead of old data.
    const std::optional<WallpaperItem> item = hoveredItem();
    return item ? GridRules::pictureURL(*item, true, m_hover->stageIndex()) : QString();
}

QString GalleryViewModel::hoverChipText() const
{
    const std::optional<WallpaperItem> item = hoveredItem();
    return item ? GridRules::stageChip(*item, m_hover->stageIndex(), m_services.l10n.isEnglish()).text : QString();
}

int GalleryViewModel::hoverChipIcon() const
{
    const std::optional<WallpaperItem> item = hoveredItem();
    // Only the icon is used here, so the language passed makes no difference to the result. With
    // no hovered item the number of the icon "none" is returned.
    return int(item ? GridRules::stageChip(*item, m_hover->stageIndex(), false).icon : GridRules::StageIcon::none);
}

QString GalleryViewModel::hoverSummary() const
{
    const std::optional<WallpaperItem> item = hoveredItem();
    return item ? GridRules::stageSummary(*item, m_services.l10n.isEnglish()) : QString();
}

QString GalleryViewModel::hoverDownloadHelp() const
{
    const std::optional<WallpaperItem> item = hoveredItem();
    return item ? GridRules::downloadHelp(item->fileSizeBytes, m_services.l10n.isEnglish()) : QString();
}

bool GalleryViewModel::hasUpdate() const
{
    return m_services.catalog.availableUpdateVersion().has_value();
}

QString GalleryViewModel::updateHelp() const
{
    const std::optional<QString> version = m_services.catalog.availableUpdateVersion();
    return version ? GalleryRules::updateHelpText(m_services.l10n.isEnglish(), *version) : QString();
}

bool GalleryViewModel::isRotationOn() const
{
    return m_services.manager.autoRotateEnabled();
}

QString GalleryViewModel::rotationText() const
{
    return m_services.manager.autoRotateBadgeText(m_services.l10n.isEnglish());
}

QString GalleryViewModel::socialText() const
{
    return GalleryRules::socialButtonText(m_services.l10n.isEnglish(), MakerProfile::xHandle());
}

QString GalleryViewModel::socialHelp() const
{
    return GalleryRules::socialHelpText(m_services.l10n.isEnglish(), MakerProfile::xHandle(),
                                        MakerProfile::rednoteAccountName());
}

QString GalleryViewModel::statusToast() const
{
    return m_services.manager.statusToastText();
}

bool GalleryViewModel::statusToastIsError() const
{
    return m_services.manager.statusToastIsError();
}

bool GalleryViewModel::isPreviewing() const
{
    return m_services.manager.isPreviewing();
}

// --- Actions ------------------------------------------------------------------------

void GalleryViewModel::viewShown()
{
    // Renewed on each showing, as are the open sheets below; only the appearance task is limited
    // to the first one.
    if (QiroAppDelegate *delegate = m_services.delegate)
        delegate->openGalleryWindow = WindowController::opener(WindowController::galleryID);
    // A sheet asked for before the window was there.
    if (m_showSettings)
        syncSheet(WindowController::settingsID, true);
    if (m_showAutoRotateSheet)
        syncSheet(WindowController::rulesID, true);
    if (m_showSocialSheet)
        syncSheet(WindowController::socialID, true);
    // exchange() returns the old value: false on the first call, which starts the task, and true
    // on each later one, which skips it.
    if (!std::exchange(m_appeared, true)) {
        auto running = appearanceTask(this);
        Q_UNUSED(running) // runs on by itself
    }
}

QCoro::Task<> GalleryViewModel::appearanceTask(QPointer<GalleryViewModel> self)
{
    // Until the first wait this runs inside viewShown(), so self is certainly alive here.
    // Wallpapers that are already loaded can be shown without waiting for the refresh.
    self->applyDefaultSelection();
    self->recompute();
    Q_EMIT self->stateChanged();
    // The catalog gets its own guarded pointer, because after the wait it can no longer be reached
    // through self if the window is gone.
    QPointer<CatalogService> catalog(&self->m_services.catalog);
    auto refreshing = catalog->refresh(false);
    co_await refreshing;
    // A window closed meanwhile: its task ends here.
    if (!self || !catalog)
        co_return;
    // A catalog the refresh brought has been computed as it came; the lists
    // change again only with a first selection.
    if (self->applyDefaultSelection()) {
        // Reached when the list was empty before the refresh and no selection was made as the new
        // list arrived. If catalogListChanged() already chose one, this step is skipped.
        self->recompute();
        Q_EMIT self->stateChanged();
    }
    // Read after the wait, so the group follows the flag as it stands once the refresh is over. If
    // the window closed during the refresh, no launch is tracked.
    const QString classicGroup =
        catalog->isFeatureEnabled(Rollouts::classicCollectionKey, true) ? QStringLiteral("on") : QStringLiteral("off");
    self->m_services.analytics.trackDailyLaunch(self->m_services.manager.engineModeRawValue(), classicGroup);
}

void GalleryViewModel::selectWallpaper(const QString &id, int stageIndex)
{
    // A negative stage index stands for "none given": -1 becomes nullopt and leads to the hero
    // stage, while 0 is a real choice of the first stage.
    if (const std::optional<WallpaperItem> item = GalleryRules::findKnown(id, m_inputs.visible, m_inputs.imports))
        select(*item, stageIndex >= 0 ? std::optional(stageIndex) : std::nullopt);
}

void GalleryViewModel::openUpdate()
{
    UpdateController &updates = m_services.updates;
    // The updater has priority, with the gallery window raised first. The download page is opened
    // only when the updater cannot check now and the catalog names an address.
    if (updates.canCheckForUpdates()) {
        if (WindowController *windows = m_services.windows)
            windows->raiseWindow(WindowController::galleryID);
        updates.checkForUpdates();
        return;
    }
    if (const std::optional<QUrl> page = m_services.catalog.updateDownloadURL())
        updates.openPage(*page);
}

void GalleryViewModel::reload()
{
    // The result is not awaited here; it arrives through the catalog signals connected in the
    // constructor.
    auto refreshing = m_services.catalog.refresh(false);
    Q_UNUSED(refreshing) // runs on by itself
}

bool GalleryViewModel::acceptDrop(const QList<QUrl> &urls)
{
    // Cleared first, so the drop highlight also goes away when none of the dropped items is
    // usable. The return value says that files were accepted, not that their import succeeded.
    setIsDropTargeted(false);
    const QList<QUrl> files = GalleryRules::droppedFiles(urls);
    if (files.isEmpty())
        return false;
    auto importing = importDropped(this, files);
    Q_UNUSED(importing) // runs on by itself
    return true;
}

QCoro::Task<> GalleryViewModel::importDropped(QPointer<GalleryViewModel> self, QList<QUrl> files)
{
    // The parameters are taken by value because the coroutine outlives its caller's locals. The
    // gallery may vanish during the wait while the store's import goes on.
    QPointer<WallpaperManager> manager(&self->m_services.manager);
    auto importing = manager->importLocalImages(files, false);
    const QList<WallpaperItem> imported = co_await importing;
    // A window closed meanwhile: nothing to show.
    if (self)
        self->showImports(imported, true);
}

void GalleryViewModel::importFromPanel(bool showImportedTab)
{
    auto importing = importThroughPanel(this, showImportedTab);
    Q_UNUSED(importing) // runs on by itself
}

QCoro::Task<> GalleryViewModel::importThroughPanel(QPointer<GalleryViewModel> self, bool showImportedTab)
{
    // The panel is modal to the gallery's window; a window closed before the
    // panel answers is left alone.
    QPointer<WallpaperManager> manager(&self->m_services.manager);
    // Stays null without a window controller, so the panel has to cope with having no window to
    // belong to.
    QWindow *presenter =
        self->m_services.windows ? self->m_services.windows->builtWindow(WindowController::galleryID) : nullptr;
    auto importing = manager->openImportPanel(false, presenter);
    const QList<WallpaperItem> imported = co_await importing;
    if (self)
        self->showImports(imported, showImportedTab);
}

void GalleryViewModel::showImports(const QList<WallpaperItem> &imported, bool showImportedTab)
{
    // Nothing imported: the gallery stays as it is.
    if (imported.isEmpty())
        return;
    // Read directly, so the new imports are in m_inputs before select() computes the lists,
    // whether or not the store's signal has come yet.
    readInputs();
    if (showImportedTab)
        applyFilter(GalleryFilter::imported);
    // With several imports the first becomes the selection. select() also computes and announces,
    // which covers the filter change above.
    select(imported.first(), std::nullopt);
}

void GalleryViewModel::resetFilters()
{
    // Each filter is cleared in m_state and in m_grid as a pair. Going through the setters instead
    // would compute and announce the lists once per filter; here it happens once at the end. The
    // selected id is kept.
    m_state.searchText.clear();
    m_grid.setSearch(QString());
    m_state.region = WallpaperRegion::all;
    m_grid.setRegion(Region::All);
    m_state.series = ClassicSeriesFilter::all;
    m_grid.setSeries(Series::All);
    applyFilter(GalleryFilter::solar);
    recompute();
    Q_EMIT stateChanged();
}

// --- The cards ------------------------------------------------------------------------

std::optional<WallpaperItem> GalleryViewModel::known(const QString &id) const
{
    // Searches the last snapshot, so an id resolves only after readInputs() has seen its
    // wallpaper.
    return GalleryRules::findKnown(id, m_inputs.visible, m_inputs.imports);
}

std::optional<WallpaperItem> GalleryViewModel::hoveredItem() const
{
    const QString id = m_hover->hoveredID();
    return id.isEmpty() ? std::nullopt : known(id);
}

StatusElement::Value GalleryViewModel::cardStatus(bool isActive, bool isPreviewing, bool isCached, bool isDownloading,
                                                  bool isApplying, bool isHovered) const
{
    // The flags are passed by position, so their order must follow the fields of the struct that
    // GridRules expects.
    return StatusElement::Value(
        GridRules::cardStatus({isActive, isPreviewing, isCached, isDownloading, isApplying}, isHovered));
}

QString GalleryViewModel::applyText(bool isDownloading, bool isApplying, double progress, bool english) const
{
    return GridRules::applyText(isDownloading, isApplying, progress, english);
}

QVariantMap GalleryViewModel::menuEntries(const QString &id) const
{
    // An id can outlive its wallpaper, for example after a catalog change, and then gives an empty
    // map. The card actions below likewise do nothing for an unknown id.
    const std::optional<WallpaperItem> item = known(id);
    if (!item)
        return {};
    const WallpaperManager &manager = m_services.manager;
    const GridRules::MenuEntries entries =
        GridRules::menuEntries(manager.favoriteIDs().contains(id), int(manager.connectedScreens().size()),
                               manager.isBusySwitching(), item->isImported(), m_services.l10n.isEnglish());
    return {{QStringLiteral("favoriteText"), entries.favoriteText},
            {QStringLiteral("favoriteSymbol"), entries.favoriteSymbol},
            {QStringLiteral("showsDisplays"), entries.showsDisplays},
            {QStringLiteral("displaysEnabled"), entries.displaysEnabled},
            {QStringLiteral("showsRemove"), entries.showsRemove}};
}

void GalleryViewModel::toggleFavorite(const QString &id)
{
    // Nothing is computed here: the store's favoriteIDsChanged signal leads back to the handler in
    // the constructor.
    if (const std::optional<WallpaperItem> item = known(id))
        m_services.manager.toggleFavorite(*item);
}

void GalleryViewModel::download(const QString &id)
{
    const std::optional<WallpaperItem> item = known(id);
    // Ignored while a switch is in progress; the request is not queued for later.
    if (!item || m_services.manager.isBusySwitching())
        return;
    auto downloading = m_services.manager.downloadOnly(*item);
    Q_UNUSED(downloading) // runs on by itself
}

void GalleryViewModel::preview(const QString &id, int stageIndex)
{
    const std::optional<WallpaperItem> item = known(id);
    if (!item)
        return;
    // Comes first because it computes m_lists again, so the filtered list handed to the preview
    // below belongs to the new state.
    select(*item, stageIndex);
    auto previewing = m_services.manager.startDesktopPreview(*item, stageIndex, m_lists.filtered.toList());
    Q_UNUSED(previewing) // runs on by itself
}

void GalleryViewModel::apply(const QString &id)
{
    const std::optional<WallpaperItem> item = known(id);
    if (!item)
        return;
    select(*item, std::nullopt);
    // The empty argument after the source name is where applyToDisplay() passes its display; no
    // single display is named here.
    auto applying = m_services.manager.apply(*item, ApplyMode::dynamic, std::nullopt, QStringLiteral("gallery"),
                                             std::nullopt, false);
    Q_UNUSED(applying) // runs on by itself
}

void GalleryViewModel::applyToDisplay(const QString &id, const QString &displayID)
{
    WallpaperManager &manager = m_services.manager;
    const std::optional<WallpaperItem> item = known(id);
    if (!item || manager.isBusySwitching())
        return;
    // The display id comes from the view and may be out of date, so it is matched against the
    // screens connected now. Unlike apply(), this method leaves the gallery's selection alone.
    const QList<DisplayTarget> screens = manager.connectedScreens();
    const auto target = std::find_if(screens.begin(), screens.end(),
                                     [&displayID](const DisplayTarget &screen) { return screen.id == displayID; });
    // Being in the list is not enough: the store must also find an actual screen for the target.
    if (target == screens.end() || !manager.screen(*target))
        return;
    auto applying =
        manager.apply(*item, ApplyMode::dynamic, std::nullopt, QStringLiteral("card_single_display"), *target, false);
    Q_UNUSED(applying) // runs on by itself
}

void GalleryViewModel::removeImport(const QString &id)
{
    const std::optional<WallpaperItem> item = known(id);
    if (!item || !item->isImported())
        return;
    // Done before the removal, while the ids can still be looked up. The result has two layers: an
    // empty outer value means the selection is not affected, while an empty inner one means the
    // selection is cleared and the stage becomes 0.
    if (const auto selection = GridRules::selectionBeforeRemoving(id, m_state.selectedID, m_inputs.visible)) {
        m_state.selectedID = *selection;
        const std::optional<WallpaperItem> selected = *selection ? known(**selection) : std::nullopt;
        m_previewStageIndex = selected ? GalleryRules::heroStage(*selected) : 0;
        recompute();
        Q_EMIT stateChanged();
    }
    // The lists still contain the import at this point. They drop it when the store announces its
    // changed imports and the constructor's handler reads the inputs again.
    m_services.manager.removeImportedWallpaper(*item);
}

#include "moc_GalleryViewModel.cpp"
