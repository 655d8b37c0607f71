/*
 * Sends and receives one D-Bus signal, on the session bus unless another connection is given.
 * Construction subscribes to it, and an arriving message goes through onClaim, which reduces its
 * arguments to a sender text and a flag for claimReceived. Without a connected bus, nothing is
 * subscribed to and posting returns at once.
 */
#include "platform/SiblingNotifications.h"

#include "core/Logging.h"

#include <QDBusMessage>

const QString DBusSiblingNotifications::path = QStringLiteral("/com/qiro/wallpaper");
const QString DBusSiblingNotifications::interface = QStringLiteral("com.qiro.wallpaper");
const QString DBusSiblingNotifications::member = QStringLiteral("didClaimDesktop");

DBusSiblingNotifications::DBusSiblingNotifications(QObject *parent)
    : DBusSiblingNotifications(QDBusConnection::sessionBus(), parent)
{}

DBusSiblingNotifications::DBusSiblingNotifications(const QDBusConnection &bus, QObject *parent)
    : SiblingNotifications(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Any sender, any arguments: a claim without a text still counts.
    m_listening = m_bus.connect(QString(), path, interface, member, this, SLOT(onClaim(QDBusMessage)));
    if (!m_listening)
        qCWarning(lcPlatform) << "cannot listen for the sibling build's claims:" << m_bus.lastError().message();
}

void DBusSiblingNotifications::postClaim(const QString &sender)
{
    // Tests the connection, not m_listening: claims can still go out when the subscription failed.
    if (!m_bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
    signal << sender;
    if (!m_bus.send(signal))
        qCWarning(lcPlatform) << "cannot post the desktop claim:" << m_bus.lastError().message();
}

void DBusSiblingNotifications::onClaim(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The first argument must really be a text; a number, which toString() would convert, gives an
    // empty sender and false.
    const bool hasSender = !arguments.isEmpty() && arguments.first().metaType() == QMetaType::fromType<QString>();
    Q_EMIT claimReceived(hasSender ? arguments.first().toString() : QString(), hasSender);
}

#include "moc_SiblingNotifications.cpp"
