/*
 * Turns notices from logind, KWin and Qt into the signals of SystemEvents. The subscriptions are
 * set up in the constructor, so the application object has to exist by then for the Qt ones to be
 * made. Display and quit notices are passed on as they come, while sleep, activation and desktop
 * notices are filtered or merged first.
 */
#include "platform/SystemEvents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");

const QString kKWinService = QStringLiteral("org.kde.KWin");

} // namespace

LinuxSystemEvents::LinuxSystemEvents(QObject *parent)
    : LinuxSystemEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{}

LinuxSystemEvents::LinuxSystemEvents(const QDBusConnection &loginBus, const QDBusConnection &sessionBus,
                                     QObject *parent)
    : SystemEvents(parent)
{
    // connect() is not const, hence the copy; copies of a QDBusConnection refer to the same
    // connection.
    QDBusConnection login = loginBus;
    if (login.isConnected()) {
        m_watchesSleep = login.connect(kLogindService, kLogindPath, kLogindInterface, QStringLiteral("PrepareForSleep"),
                                       this, SLOT(onPrepareForSleep(bool)));
    }

    m_desktopCoalesce.setSingleShot(true);
    m_desktopCoalesce.setInterval(kDesktopCoalesceMs);
    connect(&m_desktopCoalesce, &QTimer::timeout, this, &SystemEvents::activeDesktopChanged);
    QDBusConnection session = sessionBus;
    if (session.isConnected()) {
        // Plasma 5.x/6: the virtual desktop manager names desktops by id.
        session.connect(kKWinService, QStringLiteral("/VirtualDesktopManager"),
                        QStringLiteral("org.kde.KWin.VirtualDesktopManager"), QStringLiteral("currentChanged"), this,
                        SLOT(onKWinDesktopChanged()));
        // Older KWin: numbered desktops on the main object.
        session.connect(kKWinService, QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
                        QStringLiteral("currentDesktopChanged"), this, SLOT(onKWinDesktopChanged()));
    }

    if (auto *app = QCoreApplication::instance()) {
        // A queued delivery could come too late, since the event loop is already ending at this
        // point.
        connect(app, &QCoreApplication::aboutToQuit, this, &SystemEvents::willTerminate, Qt::DirectConnection);
    }
    // The cast gives null under a plain QCoreApplication, which skips the activation and screen
    // signals.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                Q_EMIT didBecomeActive();
        });
        connect(gui, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            // The loop below covers just the screens present now, so a later one has to be watched
            // from here.
            watchScreen(screen);
            Q_EMIT displayConfigurationChanged();
        });
        // These are not merged: removing the primary display, for example, can cause more than one
        // event.
        connect(gui, &QGuiApplication::screenRemoved, this, &SystemEvents::displayConfigurationChanged);
        connect(gui, &QGuiApplication::primaryScreenChanged, this, &SystemEvents::displayConfigurationChanged);
        for (QScreen *screen : QGuiApplication::screens())
            watchScreen(screen);
    }
}

void LinuxSystemEvents::watchScreen(QScreen *screen)
{
    // Qt drops this connection when the screen is destroyed, so a removed screen needs no cleanup.
    connect(screen, &QScreen::geometryChanged, this, &SystemEvents::displayConfigurationChanged);
}

void LinuxSystemEvents::onPrepareForSleep(bool starting)
{
    // true: going to sleep now; false: just woke up.
    if (!starting)
        Q_EMIT didWake();
}

void LinuxSystemEvents::onKWinDesktopChanged()
{
    // A running timer is not restarted, so a stream of notices cannot put the event off. Notices
    // at 0 and 30 ms give one event at about 100 ms; another at 150 ms starts a new wait.
    if (!m_desktopCoalesce.isActive())
        m_desktopCoalesce.start();
}

#include "moc_SystemEvents.cpp"
