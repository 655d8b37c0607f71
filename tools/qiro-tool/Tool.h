#pragma once

#include "core/QiroError.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// The subcommands of qiro-tool. Each command file registers its commands with
// a static ToolCommand; main() dispatches on the first word(s) of the command
// line. A command prints plain text to stdout, errors to stderr, and returns
// the process exit status.
namespace tool {

using Handler = std::function<int(const QStringList &args)>;

struct ToolCommand
{
    // `name` may hold several words ("settings get"); the longest match wins.
    ToolCommand(const char *name, const char *usage, Handler handler);
};

QTextStream &out();
QTextStream &err();

// Prints "qiro-tool: <message>" to stderr and returns 1.
int fail(const QString &message);
// Prints "DOMAIN CODE: description" to stderr and returns 1.
int failWith(const QiroError &error);

// Removes "--name value" from args and returns the value (or `fallback`).
QString takeOption(QStringList &args, const QString &name, const QString &fallback = {});
// Removes "--name" from args and tells whether it was there.
bool takeFlag(QStringList &args, const QString &name);

} // namespace tool
