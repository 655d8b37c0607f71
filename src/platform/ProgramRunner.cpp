/*
 * Looks up an outside program in a given environment, runs it inside a coroutine and gathers its
 * exit status and output. A run goes through lookup, start and a timed wait, and an early return
 * leaves the flags showing how far it got. The failure text is later chosen from the captured
 * error output first and those flags second.
 */
#include "platform/ProgramRunner.h"

#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include <memory>

QString ProgramResult::failureText() const
{
    QString text;
    // Searched from the end for the first line that is not blank after trimming: "a\nb\n \n" gives
    // "b".
    const QStringList lines = QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.rbegin(); it != lines.rend() && text.isEmpty(); ++it)
        text = it->trimmed();
    if (text.isEmpty()) {
        if (!started)
            text = QStringLiteral("could not be started");
        else if (!finished)
            text = QStringLiteral("did not finish in time");
        else
            text = QStringLiteral("exit status %1").arg(exitCode);
    }
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("…");
    return text;
}

ProgramRunner::ProgramRunner(QProcessEnvironment environment) : m_environment(std::move(environment)) {}

QString ProgramRunner::find(const QString &program) const
{
    // A name with a slash is taken as a path and returned unchecked; a wrong one fails at the
    // start instead.
    if (program.contains(QLatin1Char('/')))
        return program;
    const QStringList path = m_environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Given an empty list, findExecutable() would search this process's own PATH, not the one in
    // m_environment.
    if (path.isEmpty())
        return {};
    return QStandardPaths::findExecutable(program, path);
}

// The arguments are taken by value because the coroutine can outlive the caller's temporaries.
QCoro::Task<ProgramResult> ProgramRunner::run(QString program, QStringList arguments, int timeoutMs) const
{
    ProgramResult result;
    const QString executable = find(program);
    if (executable.isEmpty())
        co_return result;

    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    process->setProgram(executable);
    process->setArguments(arguments);
    // A program that reads its input gets end of file at once and does not wait for it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    // Starting only waits for the program to be executed, which is quick.
    if (!process->waitForStarted(5000))
        co_return result;
    result.started = true;
    // Named, not a temporary inside co_await: GCC 12 destroys those twice.
    auto waiting = qCoro(process.get());
    if (!co_await waiting.waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished(1000);
        co_return result;
    }
    result.finished = true;
    // exitCode() means nothing after a crash, so -1 keeps such a run from passing as exit status
    // 0.
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.out = process->readAllStandardOutput();
    result.err = process->readAllStandardError();
    co_return result;
}
