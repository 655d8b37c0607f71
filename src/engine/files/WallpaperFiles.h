#pragma once

#include "core/QiroError.h"
#include "engine/WallpaperManager.h"
#include "models/WallpaperModels.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class DownloadURLSigner;
class FileDownloader;
template <typename T>
class QPromise;

// The wallpaper store's files: where each wallpaper's full-resolution file
// lives, whether a file is usable, the cache inventory the views show, and
// obtaining a file (from the cache, a catalog's local file, the catalog's
// own address or a signed address) with progress, validation, one retry and
// the download event. Owned by the store; runs on the main thread.
//
// Files live below the store's folder: wallpapers/<id>/<cache-file name>
// (downloads), extracted/ (stage pictures) and imports/<id>/<file name>.
// An id or file name that is not one safe path component never becomes a
// path: it has no local file and ensuring it fails at once.
class WallpaperFiles
{
public:
    WallpaperFiles(WallpaperManager &store, const WallpaperManager::Dependencies &deps);
    ~WallpaperFiles();

    // Where the wallpaper's file is or will be: for an import
    // imports/<id>/<heicFileName>; else wallpapers/<id>/<cache-file name>
    // when that exists, else the first "*.heic" (any case) in the id's
    // folder, else the cache-file name. Empty for an unsafe id or name.
    QString localHEICURL(const WallpaperItem &item) const;

    // A usable file: it exists, is larger than 100000 bytes (imports: 1000)
    // and the imaging layer reads at least one picture from it.
    bool isValidWallpaperFile(const QString &path, bool isLocalImport) const;

    // Recounts cachedIDs and totalCacheBytes: the ids of the folders in
    // wallpapers/ holding a ".heic" file over 100000 bytes (smaller or
    // unsized ones are deleted), those files' bytes plus every file in
    // extracted/ but the temporary files of writes under way (those a crash
    // left, older than FileRules::saveLeftoverAgeSeconds, are deleted). Does
    // not decode.
    void refreshCacheInventory();
    // totalCacheBytes as "0 MB" or "1.5 MB".
    QString formattedCacheSize() const;
    // Empties wallpapers/ and extracted/ but for the files the desktop's
    // pictures use now (imports stay), recounts and shows
    // "已清理本地壁纸缓存" / "Local wallpaper cache cleared".
    void clearCache();

    // The error to report when a stage's still or a frame could not be made
    // from the wallpaper's file at `path` (Qiro 101 or 102: the file passed
    // for valid, but its picture data is damaged, for example cut short).
    // A cached download is deleted, so the next attempt fetches it again,
    // and the message says so; an import is the user's own file: it stays
    // and the message asks to import it again. Any other error comes back
    // unchanged, and nothing is deleted.
    QiroError dropUndecodableFile(const WallpaperItem &item, const QString &path, const QiroError &error);

    // The path of a valid local file of the wallpaper, obtaining it when
    // needed (see WallpaperFiles.cpp for the steps). Errors: the engine's
    // (WallpaperErrors.h), URL and file errors.
    QCoro::Task<Result<QString>> ensureLocalHEIC(WallpaperItem item);
    // Ensures the file for the card's download button and reports the
    // outcome as a status message; nothing for a file already cached.
    QCoro::Task<> downloadOnly(WallpaperItem item);

    // A download ahead of a preview: while one runs for an id, ensuring that
    // id waits for it instead of downloading a second time.
    void prefetchStarted(const QString &wallpaperID);
    void prefetchFinished(const QString &wallpaperID);
    bool isPrefetching(const QString &wallpaperID) const { return m_prefetches.contains(wallpaperID); }
    // One quiet attempt at a catalog wallpaper's file, for a download ahead
    // of need: the catalog's local file (where allowed, see ensureLocalHEIC),
    // its own http(s) address or a signed address, validated and moved into
    // the cache. No progress, no event, no second attempt, no message; a
    // failed signed address stays cached. True when the file is now cached.
    QCoro::Task<bool> fetchQuietly(WallpaperItem item);

private:
    // `signingFailed` is set when no signed address could be had (the
    // attempt never reached the file's server).
    QCoro::Task<Result<QString>> downloadAttempt(WallpaperItem item, QString local, std::optional<QUrl> direct,
                                                 bool signedAttempt, int attempt, bool *signingFailed);
    void sendDownloadEvent(const WallpaperItem &item, bool ok, int attempt, const QDateTime &start,
                           const std::optional<QiroError> &error);
    void setIdle();
    FileDownloader &downloader() const;
    DownloadURLSigner &signer() const;

    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
    QHash<QString, std::shared_ptr<QPromise<void>>> m_prefetches;
    // Names the attempt whose progress reports may still be shown.
    quint64 m_progressSerial = 0;
};
