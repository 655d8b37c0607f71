/*
 * Turns a failed network reply into an error with a numeric code and a sentence to show. Qt's
 * error value can be checked with isTransportError() for a failure below HTTP, mapped to a code by
 * codeFor() and handed to make(), which adds the text from describe(). The functions keep no state
 * between calls. Values without a case of their own end as the unknown text or the unknown code.
 */
#include "services/URLErrors.h"

#include "core/AppLocalization.h"

namespace URLError {

namespace {

// Codes without a case, dnsLookupFailed and unknown among them, share the last text. A code added
// to the header needs a case here too, or it is shown as an unknown error.
QString describe(int code)
{
    switch (code) {
    case cancelled:
        return localized(QStringLiteral("已取消"), QStringLiteral("cancelled"));
    case badURL:
        return localized(QStringLiteral("URL 无效"), QStringLiteral("bad URL"));
    case timedOut:
        return localized(QStringLiteral("请求超时。"), QStringLiteral("The request timed out."));
    case unsupportedURL:
        return localized(QStringLiteral("不支持的 URL"), QStringLiteral("unsupported URL"));
    case cannotFindHost:
        return localized(QStringLiteral("未能找到使用指定主机名的服务器。"),
                         QStringLiteral("A server with the specified hostname could not be found."));
    case cannotConnectToHost:
        return localized(QStringLiteral("未能连接到服务器。"), QStringLiteral("Could not connect to the server."));
    case networkConnectionLost:
        return localized(QStringLiteral("网络连接已中断。"), QStringLiteral("The network connection was lost."));
    case notConnectedToInternet:
        return localized(QStringLiteral("似乎已断开与互联网的连接。"),
                         QStringLiteral("The Internet connection appears to be offline."));
    case badServerResponse:
        return localized(QStringLiteral("服务器返回了错误的响应。"),
                         QStringLiteral("The server returned a bad response."));
    case cannotDecodeContentData:
        return localized(QStringLiteral("无法解码内容数据"), QStringLiteral("cannot decode content data"));
    case cannotParseResponse:
        return localized(QStringLiteral("无法解析响应。"), QStringLiteral("cannot parse response"));
    case dataLengthExceedsMaximum:
        return localized(QStringLiteral("资源超过了允许的最大大小。"),
                         QStringLiteral("The resource exceeds the maximum size allowed."));
    case fileDoesNotExist:
        return localized(QStringLiteral("文件不存在。"), QStringLiteral("The file does not exist."));
    case noPermissionsToReadFile:
        return localized(QStringLiteral("没有读取文件的权限。"),
                         QStringLiteral("You don't have permission to read the file."));
    case secureConnectionFailed:
        return localized(
            QStringLiteral("发生了 SSL 错误，无法建立与该服务器的安全连接。"),
            QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made."));
    default:
        return localized(QStringLiteral("未知错误"), QStringLiteral("unknown error"));
    }
}

} // namespace

// The number is kept as given even when describe() has no text for it: make(-1006) yields code
// -1006 with the unknown-error text.
QiroError make(int code)
{
    return QiroError(domain, code, describe(code));
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers its errors by layer: 1-199 connection and proxy, 301-399
    // protocol; 201-299 and 401-499 are HTTP statuses the caller reads itself.
    const int n = int(error);
    // NoError is 0 and lies outside both ranges, so it gives false. UnknownContentError, 299,
    // gives false as well, although codeFor() has a code for it.
    return (n >= 1 && n <= 199) || (n >= 301 && n <= 399);
}

// An abort() by the program ends in the same Qt error as a transfer time-out, so cancelled never
// comes out of this function; code that wants it must pass it to make() itself.
int codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // what a transfer time-out ends with
    case QNetworkReply::ProxyTimeoutError:
        return timedOut;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return networkConnectionLost;
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return notConnectedToInternet;
    case QNetworkReply::SslHandshakeFailedError:
        return secureConnectionFailed;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolFailure:
        return badServerResponse;
    case QNetworkReply::UnknownContentError:
        return cannotDecodeContentData;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return unsupportedURL;
    // Takes in NoError and also transport errors without a closer match, such as
    // ProxyAuthenticationRequiredError: a true from isTransportError() does not promise a code
    // other than unknown.
    default:
        return unknown;
    }
}

} // namespace URLError
