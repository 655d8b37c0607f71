#include "UrlOpener.h"

#include <QDesktopServices>

namespace {

class DesktopUrlOpener final : public UrlOpener
{
protected:
    bool openWebAddress(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

bool UrlOpener::isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::open(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    return openWebAddress(url);
}

UrlOpener &UrlOpener::system()
{
    static DesktopUrlOpener opener;
    return opener;
}
