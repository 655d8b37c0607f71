#include "Tool.h"

#include "core/Settings.h"

#include <QGuiApplication>
#include <QMap>

#include <cstdio>

#include <malloc.h>

namespace tool {

namespace {

struct Entry
{
    QString usage;
    Handler handler;
};

QMap<QString, Entry> &registry()
{
    static QMap<QString, Entry> commands;
    return commands;
}

} // namespace

ToolCommand::ToolCommand(const char *name, const char *usage, Handler handler)
{
    registry().insert(QString::fromUtf8(name), Entry{QString::fromUtf8(usage), std::move(handler)});
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString &message)
{
    err() << "qiro-tool: " << message << Qt::endl;
    return 1;
}

int failWith(const QiroError &error)
{
    err() << error.domain << ' ' << error.code << ": " << error.description << Qt::endl;
    return 1;
}

QString takeOption(QStringList &args, const QString &name, const QString &fallback)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

} // namespace tool

int main(int argc, char **argv)
{
    // The tool runs one command and exits. glibc maps every large block
    // afresh and unmaps it when it is freed, until the process has freed
    // one (then it keeps blocks up to that size in its heap, up to 32 MB);
    // a single run never gets there, so each large buffer costs new pages.
    // Keeping blocks up to that bound in the heap from the start, and up to
    // 64 MB of freed heap mapped, lets a command reuse what it freed: a
    // still reuses the HEVC decoder's scratch plane for its luma.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The tool never shows a window; without a display it still needs a
    // platform for screens and images.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qiro-tool"));
    // A damaged settings file that a command moves aside is reported once.
    Settings::setNoticeHandler([](const QString &message) { tool::err() << "qiro-tool: " << message << Qt::endl; });

    QStringList args = app.arguments().mid(1);
    const auto &commands = tool::registry();

    // Longest registered name that the arguments start with.
    QString match;
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const QStringList words = it.key().split(QLatin1Char(' '));
        if (words.size() <= args.size() && args.mid(0, words.size()) == words
            && words.size() > match.count(QLatin1Char(' ')) + (match.isEmpty() ? 0 : 1))
            match = it.key();
    }
    if (match.isEmpty()) {
        tool::err() << "usage: qiro-tool COMMAND [ARGS]\n\ncommands:\n";
        for (auto it = commands.begin(); it != commands.end(); ++it)
            tool::err() << "  " << it.key() << ' ' << it->usage << '\n';
        tool::err().flush();
        return args.isEmpty() || args.first() == QLatin1String("help") ? 0 : 1;
    }
    args = args.mid(match.count(QLatin1Char(' ')) + 1);
    const int status = commands.value(match).handler(args);
    tool::out().flush();
    tool::err().flush();
    return status;
}
