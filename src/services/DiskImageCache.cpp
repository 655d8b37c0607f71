#include "services/DiskImageCache.h"

#include "core/AppPaths.h"
#include "core/AppVersion.h"
#include "core/BuiltInResources.h"
#include "core/Logging.h"
#include "core/SafePath.h"
#include "core/WebURL.h"
#include "imaging/ImageSource.h"
#include "services/ImageBufferPool.h"
#include "services/ImageMemoryCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <cmath>
#include <cstring>

// g++ 12 destroys some temporaries of a co_await expression twice, so in this
// file every awaited operand is a named local and no co_await stands inside a
// larger expression.

namespace {

using Cancelled = std::function<bool()>;

// The pools a decode takes ready pictures from: `pages` for the pictures
// kept, `steps` for the JPEG steps scaled down from.
struct ReadyPictures
{
    ImageBufferPool &pages;
    ImageBufferPool &steps;
};

bool isRegularFile(const QString &path)
{
    // QFileInfo::isFile() is false for folders, devices, sockets and pipes,
    // and follows a link to what it names.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A decoded picture scaled down, when it is larger, to just cover `target`
// (an empty target: as it is).
QImage covering(const QImage &picture, QSize target)
{
    const QSize size = DiskImageCache::coverSize(picture.size(), target);
    if (picture.isNull() || size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The DCT step a JPEG is decoded at for a picture of `scaled`: libjpeg
// scales by M/8 (M = 1..8) as it decodes, and Qt's reader takes the smallest
// M whose picture still covers `scaled`.
int jpegEighths(QSize stored, QSize scaled)
{
    const double factor = qMin(double(stored.width()) / scaled.width(), double(stored.height()) / scaled.height());
    return qBound(1, qCeil(8 / factor), 8);
}

QSize jpegStepSize(QSize stored, int eighths)
{
    return {(stored.width() * eighths + 7) / 8, (stored.height() * eighths + 7) / 8};
}

// A colour JPEG scaled down as it decodes: the reader decodes it at its DCT
// step and scales that down smoothly to `decoded`, each into a new picture.
// New memory costs a page fault at each 4 KB first written, more than the
// decode itself, so here the step is decoded into a ready picture of `steps`
// (which goes back there for the next decode), scaled as the reader scales
// it (the same picture to the bit, in passing memory the next decode reuses)
// and copied into a ready picture of `pages`, the one kept. Null when the
// picture is not such a JPEG, so the caller reads it the usual way;
// `*failed` when the reader failed.
QImage readJpegAtStep(QImageReader &reader, ReadyPictures ready, QSize stored, QSize decoded, bool *failed)
{
    *failed = false;
    if (reader.transformation() != QImageIOHandler::TransformationNone || reader.imageFormat() != QImage::Format_RGB32)
        return {};
    const int eighths = jpegEighths(stored, decoded);
    const QSize step = jpegStepSize(stored, eighths);
    // The reader must decode exactly at the step, without a pass of its own;
    // larger pictures (a hero's) are few and read the usual way.
    if (jpegEighths(stored, step) != eighths
        || ImageBufferPool::bytesOf(step, QImage::Format_RGB32) > ready.steps.maxBytes())
        return {};
    QImage scratch = ready.steps.take(step, QImage::Format_RGB32);
    reader.setScaledSize(step);
    if (!reader.read(&scratch)) {
        *failed = true;
        return {};
    }
    if (scratch.size() == decoded)
        return scratch;
    QImage picture = scratch.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ready.steps.giveBack(std::move(scratch));
    QImage kept = ready.pages.take(decoded, picture.format());
    if (picture.isNull()) {
        *failed = true;
        return {};
    }
    if (kept.isNull() || kept.bytesPerLine() != picture.bytesPerLine())
        return picture;
    std::memcpy(kept.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
    return kept;
}

// A decoded picture cut down to what a filled view of `target` shows (no
// crop, or an empty target: as it is).
QImage cropped(const QImage &picture, QSize target, bool crop)
{
    if (!crop || target.isEmpty() || picture.isNull())
        return picture;
    const QRect part = DiskImageCache::fillPart(picture.size(), target);
    return part == picture.rect() ? picture : picture.copy(part);
}

// A picture through Qt's readers (their allocation limit applies),
// orientation applied, decoded just large enough to cover `target` (empty: at
// its stored size; the readers scale as they decode, a JPEG in its DCT), and
// with `crop`, cut to what a filled view shows (the reader cuts as it
// decodes). A JPEG is decoded into ready pictures of the pools when there are
// some of its size and format (the JPEG reader then writes every pixel of
// them); other formats may draw on what they are given, so they get none.
QImage readWithQt(QImageReader &reader, ReadyPictures ready, QSize target, bool crop)
{
    // The content decides the format, never the file name.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    QSize decoded = stored;
    if (!target.isEmpty() && stored.isValid()) {
        // The reader scales before it turns the picture upright.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            target.transpose();
        decoded = DiskImageCache::coverSize(stored, target);
    }
    QRect part;
    if (crop && !target.isEmpty() && stored.isValid())
        part = DiskImageCache::fillPart(decoded, target);
    const bool cut = part.isValid() && part != QRect(QPoint(0, 0), decoded);
    const bool jpeg = reader.format() == "jpeg";
    if (jpeg && decoded != stored && !cut) {
        bool failed = false;
        const QImage picture = readJpegAtStep(reader, ready, stored, decoded, &failed);
        if (failed)
            return {};
        if (!picture.isNull())
            return picture;
    }
    if (cut) {
        // Only the part of the stored picture that the view shows is read
        // and scaled to the cut's size (the JPEG reader converts only its
        // rows), rather than the whole picture scaled and then cut.
        const QRect source = DiskImageCache::fillPart(stored, part.size());
        reader.setClipRect(source);
        if (source.size() != part.size())
            reader.setScaledSize(part.size());
    } else if (decoded != stored) {
        reader.setScaledSize(decoded);
    }
    QImage picture;
    if (decoded == stored && !cut && jpeg)
        picture = ready.pages.take(stored, reader.imageFormat());
    if (!reader.read(&picture))
        return {};
    // A reader that cannot tell its size beforehand.
    return stored.isValid() ? picture : cropped(covering(picture, target), target, crop);
}

QImage readWithQt(QIODevice *device, ReadyPictures ready, QSize target, bool crop = false)
{
    QImageReader reader(device);
    return readWithQt(reader, ready, target, crop);
}

QImage readWithQt(const QString &path, ReadyPictures ready, QSize target, bool crop = false)
{
    QImageReader reader(path);
    return readWithQt(reader, ready, target, crop);
}

// A frame of a HEIC (or other) file through the imaging layer, orientation
// applied, the index limited to the frames, the longer side to maxSide (0:
// full size), and no larger than needed to cover `target` (empty: any); with
// `crop`, cut to what a filled view shows.
QImage readFrame(const QString &path, int index, int maxSide, QSize target = QSize(), bool crop = false)
{
    const auto source = ImageSource::open(path);
    if (!source)
        return {};
    if (!target.isEmpty()) {
        const QSize cover = DiskImageCache::coverSize(source->frameSize(index), target);
        const int side = qMax(cover.width(), cover.height());
        if (side > 0)
            maxSide = maxSide > 0 ? qMin(maxSide, side) : side;
    }
    const auto frame = source->thumbnail(index, maxSide);
    return frame ? cropped(covering(*frame, target), target, crop) : QImage();
}

} // namespace

// Lives on the cache's worker thread and does what needs the network; every
// member runs there, one step at a time, and while one download is under way
// the others go on.
class DiskImageCacheWorker : public QObject
{
public:
    explicit DiskImageCacheWorker(DiskImageCache &cache) : m_cache(cache) {}

    // Replies still under way when the worker ends are let go without
    // touching them again.
    ~DiskImageCacheWorker() override
    {
        m_stopping = true;
        delete m_network;
    }

    // Ends the work under way, on the worker's thread, before the thread
    // stops: each download still running is aborted, so the request waiting
    // on it goes on, sees the worker stopping and ends, and so does each
    // request whose decoding has finished and whose result waits in this
    // thread's queue. No request's coroutines are left waiting.
    void stop();

    // The network step of a request and, when it gives nothing, the built-in
    // thumbnail; then the promise is kept.
    QCoro::Task<> finishFromNetwork(ImageRequest request, std::shared_ptr<QPromise<QImage>> promise);
    QCoro::Task<std::optional<QUrl>> cachedFileURL(QString address);
    QCoro::Task<bool> prefetch(QStringList addresses, bool intoMemory);

private:
    // Downloads an address into its disk-cache file and gives the decoded
    // picture (covering `target`, when given); null when the download fails,
    // the body is not a picture or the file cannot be written.
    QCoro::Task<QImage> fetch(QString address, QSize target = QSize(), bool crop = false);
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);

    QNetworkAccessManager *network()
    {
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        return m_network;
    }

    DiskImageCache &m_cache;
    QNetworkAccessManager *m_network = nullptr;
    bool m_stopping = false;
};

void DiskImageCacheWorker::stop()
{
    m_stopping = true;
    if (m_network) {
        const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            reply->abort();
    }
    // Finished decoding, aborted replies and requests handed over meanwhile.
    QCoreApplication::sendPostedEvents();
}

QCoro::Task<> DiskImageCacheWorker::finishFromNetwork(ImageRequest request, std::shared_ptr<QPromise<QImage>> promise)
{
    QImage picture;
    const QSize bucket = DiskImageCache::sizeBucket(request.decodeSize);
    const bool crop = request.crop && !bucket.isEmpty();
    if (!promise->isCanceled()) {
        auto fetching = fetch(request.address, crop ? request.decodeSize : bucket, crop);
        picture = co_await fetching;
    }
    if (!picture.isNull())
        m_cache.m_memory->insert(DiskImageCache::sizedKey(request.address, bucket, crop), picture);
    else if (request.fallbackBundledID && !promise->isCanceled() && !m_stopping)
        picture = m_cache.bundledNow(*request.fallbackBundledID);
    promise->addResult(picture);
    promise->finish();
}

QCoro::Task<std::optional<QUrl>> DiskImageCacheWorker::cachedFileURL(QString address)
{
    if (const auto file = m_cache.existingFile(address))
        co_return QUrl::fromLocalFile(*file);
    auto fetching = fetch(address);
    const QImage picture = co_await fetching;
    if (picture.isNull())
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(m_cache.diskFilePath(address));
}

QCoro::Task<bool> DiskImageCacheWorker::prefetch(QStringList addresses, bool intoMemory)
{
    for (const QString &address : addresses) {
        if (m_stopping)
            co_return false;
        if (m_cache.m_memory->contains(address))
            continue;
        if (!intoMemory) {
            // The download is checked by a small decode, which the JPEG
            // reader does in a fraction of the time.
            if (!m_cache.existingFile(address)) {
                auto fetching = fetch(address, QSize(64, 64));
                co_await fetching;
            }
            continue;
        }
        QImage picture;
        if (const auto file = m_cache.existingFile(address)) {
            // Decoding goes to the pool, so downloads of other requests are
            // not held up meanwhile.
            const QString path = *file;
            DiskImageCache *cache = &m_cache;
            auto reading = QtConcurrent::run(&cache->m_decodePool, [cache, path] { return cache->readFile(path); });
            picture = co_await reading;
        } else {
            auto fetching = fetch(address);
            picture = co_await fetching;
        }
        if (m_stopping)
            co_return false;
        m_cache.m_memory->insert(address, picture);
    }
    co_return true;
}

QCoro::Task<QImage> DiskImageCacheWorker::fetch(QString address, QSize target, bool crop)
{
    // Only web addresses go to the network, and nothing once the worker stops.
    const QUrl url(address);
    if (m_stopping || !isWebURL(url))
        co_return QImage();
    auto downloading = download(url);
    const std::optional<QByteArray> body = co_await downloading;
    if (!body)
        co_return QImage();

    // The body enters the disk cache only once it has decoded. Both happen on
    // the pool, so other downloads go on meanwhile.
    const QString path = m_cache.diskFilePath(address);
    const ReadyPictures ready{*m_cache.m_pages, *m_cache.m_steps};
    auto storing = QtConcurrent::run(&m_cache.m_decodePool, [bytes = *body, path, ready, target, crop] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QImage picture = readWithQt(&buffer, ready, target, crop);
        if (picture.isNull())
            return QImage();
        QString error;
        if (!writeFileAtomically(path, bytes, &error)) {
            qCDebug(lcImaging) << "image cache: cannot write" << path << error;
            return QImage();
        }
        return picture;
    });
    const QImage picture = co_await storing;
    if (m_stopping)
        co_return QImage();
    co_return picture;
}

QCoro::Task<std::optional<QByteArray>> DiskImageCacheWorker::download(QUrl url)
{
    const ImageCacheLimits &limits = m_cache.m_limits;
    QNetworkRequest request(url);
    request.setTransferTimeout(limits.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, AppVersion::userAgent);

    QNetworkReply *reply = network()->get(request);
    // A body over the limit is cut off as soon as its size shows.
    auto tooLarge = std::make_shared<bool>(false);
    const auto checkSize = [reply, tooLarge, max = limits.maxDownloadBytes](qint64 size) {
        if (!*tooLarge && size > max) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, checkSize] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [checkSize](qint64 received, qint64) { checkSize(received); });

    co_await reply;
    if (m_stopping)
        co_return std::nullopt;
    reply->deleteLater();

    if (*tooLarge || reply->error() != QNetworkReply::NoError) {
        qCDebug(lcImaging) << "image cache: download failed" << reply->error() << (*tooLarge ? "(too large)" : "");
        co_return std::nullopt;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        co_return std::nullopt;
    QByteArray body = reply->readAll();
    if (body.size() > limits.maxDownloadBytes)
        co_return std::nullopt;
    co_return body;
}

namespace {

DiskImageCache *g_shared = nullptr;

template <typename T, typename Work>
QCoro::Task<> fulfil(DiskImageCacheWorker &worker, Work work, std::shared_ptr<QPromise<T>> promise)
{
    T value{};
    if (!promise->isCanceled()) {
        auto task = work(worker);
        value = co_await task;
    }
    promise->addResult(std::move(value));
    promise->finish();
}

} // namespace

DiskImageCache &DiskImageCache::shared()
{
    static DiskImageCache *instance = [] {
        g_shared = new DiskImageCache(AppPaths::imageCacheFolder());
        // The threads end with the application object; the instance itself
        // stays (and answers nothing) for the rest of the process.
        qAddPostRoutine([] { g_shared->shutDown(); });
        return g_shared;
    }();
    return *instance;
}

DiskImageCache::DiskImageCache(const QString &cacheDir, Limits limits)
    : m_cacheDir(cacheDir), m_limits(limits),
      m_memory(std::make_shared<ImageMemoryCache>(limits.countLimit, limits.costLimitBytes, limits.largeCountLimit,
                                                  limits.largeBytes))
{
    AppPaths::ensureFolder(m_cacheDir);
    // Leaves a core to the interface.
    const int decodeThreads = qBound(1, QThread::idealThreadCount() - 1, 4);
    m_decodePool.setMaxThreadCount(decodeThreads);
    m_decodePool.setObjectName(QStringLiteral("qiro-image-decode"));
    // Up to one ready picture per decoding thread and 4 MB of them (four
    // 640x360 thumbnails). A ready picture passes by the readers' allocation
    // limit, so none is ever near it: the readers count at least 4 bytes a
    // pixel, a JPEG has at least 1.
    qint64 readyBytes = 4LL * 1024 * 1024;
    if (QImageReader::allocationLimit() > 0)
        readyBytes = qMin(readyBytes, QImageReader::allocationLimit() * 1024LL * 1024 / 4);
    m_pages = std::make_unique<ImageBufferPool>(decodeThreads, readyBytes);
    // Thumbnails' steps only: up to one per decoding thread, 1 MB of them.
    m_steps = std::make_unique<ImageBufferPool>(decodeThreads, qMin<qint64>(readyBytes, 1024 * 1024));

    m_thread.setObjectName(QStringLiteral("qiro-image-cache"));
    m_worker = new DiskImageCacheWorker(*this);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

DiskImageCache::~DiskImageCache()
{
    shutDown();
}

void DiskImageCache::shutDown()
{
    if (!m_worker)
        return;
    // Pool tasks may still hand requests to the worker, so they end first;
    // then the worker ends what is under way.
    m_decodePool.waitForDone();
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->stop(); }, Qt::BlockingQueuedConnection);
    m_pages->stop();
    m_steps->stop();
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}

QString DiskImageCache::diskFilePath(const QString &address) const
{
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_cacheDir + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".jpg");
}

