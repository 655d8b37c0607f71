/*
 * Answers signing requests on the HTTP server's threads while the test reads and scripts from its
 * own. The handler parses the request, checks its signature, then records it and picks a reply
 * source under m_mutex, which guards the request list, the queue and the responder. A bad
 * signature is only noted in signatureValid; the reply does not depend on it.
 */
#include "support/SigningServer.h"

#include <QMessageAuthenticationCode>
#include <QUrl>

#include <optional>

SigningServer::SigningServer(QByteArray key) : m_key(std::move(key))
{
    m_http.server().Get(path, [this](const httplib::Request &req, httplib::Response &res) {
        SigningRequest request;
        request.target = QByteArray::fromStdString(req.target);
        // The names in the order they were sent, from the raw query.
        const QByteArray query = request.target.mid(request.target.indexOf('?') + 1);
        for (const QByteArray &pair : query.split('&'))
            request.paramNames.append(QString::fromUtf8(pair.left(pair.indexOf('='))));
        const auto param = [&](const char *name) { return QString::fromStdString(req.get_param_value(name)); };
        request.id = param("id");
        request.ts = param("ts");
        request.kid = param("kid");
        request.sig = param("sig");
        // The HMAC covers the decoded values: id "a b" and ts "17" sign as "a b:17", whatever the
        // escaping in the query.
        const QByteArray expected = QMessageAuthenticationCode::hash(request.id.toUtf8() + ':' + request.ts.toUtf8(),
                                                                     m_key, QCryptographicHash::Sha256)
                                        .toHex();
        // The hex digest is lower case and compared exactly, so an upper-case signature counts as
        // invalid.
        request.signatureValid = !request.sig.isEmpty() && expected == request.sig.toLatin1();
        request.userAgent = QByteArray::fromStdString(req.get_header_value("User-Agent"));
        request.device = QByteArray::fromStdString(req.get_header_value("X-Qiro-Device"));

        std::optional<SigningReply> queued;
        std::function<SigningReply(const SigningRequest &)> responder;
        {
            // Recording and dequeuing share one lock, so simultaneous requests take queued replies
            // in the order they are recorded.
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
            if (!m_queue.isEmpty())
                queued = m_queue.dequeue();
            // Copied, so that setResponder() can replace the member while this request still uses
            // the old one.
            responder = m_responder;
        }
        // The responder runs unlocked: it may ask for the requests so far.
        SigningReply reply;
        // A queued reply goes before the responder. With neither, id "a b" gives a URL ending in
        // /files/a%20b.
        if (queued)
            reply = *queued;
        else if (responder)
            reply = responder(request);
        else
            reply.body =
                "{\"url\": \"" + m_http.baseUrl().toUtf8() + "/files/" + QUrl::toPercentEncoding(request.id) + "\"}";
        res.status = reply.status;
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    });
}

void SigningServer::start()
{
    m_http.start();
}

QString SigningServer::endpoint() const
{
    return m_http.baseUrl() + QString::fromLatin1(path);
}

void SigningServer::enqueue(const SigningReply &reply)
{
    std::lock_guard lock(m_mutex);
    m_queue.enqueue(reply);
}

void SigningServer::setResponder(std::function<SigningReply(const SigningRequest &)> responder)
{
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

// Returns a copy taken under the lock, which stays unchanged while further requests arrive.
QList<SigningRequest> SigningServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SigningServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}
