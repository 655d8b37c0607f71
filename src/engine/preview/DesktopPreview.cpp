#include "engine/preview/DesktopPreview.h"

#include "core/AppLocalization.h"
#include "core/Logging.h"
#include "engine/desktop/DesktopEngine.h"
#include "engine/desktop/StageRules.h"
#include "engine/files/WallpaperFiles.h"
#include "engine/preview/PreviewPanel.h"
#include "engine/preview/PreviewRules.h"
#include "engine/preview/PreviewSnapshot.h"
#include "services/AnalyticsService.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// The panel of a store built without one (the command-line tool).
class NoPreviewPanel final : public PreviewPanel
{
public:
    void show(WallpaperManager &) override {}
    void dismissAndRestoreMainWindow() override {}
};

// A wait for the quit-time end: the loop to stop once it is done.
struct QuitWait
{
    bool finished = false;
    QPointer<QEventLoop> loop;
};

QCoro::Task<> finishQuitWait(QCoro::Task<> ending, std::shared_ptr<QuitWait> wait)
{
    co_await ending;
    wait->finished = true;
    if (wait->loop)
        wait->loop->quit();
}

} // namespace

DesktopPreview::DesktopPreview(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps)
{}

PreviewPanel &DesktopPreview::panel() const
{
    static NoPreviewPanel none;
    return m_deps.previewPanel ? *m_deps.previewPanel : none;
}

QList<WallpaperItem> DesktopPreview::previewList() const
{
    return PreviewRules::previewList(m_store.previewQueue(), m_store.currentCatalog(), m_store.importedWallpapers());
}

std::optional<QString> DesktopPreview::previewQueuePositionText() const
{
    const std::optional<WallpaperItem> previewed = m_store.previewingItem();
    if (!previewed)
        return std::nullopt;
    return PreviewRules::positionText(previewList(), previewed->id);
}

// ---------------------------------------------------------------------------
// Starting and stepping

