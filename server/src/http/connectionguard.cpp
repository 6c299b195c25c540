#include "http/connectionguard.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavlo {

using Clock = std::chrono::steady_clock;

namespace {

// Waits happen in slices, so that a stopping server or other waiting
// connections are noticed soon.
constexpr auto kSlice = std::chrono::milliseconds(50);

// What a connection may still send after an error answer before it is closed
// (read and dropped, so that the client sees the answer and not a reset).
constexpr std::size_t kLingerBytes = 256 * 1024;
constexpr auto kLingerTime = std::chrono::milliseconds(1000);

// A connection beyond its address's share waits this long for one of the
// address's own connections to end; only this many wait at once per address
// (each holds a worker meanwhile), the others are refused at once.
constexpr auto kSlotWait = std::chrono::milliseconds(500);
constexpr int kMaxSlotWaiters = 4;

std::string numericAddress(const sockaddr_storage &addr, socklen_t len, int &port)
{
    char host[NI_MAXHOST] = "";
    char serv[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&addr), len, host, sizeof host, serv,
                    sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    port = std::atoi(serv);
    std::string ip = host;
    // An IPv4 client of a dual-stack socket counts as its IPv4 address.
    if (ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos)
        ip = ip.substr(7);
    return ip;
}

std::string answer(int status, const char *reason, const char *message, bool retryAfter = false)
{
    std::string body = std::string(R"({"message":")") + message + "\"}";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n";
    if (retryAfter)
        head += "Retry-After: 1\r\n";
    return head + "\r\n" + body;
}

} // namespace

/** The worker threads; knows how many connections wait for one. */
class ConnectionGuard::Pool final : public httplib::TaskQueue
{
public:
    Pool(ConnectionGuard &guard, std::size_t threads) : m_guard(guard)
    {
        for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~Pool() override
    {
        Pool *self = this;
        m_guard.m_pool.compare_exchange_strong(self, nullptr);
    }

    void enqueue(std::function<void()> fn) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(fn));
        }
        m_wake.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_wake.notify_all();
        for (auto &t : m_threads)
            t.join();
        m_threads.clear();
    }

    /** Connections waiting for a worker while none is free. */
    [[nodiscard]] bool starved() const
    {
        std::lock_guard lock(m_mutex);
        return m_jobs.size() > m_idle;
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_wake.wait(lock, [this] { return m_shutdown || !m_jobs.empty(); });
                --m_idle;
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    ConnectionGuard &m_guard;
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_idle = 0; // workers waiting for a job
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_shutdown = false;
};

/**
 * One client connection as the library's Stream: buffered reads that keep to
 * the deadline of the part being read (head or body) and count the head's
 * lines and bytes, and writes with a time-out. Plain or TLS.
 */
class ConnectionGuard::Connection final : public httplib::Stream
{
public:
    enum class HeadFailure { None, TimedOut, TooLarge };

