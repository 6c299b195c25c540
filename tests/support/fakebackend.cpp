/*
 * Runs an HTTP server on a loopback port in its own thread and answers from scripts that tests set
 * by method and path. A request is copied into a Request, matched to a handler and logged, then
 * answered outside the lock after any delay. The test's thread and the server's threads share the
 * scripts, the log and the stop flag, guarded by one mutex. Shutdown wakes delayed replies before
 * it joins the thread.
 */
#include "fakebackend.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <thread>

struct FakeBackend::Impl
{
    struct Script
    {
        // Used up front to back before the standing handler. Without a standing handler, the path
        // goes back to 404 once this is empty.
        std::deque<Handler> queued;
        Handler standing;
    };

    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Script> scripts;
    std::vector<Request> log;

    // Exact path first, then the longest "prefix*" entry.
    Handler take(const std::string &method, const std::string &path)
    {
        Script *match = nullptr;
        if (auto it = scripts.find({method, path}); it != scripts.end()) {
            // An exact entry wins even when its queue is spent and it has no standing handler; the
            // request then gets 404 rather than a prefix match.
            match = &it->second;
        } else {
            size_t best = 0;
            for (auto &[key, script] : scripts) {
                const auto &pattern = key.second;
                if (key.first != method || pattern.empty() || pattern.back() != '*')
                    continue;
                const auto prefix = pattern.substr(0, pattern.size() - 1);
                if (path.starts_with(prefix) && prefix.size() + 1 > best) {
                    best = prefix.size() + 1;
                    match = &script;
                }
            }
        }
        if (!match)
            return nullptr;
        if (!match->queued.empty()) {
            Handler next = std::move(match->queued.front());
            match->queued.pop_front();
            return next;
        }
        return match->standing;
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        Request recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.target = req.target;
        const auto q = req.target.find('?');
        recorded.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        for (const auto &[name, value] : req.headers) {
            // Lower-cased so that header() finds a name however the client wrote it.
            std::string lower = name;
            for (auto &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            recorded.headers.emplace(lower, value);
            if (lower == "cookie") {
                // "a=1; b=2" is cut at ';' into "a=1" and " b=2", and the leading space is
                // removed. Splitting at the first '=' keeps later ones in the value; a piece
                // without '=' is ignored.
                size_t pos = 0;
                while (pos < value.size()) {
                    auto end = value.find(';', pos);
                    if (end == std::string::npos)
                        end = value.size();
                    auto pair = value.substr(pos, end - pos);
                    while (!pair.empty() && pair.front() == ' ')
                        pair.erase(0, 1);
                    const auto eq = pair.find('=');
                    if (eq != std::string::npos)
                        recorded.cookies[pair.substr(0, eq)] = pair.substr(eq + 1);
                    pos = end + 1;
                }
            }
        }
        recorded.body = req.body;
        for (const auto &[name, file] : req.files)
            recorded.parts[name] = Request::Part{file.filename, file.content_type, file.content};

        Handler handler;
        {
            // Taking the handler and logging share one lock, so the log's order is the order in
            // which queued answers were handed out. The handler runs after the lock is released,
            // so it can call the backend without deadlock.
            std::lock_guard lock(mutex);
            handler = take(req.method, req.path);
            recorded.scripted = static_cast<bool>(handler);
            log.push_back(recorded);
        }
        const Reply reply = handler ? handler(recorded) : Reply::json(404, Json::object());
        if (reply.delay.count() > 0) {
            // wait_for releases the mutex while it sleeps, so other requests and the test go on.
            // The predicate ends the wait early when the destructor sets stopping.
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, reply.delay, [this] { return stopping; });
        }
        res.status = reply.status;
        for (const auto &[name, value] : reply.headers)
            res.set_header(name, value);
        res.set_content(reply.body, reply.contentType);
    }
};

