#pragma once

// Runs qiro-tool as its own process, for tests that check the command line.
// Test targets declared with TOOL in tests/CMakeLists.txt define
// QIRO_TOOL_PATH.

#include "support/TestTime.h"

#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int status = -1; // -1: did not finish
    QString out;
    QString err;
};

// The tool runs with this process's environment (so in the current TempHome),
// without locale variables, plus `env`.
inline ToolRun runToolAt(const QString &toolPath, const QStringList &args, const QHash<QString, QString> &env = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"})
        environment.remove(QString::fromLatin1(name));
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.start(toolPath, args);
    if (!process.waitForFinished(scaledMs(60000)))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

#ifdef QIRO_TOOL_PATH
inline ToolRun runTool(const QStringList &args, const QHash<QString, QString> &env = {})
{
    return runToolAt(QStringLiteral(QIRO_TOOL_PATH), args, env);
}
#endif
