/*
 * Puts the app's services behind one object for the settings page: getters turn service state into
 * titles, indexes and flags, and actions pass the user's choices back. Getters compute their
 * answer afresh on each call, and no setting is copied into the model. A change travels from a
 * service's notify signal to inputChanged, which gathers a burst into one `changed` signal.
 * Choices with several options go by index, so the title list, the index getter and the choose
 * method of each must keep the same order.
 */
#include "views/settings/SettingsModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "platform/Appearance.h"
#include "platform/Pasteboard.h"
#include "platform/URLOpener.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "views/components/WindowController.h"
#include "views/settings/SettingsRules.h"
#include "views/settings/SocialRules.h"

#include <QMetaProperty>

// Follows the services whose state the getters read. The pasteboard, the opener and the windows
// serve only the actions and are not followed.
SettingsModel::SettingsModel(const Services &services, QObject *parent) : QObject(parent), m_services(services)
{
    followNotifications(&m_services.catalog);
    followNotifications(&m_services.manager);
    followNotifications(&m_services.updates);
    followNotifications(&m_services.l10n);
    followNotifications(&m_services.analytics);
    followNotifications(&m_services.appearance);
}

void SettingsModel::followNotifications(QObject *source)
{
    // Every published property of the service may move a row.
    const QMetaObject *meta = source->metaObject();
    // The slot is looked up by its text signature, which the compiler does not check: if
    // inputChanged is renamed, gains a parameter or stops being a slot, the lookup fails at run
    // time and no connection is made.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("inputChanged()"));
    // Starts at 0 rather than propertyOffset(), so inherited properties are followed as well.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Several properties may share one notify signal; the unique connection keeps such a
        // signal from being connected again for each of them. A signal with arguments fits too,
        // since the slot may take fewer.
        if (property.hasNotifySignal())
            connect(source, property.notifySignal(), this, slot, Qt::UniqueConnection);
    }
}