// Steps, in this order:
//  1. the stage: asked, else the hero stage, within the stages;
//  2. the queue; a fresh session token; the earlier wallpaper noted; the
//     wallpaper, stage and "switching" published; the panel shown;
//  3. the file, joining a running prefetch (a failure goes to 7);
//  4. the cache counted; stop silently when another action took over;
//  5. the picture, as an apply chooses it (a still of the stage under the
//     app-clock engine, made on a worker; a failure goes to 7);
//  6. in the desktop queue's turn, unless another action took over: the
//     pictures of a preview cut short go back; when this preview has not
//     yet, each display's picture is saved (in memory and on disk); the
//     picture is set after claiming the desktop (a failure goes to 7); the
//     wallpaper and stage published again, the preview event, the next
//     wallpaper fetched and made ahead;
//  7. failure: see fail().
// "Switching" ends with the start unless another action owns it by then.
QCoro::Task<> DesktopPreview::startDesktopPreview(WallpaperItem item, std::optional<int> stageIndex,
                                                  QList<WallpaperItem> queue)
{
    const int stage = PreviewRules::startStage(stageIndex, item.heroIndex, item.stages.size());
    const std::optional<WallpaperItem> earlier = m_store.previewingItem();

    m_store.setPreviewQueue(PreviewRules::startQueue(queue, m_store.previewQueue(), item.id, m_store.currentCatalog(),
                                                     m_store.importedWallpapers()));
    const QUuid token = QUuid::createUuid();
    m_store.setPreviewSessionToken(token);
    m_store.setPreviewingItem(item);
    m_store.setPreviewingStageIndex(stage);
    m_store.setIsSwitchingPreview(true);
    panel().show(m_store);

    QPointer<WallpaperManager> alive(&m_store);
    auto ensuring = m_store.ensureLocalHEIC(item);
    const Result<QString> heic = co_await ensuring;
    if (!alive)
        co_return;
    if (!heic) {
        auto failing = fail(token, heic.error(), earlier, false);
        co_await failing;
        co_return;
    }
    m_store.refreshCacheInventory();
    if (!isCurrent(token))
        co_return;

    DesktopEngine &desktop = m_store.desktop();
    const std::optional<int> still = PreviewRules::stillStage(StageRules::kindOf(item), m_store.engineMode(), stage);
    const QList<DisplayInfo> targets = desktop.pictureTargets(std::nullopt);
    const DesktopPlan plan = desktop.plan(item, *heic, ApplyMode::dynamic, targets, still);
    auto making = desktop.imageFor(plan);
    const Result<DesktopImage> image = co_await making;
    if (!alive)
        co_return;
    if (plan.shownAs != StageRules::ShownAs::heicFile) {
        m_store.refreshCacheInventory();
        if (!isCurrent(token))
            co_return;
    }
    if (!image) {
        auto failing = fail(token, m_store.files().dropUndecodableFile(item, *heic, image.error()), earlier, false);
        co_await failing;
        co_return;
    }

    auto turning = desktop.turn();
    const DesktopQueue::Turn step = co_await turning;
    // An end, a confirmation, an apply or a newer start that came meanwhile
    // owns the preview's state now.
    if (!alive || !step.isHeld() || !isCurrent(token))
        co_return;
    auto recovering = recoverInTurn();
    co_await recovering;
    if (!alive || !isCurrent(token))
        co_return;
    // Another program applied a wallpaper since this preview began: its
    // picture stays, and the preview is over (as after an apply here).
    if (droppedElsewhere()) {
        dropForApply();
        co_return;
    }
    if (!m_snapshotTaken) {
        // The pictures to put back are those from before the preview: read
        // once, before its first picture, after any restore asked for
        // before this start.
        auto reading = readDesktop();
        const QMap<quint32, QString> saved = co_await reading;
        if (!alive || !isCurrent(token))
            co_return;
        m_store.setSavedDesktopURLs(saved);
        m_snapshotTaken = true;
        QString error;
        m_snapshotOnDisk = PreviewSnapshot::save(saved, &error);
        if (!m_snapshotOnDisk)
            qCWarning(lcEngine) << "the pictures from before the preview are kept in memory only:" << error;
    }

    auto setting = m_store.applyDesktopImage(*image, std::nullopt);
    const std::optional<QiroError> notSet = co_await setting;
    if (!alive)
        co_return;
    desktop.forgetShown(targets);
    if (notSet) {
        auto failing = fail(token, *notSet, earlier, true);
        co_await failing;
        co_return;
    }
    if (!isCurrent(token))
        co_return;
    m_store.setPreviewingItem(item);
    m_store.setPreviewingStageIndex(stage);
    m_store.setIsSwitchingPreview(false);
    m_deps.analytics.trackWallpaperPreview(item);
    prefetchNextPreviewItem(item);
}

// A start failed (its file, its still or setting it): nothing when another
// action took over. When it was the preview's first wallpaper the preview
// ends without a restore (displays that took the new picture before another
// one failed get their own back, in the turn the failing start holds) and
// the panel closes; otherwise the earlier wallpaper counts as previewed
// again and the desktop is left as it is. Both show "Preview failed: ...".
QCoro::Task<> DesktopPreview::fail(QUuid token, QiroError error, std::optional<WallpaperItem> earlier,
                                   bool desktopTouched)
{
    if (!isCurrent(token))
        co_return;
    m_store.setIsSwitchingPreview(false);
    m_store.showToast(PreviewRules::failureMessage(AppLocalization::isEnglishCurrent(), error.description), true);
    if (earlier) {
        m_store.setPreviewingItem(earlier);
        co_return;
    }
    const QMap<quint32, QString> saved = m_store.savedDesktopURLs();
    const bool dropped = droppedElsewhere();
    closeSession();
    m_store.setPreviewQueue({});
    panel().dismissAndRestoreMainWindow();
    if (desktopTouched && !dropped && !saved.isEmpty()) {
        auto restoring = restore(saved);
        co_await restoring; // its outcome is not reported
    }
    PreviewSnapshot::remove();
}

QCoro::Task<> DesktopPreview::stepDesktopPreview(int offset)
{
    const std::optional<WallpaperItem> previewed = m_store.previewingItem();
    if (m_store.isSwitchingPreview() || !previewed)
        co_return;
    const QList<WallpaperItem> list = previewList();
    const std::optional<qsizetype> target = PreviewRules::stepTarget(list, previewed->id, offset);
    if (!target)
        co_return;
    // No stage given: the wallpaper's hero stage.
    auto starting = startDesktopPreview(list.at(*target), std::nullopt, list);
    co_await starting;
}

// ---------------------------------------------------------------------------
// The displays' pictures

