#pragma once

#include "core/QiroError.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// One attempt to obtain the bytes of a catalog document from one address.
struct CatalogFetchResult
{
    enum class Outcome { body, notModified, failed };

    Outcome outcome = Outcome::failed;
    // The received bytes, unchanged (outcome body).
    QByteArray body;
    // The entity tag of a 2xx reply, empty when it carried none.
    QString entityTag;
    // Why the attempt failed (outcome failed).
    QiroError error;
};

struct CatalogFetchOptions
{
    // A request that transfers nothing for this long fails as timed out.
    int transferTimeoutMs = 15000;
    // A larger reply or file is a failure.
    qint64 maxBytes = 20 * 1024 * 1024;
    // A request not done after this long in all fails as timed out, however
    // slowly it still receives.
    int deadlineMs = 60000;
};

// A GET of the address through `network`, bypassing every cache, with the
// user agent and, when `ifNoneMatch` is not empty, a conditional header.
// Status 304 gives notModified; another status outside 200-299 fails as a bad
// server response; a reply that is not over by the deadline fails as timed
// out; a body past maxBytes (announced or received) fails at once, and the
// network layer never holds more than a small buffer of it beyond what was
// taken, so memory stays near maxBytes however fast the server sends; any other error Qt reports (a body it cannot
// decode, a transport failure) fails as that error; a reply that is not HTTP is taken without a status check.
QCoro::Task<CatalogFetchResult> fetchCatalog(QPointer<QNetworkAccessManager> network, QUrl url, QString ifNoneMatch,
                                             CatalogFetchOptions options);

// The bytes of a local catalog file: a regular file of at most maxBytes
// (readRegularFile), never a folder, a pipe or a device. It may wait for the
// disk: callers run it off the interface thread.
CatalogFetchResult readCatalogFile(const QString &path, qint64 maxBytes);
