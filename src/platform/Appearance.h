#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

// Whether the desktop is in its dark appearance, and whether it is known to
// be light: a desktop that states no preference (or cannot be asked) is
// neither dark nor light.
class Appearance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)

public:
    using QObject::QObject;

    // "Dark" while the desktop prefers dark, else nothing.
    virtual std::optional<QString> interfaceStyle() const = 0;
    // True only while the desktop says it prefers light; false when it
    // prefers dark or states nothing.
    virtual bool isLight() const { return false; }

Q_SIGNALS:
    // interfaceStyle() or isLight() changed.
    void changed();
};

// The freedesktop settings portal (org.freedesktop.portal.Desktop,
// org.freedesktop.portal.Settings) on the session bus: the key color-scheme
// of the namespace org.freedesktop.appearance, 1 meaning "prefer dark". The
// value is asked for once without waiting (interfaceStyle() answers nothing
// until the reply is in; changed() follows when it says dark or light; 2
// means "prefer light", 0 no preference) and then
// follows the portal's SettingChanged signal. Without a portal it stays
// nothing, silently.
class PortalAppearance final : public Appearance
{
    Q_OBJECT

public:
    static const QString service;
    static const QString path;
    static const QString interface;
    static const QString appearanceNamespace;
    static const QString colorSchemeKey;

    explicit PortalAppearance(QObject *parent = nullptr);
    explicit PortalAppearance(const QDBusConnection &bus, QObject *parent = nullptr);

    std::optional<QString> interfaceStyle() const override { return m_style; }
    bool isLight() const override { return m_light; }

    // The style for a color-scheme value.
    static std::optional<QString> styleFor(const QVariant &colorScheme);
    // Whether a color-scheme value says "prefer light".
    static bool isLightScheme(const QVariant &colorScheme);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void answered(QDBusPendingCallWatcher *watcher);
    void update(const QVariant &colorScheme);

    QDBusConnection m_bus;
    std::optional<QString> m_style;
    bool m_light = false;
    bool m_heardChange = false;
};