QCoro::Task<QMap<quint32, QString>> DesktopPreview::readDesktop()
{
    const QList<DisplayInfo> displays = m_deps.displays.displays();
    // Asked all at once: the desktop answers in order, before any picture
    // set after these questions.
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    reads.reserve(displays.size());
    for (const DisplayInfo &display : displays)
        reads.push_back(m_deps.desktopPictures.currentPicture(display));
    QMap<quint32, QString> saved;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        auto &reading = reads[i];
        const std::optional<QString> picture = co_await reading;
        // A later display of the same number overwrites the entry.
        if (picture)
            saved.insert(displays.at(qsizetype(i)).screenNumber, *picture);
    }
    co_return saved;
}

// Each saved picture goes back to its displays in one call, all of them
// asked for before this first waits. Where the active wallpaper was on show
// as a picture the desktop changes by itself (its file is what the desktop
// reports), it is handed over that way again rather than as a still.
// Displays whose picture was not known get Qiro's wallpaper for them.
QCoro::Task<PreviewRules::EndOutcome> DesktopPreview::restore(QMap<quint32, QString> saved)
{
    using PreviewRules::EndOutcome;
    const QList<DisplayInfo> displays = m_deps.displays.displays();
    const QList<PreviewRules::RestoreGroup> groups = PreviewRules::restoreGroups(displays, saved);
    DesktopEngine &desktop = m_store.desktop();
    const std::optional<WallpaperItem> active = m_store.activeWallpaper();
    desktop.forgetShown(displays);

    std::vector<QCoro::Task<std::optional<QiroError>>> settings;
    QList<DesktopPlan> dynamicPlans;
    QList<PreviewRules::RestoreGroup> dynamicGroups;
    QList<DisplayInfo> unknown = displays;
    for (const PreviewRules::RestoreGroup &group : groups) {
        unknown.removeIf([&group](const DisplayInfo &display) {
            return std::any_of(group.displays.begin(), group.displays.end(),
                               [&display](const DisplayInfo &d) { return d.connector == display.connector; });
        });
        if (active && group.file == m_store.localHEICURL(*active)) {
            const DesktopPlan plan = desktop.plan(*active, group.file, m_store.activeApplyMode(), group.displays,
                                                  m_store.lockedStageIndex());
            if (plan.shownAs == StageRules::ShownAs::dynamicPicture) {
                dynamicPlans.append(plan);
                dynamicGroups.append(group);
                continue;
            }
        }
        settings.push_back(m_deps.desktopPictures.setPicture(group.displays, group.file));
    }

    QPointer<WallpaperManager> alive(&m_store);
    EndOutcome outcome = EndOutcome::restored;
    for (auto &setting : settings) {
        const std::optional<QiroError> error = co_await setting;
        if (error)
            outcome = EndOutcome::failed;
    }
    for (qsizetype i = 0; i < dynamicPlans.size(); ++i) {
        if (!alive)
            co_return EndOutcome::failed;
        const PreviewRules::RestoreGroup &group = dynamicGroups.at(i);
        auto making = desktop.imageFor(dynamicPlans.at(i));
        const Result<DesktopImage> image = co_await making;
        if (!alive)
            co_return EndOutcome::failed;
        std::optional<QiroError> error;
        if (image && image->dynamic) {
            auto handing = m_deps.desktopPictures.setDynamicPicture(group.displays, *image->dynamic);
            error = co_await handing;
        } else {
            auto setting = m_deps.desktopPictures.setPicture(group.displays, group.file);
            error = co_await setting;
        }
        if (error)
            outcome = EndOutcome::failed;
    }
    if (!alive || unknown.isEmpty())
        co_return outcome;

    // The desktop could not say what these displays showed (a desktop that
    // cannot be read, before Qiro set anything in this session).
    auto putting = desktop.putBackExpected(unknown);
    const DesktopEngine::PutBack putBack = co_await putting;
    if (putBack.failed > 0)
        outcome = PreviewRules::worse(outcome, EndOutcome::failed);
    if (putBack.none > 0)
        outcome = PreviewRules::worse(outcome, EndOutcome::leftAsIs);
    if (putBack.set > 0)
        outcome = PreviewRules::worse(outcome, EndOutcome::activeBack);
    co_return outcome;
}

