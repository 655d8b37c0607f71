#include "Tool.h"

#include "core/Settings.h"

#include <QGuiApplication>
#include <QMap>

#include <cstdint>
#include <cstdio>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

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

namespace {

constexpr size_t kMegabyte = size_t(1) << 20;

char *alignedTo(char *address, size_t alignment, bool up)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(address) + (up ? alignment - 1 : 0);
    return reinterpret_cast<char *>(value & ~uintptr_t(alignment - 1));
}

// The tool runs one command and exits, and a command that decodes a large
// picture touches much memory once: a 5120x2880 HEVC frame and its still
// take about 50 MB. Two things make that cheaper.
//
// Reuse: glibc maps every large block afresh and unmaps it when it is
// freed, until the process has freed one (then it keeps blocks up to that
// size in its heap, up to 32 MB); a single run never gets there. Blocks up
// to that bound come from the heap from the start, and freed heap stays
// mapped, so a command reuses what it freed (a still's luma plane reuses
// the HEVC decoder's scratch plane).
//
// Huge pages: the heap grows once by 96 MB, and the part not used yet asks
// for transparent huge pages (the kernel gives them, in its usual "madvise"
// mode, only to memory that asks), so it is faulted in 2 MB at a time
// rather than 4 KB: as glibc's glibc.malloc.hugetlb setting does, which a
// program can only be given through its environment at start. Neither
// changes what the tool does; where the kernel has no huge pages or the heap
// cannot grow, memory comes as before.
void prepareHeap()
{
    mallopt(M_MMAP_THRESHOLD, int(32 * kMegabyte));
    mallopt(M_TRIM_THRESHOLD, int(256 * kMegabyte));

    const size_t hugePage = 2 * kMegabyte;
    mallopt(M_TOP_PAD, int(96 * kMegabyte));
    char *const end = static_cast<char *>(sbrk(0));
    // A block larger than the heap's free end makes glibc grow the heap, by
    // the block and the padding; freed, it leaves all of that free. (Held in
    // a volatile, so the compiler keeps a block that is never used.)
    static void *volatile growth = nullptr;
    growth = malloc(16 * kMegabyte);
    char *const grown = static_cast<char *>(sbrk(0));
    free(growth);
    mallopt(M_TOP_PAD, int(128 * 1024)); // glibc's default for later growth
    char *const from = alignedTo(end, hugePage, true), *const to = alignedTo(grown, hugePage, false);
    if (end != reinterpret_cast<char *>(-1) && to > from)
        madvise(from, size_t(to - from), MADV_HUGEPAGE);
}

} // namespace

int main(int argc, char **argv)
{
    prepareHeap();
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

    // The usage: all commands, or those of one name or group ("settings").
    auto printUsage = [&commands](QTextStream &to, const QString &only = {}) {
        if (only.isEmpty())
            to << "usage: qiro-tool COMMAND [ARGS]\n       qiro-tool help [COMMAND]\n       qiro-tool --version\n\n"
                  "commands:\n";
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            if (only.isEmpty() || it.key() == only || it.key().startsWith(only + QLatin1Char(' ')))
                to << (only.isEmpty() ? "  " : "usage: qiro-tool ") << it.key() << ' ' << it->usage << '\n';
        }
        to.flush();
    };
    auto knows = [&commands](const QString &name) {
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            if (it.key() == name || it.key().startsWith(name + QLatin1Char(' ')))
                return true;
        }
        return false;
    };
    // Wrong usage: the reason and the usage on stderr, exit status 2.
    auto usageError = [&](const QString &reason) {
        if (!reason.isEmpty())
            tool::err() << "qiro-tool: " << reason << "\n\n";
        printUsage(tool::err());
        return 2;
    };

    const QString first = args.value(0);
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        tool::out() << "qiro-tool " << QIRO_VERSION << Qt::endl;
        return 0;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        const QString topic = args.mid(1).join(QLatin1Char(' '));
        if (topic.isEmpty()) {
            printUsage(tool::out());
            return 0;
        }
        if (!knows(topic))
            return usageError(QStringLiteral("no command '%1'").arg(topic));
        printUsage(tool::out(), topic);
        return 0;
    }
    if (args.isEmpty())
        return usageError({});

    // Longest registered name that the arguments start with.
    QString match;
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const QStringList words = it.key().split(QLatin1Char(' '));
        if (words.size() <= args.size() && args.mid(0, words.size()) == words
            && words.size() > match.count(QLatin1Char(' ')) + (match.isEmpty() ? 0 : 1))
            match = it.key();
    }
    if (match.isEmpty()) {
        const QString unknown = first.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option '%1'")
                                                                   : QStringLiteral("unknown command '%1'");
        return usageError(unknown.arg(knows(first) ? args.join(QLatin1Char(' ')) : first));
    }
    // COMMAND --help: that command's usage.
    const QStringList rest = args.mid(match.count(QLatin1Char(' ')) + 1);
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        printUsage(tool::out(), match);
        return 0;
    }
    args = args.mid(match.count(QLatin1Char(' ')) + 1);
    const int status = commands.value(match).handler(args);
    tool::out().flush();
    tool::err().flush();
    return status;
}