std::string FakeBackend::Request::header(const std::string &lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

FakeBackend::Reply FakeBackend::Reply::json(int status, const Json &body)
{
    Reply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

FakeBackend::Reply FakeBackend::Reply::text(int status, std::string body, std::string contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

FakeBackend::Reply &FakeBackend::Reply::setCookie(const std::string &name, const std::string &value,
                                                  const std::string &attributes)
{
    // setCookie("sid", "abc", "Path=/") adds "sid=abc; Path=/". Further calls add headers instead
    // of replacing this one.
    headers.emplace_back("Set-Cookie",
                         name + "=" + value + (attributes.empty() ? "" : "; " + attributes));
    return *this;
}

FakeBackend::Reply &FakeBackend::Reply::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

FakeBackend::FakeBackend() : FakeBackend(0) {}

FakeBackend::FakeBackend(int port) : m_impl(std::make_unique<Impl>())
{
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        m_impl->handle(req, res);
    };
    m_impl->server.Get(".*", handler);
    m_impl->server.Post(".*", handler);
    m_impl->server.Put(".*", handler);
    m_impl->server.Patch(".*", handler);
    m_impl->server.Delete(".*", handler);
    // Binding comes before the thread starts, so the port is known for origin() and a failure can
    // throw with no thread left to join.
    if (port > 0)
        m_port = m_impl->server.bind_to_port("127.0.0.1", port) ? port : -1;
    else
        m_port = m_impl->server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("fake backend: cannot bind 127.0.0.1");
    m_impl->thread = std::thread([this] { m_impl->server.listen_after_bind(); });
    // Waits for the loop to run, so that a request can be sent, or stop() take effect, as soon as
    // the constructor returns.
    while (!m_impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBackend::~FakeBackend()
{
    {
        // Setting the flag under the mutex keeps a reply that is just about to wait from missing
        // the wake-up.
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->stopped.notify_all();
    m_impl->server.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

QUrl FakeBackend::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeBackend::on(const std::string &method, const std::string &path, Reply reply)
{
    onHandler(method, path, [reply](const Request &) { return reply; });
}

void FakeBackend::onJson(const std::string &method, const std::string &path, int status,
                         const Json &body)
{
    on(method, path, Reply::json(status, body));
}

void FakeBackend::onHandler(const std::string &method, const std::string &path, Handler handler)
{
    std::lock_guard lock(m_impl->mutex);
    // Replaces an earlier standing handler for the pair but leaves queued answers in place.
    m_impl->scripts[{method, path}].standing = std::move(handler);
}

void FakeBackend::queue(const std::string &method, const std::string &path, Reply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scripts[{method, path}].queued.push_back([reply](const Request &) { return reply; });
}

void FakeBackend::queueJson(const std::string &method, const std::string &path, int status,
                            const Json &body)
{
    queue(method, path, Reply::json(status, body));
}

std::vector<FakeBackend::Request> FakeBackend::requests() const
{
    // Returns a copy, so callers can read it while new requests are logged. The filters below call
    // this and must not hold the mutex, which is not recursive.
    std::lock_guard lock(m_impl->mutex);
    return m_impl->log;
}

std::vector<FakeBackend::Request> FakeBackend::requests(const std::string &method,
                                                        const std::string &path) const
{
    std::vector<Request> matching;
    for (const auto &request : requests()) {
        if (request.method == method && request.path == path)
            matching.push_back(request);
    }
    return matching;
}

FakeBackend::Request FakeBackend::lastRequest() const
{
    const auto all = requests();
    if (all.empty())
        throw std::logic_error("fake backend: no request was made");
    return all.back();
}

std::vector<FakeBackend::Request> FakeBackend::unscriptedRequests() const
{
    std::vector<Request> unscripted;
    for (const auto &request : requests()) {
        // These are the requests that got the automatic 404.
        if (!request.scripted)
            unscripted.push_back(request);
    }
    return unscripted;
}

void FakeBackend::clearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    // Scripts stay in place, with their queues as far used as they were.
    m_impl->log.clear();
}

void FakeBackend::reset()
{
    std::lock_guard lock(m_impl->mutex);
    // The server keeps its port and thread. A request already being answered finishes with the
    // handler it took.
    m_impl->log.clear();
    m_impl->scripts.clear();
}
