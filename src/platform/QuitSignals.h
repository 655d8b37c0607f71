#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (a logout ends programs with it, as does `kill`), SIGINT
// (Ctrl-C) and SIGHUP (the terminal went away) into an orderly quit of the
// application: QCoreApplication::quit() from the event loop, so the work
// that runs at quit (a running desktop preview puts its pictures back) runs
// as it does for a quit from the tray. A second such signal while quitting
// ends the program at once, as the signal would by default.
//
// One object per program, made on the main thread after the application
// object; its destruction puts the default handling back.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place.
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // The signal's number, before the quit is asked for.
    void received(int signal);

private:
    void handleReadable();

    QSocketNotifier *m_notifier = nullptr;
};
