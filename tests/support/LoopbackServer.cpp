/*
 * Runs the HTTP server on a thread of its own. start() binds the port before that thread begins,
 * so URLs are valid once it returns; stop() ends the loop and joins.
 */
#include "support/LoopbackServer.h"

#include <chrono>

LoopbackServer::LoopbackServer()
{
    // A short keep-alive keeps stop() quick when a client holds a connection.
    m_server.set_keep_alive_timeout(1);
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::start()
{
    if (m_thread.joinable())
        return;
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Returns only once the server runs, so a stop() that follows at once finds it running.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::stop()
{
    if (!m_thread.joinable())
        return;
    m_server.stop();
    m_thread.join();
}

QString LoopbackServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QUrl LoopbackServer::url(const QString &path) const
{
    return QUrl(baseUrl() + path);
}
