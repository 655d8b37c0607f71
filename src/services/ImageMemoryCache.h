#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>

// Decoded pictures by text key, bounded twice: at most `countLimit` entries
// and at most `costLimitBytes` of pixel data (QImage::sizeInBytes). When
// either bound is passed the least recently used entries go first; a picture
// larger than the whole byte ceiling is not kept at all. Safe to use from
// several threads.
class ImageMemoryCache
{
public:
    ImageMemoryCache(int countLimit, qint64 costLimitBytes);

    std::optional<QImage> object(const QString &key);
    bool contains(const QString &key) const;
    void insert(const QString &key, const QImage &image);
    void clear();

    int count() const;
    qint64 totalCost() const;
    int countLimit() const { return m_countLimit; }
    qint64 costLimit() const { return m_costLimit; }

    static qint64 costOf(const QImage &image) { return qMax<qint64>(image.sizeInBytes(), 1); }

private:
    struct Entry
    {
        QString key;
        QImage image;
        qint64 cost = 0;
    };
    using Order = std::list<Entry>; // most recently used first

    void removeLocked(Order::iterator it);
    void trimLocked();

    const int m_countLimit;
    const qint64 m_costLimit;
    mutable QMutex m_mutex;
    Order m_order;
    QHash<QString, Order::iterator> m_index;
    qint64 m_totalCost = 0;
};
