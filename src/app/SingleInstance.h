#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// Keeps one running copy of the program per user and build. The first copy
// holds a lock file beside a user-only local socket in XDG_RUNTIME_DIR and
// listens on the socket; a later launch connects, asks the running copy to
// reopen its gallery and exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);

    // <XDG_RUNTIME_DIR>/<application id>.sock
    static QString defaultSocketPath();

    // True when another copy answered (and was asked to reopen); false when
    // nobody answered within `waitMs`.
    bool notifyRunningInstance(int waitMs = 0);
    // Takes the lock and listens for later launches. False when another
    // running copy holds the lock (hand over to it: it may still be on its
    // way to listening) or when no socket can be made (run alone).
    bool listen();
    // Whether another running copy holds the lock.
    bool isHeldElsewhere() const { return m_heldElsewhere; }

Q_SIGNALS:
    // Another launch asked this copy to show itself.
    void reopenRequested();

private:
    QString m_path;
    QLockFile m_lock;
    bool m_heldElsewhere = false;
    QLocalServer m_server;
};
