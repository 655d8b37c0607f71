#pragma once

#include <QFuture>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ImageBufferPool;
class ImageMemoryCache;
class DiskImageCacheWorker;

// One picture the interface wants to show.
struct ImageRequest
{
    // An http or https address, a file URL text or an absolute path; also the
    // picture's key in the memory cache.
    QString address;
    // A wallpaper whose built-in thumbnail is the last fallback.
    std::optional<QString> fallbackBundledID = std::nullopt;
    // A local HEIC file whose frame `localStageIndex` is shown in place of
    // the address (a file URL; anything else is ignored).
    std::optional<QUrl> localHEICURL = std::nullopt;
    int localStageIndex = 0;
    // The size the picture is shown at, in device pixels: it is decoded just
    // large enough to cover it (never larger than stored). Empty: as stored.
    QSize decodeSize = QSize();
    // The view fills its size with the picture's middle (what sticks out is
    // cut off): the picture is decoded to cover the decode size itself and
    // only the middle part of that size is kept, so the view draws it as it
    // is. Needs a decode size.
    bool crop = false;
};

// The bounds of an image cache; tests make them small.
struct ImageCacheLimits
{
    // The memory cache: pictures and bytes of pixels. The bytes are the
    // bound that counts: pictures are decoded at the size shown, so 64 MB
    // holds a few screens of cards.
    int countLimit = 1000;
    qint64 costLimitBytes = 64LL * 1024 * 1024;
    // Of the large pictures (a hero's slides: 2 MB in a window of 1280x800),
    // quick to decode again from their files, the last two: the one shown and
    // the one it fades from, which their view holds anyway. The others would
    // cost a resident 2 MB each for a decode of some 15 ms on a worker when
    // they come round again. (Frames of local HEIC files are not counted.)
    int largeCountLimit = 2;
    qint64 largeBytes = 1024 * 1024;
    // A longer download body is refused.
    qint64 maxDownloadBytes = 30LL * 1024 * 1024;
    // A download that transfers nothing for this long fails.
    int transferTimeoutMs = 20000;
};

// Turns a picture address into a decoded picture for the views: thumbnails
// and stage previews of the catalog (http or https), imported pictures (file
// URLs and absolute paths), single frames of local HEIC files and the
// built-in thumbnails. It keeps the decoded pictures in memory and the
// downloaded files on disk, and never reports an error: every failure gives
// a null QImage (or no file), and nothing is cached for it, so the next
// request tries again.
//
// Lookup order of a request: the local HEIC frame, memory, the disk cache or
// a local file, the network, the built-in thumbnail.
//
// Memory keys: the address text itself; "heic_" + path + "_" + the requested
// frame index (before it is limited to the frames); "bundle_thumb_" + id. A
// request with a decode size has its own key for each size bucket (the size
// rounded up to whole steps of kSizeStep pixels): "sized_" + WxH + "_" + the
// key; the picture is decoded to cover the bucket. A sized request is also
// answered by the picture at its stored size when memory holds that one. The
// A cropping request has keys of its own: "filled_" + WxH + "_" + the key
// (WxH its bucket); the picture under it, cut for the size of the request
// that decoded it, answers a later request of the bucket only when it covers
// that one's size (or is as large as the stored picture lets it be).
// The memory cache holds at most 64 MB of pixels (and 1000 pictures), and of
// the large pictures (1 MB and more) but local HEIC frames the last two, the
// least recently used going first.
//
// Disk files: one per downloaded address, <cacheDir>/<lower-case hex SHA-256
// of the address's UTF-8 bytes>.jpg, holding the response body exactly as
// received (whatever its format). A body is written, atomically, only after it
// has decoded as a picture. Nothing on disk expires.
//
// Safety: only http and https addresses go to the network (with the
// "User-Agent" header "Qiro-macOS/1.0", a 20 s transfer time-out and bodies of
// at most 30 MB); a plain path or file URL is read only when it names a
// regular file; a built-in thumbnail is looked up only for an id that is a
// safe file name. Decoding keeps Qt's image-reader allocation limit.
//
// Threads: nothing runs on the caller's thread but a memory lookup. Files are
// read and pictures decoded on a small thread pool of the cache's own, so
// that many requests (a grid of cards appearing) decode side by side;
// downloads run on a worker thread that owns the network access. JPEGs are
// decoded into pictures whose memory another thread has already brought in
// (ImageBufferPool: at most 4 MB of them are kept ready, none once it has
// been idle for 2 s); a thumbnail scaled down as it decodes also gets its
// DCT step's picture from a second pool (1 MB), which takes it back after
// each decode. Results come
// back to the calling thread (which needs an event loop). Two requests for the
// same address may both download it (the later write wins).
class DiskImageCache
{
public:
    using Limits = ImageCacheLimits;

    // Local HEIC frames are decoded at most this long on the longer side.
    static constexpr int kLocalFrameMaxSide = 3200;
    // Decode sizes are rounded up to whole steps of this many pixels, so a
    // view that changes size a little reuses its picture.
    static constexpr int kSizeStep = 32;

