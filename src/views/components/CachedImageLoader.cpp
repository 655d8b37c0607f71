#include "views/components/CachedImageLoader.h"

#include "core/FreedMemory.h"
#include "services/DiskImageCache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

#ifdef __GLIBC__
#endif

#include <qcoro/qcorotask.h>

namespace {

// Asks the cache for a built-in thumbnail (decoded on the cache's threads)
// and hands it back on this thread, unless the asker is gone by then.
// g++ 12: the awaited task is a named local.
QCoro::Task<> fetchBundled(QPointer<QObject> asker, QString id, std::function<void(const QImage &)> deliver)
{
    auto task = DiskImageCache::shared().bundledThumbnail(id);
    const QImage picture = co_await task;
    if (asker)
        deliver(picture);
}

// A second after the last picture let go, the free pages of the C heaps go
// back to the system. Pictures are decoded on the cache's threads, each with
// its own heap, and a heap keeps what a dropped picture freed; a slide show
// would otherwise hold about 10 MB more than the pictures it shows.
void trimHeapsSoon()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        if (!QCoreApplication::instance())
            return;
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, &releaseFreedMemorySoon);
    }
    timer->start();
}

} // namespace

CachedImageLoader::CachedImageLoader(QObject *parent) : QObject(parent) {}

CachedImageLoader::~CachedImageLoader()
{
    // The cache skips what it has not begun for this load.
    if (m_watcher)
        m_watcher->future().cancel();
}

void CachedImageLoader::setUrlString(const QString &text)
{
    if (m_urlString == text)
        return;
    m_urlString = text;
    Q_EMIT urlStringChanged();
    scheduleUpdate();
}

void CachedImageLoader::setBundledThumbID(const QString &id)
{
    if (m_bundledThumbID == id)
        return;
    m_bundledThumbID = id;
    Q_EMIT bundledThumbIDChanged();
    scheduleUpdate();
}

void CachedImageLoader::setLocalHEICURL(const QUrl &url)
{
    if (m_localHEICURL == url)
        return;
    m_localHEICURL = url;
    Q_EMIT localHEICURLChanged();
    scheduleUpdate();
}

void CachedImageLoader::setLocalStageIndex(int index)
{
    if (m_localStageIndex == index)
        return;
    m_localStageIndex = index;
    Q_EMIT localStageIndexChanged();
    scheduleUpdate();
}

void CachedImageLoader::setDecodeWidth(int width)
{
    if (m_decodeWidth == width)
        return;
    m_decodeWidth = width;
    Q_EMIT decodeSizeChanged();
    sizeChanged();
}

void CachedImageLoader::setDecodeHeight(int height)
{
    if (m_decodeHeight == height)
        return;
    m_decodeHeight = height;
    Q_EMIT decodeSizeChanged();
    sizeChanged();
}

void CachedImageLoader::setCropToFill(bool crop)
{
    if (m_cropToFill == crop)
        return;
    m_cropToFill = crop;
    Q_EMIT cropToFillChanged();
    // The same picture, cut another way: loaded again as for a resize.
    if (m_complete && m_lastKey && !m_loadBucket.isEmpty())
        load(true);
}

void CachedImageLoader::sizeChanged()
{
    // The first size of a laid-out view loads at once, so a picture in
    // memory is drawn in its first frame.
    if (m_complete && !m_lastKey && !pixelDecodeSize().isEmpty())
        update();
    else
        scheduleUpdate();
}

QSize CachedImageLoader::pixelDecodeSize() const
{
    if (m_decodeWidth < 0 || m_decodeHeight < 0)
        return QSize(-1, -1);
    return QSize(m_decodeWidth, m_decodeHeight);
}

void CachedImageLoader::fadeFinished()
{
    m_fading = false;
    if (m_previous.isNull() || m_current.isNull() || m_previous.cacheKey() == m_current.cacheKey())
        return;
    m_previous = QImage();
    Q_EMIT picturesChanged();
    trimHeapsSoon();
}

void CachedImageLoader::setCrossfadeDuration(double seconds)
{
    if (qFuzzyCompare(m_crossfadeDuration, seconds))
        return;
    m_crossfadeDuration = seconds;
    Q_EMIT crossfadeDurationChanged();
}

QImage CachedImageLoader::basePicture() const
{
    if (!m_previous.isNull())
        return m_previous;
    if (!m_current.isNull())
        return m_current;
    return m_fallback;
}

void CachedImageLoader::componentComplete()
{
    // The first load starts at once, so a picture in memory is drawn in the
    // view's first frame.
    m_complete = true;
    update();
}

QString CachedImageLoader::loadKey() const
{
    const QString file = m_localHEICURL.isLocalFile() ? m_localHEICURL.toLocalFile() : m_localHEICURL.toString();
    return m_urlString + QLatin1Char('|') + file + QLatin1Char('|') + QString::number(m_localStageIndex);
}

void CachedImageLoader::scheduleUpdate()
{
    if (!m_complete || m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
        m_updateQueued = false;
        update();
        },
        Qt::QueuedConnection);
}