std::optional<QString> DiskImageCache::existingFile(const QString &address) const
{
    // A local picture is used where it is, never copied.
    if (address.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QUrl url(address);
        if (url.isValid() && url.isLocalFile() && isRegularFile(url.toLocalFile()))
            return url.toLocalFile();
    }
    if (address.startsWith(QLatin1Char('/')) && isRegularFile(address))
        return address;
    const QString diskPath = diskFilePath(address);
    if (isRegularFile(diskPath))
        return diskPath;
    return std::nullopt;
}

QImage DiskImageCache::readFile(const QString &path, QSize target, bool crop) const
{
    // Disk-cache files hold only bodies that Qt's readers decoded; a local
    // file may be a HEIC picture.
    if (!path.startsWith(m_cacheDir + QLatin1Char('/')) && ImageSource::looksLikeHeic(path))
        return readFrame(path, 0, 0, target, crop);
    return readWithQt(path, {*m_pages, *m_steps}, target, crop);
}

QImage DiskImageCache::lookUpLocally(const ImageRequest &request, const Cancelled &cancelled, bool *needsNetwork) const
{
    *needsNetwork = false;
    const QSize bucket = sizeBucket(request.decodeSize);
    const bool crop = request.crop && !bucket.isEmpty();
    // A filled view's picture is decoded and cut for the view's own size, so
    // that it is drawn as it is (a picture for another view of the bucket
    // would be scaled once more); the others cover the bucket.
    const QSize target = crop ? request.decodeSize : bucket;

    // 1. A frame of a local HEIC file.
    if (request.localHEICURL && request.localHEICURL->isLocalFile()) {
        const QString path = request.localHEICURL->toLocalFile();
        if (isRegularFile(path)) {
            const QString key = sizedKey(frameKey(path, request.localStageIndex), bucket, crop);
            if (auto hit = m_memory->object(key); hit && (!crop || fillServes(hit->size(), target)))
                return *hit;
            if (cancelled())
                return {};
            const QImage frame = readFrame(path, request.localStageIndex, kLocalFrameMaxSide, target, crop);
            if (!frame.isNull()) {
                // A HEIC frame takes long to decode again: it is kept as long
                // as memory allows.
                m_memory->insert(key, frame, false);
                return frame;
            }
        }
    }

    // 2. Memory.
    const QString key = sizedKey(request.address, bucket, crop);
    if (auto hit = memoryHit(key, request.address, crop ? target : QSize()))
        return *hit;
    if (cancelled())
        return {};

    // 3. A local file or the disk cache; else the network.
    if (const auto file = existingFile(request.address)) {
        const QImage picture = readFile(*file, target, crop);
        if (!picture.isNull())
            m_memory->insert(key, picture);
        return picture;
    }
    *needsNetwork = isWebURL(QUrl(request.address));
    return {};
}

