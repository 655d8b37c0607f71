#pragma once

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <thread>

// A real HTTP server on 127.0.0.1 with a free port, serving on its own thread
// while the test drives the code under test on the main thread. Routes are
// added through server() before start().
//
// Clients keep connections alive; call
// QNetworkAccessManager::clearConnectionCache() on them before stop(), or
// stop() waits for the keep-alive time-out.
class LoopbackServer
{
public:
    LoopbackServer();
    ~LoopbackServer();

    httplib::Server &server() { return m_server; }
    void start();
    void stop();

    int port() const { return m_port; }
    QString baseUrl() const;
    QUrl url(const QString &path) const;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