void SettingsModel::inputChanged()
{
    // A burst of changes (a new catalog, a language switch) is told once.
    if (std::exchange(m_changePending, true))
        return;
    // The queued call runs once control is back in the event loop, so changes made in one go
    // before that all fall under a single signal. With `this` as the context, the call is dropped
    // if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
        // Cleared before the signal goes out: a change made by a receiver of `changed` then queues
        // another round instead of being swallowed by the pending flag.
        m_changePending = false;
        Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

bool SettingsModel::isEnglish() const
{
    return m_services.l10n.isEnglish();
}

QString SettingsModel::statusToast() const
{
    return m_services.manager.statusToastText();
}

bool SettingsModel::statusToastIsError() const
{
    return m_services.manager.statusToastIsError();
}

bool SettingsModel::isLight() const
{
    return m_services.appearance.isLight();
}

// --- Switching engine and auto-rotation ----------------------------------------

QStringList SettingsModel::engineTitles() const
{
    // The order is the index contract with engineIndex and chooseEngine: macOSNative is 0,
    // appClock is 1.
    return {SettingsRules::engineTitle(SwitchEngineMode::macOSNative, isEnglish()),
            SettingsRules::engineTitle(SwitchEngineMode::appClock, isEnglish())};
}

int SettingsModel::engineIndex() const
{
    return m_services.manager.engineMode() == SwitchEngineMode::appClock ? 1 : 0;
}

QString SettingsModel::engineCaption() const
{
    return SettingsRules::engineCaption(m_services.manager.engineMode(), isEnglish());
}

QString SettingsModel::rotationTitle() const
{
    const WallpaperManager &manager = m_services.manager;
    const bool en = isEnglish();
    // rotationSubtitle makes the same call with the same inputs and takes the other half, so both
    // must be changed together to keep the two lines in agreement.
    return SettingsRules::rotationTexts(manager.autoRotateEnabled(), manager.autoRotateRuleSummary(en),
                                        manager.nextAutoRotateSummary(en), en)
        .title;
}

QString SettingsModel::rotationSubtitle() const
{
    const WallpaperManager &manager = m_services.manager;
    const bool en = isEnglish();
    return SettingsRules::rotationTexts(manager.autoRotateEnabled(), manager.autoRotateRuleSummary(en),
                                        manager.nextAutoRotateSummary(en), en)
        .subtitle;
}

// --- General ---------------------------------------------------------------------

QStringList SettingsModel::languageTitles() const
{
    QStringList titles;
    // The same order as in languageIndex and chooseLanguage: system 0, zh 1, en 2. The titles
    // themselves are in the current language, so they change with it.
    for (AppLanguage language : {AppLanguage::system, AppLanguage::zh, AppLanguage::en})
        titles.append(SettingsRules::languageTitle(language, isEnglish()));
    return titles;
}

int SettingsModel::languageIndex() const
{
    switch (m_services.l10n.language()) {
    case AppLanguage::system:
        return 0;
    case AppLanguage::zh:
        return 1;
    case AppLanguage::en:
        return 2;
    }
    // Reached only for a value outside the three cases, which then shows as the system language.
    return 0;
}

bool SettingsModel::launchAtLogin() const
{
    return m_services.manager.launchAtLogin();
}

bool SettingsModel::shuffleFavoritesOnly() const
{
    return m_services.manager.shuffleFavoritesOnly();
}

bool SettingsModel::applyToAllScreens() const
{
    return m_services.manager.applyToAllScreens();
}

QVariantList SettingsModel::displayRows() const
{
    const WallpaperManager &manager = m_services.manager;
    const bool en = isEnglish();
    QVariantList rows;
    // Wraps the title lookup in a function, so SettingsRules::displayRows can ask for a screen's
    // wallpaper by name without knowing the manager.
    const auto assigned = [&manager, en](const QString &name) { return manager.assignedWallpaperTitle(name, en); };
    for (const SettingsRules::DisplayRow &row :
         SettingsRules::displayRows(manager.connectedScreens(), manager.applyToAllScreens(), assigned, en)) {
        // The keys are plain strings, looked up by name in the map; renaming one here goes
        // unnoticed by the compiler wherever a row is read.
        rows.append(QVariantMap{{QStringLiteral("name"), row.name},
                                {QStringLiteral("wallpaper"), row.wallpaper},
                                {QStringLiteral("isAssigned"), row.isAssigned}});
    }
    return rows;
}

bool SettingsModel::automaticallyChecksForUpdates() const
{
    return m_services.updates.automaticallyChecksForUpdates();
}

bool SettingsModel::analyticsEnabled() const
{
    return m_services.analytics.isEnabled();
}

// --- Local cache and library -----------------------------------------------------

QString SettingsModel::cacheLine() const
{
    const WallpaperManager &manager = m_services.manager;
    return SettingsRules::cacheLine(int(manager.cachedIDs().size()), manager.formattedCacheSize(), isEnglish());
}

QString SettingsModel::versionLine() const
{
    return SettingsRules::versionLine(CatalogService::currentAppVersion());
}

QString SettingsModel::updateLine() const
{
    return SettingsRules::updateLine(m_services.catalog.availableUpdateVersion(), isEnglish());
}

bool SettingsModel::canOpenPrivacy() const
{
    return MakerAccounts::read().privacy.has_value();
}

bool SettingsModel::canCheckForUpdates() const
{
    return m_services.updates.canCheckForUpdates();
}

QString SettingsModel::libraryLine() const
{
    const CatalogService &catalog = m_services.catalog;
    // There may be no catalog to read, in which case the counts are taken over an empty list.
    const QList<WallpaperItem> wallpapers = catalog.catalog() ? catalog.catalog()->wallpapers : QList<WallpaperItem>();
    // simulationSummary names the same feature by its own literal, so the two strings must stay
    // equal for both lines to speak of the same switch.
    const bool classic = catalog.isFeatureEnabled(QStringLiteral("classic_collection"), true);
    return SettingsRules::libraryLine(SettingsRules::libraryCounts(wallpapers, classic), isEnglish());
}

QString SettingsModel::libraryTagline() const
{
    return SettingsRules::libraryTagline(m_services.isDev, isEnglish());
}

QString SettingsModel::refreshLabel() const
{
    return SettingsRules::refreshLabel(isLoading(), isEnglish());
}

bool SettingsModel::isLoading() const
{
    return m_services.catalog.isLoading();
}

QStringList SettingsModel::simulationTitles() const
{
    QStringList titles;
    // This order must equal the enum's numeric values, because simulationIndex returns the value
    // itself instead of mapping it as languageIndex does.
    for (DevRolloutSimulation simulation :
         {DevRolloutSimulation::followCloud, DevRolloutSimulation::forceOn, DevRolloutSimulation::forceOff})
        titles.append(SettingsRules::simulationTitle(simulation, isEnglish()));
    return titles;
}

int SettingsModel::simulationIndex() const
{
    return int(m_services.catalog.devRolloutSimulation());
}

QString SettingsModel::simulationSummary() const
{
    return m_services.catalog.featureRolloutSummary(QStringLiteral("classic_collection"), isEnglish());
}

// --- Social row ------------------------------------------------------------------

QString SettingsModel::socialTitle() const
{
    return SocialRules::rowTitle(MakerAccounts::read(), isEnglish());
}

QString SettingsModel::socialSubtitle() const
{
    return SocialRules::rowSubtitle(MakerAccounts::read(), isEnglish());
}

QString SettingsModel::shareLabel() const
{
    return SocialRules::rowShareLabel(isEnglish());
}

QString SettingsModel::otherNetworkLabel() const
{
    return SocialRules::rowOtherNetworkLabel(isEnglish());
}

QString SettingsModel::ownNetworkLabel() const
{
    return SocialRules::rowOwnNetworkLabel(isEnglish());
}

bool SettingsModel::canShare() const
{
    // Tests the same link that share() copies, including its dependence on the language, so a
    // language switch can change the answer.
    return SocialRules::shareLink(MakerAccounts::read(), isEnglish()).has_value();
}

bool SettingsModel::canOpenOtherNetwork() const
{
    // The other network is the secondary profile and the own network the primary one;
    // openOtherNetwork and openOwnNetwork use the same pairing.
    return SocialRules::secondaryProfile(MakerAccounts::read(), isEnglish()).has_value();
}

bool SettingsModel::canOpenOwnNetwork() const
{
    return SocialRules::primaryProfile(MakerAccounts::read(), isEnglish()).has_value();
}

// --- Actions ---------------------------------------------------------------------

void SettingsModel::chooseEngine(int index)
{
    // Every index but 1 selects macOSNative, including -1; unlike the two choose methods below,
    // nothing is ignored here.
    m_services.manager.setEngineMode(index == 1 ? SwitchEngineMode::appClock : SwitchEngineMode::macOSNative);
}

void SettingsModel::chooseLanguage(int index)
{
    static constexpr AppLanguage languages[] = {AppLanguage::system, AppLanguage::zh, AppLanguage::en};
    // An index outside the list, such as -1 or 3, leaves the language as it is and keeps the array
    // access in bounds.
    if (index >= 0 && index < 3)
        m_services.l10n.setLanguage(languages[index]);
}

void SettingsModel::setLaunchAtLogin(bool enabled)
{
    // The model does not note the wanted value: launchAtLogin() asks the manager again, so the row
    // shows what the manager holds even if it did not take the change.
    m_services.manager.setLaunchAtLogin(enabled);
}

void SettingsModel::setShuffleFavoritesOnly(bool enabled)
{
    m_services.manager.setShuffleFavoritesOnly(enabled);
}

void SettingsModel::setApplyToAllScreens(bool enabled)
{
    m_services.manager.setApplyToAllScreens(enabled);
}

void SettingsModel::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_services.updates.setAutomaticallyChecksForUpdates(enabled);
}

