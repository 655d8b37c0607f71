#include "engine/files/WallpaperFiles.h"

#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/AppVersion.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "core/SafePath.h"
#include "core/Scheduler.h"
#include "core/WallpaperURLSigner.h"
#include "engine/files/FileRules.h"
#include "imaging/ImageSource.h"
#include "platform/DesktopPictures.h"
#include "services/AnalyticsService.h"
#include "services/DownloadURLSigner.h"
#include "services/FileErrors.h"
#include "services/NativeFileDownloader.h"
#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPromise>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Puts `from` at `to` in one step, replacing a file there; on another file
// system a copy beside `to` is renamed over it. `from` is left to the caller
// when this fails.
std::optional<QiroError> replaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return std::nullopt;
    if (errno != EXDEV)
        return FileError::fromErrno(errno, true);
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        QFile::remove(part);
        return FileError::make(FileError::writeUnknown);
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        QFile::remove(part);
        return FileError::fromErrno(error, true);
    }
    QFile::remove(from);
    return std::nullopt;
}

// Empties `folder` but for the files of `keep` (clean absolute paths) and the
// folders on their way. Links are removed as links, never followed.
void removeAllBut(const QString &folder, const QSet<QString> &keep)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (entry.isDir() && !entry.isSymLink()) {
            const bool holdsKept = std::any_of(keep.begin(), keep.end(), [&](const QString &kept) {
                return kept.startsWith(path + QLatin1Char('/'));
            });
            if (holdsKept)
                removeAllBut(path, keep);
            else
                QDir(path).removeRecursively();
        } else if (!keep.contains(path)) {
            QFile::remove(path);
        }
    }
}

QiroError cancelled()
{
    return URLError::make(URLError::cancelled);
}

bool isUsableFile(const QString &path, bool isLocalImport)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || !FileRules::isLargeEnough(info.size(), isLocalImport))
        return false;
    const auto source = ImageSource::open(path);
    return source.ok() && source->frameCount() > 0;
}

// A catalog's local file copied to `local`, checked like a download: the
// inventory would delete a small file the caller was told is cached. Runs on
// a worker (the file may be large).
Result<QString> copyLocalFile(const QString &source, const QString &local)
{
    if (!QFileInfo(source).isFile())
        return FileError::make(QFileInfo::exists(source) ? FileError::readUnknown : FileError::readNoSuchFile);
    const QString folder =
        NativeFileDownloader::preparePrivateFolder(AppPaths::appSupportFolder() + QStringLiteral("/tmp"));
    if (folder.isEmpty())
        return FileError::make(FileError::writeNoPermission);
    const QString copy =
        folder + QStringLiteral("/qiro_%1.heic").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (!QFile::copy(source, copy)) {
        QFile::remove(copy);
        return FileError::make(QFileInfo(source).isReadable() ? FileError::writeUnknown : FileError::readNoPermission);
    }
    if (!isUsableFile(copy, false)) {
        QFile::remove(copy);
        return WallpaperError::make(WallpaperError::invalidFile);
    }
    if (const auto error = replaceFile(copy, local)) {
        QFile::remove(copy);
        return *error;
    }
    return local;
}

} // namespace

WallpaperFiles::WallpaperFiles(WallpaperManager &store, const WallpaperManager::Dependencies &deps)
    : m_store(store), m_deps(deps)
{}

WallpaperFiles::~WallpaperFiles()
{
    // Whoever waits for a prefetch goes on (and finds the store gone).
    for (const auto &promise : std::as_const(m_prefetches))
        promise->finish();
}

FileDownloader &WallpaperFiles::downloader() const
{
    return m_deps.downloader ? *m_deps.downloader : NativeFileDownloader::shared();
}

DownloadURLSigner &WallpaperFiles::signer() const
{
    return m_deps.signer ? *m_deps.signer : DownloadURLSigner::shared();
}

// ---------------------------------------------------------------------------
// Locations, validity and the inventory

QString WallpaperFiles::localHEICURL(const WallpaperItem &item) const
{
    if (!isSafePathComponent(item.id))
        return {};
    // Only one of the store's own imports has its file in the imports
    // folder; a catalog entry that claims to be an import never reaches it.
    if (item.isImported())
        return m_store.importedPicturePath(item).value_or(QString());
    if (m_store.wallpapersDir().isEmpty())
        return {};
    const QString folder = m_store.wallpapersDir() + QLatin1Char('/') + item.id;
    const QString candidate = folder + QLatin1Char('/') + WallpaperURLSigner::cacheFileName(item.id);
    if (QFileInfo::exists(candidate))
        return candidate;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (QFileInfo(name).suffix().toLower() == QLatin1String("heic"))
            return folder + QLatin1Char('/') + name;
    }
    return candidate;
}