QImage DiskImageCache::bundledNow(const QString &id) const
{
    const QString key = bundledKey(id);
    if (auto hit = m_memory->object(key))
        return *hit;
    const QString path = bundledThumbnailPath(id);
    if (path.isEmpty())
        return {};
    const QImage picture = readFile(path);
    m_memory->insert(key, picture);
    return picture;
}

template <typename T, typename Work>
QFuture<T> DiskImageCache::onWorker(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    if (!m_worker) {
        promise->addResult(T{});
        promise->finish();
        return future;
    }
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, work = std::move(work), promise]() mutable {
        fulfil<T>(*worker, std::move(work), std::move(promise));
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<QImage> DiskImageCache::requestImage(const ImageRequest &request)
{
    // Without a local frame to look at first, a memory hit needs no other
    // thread.
    if (!request.localHEICURL) {
        const QSize bucket = sizeBucket(request.decodeSize);
        const bool crop = request.crop && !bucket.isEmpty();
        if (auto hit = memoryHit(sizedKey(request.address, bucket, crop), request.address,
                                 crop ? request.decodeSize : QSize()))
            return QtFuture::makeReadyFuture(*hit);
    }

    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    if (!m_worker) {
        promise->addResult(QImage());
        promise->finish();
        return future;
    }
    m_decodePool.start([this, request, promise] {
        const Cancelled cancelled = [p = promise.get()] { return p->isCanceled(); };
        bool needsNetwork = false;
        QImage picture = cancelled() ? QImage() : lookUpLocally(request, cancelled, &needsNetwork);
        if (needsNetwork && !cancelled()) {
            QMetaObject::invokeMethod(
                m_worker, [worker = m_worker, request, promise] { worker->finishFromNetwork(request, promise); },
                Qt::QueuedConnection);
            return;
        }
        // 4. The built-in thumbnail.
        if (picture.isNull() && request.fallbackBundledID && !cancelled())
            picture = bundledNow(*request.fallbackBundledID);
        promise->addResult(picture);
        promise->finish();
    });
    return future;
}

QCoro::Task<QImage> DiskImageCache::image(ImageRequest request)
{
    const QFuture<QImage> future = requestImage(request);
    const QImage picture = co_await future;
    co_return picture;
}

QCoro::Task<std::optional<QUrl>> DiskImageCache::cachedFileURL(QString address)
{
    auto work = [address](DiskImageCacheWorker &worker) { return worker.cachedFileURL(address); };
    const QFuture<std::optional<QUrl>> future = onWorker<std::optional<QUrl>>(std::move(work));
    const std::optional<QUrl> file = co_await future;
    co_return file;
}

QCoro::Task<QImage> DiskImageCache::bundledThumbnail(QString id)
{
    const QFuture<QImage> future = QtConcurrent::run(&m_decodePool, [this, id] { return bundledNow(id); });
    const QImage picture = co_await future;
    co_return picture;
}

QCoro::Task<> DiskImageCache::prefetch(QStringList addresses, bool intoMemory)
{
    auto work = [addresses, intoMemory](DiskImageCacheWorker &worker) {
        return worker.prefetch(addresses, intoMemory);
    };
    const QFuture<bool> future = onWorker<bool>(std::move(work));
    co_await future;
}

QCoro::Task<> DiskImageCache::clearCache()
{
    const QFuture<void> future = QtConcurrent::run(&m_decodePool, [this] {
        m_memory->clear();
        static const QRegularExpression cacheName(QStringLiteral("^[0-9a-f]{64}\\.jpg$"));
        QDir folder(m_cacheDir);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
            if (cacheName.match(name).hasMatch())
                folder.remove(name);
        }
    });
    co_await future;
}