void SettingsModel::setAnalyticsEnabled(bool enabled)
{
    m_services.analytics.setIsEnabled(enabled);
}

void SettingsModel::chooseSimulation(int index)
{
    static constexpr DevRolloutSimulation simulations[] = {
        DevRolloutSimulation::followCloud, DevRolloutSimulation::forceOn, DevRolloutSimulation::forceOff};
    // The isDev test comes on top of the bounds check, so the call has no effect outside a dev
    // setup, whatever the view shows.
    if (m_services.isDev && index >= 0 && index < 3)
        m_services.catalog.setDevRolloutSimulation(simulations[index]);
}

void SettingsModel::configureRules(QWindow *settingsWindow)
{
    // The window controller is optional; without one the request does nothing.
    if (m_services.windows)
        m_services.windows->present(WindowController::rulesID, settingsWindow, rulesParentSize);
}

void SettingsModel::clearCache()
{
    m_services.manager.clearCache();
}

void SettingsModel::openPrivacy()
{
    // The page is read again rather than relying on an earlier canOpenPrivacy(), and without one
    // nothing opens.
    if (const std::optional<QUrl> page = MakerAccounts::read().privacy)
        m_services.opener.open(*page);
}

void SettingsModel::checkForUpdates()
{
    // Asked again at the moment of the click, since the row's state may be older than the
    // updater's. A missing window controller only skips the raising below; the check still runs.
    if (!m_services.updates.canCheckForUpdates())
        return;
    // The updater's answer comes up over the sheet the user asked from.
    if (m_services.windows)
        m_services.windows->raiseWindow(WindowController::settingsID);
    m_services.updates.checkForUpdates();
}

void SettingsModel::refreshCatalog()
{
    // One load at a time: a second request during a running one is dropped, not queued.
    if (m_services.catalog.isLoading())
        return;
    auto refreshing = m_services.catalog.refresh(false);
    Q_UNUSED(refreshing) // runs on by itself; the rows follow its flags
}

void SettingsModel::copyDeviceID()
{
    // The toast confirms the copy, so it appears only when copyText reports success.
    if (m_services.pasteboard.copyText(m_services.deviceID))
        m_services.manager.showToast(SettingsRules::deviceIDCopiedMessage(isEnglish()));
}

void SettingsModel::share()
{
    // Read once, so the copied link and the toast are in the same language.
    const bool en = isEnglish();
    const std::optional<QUrl> link = SocialRules::shareLink(MakerAccounts::read(), en);
    // The link is tested first, so it is not dereferenced when empty and no toast appears.
    // FullyEncoded percent-encodes spaces and non-ASCII characters, which lets the pasted text
    // work as a plain link.
    if (link && m_services.pasteboard.copyText(link->toString(QUrl::FullyEncoded)))
        m_services.manager.showToast(SocialRules::shareCopiedMessage(en));
}

void SettingsModel::openOtherNetwork()
{
    // The optional is tested and used in one step, so the page opened is the very one that was
    // found; with none the click does nothing.
    if (const std::optional<QUrl> page = SocialRules::secondaryProfile(MakerAccounts::read(), isEnglish()))
        m_services.opener.open(*page);
}

void SettingsModel::openOwnNetwork()
{
    if (const std::optional<QUrl> page = SocialRules::primaryProfile(MakerAccounts::read(), isEnglish()))
        m_services.opener.open(*page);
}

#include "moc_SettingsModel.cpp"
