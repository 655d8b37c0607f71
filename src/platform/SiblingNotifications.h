#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;

// The one message between the release and the development build running
// side by side: "I drive the desktop now". Each build posts it when it sets a
// picture; the other one then stops changing pictures by itself.
class SiblingNotifications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Tells every running build (this one too) that `sender` drives the
    // desktop now.
    virtual void postClaim(const QString &sender) = 0;

Q_SIGNALS:
    // A claim arrived, also one this process posted. `hasSender` is false
    // when the claim named no sender (no argument, or not a text).
    void claimReceived(const QString &sender, bool hasSender);
};

// The claim as a D-Bus signal on the session bus, which every program of
// the logged-in user's session shares: path /com/qiro/wallpaper, interface
// com.qiro.wallpaper, member didClaimDesktop, one text argument (the sender).
// Signals from any connection count.
class DBusSiblingNotifications final : public SiblingNotifications
{
    Q_OBJECT

public:
    static const QString path;
    static const QString interface;
    static const QString member;

    explicit DBusSiblingNotifications(QObject *parent = nullptr);
    explicit DBusSiblingNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    // False without a session bus: nothing is posted or received then.
    bool isConnected() const { return m_listening; }

    void postClaim(const QString &sender) override;

private Q_SLOTS:
    void onClaim(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};
