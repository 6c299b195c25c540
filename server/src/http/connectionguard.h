#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavlo {

/** What one connection may take of the server. */
struct ConnectionLimits
{
    /** The whole request head (request line and headers) must arrive within this. */
    std::chrono::milliseconds headTimeout{5000};
    /** Idle time allowed between two requests on one connection. */
    std::chrono::milliseconds keepAliveTimeout{5000};
    /** A body may pause this long between two reads ... */
    std::chrono::milliseconds readTimeout{30000};
    /** ... and must arrive whole within this. */
    std::chrono::milliseconds bodyTimeout{60000};
    std::chrono::milliseconds writeTimeout{30000};
    std::size_t maxHeaderCount = 100;
    std::size_t maxHeadBytes = 64 * 1024;
    /** Connections served at once for one client address. */
    int perAddress = 16;
    /** Addresses of reverse proxies: not capped; they name the client in X-Forwarded-For. */
    std::vector<std::string> trustedProxies;
    std::size_t keepAliveMaxCount = 1000;
};

/**
 * The library serves one connection per worker thread for as long as the
 * connection lasts, and its own time-outs apply to each read alone: a client
 * sending its head a byte at a time, or many connections from one address,
 * would hold every worker. The guard serves each connection instead, with
 * - a deadline for the whole request head, and caps on its header count and
 *   size (408 and 431, then the connection closes);
 * - a cap on the connections of one client address served at once: one
 *   more waits a moment for one of the address's own idle connections to
 *   give way (an app keeps several open), further ones are answered 429 and
 *   closed at once;
 * - idle keep-alive connections given up as soon as other connections wait
 *   for a worker.
 */
class ConnectionGuard
{
public:
    explicit ConnectionGuard(ConnectionLimits limits) : m_limits(std::move(limits)) {}
    ConnectionGuard(const ConnectionGuard &) = delete;
    ConnectionGuard &operator=(const ConnectionGuard &) = delete;

    [[nodiscard]] const ConnectionLimits &limits() const { return m_limits; }

    /** The worker pool the server runs on (the server owns it once handed over). */
    [[nodiscard]] httplib::TaskQueue *newWorkerPool(std::size_t threads);

    /** Runs one request of a connection: the server's process_request. */
    using ProcessRequest = std::function<bool(httplib::Stream &, bool closeConnection,
                                              bool &connectionClosed, SSL *ssl)>;
    /** Serves a connection to its end and closes it (plain with ctx null, else TLS). */
    bool serve(socket_t sock, SSL_CTX *ctx, const ProcessRequest &process,
               const std::function<bool()> &stopping);

    /**
     * For the error handler: the status that replaces the library's 400 when
     * the current request's head broke a limit on this thread (408, 431), else 0.
     */
    [[nodiscard]] static int headFailureStatus();

    /** Whether address is one of the trusted proxies. */
    [[nodiscard]] bool isTrustedProxy(const std::string &address) const;

private:
    class Pool;
    class Connection;

    /** The connection whose request this thread runs now. */
    static thread_local const Connection *s_current;

    [[nodiscard]] bool enter(const std::string &address);
    /** enter(), or else a short wait for one of the address's own connections to end. */
    [[nodiscard]] bool enterOrWait(const std::string &address,
                                   const std::function<bool()> &stopping);
    void leave(const std::string &address);
    [[nodiscard]] bool othersWaiting() const;
    /** Whether a new connection of this address waits for one of its own to end. */
    [[nodiscard]] bool addressWaiting(const std::string &address) const;

    const ConnectionLimits m_limits;
    std::atomic<Pool *> m_pool{nullptr};
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, int> m_open;
    std::unordered_map<std::string, int> m_waiting; // connections waiting in enterOrWait
};

/** The plain HTTP server, serving its connections through a ConnectionGuard. */
class GuardedServer final : public httplib::Server
{
public:
    explicit GuardedServer(ConnectionGuard &guard) : m_guard(guard) {}

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionGuard &m_guard;
};

/** The HTTPS server, serving its connections through a ConnectionGuard. */
class GuardedSslServer final : public httplib::SSLServer
{
public:
    GuardedSslServer(const char *certPath, const char *keyPath, ConnectionGuard &guard)
        : httplib::SSLServer(certPath, keyPath), m_guard(guard)
    {}

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionGuard &m_guard;
};

} // namespace tavlo
