/*
 * Switches starting at login on and off through a desktop entry in the user's autostart folder. No
 * state is kept in memory: status() reads the file at each call, so it also sees changes made by
 * other programs. Registering builds the whole text anew, from the installed launcher entry when
 * that can be read, else from a fixed set of keys. The command in it passes through two layers,
 * quoting for Exec and then escaping as a string value.
 */
#include "platform/LoginItem.h"

#include "core/AppEnvironment.h"
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

QiroError loginItemError(const QString &description)
{
    // The code is 1 for every login-item error, so only the description tells them apart.
    return QiroError(QStringLiteral("Qiro.LoginItem"), 1, description);
}

namespace DesktopEntry {

QString quoteExecArgument(const QString &argument)
{
    // The percent sign is missing here because it is doubled with or without quotes: 100% becomes
    // 100%% and stays unquoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs its quotes, or it would vanish when the arguments are joined with
    // spaces.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString out;
    out.reserve(argument.size() + 8);
    if (needsQuotes)
        out += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('%')) {
            out += QStringLiteral("%%");
            continue;
        }
        // These four characters are all in the reserved list, so an argument holding one is always
        // quoted and the backslash always stands inside quotes.
        if (needsQuotes
            && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        out += c;
    }
    if (needsQuotes)
        out += QLatin1Char('"');
    return out;
}

QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    // One pass over the input, so a backslash added for one character is never escaped a second
    // time.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString execLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(quoteExecArgument(argument));
    // A reader undoes the value escapes first and the quoting second, so the order here must be
    // the reverse. The argument a$b is quoted to "a\$b" and then written as "a\\$b".
    return escapeValue(quoted.join(QLatin1Char(' ')));
}

} // namespace DesktopEntry

LinuxLoginItem::LinuxLoginItem()
    : LinuxLoginItem(QCoreApplication::applicationFilePath(), AppEnvironment::applicationId())
{}

LinuxLoginItem::LinuxLoginItem(QString executablePath, QString applicationId)
    : m_executablePath(std::move(executablePath)), m_applicationId(std::move(applicationId))
{}

QString LinuxLoginItem::filePath() const
{
    return AppPaths::configHome() + QStringLiteral("/autostart/") + m_applicationId + QStringLiteral(".desktop");
}

#ifndef QIRO_INSTALLED_APPLICATIONS_RELATIVE
// Taken relative to the folder that holds the executable; a build with another layout can define
// it beforehand.
#define QIRO_INSTALLED_APPLICATIONS_RELATIVE "../share/applications"
#endif

QString LinuxLoginItem::installedEntryPath() const
{
    // The empty result makes launcherEntryLines() return nothing, so entryText() falls back to the
    // plain entry.
    if (!QFileInfo(m_executablePath).isAbsolute())
        return {};
    // With the default, /usr/bin/app and the id x give /usr/bin/../share/applications/x.desktop,
    // cleaned to /usr/share/applications/x.desktop. Cleaning works on the text alone and resolves
    // no symbolic links.
    return QDir::cleanPath(QFileInfo(m_executablePath).absolutePath() + QLatin1Char('/')
                           + QStringLiteral(QIRO_INSTALLED_APPLICATIONS_RELATIVE) + QLatin1Char('/') + m_applicationId
                           + QStringLiteral(".desktop"));
}

namespace {

// An installed desktop entry is small; anything larger is not one.
constexpr qint64 kMaxInstalledEntryBytes = 64 * 1024;

// The [Desktop Entry] group of an installed entry without the keys the
// autostart entry sets itself or must not carry (how to start, actions,
// D-Bus activation, being switched off), one line each; empty when the file
// is not a readable entry.
QStringList launcherEntryLines(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    // The size is checked before opening, which bounds what readAll() below takes into memory.
    if (path.isEmpty() || !info.isFile() || info.size() > kMaxInstalledEntryBytes || !file.open(QIODevice::ReadOnly))
        return {};
    static const QStringList dropped{QStringLiteral("Exec"),
                                     QStringLiteral("TryExec"),
                                     QStringLiteral("DBusActivatable"),
                                     QStringLiteral("Actions"),
                                     QStringLiteral("Hidden"),
                                     QStringLiteral("NoDisplay"),
                                     QStringLiteral("X-GNOME-Autostart-enabled")};
    QStringList lines;
    bool inMainGroup = false, sawGroup = false;
    for (const QString &rawLine : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header, such as one for an action, stops the collecting until the
            // main group appears again.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup || line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // Cuts the locale off, so Name[de] is looked up as Name and a dropped key goes together
        // with its translations.
        const QString key = line.left(eq).trimmed().section(QLatin1Char('['), 0, 0);
        if (!dropped.contains(key))
            lines.append(line);
    }
    return sawGroup ? lines : QStringList();
}

} // namespace