void CachedImageLoader::update()
{
    // The built-in thumbnail stands in only until there is a picture.
    if (m_current.isNull() && m_fallbackID != m_bundledThumbID) {
        m_fallbackID = m_bundledThumbID;
        if (!m_fallbackID.isEmpty() && !DiskImageCache::bundledThumbnailPath(m_fallbackID).isEmpty()) {
            // The old one stays until the new one arrives.
            requestBundled(m_fallbackID);
        } else if (!m_fallback.isNull()) {
            m_fallback = QImage();
            Q_EMIT picturesChanged();
        }
    }
    // A view that is not laid out yet loads nothing.
    const QSize size = pixelDecodeSize();
    if (size.isValid() && size.isEmpty())
        return;
    if (m_lastKey != loadKey()) {
        load();
        return;
    }
    // A view grown past its picture's bucket loads it again at its size; so
    // does a cropped picture's view in another bucket or grown past the size
    // its picture was cut for.
    const QSize bucket = DiskImageCache::sizeBucket(size);
    if (!m_loadBucket.isEmpty()
        && (bucket.isEmpty() || bucket.width() > m_loadBucket.width() || bucket.height() > m_loadBucket.height()
            || (m_cropToFill
                && (bucket != m_loadBucket || size.width() > m_loadSize.width()
                    || size.height() > m_loadSize.height()))))
        load(true);
}

void CachedImageLoader::load(bool resizeOnly)
{
    // A resize while another wallpaper's picture is still on its way asks
    // for that picture at the new size: it still fades in when it comes, its
    // built-in stand-in kept meanwhile.
    const bool replacesPendingLoad = resizeOnly && !m_answered && !m_resizeLoad;
    m_lastKey = loadKey();
    ++m_load;
    m_answered = false;
    m_resizeLoad = resizeOnly && !replacesPendingLoad;
    if (!replacesPendingLoad)
        m_swapID.clear();
    m_loadSize = pixelDecodeSize();
    m_loadBucket = DiskImageCache::sizeBucket(m_loadSize);
    if (m_watcher) {
        m_watcher->future().cancel();
        // Its answer, even one already on its way, is not delivered.
        delete m_watcher;
        m_watcher = nullptr;
    }

    // Another wallpaper: its built-in thumbnail fades in while its picture
    // loads.
    if (!m_bundledThumbID.isEmpty() && !resizeOnly) {
        if (!m_lastBundledID.isEmpty() && m_lastBundledID != m_bundledThumbID
            && !DiskImageCache::bundledThumbnailPath(m_bundledThumbID).isEmpty()) {
            m_swapID = m_bundledThumbID;
            requestBundled(m_swapID);
        }
        m_lastBundledID = m_bundledThumbID;
    }

    ImageRequest request{.address = m_urlString};
    if (!m_bundledThumbID.isEmpty())
        request.fallbackBundledID = m_bundledThumbID;
    if (!m_localHEICURL.isEmpty())
        request.localHEICURL = m_localHEICURL;
    request.localStageIndex = m_localStageIndex;
    // A filled view's picture is cut for its own size, the others' decoded
    // for their bucket.
    request.decodeSize = m_cropToFill && !m_loadBucket.isEmpty() ? m_loadSize : m_loadBucket;
    request.crop = m_cropToFill;
    const QFuture<QImage> future = DiskImageCache::shared().requestImage(request);

    const quint64 number = m_load;
    if (future.isFinished()) {
        // A picture the cache held in memory.
        pictureArrived(number, future.resultCount() > 0 ? future.result() : QImage());
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, number, watcher] {
        if (m_watcher == watcher)
            m_watcher = nullptr;
        watcher->deleteLater();
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
            pictureArrived(number, watcher->result());
    });
    watcher->setFuture(future);
}

void CachedImageLoader::requestBundled(const QString &id)
{
    fetchBundled(this, id, [this, id](const QImage &picture) { bundledArrived(id, picture); });
}

void CachedImageLoader::bundledArrived(const QString &id, const QImage &picture)
{
    if (id == m_fallbackID && !picture.isNull() && picture.cacheKey() != m_fallback.cacheKey()) {
        m_fallback = picture;
        if (m_current.isNull())
            Q_EMIT picturesChanged();
    }
    // The stand-in of a load whose picture has not come yet.
    if (!m_swapID.isEmpty() && id == m_swapID) {
        m_swapID.clear();
        if (!m_answered && !picture.isNull())
            showOnTop(picture, bundledSwapMilliseconds);
    }
}

void CachedImageLoader::pictureArrived(quint64 number, const QImage &picture)
{
    if (number != m_load)
        return;
    m_answered = true;
    m_swapID.clear();
    // Nothing found: what is shown stays.
    if (picture.isNull())
        return;
    if (m_resizeLoad && !m_current.isNull()) {
        // The same picture, sharper: it takes the place of the one shown.
        if (!m_fading || m_previous.cacheKey() == m_current.cacheKey())
            m_previous = picture;
        m_current = picture;
        Q_EMIT picturesChanged();
        return;
    }
    if (m_current.isNull()) {
        // The view's first picture: no fade.
        m_previous = picture;
        m_current = picture;
        Q_EMIT fadeIn(0);
        Q_EMIT picturesChanged();
        return;
    }
    showOnTop(picture, qRound(m_crossfadeDuration * 1000));
}

void CachedImageLoader::showOnTop(const QImage &picture, int milliseconds)
{
    // Without a fade nothing is drawn beneath the new picture.
    m_previous = m_current.isNull() || milliseconds <= 0 ? picture : m_current;
    m_current = picture;
    m_fading = milliseconds > 0;
    Q_EMIT fadeIn(milliseconds);
    Q_EMIT picturesChanged();
}

#include "moc_CachedImageLoader.cpp"
