#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

// The outside events the wallpaper store and the catalog service react to.
// Signals are delivered on the main thread.
class SystemEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // The machine woke from sleep.
    void didWake();
    // The user switched to another virtual desktop.
    void activeDesktopChanged();
    // A display was connected or removed, or one changed size or position.
    void displayConfigurationChanged();
    // The application is about to quit. Emitted synchronously: receivers run
    // before the event loop ends, so they must only queue short work.
    void willTerminate();
    // The application became the active one (one of its windows got focus).
    void didBecomeActive();
};

// The events of a Linux desktop session:
// - didWake: logind's org.freedesktop.login1.Manager PrepareForSleep(false)
//   on the system bus. Without a system bus (containers, tests) it never
//   fires. Tests pass another connection (a private session bus) on which a
//   stand-in logind object emits the signal.
// - activeDesktopChanged: KWin's org.kde.KWin.VirtualDesktopManager
//   currentChanged or the older org.kde.KWin currentDesktopChanged on the
//   session bus; other desktops send nothing. KWin sends both for one switch,
//   so signals that arrive within kDesktopCoalesceMs make one event.
// - displayConfigurationChanged: QGuiApplication screenAdded/screenRemoved/
//   primaryScreenChanged and each screen's geometryChanged.
// - willTerminate: QCoreApplication::aboutToQuit, forwarded directly.
// - didBecomeActive: QGuiApplication::applicationStateChanged to
//   Qt::ApplicationActive.
// The display and activation signals need a QGuiApplication; under a plain
// QCoreApplication they never fire.
class LinuxSystemEvents final : public SystemEvents
{
    Q_OBJECT

public:
    static constexpr int kDesktopCoalesceMs = 100;

    explicit LinuxSystemEvents(QObject *parent = nullptr);
    LinuxSystemEvents(const QDBusConnection &loginBus, const QDBusConnection &sessionBus, QObject *parent = nullptr);

    // True when the logind signal could be subscribed to.
    bool watchesSleep() const { return m_watchesSleep; }

private Q_SLOTS:
    void onPrepareForSleep(bool starting);
    void onKWinDesktopChanged();

private:
    void watchScreen(class QScreen *screen);

    QTimer m_desktopCoalesce;
    bool m_watchesSleep = false;
};
