#include "services/CatalogAddresses.h"

#include "core/Settings.h"
#include "core/WebURL.h"

namespace CatalogAddress {

namespace {

QString configText(const QString &key, const QString &fallback)
{
    const QString value = Settings().string(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QString catalogHost()
{
    return configText(QStringLiteral("config.catalogHost"), defaultHost);
}

QString placeholderHost()
{
    return configText(QStringLiteral("config.placeholderHost"), defaultHost);
}

QUrl defaultUpdatePage()
{
    const QUrl configuredPage(configText(QStringLiteral("config.websiteURL"), defaultWebsite), QUrl::StrictMode);
    return isWebURL(configuredPage) ? configuredPage : QUrl(defaultWebsite);
}

QString onHost(const QString &host, const QString &path)
{
    return QStringLiteral("https://") + host + path;
}

QString defaultAddress(const QString &host, bool isDev)
{
    return onHost(host, isDev ? devPath : releasePath);
}

bool isOutdated(const QString &address, const QString &host, bool isDev)
{
    if (address == onHost(host, firstReleasePath) || address == onHost(host, previousReleasePath))
        return true;
    return isDev && address == onHost(host, releasePath);
}

QString configured(const QString &stored, const QString &host, bool isDev)
{
    if (!stored.isEmpty() && !isOutdated(stored, host, isDev))
        return stored;
    return defaultAddress(host, isDev);
}

bool parses(const QString &text)
{
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

QList<QUrl> candidates(const QString &address, const QString &host, const QString &placeholder, bool isDev)
{
    // An empty placeholder would be contained in every address and silence
    // every request; it names no host, so it matches nothing.
    if (!placeholder.isEmpty() && address.contains(placeholder))
        return {};
    if (!parses(address))
        return {};
    QList<QUrl> list{QUrl(address, QUrl::StrictMode)};
    if (!isDev && address == defaultAddress(host, false))
        list.append(QUrl(onHost(host, previousReleasePath), QUrl::StrictMode));
    return list;
}

QString absoluteText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QUrl base(const std::optional<QString> &baseURL, const QUrl &catalogURL)
{
    if (baseURL && !baseURL->isEmpty()) {
        QString text = *baseURL;
        if (!text.endsWith(QLatin1Char('/')))
            text += QLatin1Char('/');
        if (parses(text))
            return QUrl(text, QUrl::StrictMode);
    }
    // The folder of the catalog document: its last path component removed,
    // also when the address ends in "/" (".../qiro/catalog/" gives ".../qiro/").
    QUrl document = catalogURL;
    QString path = document.path(QUrl::FullyEncoded);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
        document.setPath(path, QUrl::TolerantMode);
    }
    return document.resolved(QUrl(QStringLiteral(".")));
}

QString resolve(const QString &text, const QUrl &base)
{
    // Schemes in any letter case: a resolved address would come back with a
    // lower-case scheme, and other rules read the scheme as written.
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("file://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return text;
    }
    if (base.isLocalFile()) {
        QUrl url = base;
        QString path = base.path(QUrl::FullyDecoded);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        // Taken literally as a path: "?" and "#" become part of the name.
        url.setPath(path + text, QUrl::DecodedMode);
        return absoluteText(url);
    }
    if (!parses(text))
        return text;
    return absoluteText(base.resolved(QUrl(text, QUrl::StrictMode)));
}

} // namespace CatalogAddress