QString DiskImageCache::bundledThumbnailPath(const QString &id)
{
    if (!isSafePathComponent(id))
        return {};
    const QString folder = builtInThumbnailsFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + id + QStringLiteral(".jpg");
    return isRegularFile(path) ? path : QString();
}

QString DiskImageCache::frameKey(const QString &path, int requestedIndex)
{
    return QStringLiteral("heic_") + path + QLatin1Char('_') + QString::number(requestedIndex);
}

QString DiskImageCache::bundledKey(const QString &id)
{
    return QStringLiteral("bundle_thumb_") + id;
}

QString DiskImageCache::sizedKey(const QString &key, QSize decodeSize, bool cropped)
{
    if (decodeSize.isEmpty())
        return key;
    return (cropped ? QStringLiteral("filled_%1x%2_") : QStringLiteral("sized_%1x%2_"))
               .arg(decodeSize.width())
               .arg(decodeSize.height())
           + key;
}

QSize DiskImageCache::sizeBucket(QSize decodeSize)
{
    if (decodeSize.isEmpty())
        return {};
    const auto up = [](int side) { return (side + kSizeStep - 1) / kSizeStep * kSizeStep; };
    return {up(decodeSize.width()), up(decodeSize.height())};
}

QSize DiskImageCache::coverSize(QSize stored, QSize target)
{
    if (stored.isEmpty() || target.isEmpty())
        return stored;
    const double scale = qMax(double(target.width()) / stored.width(), double(target.height()) / stored.height());
    if (scale >= 1)
        return stored;
    return {qBound(1, int(std::ceil(stored.width() * scale)), stored.width()),
            qBound(1, int(std::ceil(stored.height() * scale)), stored.height())};
}

