#pragma once

#include "core/QiroError.h"
#include "platform/DesktopRules.h"
#include "platform/ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

// Runs a program in `environment` and waits for it.
inline ProgramResult runGnomeTool(const QProcessEnvironment &environment, const QString &program,
                                  const QStringList &arguments)
{
    return QCoro::waitFor(ProgramRunner(environment).run(program, arguments));
}

// A session bus of the test's own, started with dbus-run-session, with its own
// configuration and runtime folders: GNOME's settings store (dconf) is started
// on it and keeps its database in that configuration folder.
class GnomeSession
{
public:
    explicit GnomeSession(const QString &root) : m_root(root) {}
    ~GnomeSession()
    {
        m_process.closeWriteChannel(); // `cat` ends, and with it the session
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
            return false;
        QDir().mkpath(m_root + QStringLiteral("/config"));
        QDir().mkpath(m_root + QStringLiteral("/run"));
        QFile::setPermissions(m_root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/run"));
        m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(m_environment);
        m_process.start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat")});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(5000))
            line += m_process.readAllStandardOutput();
        const QString address = QString::fromUtf8(line).trimmed();
        if (address.isEmpty())
            return false;
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return true;
    }

    QProcessEnvironment environment() const { return m_environment; }

    // `gsettings get` of a background key, as the desktop would read it.
    QString get(const QString &key) const
    {
        const ProgramResult result =
            runGnomeTool(m_environment, QStringLiteral("gsettings"),
                         {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
        return DesktopRules::parseGVariantString(QString::fromUtf8(result.out))
            .value_or(QStringLiteral("<unreadable>"));
    }
    bool set(const QString &key, const QString &value) const
    {
        return runGnomeTool(m_environment, QStringLiteral("gsettings"),
                            {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"), key,
                             DesktopRules::gvariantString(value)})
            .succeeded();
    }

private:
    QString m_root;
    QProcess m_process;
    QProcessEnvironment m_environment;
};

// Whether this machine has GNOME's settings tool and background schema.
inline bool gnomeSettingsAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()
           && QFileInfo::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.background.gschema.xml"));
}
