/*
 * Turns picture files chosen by the user into wallpaper records with their own folders, and undoes
 * that again. The panel's choice goes to one batch import, which takes the files in turn: open,
 * claim a folder, then copy and render previews on workers. The finished records are published in
 * the store first and then written to the shared index, and a failed write rolls the store back.
 * Removal goes the other way: the index is changed first, then the store's lists, then the folder.
 * The store can disappear during a wait, so the coroutines check it before they touch it again.
 */
#include "engine/imports/LocalImporter.h"

#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "core/Settings.h"
#include "engine/imports/ImportFolders.h"
#include "engine/imports/ImportRules.h"
#include "engine/imports/ImportsIndex.h"
#include "engine/preview/DesktopPreview.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"
#include "platform/ImportPanel.h"
#include "services/AnalyticsService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// One frame to decode and the pictures made from it.
struct FrameJob
{
    int frame = 0;
    bool thumbnail = false; // thumb.jpg
    // Positions in the stage list, not frame numbers; several stages may share one frame.
    QList<int> stages;      // stage_<m>.jpg for each m
};

// What one job managed to write. A failed picture is reported as false rather than stopping the
// import.
struct FrameOutcome
{
    bool thumbnailWritten = false;
    QList<std::pair<int, bool>> stagesWritten;
};

// QFile::copy does not overwrite, so a file already at the target makes this false and the import
// fails.
bool copyFile(const QString &from, const QString &to)
{
    return QFile::copy(from, to);
}

// Counts as written only when the encoder succeeds and a regular file is then found at the path.
// The reason for a failure goes to the debug log; the caller just records false.
bool writePreview(const QImage &image, const QString &path, int quality)
{
    QString error;
    if (writeJpeg(image, path, quality, &error) && QFileInfo(path).isFile())
        return true;
    qCDebug(lcEngine) << "cannot write an import preview:" << error;
    return false;
}

// Runs on a worker: decodes the frame once (its own decoder), scaled to the
// preview size, and writes every picture made from it.
FrameOutcome renderFrame(const ImageSource &source, const QString &folder, const FrameJob &job)
{
    FrameOutcome outcome;
    const Result<QImage> image = source.thumbnail(job.frame, ImportRules::previewMaxSide);
    if (!image) {
        qCDebug(lcEngine) << "cannot decode frame" << job.frame << "of an import:" << image.error().description;
        // Each stage of the job still gets an entry, so a frame that does not decode marks all of
        // its stages as not written, and the thumbnail flag keeps its false.
        for (int m : job.stages)
            outcome.stagesWritten.append({m, false});
        return outcome;
    }
    if (job.thumbnail)
        outcome.thumbnailWritten =
            writePreview(*image, folder + QStringLiteral("/thumb.jpg"), ImportRules::thumbnailQuality);
    for (int m : job.stages) {
        // The number in the name is the stage's position: with stage frames 0, 3 and 7, frame 7
        // becomes stage_2.jpg.
        const QString path = folder + QStringLiteral("/stage_%1.jpg").arg(m);
        outcome.stagesWritten.append({m, writePreview(*image, path, ImportRules::stageQuality)});
    }
    return outcome;
}

// The frames to decode: frame 0 for the thumbnail (and stage 0), then the
// other stage frames, each frame once.
QList<FrameJob> frameJobs(const QList<int> &stageFrames)
{
    // The frame 0 job exists even with no stages, since every import needs a thumbnail. Stage
    // frames 0, 4, 4 give two jobs: frame 0 with the thumbnail and stage 0, and frame 4 with
    // stages 1 and 2.
    QList<FrameJob> jobs{FrameJob{0, true, {}}};
    for (int m = 0; m < stageFrames.size(); ++m) {
        const int frame = stageFrames[m];
        auto it = std::find_if(jobs.begin(), jobs.end(), [frame](const FrameJob &job) { return job.frame == frame; });
        if (it == jobs.end())
            jobs.append(FrameJob{frame, false, {m}});
        else
            it->stages.append(m);
    }
    return jobs;
}

} // namespace

