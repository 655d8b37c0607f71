/*
 * Resolves a wallpaper id in a single coroutine: the shared cache is asked first, then a query
 * signed for the current second is sent, and the reply has to pass a chain of checks before its
 * address is stored and returned. The steps before and after the network call are plain functions
 * without side effects, and failures travel as Result values to the caller. A signer holds just
 * its clock, network and time-outs; the addresses live in WallpaperURLSigner, so separate signers
 * see the same entries.
 */
#include "services/DownloadURLSigner.h"

#include "core/AppLocalization.h"
#include "core/AppVersion.h"
#include "core/Clock.h"
#include "core/WallpaperURLSigner.h"
#include "core/WebURL.h"
#include "models/WallpaperModels.h"
#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <cmath>
#include <memory>

namespace {

QiroError decodingError(WallpaperCoding::ErrorCode code, const QString &zh, const QString &en)
{
    return QiroError(WallpaperCoding::errorDomain, code, localized(zh, en));
}

// An empty `expiresAt` means the reply gave none or null; the caller then applies the default
// lifetime.
struct SignerResponse
{
    QString url;
    std::optional<qint64> expiresAt;
};

// The reply body: {"url": text, "expiresAt": integer (optional)}; other keys
// are ignored.
Result<SignerResponse> decodeResponse(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return decodingError(WallpaperCoding::notJson, QStringLiteral("签名服务的回复不是有效的 JSON"),
                             QStringLiteral("The signing reply is not valid JSON."));
    if (!document.isObject())
        return decodingError(WallpaperCoding::wrongType, QStringLiteral("签名服务的回复不是对象"),
                             QStringLiteral("The signing reply is not an object."));
    const QJsonObject object = document.object();
    const QJsonValue url = object.value(QStringLiteral("url"));
    // An explicit null counts as a missing key, so wrongType is left for values such as a number
    // or an object.
    if (url.isUndefined() || url.isNull())
        return decodingError(WallpaperCoding::missingKey, QStringLiteral("签名服务的回复缺少 url"),
                             QStringLiteral("The signing reply has no \"url\"."));
    if (!url.isString())
        return decodingError(WallpaperCoding::wrongType, QStringLiteral("签名服务回复的 url 不是文本"),
                             QStringLiteral("The signing reply's \"url\" is not a text."));
    SignerResponse response{url.toString(), std::nullopt};
    const QJsonValue expiresAt = object.value(QStringLiteral("expiresAt"));
    if (!expiresAt.isUndefined() && !expiresAt.isNull()) {
        const double number = expiresAt.toDouble();
        if (!expiresAt.isDouble() || std::floor(number) != number || std::abs(number) > 9.0e15)
            return decodingError(WallpaperCoding::wrongType, QStringLiteral("签名服务回复的 expiresAt 不是整数"),
                                 QStringLiteral("The signing reply's \"expiresAt\" is not an integer."));
        response.expiresAt = expiresAt.toInteger();
    }
    return response;
}

} // namespace

DownloadURLSigner &DownloadURLSigner::shared()
{
    // Never deleted, so no destructor runs at exit, when the application object may already be
    // gone.
    static DownloadURLSigner *instance = new DownloadURLSigner(Options{});
    return *instance;
}

// The clock is kept as a reference and must outlive the signer. A network made here is a child and
// goes with it; one passed in is only watched.
DownloadURLSigner::DownloadURLSigner(Options options, QObject *parent)
    : QObject(parent), m_clock(options.clock ? *options.clock : Clock::system()),
      m_network(options.network ? options.network : new QNetworkAccessManager(this)),
      m_requestTimeoutMs(options.requestTimeoutMs), m_totalTimeoutMs(options.totalTimeoutMs)
{}

DownloadURLSigner::~DownloadURLSigner() = default;

void DownloadURLSigner::invalidateCachedURL(const QString &wallpaperID)
{
    WallpaperURLSigner::invalidateCachedURL(wallpaperID);
}

