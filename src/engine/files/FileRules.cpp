/*
 * Stateless checks that WallpaperFiles consults while it ensures, counts and reports cached files.
 * In a download, directDownloadURL picks the first address, then a failure passes through
 * isRetryableDownloadError and, if retried, nextAttemptIsSigned. The size limit for downloads also
 * decides what the inventory deletes, so both must agree.
 */
#include "engine/files/FileRules.h"

#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"

#include <QFileInfo>

namespace FileRules {

bool isLargeEnough(qint64 size, bool isLocalImport)
{
    return size > (isLocalImport ? importMinimumBytes : downloadMinimumBytes);
}

InventoryVerdict inventoryVerdict(const QString &fileName, std::optional<qint64> size)
{
    // Only the text after the last dot counts, so "x.heic.part" is ignored.
    if (QFileInfo(fileName).suffix().toLower() != QLatin1String("heic"))
        return InventoryVerdict::ignore;
    // The caller dereferences the size on count, so an unknown size must never give that verdict.
    return size && *size > downloadMinimumBytes ? InventoryVerdict::count : InventoryVerdict::remove;
}

bool isRetryableDownloadError(const QiroError &error)
{
    // Codes mean something only within their domain; every URL error is settled inside this
    // switch.
    if (error.domain == URLError::domain) {
        switch (error.code) {
        case URLError::timedOut:
        case URLError::cannotFindHost:
        case URLError::cannotConnectToHost:
        case URLError::networkConnectionLost:
        case URLError::dnsLookupFailed:
        case URLError::badServerResponse:
        case URLError::cannotParseResponse:
        case URLError::secureConnectionFailed:
            return true;
        default:
            return false;
        }
    }
    if (error.domain == WallpaperError::domain)
        return error.code == WallpaperError::invalidFile || error.code == WallpaperError::truncated
               || error.code == WallpaperError::nonImageResponse;
    if (error.domain == WallpaperError::httpDomain)
        return error.code == 403 || error.code == 404 || error.code == 408 || (error.code >= 500 && error.code <= 599);
    return false;
}

bool isMadePictureName(const QString &name)
{
    // Case-sensitive, unlike the inventory's suffix test: "a.JPG" does not match.
    return name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".xml"));
}

bool nextAttemptIsSigned(bool attemptWasSigned, const QiroError &error)
{
    // Must stay true: a signed first attempt may have no direct address, which an unsigned retry
    // would dereference.
    if (attemptWasSigned)
        return true;
    // Other retryable failures, such as 403 or a timeout, repeat the direct address.
    return (error.domain == WallpaperError::httpDomain && error.code == 404)
           || (error.domain == WallpaperError::domain && error.code == WallpaperError::nonImageResponse);
}

std::optional<QUrl> directDownloadURL(const QString &heicURL)
{
    // The scheme as written: "HTTPS://..." is not taken as a direct address.
    if (!heicURL.startsWith(QLatin1String("https:")) && !heicURL.startsWith(QLatin1String("http:")))
        return std::nullopt;
    const QUrl url(heicURL, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> localSourcePath(const QString &heicURL)
{
    const QUrl url(heicURL, QUrl::StrictMode);
    if (heicURL.isEmpty() || !url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

QString formattedCacheSize(qint64 totalBytes)
{
    // 1572864 bytes give "1.5 MB"; 1048575 give "0 MB", as the limit is tested before rounding.
    const double mebibytes = double(totalBytes) / (1024.0 * 1024.0);
    if (mebibytes < 1)
        return QStringLiteral("0 MB");
    // QString::number never uses the locale's decimal comma.
    return QString::number(mebibytes, 'f', 1) + QStringLiteral(" MB");
}

} // namespace FileRules