QCoro::Task<bool> DesktopPreview::recoverInTurn()
{
    const std::optional<QMap<quint32, QString>> leftOver = PreviewSnapshot::leftOver();
    if (!leftOver)
        co_return false;
    QPointer<WallpaperManager> alive(&m_store);
    auto restoring = restore(*leftOver);
    co_await restoring;
    if (!alive)
        co_return false;
    PreviewSnapshot::remove();
    m_store.showToast(PreviewRules::recoveredMessage(AppLocalization::isEnglishCurrent()));
    co_return true;
}

QCoro::Task<> DesktopPreview::recoverInterruptedPreview()
{
    if (!PreviewSnapshot::leftOver())
        co_return;
    QPointer<WallpaperManager> alive(&m_store);
    auto turning = m_store.desktop().turn();
    const DesktopQueue::Turn step = co_await turning;
    if (!alive || !step.isHeld())
        co_return;
    auto recovering = recoverInTurn();
    co_await recovering;
}

// ---------------------------------------------------------------------------
// Ending, confirming and giving way

void DesktopPreview::closeSession()
{
    m_store.setSavedDesktopURLs({});
    m_store.setPreviewingItem(std::nullopt);
    m_snapshotTaken = false;
    m_snapshotOnDisk = false;
}

bool DesktopPreview::droppedElsewhere() const
{
    return m_snapshotTaken && m_snapshotOnDisk && !PreviewSnapshot::isHeldHere();
}

QCoro::Task<> DesktopPreview::endDesktopPreview(bool silent)
{
    // A start still under way drops its results.
    m_store.setPreviewSessionToken(QUuid::createUuid());
    m_store.setIsSwitchingPreview(false);
    if (m_store.savedDesktopURLs().isEmpty() && !m_store.isPreviewing() && !m_snapshotTaken)
        co_return;

    const QMap<quint32, QString> saved = m_store.savedDesktopURLs();
    const bool touched = m_snapshotTaken;
    const bool onDisk = m_snapshotOnDisk;
    closeSession();
    m_store.setPreviewQueue({});
    panel().dismissAndRestoreMainWindow();

    auto restoring = restoreStep(saved, touched, onDisk, silent, m_restoreGeneration);
    co_await restoring;
}

QCoro::Task<> DesktopPreview::restoreStep(QMap<quint32, QString> saved, bool touched, bool onDisk, bool silent,
                                          quint64 generation)
{
    QPointer<WallpaperManager> alive(&m_store);
    auto turning = m_store.desktop().turn();
    const DesktopQueue::Turn step = co_await turning;
    if (!alive || !step.isHeld())
        co_return;
    // An apply whose picture was set after the end was asked for keeps it.
    if (generation != m_restoreGeneration)
        co_return;
    // So does one that another program set: it took the saved pictures'
    // file away (a preview started here since writes its own in a later turn).
    if (touched && onDisk && !PreviewSnapshot::isHeldHere())
        co_return;
    PreviewRules::EndOutcome outcome = PreviewRules::EndOutcome::restored;
    if (touched) {
        auto restoring = restore(saved);
        outcome = co_await restoring;
        if (!alive)
            co_return;
    }
    // The pictures went back (as far as they could): nothing is left to undo.
    // (A preview started since writes its own file only in a later turn.)
    PreviewSnapshot::remove();
    if (!silent)
        m_store.showToast(PreviewRules::endMessage(outcome, AppLocalization::isEnglishCurrent()),
                          outcome == PreviewRules::EndOutcome::failed);
}

QCoro::Task<> DesktopPreview::confirmPreview(ApplyMode mode)
{
    const std::optional<WallpaperItem> previewed = m_store.previewingItem();
    if (!previewed)
        co_return;
    // Another apply runs: the store would refuse the kept wallpaper's apply,
    // so the preview and its saved pictures stay as they are.
    if (m_store.applyingWallpaperID())
        co_return;
    const int stage = m_store.previewingStageIndex();
    m_store.setPreviewSessionToken(QUuid::createUuid());
    m_store.setIsSwitchingPreview(false);
    // The previewed picture stays: nothing is put back.
    closeSession();
    m_store.setPreviewQueue({});
    PreviewSnapshot::remove();

    const QString source = QStringLiteral("preview");
    const std::optional<int> lockedStage = mode == ApplyMode::lockedStage ? std::optional<int>(stage) : std::nullopt;
    auto applying = m_store.apply(*previewed, mode, lockedStage, source, std::nullopt, false);
    co_await applying;
}

