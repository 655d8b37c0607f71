/*
 * Reads HTTP requests on the owning thread's event loop, gathering bytes per connection until the
 * headers and declared body are in, then records the request and plays out a queued or default
 * reply. Each connection serves one request. captured() comes after the request is stored and its
 * reply begun, so a slot on it can read the new entry in requests.
 */
#include "support/CaptureServer.h"

#include <QTcpSocket>
#include <QTimer>

bool CapturedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first match wins. An absent header and one sent with an empty value both give an empty
// array; hasHeader() tells them apart.
QByteArray CapturedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> CapturedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first.toLower());
    return names;
}

CaptureServer::CaptureServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QUrl CaptureServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QUrl CaptureServer::refusingUrl(const QString &path)
{
    // The system picks a free port for the probe; once the probe is closed, connecting to that
    // port is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

void CaptureServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A request may arrive over several readyRead signals, so the buffer is shared with the lambda
    // and outlives each call.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        CapturedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With the blank line at 100 and a length of 20, 124 bytes are needed. Until then nothing
        // is recorded, and the headers are parsed afresh on the next signal.
        if (buffer->size() < end + 4 + length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        // Further bytes on this socket must not count as a second request or use up another queued
        // reply.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

        const CannedReply reply = m_queue.isEmpty() ? m_default : m_queue.dequeue();
        requests.append(request);
        switch (reply.mode) {
        case CannedReply::Mode::answer:
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n"
                          + "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
            // Closes only after the pending reply bytes are written.
            socket->disconnectFromHost();
            break;
        case CannedReply::Mode::stall:
            break;
        case CannedReply::Mode::trickle: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n");
            // Owned by the socket, so the trickle stops when the client disconnects and the socket
            // is deleted.
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            timer->start(50);
            break;
        }
        }
        Q_EMIT captured();
    });
}

#include "moc_CaptureServer.cpp"
