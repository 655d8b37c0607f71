/*
 * Turns a wallpaper and a set of displays into a picture on the desktop and keeps it right over
 * time. A plan is decided first (whole file, one stage still or a dynamic picture), the image it
 * needs is then made on worker threads, and the picture is handed to the desktop back-end. The
 * clock check and the re-synchronisation both wait for a turn of the queue and then test the
 * store's state again, because it can change at each suspension. What was set is noted per
 * connector, which lets the clock skip displays that are already current. Coroutines that go on
 * after a wait first check that the store still exists.
 */
#include "engine/desktop/DesktopEngine.h"

#include "core/Clock.h"
#include "engine/desktop/DisplayRules.h"
#include "engine/desktop/StageFrames.h"
#include "engine/files/WallpaperFiles.h"
#include "platform/Appearance.h"
#include "services/WallpaperErrors.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

using StageRules::ShownAs;
using StageRules::WallpaperKind;

namespace {

// Anything but appearance maps to solar, so a static photo has to be ruled out first, as
// desktopFollows() does before it calls this.
DynamicDesktopPicture::Kind dynamicKind(WallpaperKind kind)
{
    return kind == WallpaperKind::appearance ? DynamicDesktopPicture::Kind::appearance
                                             : DynamicDesktopPicture::Kind::solar;
}

// An hour of the day in 0 <= hour < 24.
double dayHour(double hour)
{
    // NaN and infinity would pass through fmod as NaN, so they become midnight.
    if (!std::isfinite(hour))
        return 0;
    // fmod keeps the sign of its input, hence the second step: 25.5 gives 1.5 at once, while -1.5
    // stays -1.5 and becomes 22.5 by adding 24. An hour of 24 wraps to 0.
    const double wrapped = std::fmod(hour, 24.0);
    return wrapped < 0 ? wrapped + 24.0 : wrapped;
}

} // namespace

// The store is held by reference and the dependencies as the engine's own copy, so the engine must
// not outlive the store. This is why a QPointer to the store also tells a resumed coroutine
// whether its own members may still be touched.
DesktopEngine::DesktopEngine(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps), m_queue(DesktopQueue::defaultLockPath())
{}

// A caller keeps the returned turn in a local for as long as it changes the desktop, and tests
// isHeld() first, since waiting can also end without a held turn.
QCoro::Task<DesktopQueue::Turn> DesktopEngine::turn()
{
    return m_queue.turn();
}

void DesktopEngine::noteShown(const QList<DisplayInfo> &displays, const QString &itemID, int stage)
{
    // Notes are keyed by connector, and a new one replaces the old. The wallpaper assignments in
    // the store are keyed by displayName() instead, so the two keys must not be mixed.
    for (const DisplayInfo &display : displays)
        m_shown.insert(display.connector, Shown{itemID, stage});
}

void DesktopEngine::forgetShown(const QList<DisplayInfo> &displays)
{
    for (const DisplayInfo &display : displays)
        m_shown.remove(display.connector);
}

bool DesktopEngine::isNoted(const QList<DisplayInfo> &displays, const QString &itemID, int stage) const
{
    return std::all_of(displays.begin(), displays.end(), [&](const DisplayInfo &display) {
        // A display without a note compares as stage -2 (kNoStill is -1), which equals neither a
        // real stage nor kNoStill, so it counts as not noted. For an empty list the result is
        // true.
        return m_shown.value(display.connector, Shown{QString(), kNoStill - 1}) == Shown{itemID, stage};
    });
}

// ---------------------------------------------------------------------------
// Setting pictures

QList<DisplayInfo> DesktopEngine::pictureTargets(const std::optional<DisplayInfo> &target) const
{
    return DisplayRules::pictureTargets(target, m_store.applyToAllScreens(), m_deps.displays.displays(),
                                        m_deps.displays.mainDisplay());
}

