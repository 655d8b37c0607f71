/*
 * Passes web addresses to the desktop's URL handler and reports any other to refusedUrl instead.
 */
#include "platform/URLOpener.h"

#include "core/WebURL.h"

#include <QDesktopServices>

bool URLOpener::open(const QUrl &url)
{
    if (!isWebURL(url)) {
        refusedUrl(url);
        return false;
    }
    return openAllowed(url);
}

bool LinuxURLOpener::openAllowed(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
