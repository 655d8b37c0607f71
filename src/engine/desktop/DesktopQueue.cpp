#include "engine/desktop/DesktopQueue.h"

#include "core/AppPaths.h"
#include "core/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct DesktopQueue::State
{
    QString lockPath;
    bool busy = false;
    bool gone = false;
    int lockFd = -1;
    std::deque<std::coroutine_handle<>> waiting;
};

namespace {

// Resumes waiting work from the event loop, never inside the work that
// just ended its turn.
void resumeLater(std::coroutine_handle<> handle)
{
    QObject *context = QCoreApplication::instance();
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

struct WaitForTurn
{
    DesktopQueue::State *state;

    bool await_ready()
    {
        if (state->busy)
            return false;
        state->busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) { state->waiting.push_back(waiting); }
    void await_resume() {}
};

// One attempt at the lock between processes: the open file, or -1 while
// another program holds it; `failed` when it cannot be had at all.
int tryLock(const QString &path, bool *failed)
{
    *failed = false;
    AppPaths::ensureFolder(QFileInfo(path).absolutePath());
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *failed = true;
        return -1;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return fd;
    *failed = errno != EWOULDBLOCK;
    ::close(fd);
    return -1;
}

} // namespace

DesktopQueue::DesktopQueue(QString lockPath) : m_state(std::make_shared<State>())
{
    m_state->lockPath = std::move(lockPath);
}

DesktopQueue::~DesktopQueue()
{
    m_state->gone = true;
    // Work that waits ends on its own: it finds an empty turn.
    for (const std::coroutine_handle<> handle : m_state->waiting)
        resumeLater(handle);
    m_state->waiting.clear();
}

QString DesktopQueue::defaultLockPath()
{
    return AppPaths::stateFolder() + QStringLiteral("/desktop.lock");
}

bool DesktopQueue::isBusy() const
{
    return m_state->busy;
}

QCoro::Task<DesktopQueue::Turn> DesktopQueue::turn()
{
    const std::shared_ptr<State> state = m_state;
    WaitForTurn waiting{state.get()};
    co_await waiting;
    if (state->gone)
        co_return Turn();
    Turn turn(state);
    if (state->lockPath.isEmpty())
        co_return turn;

    // Another program's turn: wait for it, without holding up the event loop.
    const QDeadlineTimer deadline(kLockWaitMs);
    while (true) {
        bool failed = false;
        const int fd = tryLock(state->lockPath, &failed);
        if (fd >= 0) {
            state->lockFd = fd;
            break;
        }
        if (failed || deadline.hasExpired()) {
            qCWarning(lcEngine) << "changing the desktop without the desktop lock" << state->lockPath
                                << (failed ? "(it cannot be taken)" : "(another program keeps it)");
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
        if (state->gone)
            co_return Turn();
    }
    co_return turn;
}

DesktopQueue::Turn &DesktopQueue::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void DesktopQueue::Turn::release()
{
    if (!m_state)
        return;
    const std::shared_ptr<State> state = std::move(m_state);
    m_state.reset();
    if (state->lockFd >= 0) {
        ::close(state->lockFd); // lets the lock go
        state->lockFd = -1;
    }
    if (state->gone)
        return;
    if (state->waiting.empty()) {
        state->busy = false;
        return;
    }
    // The next one takes over (still busy).
    const std::coroutine_handle<> next = state->waiting.front();
    state->waiting.pop_front();
    resumeLater(next);
}
