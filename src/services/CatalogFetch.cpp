#include "services/CatalogFetch.h"

#include "core/AppVersion.h"
#include "core/RegularFile.h"
#include "services/URLErrors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

// How much of a reply the network layer may hold before it is taken.
constexpr qint64 kReadBufferBytes = 256 * 1024;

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
    QNetworkReply *raw = reply.get();
    // The network layer stops reading from the connection once this much
    // waits to be taken, so a body arriving faster than it is taken (an
    // endless one, a busy interface thread) never piles up in memory.
    raw->setReadBufferSize(kReadBufferBytes);

    // What ends the reply early: a body past the limit, or the deadline.
    struct State
    {
        QByteArray body;
        bool tooLarge = false;
        bool timedOut = false;
    };
    auto state = std::make_shared<State>();
    const auto cutOff = [raw, state, max = options.maxBytes](qint64 size) {
        if (!state->tooLarge && !state->timedOut && size > max) {
            state->tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, cutOff] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            cutOff(length.toLongLong());
    });
    // Taken as it comes, so the buffer above keeps the data flowing.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, state, cutOff] {
        while (!state->tooLarge && raw->bytesAvailable() > 0) {
            const QByteArray chunk = raw->read(qMin(raw->bytesAvailable(), kReadBufferBytes));
            if (chunk.isEmpty())
                break;
            cutOff(state->body.size() + chunk.size());
            if (state->tooLarge)
                break;
            state->body.append(chunk);
        }
    });
    // Qt's transfer time-out starts again with each byte: a server that
    // trickles would keep the request alive for ever.
    auto *deadline = new QTimer(raw);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, raw, [raw, state] {
        if (!state->tooLarge && !raw->isFinished()) {
            state->timedOut = true;
            raw->abort();
        }
    });
    deadline->start(options.deadlineMs);

    co_await reply.get();

    if (state->tooLarge)
        co_return failure(URLError::dataLengthExceedsMaximum);
    if (state->timedOut)
        co_return failure(URLError::timedOut);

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
    result.body = std::move(state->body);
    result.body.append(reply->readAll());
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
