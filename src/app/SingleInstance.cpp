#include "SingleInstance.h"

#include "AppEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
const QByteArray kReopen = "reopen\n";
}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath), m_lock(socketPath + QStringLiteral(".lock"))
{
    // The lock is held for as long as the copy runs; only a lock whose owner
    // has ended counts as stale.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith(kReopen.trimmed()))
                    Q_EMIT reopenRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::defaultSocketPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QLatin1Char('/') + AppEnvironment::applicationId() + QStringLiteral(".sock");
}

bool SingleInstance::notifyRunningInstance(int waitMs)
{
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
    socket.write(kReopen);
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
    return true;
}

bool SingleInstance::listen()
{
    // Listening replaces whatever socket is at the path, so the lock, not
    // the socket, decides which copy runs.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!m_lock.tryLock(0)) {
        m_heldElsewhere = m_lock.error() == QLockFile::LockFailedError;
        return false;
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_path))
        return true;
    // The socket file is left from a copy that ended.
    QLocalServer::removeServer(m_path);
    return m_server.listen(m_path);
}
