/*
 * Watches the folder instead of the file, so a file that does not exist yet or is replaced by a
 * rename is still seen. The kernel queues events from construction on; count() drains them into a
 * running total.
 */
#include "support/FileWriteCounter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

FileWriteCounter::FileWriteCounter(const QString &path) : m_name(QFileInfo(path).fileName())
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
}

FileWriteCounter::~FileWriteCounter()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Gives -1 when inotify could not be started.
int FileWriteCounter::count()
{
    if (m_fd < 0)
        return -1;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            if (event->len > 0 && QFile::decodeName(event->name) == m_name)
                ++m_count;
            // Records vary in size: each is followed by its padded name.
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return m_count;
}
