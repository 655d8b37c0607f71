/*
 * Polls a probe and turns its answers into a stored state, log lines and the missing() signal.
 * start() takes the first answer and then schedules check(), which acts only when an answer
 * differs from the stored one. The host's description is gathered separately, from the session bus
 * and an X11 selection; it names the host but does not decide whether one counts as available.
 */
#include "app/TrayPresence.h"

#include "core/Logging.h"
#include "core/Scheduler.h"
#include "platform/X11Connection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QSystemTrayIcon>

#include <memory>

namespace {

// The name of a process, from /proc (empty when it cannot be read).
QString processName(uint pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // A process id of 0 stands for a failed lookup on the bus. The file's text ends in a newline,
    // which trimmed() takes off.
    if (pid == 0 || !comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Goes from the well-known name to its owner's unique bus name, then to the process id and the
// process name. When that last step fails, the unique name is reported instead. The calls wait for
// the bus to answer.
QString statusNotifierHost()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus)
        return {};
    // Fails when nobody owns the name.
    const QDBusReply<QString> reply = bus->serviceOwner(watcher);
    if (!reply.isValid())
        return {};
    const QString owner = reply.value();
    const QString name = processName(bus->servicePid(owner).value());
    return QStringLiteral("StatusNotifierWatcher owned by %1").arg(name.isEmpty() ? owner : name);
}

// xcb hands out replies allocated with malloc(), so they are released with free() on every way
// out.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&free)>;

QString x11TrayHost()
{
    xcb_connection_t *connection = X11Connection::application();
    if (!connection)
        return {};
    const xcb_window_t window = X11Connection::selectionOwner(connection, "_NET_SYSTEM_TRAY_S0");
    if (window == XCB_WINDOW_NONE)
        return {};
    // Reads at most 256 units of 4 bytes, 1024 bytes in all. A failed request, a missing property
    // or one of another type gives an empty array.
    auto property = [connection, window](xcb_atom_t name, xcb_atom_t type) {
        ReplyPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr),
            &free);
        if (!reply || reply->type != type)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    // WM_CLASS holds the instance and the class, each ended by a NUL.
    const QByteArray wmClass = property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // "bar\0Bar\0" splits into "bar", "Bar" and an empty part, so index 1 is the class; value()
    // gives an empty string when there are fewer parts.
    QString who = QString::fromLocal8Bit(wmClass.split('\0').value(1));
    if (who.isEmpty()) {
        const QByteArray pid = property(X11Connection::atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
        // Exactly one 32-bit number is accepted, so the cast never reads past the data.
        if (pid.size() == 4)
            who = processName(*reinterpret_cast<const uint32_t *>(pid.constData()));
    }
    if (who.isEmpty())
        who = QStringLiteral("window 0x%1").arg(window, 0, 16);
    return QStringLiteral("_NET_SYSTEM_TRAY_S0 owned by %1").arg(who);
}

} // namespace

TrayPresence::TrayPresence(Scheduler &scheduler, Probe probe, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_probe(std::move(probe))
{
    // Calling an empty std::function throws; with this default, start() and check() can call the
    // probe untested.
    if (!m_probe)
        m_probe = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

QString TrayPresence::hostDescription()
{
    QStringList hosts;
    for (const QString &host : {statusNotifierHost(), x11TrayHost()}) {
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts.join(QStringLiteral("; "));
}

void TrayPresence::start()
{
    m_available = m_probe();
    if (m_available)
        qCInfo(lcApp) << "tray host found:" << qPrintable(hostDescription());
    else
        qCInfo(lcApp) << "no tray host: the tray icon is not shown";
    // The state is stored before this, so a slot that asks isAvailable() gets the new answer.
    if (!m_available)
        Q_EMIT missing();
    m_scheduler.repeating(kCheckIntervalMs, this, [this] { check(); });
}

// Answers of yes, no, no, yes after a start with a host emit missing() once, at the first no. A
// host that leaves and returns between two checks goes unnoticed.
void TrayPresence::check()
{
    const bool available = m_probe();
    if (available == m_available)
        return;
    m_available = available;
    if (available) {
        qCInfo(lcApp) << "tray host came:" << qPrintable(hostDescription());
        return;
    }
    qCInfo(lcApp) << "tray host went away: the tray icon is not shown";
    Q_EMIT missing();
}

#include "moc_TrayPresence.cpp"