// One file made into an import: its record, and the hold on its folder until
// the record is in the index.
struct LocalImporter::Imported
{
    WallpaperItem record;
    // The claim itself can only be moved; sharing it lets this struct and the batch's list be
    // copied while the folder stays held until the last holder lets go.
    std::shared_ptr<ImportFolderClaim> claim;
};

// Keeps references only, so none of these objects is owned here.
LocalImporter::LocalImporter(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_panel(deps.importPanel), m_analytics(deps.analytics), m_clock(deps.clock)
{}

QCoro::Task<QList<WallpaperItem>> LocalImporter::openImportPanel(bool autoAddToCustomRotate)
{
    ImportPanel::Request request;
    request.title = localized(QStringLiteral("导入本地壁纸图片"), QStringLiteral("Import Local Wallpaper Images"));
    request.message = localized(
        QStringLiteral("支持 JPG、PNG、WebP、HEIC 静态图片及多帧动态 .heic 壁纸（可一次多选）"),
        QStringLiteral(
            "Supports JPG, PNG, WebP, HEIC images and multi-frame dynamic .heic wallpapers (multi-select supported)"));
    request.prompt = localized(QStringLiteral("导入"), QStringLiteral("Import"));
    request.mimeTypes = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"),  QStringLiteral("image/heic"),
                         QStringLiteral("image/webp"), QStringLiteral("image/tiff"), QStringLiteral("image/bmp"),
                         QStringLiteral("image/*")};

    QPointer<WallpaperManager> alive(&m_store);
    const QList<QUrl> chosen = m_panel.chooseFiles(request);
    // A cancelled panel and a store that went away while the panel was open end the same way,
    // before anything is touched.
    if (!alive || chosen.isEmpty())
        co_return QList<WallpaperItem>();
    co_return co_await importLocalImages(chosen, autoAddToCustomRotate);
}

