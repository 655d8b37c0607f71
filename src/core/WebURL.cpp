/*
 * Checks that the address is complete before comparing its scheme with the two accepted.
 */
#include "core/WebURL.h"

bool isWebURL(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
