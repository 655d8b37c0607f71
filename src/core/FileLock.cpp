/*
 * Takes the lock in the constructor by polling and gives it up in the destructor, so the object's
 * lifetime is the locked period. Failure throws nothing: callers must check isLocked before
 * touching the guarded file.
 */
#include "core/FileLock.h"

#include "core/AppPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString &lockPath, int waitMs)
{
    AppPaths::ensureFolder(QFileInfo(lockPath).absolutePath());
    // O_CLOEXEC matters because a started program would otherwise inherit the descriptor and keep
    // the lock alive.
    m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_error = QStringLiteral("the lock file %1 cannot be opened: %2").arg(lockPath, qt_error_string(errno));
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    // The non-blocking request is what allows a time limit; plain flock would wait indefinitely.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || deadline.hasExpired()) {
            m_error =
                errno == EWOULDBLOCK
                    ? QStringLiteral("another program holds the lock file %1").arg(lockPath)
                    : QStringLiteral("the lock file %1 cannot be locked: %2").arg(lockPath, qt_error_string(errno));
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        QThread::msleep(2);
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
