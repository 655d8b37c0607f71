/*
 * Zeroes pictures on a worker thread ahead of demand, so that take() hands one out or returns null
 * without waiting for a fill. take() records the wanted size, format and target count under
 * m_mutex, starts the thread on first use and wakes it. run() then fills m_ready up to m_target,
 * and giveBack() adds to the same list. stop() sets the flag that ends the loop and joins the
 * thread.
 */
#include "services/ImageBufferPool.h"

#include <cstring>

ImageBufferPool::ImageBufferPool(int maxReady, qint64 maxBytes, int idleMs)
    : m_maxReady(qMax(maxReady, 1)), m_maxBytes(maxBytes), m_idleMs(idleMs)
{}

ImageBufferPool::~ImageBufferPool()
{
    stop();
}

void ImageBufferPool::stop()
{
    // The ready pictures move here so that their memory is freed after the mutex is released.
    QList<QImage> dropped;
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        dropped.swap(m_ready);
        m_wanted.wakeAll();
    }
    if (m_thread)
        m_thread->wait();
}

qint64 ImageBufferPool::bytesOf(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return 0;
    // Each line padded to 32 bits.
    const qint64 bitsPerLine = qint64(size.width()) * QImage::toPixelFormat(format).bitsPerPixel();
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes a line.
    return (bitsPerLine + 31) / 32 * 4 * size.height();
}

QImage ImageBufferPool::take(QSize size, QImage::Format format)
{
    const qint64 bytes = bytesOf(size, format);
    // Past this check bytes lies between 1 and m_maxBytes, so the division below gives at least 1.
    if (bytes <= 0 || bytes > m_maxBytes)
        return {};

    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return {};
    if (size != m_size || format != m_format) {
        m_size = size;
        m_format = format;
        m_ready.clear();
    }
    // Also after the ready pictures went for being idle.
    m_target = int(qMin<qint64>(m_maxReady, m_maxBytes / bytes));
    QImage picture = m_ready.isEmpty() ? QImage() : m_ready.takeFirst();
    if (!m_thread) {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->setObjectName(QStringLiteral("qiro-image-pages"));
        m_thread->start();
    }
    m_wanted.wakeOne();
    return picture;
}

void ImageBufferPool::giveBack(QImage picture)
{
    // A picture whose data another QImage shares would be copied at its next write, which defeats
    // the reuse.
    if (picture.isNull() || !picture.isDetached())
        return;
    QMutexLocker lock(&m_mutex);
    if (m_stopping || picture.size() != m_size || picture.format() != m_format || m_ready.size() >= m_target)
        return;
    m_ready.append(std::move(picture));
}

int ImageBufferPool::readyCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_ready.size());
}

void ImageBufferPool::run()
{
    QMutexLocker lock(&m_mutex);
    while (!m_stopping) {
        if (m_ready.size() >= m_target) {
            // Nobody took one for a while: the ready pictures go, until the
            // next take() asks for them again.
            if (m_target > 0 && !m_wanted.wait(&m_mutex, m_idleMs)) {
                m_ready.clear();
                m_target = 0;
            } else if (m_target == 0) {
                // No timeout: with a target of 0 nothing can expire, so the thread sleeps until
                // take() or stop() wakes it.
                m_wanted.wait(&m_mutex);
            }
            continue;
        }
        const QSize size = m_size;
        const QImage::Format format = m_format;
        lock.unlock();
        // Writing every byte brings every page in.
        QImage picture(size, format);
        if (!picture.isNull())
            std::memset(picture.bits(), 0, size_t(picture.sizeInBytes()));
        lock.relock();
        // take() may have changed the size while the lock was free; m_ready holds one size and
        // format, so this picture is dropped.
        if (size != m_size || format != m_format)
            continue; // another size is wanted now
        if (picture.isNull())
            m_target = 0; // out of memory: no more of this size
        else if (!m_stopping)
            m_ready.append(std::move(picture));
    }
}