bool WallpaperFiles::isValidWallpaperFile(const QString &path, bool isLocalImport) const
{
    return isUsableFile(path, isLocalImport);
}

void WallpaperFiles::refreshCacheInventory()
{
    QSet<QString> ids;
    qint64 total = 0;
    if (!m_store.wallpapersDir().isEmpty()) {
        const QFileInfoList folders =
            QDir(m_store.wallpapersDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &folder : folders) {
            const QFileInfoList files =
                QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
            for (const QFileInfo &file : files) {
                const std::optional<qint64> size = file.exists() ? std::optional(file.size()) : std::nullopt;
                switch (FileRules::inventoryVerdict(file.fileName(), size)) {
                case FileRules::InventoryVerdict::count:
                    ids.insert(folder.fileName());
                    total += *size;
                    break;
                case FileRules::InventoryVerdict::remove:
                    // A partial or broken download: the next ensure fetches
                    // it again.
                    QFile::remove(file.filePath());
                    break;
                case FileRules::InventoryVerdict::ignore:
                    break;
                }
            }
        }
    }
    if (!m_store.extractedDir().isEmpty()) {
        // A still or picture whose writing a crash cut short left its
        // temporary file; one being written now is younger.
        AppPaths::removeSaveLeftovers(m_store.extractedDir(), FileRules::isMadePictureName,
                                      FileRules::saveLeftoverAgeSeconds);
        const QFileInfoList files =
            QDir(m_store.extractedDir()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files) {
            QString finalName;
            const bool temporary =
                AppPaths::isSaveLeftoverName(file.fileName(), &finalName) && FileRules::isMadePictureName(finalName);
            if (!temporary)
                total += file.size();
        }
    }
    m_store.setCachedIDs(ids);
    m_store.setTotalCacheBytes(total);
}

QString WallpaperFiles::formattedCacheSize() const
{
    return FileRules::formattedCacheSize(m_store.totalCacheBytes());
}

void WallpaperFiles::clearCache()
{
    // What the desktop shows now stays (the wallpaper's file and the stills,
    // JPEGs and composed pictures made of it): a desktop reads its picture
    // again when it redraws.
    QSet<QString> inUse;
    for (const QString &file : m_deps.desktopPictures.filesInUse())
        inUse.insert(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    // An unset folder would name the working directory: never remove that.
    for (const QString &folder : {m_store.wallpapersDir(), m_store.extractedDir()}) {
        if (folder.isEmpty())
            continue;
        removeAllBut(folder, inUse);
        AppPaths::ensureFolder(folder);
    }
    refreshCacheInventory();
    m_store.showToast(localized(QStringLiteral("已清理本地壁纸缓存"), QStringLiteral("Local wallpaper cache cleared")));
}

QiroError WallpaperFiles::dropUndecodableFile(const WallpaperItem &item, const QString &path, const QiroError &error)
{
    const bool undecodable =
        error.domain == WallpaperError::domain
        && (error.code == WallpaperError::sourceUnreadable || error.code == WallpaperError::frameUndecodable);
    if (!undecodable || path.isEmpty() || path != localHEICURL(item))
        return error;
    if (item.isImported()) {
        return QiroError(error.domain, error.code,
                         error.description
                             + localized(QStringLiteral("（导入的图片文件已损坏，请重新导入）"),
                                         QStringLiteral(". The imported picture is damaged; please import it again.")));
    }
    // Only a file of the cache: localHEICURL names one for a catalog item.
    if (!QFile::remove(path) && QFileInfo::exists(path))
        return error;
    qCWarning(lcEngine) << "removed the cached file of" << item.id << "from the cache: it does not decode";
    refreshCacheInventory();
    return QiroError(error.domain, error.code,
                     error.description
                         + localized(QStringLiteral("（缓存的壁纸文件已损坏，已从缓存中删除，下次使用时会重新下载）"),
                                     QStringLiteral(". The cached wallpaper file is damaged; it was removed from the "
                                                    "cache and will be downloaded again next time.")));
}

// ---------------------------------------------------------------------------
// Ensuring a file

void WallpaperFiles::prefetchStarted(const QString &wallpaperID)
{
    if (m_prefetches.contains(wallpaperID))
        return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_prefetches.insert(wallpaperID, promise);
}

void WallpaperFiles::prefetchFinished(const QString &wallpaperID)
{
    if (const auto promise = m_prefetches.take(wallpaperID))
        promise->finish();
}

QCoro::Task<bool> WallpaperFiles::fetchQuietly(WallpaperItem item)
{
    const QString local = localHEICURL(item);
    if (local.isEmpty() || item.isImported() || !QDir().mkpath(QFileInfo(local).path()))
        co_return false;

    if (const auto source = FileRules::localSourcePath(item.heicURL)) {
        const bool allowed = m_deps.localWallpaperFilesAllowed && m_deps.localWallpaperFilesAllowed();
        if (!allowed)
            co_return false;
        QFuture<Result<QString>> copying = QtConcurrent::run(&copyLocalFile, *source, local);
        const Result<QString> copied = co_await copying;
        co_return copied.ok();
    }

    QPointer<WallpaperManager> alive(&m_store);
    QUrl address;
    if (const std::optional<QUrl> direct = FileRules::directDownloadURL(item.heicURL)) {
        address = *direct;
    } else {
        auto signing = signer().resolveDownloadURL(item.id, false);
        const Result<QUrl> resolved = co_await signing;
        if (!alive || !resolved)
            co_return false;
        address = *resolved;
    }
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, AppVersion::userAgent);
    auto downloading = downloader().startDownload(request, item.fileSizeBytes, [](double) {});
    const Result<QString> file = co_await downloading;
    if (!file)
        co_return false;
    if (!alive || !isValidWallpaperFile(*file, false)) {
        QFile::remove(*file);
        co_return false;
    }
    if (replaceFile(*file, local)) {
        QFile::remove(*file);
        co_return false;
    }
    co_return true;
}