QList<DisplayInfo> DesktopEngine::clockTargets() const
{
    const QList<DisplayInfo> all = m_deps.displays.displays();
    if (m_store.applyToAllScreens())
        return all;
    // A wallpaper applied to one display stays on that display: the main
    // display may show another one.
    QList<DisplayInfo> showing;
    const std::optional<QString> active = m_store.activeWallpaperID();
    for (const DisplayInfo &display : all) {
        // Without an active wallpaper nothing matches here, and the list stays empty for the
        // fallback below.
        if (active && m_store.screenAssignments().value(m_store.displayName(display)) == *active)
            showing.append(display);
    }
    // When no display has the active wallpaper assigned, the targets are those of an apply without
    // a target.
    return showing.isEmpty() ? pictureTargets(std::nullopt) : showing;
}

// Checks each file the back-end could open, not just the main one: a dynamic picture adds its
// source and all its stills. One file outside the three folders refuses the whole image, so a
// picture is not handed over in part.
std::optional<QiroError> DesktopEngine::refusedPicture(const DesktopImage &image) const
{
    QStringList files{image.file};
    if (image.dynamic) {
        files.append(image.dynamic->source);
        for (const DynamicDesktopPicture::Still &still : image.dynamic->stills)
            files.append(still.file);
    }
    // Downloads, stills and imported pictures: nothing else is ever handed
    // to a desktop program.
    const QStringList folders{m_store.wallpapersDir(), m_store.extractedDir(), m_store.importsDir()};
    for (const QString &file : std::as_const(files)) {
        const bool inside = std::any_of(folders.begin(), folders.end(), [&file](const QString &folder) {
            return DisplayRules::isInsideFolder(file, folder);
        });
        if (!inside)
            return WallpaperError::pictureOutsideFolders();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QiroError>> DesktopEngine::setOn(QList<DisplayInfo> displays, DesktopImage image)
{
    // No displays means success before the picture is even checked; callers can't read a missing
    // error as proof that something was set.
    if (displays.isEmpty())
        co_return std::nullopt;
    if (std::optional<QiroError> refused = refusedPicture(image))
        co_return refused;
    if (image.dynamic) {
        // A dynamic picture goes over whole, and image.file and image.frame are not used for it.
        // The file the displays report later is the picture's source, which imageFor() sets to the
        // same HEIC path.
        auto handing = m_deps.desktopPictures.setDynamicPicture(displays, *image.dynamic);
        std::optional<QiroError> error = co_await handing;
        co_return error;
    }
    auto setting = m_deps.desktopPictures.setPicture(displays, image.file, image.frame);
    std::optional<QiroError> error = co_await setting;
    co_return error;
}

QCoro::Task<std::optional<QiroError>> DesktopEngine::applyDesktopImage(DesktopImage image,
                                                                       std::optional<DisplayInfo> target)
{
    auto setting = claimAndSet(pictureTargets(target), image);
    std::optional<QiroError> error = co_await setting;
    co_return error;
}

// The claiming variant of setOn(), shared by an apply and the clock. Putting back expected
// pictures calls setOn() directly, so that a re-synchronisation does not take control of the
// desktop. The claim stays made even if the picture is then refused or fails.
QCoro::Task<std::optional<QiroError>> DesktopEngine::claimAndSet(QList<DisplayInfo> displays, DesktopImage image)
{
    // Claimed before anything else, also when no display is set.
    m_store.claimDesktopControl();
    auto setting = setOn(displays, image);
    std::optional<QiroError> error = co_await setting;
    co_return error;
}

// ---------------------------------------------------------------------------
// Stills and stages

QCoro::Task<Result<QString>> DesktopEngine::extractFrameAsync(QString heicPath, QString itemID, int stageIndex)
{
    auto extracting = StageFrames::extractFrameAsync(heicPath, m_store.extractedDir(), itemID, stageIndex);
    Result<QString> still = co_await extracting;
    co_return still;
}

int DesktopEngine::currentStageIndex(const WallpaperItem &item, const QDateTime &at) const
{
    // The moment is moved to the clock's zone before its time of day is taken: 22:00 UTC in a zone
    // two hours ahead counts as 00:00. The interface style is passed along for wallpapers whose
    // stage depends on light or dark.
    return StageRules::stageIndexFor(item, at.toTimeZone(m_deps.clock.timeZone()).time(),
                                     m_deps.appearance.interfaceStyle());
}

bool DesktopEngine::desktopFollows(const WallpaperItem &item, const QList<DisplayInfo> &displays) const
{
    const WallpaperKind kind = StageRules::kindOf(item);
    // A dynamic picture needs the stages (their hours, the light and the
    // dark one).
    if (kind == WallpaperKind::staticPhoto || item.stages.isEmpty() || displays.isEmpty())
        return false;
    return m_deps.desktopPictures.followsByItself(dynamicKind(kind), displays);
}

// Decides without making any file, so it can be called just to compare. The displays matter beyond
// being targets: whether the desktop follows by itself is asked for exactly this set, so the same
// wallpaper can get a different plan for one display than for all of them.
DesktopPlan DesktopEngine::plan(const WallpaperItem &item, const QString &heicPath, ApplyMode mode,
                                const QList<DisplayInfo> &displays, std::optional<int> stillStage) const
{
    DesktopPlan plan;
    plan.item = item;
    plan.heicPath = heicPath;
    plan.shownAs =
        StageRules::shownAs(StageRules::kindOf(item), mode, m_store.engineMode(), desktopFollows(item, displays));
    switch (plan.shownAs) {
    case ShownAs::heicFile:
        plan.stage = 0;
        plan.expectedFile = heicPath;
        break;
    case ShownAs::stageStill: {
        // A given stage wins over the clock, which is how a locked stage stays put: with
        // stillStage 2 the plan shows stage 2 at any hour.
        plan.stage = stillStage.value_or(currentStageIndex(item, m_deps.clock.now()));
        const QString name = StageRules::extractedFileName(item.id, plan.stage);
        // An item or stage that yields no file name leaves expectedFile empty. The
        // re-synchronisation takes that as nothing to compare with and leaves the displays alone.
        plan.expectedFile = name.isEmpty() ? QString() : QDir(m_store.extractedDir()).filePath(name);
        break;
    }
    case ShownAs::dynamicPicture:
        // The stage is only informative here, since the desktop picks the still itself. The
        // expected file is the HEIC because that is what the displays report for a dynamic
        // picture.
        plan.stage = currentStageIndex(item, m_deps.clock.now());
        plan.expectedFile = heicPath;
        break;
    }
    return plan;
}

// Takes the plan by value, so the item and path it reads after each wait belong to this coroutine.
// A failed still fails the whole image; there is no partly filled dynamic picture.
QCoro::Task<Result<DesktopImage>> DesktopEngine::imageFor(DesktopPlan plan)
{
    if (plan.shownAs == ShownAs::heicFile)
        co_return DesktopImage::ofFile(plan.heicPath);
    if (plan.shownAs == ShownAs::stageStill) {
        auto extracting = extractFrameAsync(plan.heicPath, plan.item.id, plan.stage);
        const Result<QString> still = co_await extracting;
        if (!still)
            co_return still.error();
        co_return DesktopImage::ofFile(*still);
    }

    // Every stage's still, each stage once, made side by side.
    const WallpaperKind kind = StageRules::kindOf(plan.item);
    QList<int> stages;
    if (kind == WallpaperKind::appearance) {
        // Appearance wallpapers use stage 0 as light and stage 1 as dark; further stages are not
        // made.
        stages = {0};
        if (plan.item.stages.size() >= 2)
            stages.append(1);
    } else {
        for (const WallpaperStage &stage : std::as_const(plan.item.stages)) {
            // Several hours may share one still. Stages with indexes 0, 1, 2, 1 start three jobs,
            // and the fourth entry reuses the still of index 1 when the picture is put together
            // below.
            if (!stages.contains(int(stage.index)))
                stages.append(int(stage.index));
        }
    }
    QList<QFuture<Result<QString>>> jobs;
    // All jobs are started before the first is awaited, so they can overlap. The arguments, the
    // folder included, are copied into each job, so a worker does not touch the store.
    for (const int stage : std::as_const(stages))
        jobs.append(QtConcurrent::run(&StageFrames::extractFrameSync, plan.heicPath, m_store.extractedDir(),
                                      plan.item.id, stage));
    QPointer<WallpaperManager> alive(&m_store);
    QHash<int, QString> stills;
    // Awaited in the order of the stages, so position i in jobs matches position i in stages
    // whichever job finishes first. An early return does not cancel the jobs still running:
    // dropping a QFuture leaves its work to finish.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        QFuture<Result<QString>> &job = jobs[i];
        const Result<QString> still = co_await job;
        if (!alive)
            co_return WallpaperError::make(WallpaperError::stillNotCreated);
        if (!still)
            co_return still.error();
        stills.insert(stages.at(i), *still);
    }

    DynamicDesktopPicture picture;
    picture.kind = dynamicKind(kind);
    picture.source = plan.heicPath;
    if (kind == WallpaperKind::appearance) {
        const QString light = stills.value(0);
        // With a single stage the light still serves as the dark one too, so the picture has two
        // entries either way. Order matters: light first, then dark.
        picture.stills = {{light, 0, 0}, {stills.value(1, light), 0, 0}};
    } else {
        // Goes over the item's stages again rather than the list without duplicates, so each stage
        // keeps its own hour even where stills are shared.
        for (const WallpaperStage &stage : std::as_const(plan.item.stages))
            picture.stills.append({stills.value(int(stage.index)), 0, dayHour(stage.hour)});
    }
    co_return DesktopImage{plan.heicPath, 0, picture};
}

// ---------------------------------------------------------------------------
// The app clock

QList<DesktopEngine::DisplayGroup> DesktopEngine::displayGroups() const
{
    QList<DisplayGroup> groups;
    const std::optional<WallpaperItem> active = m_store.activeWallpaper();
    const QList<DisplayInfo> activeDisplays = clockTargets();
    if (active && !activeDisplays.isEmpty())
        groups.append(DisplayGroup{*active, activeDisplays, true});
    if (m_store.applyToAllScreens())
        return groups;
    // Every other display keeps the wallpaper last applied to it.
    const QMap<QString, QString> assignments = m_store.screenAssignments();
    for (const DisplayInfo &display : m_deps.displays.displays()) {
        const bool taken = std::any_of(activeDisplays.begin(), activeDisplays.end(),
                                       [&display](const DisplayInfo &d) { return d.connector == display.connector; });
        // A display can be in the active group through the fallback in clockTargets() while its
        // own assignment names another wallpaper. It is skipped here so that it does not land in
        // two groups and get two pictures in turn.
        if (taken && active)
            continue;
        const QString id = assignments.value(m_store.displayName(display));
        if (id.isEmpty() || (active && id == active->id))
            continue;
        const auto same = std::find_if(groups.begin(), groups.end(),
                                       [&id](const DisplayGroup &group) { return group.item.id == id; });
        // The active wallpaper's id was filtered out above, so this can match only a group that is
        // not active.
        if (same != groups.end()) {
            same->displays.append(display);
            continue;
        }
        if (const std::optional<WallpaperItem> item = m_store.findKnownWallpaper(id))
            groups.append(DisplayGroup{*item, {display}, false});
    }
    return groups;
}

// Asked again after each long wait in keepCurrent(), since holding a turn does not freeze the
// store's state. The active group must still be the active wallpaper in the dynamic mode. For
// another group a single reassigned display drops the whole group; the next check builds new
// groups from the new assignments.
bool DesktopEngine::groupStillWanted(const DisplayGroup &group) const
{
    if (m_store.isPreviewing() || m_store.yieldedDesktopControl() || m_store.applyingWallpaperID())
        return false;
    if (group.active)
        return m_store.activeWallpaperID() == group.item.id && m_store.activeApplyMode() == ApplyMode::dynamic;
    const QMap<QString, QString> assignments = m_store.screenAssignments();
    return std::all_of(group.displays.begin(), group.displays.end(), [&](const DisplayInfo &display) {
        return assignments.value(m_store.displayName(display)) == group.item.id;
    });
}

QCoro::Task<bool> DesktopEngine::displaysShow(QList<DisplayInfo> displays, QString file, QString itemID, int stage)
{
    QPointer<WallpaperManager> alive(&m_store);
    for (const DisplayInfo &display : std::as_const(displays)) {
        auto reading = m_deps.desktopPictures.currentPicture(display);
        const std::optional<QString> current = co_await reading;
        // Returns at the first display that differs and notes nothing, as the group is set as a
        // whole anyway. False also stands for a store that is gone, so callers test their own
        // pointer as well.
        if (!alive || current != file)
            co_return false;
    }
    noteShown(displays, itemID, stage);
    co_return true;
}

QCoro::Task<> DesktopEngine::evaluateClockSwitchIfNeeded(bool force)
{
    // A check already under way sets the stage of now itself.
    if (m_clockRunning)
        co_return;
    if (m_store.isPreviewing() || m_store.yieldedDesktopControl())
        co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once.
    // On the early return below the flag is not cleared, because the engine is gone together with
    // its store.
    m_clockRunning = true;
    QPointer<WallpaperManager> alive(&m_store);
    // The groups are a snapshot for the whole check. Assignments that change meanwhile are caught
    // by groupStillWanted() before a picture is set.
    const QList<DisplayGroup> groups = displayGroups();
    for (const DisplayGroup &group : groups) {
        auto keeping = keepCurrent(group, force);
        co_await keeping;
        if (!alive)
            co_return;
    }
    m_clockRunning = false;
}

// Handles one group along one of two paths: hand over the dynamic picture once, or set the still
// of the stage of now. The group comes by value because the coroutine outlives the call that
// starts it; item refers into that copy and stays valid across the waits.
QCoro::Task<> DesktopEngine::keepCurrent(DisplayGroup group, bool force)
{
    const WallpaperItem &item = group.item;
    if (group.active && m_store.activeApplyMode() != ApplyMode::dynamic)
        co_return;
    const StageRules::WallpaperKind kind = StageRules::kindOf(item);
    if (kind == WallpaperKind::staticPhoto)
        co_return;
    // Only a valid local file is worked from; nothing is downloaded here.
    const QString heic = m_store.localHEICURL(item);
    if (!m_store.isValidWallpaperFile(heic, item.isImported()))
        co_return;
    const bool follows = desktopFollows(item, group.displays);
    QPointer<WallpaperManager> alive(&m_store);

    if (!StageRules::clockKeepsCurrent(kind, m_store.engineMode(), follows)) {
        // The desktop follows this wallpaper by itself on these displays:
        // it gets the dynamic picture once (displays that showed the
        // wallpaper's stills one by one share it again).
        if (!follows || isNoted(group.displays, item.id, kNoStill))
            co_return;
        // The turn is taken before the stills are made, unlike in the still path further down, so
        // the reading, the making and the setting belong to one step.
        auto turning = turn();
        DesktopQueue::Turn step = co_await turning;
        if (!alive || !step.isHeld() || !groupStillWanted(group))
            co_return;
        // If the displays report the HEIC already, for instance after a restart, displaysShow()
        // notes it and no stills are made.
        auto checking = displaysShow(group.displays, heic, item.id, kNoStill);
        const bool showing = co_await checking;
        if (!alive || showing)
            co_return;
        const DesktopPlan dynamic = plan(item, heic, ApplyMode::dynamic, group.displays, std::nullopt);
        auto making = imageFor(dynamic);
        const Result<DesktopImage> image = co_await making;
        // Making the stills can take long, so the group is checked a second time although the turn
        // was held throughout.
        if (!alive || !image || !groupStillWanted(group))
            co_return;
        m_store.refreshCacheInventory();
        auto setting = claimAndSet(group.displays, *image);
        co_await setting; // a failure is not retried in this run
        // Noted whether or not the setting worked. This note is what makes isNoted() end the next
        // check early, so a failing back-end is not called again at each check.
        if (alive)
            noteShown(group.displays, item.id, kNoStill);
        co_return;
    }

    const int stage = currentStageIndex(item, m_deps.clock.now());
    if (!force) {
        // For the active wallpaper a display without a note does not force a new picture; only a
        // note that says something else does. At stage 3, one display without a note and one noted
        // at stage 3 end the check, while one noted at stage 2 lets it go on. A group that is not
        // active needs a matching note on each display.
        if (group.active && m_store.currentAppliedStageIndex() == stage
            && std::none_of(group.displays.begin(), group.displays.end(), [this, &item, stage](const DisplayInfo &d) {
                   const auto noted = m_shown.constFind(d.connector);
                   return noted != m_shown.constEnd() && *noted != Shown{item.id, stage};
               }))
            co_return;
        if (!group.active && isNoted(group.displays, item.id, stage))
            co_return;
    }

    // Made on a worker: the interface never waits for a still.
    auto extracting = extractFrameAsync(heic, item.id, stage);
    const Result<QString> still = co_await extracting;
    if (!alive)
        co_return;
    if (!still) {
        // A damaged download leaves the cache (the next apply fetches it).
        m_store.files().dropUndecodableFile(item, heic, still.error());
        co_return;
    }
    m_store.refreshCacheInventory();
    // The still exists by now, so the queue is held only for the check and the setting, not for
    // the extraction.
    auto turning = turn();
    DesktopQueue::Turn step = co_await turning;
    // Meanwhile a preview, an apply or the sibling may have taken over.
    if (!alive || !step.isHeld() || !groupStillWanted(group))
        co_return;
    // The active group skips this reading, and so does a forced check: both set the picture again
    // even if the displays report the right file.
    if (!force && !group.active) {
        // Shown already (the first check of this run after a start).
        auto checking = displaysShow(group.displays, *still, item.id, stage);
        const bool showing = co_await checking;
        if (!alive || showing)
            co_return;
    }
    auto setting = claimAndSet(group.displays, DesktopImage::ofFile(*still));
    co_await setting; // a failure is not retried until the stage changes or a wake forces it
    if (!alive)
        co_return;
    // Like the note of the dynamic picture, this and the applied stage below are recorded after a
    // failure too, which keeps unforced checks quiet until the stage changes.
    noteShown(group.displays, item.id, stage);
    if (group.active)
        m_store.setCurrentAppliedStageIndex(stage);
}

// An appearance wallpaper on any one group is enough to start the check, which then covers all
// groups. It runs unforced, so groups already at their stage are left alone.
QCoro::Task<> DesktopEngine::evaluateAppearanceSwitchIfNeeded()
{
    const bool anyAppearance = std::ranges::any_of(displayGroups(), [](const DisplayGroup &group) {
        return StageRules::kindOf(group.item) == WallpaperKind::appearance;
    });
    if (!anyAppearance)
        co_return;
    auto checking = evaluateClockSwitchIfNeeded(false);
    co_await checking;
}

// ---------------------------------------------------------------------------
// The expected picture and the re-synchronisation

std::optional<DesktopPlan> DesktopEngine::resolvedPlan(const WallpaperItem &item,
                                                       const QList<DisplayInfo> &displays) const
{
    // Without a valid local file there is no plan. The re-synchronisation then leaves the display
    // as it is, and putBackExpected() counts it under none.
    const QString heic = m_store.localHEICURL(item);
    if (!m_store.isValidWallpaperFile(heic, item.isImported()))
        return std::nullopt;
    // The active wallpaper in the store's mode (a locked stage stays that
    // stage); a display's own other wallpaper as applied, dynamically.
    if (m_store.activeWallpaperID() != item.id)
        return plan(item, heic, ApplyMode::dynamic, displays, std::nullopt);
    return plan(item, heic, m_store.activeApplyMode(), displays, m_store.lockedStageIndex());
}

QCoro::Task<std::optional<QString>> DesktopEngine::resolvedDesktopURL(WallpaperItem item)
{
    const std::optional<DesktopPlan> resolved = resolvedPlan(item, pictureTargets(std::nullopt));
    if (!resolved)
        co_return std::nullopt;
    // Both other ways of showing report the HEIC, so its path is the answer and no still has to be
    // made, not even for a dynamic picture.
    if (resolved->shownAs != ShownAs::stageStill)
        co_return resolved->heicPath;
    QPointer<WallpaperManager> alive(&m_store);
    auto extracting = extractFrameAsync(resolved->heicPath, item.id, resolved->stage);
    const Result<QString> still = co_await extracting;
    if (!alive || !still)
        co_return std::nullopt;
    m_store.refreshCacheInventory();
    co_return *still;
}

// Goes through the clock's groups but keeps only the displays asked for, and plans for those
// alone. While the store lives and no display is passed twice, the three counts add up to the
// number of displays asked for; if the store goes away midway, the counts so far are returned.
QCoro::Task<DesktopEngine::PutBack> DesktopEngine::putBackExpected(QList<DisplayInfo> displays)
{
    PutBack outcome;
    QPointer<WallpaperManager> alive(&m_store);
    const QList<DisplayGroup> groups = displayGroups();
    QList<DisplayInfo> covered;
    for (const DisplayGroup &group : groups) {
        QList<DisplayInfo> targets;
        for (const DisplayInfo &display : std::as_const(group.displays)) {
            const bool wanted = std::any_of(displays.begin(), displays.end(), [&display](const DisplayInfo &d) {
                return d.connector == display.connector;
            });
            if (wanted)
                targets.append(display);
        }
        if (targets.isEmpty())
            continue;
        covered.append(targets);
        const std::optional<DesktopPlan> expected = resolvedPlan(group.item, targets);
        if (!expected) {
            outcome.none += int(targets.size());
            continue;
        }
        auto making = imageFor(*expected);
        const Result<DesktopImage> image = co_await making;
        if (!alive)
            co_return outcome;
        // A still that could not be made and a picture that could not be set are treated alike:
        // the whole group counts as failed, and the next group is still tried.
        std::optional<QiroError> error = image ? std::nullopt : std::optional<QiroError>(image.error());
        if (image) {
            auto setting = setOn(targets, *image);
            error = co_await setting;
            if (!alive)
                co_return outcome;
        }
        if (error) {
            outcome.failed += int(targets.size());
            continue;
        }
        outcome.set += int(targets.size());
        // Noted only after success here, unlike in the clock's path, so a failed display is not
        // taken for one that shows the wallpaper.
        noteShown(targets, group.item.id, expected->shownAs == ShownAs::stageStill ? expected->stage : kNoStill);
    }
    // Adds the displays that belong to no group. If three are asked for and the groups cover two,
    // one is added. Groups without a plan are in covered and were counted above, so they are not
    // counted twice.
    outcome.none += int(displays.size() - covered.size());
    co_return outcome;
}

bool DesktopEngine::resyncAllowed() const
{
    // An apply under way sets its own picture; a preview and the sibling
    // build are left alone.
    return !m_store.isPreviewing() && !m_store.yieldedDesktopControl() && !m_store.applyingWallpaperID();
}

// Calls made during a pass collapse into one more pass: three of them set the same flag and cause
// a single repeat. The repeat matters because the running pass may already have read a display
// that changed afterwards.
QCoro::Task<> DesktopEngine::syncActiveSpaceIfNeeded()
{
    if (m_syncRunning) {
        m_syncAgain = true;
        co_return;
    }
    m_syncRunning = true;
    QPointer<WallpaperManager> alive(&m_store);
    do {
        // Cleared before the pass, not after it, or a request that arrives during the pass would
        // be lost.
        m_syncAgain = false;
        auto pass = syncPass();
        co_await pass;
        if (!alive)
            co_return;
    } while (m_syncAgain);
    m_syncRunning = false;
}

QCoro::Task<> DesktopEngine::syncPass()
{
    // Spares the wait for a turn when the pass would do nothing. An apply under way is not tested
    // until the turn has come, as it may be over by then.
    if (m_store.isPreviewing() || m_store.yieldedDesktopControl())
        co_return;
    // Reading and putting back are one step: nothing is set in between.
    QPointer<WallpaperManager> alive(&m_store);
    auto turning = turn();
    DesktopQueue::Turn step = co_await turning;
    if (!alive || !step.isHeld() || !resyncAllowed())
        co_return;
    if (m_store.applyToAllScreens()) {
        auto pass = syncAllDisplays();
        co_await pass;
    } else {
        auto pass = syncEachDisplay();
        co_await pass;
    }
}

// First reads what all displays report, then sets only what differs. It compares with the
// desktop's own answer rather than with the notes in m_shown, so a picture changed from outside is
// noticed.
QCoro::Task<> DesktopEngine::syncAllDisplays()
{
    const std::optional<WallpaperItem> item = m_store.activeWallpaper();
    if (!item)
        co_return;
    const QList<DisplayInfo> displays = m_deps.displays.displays();
    const std::optional<DesktopPlan> expected = resolvedPlan(*item, displays);
    if (!expected || expected->expectedFile.isEmpty())
        co_return;

    QPointer<WallpaperManager> alive(&m_store);
    QList<DisplayInfo> ours;  // displays that do not show the sibling's picture
    QList<DisplayInfo> stale; // ... and show another picture than expected
    for (const DisplayInfo &display : displays) {
        auto reading = m_deps.desktopPictures.currentPicture(display);
        const std::optional<QString> current = co_await reading;
        if (!alive)
            co_return;
        // The sibling's displays are in neither list, so they are not written to even when a
        // dynamic picture goes to all the others.
        if (m_store.isManagedBySiblingInstance(current))
            continue;
        ours.append(display);
        if (current != expected->expectedFile)
            stale.append(display);
    }
    if (stale.isEmpty() || !resyncAllowed())
        co_return;

    // A dynamic picture goes to all our displays at once where the desktop
    // follows it there; else the stale displays get the still of now.
    DesktopPlan chosen = *expected;
    QList<DisplayInfo> targets = stale;
    if (chosen.shownAs == ShownAs::dynamicPicture) {
        // The plan was made for all displays, but those of the sibling have dropped out since. If
        // the desktop follows on the remaining ones, they all get the picture, including those
        // already right; otherwise a new plan is made for the stale ones alone.
        if (desktopFollows(*item, ours))
            targets = ours;
        else
            chosen = plan(*item, expected->heicPath, m_store.activeApplyMode(), stale, m_store.lockedStageIndex());
    }
    auto making = imageFor(chosen);
    const Result<DesktopImage> image = co_await making;
    if (!alive || !image)
        co_return;
    // A picture shown as its own file makes no still, so the cache has not changed in that case.
    if (chosen.shownAs != ShownAs::heicFile)
        m_store.refreshCacheInventory();
    const int noted = chosen.shownAs == ShownAs::stageStill ? chosen.stage : kNoStill;
    if (chosen.shownAs == ShownAs::dynamicPicture) {
        if (!resyncAllowed())
            co_return;
        auto setting = setOn(targets, *image);
        co_await setting;
        if (alive)
            noteShown(targets, item->id, noted);
        co_return;
    }
    // The permission is asked for again before each display, so a preview or an apply that starts
    // midway stops the rest.
    for (const DisplayInfo &display : std::as_const(targets)) {
        if (!alive || !resyncAllowed())
            co_return;
        // One display at a time: a failure is dropped and the next follows.
        auto setting = setOn({display}, *image);
        co_await setting;
        if (alive)
            noteShown({display}, item->id, noted);
    }
}

// Each display is planned, read and set by itself, with a list of one. Whether the desktop follows
// by itself is therefore asked for that display alone. A display without a known wallpaper, a
// valid file or a usable still is skipped and the next one is tried.
QCoro::Task<> DesktopEngine::syncEachDisplay()
{
    // Run before the assignments and the display list are read below.
    m_store.refreshConnectedScreens();
    QPointer<WallpaperManager> alive(&m_store);
    const QList<DisplayInfo> displays = m_deps.displays.displays();
    for (const DisplayInfo &display : displays) {
        if (!alive || !resyncAllowed())
            co_return;
        const QString id = m_store.screenAssignments().value(m_store.displayName(display));
        const std::optional<WallpaperItem> item = id.isEmpty() ? std::nullopt : m_store.findKnownWallpaper(id);
        if (!item)
            continue;
        const std::optional<DesktopPlan> expected = resolvedPlan(*item, {display});
        if (!expected || expected->expectedFile.isEmpty())
            continue;
        auto reading = m_deps.desktopPictures.currentPicture(display);
        const std::optional<QString> current = co_await reading;
        if (!alive)
            co_return;
        if (m_store.isManagedBySiblingInstance(current) || current == expected->expectedFile)
            continue;
        auto making = imageFor(*expected);
        const Result<DesktopImage> image = co_await making;
        if (!alive)
            co_return;
        if (!image)
            continue;
        if (expected->shownAs != ShownAs::heicFile)
            m_store.refreshCacheInventory();
        // Reading the display and making the image both suspend, so the check at the top of the
        // loop is no longer enough here.
        if (!resyncAllowed())
            co_return;
        auto setting = setOn({display}, *image);
        co_await setting;
        if (alive)
            noteShown({display}, item->id, expected->shownAs == ShownAs::stageStill ? expected->stage : kNoStill);
    }
}
