#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Scheduler;

// Whether a tray host shows the program's tray icon, now and while the
// program runs. A stock GNOME session has none; a panel or bar may come and
// go. Checked at start and every kCheckIntervalMs; missing() is told at
// start when there is no host, and each time one goes away.
class TrayPresence : public QObject
{
    Q_OBJECT

public:
    using Probe = std::function<bool()>;
    static constexpr int kCheckIntervalMs = 5000;

    // Default probe: QSystemTrayIcon::isSystemTrayAvailable().
    explicit TrayPresence(Scheduler &scheduler, Probe probe = {}, QObject *parent = nullptr);

    // Looks for the host and logs what it found (qiro.app); tells missing()
    // when there is none. Call once, when the signal is connected.
    void start();
    bool isAvailable() const { return m_available; }

    // The tray host of this session, for the log: the program that owns the
    // StatusNotifierWatcher on the session bus, and on X11 the owner of the
    // _NET_SYSTEM_TRAY_S0 selection (its WM_CLASS or process). Empty when
    // neither is there.
    static QString hostDescription();

Q_SIGNALS:
    void missing();

private:
    void check();

    Scheduler &m_scheduler;
    Probe m_probe;
    bool m_available = true;
};