void WallpaperFiles::setIdle()
{
    m_store.setDownloadingID(std::nullopt);
    m_store.setDownloadProgress(0);
}

// Steps, in this order:
//  1. a valid cached file is returned as it is (no state change, no event);
//  2. a running prefetch of the id is waited for (downloadingID shows the id
//     meanwhile); a valid file afterwards is returned;
//  3. an import without a valid file fails with 106;
//  4. a stale file is deleted and the id's folder made;
//  5. downloadingID = id, downloadProgress = 0;
//  6. a catalog's file URL is copied (only from a built-in or local catalog)
//     and validated like a download (105), without an event;
//  7. otherwise attempt 1 goes to the catalog's http(s) address, or through
//     a signed address when there is none; a retryable failure is followed,
//     0.6 s later (progress 0.02), by attempt 2 (signed with a fresh
//     signature after a signed attempt or a direct 404/108), and the outcome
//     is sent as the download event.
QCoro::Task<Result<QString>> WallpaperFiles::ensureLocalHEIC(WallpaperItem item)
{
    const bool imported = item.isImported();
    const QString local = localHEICURL(item);
    if (local.isEmpty()) {
        const bool safe = isSafePathComponent(item.id) && (!imported || isSafePathComponent(item.heicFileName));
        if (!safe)
            co_return WallpaperError::unsafeID();
        // An import that is not one of ours has no file; a catalog
        // wallpaper with a safe id but no path: this user has no data folder.
        co_return imported ? WallpaperError::make(WallpaperError::importMissing)
                           : FileError::make(FileError::writeNoPermission);
    }

    if (isValidWallpaperFile(local, imported))
        co_return local;

    QPointer<WallpaperManager> alive(&m_store);
    if (const auto prefetch = m_prefetches.value(item.id)) {
        m_store.setDownloadingID(item.id);
        m_store.setDownloadProgress(0);
        co_await prefetch->future();
        if (!alive)
            co_return cancelled();
        setIdle();
        if (isValidWallpaperFile(local, imported))
            co_return local;
    }

    if (imported)
        co_return WallpaperError::make(WallpaperError::importMissing);

    if (QFileInfo::exists(local))
        QFile::remove(local);
    if (!QDir().mkpath(QFileInfo(local).path()))
        co_return FileError::fromErrno(errno, true);

    m_store.setDownloadingID(item.id);
    m_store.setDownloadProgress(0);

    if (const auto source = FileRules::localSourcePath(item.heicURL)) {
        const bool allowed = m_deps.localWallpaperFilesAllowed && m_deps.localWallpaperFilesAllowed();
        if (!allowed) {
            setIdle();
            co_return WallpaperError::localFileRefused();
        }
        // Copied and checked on a worker: the file may be large.
        QFuture<Result<QString>> copying = QtConcurrent::run(&copyLocalFile, *source, local);
        const Result<QString> copied = co_await copying;
        if (!alive)
            co_return cancelled();
        if (copied)
            m_store.setDownloadProgress(1);
        setIdle();
        co_return copied;
    }

    const std::optional<QUrl> direct = FileRules::directDownloadURL(item.heicURL);
    const QDateTime start = m_deps.clock.now();
    bool signedAttempt = !direct;
    // What the file's server did wrong, kept for when the retry cannot even
    // be signed: that says nothing about why the file did not come.
    std::optional<QiroError> serverFailure;
    for (int attempt = 1;; ++attempt) {
        bool signingFailed = false;
        const Result<QString> outcome =
            co_await downloadAttempt(item, local, direct, signedAttempt, attempt, &signingFailed);
        if (!alive)
            co_return cancelled();
        if (outcome) {
            m_store.setDownloadProgress(1);
            sendDownloadEvent(item, true, attempt, start, std::nullopt);
            setIdle();
            co_return local;
        }
        const QiroError error = outcome.error();
        qCDebug(lcEngine) << "download of" << item.id << "attempt" << attempt
                          << (signedAttempt ? "(signed)" : "(direct)") << "failed:" << error.domain << error.code;
        if (!signingFailed)
            serverFailure = error;
        if (signedAttempt)
            DownloadURLSigner::invalidateCachedURL(item.id);
        if (attempt < FileRules::maxAttempts && FileRules::isRetryableDownloadError(error)) {
            signedAttempt = FileRules::nextAttemptIsSigned(signedAttempt, error);
            m_store.setDownloadProgress(FileRules::retryPauseProgress);
            auto pausing = pauseFor(m_deps.scheduler, FileRules::retryPauseMs, &m_store);
            co_await pausing;
            if (!alive)
                co_return cancelled();
            continue;
        }
        const QiroError reported = signingFailed && serverFailure ? *serverFailure : error;
        sendDownloadEvent(item, false, attempt, start, reported);
        setIdle();
        co_return reported;
    }
}