Result<QUrl> DownloadURLSigner::signingRequestURL(const QString &endpoint, const QString &wallpaperID, qint64 ts,
                                                  const QByteArray &key)
{
    QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || !isWebURL(url))
        return URLError::make(URLError::badURL);
    // Built by hand: a query builder would leave "+", "&" or "=" of an id as
    // they are, and the endpoint reads "+" as a blank.
    const QByteArray query = "id=" + QUrl::toPercentEncoding(wallpaperID) + "&ts=" + QByteArray::number(ts)
                             + "&kid=v1&sig=" + WallpaperURLSigner::signature(wallpaperID, ts, key).toLatin1();
    // The values are already encoded, and strict mode takes them without repairs: the id "a+b"
    // travels as id=a%2Bb, while the signature covers the plain "a+b".
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    url.setFragment(QString());
    if (!url.isValid())
        return URLError::make(URLError::badURL);
    return url;
}

// The id is taken by value because it is needed again after the wait, as the cache key. The signer
// must also stay alive until the task ends, since its clock may be read then.
QCoro::Task<Result<QUrl>> DownloadURLSigner::resolveDownloadURL(QString wallpaperID, bool forceRefresh)
{
    if (!forceRefresh) {
        const auto cached = WallpaperURLSigner::cachedURL(wallpaperID);
        // Compared in milliseconds and strictly: with exactly 60000 ms left a new address is
        // requested, with 60001 the cached one is reused.
        if (cached && m_clock.now().msecsTo(cached->expiresAt) > reuseMarginSeconds * 1000)
            co_return cached->url;
    }

    const auto key = WallpaperURLSigner::signingKeyData();
    if (!key)
        co_return WallpaperError::missingKey();
    const qint64 ts = m_clock.now().toSecsSinceEpoch();
    const Result<QUrl> address = signingRequestURL(WallpaperURLSigner::endpoint(), wallpaperID, ts, *key);
    if (!address)
        co_return address.error();
    // The pointer clears itself when a network owned elsewhere is destroyed.
    if (!m_network)
        co_return URLError::make(URLError::cancelled);

    QNetworkRequest request(*address);
    // Replies are valid for a limited time, so an HTTP cache on the network may neither answer
    // this request nor keep its reply.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_requestTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, AppVersion::userAgent);
    request.setRawHeader("X-Qiro-Device", WallpaperURLSigner::anonymousDeviceID().toUtf8());

    // deleteLater() is needed because the coroutine may resume from inside the reply's own
    // finished signal; every return below releases the reply this way.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    // The whole request, redirects included, has its own limit.
    auto timedOut = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    // The transfer time-out starts again whenever data arrives, so a reply trickling in every 10 s
    // would pass 15000 ms but ends here at 20000. With the reply as context, the timer dies with
    // it and never touches a deleted object.
    QTimer::singleShot(m_totalTimeoutMs, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    co_await raw;

    // Tested before the error, because abort() leaves the same OperationCanceledError as any other
    // cancellation.
    if (*timedOut)
        co_return URLError::make(URLError::timedOut);
    const QNetworkReply::NetworkError error = reply->error();
    if (URLError::isTransportError(error) || error == QNetworkReply::OperationCanceledError)
        co_return URLError::make(URLError::codeFor(error));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return URLError::make(URLError::badServerResponse);
    // Has to precede the range test, which would report it as a bad server response.
    if (status.toInt() == 429)
        co_return WallpaperError::make(WallpaperError::tooManyRequests);
    if (status.toInt() < 200 || status.toInt() > 299)
        co_return URLError::make(URLError::badServerResponse);

    const Result<SignerResponse> response = decodeResponse(reply->readAll());
    if (!response)
        co_return response.error();
    // Only web addresses are downloaded: a file, data or custom-scheme
    // address from the endpoint is refused like one that does not parse.
    const QUrl url(response->url, QUrl::StrictMode);
    if (!url.isValid() || !isWebURL(url))
        co_return URLError::make(URLError::badURL);

    // With the default of 540 s and the 60 s margin, an address is reused for just under 480 s.
    const QDateTime expiresAt = response->expiresAt
                                    ? QDateTime::fromSecsSinceEpoch(*response->expiresAt, QTimeZone::utc())
                                    : m_clock.now().addSecs(defaultLifetimeSeconds);
    WallpaperURLSigner::storeCachedURL(wallpaperID, CachedSignedURL{url, expiresAt});
    co_return url;
}

#include "moc_DownloadURLSigner.cpp"
