// Connections over real loopback sockets: slow and hostile clients must not
// take the server's workers or memory. Every case is bounded in time.
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tavlo;
using namespace tavlo::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

/** A raw TCP connection to the server from a chosen loopback address. */
class RawConnection
{
public:
    RawConnection(int port, const char *from = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    [[nodiscard]] bool connected() const { return m_connected; }
    bool send(const std::string &bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    /** Reads until the server closes the connection or the time is up; true when it closed. */
    bool readUntilClosed(std::chrono::milliseconds limit)
    {
        auto deadline = Clock::now() + limit;
        char buf[4096];
        while (Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
            received.append(buf, static_cast<std::size_t>(n));
        }
        return false;
    }

    std::string received;

private:
    int m_fd = -1;
    bool m_connected = false;
};

long residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

const std::string kVersionHead = "GET /api/v1/version/latest/tavloPos HTTP/1.1\r\nHost: pos\r\n";

} // namespace

// The library's time-out applies to each read alone: a byte now and then
// kept a worker for as long as the client liked.
TEST(HttpConnections, AHeadSentAByteAtATimeIsCutOffAtTheDeadline)
{
    TestServer server([](Settings &s) { s.headTimeoutMs = 1000; });
    RawConnection slow(server.port());
    ASSERT_TRUE(slow.connected());
    const std::string head = kVersionHead + "X-Padding: " + std::string(40, 'a') + "\r\n\r\n";
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::thread sender([&] {
        // About 11 s for the whole head, one byte every 100 ms.
        for (char c : head) {
            if (stop || !slow.send(std::string(1, c)))
                return;
            std::this_thread::sleep_for(100ms);
        }
    });
    const bool closed = slow.readUntilClosed(8s);
    const auto took = Clock::now() - start;
    stop = true;
    sender.join();
    EXPECT_TRUE(closed) << "the server still waits for the head";
    EXPECT_LT(took, 6s) << "long before the head was complete";
    EXPECT_GE(took, 900ms);
    EXPECT_EQ(slow.received.rfind("HTTP/1.1 408", 0), 0u) << slow.received;
}

// 200 connections from one address that send a byte and then nothing: one
// address gets only its share of the workers, and a client elsewhere is
// still answered within a second.
TEST(HttpConnections, SlowConnectionsFromOneAddressLeaveRoomForOthers)
{
    TestServer server([](Settings &s) {
        s.threads = 32; // 16 connections per address
        s.headTimeoutMs = 3000;
    });
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.1"));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send("G"));
    }

    httplib::Client other("127.0.0.1", server.port());
    other.set_interface("127.0.0.2");
    other.set_connection_timeout(5);
    other.set_read_timeout(5);
    const auto start = Clock::now();
    auto r = other.Get("/api/v1/version/latest/tavloPos");
    const auto took = Clock::now() - start;
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(took, 1s) << "the other client waited for a worker";

    // Each slow connection ends: at once beyond the address's share, at the
    // head deadline within it.
    int refused = 0, timedOut = 0;
    for (auto &c : slow) {
        EXPECT_TRUE(c->readUntilClosed(10s)) << "a slow connection was kept";
        refused += c->received.rfind("HTTP/1.1 429", 0) == 0;
        timedOut += c->received.rfind("HTTP/1.1 408", 0) == 0;
    }
    EXPECT_EQ(timedOut, 16) << "the address's share waited for its heads";
    EXPECT_GT(refused, 100) << "the rest were told to come back";
}

// Idle keep-alive connections give their workers up as soon as others wait.
TEST(HttpConnections, IdleConnectionsGiveWayToWaitingClients)
{
    TestServer server([](Settings &s) {
        s.threads = 4;
        s.maxConnectionsPerAddress = 100;
    });
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port()));
        idle.back()->set_keep_alive(true);
        auto r = idle.back()->Get("/api/v1/version/latest/tavloPos");
        ASSERT_TRUE(r);
    }
    httplib::Client next("127.0.0.1", server.port());
    const auto start = Clock::now();
    auto r = next.Get("/api/v1/version/latest/tavloPos");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(Clock::now() - start, 1s) << "it waited for an idle connection to time out";
}

