#pragma once

#include "core/QiroError.h"

#include <QNetworkReply>
#include <QString>

// Network failures as the platform's URL errors: the domain "NSURLErrorDomain"
// with its codes, and fixed Chinese and English descriptions that never
// contain an address. The description is chosen in the interface language of
// the moment the error is made.
namespace URLError {

inline const QString domain = QStringLiteral("NSURLErrorDomain");

enum Code : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    cannotDecodeContentData = -1016,
    cannotParseResponse = -1017,
    dataLengthExceedsMaximum = -1103,
    fileDoesNotExist = -1100,
    noPermissionsToReadFile = -1102,
    secureConnectionFailed = -1200,
};

// The error for one code, with its description.
QiroError make(int code);

// The code for a failure that Qt reports on a reply. HTTP status errors
// (content and server errors) are not transport failures; callers look at the
// status code for those first. A content error on a reply with a 2xx status is
// a body Qt could not decode (a corrupt or oversized compressed body).
int codeFor(QNetworkReply::NetworkError error);

// True for failures below HTTP: connection, proxy, TLS, protocol.
bool isTransportError(QNetworkReply::NetworkError error);

} // namespace URLError
