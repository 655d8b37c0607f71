/*
 * Connects the display source, the store and the claims between builds. The display list, the
 * assignment map and the yield flag all live in the store; this class reads and updates them
 * there. Assignments are keyed by listed name, so reading a title back depends on the same naming
 * that recorded it. Posting a claim clears the yield flag, while another sender's claim sets it
 * through the event loop.
 */
#include "engine/desktop/DisplayTracker.h"

#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "engine/desktop/DisplayRules.h"
#include "platform/SiblingNotifications.h"

#include <QPointer>

DisplayTracker::DisplayTracker(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps)
{}

void DisplayTracker::refreshConnectedScreens()
{
    m_store.setConnectedScreens(
        DisplayRules::displayTargets(m_deps.displays.displays(), AppLocalization::isEnglishCurrent()));
}

std::optional<DisplayInfo> DisplayTracker::screen(const DisplayTarget &target) const
{
    // Asks for the displays afresh instead of using the stored list, so a target whose display is
    // no longer reported gives nothing.
    for (const DisplayInfo &display : m_deps.displays.displays()) {
        if (display.screenNumber == target.screenNumber)
            return display;
    }
    return std::nullopt;
}

QString DisplayTracker::displayName(const DisplayInfo &display) const
{
    return DisplayRules::displayName(display, m_store.connectedScreens());
}

std::optional<QString> DisplayTracker::assignedWallpaperTitle(const QString &displayID, bool isEnglish) const
{
    const auto assigned = m_store.screenAssignments().constFind(displayID);
    if (assigned == m_store.screenAssignments().constEnd())
        return std::nullopt;
    const std::optional<WallpaperItem> item = m_store.findKnownWallpaper(*assigned);
    if (!item)
        return std::nullopt;
    return DisplayRules::assignedTitle(*item, isEnglish);
}

void DisplayTracker::recordAssignment(const QString &itemID, const std::optional<DisplayInfo> &target)
{
    // Names depend on the whole list: once the first of two displays called A leaves, "A (2)"
    // becomes "A". Refreshing first keeps the keys below in step with that.
    refreshConnectedScreens();
    // Each entry is one assignment of the map, persisted by its handler.
    const auto record = [this, &itemID](const QString &name) {
        // The whole map is copied, changed and set again, which preserves other displays' entries;
        // three listed displays mean three assignments.
        QMap<QString, QString> assignments = m_store.screenAssignments();
        assignments.insert(name, itemID);
        m_store.setScreenAssignments(assignments);
    };
    if (target) {
        record(displayName(*target));
    } else if (!m_store.applyToAllScreens()) {
        if (const std::optional<DisplayInfo> main = m_deps.displays.mainDisplay())
            record(displayName(*main));
    } else {
        for (const DisplayTarget &listed : m_store.connectedScreens())
            record(listed.name);
    }
}

QString DisplayTracker::claimSender()
{
    return AppEnvironment::applicationId();
}

QString DisplayTracker::siblingFolder()
{
    const QString dataHome = AppPaths::dataHome();
    if (dataHome.isEmpty())
        return {};
    return dataHome + (AppEnvironment::isDev() ? QStringLiteral("/Qiro") : QStringLiteral("/Qiro-Dev"));
}

void DisplayTracker::claimDesktopControl()
{
    m_store.setYieldedDesktopControl(false);
    m_deps.siblings.postClaim(claimSender());
}

// A claim without a sender cannot be recognised as this build's own, so it makes the build yield
// too.
void DisplayTracker::receiveDesktopClaim(const QString &sender, bool hasSender)
{
    // This build's own claim comes back too.
    if (hasSender && sender == claimSender())
        return;
    // Turns null if the store is destroyed before the queued call runs.
    QPointer<WallpaperManager> store(&m_store);
    QMetaObject::invokeMethod(
        &m_store,
        [store] {
        if (store)
            store->setYieldedDesktopControl(true);
        },
        Qt::QueuedConnection);
}

bool DisplayTracker::isManagedBySiblingInstance(const std::optional<QString> &path) const
{
    // An empty data home gives an empty sibling folder, which contains nothing, so the answer is
    // then false.
    return path && DisplayRules::isInsideFolder(*path, siblingFolder());
}
