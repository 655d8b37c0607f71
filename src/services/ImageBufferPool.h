#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <memory>

// Pictures to decode into whose memory is already in place.
//
// The first write to each 4 KB page of a newly allocated picture costs a page
// fault: about 225 of them for a 640x360 thumbnail, which adds close to half
// its decode time again. The pool keeps a few blank pictures of the size and
// format last asked for, their pages written by a thread of its own, so a
// decode that takes one writes into memory that is already there while the
// thread makes the next. The work is the same; it is done ahead, on another
// core, instead of while a view waits.
//
// The pictures are ordinary QImages: whoever ends up holding one owns it as
// any other, and the pool keeps no hold on it. When no picture has been taken
// for kIdleMs the ready ones are let go, so an idle program holds none.
class ImageBufferPool
{
public:
    static constexpr int kIdleMs = 2000;

    // At most `maxReady` pictures and `maxBytes` bytes of them are kept
    // ready; a picture larger than `maxBytes` never is. They go after
    // `idleMs` without a take.
    ImageBufferPool(int maxReady, qint64 maxBytes, int idleMs = kIdleMs);
    ~ImageBufferPool();
    ImageBufferPool(const ImageBufferPool &) = delete;
    ImageBufferPool &operator=(const ImageBufferPool &) = delete;

    // A blank (all bits 0, unless given back) picture of that size and
    // format, or a null one
    // when none is ready. Either way the pool then keeps pictures of this
    // size and format ready, dropping those of another. Any thread.
    QImage take(QSize size, QImage::Format format);

    // Takes back a picture taken before, when nobody else holds it and
    // pictures of its size and format are still wanted: it is ready again as
    // it is, not blanked, so only a user that writes every pixel (a JPEG
    // decode) gives pictures back. Any thread.
    void giveBack(QImage picture);

    // Ends the pool's thread and drops the ready pictures; from then on
    // take() gives null pictures.
    void stop();

    // The bytes of a picture of that size and format, as QImage lays it out.
    static qint64 bytesOf(QSize size, QImage::Format format);
    int readyCount() const;
    qint64 maxBytes() const { return m_maxBytes; }

private:
    void run();

    const int m_maxReady;
    const qint64 m_maxBytes;
    const int m_idleMs;
    mutable QMutex m_mutex;
    QWaitCondition m_wanted;
    QList<QImage> m_ready;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    int m_target = 0; // how many of that size to keep ready
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};
