/*
 * Learns the desktop's colour preference over D-Bus and caches it as a dark style and a light
 * flag. Construction subscribes to the change signal and then sends one asynchronous read. The
 * reply and later signals both end in update(), which emits changed() only when a cached answer
 * differs.
 */
#include "platform/Appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

const QString PortalAppearance::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalAppearance::path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalAppearance::interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString PortalAppearance::appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString PortalAppearance::colorSchemeKey = QStringLiteral("color-scheme");

namespace {

// The portal's Read wraps the value in one variant more than ReadOne does;
// both are taken apart here.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

PortalAppearance::PortalAppearance(QObject *parent) : PortalAppearance(QDBusConnection::sessionBus(), parent) {}

PortalAppearance::PortalAppearance(const QDBusConnection &bus, QObject *parent) : Appearance(parent), m_bus(bus)
{
    // Without a bus the defaults stay: no style and not light.
    if (!m_bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change in between is not missed. The slot is found
    // by this text, so its name and signature must match the declaration.
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    // Parented to this object, so it goes away with it if no reply comes.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalAppearance::answered);
}

std::optional<QString> PortalAppearance::styleFor(const QVariant &colorScheme)
{
    const QVariant value = unwrap(colorScheme);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (ok && scheme == 1)
        return QStringLiteral("Dark");
    return std::nullopt;
}

bool PortalAppearance::isLightScheme(const QVariant &colorScheme)
{
    bool ok = false;
    // `ok` is read after toUInt() has set it, as && evaluates left to right.
    return unwrap(colorScheme).toUInt(&ok) == 2 && ok;
}

void PortalAppearance::answered(QDBusPendingCallWatcher *watcher)
{
    // Deferred because the watcher is still emitting its signal.
    watcher->deleteLater();
    // A change that arrived first is newer than this answer.
    if (m_heardChange)
        return;
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    update(reply.arguments().first());
}

void PortalAppearance::onSettingChanged(const QDBusMessage &message)
{
    // SettingChanged(namespace, key, value)
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3 || arguments[0].toString() != appearanceNamespace
        || arguments[1].toString() != colorSchemeKey)
        return;
    // Set even when the value turns out unchanged: it is still newer than a pending reply.
    m_heardChange = true;
    update(arguments[2]);
}

void PortalAppearance::update(const QVariant &colorScheme)
{
    const std::optional<QString> style = styleFor(colorScheme);
    const bool light = isLightScheme(colorScheme);
    // Both are compared: going from 0 to 2 leaves the style empty and changes only the light flag.
    if (style == m_style && light == m_light)
        return;
    m_style = style;
    m_light = light;
    Q_EMIT changed();
}

#include "moc_Appearance.cpp"
