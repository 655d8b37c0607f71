/*
 * Derives the names that keep two builds' data apart from the application id compiled in as
 * QIRO_APP_ID.
 */
#include "core/AppEnvironment.h"

namespace AppEnvironment {

QString applicationId()
{
    return QStringLiteral(QIRO_APP_ID);
}

bool isDevIdentifier(const QString &identifier)
{
    // "com.qiro.wallpaper.dev" passes; "com.qiro.wallpaper.DEV" and "com.qiro.devtools" do not.
    return identifier.endsWith(QLatin1String(".dev"), Qt::CaseSensitive);
}

bool isDev()
{
    static const bool dev = isDevIdentifier(applicationId());
    return dev;
}

QString appSupportFolderName()
{
    static const QString name = isDev() ? QStringLiteral("Qiro-Dev") : QStringLiteral("Qiro");
    return name;
}

QString imageCacheSubpath()
{
    static const QString path =
        isDev() ? QStringLiteral("com.qiro.wallpaper.dev/imgcache") : QStringLiteral("com.qiro.wallpaper/imgcache");
    return path;
}

} // namespace AppEnvironment