// The URLs are taken by value because the coroutine goes on using them after its first wait, when
// the caller's list may be gone.
QCoro::Task<QList<WallpaperItem>> LocalImporter::importLocalImages(QList<QUrl> urls, bool autoAddToCustomRotate)
{
    QPointer<WallpaperManager> alive(&m_store);
    QList<WallpaperItem> records;
    // Each new folder stays claimed until its record is in the index.
    QList<std::shared_ptr<ImportFolderClaim>> claims;
    for (const QUrl &url : urls) {
        std::optional<Imported> imported = co_await copyAndRegisterLocalImage(url);
        // Returning here drops the claims of the files already done. Their folders have no record
        // in the index, so a later load can remove them as left-overs.
        if (!alive)
            co_return QList<WallpaperItem>();
        if (imported) {
            records.append(imported->record);
            claims.append(imported->claim);
        }
    }

    if (records.isEmpty()) {
        m_store.showToast(
            localized(QStringLiteral("未识别到有效的图片文件"), QStringLiteral("No valid image files found")), true);
        co_return records;
    }

    const Settings::Batch saving; // the album's assignments: one settings write
    // Both copies are taken after the last wait of the import. Nothing below waits, so putting
    // them back after a failed write cannot undo a change made while the pictures were being
    // decoded.
    const QList<WallpaperItem> before = m_store.importedWallpapers();
    const QSet<QString> albumBefore = m_store.customRotateIDs();
    m_store.setImportedWallpapers(records + before);
    if (autoAddToCustomRotate) {
        // One assignment per id, each persisted by the album's handler.
        for (const WallpaperItem &record : records) {
            QSet<QString> album = m_store.customRotateIDs();
            album.insert(record.id);
            m_store.setCustomRotateIDs(album);
        }
    }
    // The records go in front of the index as it is now, which may hold
    // another program's imports made since this one read it.
    const Result<QList<WallpaperItem>> saved = index().update(
        [&records](QList<WallpaperItem> current) {
        // An id that the index already holds is taken out first, so that it is not listed twice.
        current.removeIf([&records](const WallpaperItem &old) {
            return std::any_of(records.begin(), records.end(),
                               [&old](const WallpaperItem &r) { return r.id == old.id; });
        });
        // The new records keep the order in which the files were chosen: importing A and B into an
        // index holding C gives A, B, C.
        return records + current;
        },
        m_clock.now());
    if (!saved) {
        // Nothing stays that the index does not name.
        m_store.setImportedWallpapers(before);
        if (autoAddToCustomRotate)
            m_store.setCustomRotateIDs(albumBefore);
        // The claims are still held while the folders are deleted; they end when this function
        // returns.
        for (const WallpaperItem &record : std::as_const(records))
            ImportFolders::removeImportFolder(m_store.importsDir(), record.id);
        m_store.showToast(localized(QStringLiteral("导入失败："), QStringLiteral("Import failed: "))
                              + saved.error().description,
                          true);
        co_return QList<WallpaperItem>();
    }
    // The index names the folders from here on, so they no longer need a claim to be kept.
    claims.clear();
    // The lists differ when another program changed the index meanwhile. With A imported, B known
    // here and X added elsewhere, the store holds A, B but the index A, X, B, and the index wins.
    // When they are equal, a second assignment is spared.
    if (*saved != m_store.importedWallpapers())
        m_store.setImportedWallpapers(*saved);
    m_store.refreshCacheInventory();

    const auto dynamicCount =
        std::count_if(records.begin(), records.end(), [](const WallpaperItem &r) { return r.stageCount >= 2; });
    m_analytics.track(
        QStringLiteral("app_local_import"),
        {{QStringLiteral("count"), int(records.size())},
         {QStringLiteral("dynamic_count"), int(dynamicCount)},
         {QStringLiteral("lang"), AppLocalization::isEnglishCurrent() ? QStringLiteral("en") : QStringLiteral("zh")}});

    // The list is not empty here, so first() is valid and the other branch means two or more.
    if (records.size() == 1)
        m_store.showToast(localized(QStringLiteral("已导入本地壁纸：") + records.first().title,
                                    QStringLiteral("Imported: ") + records.first().title));
    else
        m_store.showToast(localized(QStringLiteral("已导入 %1 张本地壁纸").arg(records.size()),
                                    QStringLiteral("Imported %1 local wallpapers").arg(records.size())));
    co_return records;
}

