#include "QiroAppDelegate.h"

#include "AnalyticsService.h"
#include "Settings.h"

#include <QGuiApplication>
#include <QWindow>

QPointer<QiroAppDelegate> QiroAppDelegate::s_shared;

QiroAppDelegate::QiroAppDelegate(QObject *parent) : QObject(parent) {}

QiroAppDelegate::~QiroAppDelegate() = default;

QiroAppDelegate *QiroAppDelegate::shared()
{
    return s_shared.data();
}

void QiroAppDelegate::applicationWillFinishLaunching()
{
    s_shared = this;
}

void QiroAppDelegate::applicationDidFinishLaunching()
{
    AnalyticsService::shared().trackDailyLaunch(launchEngineMode(), std::nullopt);
}

bool QiroAppDelegate::applicationShouldHandleReopen()
{
    reopenGallery();
    return true;
}

QString QiroAppDelegate::launchEngineMode()
{
    const QVariant stored = Settings().value(QStringLiteral("engineMode_v2"));
    return stored.typeId() == QMetaType::QString ? stored.toString() : QStringLiteral("macos_native");
}

QWindow *QiroAppDelegate::findGalleryWindow(const QList<QWindow *> &windows)
{
    for (QWindow *window : windows) {
        if (window->objectName().contains(QLatin1String("gallery"), Qt::CaseSensitive)
            || window->title() == QLatin1String("Qiro"))
            return window;
    }
    return nullptr;
}

void QiroAppDelegate::reopenGallery()
{
    if (QWindow *window = findGalleryWindow(QGuiApplication::topLevelWindows())) {
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
    if (openGalleryWindow)
        openGalleryWindow();
}
