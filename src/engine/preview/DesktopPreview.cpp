#include "engine/preview/DesktopPreview.h"

#include "core/AppLocalization.h"
#include "engine/desktop/DesktopEngine.h"
#include "engine/desktop/StageRules.h"
#include "engine/files/WallpaperFiles.h"
#include "engine/preview/PreviewPanel.h"
#include "engine/preview/PreviewRules.h"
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
//  3. when this start begins a preview, each display's picture is saved
//     (before any picture of the preview is set);
//  4. the file, joining a running prefetch (a failure goes to 8);
//  5. the cache counted; stop silently when another action took over;
//  6. the picture, as an apply chooses it (a still of the stage under the
//     app-clock engine, made on a worker; a failure goes to 8);
//  7. set after claiming the desktop (a failure goes to 8); the wallpaper
//     and stage published again, the preview event, the next wallpaper
//     fetched ahead;
//  8. failure: see fail().
// "Switching" ends with the start unless another action owns it by then.
QCoro::Task<> DesktopPreview::startDesktopPreview(WallpaperItem item, std::optional<int> stageIndex,
                                                  QList<WallpaperItem> queue)
{
    const int stage = PreviewRules::startStage(stageIndex, item.heroIndex, item.stages.size());
    const std::optional<WallpaperItem> earlier = m_store.previewingItem();
    // The pictures to put back are those from before the preview: a start
    // within a running preview keeps them.
    const bool takesSnapshot = !earlier && m_store.savedDesktopURLs().isEmpty();

    m_store.setPreviewQueue(PreviewRules::startQueue(queue, m_store.previewQueue(), item.id, m_store.currentCatalog(),
                                                     m_store.importedWallpapers()));
    const QUuid token = QUuid::createUuid();
    m_store.setPreviewSessionToken(token);
    m_store.setPreviewingItem(item);
    m_store.setPreviewingStageIndex(stage);
    m_store.setIsSwitchingPreview(true);
    panel().show(m_store);

    QPointer<WallpaperManager> alive(&m_store);
    if (takesSnapshot) {
        auto reading = readDesktop();
        const QMap<quint32, QString> saved = co_await reading;
        if (!alive)
            co_return;
        // A start that took over meanwhile read the same pictures; an end,
        // a confirmation or an apply has dropped the preview.
        if (m_store.isPreviewing() && m_store.savedDesktopURLs().isEmpty())
            m_store.setSavedDesktopURLs(saved);
        if (!isCurrent(token))
            co_return;
    }

    auto ensuring = m_store.ensureLocalHEIC(item);
    const Result<QString> heic = co_await ensuring;
    if (!alive)
        co_return;
    if (!heic) {
        fail(token, heic.error(), earlier, false);
        co_return;
    }
    m_store.refreshCacheInventory();
    if (!isCurrent(token))
        co_return;

    DesktopEngine &desktop = m_store.desktop();
    const std::optional<int> still = PreviewRules::stillStage(StageRules::kindOf(item), m_store.engineMode(), stage);
    const DesktopPlan plan = desktop.plan(item, *heic, ApplyMode::dynamic, desktop.pictureTargets(std::nullopt), still);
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
        fail(token, m_store.files().dropUndecodableFile(item, *heic, image.error()), earlier, false);
        co_return;
    }

    auto setting = m_store.applyDesktopImage(*image, std::nullopt);
    const std::optional<QiroError> notSet = co_await setting;
    if (!alive)
        co_return;
    if (notSet) {
        fail(token, *notSet, earlier, true);
        co_return;
    }
    // An end, a confirmation or an apply that came meanwhile owns the
    // preview's state now (an end's restore follows this picture).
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
// one failed get their own back) and the panel closes; otherwise the
// earlier wallpaper counts as previewed again and the desktop is left as it
// is. Both show "Preview failed: ...".
void DesktopPreview::fail(const QUuid &token, const QiroError &error, const std::optional<WallpaperItem> &earlier,
                          bool desktopTouched)
{
    if (!isCurrent(token))
        return;
    if (!earlier) {
        const QMap<quint32, QString> saved = m_store.savedDesktopURLs();
        m_store.setPreviewingItem(std::nullopt);
        m_store.setPreviewQueue({});
        m_store.setSavedDesktopURLs({});
        panel().dismissAndRestoreMainWindow();
        if (desktopTouched && !saved.isEmpty())
            restore(saved); // runs on by itself; its outcome is not reported
    } else {
        m_store.setPreviewingItem(earlier);
    }
    m_store.setIsSwitchingPreview(false);
    m_store.showToast(PreviewRules::failureMessage(AppLocalization::isEnglishCurrent(), error.description));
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
QCoro::Task<bool> DesktopPreview::restore(QMap<quint32, QString> saved)
{
    const QList<PreviewRules::RestoreGroup> groups = PreviewRules::restoreGroups(m_deps.displays.displays(), saved);
    DesktopEngine &desktop = m_store.desktop();
    const std::optional<WallpaperItem> active = m_store.activeWallpaper();

    std::vector<QCoro::Task<std::optional<QiroError>>> settings;
    QList<DesktopPlan> dynamicPlans;
    QList<PreviewRules::RestoreGroup> dynamicGroups;
    for (const PreviewRules::RestoreGroup &group : groups) {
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
    bool everyOne = true;
    for (auto &setting : settings) {
        const std::optional<QiroError> error = co_await setting;
        everyOne = everyOne && !error;
    }
    for (qsizetype i = 0; i < dynamicPlans.size(); ++i) {
        if (!alive)
            co_return false;
        const PreviewRules::RestoreGroup &group = dynamicGroups.at(i);
        auto making = desktop.imageFor(dynamicPlans.at(i));
        const Result<DesktopImage> image = co_await making;
        if (!alive)
            co_return false;
        std::optional<QiroError> error;
        if (image && image->dynamic) {
            auto handing = m_deps.desktopPictures.setDynamicPicture(group.displays, *image->dynamic);
            error = co_await handing;
        } else {
            auto setting = m_deps.desktopPictures.setPicture(group.displays, group.file);
            error = co_await setting;
        }
        everyOne = everyOne && !error;
    }
    co_return everyOne;
}

// ---------------------------------------------------------------------------
// Ending and confirming

QCoro::Task<> DesktopPreview::endDesktopPreview(bool silent)
{
    // A start still under way drops its results.
    m_store.setPreviewSessionToken(QUuid::createUuid());
    m_store.setIsSwitchingPreview(false);
    if (m_store.savedDesktopURLs().isEmpty() && !m_store.isPreviewing())
        co_return;

    const QMap<quint32, QString> saved = m_store.savedDesktopURLs();
    m_store.setSavedDesktopURLs({});
    m_store.setPreviewingItem(std::nullopt);
    m_store.setPreviewQueue({});
    panel().dismissAndRestoreMainWindow();

    QPointer<WallpaperManager> alive(&m_store);
    auto restoring = restore(saved);
    const bool restored = co_await restoring;
    if (!alive || silent)
        co_return;
    m_store.showToast(PreviewRules::endMessage(!restored, AppLocalization::isEnglishCurrent()));
}

QCoro::Task<> DesktopPreview::confirmPreview(ApplyMode mode)
{
    const std::optional<WallpaperItem> previewed = m_store.previewingItem();
    if (!previewed)
        co_return;
    const int stage = m_store.previewingStageIndex();
    m_store.setPreviewSessionToken(QUuid::createUuid());
    m_store.setIsSwitchingPreview(false);
    // The previewed picture stays: nothing is put back.
    m_store.setSavedDesktopURLs({});
    m_store.setPreviewingItem(std::nullopt);
    m_store.setPreviewQueue({});

    const QString source = QStringLiteral("preview");
    const std::optional<int> lockedStage = mode == ApplyMode::lockedStage ? std::optional<int>(stage) : std::nullopt;
    auto applying = m_store.apply(*previewed, mode, lockedStage, source, std::nullopt, false);
    co_await applying;
}

void DesktopPreview::endBeforeQuit()
{
    if (m_store.savedDesktopURLs().isEmpty() && !m_store.isPreviewing())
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

void DesktopPreview::prefetchNextPreviewItem(const WallpaperItem &after)
{
    const QList<WallpaperItem> list = previewList();
    const std::optional<qsizetype> next = PreviewRules::nextIndex(list, after.id);
    if (!next)
        return;
    const WallpaperItem &item = list.at(*next);
    // Imports are never fetched, cached files not again, one fetch per id.
    if (item.isImported() || m_store.files().isPrefetching(item.id))
        return;
    const QString local = m_store.localHEICURL(item);
    if (local.isEmpty() || m_store.isValidWallpaperFile(local, false))
        return;
    prefetch(item); // runs on by itself
}

QCoro::Task<> DesktopPreview::prefetch(WallpaperItem item)
{
    // While it runs, ensuring this wallpaper's file waits for it.
    m_store.files().prefetchStarted(item.id);
    QPointer<WallpaperManager> alive(&m_store);
    auto fetching = m_store.files().fetchQuietly(item);
    const bool fetched = co_await fetching;
    if (!alive)
        co_return;
    if (fetched)
        m_store.refreshCacheInventory();
    m_store.files().prefetchFinished(item.id);
}
