#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QTcpServer>
#include <QUrl>

// One HTTP request as it arrived, headers in the order they were sent.
struct CapturedRequest
{
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const;
    // The header names, lower-cased, in the order they were sent.
    QList<QByteArray> headerNames() const;
};

// What the server does with a request.
struct CannedReply
{
    enum class Mode {
        answer,  // status and body, then close
        stall,   // never answer
        trickle, // a 200 status line, then one body byte every 50 ms, never ending
    };
    int status = 200;
    QByteArray body = "{}";
    Mode mode = Mode::answer;
};

// A small HTTP/1.1 server on 127.0.0.1 that runs on the test's own event
// loop and records each request byte for byte, header order included (which
// cpp-httplib does not keep). Replies come from a queue, then the default.
// Each reply closes its connection. For tests whose client runs in another
// process, use LoopbackServer: this one serves only while the test's event
// loop turns.
class CaptureServer : public QObject
{
    Q_OBJECT

public:
    CaptureServer();

    QUrl url(const QString &path) const;
    void enqueue(const CannedReply &reply) { m_queue.enqueue(reply); }
    void setDefaultReply(const CannedReply &reply) { m_default = reply; }

    QList<CapturedRequest> requests;

    // A loopback address on which nothing listens.
    static QUrl refusingUrl(const QString &path);

Q_SIGNALS:
    void captured();

private:
    void serve(class QTcpSocket *socket);

    QTcpServer m_server;
    QQueue<CannedReply> m_queue;
    CannedReply m_default;
};