// Gives no value when the file is skipped: not local, not a picture, no folder to be had, a failed
// copy, or the store gone. It does not touch the store's list or the index; the caller publishes
// the whole batch at once.
QCoro::Task<std::optional<LocalImporter::Imported>> LocalImporter::copyAndRegisterLocalImage(QUrl url)
{
    const QString importsDir = m_store.importsDir();
    // An empty imports folder path means there is nowhere to copy to, and a remote URL has no path
    // to open.
    if (!url.isLocalFile() || importsDir.isEmpty())
        co_return std::nullopt;
    const QString path = url.toLocalFile();
    QPointer<WallpaperManager> alive(&m_store);

    // Opening reads the file's structure: a worker's job. (Futures are named
    // before they are awaited: g++ 12 gets the lifetime of temporaries inside
    // an awaited expression wrong, and a lambda's captures were freed early.)
    QFuture<Result<ImageSource>> opening = QtConcurrent::run(&ImageSource::open, path);
    const Result<ImageSource> opened = co_await opening;
    if (!alive)
        co_return std::nullopt;
    if (!opened) {
        qCDebug(lcEngine) << "not imported, not a picture:" << opened.error().description;
        co_return std::nullopt;
    }
    const ImageSource source = *opened;

    const QString fileName = QFileInfo(path).fileName();
    ImportRules::ImportFacts facts;
    facts.title = ImportRules::importTitle(fileName, AppLocalization::isEnglishCurrent());
    facts.extension = ImportRules::storedExtension(fileName);
    facts.pixelSize = source.frameSize(0);
    facts.frameCount = source.frameCount();

    // A copy of the list, used to refuse candidate ids that an import in the store already has.
    const QList<WallpaperItem> known = m_store.importedWallpapers();
    auto made = index().createClaimedFolder(
        [&known](const QString &candidate) {
        return std::any_of(known.begin(), known.end(), [&](const WallpaperItem &w) { return w.id == candidate; });
        },
        ImportRules::newImportID);
    if (!made) {
        qCWarning(lcEngine) << "cannot make a folder for an import in" << importsDir;
        co_return std::nullopt;
    }
    // Held from before the first file is written. On the failure path below it is let go only
    // after the folder has been deleted.
    const auto claim = std::make_shared<ImportFolderClaim>(std::move(made->second));
    facts.id = made->first;
    facts.folder = QDir(importsDir).filePath(facts.id);
    // The copy's name comes from the import rules and the extension, not from the name of the
    // chosen file.
    const QString copy = facts.folder + u'/' + ImportRules::originalFileName(facts.extension);

    // The copy and every frame this import needs run at once: each frame is
    // decoded from the chosen file by its own decoder, frame 0 once for the
    // thumbnail and stage 0.
    const bool dynamic = ImportRules::isDynamic(facts.frameCount, facts.extension);
    // A picture that is not dynamic gets no stages, which leaves one job: frame 0 for the
    // thumbnail.
    const QList<int> stageFrames = dynamic ? ImportRules::stageFrames(facts.frameCount) : QList<int>();
    QList<QFuture<FrameOutcome>> rendering;
    // QtConcurrent::run copies its arguments, so the workers do not depend on the loop's job or on
    // this function's locals.
    for (const FrameJob &job : frameJobs(stageFrames))
        rendering.append(QtConcurrent::run(renderFrame, source, facts.folder, job));
    QFuture<bool> copying = QtConcurrent::run(copyFile, path, copy);

    // Everything is already running, so the order of waiting costs no time. Every future is
    // awaited even when the copy failed: a worker still writing could otherwise put a file into
    // the folder while it is being removed.
    const bool copied = co_await copying;
    // One entry per stage, false at first, so that the stage numbers in the outcomes are valid
    // positions here.
    facts.stagesWritten = QList<bool>(stageFrames.size(), false);
    for (QFuture<FrameOutcome> &future : rendering) {
        const FrameOutcome outcome = co_await future;
        // Only the frame 0 job makes a thumbnail; the others report false and must not overwrite
        // its success.
        facts.thumbnailWritten = facts.thumbnailWritten || outcome.thumbnailWritten;
        for (const auto &[stage, written] : outcome.stagesWritten)
            facts.stagesWritten[stage] = written;
    }
    // Only a failed copy spoils the import. Missing previews are passed on as facts for the
    // record.
    if (!alive || !copied) {
        if (alive)
            qCWarning(lcEngine) << "cannot copy an imported picture into" << facts.folder;
        QDir(facts.folder).removeRecursively();
        co_return std::nullopt;
    }
    // Measured on the finished copy, which is the file that the record names.
    facts.fileSizeBytes = QFileInfo(copy).size();
    co_return Imported{ImportRules::importRecord(facts), claim};
}

// Made anew for each use from the store's current path; no index contents are kept between calls.
ImportsIndex LocalImporter::index() const
{
    return ImportsIndex(m_store.importsIndexURL());
}

void LocalImporter::loadImportedWallpapers()
{
    // A load that succeeds must not leave the message of an earlier one behind.
    m_indexProblem.reset();
    if (m_store.importsIndexURL().isEmpty()) {
        m_store.setImportedWallpapers({});
        return;
    }
    const ImportsIndex::Loaded loaded = index().load(
        [this](const WallpaperItem &record) {
        // The id and file name rules come first, so the disk is asked only about paths inside an
        // import's folder.
        const std::optional<QString> picture = recordedPicturePath(record);
        return picture && QFileInfo(*picture).isFile();
        },
        m_clock.now());
    m_store.setImportedWallpapers(loaded.records);
    if (loaded.problem) {
        m_indexProblem = loaded.problem->description;
        m_store.showToast(*m_indexProblem, true);
    }
}