// An app keeps several connections open: one more from the same address,
// at its share, waits for one of them to give way instead of being refused.
TEST(HttpConnections, AnAddressAtItsShareReusesItsOwnIdleConnections)
{
    TestServer server([](Settings &s) { s.maxConnectionsPerAddress = 2; });
    std::vector<std::unique_ptr<httplib::Client>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port()));
        open.back()->set_keep_alive(true);
        const auto start = Clock::now();
        auto r = open.back()->Get("/api/v1/version/latest/tavloPos");
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200) << "connection " << i;
        EXPECT_LT(Clock::now() - start, 1s);
    }
}

// No cap on the number of headers let one request hold hundreds of
// megabytes for good.
TEST(HttpConnections, OversizedHeadsAre431AndMemoryStaysFlat)
{
    TestServer server;
    struct Case
    {
        const char *what;
        std::size_t headers;
        std::size_t valueLength;
    };
    for (const Case &c : {Case{"2,000,000 headers (26 MiB)", 2'000'000, 1},
                          Case{"a hundred 8 KiB headers", 100, 8000}}) {
        SCOPED_TRACE(c.what);
        const long before = residentMiB();
        RawConnection client(server.port());
        ASSERT_TRUE(client.connected());
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            if (!client.send(kVersionHead))
                return;
            std::string chunk;
            for (std::size_t i = 0; i < c.headers && !stop; ++i) {
                chunk += "X-" + std::to_string(i) + ": " + std::string(c.valueLength, 'v') + "\r\n";
                if (chunk.size() > 64 * 1024) {
                    if (!client.send(chunk))
                        return; // the server closed the connection
                    chunk.clear();
                }
            }
            client.send(chunk + "\r\n");
        });
        const bool closed = client.readUntilClosed(30s);
        stop = true;
        sender.join();
        EXPECT_TRUE(closed);
        EXPECT_EQ(client.received.rfind("HTTP/1.1 431", 0), 0u) << client.received.substr(0, 200);
        EXPECT_LT(residentMiB() - before, 32) << "the server kept what it read";
    }

    // A plain request with a few dozen headers is served as before.
    httplib::Client normal("127.0.0.1", server.port());
    httplib::Headers many;
    for (int i = 0; i < 60; ++i)
        many.emplace("X-Header-" + std::to_string(i), std::string(100, 'h'));
    auto r = normal.Get("/api/v1/version/latest/tavloPos", many);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST(HttpConnections, ADeeplyNestedBodyIsRefusedAndTheServerLivesOn)
{
    // Room for a body big enough to nest 120,000 levels.
    TestServer server([](Settings &s) { s.maxImageBytes = 512 * 1024; });
    Api api(server.port());
    const std::size_t depth = 120000;
    Reply r = api.postRaw("/login",
                          "{\"email\":" + std::string(depth, '[') + std::string(depth, ']') + "}");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.message(), "The body is nested too deeply");
    // Brackets inside texts do not count.
    Reply texts =
        api.post("/login", {{"email", std::string(100, '[') + "\\\"{"}, {"password", "x"}});
    EXPECT_EQ(texts.status, 401) << texts.raw;
    EXPECT_EQ(api.get("/version/latest/tavloPos").status, 200);
}

// A request that names no body length has an empty body: answered at once,
// not after waiting for the client to close (which a client that keeps its
// connection open never does). The requests after it on the connection,
// their bodies framed each way, are read as they were sent.
TEST(HttpConnections, ARequestWithoutABodyLengthHasAnEmptyBody)
{
    TestServer server;
    RawConnection c(server.port());
    ASSERT_TRUE(c.connected());
    const std::string head = " HTTP/1.1\r\nHost: pos\r\n";
    ASSERT_TRUE(c.send("POST /api/v1/logout" + head + "\r\n" +         // no length
                       "PUT /api/v1/password/update" + head + "\r\n" + // no length, signed in
                       "POST /api/v1/logout" + head + "content-length: 2\r\n\r\n{}" +
                       "POST /api/v1/logout" + head +
                       "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n" + kVersionHead +
                       "Connection: close\r\n\r\n"));
    EXPECT_TRUE(c.readUntilClosed(10s)) << c.received;

    std::vector<std::string> statuses;
    for (std::size_t at = c.received.find("HTTP/1.1 "); at != std::string::npos;
         at = c.received.find("HTTP/1.1 ", at + 1))
        statuses.push_back(c.received.substr(at + 9, 3));
    EXPECT_EQ(statuses, (std::vector<std::string>{"200", "401", "200", "200", "200"}))
        << c.received;
}
