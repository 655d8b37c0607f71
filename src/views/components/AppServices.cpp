/*
 * Holds the analytics client and the appearance once per process and lets each QML singleton
 * object read them, whether it was created before or after provide() was called.
 */
#include "views/components/AppServices.h"

#include "platform/Appearance.h"
#include "services/AnalyticsService.h"

namespace {

QPointer<AnalyticsService> &providedAnalytics()
{
    static QPointer<AnalyticsService> analytics;
    return analytics;
}

QPointer<Appearance> &providedAppearance()
{
    static QPointer<Appearance> appearance;
    return appearance;
}

QList<QPointer<AppServices>> &liveAppServices()
{
    static QList<QPointer<AppServices>> instances;
    return instances;
}

} // namespace

AppServices::AppServices(QObject *parent) : QObject(parent) {}

AppServices *AppServices::create(QQmlEngine *, QJSEngine *)
{
    auto *services = new AppServices;
    // Listed so that provide() can notify it; the QPointer turns null once the object is
    // destroyed.
    liveAppServices().append(services);
    return services;
}

void AppServices::provide(AnalyticsService *analytics, Appearance *appearance)
{
    providedAnalytics() = analytics;
    providedAppearance() = appearance;
    QList<QPointer<AppServices>> &instances = liveAppServices();
    // Drops destroyed objects first, since the loop below dereferences each entry. The new
    // pointers are already stored, so a slot that reads them sees the new values.
    instances.removeAll(nullptr);
    for (const QPointer<AppServices> &instance : std::as_const(instances))
        Q_EMIT instance->provided();
}

AnalyticsService *AppServices::analytics() const
{
    return providedAnalytics().data();
}

Appearance *AppServices::appearance() const
{
    return providedAppearance().data();
}

#include "moc_AppServices.cpp"
