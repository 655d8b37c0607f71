// The wallpaper store's state: its properties with their change handlers,
// the start-up, the status message, favourites and the login item.
#include "engine/WallpaperManager.h"

#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "engine/desktop/DesktopEngine.h"
#include "engine/desktop/DisplayTracker.h"
#include "engine/desktop/StageFrames.h"
#include "engine/desktop/WallpaperApplier.h"
#include "engine/events/StoreEvents.h"
#include "engine/files/WallpaperFiles.h"
#include "engine/imports/LocalImporter.h"
#include "engine/preview/DesktopPreview.h"
#include "engine/rotation/RotationRunner.h"
#include "engine/store/StoreRestore.h"
#include "engine/store/StoredValues.h"
#include "platform/LoginItem.h"
#include "platform/SystemEvents.h"
#include "platform/SystemPlatform.h"
#include "services/AnalyticsService.h"

#include <algorithm>

namespace {

// QSet has no defined iteration order, and Qt seeds its hashes differently from run to run.
// Sorting gives equal sets equal lists, both in the settings and in the views. The order compares
// text, not numbers: "10" comes before "9".
QStringList sortedList(const QSet<QString> &ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end()); // plain text order
    return list;
}

// An absent value becomes an invalid QVariant, which keeps it apart from index 0: an optional
// holding 0 gives QVariant(0), an empty one gives QVariant().
QVariant optionalInt(std::optional<int> value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and start-up

WallpaperManager::Dependencies WallpaperManager::Dependencies::of(SystemPlatform &platform)
{
    // The values are matched to the fields of Dependencies by position, so this order must follow
    // the declaration order there. The fields after appearance are left out and keep their
    // defaults: null pointers and empty functions. All the platform parts are held by reference,
    // so the platform must outlive a store built from this.
    return {Clock::system(),   Scheduler::system(),   platform.loginItem,   AnalyticsService::shared(),
            platform.displays, platform.systemEvents, platform.importPanel, platform.desktopPictures,
            platform.siblings, platform.appearance};
}

// Members are built in declaration order: m_deps first, then the helpers, and only after them the
// settings and other state. A helper's constructor may therefore keep the references it is given,
// but it must not read the store's state, which does not exist yet. The copy in m_deps still
// refers to the caller's objects, so those have to live as long as the store.
WallpaperManager::WallpaperManager(const Dependencies &dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies), m_files(std::make_unique<WallpaperFiles>(*this, m_deps)),
      m_importer(std::make_unique<LocalImporter>(*this, m_deps)),
      m_displayTracker(std::make_unique<DisplayTracker>(*this, m_deps)),
      m_desktop(std::make_unique<DesktopEngine>(*this, m_deps)),
      m_applier(std::make_unique<WallpaperApplier>(*this, m_deps)),
      m_preview(std::make_unique<DesktopPreview>(*this, m_deps)),
      m_rotation(std::make_unique<RotationRunner>(*this, m_deps)),
      m_events(std::make_unique<StoreEvents>(*this, m_deps))
{
    // The batch needs a name: it then lasts until the constructor returns and covers all the steps
    // below, whereas an unnamed temporary would end on this line.
    const Settings::Batch settingsBatch; // start-up stores the restored settings in one write
    // Has to run before the check that follows, because m_extractedDir is empty until
    // makeFolders() has set it.
    makeFolders();
    // JPEG frames and timed pictures the desktop layer makes go with the stills.
    if (!m_extractedDir.isEmpty())
        m_deps.desktopPictures.setDerivedFilesFolder(m_extractedDir);
    // The desktop layer's own damaged record is told as any other error.
    connect(&m_deps.desktopPictures, &DesktopPictures::noticed, this,
            [this](const QString &message) { showToast(message, true); });
    // m_didFinishInit is still false here. A rotation setter that runs during the restore
    // therefore stores and announces its value, but sends no analytics event and leaves the
    // rotation anchor alone.
    restoreStoreSettings(*this, m_deps.clock.timeZone());
    // A mirror of the system's status, read once here: no key, no handler.
    m_launchAtLogin = m_deps.loginItem.status() == LoginItemStatus::enabled;
    // From this point an assignment to the rotation switch, schedule or pool counts as a change
    // made in use and sends the rotation-settings event. Setting the flag before the restore would
    // report restored values as such changes.
    m_didFinishInit = true;
    // The count of planned weekdays depends on the plan and on what the
    // store knows.
    for (auto signal : {&WallpaperManager::weekdayAssignmentsChanged, &WallpaperManager::importedWallpapersChanged,
                        &WallpaperManager::currentCatalogChanged})
        connect(this, signal, this, &WallpaperManager::assignedWeekdayCountChanged);

    // The connections above are already in place, so an importedWallpapersChanged raised by this
    // load is passed on as assignedWeekdayCountChanged.
    loadImportedWallpapers();
    refreshConnectedScreens();
    refreshCacheInventory();
    // Comes last, so that an event source that fires meets a store whose settings, imports,
    // displays and cache inventory have already been read.
    setupObservers();
}

// Defined here because the header only forward-declares the helper classes, and unique_ptr needs
// their full definitions to delete them. Members go in reverse declaration order: the state first,
// then the helpers from m_events back to m_files, and m_deps last. A helper's destructor can thus
// still use m_deps, but must not read the store's settings or lists.
WallpaperManager::~WallpaperManager() = default;

void WallpaperManager::makeFolders()
{
    // Without a data folder for this user there is nowhere to keep files:
    // the folders stay unset and the operations that need them fail.
    if (AppPaths::dataHome().isEmpty())
        return;
    const QString base = AppPaths::appSupportFolder();
    // The paths are set whether or not the folders can be made. An empty path means that there is
    // no data folder for the user; a path that is not empty does not prove that the folder exists.
    m_wallpapersDir = base + QStringLiteral("/wallpapers");
    m_extractedDir = base + QStringLiteral("/extracted");
    m_importsDir = base + QStringLiteral("/imports");
    m_importsIndexURL = m_importsDir + QStringLiteral("/imports.json");
    // A folder that cannot be made stays missing; its users report that.
    AppPaths::ensureFolder(m_wallpapersDir);
    AppPaths::ensureFolder(m_extractedDir);
    AppPaths::ensureFolder(m_importsDir);
}

void WallpaperManager::loadImportedWallpapers()
{
    m_importer->loadImportedWallpapers();
}

void WallpaperManager::setupObservers()
{
    m_events->install();
}

// currentCatalogChanged also raises assignedWeekdayCountChanged through the connection made in the
// constructor, since a planned id may become known or unknown with the new list. The rotation
// texts have no such connection here and are announced directly.
void WallpaperManager::setCurrentCatalog(const QList<WallpaperItem> &catalog)
{
    m_currentCatalog = catalog;
    Q_EMIT currentCatalogChanged();
    Q_EMIT rotationTextsChanged();
}

// Returns a copy, so the result stays valid when either list is replaced later. Both lists are
// scanned from the front, and an id in neither costs a pass over the two of them.
std::optional<WallpaperItem> WallpaperManager::findKnownWallpaper(const QString &id) const
{
    for (const QList<WallpaperItem> *list : {&m_currentCatalog, &m_importedWallpapers}) {
        for (const WallpaperItem &item : *list) {
            if (item.id == id)
                return item;
        }
    }
    return std::nullopt;
}

// Looked up anew on each call and not cached. The answer can change without
// activeWallpaperIDChanged: a restored id gives nothing until the list that holds its wallpaper is
// loaded, and the item after that.
std::optional<WallpaperItem> WallpaperManager::activeWallpaper() const
{
    return m_activeWallpaperID ? findKnownWallpaper(*m_activeWallpaperID) : std::nullopt;
}

// ---------------------------------------------------------------------------
// Persisted properties and their change handlers

void WallpaperManager::setActiveWallpaperID(const std::optional<QString> &id)
{
    // The setters here share this order: member, signal, settings key. A slot called directly by
    // the signal already reads the new value from the getter, while the settings key is written
    // only after the slots have run.
    m_activeWallpaperID = id;
    Q_EMIT activeWallpaperIDChanged();
    StoredValues::storeOrRemove(StoreKeys::activeWallpaperID, id);
}

void WallpaperManager::setActiveApplyMode(ApplyMode mode)
{
    m_activeApplyMode = mode;
    Q_EMIT activeApplyModeChanged();
    Settings().setValue(StoreKeys::activeApplyMode, rawValue(mode));
}

void WallpaperManager::setLockedStageIndex(std::optional<int> index)
{
    m_lockedStageIndex = index;
    Q_EMIT lockedStageIndexChanged();
    StoredValues::storeOrRemove(StoreKeys::lockedStageIndex, index);
}

void WallpaperManager::setEngineMode(SwitchEngineMode mode)
{
    m_engineMode = mode;
    Q_EMIT engineModeChanged();
    // Nothing else: the next apply and the app-clock check follow the engine.
    Settings().setValue(StoreKeys::engineMode, rawValue(mode));
}

void WallpaperManager::setApplyToAllScreens(bool all)
{
    m_applyToAllScreens = all;
    Q_EMIT applyToAllScreensChanged();
    Settings().setValue(StoreKeys::applyToAllScreens, all);
}

void WallpaperManager::setFavoriteIDs(const QSet<QString> &ids)
{
    m_favoriteIDs = ids;
    Q_EMIT favoriteIDsChanged();
    Settings().setValue(StoreKeys::favoriteIDs, sortedList(ids));
}

// Switching from off to on moves the anchor to now. Assigning true while already on keeps an
// existing anchor and only fills in a missing one. Assigning false changes no anchor.
void WallpaperManager::setAutoRotateEnabled(bool enabled)
{
    // Read before the assignment below; afterwards the old state would be lost and a switch from
    // off to on could not be told from a repeated true.
    const bool wasEnabled = m_autoRotateEnabled;
    m_autoRotateEnabled = enabled;
    Q_EMIT autoRotateEnabledChanged();
    Settings().setValue(StoreKeys::autoRotateEnabled, enabled);
    // The member starts as false, so a restored true looks like a switch from off to on. Without
    // this return it would replace the stored anchor with the current time at start-up and send an
    // event.
    if (!m_didFinishInit)
        return;
    // Switching rotation on restarts the schedule from now; switching it off
    // leaves the anchor where it is.
    if (enabled && (!wasEnabled || !m_lastAutoRotateDate))
        setLastAutoRotateDate(m_deps.clock.now());
    // Sent after the anchor is settled, and also when the value did not change.
    sendRotationConfigEvent();
}

// Unlike the switch, a new schedule does not touch the anchor; it is stored, announced and
// reported only.
void WallpaperManager::setAutoRotateSchedule(AutoRotateSchedule schedule)
{
    m_autoRotateSchedule = schedule;
    Q_EMIT autoRotateScheduleChanged();
    Settings().setValue(StoreKeys::autoRotateSchedule, rawValue(schedule));
    if (m_didFinishInit)
        sendRotationConfigEvent();
}

void WallpaperManager::setAutoRotatePool(AutoRotatePool pool)
{
    m_autoRotatePool = pool;
    Q_EMIT autoRotatePoolChanged();
    Settings().setValue(StoreKeys::autoRotatePool, rawValue(pool));
    if (m_didFinishInit)
        sendRotationConfigEvent();
}

void WallpaperManager::setCustomRotateIDs(const QSet<QString> &ids)
{
    m_customRotateIDs = ids;
    Q_EMIT customRotateIDsChanged();
    Settings().setValue(StoreKeys::customRotateIDs, sortedList(ids));
}

// The signal also raises assignedWeekdayCountChanged. The settings get the same map the views
// read, and weekdayAssignmentsMap() builds it from the member, so the member must be assigned
// before the write.
void WallpaperManager::setWeekdayAssignments(const QMap<RotationWeekday, QString> &plan)
{
    m_weekdayAssignments = plan;
    Q_EMIT weekdayAssignmentsChanged();
    Settings().setValue(StoreKeys::weekdayAssignments, weekdayAssignmentsMap());
}

// Hour and minute are announced and stored separately. Moving the time from 08:00 to 09:30 with
// this setter first and then setRotateMinute() lets observers see 09:00 in between.
void WallpaperManager::setRotateHour(int hour)
{
    m_rotateHour = hour;
    Q_EMIT rotateHourChanged();
    Settings().setValue(StoreKeys::rotateHour, hour);
}

void WallpaperManager::setRotateMinute(int minute)
{
    m_rotateMinute = minute;
    Q_EMIT rotateMinuteChanged();
    Settings().setValue(StoreKeys::rotateMinute, minute);
}

void WallpaperManager::setCustomRotateValue(int value)
{
    m_customRotateValue = value;
    Q_EMIT customRotateValueChanged();
    // With 150 the clamped value is 99: the nested call publishes and stores 99. With 0 it is 1.
    // The nesting ends after one level, because a value within 1-99 clamps to itself.
    const int clamped = std::clamp(value, 1, 99);
    if (clamped != value) {
        // Observers see the value, then the clamped one; the second
        // assignment writes it.
        setCustomRotateValue(clamped);
        // Without this return the outer call would go on and write its own out-of-range value over
        // the clamped one just stored.
        return;
    }
    Settings().setValue(StoreKeys::customRotateValue, value);
}

void WallpaperManager::setCustomRotateUnit(CustomRotateUnit unit)
{
    m_customRotateUnit = unit;
    Q_EMIT customRotateUnitChanged();
    Settings().setValue(StoreKeys::customRotateUnit, rawValue(unit));
}

void WallpaperManager::setShuffleFavoritesOnly(bool only)
{
    m_shuffleFavoritesOnly = only;
    Q_EMIT shuffleFavoritesOnlyChanged();
    Settings().setValue(StoreKeys::shuffleFavoritesOnly, only);
}

void WallpaperManager::setLastAutoRotateDate(const std::optional<QDateTime> &date)
{
    // The milliseconds count from the UTC epoch, so the stored number does not depend on the time
    // zone the date is expressed in. Dividing by 1000.0 rather than by an integer keeps the
    // fraction: 1500 ms is stored as 1.5.
    m_lastAutoRotateDate = date;
    Q_EMIT lastAutoRotateDateChanged();
    // Seconds since 1970, with the fraction.
    StoredValues::storeOrRemove(StoreKeys::lastAutoRotateDate,
                                date ? std::optional<double>(double(date->toMSecsSinceEpoch()) / 1000.0)
                                     : std::nullopt);
}

void WallpaperManager::setScreenAssignments(const QMap<QString, QString> &assignments)
{
    m_screenAssignments = assignments;
    Q_EMIT screenAssignmentsChanged();
    Settings().setValue(StoreKeys::screenAssignments, screenAssignmentsMap());
}

void WallpaperManager::setRecentRotatedIDs(const QStringList &ids)
{
    m_recentRotatedIDs = ids;
    Settings().setValue(StoreKeys::recentRotatedIDs, ids);
}

// The event carries all three settings, whichever of them changed, so it must be sent after the
// new value has been assigned.
void WallpaperManager::sendRotationConfigEvent()
{
    m_deps.analytics.trackAutoRotateConfig(m_autoRotateEnabled, m_autoRotateSchedule, m_autoRotatePool);
}

// ---------------------------------------------------------------------------
// Status message, favourites and login item

void WallpaperManager::showToast(const QString &message, bool isError)
{
    showToast(message, isError, kStatusToastMs);
}

void WallpaperManager::showToast(const QString &message, bool isError, int durationMs)
{
    // The new text replaces the current one at once; there is no queue. The timer below works on
    // its own copy of the message, since the reference may be gone by the time it fires.
    setStatusToast(message, isError);
    // Each message clears itself, but only while it is still the one shown:
    // a newer text is left to its own clearing.
    m_deps.scheduler.singleShot(durationMs, this, [this, message] {
        // Example with the default 3200 ms: A is shown at 0 and B at 1000. At 3200 A's timer finds
        // B and does nothing; at 4200 B's timer finds B and clears it. When nothing is shown any
        // more, the comparison fails and no signal is sent.
        if (m_statusToast == message)
            setStatusToast(std::nullopt);
    });
}

void WallpaperManager::toggleFavorite(const WallpaperItem &item)
{
    // Kept from before the change, because the event at the end reports the new state as the
    // opposite of this one, and by then m_favoriteIDs has already been replaced.
    const bool wasFavorite = m_favoriteIDs.contains(item.id);
    QSet<QString> ids = m_favoriteIDs;
    if (wasFavorite)
        ids.remove(item.id);
    else
        ids.insert(item.id);
    // The change is made on a copy and passed through the setter; editing m_favoriteIDs in place
    // would neither announce nor store it.
    setFavoriteIDs(ids);
    m_deps.analytics.trackWallpaperFavorite(item, !wasFavorite);
}

// The requested value is never taken over directly. Once the system has been asked, the status is
// read back, so a failed registration leaves the property at what really holds. The change signal
// is sent even if the value stays the same, which lets a view that has already flipped its switch
// read the true state again.
void WallpaperManager::setLaunchAtLogin(bool enabled)
{
    const std::optional<QiroError> error =
        enabled ? m_deps.loginItem.registerItem() : m_deps.loginItem.unregisterItem();
    // The system's own error is not shown; one text serves both directions.
    if (error)
        showToast(localized(QStringLiteral("无法更改开机启动设置：自动启动项未能写入或删除"),
                            QStringLiteral("Launch at login could not be changed: the autostart entry could not be "
                                           "written or removed")),
                  true);
    // Only an enabled item counts; one waiting for approval does not.
    setLaunchAtLoginStatus(m_deps.loginItem.status() == LoginItemStatus::enabled);
}

// ---------------------------------------------------------------------------
// Local import

QCoro::Task<QList<WallpaperItem>> WallpaperManager::openImportPanel(bool autoAddToCustomRotate, QWindow *presenter)
{
    // This and the other forwarders that return a task are plain functions, not coroutines: they
    // hand back the feature's own task, adding no suspension point. Arguments taken by reference
    // are not copied at this level.
    return m_importer->openImportPanel(autoAddToCustomRotate, presenter);
}

QCoro::Task<QList<WallpaperItem>> WallpaperManager::importLocalImages(const QList<QUrl> &urls,
                                                                      bool autoAddToCustomRotate)
{
    return m_importer->importLocalImages(urls, autoAddToCustomRotate);
}

void WallpaperManager::removeImportedWallpaper(const WallpaperItem &item)
{
    m_importer->removeImportedWallpaper(item);
}

std::optional<QString> WallpaperManager::importedPicturePath(const WallpaperItem &item) const
{
    return m_importer->importedPicturePath(item);
}

// ---------------------------------------------------------------------------
// Wallpaper files

QString WallpaperManager::localHEICURL(const WallpaperItem &item) const
{
    return m_files->localHEICURL(item);
}

bool WallpaperManager::isValidWallpaperFile(const QString &path, bool isLocalImport) const
{
    return m_files->isValidWallpaperFile(path, isLocalImport);
}

void WallpaperManager::refreshCacheInventory()
{
    m_files->refreshCacheInventory();
}

QString WallpaperManager::formattedCacheSize() const
{
    return m_files->formattedCacheSize();
}

void WallpaperManager::clearCache()
{
    m_files->clearCache();
}

QCoro::Task<Result<QString>> WallpaperManager::ensureLocalHEIC(const WallpaperItem &item)
{
    return m_files->ensureLocalHEIC(item);
}

QCoro::Task<> WallpaperManager::downloadOnly(const WallpaperItem &item)
{
    return m_files->downloadOnly(item);
}

// ---------------------------------------------------------------------------
// Displays, desktop pictures and applying

void WallpaperManager::refreshConnectedScreens()
{
    m_displayTracker->refreshConnectedScreens();
}

std::optional<DisplayInfo> WallpaperManager::screen(const DisplayTarget &target) const
{
    return m_displayTracker->screen(target);
}

QString WallpaperManager::displayName(const DisplayInfo &display) const
{
    return m_displayTracker->displayName(display);
}

std::optional<QString> WallpaperManager::assignedWallpaperTitle(const QString &displayID, bool isEnglish) const
{
    return m_displayTracker->assignedWallpaperTitle(displayID, isEnglish);
}

void WallpaperManager::receiveDesktopClaim(const QString &sender, bool hasSender)
{
    m_displayTracker->receiveDesktopClaim(sender, hasSender);
}

void WallpaperManager::recordAssignment(const QString &itemID, const std::optional<DisplayInfo> &target)
{
    m_displayTracker->recordAssignment(itemID, target);
}

void WallpaperManager::claimDesktopControl()
{
    m_displayTracker->claimDesktopControl();
}

bool WallpaperManager::isManagedBySiblingInstance(const std::optional<QString> &path) const
{
    return m_displayTracker->isManagedBySiblingInstance(path);
}

int WallpaperManager::currentStageIndex(const WallpaperItem &item, const QDateTime &at) const
{
    return m_desktop->currentStageIndex(item, at);
}

QCoro::Task<> WallpaperManager::evaluateClockSwitchIfNeeded(bool force)
{
    return m_desktop->evaluateClockSwitchIfNeeded(force);
}

QCoro::Task<> WallpaperManager::evaluateAppearanceSwitchIfNeeded()
{
    return m_desktop->evaluateAppearanceSwitchIfNeeded();
}

QCoro::Task<> WallpaperManager::syncActiveSpaceIfNeeded()
{
    return m_desktop->syncActiveSpaceIfNeeded();
}

// Static, with the target folder passed in, so it needs no store object and reads none of the
// state that belongs to the main thread.
Result<QString> WallpaperManager::extractFrameSync(const QString &heicPath, const QString &extractedDir,
                                                   const QString &itemID, int stageIndex)
{
    return StageFrames::extractFrameSync(heicPath, extractedDir, itemID, stageIndex);
}

QCoro::Task<std::optional<QiroError>> WallpaperManager::applyDesktopImage(const DesktopImage &image,
                                                                          std::optional<DisplayInfo> target)
{
    return m_desktop->applyDesktopImage(image, target);
}

QCoro::Task<Result<QString>> WallpaperManager::extractFrameAsync(const QString &heicPath, const QString &itemID,
                                                                 int stageIndex)
{
    return m_desktop->extractFrameAsync(heicPath, itemID, stageIndex);
}

QCoro::Task<std::optional<QString>> WallpaperManager::resolvedDesktopURL(const WallpaperItem &item)
{
    return m_desktop->resolvedDesktopURL(item);
}

// A whole apply goes to the applier, while applyDesktopImage(), the single step of setting a
// picture, goes to the desktop engine.
QCoro::Task<> WallpaperManager::apply(const WallpaperItem &item, ApplyMode mode, std::optional<int> stageIndex,
                                      const QString &source, std::optional<DisplayTarget> targetScreen,
                                      bool silentToast)
{
    return m_applier->apply(item, mode, stageIndex, source, targetScreen, silentToast);
}

// ---------------------------------------------------------------------------
// Rotation

void WallpaperManager::evaluateAutoRotateIfNeeded(bool isWakeEvent)
{
    m_rotation->evaluateAutoRotateIfNeeded(isWakeEvent);
}

std::optional<QDateTime> WallpaperManager::nextAutoRotateDate(const std::optional<QDateTime> &from) const
{
    return m_rotation->nextAutoRotateDate(from);
}

QList<WallpaperItem> WallpaperManager::autoRotateCandidates() const
{
    return m_rotation->autoRotateCandidates();
}

std::optional<WallpaperItem> WallpaperManager::pickNonRepeatingCandidate(const QList<WallpaperItem> &pool)
{
    return m_rotation->pickNonRepeatingCandidate(pool);
}

void WallpaperManager::toggleCustomRotateID(const QString &id)
{
    m_rotation->toggleCustomRotateID(id);
}

std::optional<QString> WallpaperManager::weekdayWallpaperID(RotationWeekday day) const
{
    return m_rotation->weekdayWallpaperID(day);
}

std::optional<WallpaperItem> WallpaperManager::weekdayWallpaper(RotationWeekday day) const
{
    return m_rotation->weekdayWallpaper(day);
}

void WallpaperManager::setWeekdayWallpaper(const std::optional<QString> &id, RotationWeekday day)
{
    m_rotation->setWeekdayWallpaper(id, day);
}

QList<RotationWeekday> WallpaperManager::assignedWeekdays(const QString &id) const
{
    return m_rotation->assignedWeekdays(id);
}

// The store keeps no copy of this count; each read asks the rotation runner. Its change signal
// comes from the connections made in the constructor, so if the count came to depend on anything
// else, that signal would have to be connected there too.
int WallpaperManager::assignedWeekdayCount() const
{
    return m_rotation->assignedWeekdayCount();
}

void WallpaperManager::autoFillEmptyWeekdays(bool replaceAll)
{
    m_rotation->autoFillEmptyWeekdays(replaceAll);
}

QCoro::Task<> WallpaperManager::rotateNow()
{
    return m_rotation->rotateNow();
}

QCoro::Task<> WallpaperManager::applyRandom(const QList<WallpaperItem> &list)
{
    return m_rotation->applyRandom(list);
}

QString WallpaperManager::formattedRotateClock() const
{
    return m_rotation->formattedRotateClock();
}

QString WallpaperManager::autoRotateBadgeText(bool isEnglish) const
{
    return m_rotation->autoRotateBadgeText(isEnglish);
}

QString WallpaperManager::autoRotateRuleSummary(bool isEnglish) const
{
    return m_rotation->autoRotateRuleSummary(isEnglish);
}

QString WallpaperManager::nextAutoRotateSummary(bool isEnglish) const
{
    return m_rotation->nextAutoRotateSummary(isEnglish);
}

// The language is looked up on each read and not remembered. A view that shows this text, the rule
// summary or the next-rotation line gets the other language only when rotationTextsChanged makes
// it read again.
QString WallpaperManager::rotationBadgeText() const
{
    return autoRotateBadgeText(AppLocalization::isEnglishCurrent());
}

QString WallpaperManager::rotationRuleSummary() const
{
    return autoRotateRuleSummary(AppLocalization::isEnglishCurrent());
}

QString WallpaperManager::nextRotationSummary() const
{
    return nextAutoRotateSummary(AppLocalization::isEnglishCurrent());
}

// ---------------------------------------------------------------------------
// The desktop preview

QCoro::Task<> WallpaperManager::startDesktopPreview(const WallpaperItem &item, std::optional<int> stageIndex,
                                                    const QList<WallpaperItem> &queue)
{
    return m_preview->startDesktopPreview(item, stageIndex, queue);
}

QCoro::Task<> WallpaperManager::stepDesktopPreview(int offset)
{
    return m_preview->stepDesktopPreview(offset);
}

std::optional<QString> WallpaperManager::previewQueuePositionText() const
{
    return m_preview->previewQueuePositionText();
}

QCoro::Task<> WallpaperManager::endDesktopPreview(bool silent)
{
    return m_preview->endDesktopPreview(silent);
}

QCoro::Task<> WallpaperManager::confirmPreview(ApplyMode mode)
{
    return m_preview->confirmPreview(mode);
}

QCoro::Task<> WallpaperManager::recoverInterruptedPreview()
{
    return m_preview->recoverInterruptedPreview();
}

// A plain call instead of a task, unlike endDesktopPreview(): a task suspended while the
// application quits might not be resumed.
void WallpaperManager::endDesktopPreviewBeforeQuit()
{
    m_preview->endBeforeQuit();
}

// ---------------------------------------------------------------------------
// Published properties without a settings key

void WallpaperManager::setConnectedScreens(const QList<DisplayTarget> &screens)
{
    m_connectedScreens = screens;
    Q_EMIT connectedScreensChanged();
}

void WallpaperManager::setPreviewingItem(const std::optional<WallpaperItem> &item)
{
    // The signal serves isPreviewing as well, which is derived from this member; setting an item
    // or clearing it thus updates both properties.
    m_previewingItem = item;
    Q_EMIT previewingItemChanged();
}

void WallpaperManager::setPreviewingStageIndex(int index)
{
    m_previewingStageIndex = index;
    Q_EMIT previewingStageIndexChanged();
}

void WallpaperManager::setIsSwitchingPreview(bool switching)
{
    m_isSwitchingPreview = switching;
    Q_EMIT isSwitchingPreviewChanged();
}

void WallpaperManager::setPreviewQueue(const QList<WallpaperItem> &queue)
{
    m_previewQueue = queue;
    Q_EMIT previewQueueChanged();
}

void WallpaperManager::setDownloadingID(const std::optional<QString> &id)
{
    m_downloadingID = id;
    Q_EMIT downloadingIDChanged();
    // isBusySwitching combines the download and the apply, so both setters announce it. The signal
    // does not mean that the value changed: if a download ends while an apply is running, it stays
    // true.
    Q_EMIT isBusySwitchingChanged();
}

void WallpaperManager::setDownloadProgress(double progress)
{
    m_downloadProgress = progress;
    Q_EMIT downloadProgressChanged();
}

void WallpaperManager::setApplyingWallpaperID(const std::optional<QString> &id)
{
    m_applyingWallpaperID = id;
    Q_EMIT applyingWallpaperIDChanged();
    Q_EMIT isBusySwitchingChanged();
}

void WallpaperManager::setStatusToast(const std::optional<QString> &message, bool isError)
{
    m_statusToast = message;
    // Clearing the message also clears the error mark, whatever isError says. Text and mark share
    // one signal and are both set before it, so a view does not pair a new text with the previous
    // mark.
    m_statusToastIsError = message.has_value() && isError;
    Q_EMIT statusToastChanged();
}

void WallpaperManager::setCurrentAppliedStageIndex(std::optional<int> index)
{
    m_currentAppliedStageIndex = index;
    Q_EMIT currentAppliedStageIndexChanged();
}

void WallpaperManager::setCachedIDs(const QSet<QString> &ids)
{
    m_cachedIDs = ids;
    Q_EMIT cachedIDsChanged();
}

void WallpaperManager::setTotalCacheBytes(qint64 bytes)
{
    m_totalCacheBytes = bytes;
    Q_EMIT totalCacheBytesChanged();
}

// Updates the mirror only and does not touch the login item; setLaunchAtLogin() does that and then
// calls this with the status it read back. The constructor sets the member directly, without a
// signal.
void WallpaperManager::setLaunchAtLoginStatus(bool enabled)
{
    m_launchAtLogin = enabled;
    Q_EMIT launchAtLoginChanged();
}

void WallpaperManager::setImportedWallpapers(const QList<WallpaperItem> &items)
{
    // Assigned before the signal, because the signal leads on to assignedWeekdayCountChanged, and
    // whoever reads the count then must find the new imports.
    m_importedWallpapers = items;
    Q_EMIT importedWallpapersChanged();
}

// ---------------------------------------------------------------------------
// The views' forms of the properties

QVariant WallpaperManager::lockedStageIndexVariant() const
{
    return optionalInt(m_lockedStageIndex);
}

// A text that names no mode is ignored: the current mode stays, with no signal and no write. A
// known one takes the normal setter, so a choice made in a view is stored and announced like any
// other.
void WallpaperManager::setEngineModeRawValue(const QString &raw)
{
    if (const auto mode = fromRawValue<SwitchEngineMode>(raw))
        setEngineMode(*mode);
}

QStringList WallpaperManager::favoriteIDList() const
{
    return sortedList(m_favoriteIDs);
}

// The same rule as for the engine mode. An unknown text therefore sends no rotation-settings event
// either, while a known one does once start-up has finished.
void WallpaperManager::setAutoRotateScheduleRawValue(const QString &raw)
{
    if (const auto schedule = fromRawValue<AutoRotateSchedule>(raw))
        setAutoRotateSchedule(*schedule);
}

void WallpaperManager::setAutoRotatePoolRawValue(const QString &raw)
{
    if (const auto pool = fromRawValue<AutoRotatePool>(raw))
        setAutoRotatePool(*pool);
}

QStringList WallpaperManager::customRotateIDList() const
{
    return sortedList(m_customRotateIDs);
}

// The set drops duplicates and the order given: ["b", "a", "b"] reads back as ["a", "b"].
void WallpaperManager::setCustomRotateIDList(const QStringList &ids)
{
    setCustomRotateIDs(QSet<QString>(ids.begin(), ids.end()));
}

// A QVariantMap needs text keys, hence the raw value of the weekday. The whole plan is included,
// also days whose wallpaper the store does not know, so the map can hold more days than
// assignedWeekdayCount() reports.
QVariantMap WallpaperManager::weekdayAssignmentsMap() const
{
    QVariantMap map;
    for (auto it = m_weekdayAssignments.begin(); it != m_weekdayAssignments.end(); ++it)
        map.insert(rawValue(it.key()), it.value());
    return map;
}

void WallpaperManager::setCustomRotateUnitRawValue(const QString &raw)
{
    if (const auto unit = fromRawValue<CustomRotateUnit>(raw))
        setCustomRotateUnit(*unit);
}

// Serves both the views and the settings key, so a change to its keys or values also changes the
// stored form that the next start has to read.
QVariantMap WallpaperManager::screenAssignmentsMap() const
{
    QVariantMap map;
    for (auto it = m_screenAssignments.begin(); it != m_screenAssignments.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariant WallpaperManager::currentAppliedStageIndexVariant() const
{
    return optionalInt(m_currentAppliedStageIndex);
}

// Sorted anew on each read; the cached ids themselves stay a set and are not written to the
// settings by their setter.
QStringList WallpaperManager::cachedIDList() const
{
    return sortedList(m_cachedIDs);
}

#include "moc_WallpaperManager.cpp"
