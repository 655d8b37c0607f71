#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// Keeps one running copy of the program per user and build. The first copy
// listens on a user-only local socket in XDG_RUNTIME_DIR; a later launch
// connects, asks the running copy to reopen its gallery and exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);

    // <XDG_RUNTIME_DIR>/<application id>.sock
    static QString defaultSocketPath();

    // True when another copy answered (and was asked to reopen); false when
    // this copy is now the one listening (or cannot listen, and runs alone).
    bool notifyRunningInstance();
    bool listen();

Q_SIGNALS:
    // Another launch asked this copy to show itself.
    void reopenRequested();

private:
    QString m_path;
    QLocalServer m_server;
};
