#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own (a dbus-daemon it starts), so that
// what a test posts never reaches the other tests sharing the session bus of
// the run. Programs the test starts reach it through
// DBUS_SESSION_BUS_ADDRESS=address().
class PrivateBus
{
public:
    ~PrivateBus()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool start()
    {
        m_process.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(5000))
            line += m_process.readAllStandardOutput();
        m_address = QString::fromUtf8(line).trimmed();
        return !m_address.isEmpty();
    }

    QString address() const { return m_address; }

    // A connection of its own to the bus, under a name unique in the test.
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_process;
    QString m_address;
    QStringList m_connections;
};

// Listening to a signal sends its match rule to the bus without waiting, so
// a signal that another connection sends at once may reach the bus first. A
// call on the listening connection is answered only after the bus has taken
// every rule sent before it: true once that answer came.
inline bool rulesTaken(const QDBusConnection &bus)
{
    const QDBusMessage reply = QDBusConnection(bus).call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return reply.type() == QDBusMessage::ReplyMessage;
}
