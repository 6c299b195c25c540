#pragma once

#include <nlohmann/json.hpp>

#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
 * A scripted backend for tests: a real HTTP server on 127.0.0.1 on a free
 * port. Answers are scripted by method and path; every request is recorded
 * (method, decoded path, raw target, query, headers, cookies, body).
 *
 *     FakeBackend backend;
 *     backend.onJson("GET", "/api/v1/me", 200, {{"user", ...}});
 *     backend.queueJson("GET", "/api/v1/me", 401, {{"message", "expired"}}); // first call only
 *     ... run the client against backend.origin() ...
 *     QCOMPARE(backend.requests("GET", "/api/v1/me").size(), 2u);
 *
 * A path may end in "*" to match every path with that prefix. An unscripted
 * request is answered 404 with an empty JSON object (no "message"), and recorded.
 */
class FakeBackend
{
public:
    using Json = nlohmann::ordered_json;

    struct Request
    {
        std::string method;
        std::string path;                                ///< decoded path, without the query
        std::string target;                              ///< the request target exactly as sent
        std::string query;                               ///< raw query string, without "?"
        std::multimap<std::string, std::string> headers; ///< lower-case names
        std::map<std::string, std::string> cookies;
        std::string body;
        /** The parts of a multipart/form-data body, by name. */
        struct Part
        {
            std::string fileName;
            std::string contentType;
            std::string content;
        };
        std::map<std::string, Part> parts;
        bool scripted = true;

        [[nodiscard]] Json json() const { return Json::parse(body, nullptr, false); }
        [[nodiscard]] std::string header(const std::string &lowerName) const;
        [[nodiscard]] bool hasCookie(const std::string &name) const
        {
            return cookies.contains(name);
        }
    };

    struct Reply
    {
        int status = 200;
        std::string body = "{}";
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        /** Answer only after this long (the wait ends early when the backend stops). */
        std::chrono::milliseconds delay{0};

        static Reply json(int status, const Json &body);
        static Reply text(int status, std::string body, std::string contentType = "text/plain");
        Reply &setCookie(const std::string &name, const std::string &value,
                         const std::string &attributes = "Path=/");
        Reply &after(std::chrono::milliseconds wait);
    };

    using Handler = std::function<Reply(const Request &)>;

    FakeBackend();
    /** Listens on `port` (a backend that comes back where an earlier one was). */
    explicit FakeBackend(int port);
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    [[nodiscard]] int port() const { return m_port; }
    /** "http://127.0.0.1:<port>" */
    [[nodiscard]] QUrl origin() const;

    /** The standing answer for method and path. */
    void on(const std::string &method, const std::string &path, Reply reply);
    void onJson(const std::string &method, const std::string &path, int status, const Json &body);
    void onHandler(const std::string &method, const std::string &path, Handler handler);
    /** A one-time answer; queued answers are used in order before the standing one. */
    void queue(const std::string &method, const std::string &path, Reply reply);
    void queueJson(const std::string &method, const std::string &path, int status,
                   const Json &body);

    [[nodiscard]] std::vector<Request> requests() const;
    [[nodiscard]] std::vector<Request> requests(const std::string &method,
                                                const std::string &path) const;
    [[nodiscard]] Request lastRequest() const;
    [[nodiscard]] std::vector<Request> unscriptedRequests() const;
    /** Forgets the recorded requests (the script stays). */
    void clearRequests();
    /** Forgets the script and the recorded requests. */
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};