void DesktopPreview::dropForApply()
{
    ++m_restoreGeneration;
    const bool running = m_store.isPreviewing() || !m_store.savedDesktopURLs().isEmpty() || m_store.isSwitchingPreview()
                         || m_snapshotTaken;
    if (running) {
        closeSession();
        // A start still under way must not put its picture over this one
        // when it arrives, nor keep the preview panel's steps locked.
        m_store.setPreviewSessionToken(QUuid::createUuid());
        m_store.setIsSwitchingPreview(false);
        // The preview is over: its list goes, and its panel with the keys
        // it takes, bringing the gallery back. (A confirmation cleared the
        // preview before its apply: its panel closes when the apply is done.)
        m_store.setPreviewQueue({});
        panel().dismissAndRestoreMainWindow();
    }
    // Every preview's saved pictures, also those of another program's.
    PreviewSnapshot::drop();
}

void DesktopPreview::importRemoved(const QString &id)
{
    const std::optional<WallpaperItem> previewed = m_store.previewingItem();
    if (previewed && previewed->id == id) {
        // The removal says what happened; the pictures go back in the end's
        // turn (it runs on by itself).
        endDesktopPreview(true);
        return;
    }
    QList<WallpaperItem> queue = m_store.previewQueue();
    if (queue.removeIf([&id](const WallpaperItem &item) { return item.id == id; }) > 0)
        m_store.setPreviewQueue(queue);
}

void DesktopPreview::endBeforeQuit()
{
    if (m_store.savedDesktopURLs().isEmpty() && !m_store.isPreviewing() && !m_snapshotTaken)
        return;
    QEventLoop loop;
    auto wait = std::make_shared<QuitWait>();
    wait->loop = &loop;
    auto ending = finishQuitWait(endDesktopPreview(true), wait);
    if (wait->finished)
        return;
    QTimer::singleShot(kQuitRestoreLimitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------------------
// Fetching ahead

// The next wallpaper of the list: its file (imports are never fetched,
// cached files not again, one fetch per id), then the picture a start would
// set, so that a step usually finds both ready.
void DesktopPreview::prefetchNextPreviewItem(const WallpaperItem &after)
{
    const QList<WallpaperItem> list = previewList();
    const std::optional<qsizetype> next = PreviewRules::nextIndex(list, after.id);
    if (!next)
        return;
    const WallpaperItem &item = list.at(*next);
    if (!item.isImported() && m_store.files().isPrefetching(item.id))
        return;
    const QString local = m_store.localHEICURL(item);
    if (local.isEmpty())
        return;
    const bool fetch = !item.isImported() && !m_store.isValidWallpaperFile(local, false);
    prepareAhead(item, fetch); // runs on by itself
}

QCoro::Task<> DesktopPreview::prepareAhead(WallpaperItem item, bool fetch)
{
    QPointer<WallpaperManager> alive(&m_store);
    if (fetch) {
        // While it runs, ensuring this wallpaper's file waits for it.
        m_store.files().prefetchStarted(item.id);
        auto fetching = m_store.files().fetchQuietly(item);
        const bool fetched = co_await fetching;
        if (!alive)
            co_return;
        if (fetched)
            m_store.refreshCacheInventory();
        m_store.files().prefetchFinished(item.id);
        if (!fetched)
            co_return;
    }
    const QString heic = m_store.localHEICURL(item);
    if (!m_store.isPreviewing() || !m_store.isValidWallpaperFile(heic, item.isImported()))
        co_return;
    // The still (or stills) a step to it would set, made on workers.
    DesktopEngine &desktop = m_store.desktop();
    const int stage = PreviewRules::startStage(std::nullopt, item.heroIndex, item.stages.size());
    const std::optional<int> still = PreviewRules::stillStage(StageRules::kindOf(item), m_store.engineMode(), stage);
    const DesktopPlan plan = desktop.plan(item, heic, ApplyMode::dynamic, desktop.pictureTargets(std::nullopt), still);
    if (plan.shownAs == StageRules::ShownAs::heicFile)
        co_return;
    auto making = desktop.imageFor(plan);
    co_await making;
    if (alive)
        m_store.refreshCacheInventory();
}
