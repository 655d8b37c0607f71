/*
 * Turns the gallery's active wallpaper and the wallpaper store's state into the values the hero
 * shows, and turns the hero's controls into store calls or a new carousel place. Getters keep no
 * copy: they read the gallery, store and language afresh, and HeroRules takes many of the
 * decisions. Signals from those sources are folded into `changed`, with `displaysChanged` apart
 * for the display entries. The slide show closes a loop: a counted tick writes a new place to the
 * gallery, and the gallery's signals come back through galleryChanged(), which keeps the carousel
 * on the wallpaper now shown.
 */
#include "views/gallery/HeroModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "models/WallpaperLocalization.h"
#include "services/CatalogService.h"
#include "views/gallery/GalleryViewModel.h"

namespace {

// The keys are a contract with whoever reads previewButton and applyButton: a renamed key fails
// only at run time, as an undefined value, not when compiling.
QVariantMap heroButtonMap(const HeroRules::ButtonState &state)
{
    return {{QStringLiteral("spinner"), state.spinner},
            {QStringLiteral("symbol"), state.symbol},
            {QStringLiteral("text"), state.text},
            {QStringLiteral("enabled"), state.enabled}};
}

// Fire and forget: the store's published state shows the progress.
void heroRunsOn(QCoro::Task<> task)
{
    // Dropping a QCoro task does not cancel its coroutine, which runs on after this function
    // returns. No result or error comes back to the caller here.
    Q_UNUSED(task)
}

} // namespace

// m_gallery is declared before m_carousel and so is initialized first. The three callbacks capture
// `this` and read m_gallery, and the carousel's constructor only stores them, so none runs before
// the model is complete.
HeroModel::HeroModel(GalleryViewModel &gallery, QObject *parent)
    : QObject(parent), m_gallery(gallery),
      m_carousel(HeroCarouselController::Host{
                     [this] { return carouselPaused(); }, [this](int tickCount) { carouselTicked(tickCount); },
                     [this] { return HeroRules::lookAheadAddress(m_gallery.heroPlace(), m_gallery.lists().featured); }},
                 gallery.services().scheduler, gallery.services().images)
{
    // Both signals can mean another active wallpaper or a carousel switched on or off, so they go
    // through galleryChanged() to bring the run in line as well.
    connect(&gallery, &GalleryViewModel::listsChanged, this, &HeroModel::galleryChanged);
    connect(&gallery, &GalleryViewModel::stateChanged, this, &HeroModel::galleryChanged);
    // The stage is no part of the carousel's key, so a stage step only has to refresh the view and
    // leaves the run alone.
    connect(&gallery, &GalleryViewModel::previewStageIndexChanged, this, &HeroModel::changed);
    WallpaperManager &manager = gallery.services().manager;
    // The braced list compiles only while all these signals have the same member pointer type. A
    // signal with other parameters needs its own connect.
    for (auto signal : {&WallpaperManager::downloadingIDChanged, &WallpaperManager::downloadProgressChanged,
                        &WallpaperManager::applyingWallpaperIDChanged, &WallpaperManager::activeWallpaperIDChanged,
                        &WallpaperManager::activeApplyModeChanged, &WallpaperManager::previewingItemChanged,
                        &WallpaperManager::isSwitchingPreviewChanged, &WallpaperManager::cachedIDsChanged,
                        &WallpaperManager::favoriteIDsChanged, &WallpaperManager::connectedScreensChanged}) {
        connect(&manager, signal, this, &HeroModel::changed);
    }
    connect(&gallery.services().l10n, &AppLocalization::languageChanged, this, &HeroModel::changed);
    // This signal is also in the loop above: there it refreshes showsDisplayMenu through
    // `changed`, here it refreshes displayEntries, which listens to `displaysChanged` alone.
    connect(&manager, &WallpaperManager::connectedScreensChanged, this, &HeroModel::displaysChanged);
    connect(&gallery.services().l10n, &AppLocalization::languageChanged, this, &HeroModel::displaysChanged);
    // A wallpaper that is already active when the model is made gets its run here, without waiting
    // for a gallery signal.
    syncCarousel();
}

