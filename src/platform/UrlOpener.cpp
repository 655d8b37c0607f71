/*
 * The public open checks every address before the virtual openAllowed runs, so a subclass supplies
 * only the opening step; a refused address goes to refusedUrl and yields false.
 */
#include "UrlOpener.h"

#include <QDesktopServices>

bool UrlOpener::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::open(const QUrl &url)
{
    if (!isAllowed(url)) {
        refusedUrl(url);
        return false;
    }
    return openAllowed(url);
}

bool LinuxUrlOpener::openAllowed(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
