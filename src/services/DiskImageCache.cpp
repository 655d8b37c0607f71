#include "DiskImageCache.h"

#include "AppPaths.h"
#include "BuiltInResources.h"
#include "ImageMemoryCache.h"
#include "ImageSource.h"
#include "Logging.h"
#include "SafePath.h"
#include "WebURL.h"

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

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <functional>
#include <type_traits>

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Qiro-macOS/1.0");

using Cancelled = std::function<bool()>;
const Cancelled never = [] { return false; };

bool isRegularFile(const QString &path)
{
    // QFileInfo::isFile() is false for folders, devices, sockets and pipes,
    // and follows a link to what it names.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A picture file's first frame, orientation applied: HEIC through libheif,
// other formats through Qt's readers (their allocation limit applies).
QImage readPicture(const QString &path)
{
    if (ImageSource::looksLikeHeic(path)) {
        const auto source = ImageSource::open(path);
        if (!source)
            return {};
        const auto frame = source->decodeFrame(0);
        return frame ? *frame : QImage();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage decodeBody(const QByteArray &body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage decodeLocalFrame(const QString &path, int index, int maxSide)
{
    const auto source = ImageSource::open(path);
    if (!source)
        return {};
    const auto frame = source->thumbnail(index, maxSide);
    return frame ? *frame : QImage();
}

} // namespace

// Lives on the cache's worker thread: every member runs there, one step at a
// time; while one request waits for the network or a decode, others go on.
class DiskImageCacheWorker : public QObject
{
public:
    DiskImageCacheWorker(const DiskImageCache &cache, DiskImageCache::Limits limits,
                         std::shared_ptr<ImageMemoryCache> memory, QThreadPool *pool)
        : m_cache(cache), m_limits(limits), m_memory(std::move(memory)), m_pool(pool)
    {}

    // Replies still under way when the worker ends are let go without
    // touching them again.
    ~DiskImageCacheWorker() override
    {
        m_stopping = true;
        delete m_network;
    }

    QCoro::Task<QImage> image(ImageRequest request, Cancelled cancelled);
    QCoro::Task<std::optional<QUrl>> cachedFileURL(QString address);
    QCoro::Task<QImage> bundledThumbnail(QString id);
    QCoro::Task<bool> prefetch(QStringList addresses);
    QCoro::Task<bool> clear();

private:
    struct CachedFile
    {
        QString path;
        // The picture when it was just downloaded and decoded, so it is not
        // decoded a second time.
        QImage decoded;
    };

    QCoro::Task<std::optional<CachedFile>> cachedFile(QString address, Cancelled cancelled);
    QCoro::Task<std::optional<QByteArray>> download(QUrl url);
    QCoro::Task<QImage> pictureOf(CachedFile file);

    template <typename Fn>
    auto decodeOffThread(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>>
    {
        auto future = QtConcurrent::run(m_pool, std::move(fn));
        auto result = co_await future;
        co_return result;
    }

    QNetworkAccessManager *network()
    {
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        return m_network;
    }

    const DiskImageCache &m_cache;
    const DiskImageCache::Limits m_limits;
    std::shared_ptr<ImageMemoryCache> m_memory;
    QThreadPool *m_pool;
    QNetworkAccessManager *m_network = nullptr;
    bool m_stopping = false;
};

QCoro::Task<QImage> DiskImageCacheWorker::image(ImageRequest request, Cancelled cancelled)
{
    // 1. A frame of a local HEIC file.
    if (request.localHEICURL && request.localHEICURL->isLocalFile()) {
        const QString path = request.localHEICURL->toLocalFile();
        if (isRegularFile(path)) {
            const QString key = DiskImageCache::frameKey(path, request.localStageIndex);
            if (auto hit = m_memory->object(key))
                co_return *hit;
            if (cancelled())
                co_return QImage();
            const int index = request.localStageIndex;
            auto decode = [path, index] { return decodeLocalFrame(path, index, DiskImageCache::localFrameMaxSide); };
            auto decoding = decodeOffThread(std::move(decode));
            const QImage frame = co_await decoding;
            if (!frame.isNull()) {
                m_memory->insert(key, frame);
                co_return frame;
            }
        }
    }

    // 2. Memory.
    if (auto hit = m_memory->object(request.address))
        co_return *hit;
    if (cancelled())
        co_return QImage();

    // 3. A local file, the disk cache or the network.
    auto lookingUp = cachedFile(request.address, cancelled);
    const std::optional<CachedFile> file = co_await lookingUp;
    if (file) {
        auto loading = pictureOf(*file);
        const QImage picture = co_await loading;
        if (!picture.isNull()) {
            m_memory->insert(request.address, picture);
            co_return picture;
        }
    }

    // 4. The built-in thumbnail.
    if (!request.fallbackBundledID || cancelled() || m_stopping)
        co_return QImage();
    auto fallback = bundledThumbnail(*request.fallbackBundledID);
    const QImage thumbnail = co_await fallback;
    co_return thumbnail;
}

QCoro::Task<std::optional<QUrl>> DiskImageCacheWorker::cachedFileURL(QString address)
{
    auto lookingUp = cachedFile(address, never);
    const std::optional<CachedFile> file = co_await lookingUp;
    if (!file)
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(file->path);
}

QCoro::Task<QImage> DiskImageCacheWorker::bundledThumbnail(QString id)
{
    const QString key = DiskImageCache::bundledKey(id);
    if (auto hit = m_memory->object(key))
        co_return *hit;
    const QString path = DiskImageCache::bundledThumbnailPath(id);
    if (path.isEmpty())
        co_return QImage();
    auto decode = [path] { return readPicture(path); };
    auto decoding = decodeOffThread(std::move(decode));
    const QImage picture = co_await decoding;
    m_memory->insert(key, picture);
    co_return picture;
}

QCoro::Task<bool> DiskImageCacheWorker::prefetch(QStringList addresses)
{
    for (const QString &address : addresses) {
        if (m_memory->contains(address))
            continue;
        auto lookingUp = cachedFile(address, never);
        const std::optional<CachedFile> file = co_await lookingUp;
        if (!file)
            continue;
        auto loading = pictureOf(*file);
        const QImage picture = co_await loading;
        m_memory->insert(address, picture);
    }
    co_return true;
}

QCoro::Task<bool> DiskImageCacheWorker::clear()
{
    m_memory->clear();
    static const QRegularExpression cacheName(QStringLiteral("^[0-9a-f]{64}\\.jpg$"));
    QDir folder(m_cache.cacheDir());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (cacheName.match(name).hasMatch())
            folder.remove(name);
    }
    co_return true;
}

QCoro::Task<std::optional<DiskImageCacheWorker::CachedFile>> DiskImageCacheWorker::cachedFile(QString address,
                                                                                              Cancelled cancelled)
{
    // A local picture is used where it is, never copied.
    if (address.startsWith(QLatin1String("file://"))) {
        const QUrl url(address);
        if (url.isValid() && url.isLocalFile() && isRegularFile(url.toLocalFile()))
            co_return CachedFile{url.toLocalFile(), {}};
    }
    if (address.startsWith(QLatin1Char('/')) && isRegularFile(address))
        co_return CachedFile{address, {}};

    const QString diskPath = m_cache.diskFilePath(address);
    if (isRegularFile(diskPath))
        co_return CachedFile{diskPath, {}};

    // Only web addresses go to the network.
    const QUrl url(address);
    if (!isWebURL(url) || cancelled())
        co_return std::nullopt;
    auto downloading = download(url);
    const std::optional<QByteArray> body = co_await downloading;
    if (!body)
        co_return std::nullopt;

    // The body enters the disk cache only once it has decoded.
    auto decodeAndStore = [bytes = *body, diskPath] {
        QImage decoded = decodeBody(bytes);
        if (decoded.isNull())
            return QImage();
        QString error;
        if (!writeFileAtomically(diskPath, bytes, &error)) {
            qCDebug(lcImaging) << "image cache: cannot write" << diskPath << error;
            return QImage();
        }
        return decoded;
    };
    auto storing = decodeOffThread(std::move(decodeAndStore));
    const QImage picture = co_await storing;
    if (picture.isNull())
        co_return std::nullopt;
    co_return CachedFile{diskPath, picture};
}

QCoro::Task<std::optional<QByteArray>> DiskImageCacheWorker::download(QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);

    QNetworkReply *reply = network()->get(request);
    // A body over the limit is cut off as soon as its size shows.
    auto tooLarge = std::make_shared<bool>(false);
    const auto checkSize = [reply, tooLarge, max = m_limits.maxDownloadBytes](qint64 size) {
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
    if (body.size() > m_limits.maxDownloadBytes)
        co_return std::nullopt;
    co_return body;
}

QCoro::Task<QImage> DiskImageCacheWorker::pictureOf(CachedFile file)
{
    if (!file.decoded.isNull())
        co_return file.decoded;
    const QString path = file.path;
    auto decode = [path] { return readPicture(path); };
    auto decoding = decodeOffThread(std::move(decode));
    const QImage picture = co_await decoding;
    co_return picture;
}

namespace {

DiskImageCache *g_shared = nullptr;

template <typename T, typename Work>
QCoro::Task<> fulfil(DiskImageCacheWorker &worker, Work work, std::shared_ptr<QPromise<T>> promise)
{
    const Cancelled cancelled = [p = promise.get()] { return p->isCanceled(); };
    T value{};
    if (!cancelled()) {
        auto task = work(worker, cancelled);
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
        // The worker thread ends with the application object; the instance
        // itself stays (and answers nothing) for the rest of the process.
        qAddPostRoutine([] { g_shared->shutDown(); });
        return g_shared;
    }();
    return *instance;
}

DiskImageCache::DiskImageCache(const QString &cacheDir, Limits limits)
    : m_cacheDir(cacheDir), m_limits(limits),
      m_memory(std::make_shared<ImageMemoryCache>(limits.countLimit, limits.costLimitBytes))
{
    AppPaths::ensureFolder(m_cacheDir);
    m_decodePool.setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
    m_decodePool.setObjectName(QStringLiteral("qiro-image-decode"));

    m_thread.setObjectName(QStringLiteral("qiro-image-cache"));
    m_worker = new DiskImageCacheWorker(*this, m_limits, m_memory, &m_decodePool);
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
    m_decodePool.waitForDone();
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}

QString DiskImageCache::diskFilePath(const QString &address) const
{
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_cacheDir + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".jpg");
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
    // Without a local frame to look at first, a memory hit needs no trip to
    // the worker.
    if (!request.localHEICURL) {
        if (auto hit = m_memory->object(request.address))
            return QtFuture::makeReadyFuture(*hit);
    }
    return onWorker<QImage>([request](DiskImageCacheWorker &worker, const Cancelled &cancelled) {
        return worker.image(request, cancelled);
    });
}

// Every awaited operand below is a named local: g++ 12 destroys some
// temporaries of a co_await expression twice.

QCoro::Task<QImage> DiskImageCache::image(ImageRequest request)
{
    const QFuture<QImage> future = requestImage(request);
    const QImage picture = co_await future;
    co_return picture;
}

QCoro::Task<std::optional<QUrl>> DiskImageCache::cachedFileURL(QString address)
{
    auto work = [address](DiskImageCacheWorker &worker, const Cancelled &) { return worker.cachedFileURL(address); };
    const QFuture<std::optional<QUrl>> future = onWorker<std::optional<QUrl>>(std::move(work));
    const std::optional<QUrl> file = co_await future;
    co_return file;
}

QCoro::Task<QImage> DiskImageCache::bundledThumbnail(QString id)
{
    auto work = [id](DiskImageCacheWorker &worker, const Cancelled &) { return worker.bundledThumbnail(id); };
    const QFuture<QImage> future = onWorker<QImage>(std::move(work));
    const QImage picture = co_await future;
    co_return picture;
}

QCoro::Task<> DiskImageCache::prefetch(QStringList addresses)
{
    auto work = [addresses](DiskImageCacheWorker &worker, const Cancelled &) { return worker.prefetch(addresses); };
    const QFuture<bool> future = onWorker<bool>(std::move(work));
    co_await future;
}

QCoro::Task<> DiskImageCache::clearCache()
{
    auto work = [](DiskImageCacheWorker &worker, const Cancelled &) { return worker.clear(); };
    const QFuture<bool> future = onWorker<bool>(std::move(work));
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
