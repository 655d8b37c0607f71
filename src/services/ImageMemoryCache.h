#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>

// Decoded pictures by text key, bounded three times: at most `countLimit`
// entries, at most `costLimitBytes` of pixel data (QImage::sizeInBytes), and
// at most `largeCountLimit` large pictures (of `largeBytes` or more, inserted
// as quick to decode again: a hero's slides, which its view holds while it
// shows them and which are decoded again when they come round). When a
// bound is passed the least recently used entries (of those large ones, for
// the third) go first; a picture larger than the whole byte ceiling is not
// kept at all. Safe to use from several threads.
class ImageMemoryCache
{
public:
    ImageMemoryCache(int countLimit, qint64 costLimitBytes, int largeCountLimit = 2, qint64 largeBytes = 1024 * 1024);

    std::optional<QImage> object(const QString &key);
    bool contains(const QString &key) const;
    // `quickToRedo`: a large picture counts against the large pictures' bound.
    void insert(const QString &key, const QImage &image, bool quickToRedo = true);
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
        bool large = false;
    };
    using Order = std::list<Entry>; // most recently used first

    void removeLocked(Order::iterator it);
    void trimLocked();

    const int m_countLimit;
    const qint64 m_costLimit;
    const int m_largeCountLimit;
    const qint64 m_largeBytes;
    int m_largeCount = 0;
    mutable QMutex m_mutex;
    Order m_order;
    QHash<QString, Order::iterator> m_index;
    qint64 m_totalCost = 0;
};
