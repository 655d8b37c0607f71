/*
 * Keeps images in a list ordered by last use, with a hash from key to list iterator so that lookup
 * and removal need no walk. object() and insert() put an entry at the front, and trimLocked()
 * removes from the back until the bounds hold. The public methods that touch this state take
 * m_mutex, and the Locked helpers rely on their caller holding it.
 */
#include "services/ImageMemoryCache.h"

ImageMemoryCache::ImageMemoryCache(int countLimit, qint64 costLimitBytes, int largeCountLimit, qint64 largeBytes)
    : m_countLimit(qMax(countLimit, 1)), m_costLimit(qMax<qint64>(costLimitBytes, 1)),
      m_largeCountLimit(qMax(largeCountLimit, 1)), m_largeBytes(qMax<qint64>(largeBytes, 1))
{}

std::optional<QImage> ImageMemoryCache::object(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return std::nullopt;
    // A hit makes the entry the most recently used.
    m_order.splice(m_order.begin(), m_order, *found);
    return m_order.front().image;
}

bool ImageMemoryCache::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_index.contains(key);
}

void ImageMemoryCache::insert(const QString &key, const QImage &image, bool quickToRedo)
{
    if (image.isNull())
        return;
    const qint64 cost = costOf(image);
    QMutexLocker lock(&m_mutex);
    // The old entry goes before the size check, so an image too large to keep still replaces the
    // older one under its key with nothing.
    if (const auto found = m_index.constFind(key); found != m_index.constEnd())
        removeLocked(*found);
    if (cost > m_costLimit)
        return;
    const bool large = quickToRedo && cost >= m_largeBytes;
    m_order.push_front(Entry{key, image, cost, large});
    m_index.insert(key, m_order.begin());
    m_totalCost += cost;
    if (large)
        ++m_largeCount;
    trimLocked();
}

void ImageMemoryCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_order.clear();
    m_index.clear();
    m_totalCost = 0;
    m_largeCount = 0;
}

int ImageMemoryCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_index.size());
}

qint64 ImageMemoryCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_totalCost;
}

void ImageMemoryCache::removeLocked(Order::iterator it)
{
    m_totalCost -= it->cost;
    if (it->large)
        --m_largeCount;
    // The key is read from the entry itself, so the list erase has to come last.
    m_index.remove(it->key);
    m_order.erase(it);
}

void ImageMemoryCache::trimLocked()
{
    while (!m_order.empty() && (int(m_order.size()) > m_countLimit || m_totalCost > m_costLimit))
        removeLocked(std::prev(m_order.end()));
    // The least recently used large pictures beyond their bound.
    for (auto it = m_order.end(); m_largeCount > m_largeCountLimit && it != m_order.begin();) {
        // Erasing this entry leaves the loop's iterator valid, since std::list invalidates only
        // the erased one; the next pass then looks at the new predecessor.
        const auto entry = std::prev(it);
        if (entry->large)
            removeLocked(entry);
        else
            it = entry;
    }
}
