#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// What one run of an outside program gave.
struct ProgramResult
{
    // False when the program was not found or could not be started.
    bool started = false;
    // False when it did not end within the time limit (it is then killed).
    bool finished = false;
    // The exit status; -1 unless it ended normally.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return started && finished && exitCode == 0; }
    // One line saying why it did not succeed: the last line it wrote to
    // stderr, else its exit status (at most 300 characters).
    QString failureText() const;
};

// Runs the desktop's own programs (gsettings, swaymsg, xwallpaper, xrandr)
// with an argument list, never through a shell, in a given environment: the
// program's own by default; tests pass a private bus, configuration folder or
// PATH. Programs are looked up in that environment's PATH.
class ProgramRunner
{
public:
    explicit ProgramRunner(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    const QProcessEnvironment &environment() const { return m_environment; }

    // The absolute path of `program` in the environment's PATH, or empty.
    QString find(const QString &program) const;

    // Runs the program with the arguments and no input, and waits
    // (asynchronously) for it to end, at most `timeoutMs`.
    QCoro::Task<ProgramResult> run(QString program, QStringList arguments, int timeoutMs = 20000) const;

private:
    QProcessEnvironment m_environment;
};
