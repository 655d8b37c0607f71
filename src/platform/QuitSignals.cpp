/*
 * Carries a termination signal from the signal handler into the event loop: the handler writes its
 * number as one byte to a socket pair, and a notifier at the other end leads to the quit. The pair
 * is global because a handler has no object to work with, and it also shows whether an object is
 * already in charge. The pair must exist before the handlers go in and outlast them.
 */
#include "platform/QuitSignals.h"

#include "core/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// The pair the handler writes to and the event loop reads from: a signal
// handler may do little more than write(2).
int g_pair[2] = {-1, -1};

void onSignal(int signal)
{
    // write() can change errno, and the interrupted code may be just about to read it.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
    // A second signal while quitting is not caught again.
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (g_pair[0] >= 0)
        return; // another object handles them already
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0) {
        qCWarning(lcPlatform) << "quit signals are not handled:" << qt_error_string(errno);
        g_pair[0] = g_pair[1] = -1;
        return;
    }
    ::fcntl(g_pair[0], F_SETFL, ::fcntl(g_pair[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::handleReadable);
    setHandler(onSignal);
}

QuitSignals::~QuitSignals()
{
    // An object without a notifier installed no handlers, so it must leave those of the active one
    // alone.
    if (!m_notifier)
        return;
    setHandler(SIG_DFL);
    // Goes before the descriptors close, so that it does not watch a closed one.
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void QuitSignals::handleReadable()
{
    char byte = 0;
    if (::read(g_pair[1], &byte, 1) != 1)
        return;
    qCInfo(lcPlatform) << "quitting on signal" << int(byte);
    Q_EMIT received(int(byte));
    QCoreApplication::quit();
}

#include "moc_QuitSignals.cpp"