HeroModel::~HeroModel() = default;

void HeroModel::galleryChanged()
{
    syncCarousel();
    Q_EMIT changed();
}

// May be called as often as the gallery signals: restart() returns early for the key it already
// runs, so the tick count and loaded pictures survive. The stage addresses count only when a run
// really starts.
void HeroModel::syncCarousel()
{
    if (!hasItem()) {
        // stop() also clears the key, so the same wallpaper starts a fresh run when it comes back.
        m_carousel.stop();
        return;
    }
    const WallpaperItem shown = item();
    m_carousel.restart(HeroRules::carouselKey(shown.id, m_gallery.isFeaturedCarouselActive()),
                       HeroRules::stageAddresses(shown));
}

// The controller asks this at each pass, so hover or store changes need no call to the carousel. A
// download of any wallpaper pauses it, not just the hero's. Counting resumes where it stopped:
// passes at 2.6 s and 5.2 s count as 1 and 2, one at 7.8 s under the pointer is skipped, and the
// one at 10.4 s counts as 3.
bool HeroModel::carouselPaused() const
{
    const WallpaperManager &manager = m_gallery.services().manager;
    return m_isHovered || m_isActionBarHovered || manager.downloadingID().has_value() || manager.isPreviewing();
}

void HeroModel::carouselTicked(int tickCount)
{
    if (!hasItem())
        return;
    // Setting the place can reach galleryChanged() and restart the carousel while its tick is
    // still on the stack; the controller compares generations after the tick to allow for that.
    m_gallery.setHeroPlace(HeroRules::afterTick(m_gallery.heroPlace(), tickCount, m_gallery.lists().featured,
                                                HeroRules::cycleLength(item())));
}

// --- The wallpaper and its status ------------------------------------------------

bool HeroModel::hasItem() const
{
    return m_gallery.activeItem().has_value();
}

// Without an active wallpaper this is a default item, not an error, so callers for which an empty
// item would matter test hasItem() first.
WallpaperItem HeroModel::item() const
{
    return m_gallery.activeItem().value_or(WallpaperItem());
}

void HeroModel::setIsHovered(bool hovered)
{
    // `changed` makes every property bound to it read again, so an unchanged flag must not emit
    // it.
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    Q_EMIT changed();
}

void HeroModel::setIsActionBarHovered(bool hovered)
{
    if (hovered == m_isActionBarHovered)
        return;
    m_isActionBarHovered = hovered;
    Q_EMIT changed();
}

// All flags are about the hero's own wallpaper: a download or preview of another one leaves them
// false, although it does pause the carousel.
HeroRules::ItemStatus HeroModel::status() const
{
    const WallpaperManager &manager = m_gallery.services().manager;
    const QString id = item().id;
    HeroRules::ItemStatus status;
    if (!hasItem())
        return status;
    // An optional without a value equals no id, so an idle store gives false here.
    status.isDownloading = manager.downloadingID() == id;
    status.isApplying = manager.applyingWallpaperID() == id;
    status.isCurrentActive = manager.activeWallpaperID() == id;
    const std::optional<WallpaperItem> previewed = manager.previewingItem();
    status.isPreviewingThis = previewed && previewed->id == id;
    return status;
}

// The counterpart of status(): what the store is doing as a whole, whichever wallpaper it
// concerns. The two buttons need both.
HeroRules::StoreActivity HeroModel::activity() const
{
    const WallpaperManager &manager = m_gallery.services().manager;
    HeroRules::StoreActivity activity;
    activity.isSwitchingPreview = manager.isSwitchingPreview();
    activity.isBusySwitching = manager.isBusySwitching();
    activity.downloadProgress = manager.downloadProgress();
    return activity;
}

