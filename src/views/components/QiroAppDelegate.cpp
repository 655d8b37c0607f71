/*
 * Ties the launch steps to the shared pointer, the launch event and the gallery window: the first
 * step publishes the delegate, the second reports the engine mode, and a second launch ends in
 * reopenGallery().
 */
#include "views/components/QiroAppDelegate.h"

#include "core/Settings.h"
#include "services/AnalyticsService.h"
#include "views/components/WindowController.h"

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
    // Only a value stored as text counts: a number, or the invalid variant of a missing key, gives
    // the fallback instead of being converted.
    const QVariant stored = Settings().value(QStringLiteral("engineMode_v2"));
    return stored.typeId() == QMetaType::QString ? stored.toString() : QStringLiteral("macos_native");
}

void QiroAppDelegate::reopenGallery()
{
    if (WindowController *windows = WindowController::shared())
        windows->raiseWindow(WindowController::galleryID);
    if (openGalleryWindow)
        openGalleryWindow();
}

#include "moc_QiroAppDelegate.cpp"
