/*
 * Carries out what the rotation rules decide: it reads the store into a fresh context, hands that
 * to a decision function with the clock, zone and random generator, and writes the result back
 * through the store's setters. The timed path runs from the due check through rotate() to
 * applied(), the manual one from rotateNow() to applied(). Both store the pick history before the
 * apply, and a rotation moves the anchor only after its apply succeeded. The applies are
 * coroutines that suspend, so the store may be gone when they resume; a QPointer is checked before
 * it is touched again.
 */
#include "engine/rotation/RotationRunner.h"

#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "engine/rotation/RotationRules.h"
#include "engine/rotation/RotationTexts.h"

#include <QPointer>

#include <memory>

using namespace Rotation;

// An empty deps.randomIndex falls back to the system generator, so m_random can be called without
// a check.
RotationRunner::RotationRunner(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps), m_random(deps.randomIndex ? deps.randomIndex : systemRandomIndex())
{
    // What the rotation texts are made of.
    const auto textsChanged = [&store] { Q_EMIT store.rotationTextsChanged(); };
    // All these signals share the signature void(), which lets one loop connect them. A new
    // setting that appears in a rotation text has to join this list, or the views keep showing the
    // old text until the next due check.
    for (void (WallpaperManager::*changed)() :
         {&WallpaperManager::autoRotateEnabledChanged, &WallpaperManager::autoRotateScheduleChanged,
          &WallpaperManager::autoRotatePoolChanged, &WallpaperManager::weekdayAssignmentsChanged,
          &WallpaperManager::rotateHourChanged, &WallpaperManager::rotateMinuteChanged,
          &WallpaperManager::customRotateValueChanged, &WallpaperManager::customRotateUnitChanged,
          &WallpaperManager::lastAutoRotateDateChanged, &WallpaperManager::importedWallpapersChanged})
        QObject::connect(&store, changed, &store, textsChanged);
    QObject::connect(&AppLocalization::shared(), &AppLocalization::languageChanged, &store, textsChanged);
}

RotationContext RotationRunner::context() const
{
    return rotationContextOf(m_store);
}

// An absent history leaves the stored one as it is; a present but empty list would overwrite it.
void RotationRunner::storeHistory(const std::optional<QStringList> &history)
{
    if (history)
        m_store.setRecentRotatedIDs(*history);
}

// ---------------------------------------------------------------------------
// The due check and the automatic rotation

void RotationRunner::evaluateAutoRotateIfNeeded(bool isWakeEvent)
{
    // Time has passed since the last check: "Today" may have become
    // "Ready now".
    Q_EMIT m_store.rotationTextsChanged();
    AutoRotateCheck check;
    check.isWakeEvent = isWakeEvent;
    check.isPreviewing = m_store.isPreviewing();
    check.yieldedDesktopControl = m_store.yieldedDesktopControl();
    check.isBusySwitching = m_store.isBusySwitching();
    check.isAutoRotating = m_store.isAutoRotating();
    check.lastFailureDate = m_store.lastAutoRotateFailureDate();
    // The clock is read once, so the moment the rules judged is the very moment stored as the
    // anchor in the setAnchor case.
    const QDateTime now = m_deps.clock.now();
    AutoRotateDecision decision = evaluateAutoRotate(context(), check, now, m_deps.clock.timeZone(), m_random);

    switch (decision.action) {
    case AutoRotateDecision::Action::nothing:
        return;
    case AutoRotateDecision::Action::setAnchor:
        m_store.setLastAutoRotateDate(now);
        return;
    case AutoRotateDecision::Action::rotate:
        break;
    }
    storeHistory(decision.history);
    // Set before rotate() starts: the coroutine returns here at its first suspension, and a timer
    // or wake check arriving then must already see the flag.
    m_store.setIsAutoRotating(true);
    // Runs on by itself; the flag keeps a second one from starting meanwhile.
    auto rotation = rotate(std::move(*decision.item), decision.source);
    Q_UNUSED(rotation)
}

