#include "engine/desktop/WallpaperApplier.h"

#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "core/Settings.h"
#include "engine/desktop/ApplyRules.h"
#include "engine/desktop/DesktopEngine.h"
#include "engine/desktop/StageRules.h"
#include "engine/files/WallpaperFiles.h"
#include "engine/preview/DesktopPreview.h"
#include "services/AnalyticsService.h"

#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotimer.h>

#include <chrono>

using ApplyRules::ApplyPath;

WallpaperApplier::WallpaperApplier(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps)
{}

void WallpaperApplier::fail(const QiroError &error, bool silent)
{
    if (!silent)
        m_store.showToast(ApplyRules::failureMessage(AppLocalization::isEnglishCurrent(), error.description), true);
    m_store.setApplyingWallpaperID(std::nullopt);
}

// Steps, in this order:
//  1. return at once while another apply runs;
//  2. mark the wallpaper as being applied and let other main-thread work run;
//  3. note whether the file was cached, ensure it (a failure goes to 11);
//  4. count the cache; the language and titles of the message;
//  5. the display: a target turns "apply to all screens" off;
//  6. the picture of the path (the file, a still, or a dynamic picture) is
//     made; then, in the desktop queue's turn, set after claiming the
//     desktop (a failure goes to 11);
//  7. a running preview is asked to drop itself without restoring its saved
//     pictures (only now: a failed apply leaves the preview as it was);
//  8. 180 ms for the desktop to take a cached dynamic file (not silent);
//  9. the displays' assignments, then the active wallpaper, mode, locked
//     stage and stage shown; the status message unless silent; the rotation
//     anchor unless rotation itself applied;
// 10. the apply event; done. Steps 6-10 hold the turn, so nothing else
//     changes the desktop between setting the picture and recording it;

// 11. failure: "Apply failed: ..." unless silent; nothing recorded.
QCoro::Task<> WallpaperApplier::apply(WallpaperItem item, ApplyMode mode, std::optional<int> stageIndex, QString source,
                                      std::optional<DisplayTarget> targetScreen, bool silentToast)
{
    if (m_store.applyingWallpaperID())
        co_return;
    QPointer<WallpaperManager> alive(&m_store);
    m_store.setApplyingWallpaperID(item.id);
    auto yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await yielding;
    if (!alive)
        co_return;

    const bool wasCached = m_store.isValidWallpaperFile(m_store.localHEICURL(item), item.isImported());
    auto ensuring = m_store.ensureLocalHEIC(item);
    const Result<QString> heic = co_await ensuring;
    if (!alive)
        co_return;
    if (!heic) {
        fail(heic.error(), silentToast);
        co_return;
    }

    m_store.refreshCacheInventory();
    const bool english = AppLocalization::shared().isEnglish();
    const QString title = item.localizedTitle(english);

    std::optional<DisplayInfo> target;
    std::optional<QString> displayName;
    if (targetScreen) {
        target = m_store.screen(*targetScreen);
        if (!target) {
            fail(DesktopError::make(DesktopError::displayMissing, targetScreen->name), silentToast);
            co_return;
        }
        displayName = m_store.displayName(*target);
        if (m_store.applyToAllScreens())
            m_store.setApplyToAllScreens(false);
    }
    const QString scope = ApplyRules::displayScope(target.has_value(), m_store.applyToAllScreens());

    // The picture of the path.
    DesktopEngine &desktop = m_store.desktop();
    const StageRules::WallpaperKind kind = StageRules::kindOf(item);
    const ApplyPath path = ApplyRules::applyPath(kind, mode, m_store.engineMode());
    const std::optional<int> lockedStage =
        path == ApplyPath::lockedStage
            ? std::optional<int>(StageRules::lockedStage(stageIndex, item.heroIndex, item.stages.size()))
            : std::nullopt;
    const QList<DisplayInfo> displays = desktop.pictureTargets(target);
    const DesktopPlan plan = desktop.plan(item, *heic, mode, displays, lockedStage);
    auto making = desktop.imageFor(plan);
    const Result<DesktopImage> image = co_await making;
    if (!alive)
        co_return;
    if (!image) {
        fail(m_store.files().dropUndecodableFile(item, *heic, image.error()), silentToast);
        co_return;
    }
    if (plan.shownAs != StageRules::ShownAs::heicFile)
        m_store.refreshCacheInventory();

    auto turning = desktop.turn();
    const DesktopQueue::Turn step = co_await turning;
    if (!alive || !step.isHeld())
        co_return;
    auto setting = desktop.applyDesktopImage(*image, target);
    const std::optional<QiroError> notSet = co_await setting;
    if (!alive)
        co_return;
    if (notSet) {
        fail(*notSet, silentToast);
        co_return;
    }
    desktop.noteShown(displays, item.id,
                      plan.shownAs == StageRules::ShownAs::stageStill ? plan.stage : DesktopEngine::kNoStill);
    m_store.preview().dropForApply();

    if (ApplyRules::pausesBeforeRecording(path, wasCached, silentToast)) {
        auto pausing = pauseFor(m_deps.scheduler, ApplyRules::kSettlePauseMs, &m_store);
        co_await pausing;
        if (!alive)
            co_return;
    }

    // What the apply records goes to the settings file in one write.
    const Settings::Batch recording;
    m_store.recordAssignment(item.id, target);
    m_store.setActiveWallpaperID(item.id);
    m_store.setActiveApplyMode(ApplyRules::recordedMode(path));
    m_store.setLockedStageIndex(path == ApplyPath::staticPhoto ? std::optional<int>(0) : lockedStage);
    // The stage on show: the still's; for a file the desktop follows, the
    // stage of now (after the pause).
    int shownStage = plan.stage;
    if (plan.shownAs == StageRules::ShownAs::dynamicPicture)
        shownStage = desktop.currentStageIndex(item, m_deps.clock.now());
    m_store.setCurrentAppliedStageIndex(shownStage);

    if (!silentToast) {
        const QString label = ApplyRules::stageLabel(item.stages, shownStage, path, english);
        m_store.showToast(ApplyRules::statusMessage(path, english, displayName, title, item.title, label));
    }
    if (ApplyRules::restartsRotation(source) && m_store.autoRotateEnabled())
        m_store.setLastAutoRotateDate(m_deps.clock.now());

    m_deps.analytics.track(QStringLiteral("app_wallpaper_apply"),
                           {{QStringLiteral("wallpaper_id"), item.id},
                            {QStringLiteral("vol"), item.vol},
                            {QStringLiteral("mode"), ApplyRules::eventMode(mode)},
                            {QStringLiteral("engine"), ApplyRules::eventEngine(m_store.engineMode())},
                            {QStringLiteral("source"), source},
                            {QStringLiteral("was_cached"), wasCached ? QStringLiteral("1") : QStringLiteral("0")},
                            {QStringLiteral("display_scope"), scope},
                            {QStringLiteral("lang"),
                             AppLocalization::shared().isEnglish() ? QStringLiteral("en") : QStringLiteral("zh")}});
    m_store.setApplyingWallpaperID(std::nullopt);
}