// The gallery's index may have been set for a wallpaper with more stages, so it goes through
// safeIndex before use. currentStage() indexes the list with this result and relies on it being in
// range.
int HeroModel::stagePosition() const
{
    return HeroRules::safeIndex(m_gallery.previewStageIndex(), int(item().stages.size()));
}

std::optional<WallpaperStage> HeroModel::currentStage() const
{
    const WallpaperItem shown = item();
    // This test must come before the indexing below, since an empty list has no valid position.
    if (shown.stages.isEmpty())
        return std::nullopt;
    return shown.stages[stagePosition()];
}

QString HeroModel::pictureAddress() const
{
    const std::optional<WallpaperStage> stage = currentStage();
    return stage ? stage->previewURL : item().thumbURL;
}

// An empty URL stands for every case without a local file: no hero, a catalog wallpaper that is
// not cached, or a store that returns no path. Imports skip the cache test, as their ids need not
// be among the cached ones.
QUrl HeroModel::localHEICURL() const
{
    if (!hasItem())
        return {};
    const WallpaperItem shown = item();
    const WallpaperManager &manager = m_gallery.services().manager;
    if (!shown.isImported() && !manager.cachedIDs().contains(shown.id))
        return {};
    const QString path = manager.localHEICURL(shown);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

// --- The top row ---------------------------------------------------------------------

bool HeroModel::isLocalImport() const
{
    return item().isImported();
}

bool HeroModel::isCarouselActive() const
{
    return m_gallery.isFeaturedCarouselActive();
}

bool HeroModel::showsFeaturedBadge() const
{
    return HeroRules::showsFeaturedBadge(isCarouselActive(), m_gallery.featuredCount());
}

QString HeroModel::volText() const
{
    if (isLocalImport())
        return m_gallery.services().l10n.isEnglish() ? QStringLiteral("Local") : QStringLiteral("本地导入");
    return item().vol;
}

QString HeroModel::kindSizeText() const
{
    return hasItem() ? HeroRules::kindSizeText(item(), m_gallery.services().l10n.isEnglish()) : QString();
}

bool HeroModel::showsResume() const
{
    return HeroRules::showsResume(isCarouselActive(), m_gallery.featuredCount());
}

HeroPill::Value HeroModel::pill() const
{
    // The cast goes by number, so reordering either enum would show the wrong pill without a
    // compile error.
    return HeroPill::Value(HeroRules::pill(status()));
}

QString HeroModel::pillText() const
{
    const WallpaperManager &manager = m_gallery.services().manager;
    return HeroRules::pillText(HeroRules::pill(status()), m_gallery.services().l10n.isEnglish(),
                               manager.downloadProgress(), manager.activeApplyMode(), item().mode);
}

bool HeroModel::pillShowsSpinner() const
{
    // Judged by the progress value alone; it does not tell whether the hero is the wallpaper being
    // downloaded.
    return HeroRules::showsLoadingSpinner(downloadProgress());
}

double HeroModel::downloadProgress() const
{
    return m_gallery.services().manager.downloadProgress();
}

bool HeroModel::isFavorite() const
{
    return hasItem() && m_gallery.services().manager.favoriteIDs().contains(item().id);
}

// --- The caption ---------------------------------------------------------------------

QString HeroModel::title() const
{
    return hasItem() ? item().localizedTitle(m_gallery.services().l10n.isEnglish()) : QString();
}

bool HeroModel::hasStage() const
{
    return currentStage().has_value();
}

QString HeroModel::stageLabel() const
{
    const std::optional<WallpaperStage> stage = currentStage();
    if (!stage)
        return {};
    return m_gallery.services().l10n.isEnglish() ? WallpaperLocalization::stageLabelEn(*stage) : stage->label;
}

QString HeroModel::stageDescription() const
{
    const std::optional<WallpaperStage> stage = currentStage();
    if (!stage)
        return {};
    return m_gallery.services().l10n.isEnglish() ? WallpaperLocalization::stageDescEn(*stage) : stage->desc;
}

QString HeroModel::subtitle() const
{
    return hasItem() ? item().localizedSubtitle(m_gallery.services().l10n.isEnglish()) : QString();
}

QString HeroModel::wishCredit() const
{
    const bool english = m_gallery.services().l10n.isEnglish();
    const std::optional<QString> name = item().localizedWishedBy(english);
    if (!name)
        return {};
    // A returned name "Sky Fans" gives "Co-created · Sky Fans" in English. Without a name the text
    // is empty, prefix included.
    return (english ? QStringLiteral("Co-created · ") : QStringLiteral("共创许愿 · ")) + *name;
}

QVariantList HeroModel::chips() const
{
    const WallpaperItem shown = item();
    QVariantList chips;
    if (!HeroRules::showsChips(shown))
        return chips;
    const bool english = m_gallery.services().l10n.isEnglish();
    const int selected = stagePosition();
    for (int position = 0; position < shown.stages.size(); ++position) {
        const WallpaperStage &stage = shown.stages[position];
        chips.append(
            QVariantMap{{QStringLiteral("label"), english ? WallpaperLocalization::stageLabelEn(stage) : stage.label},
                        {QStringLiteral("isDark"), position != 0},
                        {QStringLiteral("selected"), position == selected}});
    }
    return chips;
}

HeroDots::Value HeroModel::dots() const
{
    if (!hasItem())
        return HeroDots::None;
    // Also a cast by number, so HeroDots and HeroRules::Dots must keep the same order.
    return HeroDots::Value(HeroRules::dots(item(), isCarouselActive(), m_gallery.featuredCount()));
}

int HeroModel::dotCount() const
{
    switch (dots()) {
    case HeroDots::Featured:
        return m_gallery.featuredCount();
    case HeroDots::Stages:
        return int(item().stages.size());
    case HeroDots::None:
        break;
    }
    return 0;
}

// Counts within the same set of dots as dotCount(), since both switch on dots(). Without dots it
// is -1, which matches no position.
int HeroModel::currentDot() const
{
    switch (dots()) {
    case HeroDots::Featured:
        return HeroRules::wrapIndex(m_gallery.featuredIndex(), m_gallery.featuredCount());
    case HeroDots::Stages:
        return stagePosition();
    case HeroDots::None:
        break;
    }
    return -1;
}

bool HeroModel::showsArrows() const
{
    // Only the card's own hover shows the arrows; the pointer over the action bar holds the slide
    // show but leaves them hidden.
    return HeroRules::showsArrows(m_isHovered, m_gallery.featuredCount());
}

// --- The action bar --------------------------------------------------------------------

QString HeroModel::infoSymbol() const
{
    return hasItem() ? HeroRules::infoLine(item(), m_gallery.services().l10n.isEnglish()).symbol : QString();
}

QString HeroModel::infoText() const
{
    return hasItem() ? HeroRules::infoLine(item(), m_gallery.services().l10n.isEnglish()).text : QString();
}

bool HeroModel::isPreviewingThis() const
{
    return status().isPreviewingThis;
}

QVariantMap HeroModel::previewButton() const
{
    return heroButtonMap(HeroRules::previewButton(status(), activity(), m_gallery.services().l10n.isEnglish()));
}

QVariantMap HeroModel::applyButton() const
{
    return heroButtonMap(HeroRules::applyButton(status(), activity(), m_gallery.services().l10n.isEnglish()));
}

bool HeroModel::showsDisplayMenu() const
{
    return m_gallery.services().manager.connectedScreens().size() >= 2;
}

bool HeroModel::isDisplayMenuEnabled() const
{
    return !m_gallery.services().manager.isBusySwitching();
}

QVariantList HeroModel::displayEntries() const
{
    const bool english = m_gallery.services().l10n.isEnglish();
    QVariantList entries;
    for (const DisplayTarget &display : m_gallery.services().manager.connectedScreens()) {
        // The entry carries the whole target, which applyToDisplay() takes back, so a choice does
        // not depend on list positions that shift as displays come and go.
        entries.append(QVariantMap{{QStringLiteral("text"), HeroRules::displayEntryText(display.name, english)},
                                   {QStringLiteral("target"), QVariant::fromValue(display)}});
    }
    return entries;
}

// --- Actions ---------------------------------------------------------------------------

void HeroModel::toggleFavorite()
{
    if (hasItem())
        m_gallery.services().manager.toggleFavorite(item());
}

void HeroModel::resumeCarousel()
{
    // The place is copied, changed in one field and written back, so its other fields stay as they
    // are.
    HeroRules::Place place = m_gallery.heroPlace();
    place.isCarouselActive = true;
    m_gallery.setHeroPlace(place);
}

void HeroModel::showStage(int position)
{
    HeroRules::Place place = m_gallery.heroPlace();
    // The position is stored unchecked; stagePosition() passes it through safeIndex when it is
    // read.
    place.previewStageIndex = position;
    m_gallery.setHeroPlace(place);
}

void HeroModel::showFeatured(int position)
{
    // No value means the dot leads nowhere new, and the gallery's place is not written.
    if (const std::optional<HeroRules::Place> place =
            HeroRules::afterDot(m_gallery.heroPlace(), position, m_gallery.lists().featured))
        m_gallery.setHeroPlace(*place);
}

void HeroModel::stepFeatured(int step)
{
    if (const std::optional<HeroRules::Place> place =
            HeroRules::afterArrow(m_gallery.heroPlace(), step, m_gallery.lists().featured))
        m_gallery.setHeroPlace(*place);
}

void HeroModel::togglePreview()
{
    if (!hasItem())
        return;
    WallpaperManager &manager = m_gallery.services().manager;
    // While another wallpaper is previewed this is false, so the call goes on to start a preview
    // of the hero's.
    if (status().isPreviewingThis) {
        heroRunsOn(manager.endDesktopPreview(false));
        return;
    }
    const WallpaperItem shown = item();
    const QList<WallpaperItem> queue =
        HeroRules::previewQueue(shown.id, m_gallery.lists().filtered.toList(),
                                m_gallery.services().catalog.visibleWallpapers(), manager.importedWallpapers());
    // The preview starts at the stage the hero shows now, not at the first one.
    heroRunsOn(manager.startDesktopPreview(shown, stagePosition(), queue));
}

void HeroModel::apply()
{
    if (hasItem()) {
        // The fifth argument is the display, and here none is named. The text differs between the
        // three apply actions and tells them apart.
        heroRunsOn(m_gallery.services().manager.apply(item(), ApplyMode::dynamic, std::nullopt,
                                                      QStringLiteral("gallery"), std::nullopt, false));
    }
}

void HeroModel::applyToAllDisplays()
{
    if (!hasItem())
        return;
    WallpaperManager &manager = m_gallery.services().manager;
    // Must come before apply(), which gets no display and can learn of the choice only from this
    // setting. The model does not switch it back afterwards.
    manager.setApplyToAllScreens(true);
    heroRunsOn(manager.apply(item(), ApplyMode::dynamic, std::nullopt, QStringLiteral("gallery_all_displays"),
                             std::nullopt, false));
}

void HeroModel::applyToDisplay(const DisplayTarget &target)
{
    if (!hasItem())
        return;
    WallpaperManager &manager = m_gallery.services().manager;
    // A display that went away since the menu was drawn: nothing.
    if (!manager.screen(target))
        return;
    heroRunsOn(manager.apply(item(), ApplyMode::dynamic, std::nullopt, QStringLiteral("gallery_single_display"), target,
                             false));
}

#include "moc_HeroModel.cpp"