    // The program's one cache, in AppPaths::imageCacheFolder(), made on first
    // use. It stops its worker when the application object goes away.
    static DiskImageCache &shared();

    // A cache over `cacheDir` (created when missing; an error is ignored).
    explicit DiskImageCache(const QString &cacheDir, Limits limits = {});
    ~DiskImageCache();
    DiskImageCache(const DiskImageCache &) = delete;
    DiskImageCache &operator=(const DiskImageCache &) = delete;

    QString cacheDir() const { return m_cacheDir; }
    // The disk-cache file of an address (whether or not it exists).
    QString diskFilePath(const QString &address) const;

    // The picture for a request; a null image when there is none. Memory hits
    // for requests without a local HEIC file are answered at once; the rest
    // finish later. Cancelling the future drops the request:
    // work not yet begun for it is skipped and no result is delivered (watch
    // it with QFuture::then(context, ...) or a QFutureWatcher, which see the
    // cancellation).
    QFuture<QImage> requestImage(const ImageRequest &request);

    // The same for coroutines: awaits the picture on the caller's thread.
    QCoro::Task<QImage> image(ImageRequest request);

    // A local file that holds the picture of an address: the file itself for
    // a file URL or absolute path of a regular file, else the disk-cache
    // file, downloading (and checking) it when needed. Nothing on failure.
    QCoro::Task<std::optional<QUrl>> cachedFileURL(QString address);

    // The built-in thumbnail of a wallpaper (cached in memory), or null.
    QCoro::Task<QImage> bundledThumbnail(QString id);

    // Loads each address in turn, in list order, into memory (through the
    // disk cache and the network), skipping those already in memory and going
    // on after failures. Uses no local frames or built-in thumbnails. With
    // `intoMemory` false only the files are made ready (downloaded and
    // checked; those on disk or in memory are skipped) and nothing is kept in
    // memory: the views then decode them at the size they show.
    QCoro::Task<> prefetch(QStringList addresses, bool intoMemory = true);

    // Empties the memory cache and removes the disk-cache files.
    QCoro::Task<> clearCache();

    // The built-in thumbnail's file for an id, read synchronously by views
    // that need a picture at once: empty when the id is not a safe file name,
    // there is no resources folder or no such regular file.
    static QString bundledThumbnailPath(const QString &id);

    // Memory keys (see above) and what the memory cache holds.
    static QString frameKey(const QString &path, int requestedIndex);
    static QString bundledKey(const QString &id);
    // The key of a picture at a decode size (an empty size: `key` itself),
    // cropped or not.
    static QString sizedKey(const QString &key, QSize decodeSize, bool cropped = false);
    // A decode size rounded up to its bucket; empty stays empty.
    static QSize sizeBucket(QSize decodeSize);
    // The size a picture stored at `stored` is decoded at to cover `target`,
    // keeping its aspect: `stored` itself when the target is empty or not
    // smaller.
    static QSize coverSize(QSize stored, QSize target);
    // The part of a picture decoded at `decoded` that a view of `box` pixels
    // filled with it shows: the middle, of the box's shape, as large as the
    // picture allows; exactly the box for a picture decoded to cover it (its
    // longer side a pixel over at most, from rounding).
    static QRect fillPart(QSize decoded, QSize box);
    // Whether a cut picture `kept` in memory serves a filled view of `box`
    // pixels: it covers the box, or could never have covered any view of
    // the box's bucket (the stored picture is smaller).
    static bool fillServes(QSize kept, QSize box);
    bool memoryContains(const QString &key) const;
    int memoryCount() const;
    qint64 memoryCost() const;

private:
    friend class DiskImageCacheWorker;

    // The lookup steps that need no network, in order: local frame, memory,
    // local or disk-cache file. Any thread. Sets `needsNetwork` when only a
    // download can give the picture.
    QImage lookUpLocally(const ImageRequest &request, const std::function<bool()> &cancelled, bool *needsNetwork) const;
    // The file that already holds an address's picture: a local file the
    // address names, or its disk-cache file.
    std::optional<QString> existingFile(const QString &address) const;
    QImage readFile(const QString &path, QSize target = QSize(), bool crop = false) const;
    // The picture under `key` (for a filled view of `filled` pixels, one
    // that serves it), else the one at its stored size under `address`.
    std::optional<QImage> memoryHit(const QString &key, const QString &address, QSize filled = QSize()) const;
    // The built-in thumbnail through the memory cache. Any thread.
    QImage bundledNow(const QString &id) const;

    template <typename T, typename Work>
    QFuture<T> onWorker(Work work);
    void shutDown();

    QString m_cacheDir;
    Limits m_limits;
    std::shared_ptr<ImageMemoryCache> m_memory;
    // Pictures ready to decode into; outlives the decoding threads.
    std::unique_ptr<ImageBufferPool> m_pages;
    // Pictures a JPEG is decoded into at its DCT step before it is scaled
    // down to the size shown; each goes back after use.
    std::unique_ptr<ImageBufferPool> m_steps;
    QThreadPool m_decodePool;
    QThread m_thread;
    DiskImageCacheWorker *m_worker = nullptr;
};
