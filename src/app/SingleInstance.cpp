#include "app/SingleInstance.h"

#include "core/AppEnvironment.h"
#include "core/AppPaths.h"
#include "core/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kReopen = "reopen\n";

std::optional<uid_t> peerUserOf(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 || getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

// <caches folder>/<application id>/instance, made with mode 0700 and checked:
// a real folder (not a link) of this user, for this user only. Empty when it
// cannot be had.
QString ownCacheFolder()
{
    const QString caches = AppPaths::cachesFolder();
    if (caches.isEmpty() || !QDir::isAbsolutePath(caches))
        return {};
    const QString parent = QDir::cleanPath(caches + QLatin1Char('/') + AppEnvironment::applicationId());
    const QString folder = parent + QStringLiteral("/instance");
    AppPaths::ensureFolder(parent);
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700); // or it exists: checked next
    struct stat st
    {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, const QString &lockPath, QObject *parent)
    : QObject(parent), m_path(socketPath)
{
    const QString lock = !lockPath.isEmpty()     ? lockPath
                         : !socketPath.isEmpty() ? socketPath + QStringLiteral(".lock")
                                                 : QString();
    if (!lock.isEmpty()) {
        m_lock = std::make_unique<QLockFile>(lock);
        // The lock is held for as long as the copy runs; only a lock whose
        // owner has ended counts as stale.
        m_lock->setStaleLockTime(0);
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // "reopen", then the launcher's activation token, if any.
                const QByteArray line = socket->readAll().split('\n').value(0);
                const QList<QByteArray> words = line.split(' ');
                if (words.value(0) == kReopen.trimmed())
                    Q_EMIT reopenRequested(activationTokenFrom(words.value(1)));
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::launchActivationToken()
{
    return activationTokenFrom(qgetenv("XDG_ACTIVATION_TOKEN"));
}

QString SingleInstance::activationTokenFrom(const QByteArray &text)
{
    // Tokens are short printable words; anything else is not passed on.
    if (text.isEmpty() || text.size() > 256)
        return {};
    for (const char c : text) {
        if (c <= ' ' || c > '~')
            return {};
    }
    return QString::fromLatin1(text);
}

bool SingleInstance::isPrivateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 077) == 0;
}

bool SingleInstance::fitsSocketAddress(const QString &path)
{
    // The address holds the path and its terminating zero; Qt's listener
    // refuses a path that fills it to the last byte.
    return !path.isEmpty() && QFile::encodeName(path).size() + 1 < qsizetype(sizeof(sockaddr_un::sun_path));
}

SingleInstance::Location SingleInstance::defaultLocation()
{
    const QString id = AppEnvironment::applicationId();
    const QStringList names{id + QStringLiteral(".sock"),
                            AppEnvironment::isDev() ? QStringLiteral("qiro-dev.sock") : QStringLiteral("qiro.sock")};
    Location location;
    const auto place = [&](const QString &folder) {
        if (location.lockPath.isEmpty())
            location.lockPath = folder + QLatin1Char('/') + id + QStringLiteral(".lock");
        for (const QString &name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (fitsSocketAddress(path)) {
                location.socketPath = path;
                location.lockPath = path + QStringLiteral(".lock");
                return true;
            }
        }
        return false;
    };

    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime) && place(QDir::cleanPath(runtime)))
        return location;
    if (const QString own = ownCacheFolder(); !own.isEmpty() && place(own))
        return location;
    if (location.lockPath.isEmpty())
        qCWarning(lcApp) << "No private folder for the instance lock (XDG_RUNTIME_DIR and the caches folder do not "
                            "qualify); this copy cannot tell whether another one runs";
    else
        qCWarning(lcApp) << "No instance socket path fits the system's limit; only the lock" << location.lockPath
                         << "keeps one copy running, and later launches cannot reach it";
    return location;
}

bool SingleInstance::notifyRunningInstance(int waitMs)
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        socket.connectToServer(m_path);
        if (socket.waitForConnected(1000))
            break;
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(100);
    }
    // Only a copy of this user is handed the launch.
    const std::optional<uid_t> peer = (m_peerUser ? m_peerUser : peerUserOf)(socket.socketDescriptor());
    if (!peer || *peer != geteuid()) {
        qCWarning(lcApp) << "The listener at" << m_path << "does not run as this user; the launch is not handed over";
        socket.abort();
        return false;
    }
    const QByteArray token = launchActivationToken().toUtf8();
    socket.write(token.isEmpty() ? kReopen : kReopen.trimmed() + ' ' + token + '\n');
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
    return true;
}

bool SingleInstance::listen()
{
    if (!m_lock)
        return false;
    // Listening replaces whatever socket is at the path, so the lock, not
    // the socket, decides which copy runs.
    QDir().mkpath(QFileInfo(m_lock->fileName()).absolutePath());
    if (!m_lock->tryLock(0)) {
        m_heldElsewhere = m_lock->error() == QLockFile::LockFailedError;
        return false;
    }
    if (m_path.isEmpty())
        return true; // the one copy, though later launches cannot reach it
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_path))
        return true;
    // The socket file is left from a copy that ended.
    QLocalServer::removeServer(m_path);
    if (m_server.listen(m_path))
        return true;
    qCWarning(lcApp) << "Cannot listen at" << m_path << ":" << m_server.errorString();
    return true; // the lock is ours: still the one copy
}

bool SingleInstance::claimOrHandOver(int waitMs)
{
    if (notifyRunningInstance())
        return false;
    if (listen())
        return true;
    if (!m_heldElsewhere)
        return true; // no lock to be had: this copy runs on its own
    // A copy launched at the same moment may have taken the lock first: it
    // listens in a moment.
    if (notifyRunningInstance(waitMs))
        return false;
    if (m_path.isEmpty()) {
        qCWarning(lcApp) << "Another copy is running; without an instance socket it cannot be asked to show itself";
        return false;
    }
    qCWarning(lcApp) << "Another copy holds the instance lock but does not answer; this copy runs as well";
    return true;
}

#include "moc_SingleInstance.cpp"
