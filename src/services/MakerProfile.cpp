/*
 * Reads the maker's addresses and account texts through a new Settings object at each call and
 * keeps no copy here. The address getters go through webAddress(), which gives nullopt for an
 * empty or unacceptable value, while the text getters give an empty string.
 */
#include "services/MakerProfile.h"

#include "core/Settings.h"
#include "core/WebURL.h"

namespace MakerProfile {

namespace {

QString text(const QString &key)
{
    return Settings().string(key).trimmed();
}

std::optional<QUrl> webAddress(const QString &key)
{
    const QString stored = text(key);
    if (stored.isEmpty())
        return std::nullopt;
    // StrictMode makes a malformed address an invalid URL instead of letting QUrl correct it.
    const QUrl url(stored, QUrl::StrictMode);
    return isWebURL(url) ? std::optional<QUrl>(url) : std::nullopt;
}

} // namespace

std::optional<QUrl> xProfileURL()
{
    return webAddress(xProfileURLKey);
}

QString xHandle()
{
    return text(xHandleKey);
}

std::optional<QUrl> rednoteProfileURL()
{
    return webAddress(rednoteProfileURLKey);
}

QString rednoteAccountName()
{
    return text(rednoteAccountNameKey);
}

QString rednoteAccountNumber()
{
    return text(rednoteAccountNumberKey);
}

std::optional<QUrl> privacyURL()
{
    return webAddress(privacyURLKey);
}

std::optional<QUrl> websiteURL()
{
    return webAddress(websiteURLKey);
}

QString atHandle(const QString &handle)
{
    QString bare = handle.trimmed();
    while (bare.startsWith(QLatin1Char('@')))
        bare.remove(0, 1);
    // A handle of only "@" signs ends up empty here, so no lone "@" is returned.
    return bare.isEmpty() ? QString() : QLatin1Char('@') + bare;
}

} // namespace MakerProfile