// The parameters are taken by value because the coroutine outlives the caller's locals, such as
// the decision the item was moved from.
QCoro::Task<> RotationRunner::rotate(WallpaperItem item, QString source)
{
    QPointer<WallpaperManager> alive(&m_store);
    auto applying = applied(item, source, true);
    const bool success = co_await applying;
    // The store owns this runner, so once it is gone m_store and m_deps are gone too. Only locals
    // of the coroutine, such as this pointer, may be used before this check.
    if (!alive)
        co_return;
    // The anchor counts from the end of the apply; after a failure it stays,
    // so the rotation is tried again after the cool-down (or on wake).
    if (success) {
        m_store.setLastAutoRotateDate(m_deps.clock.now());
        m_store.setLastAutoRotateFailureDate(std::nullopt);
    } else {
        m_store.setLastAutoRotateFailureDate(m_deps.clock.now());
    }
    // Cleared last, when the anchor or the failure time is already in place. A check that ran in
    // between with the flag down would judge by the old dates and could start a second rotation.
    m_store.setIsAutoRotating(false);
}

QCoro::Task<bool> RotationRunner::applied(WallpaperItem item, QString source, bool silent)
{
    // Only an apply that records the wallpaper counts: one that failed, or
    // that returned at once because another apply ran, leaves the wallpaper
    // on screen before it, which may well be this one.
    auto recorded = std::make_shared<bool>(false);
    const QString id = item.id;
    WallpaperManager *store = &m_store;
    // Connected before apply() is called, because a QCoro task starts running at the call and may
    // change the active wallpaper before it is awaited. The latest change wins: if another
    // wallpaper becomes active afterwards, the flag falls back to false. The lambda shares
    // ownership of the flag, so it does not depend on this coroutine's frame.
    const QMetaObject::Connection watch =
        QObject::connect(store, &WallpaperManager::activeWallpaperIDChanged, store,
                         [store, recorded, id] { *recorded = store->activeWallpaperID() == id; });
    QPointer<WallpaperManager> alive(store);
    auto applying = m_store.apply(item, ApplyMode::dynamic, std::nullopt, source, std::nullopt, silent);
    co_await applying;
    if (!alive)
        co_return false;
    // Reached only while the store lives; a destroyed store has already dropped its connections.
    QObject::disconnect(watch);
    co_return *recorded &&m_store.activeWallpaperID() == id;
}

std::optional<QDateTime> RotationRunner::nextAutoRotateDate(const std::optional<QDateTime> &from) const
{
    // The Rotation:: prefix is needed here and in the methods below that share a name with a rule:
    // inside the class, the member hides the free function.
    return Rotation::nextAutoRotateDate(context(), from, m_deps.clock.now(), m_deps.clock.timeZone());
}

// ---------------------------------------------------------------------------
// Pools and the weekly plan

QList<WallpaperItem> RotationRunner::autoRotateCandidates() const
{
    const RotationContext c = context();
    return Rotation::autoRotateCandidates(c.settings.pool, c.known, c.favoriteIDs, c.customRotateIDs,
                                          c.weekdayAssignments);
}

std::optional<WallpaperItem> RotationRunner::pickNonRepeatingCandidate(const QList<WallpaperItem> &pool)
{
    // The history is stored at the pick, whether or not the caller goes on to apply the item.
    Pick pick =
        Rotation::pickNonRepeatingCandidate(pool, m_store.activeWallpaperID(), m_store.recentRotatedIDs(), m_random);
    storeHistory(pick.history);
    return pick.item;
}

void RotationRunner::toggleCustomRotateID(const QString &id)
{
    m_store.setCustomRotateIDs(toggledCustomRotateID(m_store.customRotateIDs(), id));
}

std::optional<QString> RotationRunner::weekdayWallpaperID(RotationWeekday day) const
{
    return Rotation::weekdayWallpaperID(m_store.weekdayAssignments(), day);
}

std::optional<WallpaperItem> RotationRunner::weekdayWallpaper(RotationWeekday day) const
{
    return Rotation::weekdayWallpaper(m_store.weekdayAssignments(), day, context().known);
}

void RotationRunner::setWeekdayWallpaper(const std::optional<QString> &id, RotationWeekday day)
{
    m_store.setWeekdayAssignments(withWeekdayWallpaper(m_store.weekdayAssignments(), id, day));
}

QList<RotationWeekday> RotationRunner::assignedWeekdays(const QString &id) const
{
    return Rotation::assignedWeekdays(m_store.weekdayAssignments(), id);
}