QCoro::Task<Result<QString>> WallpaperFiles::downloadAttempt(WallpaperItem item, QString local,
                                                             std::optional<QUrl> direct, bool signedAttempt,
                                                             int attempt, bool *signingFailed)
{
    QPointer<WallpaperManager> alive(&m_store);
    QUrl address;
    if (signedAttempt) {
        const Result<QUrl> resolved = co_await signer().resolveDownloadURL(item.id, attempt > 1);
        if (!alive)
            co_return cancelled();
        if (!resolved) {
            *signingFailed = true;
            co_return resolved.error();
        }
        address = *resolved;
    } else {
        address = *direct;
    }

    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, AppVersion::userAgent);
    // Reports come on the downloader's thread; each becomes a main-thread
    // update, dropped once this attempt is over.
    const quint64 serial = ++m_progressSerial;
    WallpaperFiles *self = this;
    auto onProgress = [alive, self, serial](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self, serial, fraction] {
            if (alive && self->m_progressSerial == serial)
                alive->setDownloadProgress(fraction);
            },
            Qt::QueuedConnection);
    };
    const Result<QString> file = co_await downloader().startDownload(request, item.fileSizeBytes, onProgress);
    if (!alive) {
        if (file)
            QFile::remove(*file);
        co_return cancelled();
    }
    ++m_progressSerial;
    if (!file)
        co_return file.error();
    if (!isValidWallpaperFile(*file, false)) {
        QFile::remove(*file);
        co_return WallpaperError::make(WallpaperError::invalidFile);
    }
    if (const auto error = replaceFile(*file, local)) {
        QFile::remove(*file);
        co_return *error;
    }
    co_return local;
}

void WallpaperFiles::sendDownloadEvent(const WallpaperItem &item, bool ok, int attempt, const QDateTime &start,
                                       const std::optional<QiroError> &error)
{
    QVariantMap data{
        {QStringLiteral("app_version"), AnalyticsService::appVersion()},
        {QStringLiteral("wallpaper_id"), item.id},
        {QStringLiteral("vol"), item.vol},
        {QStringLiteral("status"), ok ? QStringLiteral("ok") : QStringLiteral("fail")},
        {QStringLiteral("duration_ms"), qint64(start.msecsTo(m_deps.clock.now()))},
        {QStringLiteral("attempt"), attempt},
        {QStringLiteral("lang"), AppLocalization::shared().isEnglish() ? QStringLiteral("en") : QStringLiteral("zh")},
    };
    if (error)
        data.insert(QStringLiteral("error"), WallpaperError::eventText(*error));
    m_deps.analytics.track(QStringLiteral("app_wallpaper_download"), data);
}

QCoro::Task<> WallpaperFiles::downloadOnly(WallpaperItem item)
{
    if (isValidWallpaperFile(localHEICURL(item), item.isImported()))
        co_return;
    QPointer<WallpaperManager> alive(&m_store);
    const Result<QString> file = co_await ensureLocalHEIC(item);
    if (!alive)
        co_return;
    if (file) {
        refreshCacheInventory();
        const bool english = AppLocalization::shared().isEnglish();
        m_store.showToast(english ? QStringLiteral("Cached: ") + item.vol + QStringLiteral(" · ")
                                        + item.localizedTitle(true)
                                  : QStringLiteral("已缓存原画：") + item.vol + QStringLiteral(" · ") + item.title);
    } else {
        m_store.showToast(localized(QStringLiteral("缓存失败："), QStringLiteral("Download failed: "))
                              + file.error().description,
                          true);
    }
}