QRect DiskImageCache::fillPart(QSize decoded, QSize box)
{
    const QRect whole(QPoint(0, 0), decoded);
    if (decoded.isEmpty() || box.isEmpty())
        return whole;
    const double scale = qMin(double(decoded.width()) / box.width(), double(decoded.height()) / box.height());
    QSize part(qMin(decoded.width(), qRound(box.width() * scale)),
               qMin(decoded.height(), qRound(box.height() * scale)));
    if (part.width() >= box.width() && part.height() >= box.height() && part.width() <= box.width() + 1
        && part.height() <= box.height() + 1)
        part = box;
    return QRect((decoded.width() - part.width()) / 2, (decoded.height() - part.height()) / 2, part.width(),
                 part.height());
}

bool DiskImageCache::fillServes(QSize kept, QSize box)
{
    if (box.isEmpty())
        return true;
    if (kept.width() >= box.width() && kept.height() >= box.height())
        return true;
    const QSize bucket = sizeBucket(box);
    return kept.width() <= bucket.width() - kSizeStep || kept.height() <= bucket.height() - kSizeStep;
}

std::optional<QImage> DiskImageCache::memoryHit(const QString &key, const QString &address, QSize filled) const
{
    if (auto hit = m_memory->object(key); hit && (filled.isEmpty() || fillServes(hit->size(), filled)))
        return hit;
    // The picture at its stored size serves any smaller view.
    if (key != address)
        return m_memory->object(address);
    return std::nullopt;
}

bool DiskImageCache::memoryContains(const QString &key) const
{
    return m_memory->contains(key);
}

int DiskImageCache::memoryCount() const
{
    return m_memory->count();
}

qint64 DiskImageCache::memoryCost() const
{
    return m_memory->totalCost();
}
