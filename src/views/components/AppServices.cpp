#include "views/components/AppServices.h"

namespace {
AppServices::Services &installed()
{
    static AppServices::Services services;
    return services;
}
} // namespace

void AppServices::install(const Services &services)
{
    installed() = services;
}

const AppServices::Services &AppServices::services()
{
    return installed();
}

AppServices *AppServices::create(QQmlEngine *, QJSEngine *)
{
    return new AppServices;
}
