#pragma once

#include "core/EnumTable.h"
#include "core/QiroError.h"

#include <QString>

#include <optional>

// Whether the program starts when the user logs in.
enum class LoginItemStatus {
    notRegistered,    // no login item
    enabled,          // starts at login
    requiresApproval, // present but switched off by the user in the desktop's settings
    notFound,         // present but unreadable or not a usable entry
};

template <>
struct EnumTable<LoginItemStatus>
{
    static constexpr std::array<std::pair<LoginItemStatus, const char *>, 4> cases{{
        {LoginItemStatus::notRegistered, "notRegistered"},
        {LoginItemStatus::enabled, "enabled"},
        {LoginItemStatus::requiresApproval, "requiresApproval"},
        {LoginItemStatus::notFound, "notFound"},
    }};
};

// The program's login item: register, unregister, status. Register and
// unregister return the error that kept them from succeeding, or nothing.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual LoginItemStatus status() const = 0;
    virtual std::optional<QiroError> registerItem() = 0;
    virtual std::optional<QiroError> unregisterItem() = 0;
};

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/<application id>.desktop
// whose Exec line starts this program's own executable. The file is written
// atomically. Status:
//   no file                                               notRegistered
//   a desktop entry that is neither Hidden=true nor
//   X-GNOME-Autostart-enabled=false                       enabled
//   a desktop entry switched off by one of those keys     requiresApproval
//   a file that cannot be read or holds no [Desktop Entry] notFound
// Unregistering removes the file (nothing to remove is a success).
class LinuxLoginItem final : public LoginItem
{
public:
    // Defaults: QCoreApplication::applicationFilePath() and
    // AppEnvironment::applicationId().
    LinuxLoginItem();
    LinuxLoginItem(QString executablePath, QString applicationId);

    // <config home>/autostart/<application id>.desktop, following
    // XDG_CONFIG_HOME at every call.
    QString filePath() const;
    // The desktop entry installed with this program, found relative to it
    // (<prefix>/bin/../share/applications/<application id>.desktop).
    QString installedEntryPath() const;
    // The whole file registerItem() writes: the installed desktop entry's
    // [Desktop Entry] group (names, comments, icon, translations) when there
    // is one, started by the program's name when the search path finds this
    // very program there, else by its absolute path; without an installed
    // entry a plain entry with the absolute path.
    QByteArray entryText() const;

    LoginItemStatus status() const override;
    std::optional<QiroError> registerItem() override;
    std::optional<QiroError> unregisterItem() override;

private:
    QString execValue(bool installed) const;

    QString m_executablePath;
    QString m_applicationId;
};

// The login-item layer's errors (domain "Qiro.LoginItem").
QiroError loginItemError(const QString &description);

namespace DesktopEntry {

// One argument of an Exec key, quoted by the Desktop Entry rules: an argument
// that is empty or holds a reserved character (space, tab, newline, " ' \ > <
// ~ | & ; $ * ? # ( ) `) is put in double quotes with " ` $ \ escaped by a
// backslash; every % is doubled (a literal percent, not a field code).
QString quoteExecArgument(const QString &argument);

// A text as the value of a string key: \ becomes \\, newline \n, tab \t,
// carriage return \r, and a leading space \s.
QString escapeValue(const QString &value);

// The value of the Exec key as it appears in the file for a command line:
// the quoted arguments joined by spaces, then escaped as a string value.
// (A literal backslash inside a quoted argument therefore appears as four
// backslashes, a literal $ as \\$.)
QString execLine(const QStringList &arguments);

} // namespace DesktopEntry
