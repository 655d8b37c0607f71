/*
 * Turns Qt's screen list into DisplayInfo values and gathers added, removed, moved, resized and
 * newly primary screens into one changed() signal. The signal carries no data, so a listener calls
 * displays() again, and each call reads the screens afresh. A display's number comes from its
 * connector name alone, not from its place in the list.
 */
#include "platform/Displays.h"

#include <QGuiApplication>
#include <QScreen>

std::optional<DisplayInfo> Displays::mainDisplay() const
{
    const QList<DisplayInfo> all = displays();
    for (const DisplayInfo &display : all) {
        if (display.isMain)
            return display;
    }
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

quint32 Displays::screenNumberFor(const QString &connector)
{
    if (connector.isEmpty())
        return 0;
    quint32 hash = 2166136261u;
    for (const char byte : connector.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    const quint32 folded = hash & 0x7fffffffu;
    // Zero is kept for an empty connector, so a hash that folds to 0, such as 0x80000000, becomes
    // 1.
    return folded == 0 ? 1 : folded;
}

LinuxDisplays::LinuxDisplays(QObject *parent) : Displays(parent)
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!gui)
        return;
    // A screen added later needs its own geometry connection, made before listeners hear of it;
    // the loop below covers those already present.
    connect(gui, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        Q_EMIT changed();
    });
    connect(gui, &QGuiApplication::screenRemoved, this, &Displays::changed);
    connect(gui, &QGuiApplication::primaryScreenChanged, this, &Displays::changed);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
}

void LinuxDisplays::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &Displays::changed);
}

DisplayInfo LinuxDisplays::describe(const QScreen *screen, bool isMain)
{
    DisplayInfo info;
    info.connector = screen->name();
    info.name = screen->model().trimmed();
    if (info.name.isEmpty())
        info.name = info.connector;
    info.screenNumber = screenNumberFor(info.connector);
    info.logicalSize = screen->geometry().size();
    info.position = screen->geometry().topLeft();
    info.devicePixelRatio = screen->devicePixelRatio();
    info.isMain = isMain;
    return info;
}

QList<DisplayInfo> LinuxDisplays::displays() const
{
    QList<DisplayInfo> out;
    // Without a QGuiApplication there are no screens to ask for, so the list stays empty.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return out;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens())
        out.append(describe(screen, screen == primary));
    return out;
}

#include "moc_Displays.cpp"
