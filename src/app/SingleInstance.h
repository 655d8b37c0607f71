#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// Keeps one running copy of the program per user and build. The first copy
// holds a lock file beside a user-only local socket in a private folder and
// listens on the socket; a later launch connects, asks the running copy to
// reopen its gallery and exits. A launch hands over only to a listener that
// runs as the same user.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Where the socket and its lock live.
    struct Location
    {
        QString socketPath; // empty: no socket path fits the system's limit
        QString lockPath;   // empty: no private folder could be had
    };

    // The user id of the process at the other end of a connected local
    // socket, if the system tells it.
    using PeerUser = std::function<std::optional<uid_t>(qintptr socketDescriptor)>;

    // `lockPath` empty: socketPath + ".lock". An empty `socketPath` with a
    // lock path: only the lock keeps this the one copy.
    explicit SingleInstance(const QString &socketPath, const QString &lockPath = {}, QObject *parent = nullptr);

    // A folder owned by this user with mode 0700 (XDG_RUNTIME_DIR must be one).
    static bool isPrivateFolder(const QString &path);
    // Where this user's copy listens: <application id>.sock, else a short
    // name (qiro.sock, qiro-dev.sock) when that is too long for a socket
    // address, first in XDG_RUNTIME_DIR when it is a private folder, then in
    // <caches folder>/<application id>/instance, made private here. The lock
    // is the socket path + ".lock", or <application id>.lock in the first of
    // those folders when no socket path fits. Warns (qiro.app) when a part
    // cannot be had.
    static Location defaultLocation();
    // Whether a local socket can be bound at `path` (its length).
    static bool fitsSocketAddress(const QString &path);

    // Replaces how the peer's user is found (tests simulate a listener of
    // another user); the default asks the system (SO_PEERCRED).
    void setPeerUser(PeerUser peerUser) { m_peerUser = std::move(peerUser); }

    // True when another copy of this user answered (and was asked to
    // reopen); false when nobody answered within `waitMs`, or the listener
    // runs as another user.
    bool notifyRunningInstance(int waitMs = 0);
    // Takes the lock and listens for later launches (when there is a socket
    // path). True when this copy holds the lock; false when another running
    // copy holds it (hand over to it: it may still be on its way to
    // listening) or when there is no lock to be had (run alone).
    bool listen();
    // Whether another running copy holds the lock.
    bool isHeldElsewhere() const { return m_heldElsewhere; }

    // A launch: true when this copy is to run (it is the only one, or no
    // other can be found), false when a running copy took the launch over or
    // holds the lock without a socket to reach it.
    bool claimOrHandOver(int waitMs = 5000);

    // The token a Wayland launcher gave this launch to activate a window
    // with (XDG_ACTIVATION_TOKEN), handed to the running copy so the
    // compositor lets its gallery come forward; empty for none.
    static QString launchActivationToken();
    // `text` when it is a plausible token (1-256 printable characters, no
    // blanks), else empty.
    static QString activationTokenFrom(const QByteArray &text);

Q_SIGNALS:
    // Another launch asked this copy to show itself, with the launch's
    // activation token (empty for none).
    void reopenRequested(const QString &activationToken);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_heldElsewhere = false;
    PeerUser m_peerUser;
    QLocalServer m_server;
};