    Connection(socket_t sock, const ConnectionLimits &limits, std::function<bool()> stopping)
        : m_sock(sock), m_limits(limits), m_stopping(std::move(stopping))
    {
        int flags = fcntl(sock, F_GETFL, 0);
        fcntl(sock, F_SETFL, flags | O_NONBLOCK);
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getpeername(sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_remoteIp = numericAddress(addr, len, m_remotePort);
        len = sizeof addr;
        if (getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_localIp = numericAddress(addr, len, m_localPort);
    }
    ~Connection() override
    {
        if (m_ssl) {
            if (m_clean)
                SSL_shutdown(m_ssl); // one try; the peer's reply is not awaited
            SSL_free(m_ssl);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    [[nodiscard]] const std::string &remoteIp() const { return m_remoteIp; }
    [[nodiscard]] SSL *ssl() const { return m_ssl; }

    /** The TLS handshake, within the deadline. */
    bool handshake(SSL_CTX *ctx, Clock::time_point deadline)
    {
        m_ssl = SSL_new(ctx);
        if (!m_ssl || SSL_set_fd(m_ssl, m_sock) != 1)
            return false;
        for (;;) {
            int rc = SSL_accept(m_ssl);
            if (rc == 1)
                return true;
            int err = SSL_get_error(m_ssl, rc);
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return false;
            if (!waitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
                return false;
        }
    }

    /**
     * Waits for the first byte of the next request; false at the deadline, at
     * the end of the connection, or as soon as giveUp() says so.
     */
    bool awaitRequest(Clock::time_point deadline, const std::function<bool()> &giveUp)
    {
        while (!buffered()) {
            if (m_stopping() || giveUp() || Clock::now() >= deadline)
                return false;
            pollfd p{m_sock, POLLIN, 0};
            int wait = static_cast<int>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0,
                kSlice.count()));
            int rc = poll(&p, 1, wait);
            if (rc < 0 && errno != EINTR)
                return false;
            if (rc > 0)
                return true; // data, or the end: the read tells
        }
        return true;
    }

    /** A new request starts: its head must be complete by deadline. */
    void beginHead(Clock::time_point deadline)
    {
        m_inHead = true;
        m_headDeadline = deadline;
        m_headBytes = 0;
        m_headLines = 0;
        m_lineLength = 0;
        m_lineStart.clear();
        m_method.clear();
        m_framed = false;
        m_noBody = false;
        m_headFailure = HeadFailure::None;
        m_written = 0;
    }

    [[nodiscard]] HeadFailure headFailure() const { return m_headFailure; }
    [[nodiscard]] bool headStarted() const { return m_headBytes > 0; }
    [[nodiscard]] bool answered() const { return m_written > 0; }
    [[nodiscard]] bool broken() const { return m_broken; }

    /** Writes a whole answer of our own (an error the library does not make). */
    void send(const std::string &text) { (void)write(text.data(), text.size()); }

    /**
     * After an error answer: stop sending, then read and drop what the client
     * still sends for a short while, so that it reads the answer rather than
     * a connection reset.
     */
    void linger()
    {
        m_clean = false;
        if (m_ssl)
            return; // a TLS peer gets no more than the answer and the close
        ::shutdown(m_sock, SHUT_WR);
        auto deadline = Clock::now() + kLingerTime;
        std::size_t dropped = 0;
        char buf[4096];
        while (dropped < kLingerBytes && waitFor(POLLIN, deadline)) {
            ssize_t n = ::recv(m_sock, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            dropped += static_cast<std::size_t>(n);
        }
    }

    // httplib::Stream

    bool is_readable() const override
    {
        return buffered() ||
               const_cast<Connection *>(this)->waitFor(POLLIN, Clock::now() + m_limits.readTimeout);
    }

    bool is_writable() const override
    {
        return !m_broken && const_cast<Connection *>(this)->waitFor(
                                POLLOUT, Clock::now() + m_limits.writeTimeout);
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_noBody && !m_inHead) {
            // A request that names no body length has none (RFC 9112, 6.3):
            // the library, which would read it to the end of the connection,
            // reads its end at once.
            m_noBody = false;
            return 0;
        }
        if (m_pos == m_len && !fill())
            return m_eof ? 0 : -1;
        std::size_t n = std::min(size, m_len - m_pos);
        if (m_inHead) {
            // Counted byte by byte up to the end of the head (an empty line):
            // what follows is the body, read under its own deadline.
            for (std::size_t i = 0; i < n; ++i) {
                const char c = m_buf[m_pos + i];
                if (++m_headBytes > m_limits.maxHeadBytes) {
                    m_headFailure = HeadFailure::TooLarge;
                    return -1;
                }
                if (c != '\n') {
                    if (c != '\r') {
                        ++m_lineLength;
                        if (m_lineStart.size() < kLineStartBytes)
                            m_lineStart +=
                                static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    }
                    continue;
                }
                const bool emptyLine = m_lineLength == 0;
                m_lineLength = 0;
                noteHeadLine();
                // The request line, then at most maxHeaderCount header lines.
                if (++m_headLines > m_limits.maxHeaderCount + 1 && !emptyLine) {
                    m_headFailure = HeadFailure::TooLarge;
                    return -1;
                }
                if (emptyLine && m_headLines > 1) {
                    m_inHead = false;
                    m_noBody = !m_framed &&
                               (m_method == "post" || m_method == "put" || m_method == "patch");
                    m_bodyDeadline = Clock::now() + m_limits.bodyTimeout;
                    n = i + 1;
                    break;
                }
            }
        }
        std::memcpy(ptr, m_buf + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (m_broken)
            return -1;
        const auto deadline = Clock::now() + m_limits.writeTimeout;
        std::size_t done = 0;
        while (done < size) {
            short wait = POLLOUT;
            ssize_t n = rawWrite(ptr + done, size - done, wait);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < -1 || !waitFor(wait, deadline)) {
                m_broken = true;
                return -1;
            }
        }
        m_written += size;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_remoteIp;
        port = m_remotePort;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_localIp;
        port = m_localPort;
    }
    socket_t socket() const override { return m_sock; }

private:
    [[nodiscard]] bool buffered() const
    {
        return m_pos < m_len || (m_ssl && SSL_pending(m_ssl) > 0);
    }

    // Waits until the socket is ready for events, the deadline passes or the
    // server stops.
    bool waitFor(short events, Clock::time_point deadline)
    {
        for (;;) {
            if (m_stopping())
                return false;
            // Rounded up: a wait that ends early would read as a failure before the deadline.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{m_sock, events, 0};
            int rc = poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
            if (rc > 0)
                return true;
            if (rc < 0 && errno != EINTR)
                return false;
        }
    }

    // > 0 bytes read; 0 end of stream; -1 nothing yet (wait for `wait`); -2 failure.
    ssize_t rawRead(char *ptr, std::size_t size, short &wait)
    {
        wait = POLLIN;
        if (!m_ssl) {
            ssize_t n = ::recv(m_sock, ptr, size, 0);
            if (n >= 0)
                return n;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
        }
        int n = SSL_read(m_ssl, ptr, static_cast<int>(size));
        if (n > 0)
            return n;
        switch (SSL_get_error(m_ssl, n)) {
        case SSL_ERROR_WANT_READ:
            return -1;
        case SSL_ERROR_WANT_WRITE:
            wait = POLLOUT;
            return -1;
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            return -2;
        }
    }

    ssize_t rawWrite(const char *ptr, std::size_t size, short &wait)
    {
        wait = POLLOUT;
        if (!m_ssl) {
            ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
            if (n >= 0)
                return n;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
        }
        int n = SSL_write(m_ssl, ptr, static_cast<int>(size));
        if (n > 0)
            return n;
        switch (SSL_get_error(m_ssl, n)) {
        case SSL_ERROR_WANT_WRITE:
            return -1;
        case SSL_ERROR_WANT_READ:
            wait = POLLIN;
            return -1;
        default:
            return -2;
        }
    }

    // At the end of a head line: the request's method, and whether a
    // header frames a body (the line's start is kept in lower case).
    void noteHeadLine()
    {
        if (m_headLines == 0)
            m_method = m_lineStart.substr(0, m_lineStart.find(' '));
        else if (m_lineStart.rfind("content-length:", 0) == 0 ||
                 m_lineStart.rfind("transfer-encoding:", 0) == 0)
            m_framed = true;
        m_lineStart.clear();
    }

    // Refills the buffer within the deadline of the part being read.
    bool fill()
    {
        m_pos = m_len = 0;
        const auto deadline = m_inHead
                                  ? m_headDeadline
                                  : std::min(Clock::now() + m_limits.readTimeout, m_bodyDeadline);
        for (;;) {
            short wait = POLLIN;
            ssize_t n = rawRead(m_buf, sizeof m_buf, wait);
            if (n > 0) {
                m_len = static_cast<std::size_t>(n);
                return true;
            }
            if (n == 0 || n < -1) {
                m_eof = n == 0;
                m_broken = n < -1;
                return false;
            }
            if (!waitFor(wait, deadline)) {
                if (m_inHead && Clock::now() >= deadline)
                    m_headFailure = HeadFailure::TimedOut;
                return false;
            }
        }
    }

    const socket_t m_sock;
    const ConnectionLimits &m_limits;
    const std::function<bool()> m_stopping;
    SSL *m_ssl = nullptr;
    std::string m_remoteIp, m_localIp;
    int m_remotePort = 0, m_localPort = 0;

    char m_buf[8192];
    std::size_t m_pos = 0, m_len = 0;
    bool m_eof = false;
    bool m_broken = false;
    bool m_clean = true;

    bool m_inHead = false;
    Clock::time_point m_headDeadline;
    Clock::time_point m_bodyDeadline;
    std::size_t m_headBytes = 0;
    std::size_t m_headLines = 0;
    std::size_t m_lineLength = 0;
    static constexpr std::size_t kLineStartBytes = 18; // "transfer-encoding:"
    std::string m_lineStart;
    std::string m_method;  // lower case
    bool m_framed = false; // Content-Length or Transfer-Encoding named
    bool m_noBody = false; // the head ended without either: the body is empty
    HeadFailure m_headFailure = HeadFailure::None;
    std::size_t m_written = 0;
};

thread_local const ConnectionGuard::Connection *ConnectionGuard::s_current = nullptr;

httplib::TaskQueue *ConnectionGuard::newWorkerPool(std::size_t threads)
{
    auto *pool = new Pool(*this, threads);
    m_pool = pool;
    return pool;
}

bool ConnectionGuard::othersWaiting() const
{
    // A job only just queued while workers are free is not waiting: closing
    // an idle connection for it would race with that client's next request.
    const Pool *pool = m_pool.load();
    return pool && pool->starved();
}

bool ConnectionGuard::isTrustedProxy(const std::string &address) const
{
    return std::find(m_limits.trustedProxies.begin(), m_limits.trustedProxies.end(), address) !=
           m_limits.trustedProxies.end();
}

bool ConnectionGuard::enter(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    int &open = m_open[address];
    if (open >= m_limits.perAddress) {
        if (open == 0)
            m_open.erase(address);
        return false;
    }
    ++open;
    return true;
}

bool ConnectionGuard::enterOrWait(const std::string &address, const std::function<bool()> &stopping)
{
    if (enter(address))
        return true;
    {
        std::lock_guard lock(m_mutex);
        int &waiting = m_waiting[address];
        if (waiting >= kMaxSlotWaiters)
            return false;
        ++waiting;
    }
    // Idle connections of the address see addressWaiting() and give way.
    const auto until = Clock::now() + kSlotWait;
    bool entered = false;
    while (!(entered = enter(address)) && Clock::now() < until && !stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard lock(m_mutex);
    if (--m_waiting[address] <= 0)
        m_waiting.erase(address);
    return entered;
}

bool ConnectionGuard::addressWaiting(const std::string &address) const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.count(address) > 0;
}

void ConnectionGuard::leave(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(address);
    if (it != m_open.end() && --it->second <= 0)
        m_open.erase(it);
}

int ConnectionGuard::headFailureStatus()
{
    if (!s_current)
        return 0;
    switch (s_current->headFailure()) {
    case Connection::HeadFailure::TimedOut:
        return 408;
    case Connection::HeadFailure::TooLarge:
        return 431;
    case Connection::HeadFailure::None:
        break;
    }
    return 0;
}

bool ConnectionGuard::serve(socket_t sock, SSL_CTX *ctx, const ProcessRequest &process,
                            const std::function<bool()> &stopping)
{
    const auto accepted = Clock::now();
    Connection conn(sock, m_limits, stopping);
    const std::string address = conn.remoteIp();
    const bool capped = !isTrustedProxy(address);
    if (capped && !enterOrWait(address, stopping)) {
        // Too many at once from this address: told so, without reading anything.
        if (!ctx)
            conn.send(
                answer(429, "Too Many Requests", "Too many connections from your address", true));
        return false;
    }
    bool served = false;
    if (!ctx || conn.handshake(ctx, accepted + m_limits.headTimeout)) {
        for (std::size_t count = 0; count < m_limits.keepAliveMaxCount; ++count) {
            // The first request's head must arrive within the deadline from
            // the connection's start; later ones may idle first, unless
            // other connections wait for a worker.
            const auto waitUntil = count == 0 ? accepted + m_limits.headTimeout
                                              : Clock::now() + m_limits.keepAliveTimeout;
            const auto giveWay = [&] {
                return count > 0 && (othersWaiting() || (capped && addressWaiting(address)));
            };
            if (!conn.awaitRequest(waitUntil, giveWay))
                break;
            conn.beginHead(count == 0 ? accepted + m_limits.headTimeout
                                      : Clock::now() + m_limits.headTimeout);
            const bool closeConnection = count + 1 == m_limits.keepAliveMaxCount || stopping();
            bool connectionClosed = false;
            s_current = &conn;
            bool ok = process(conn, closeConnection, connectionClosed, conn.ssl());
            s_current = nullptr;
            const auto failure = conn.headFailure();
            if (failure != Connection::HeadFailure::None) {
                if (!conn.answered() && !conn.broken() &&
                    (failure == Connection::HeadFailure::TooLarge || conn.headStarted()))
                    conn.send(failure == Connection::HeadFailure::TooLarge
                                  ? answer(431, "Request Header Fields Too Large",
                                           "The request headers are too large")
                                  : answer(408, "Request Timeout",
                                           "The request took too long to arrive"));
                conn.linger();
                break;
            }
            served = ok;
            if (!ok || connectionClosed || closeConnection || conn.broken())
                break;
        }
    }
    if (capped)
        leave(address);
    return served;
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    bool ok = m_guard.serve(
        sock, nullptr,
        [this](httplib::Stream &strm, bool closeConnection, bool &closed, SSL *) {
            return process_request(strm, closeConnection, closed, nullptr);
        },
        [this] { return svr_sock_ == INVALID_SOCKET; });
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

bool GuardedSslServer::process_and_close_socket(socket_t sock)
{
    bool ok = m_guard.serve(
        sock, ssl_context(),
        [this](httplib::Stream &strm, bool closeConnection, bool &closed, SSL *ssl) {
            return process_request(strm, closeConnection, closed,
                                   [ssl](httplib::Request &req) { req.ssl = ssl; });
        },
        [this] { return svr_sock_ == INVALID_SOCKET; });
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace tavlo
