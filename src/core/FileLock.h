#pragma once

#include <QString>

// An exclusive lock on a lock file (flock), shared by every program of the
// user that changes the file it guards. The system lets go of it when the
// holder ends, so a crashed program never leaves it taken. The lock file is
// made when missing and never removed.
class FileLock
{
public:
    // Waits at most `waitMs` for another holder (0: one try).
    explicit FileLock(const QString &lockPath, int waitMs = kDefaultWaitMs);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }
    // Why the lock was not taken (English, for logs and errors).
    QString error() const { return m_error; }

    static constexpr int kDefaultWaitMs = 10000;

private:
    int m_fd = -1;
    QString m_error;
};
