#include "views/components/AppServices.h"

AppServices *AppServices::create(QQmlEngine *, QJSEngine *)
{
    return new AppServices;
}