void LocalImporter::removeImportedWallpaper(const WallpaperItem &item)
{
    if (!item.isImported())
        return;
    const QString id = item.id;
    const QList<WallpaperItem> imports = m_store.importedWallpapers();
    // Being marked as an import is not enough: an item whose id is not in the store's list changes
    // nothing.
    if (std::none_of(imports.begin(), imports.end(), [&id](const WallpaperItem &w) { return w.id == id; }))
        return;

    // The record leaves the index first: a folder without a record is a
    // left-over that a later start removes; a record without its folder
    // would name a picture that is gone.
    const Result<QList<WallpaperItem>> saved = index().update(
        [&id](QList<WallpaperItem> current) {
        // If another program has already removed the id, the list comes back unchanged. That still
        // counts as success, so the lists of this store are cleaned up all the same.
        current.removeIf([&id](const WallpaperItem &w) { return w.id == id; });
        return current;
        },
        m_clock.now());
    if (!saved) {
        m_store.showToast(localized(QStringLiteral("移除失败："), QStringLiteral("Removal failed: "))
                              + saved.error().description,
                          true);
        return;
    }
    // A preview showing it ends before its folder goes (below).
    m_store.preview().importRemoved(id);

    // Every list the id leaves: one settings write.
    const Settings::Batch removing;
    // Takes the whole list as the index now has it, including changes other programs made, instead
    // of removing one entry here.
    m_store.setImportedWallpapers(*saved);

    QSet<QString> favorites = m_store.favoriteIDs();
    favorites.remove(id);
    m_store.setFavoriteIDs(favorites);
    QSet<QString> album = m_store.customRotateIDs();
    album.remove(id);
    m_store.setCustomRotateIDs(album);

    // One assignment per planned weekday, each persisted.
    for (const RotationWeekday day : m_store.weekdayAssignments().keys()) {
        // The days come from a list of keys taken before the loop, so shrinking the plan does not
        // disturb it, and the plan is read again to build on the previous pass. Removing A from
        // Monday A, Wednesday B, Friday A makes two assignments and leaves Wednesday B.
        QMap<RotationWeekday, QString> plan = m_store.weekdayAssignments();
        if (plan.value(day) != id)
            continue;
        plan.remove(day);
        m_store.setWeekdayAssignments(plan);
    }

    QStringList history = m_store.recentRotatedIDs();
    history.removeAll(id);
    m_store.setRecentRotatedIDs(history);

    if (m_store.activeWallpaperID() == id)
        m_store.setActiveWallpaperID(std::nullopt);

    ImportFolders::removeImportFolder(m_store.importsDir(), id);
    m_store.refreshCacheInventory();

    m_store.showToast(localized(QStringLiteral("已移除本地壁纸：") + item.title,
                                QStringLiteral("Removed local wallpaper: ") + item.title));
}

// Looks at the strings only, not at the disk. A caller that needs the file to exist has to check
// that itself, as the load does.
std::optional<QString> LocalImporter::recordedPicturePath(const WallpaperItem &record) const
{
    if (!record.isImported() || !ImportRules::isImportID(record.id)
        || !ImportRules::isImportFileName(record.heicFileName) || m_store.importsDir().isEmpty())
        return std::nullopt;
    return QDir(m_store.importsDir()).filePath(record.id + u'/' + record.heicFileName);
}

// The path is built from the store's own record, never from the item passed in. The item has to
// match both its id and its file name, so a catalog entry reusing an import's id with another file
// name gets nothing.
std::optional<QString> LocalImporter::importedPicturePath(const WallpaperItem &item) const
{
    if (!item.isImported())
        return std::nullopt;
    for (const WallpaperItem &record : m_store.importedWallpapers()) {
        if (record.id == item.id && record.heicFileName == item.heicFileName)
            return recordedPicturePath(record);
    }
    return std::nullopt;
}