int RotationRunner::assignedWeekdayCount() const
{
    return Rotation::assignedWeekdayCount(m_store.weekdayAssignments(), context().known);
}

void RotationRunner::autoFillEmptyWeekdays(bool replaceAll)
{
    const RotationContext c = context();
    // The whole fill is worked out from the snapshot before anything is assigned, so clearing the
    // plan below cannot change which days or wallpapers were chosen.
    const AutoFill fill = Rotation::autoFillEmptyWeekdays(c.weekdayAssignments, replaceAll, c.known, c.favoriteIDs,
                                                          c.customRotateIDs, m_random);
    // Each day is published and stored as it is filled; the settings file
    // is written once.
    const Settings::Batch filling;
    if (fill.cleared)
        m_store.setWeekdayAssignments({});
    for (const auto &[day, id] : fill.entries) {
        // The plan is read back for each entry, so every assignment builds on the one before. With
        // replaceAll clearing the plan and three entries, the store sees four assignments: the
        // empty plan, then one, two and three days.
        WeekdayPlan plan = m_store.weekdayAssignments();
        plan.insert(day, id);
        m_store.setWeekdayAssignments(plan);
    }
}

// ---------------------------------------------------------------------------
// Manual rotation and the random switch

QCoro::Task<> RotationRunner::rotateNow()
{
    const QDateTime now = m_deps.clock.now();
    ManualRotation manual = decideRotateNow(context(), m_store.isBusySwitching(), now, m_deps.clock.timeZone(),
                                            AppLocalization::isEnglishCurrent(), m_random);
    switch (manual.action) {
    case ManualRotation::Action::nothing:
        co_return;
    case ManualRotation::Action::showMessage:
        m_store.showToast(manual.message, true);
        co_return;
    case ManualRotation::Action::rotate:
        break;
    }
    storeHistory(manual.history);
    QPointer<WallpaperManager> alive(&m_store);
    auto applying = applied(*manual.item, manual.source, false);
    // A failed manual rotation changes neither the anchor nor the failure time, so it does not
    // start the cool-down of the timer checks.
    const bool success = co_await applying;
    // An interval schedule counts from here, and today's weekly-plan slot is
    // done; the apply itself leaves the anchor to rotation.
    if (alive && success)
        m_store.setLastAutoRotateDate(m_deps.clock.now());
}

QCoro::Task<> RotationRunner::applyRandom(QList<WallpaperItem> list)
{
    // An empty list has to stop here, since the pick below needs at least one candidate.
    if (m_store.isBusySwitching() || list.isEmpty())
        co_return;
    const QList<WallpaperItem> candidates = randomSwitchCandidates(list, m_store.shuffleFavoritesOnly(),
                                                                   m_store.favoriteIDs(), m_store.activeWallpaperID());
    // The generator's answer is clamped into the list: with 5 candidates, 7 becomes 4 and -1
    // becomes 0.
    const WallpaperItem item = candidates.at(qBound(0, m_random(int(candidates.size())), int(candidates.size()) - 1));
    const QString source = QStringLiteral("random");
    // The apply moves the anchor itself while rotation is on.
    auto applying = m_store.apply(item, ApplyMode::dynamic, std::nullopt, source, std::nullopt, false);
    // Nothing of the store or this object is used after the await, so no QPointer is needed here.
    co_await applying;
}

// ---------------------------------------------------------------------------
// Texts

QString RotationRunner::formattedRotateClock() const
{
    return Rotation::formattedRotateClock(m_store.rotateHour(), m_store.rotateMinute());
}

QString RotationRunner::autoRotateBadgeText(bool isEnglish) const
{
    return Rotation::autoRotateBadgeText(rotationSettingsOf(m_store), isEnglish);
}

QString RotationRunner::autoRotateRuleSummary(bool isEnglish) const
{
    return Rotation::autoRotateRuleSummary(rotationSettingsOf(m_store), isEnglish);
}

QString RotationRunner::nextAutoRotateSummary(bool isEnglish) const
{
    // Unlike the badge and the rule line, which need only the settings, this text also depends on
    // the anchor, the known wallpapers and the current time.
    return Rotation::nextAutoRotateSummary(context(), m_deps.clock.now(), m_deps.clock.timeZone(), isEnglish);
}
