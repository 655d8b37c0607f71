#pragma once

#include "support/LoopbackServer.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// One signing request as the endpoint saw it: its parameters decoded by the
// HTTP server, its signature checked with the endpoint's own HMAC.
struct SigningRequest
{
    QByteArray target;      // path and query exactly as sent
    QStringList paramNames; // in the order sent
    QString id;             // decoded
    QString ts;
    QString kid;
    QString sig;
    bool signatureValid = false; // HMAC-SHA256("<id>:<ts>") under the key == sig
    QByteArray userAgent;
    QByteArray device; // X-Qiro-Device
};

struct SigningReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

// A download-signing endpoint on 127.0.0.1 (cpp-httplib) that checks each
// request's signature with its key and answers from a queue, else from a
// responder, else with {"url": "<base>/files/<id>"} and no expiry. Further
// routes (the files themselves) go on http().server() before start().
class SigningServer
{
public:
    static constexpr const char *path = "/qiro-api/wallpaper-url";

    explicit SigningServer(QByteArray key);

    LoopbackServer &http() { return m_http; }
    void start();
    QString endpoint() const;

    void enqueue(const SigningReply &reply);
    void setResponder(std::function<SigningReply(const SigningRequest &)> responder);

    QList<SigningRequest> requests() const;
    int requestCount() const;

private:
    LoopbackServer m_http;
    QByteArray m_key;
    mutable std::mutex m_mutex;
    QList<SigningRequest> m_requests;
    QQueue<SigningReply> m_queue;
    std::function<SigningReply(const SigningRequest &)> m_responder;
};
