#include "http/apiserver.h"

#include "http/connectionguard.h"
#include "http/limits.h"
#include "http/router.h"
#include "routes/areas.h"
#include "services/accountservice.h"
#include "services/secrethasher.h"

#include <httplib.h>

#include <sys/socket.h>

namespace tavlo {

ApiServer::ApiServer(Settings settings, Database &db) : m_settings(std::move(settings))
{
    if (auto problem = m_settings.problem(); !problem.empty())
        throw std::invalid_argument(problem);
    // A few hashes at once; a few more wait, the rest are told to come back
    // (a quarter of the workers at most, so other requests always find one).
    m_hasher = std::make_unique<SecretHasher>(
        m_settings.hashCost,
        SecretHasher::Limits{m_settings.hashSlots, std::max(1, m_settings.threads / 4)});
    m_accounts = std::make_unique<AccountService>(db, *m_hasher, m_settings);
    m_guard = std::make_unique<ConnectionGuard>(connectionLimits(m_settings));
    if (m_settings.tls()) {
        auto ssl = std::make_unique<GuardedSslServer>(m_settings.tlsCert.c_str(),
                                                      m_settings.tlsKey.c_str(), *m_guard);
        if (!ssl->is_valid())
            throw std::runtime_error("cannot load the TLS certificate or key");
        m_http = std::move(ssl);
    } else {
        m_http = std::make_unique<GuardedServer>(*m_guard);
    }
    const auto threads = static_cast<std::size_t>(m_settings.threads);
    m_http->new_task_queue = [this, threads] {
        return m_guard->newWorkerPool(threads);
    };
    applyLimits(*m_http, m_settings);
    m_http->set_tcp_nodelay(true); // headers and body go out as separate writes
    // SO_REUSEADDR only: the library's default, SO_REUSEPORT, would let a
    // second server start on a port already in use and share its clients.
    m_http->set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = sock;
    });
    m_router =
        std::make_unique<Router>(*m_http, ServerContext{m_settings, db, *m_hasher, *m_accounts});
    addRoutes(*m_router);
}

ApiServer::~ApiServer()
{
    stop();
}

int ApiServer::bind()
{
    int port = m_settings.port;
    if (port == 0) {
        port = m_http->bind_to_any_port(m_settings.listen);
        if (port < 0)
            throw std::runtime_error("cannot listen on " + m_settings.listen);
    } else if (!m_http->bind_to_port(m_settings.listen, port)) {
        throw std::runtime_error("cannot listen on " + m_settings.listen + " port " +
                                 std::to_string(port));
    }
    // The library listens with a backlog of 5; many terminals connecting at
    // once would then wait for a SYN retransmission (a second). Listening
    // again only raises the backlog.
    if (m_listenSocket >= 0)
        ::listen(m_listenSocket, SOMAXCONN);
    return port;
}

void ApiServer::run()
{
    m_http->listen_after_bind();
}

void ApiServer::stop()
{
    if (m_http)
        m_http->stop();
}

bool ApiServer::isRunning() const
{
    return m_http && m_http->is_running();
}

} // namespace tavlo
