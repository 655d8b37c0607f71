#include "services/CatalogFetch.h"

#include "core/AppVersion.h"
#include "core/RegularFile.h"
#include "services/URLErrors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

CatalogFetchResult failure(int code)
{
    CatalogFetchResult result;
    result.outcome = CatalogFetchResult::Outcome::failed;
    result.error = URLError::make(code);
    return result;
}

} // namespace

QCoro::Task<CatalogFetchResult> fetchCatalog(QPointer<QNetworkAccessManager> network, QUrl url, QString ifNoneMatch,
                                             CatalogFetchOptions options)
{
    if (!network)
        co_return failure(URLError::cancelled);

    QNetworkRequest request(url);
    // Every request goes to the server, so a 304 reaches this code and the
    // reply is never stored by the network layer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(options.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, AppVersion::userAgent);
    if (!ifNoneMatch.isEmpty())
        request.setRawHeader("If-None-Match", ifNoneMatch.toUtf8());

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // A reply larger than the limit is cut off as soon as it shows.
    auto tooLarge = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    const auto checkSize = [raw, tooLarge, max = options.maxBytes](qint64 received) {
        if (!*tooLarge && received > max) {
            *tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, checkSize] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [checkSize](qint64 received, qint64) { checkSize(received); });

    co_await reply.get();

    if (*tooLarge)
        co_return failure(URLError::dataLengthExceedsMaximum);

    const QNetworkReply::NetworkError error = reply->error();
    if (URLError::isTransportError(error) || error == QNetworkReply::OperationCanceledError)
        co_return failure(URLError::codeFor(error));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code == 304) {
            CatalogFetchResult result;
            result.outcome = CatalogFetchResult::Outcome::notModified;
            co_return result;
        }
        if (code < 200 || code > 299)
            co_return failure(URLError::badServerResponse);
    }
    // Any other error Qt reports fails the reply, whatever its status: a 200
    // whose compressed body cannot be decoded comes with a content error and
    // no body, and carries no entity tag worth keeping.
    if (error != QNetworkReply::NoError)
        co_return failure(URLError::codeFor(error));

    CatalogFetchResult result;
    result.outcome = CatalogFetchResult::Outcome::body;
    if (status.isValid())
        result.entityTag = QString::fromUtf8(reply->rawHeader("ETag"));
    result.body = reply->readAll();
    if (result.body.size() > options.maxBytes)
        co_return failure(URLError::dataLengthExceedsMaximum);
    co_return result;
}

CatalogFetchResult readCatalogFile(const QString &path, qint64 maxBytes)
{
    const Result<QByteArray> bytes = readRegularFile(path, maxBytes);
    if (!bytes) {
        switch (bytes.error().code) {
        case RegularFile::absent:
            return failure(URLError::fileDoesNotExist);
        case RegularFile::tooLarge:
            return failure(URLError::dataLengthExceedsMaximum);
        case RegularFile::noPermission:
            return failure(URLError::noPermissionsToReadFile);
        default: {
            // A folder, a pipe or a device, or a read error: said as it is.
            CatalogFetchResult result;
            result.error = bytes.error();
            return result;
        }
        }
    }
    CatalogFetchResult result;
    result.outcome = CatalogFetchResult::Outcome::body;
    result.body = *bytes;
    return result;
}