QString LinuxLoginItem::execValue(bool installed) const
{
    // The launcher's short form only when it starts this very program.
    if (installed) {
        const QString name = QFileInfo(m_executablePath).fileName();
        const QString found = QStandardPaths::findExecutable(name);
        // Canonical paths make a symbolic link on the search path count as the same program.
        // Another program of the same name, or an executable that no longer exists (its canonical
        // path is empty), leads to the absolute path below.
        if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(m_executablePath).canonicalFilePath())
            return DesktopEntry::execLine({name});
    }
    return DesktopEntry::execLine({m_executablePath});
}

QByteArray LinuxLoginItem::entryText() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    const QStringList installed = launcherEntryLines(installedEntryPath());
    if (!installed.isEmpty()) {
        // The installed entry's names, icon and translations, started as
        // that entry starts Qiro.
        for (const QString &line : installed)
            text += line + QLatin1Char('\n');
        // Exec and the autostart key were filtered out of the copied lines, so neither appears
        // twice.
        text += QStringLiteral("Exec=") + execValue(true) + QLatin1Char('\n');
        text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
        return text.toUtf8();
    }
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.0\n");
    text += QStringLiteral("Name=Qiro\n");
    text += QStringLiteral("Comment=Dynamic desktop wallpapers\n");
    text += QStringLiteral("Exec=") + execValue(false) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

namespace {

// The keys of the [Desktop Entry] group that decide whether an autostart
// entry runs. Values are compared after trimming; true/false are the only
// boolean spellings the format allows.
struct EntryFlags
{
    bool hasGroup = false;
    bool hidden = false;
    bool autostartDisabled = false;
};

// A repeated key counts by its last line, since each one assigns afresh: Hidden=true followed by
// Hidden=false leaves hidden false.
EntryFlags readFlags(const QByteArray &bytes)
{
    EntryFlags flags;
    bool inMainGroup = false;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            // Stays true once the group was seen, while inMainGroup follows the group being read.
            flags.hasGroup = flags.hasGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden")
            flags.hidden = value == "true";
        else if (key == "X-GNOME-Autostart-enabled")
            flags.autostartDisabled = value == "false";
    }
    return flags;
}

} // namespace

LoginItemStatus LinuxLoginItem::status() const
{
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists())
        return LoginItemStatus::notRegistered;
    QFile file(path);
    // Something stands at the path but is a folder or cannot be opened, which is kept apart from
    // having no login item.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return LoginItemStatus::notFound;
    const EntryFlags flags = readFlags(file.readAll());
    if (!flags.hasGroup)
        return LoginItemStatus::notFound;
    if (flags.hidden || flags.autostartDisabled)
        return LoginItemStatus::requiresApproval;
    return LoginItemStatus::enabled;
}

std::optional<QiroError> LinuxLoginItem::registerItem()
{
    // Checked before writing, so a failure here leaves an existing entry untouched.
    if (m_executablePath.isEmpty() || !QFileInfo(m_executablePath).isAbsolute())
        return loginItemError(QStringLiteral("the program's own path is unknown"));
    QString error;
    // This replaces an entry the user had switched off as well: the new text carries no Hidden key
    // and enables autostart, so a success turns requiresApproval into enabled.
    if (!writeFileAtomically(filePath(), entryText(), &error))
        return loginItemError(error);
    return std::nullopt;
}

std::optional<QiroError> LinuxLoginItem::unregisterItem()
{
    const QString path = filePath();
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // asked about too.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    // A link passes whatever it points to, since remove() deletes the link and not its target. A
    // folder is refused.
    if (!info.isSymLink() && !info.isFile())
        return loginItemError(QStringLiteral("%1 is not a file").arg(path));
    if (!file.remove())
        return loginItemError(file.errorString());
    return std::nullopt;
}
