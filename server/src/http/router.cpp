/*
 * Turns handlers that work on a Call into routes of the HTTP library, with the login check and the
 * error answers kept in one place. The library runs the function built by wrap, which checks the
 * address text, settles the login as the route's Access asks, runs the handler and maps what it
 * throws to a status and a JSON message. A Call either gets a finished session or carries a token
 * whose check is put off until the handler's first read, so that one call into the accounts does
 * both. Errors raised before a handler runs get their message from the handlers set in the Router
 * constructor.
 */
#include "http/router.h"

#include "core/utf8.h"
#include "domain/errors.h"
#include "http/body.h"
#include "http/connectionguard.h"
#include "http/error.h"
#include "http/signin.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace tavlo {
namespace {

int statusOf(Failure kind)
{
    switch (kind) {
    case Failure::BadInput:
        return 400;
    case Failure::NotSignedIn:
        return 401;
    case Failure::NotFound:
        return 404;
    case Failure::Conflict:
        return 409;
    case Failure::TooManyAttempts:
        return 429;
    case Failure::Busy:
        return 503;
    }
    // Reached only for a kind without a case above, which then counts as a server error.
    return 500;
}

// The decoded path and query must be text: a NUL or a byte sequence that is
// not UTF-8 would reach the database or the answer.
void requireTextAddress(const httplib::Request &req)
{
    bool clean = isCleanText(req.path);
    for (const auto &[name, value] : req.params)
        clean = clean && isCleanText(name) && isCleanText(value);
    if (!clean)
        throw HttpError{400, "The address holds characters that are not valid text"};
}

// An error answer carries the message alone: no cookie or other header that
// the handler set before it failed.
void sendFailure(httplib::Response &res, int status, const std::string &message,
                 std::int64_t retryAfterMs = 0)
{
    res.headers.clear();
    // Retry-After counts whole seconds, so the wait is rounded up: 1 ms gives 1, 1500 ms gives 2
    // and 2000 ms stays 2. Rounding down would invite a retry that comes too early.
    if (retryAfterMs > 0)
        res.set_header("Retry-After", std::to_string((retryAfterMs + 999) / 1000));
    sendError(res, status, message);
}

} // namespace

// Makes the put-off login check on first need. m_session then points into m_checked, so the
// reference returned lasts no longer than this Call.
const Session &Call::session() const
{
    if (signInPending()) {
        m_checked = requireSession(req, m_ctx.accounts);
        m_session = &*m_checked;
    }
    return *m_session;
}

// Checks the login and runs the read in one call, then returns the rows and sets first from the
// same result. Calling it with no check pending is a programming error, which wrap answers with
// 500.
std::vector<Row> Call::readSignedIn(const ShopRead &read, std::size_t &first)
{
    if (!signInPending())
        throw std::logic_error("readSignedIn without a pending login check");
    SessionRows found = requireSessionWith(m_pendingToken, m_ctx.accounts, read);
    m_checked = std::move(found.session);
    m_session = &*m_checked;
    first = found.first;
    return std::move(found.rows);
}

void Call::readSignedIn(const ShopRead &read, const ShopReadCells &fn)
{
    if (!signInPending())
        throw std::logic_error("readSignedIn without a pending login check");
    m_checked = requireSessionWith(m_pendingToken, m_ctx.accounts, read, fn);
    m_session = &*m_checked;
}

void Call::readSignedIn(const std::function<void(Connection &, const Shop &)> &fn)
{
    if (!signInPending())
        throw std::logic_error("readSignedIn without a pending login check");
    // The members are assigned only after the call returns. If fn throws, they stay as they were,
    // and wrap can still settle the login before it passes the failure on.
    m_checked = requireSessionThen(m_pendingToken, m_ctx.accounts,
                                   [&fn](Connection &c, const Session &s) { fn(c, s.shop); });
    m_session = &*m_checked;
}

nlohmann::json Call::body() const
{
    return parseJsonBody(req);
}

// Part 0 is the whole matched path and the pattern's groups count from 1. An index past the last
// group gives an empty string instead of an error.
std::string Call::pathPart(std::size_t i) const
{
    return i < req.matches.size() ? req.matches[i].str() : std::string();
}

std::string Call::origin() const
{
    const Settings &st = m_ctx.settings;
    if (!st.publicUrl.empty())
        return st.publicUrl;
    // The client writes the Host header, so it goes into the address only if it is short and made
    // of host, port and bracket characters. Otherwise the listen address and the local port stand
    // in: listening on ::1 at port 8080 gives [::1]:8080.
    std::string host = req.get_header_value("Host");
    bool safe =
        !host.empty() && host.size() < 256 &&
        std::all_of(host.begin(), host.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        });
    if (!safe)
        host = (st.listen.find(':') != std::string::npos ? "[" + st.listen + "]" : st.listen) +
               ":" + std::to_string(req.local_port);
    return (st.tls() ? "https://" : "http://") + host;
}

std::string Call::clientAddress() const
{
    const auto &proxies = m_ctx.settings.trustedProxies;
    // X-Forwarded-For counts only when the direct peer is a listed proxy, since any other client
    // could write what it likes there.
    if (std::find(proxies.begin(), proxies.end(), req.remote_addr) == proxies.end())
        return req.remote_addr;
    // The proxy appends the address it got the request from: the last entry.
    std::string forwarded = req.get_header_value("X-Forwarded-For");
    auto comma = forwarded.rfind(',');
    // From "a, b" this takes "b"; without a comma the whole value is used. A missing header or a
    // trailing comma leaves it empty, and the peer's own address is returned.
    std::string last =
        trimmed(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
    return last.empty() ? req.remote_addr : last;
}

void Call::send(int status, const nlohmann::ordered_json &body) const
{
    sendJson(res, status, body);
}

Router::Router(httplib::Server &http, ServerContext ctx) : m_http(http), m_ctx(ctx)
{
    // Answers that the library makes itself (404 for an unknown path, 413
    // for an oversized body, 400 for a broken request) get a JSON message too.
    m_http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            // A body is already there when sendFailure has answered, and that message must not be
            // replaced.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            // A head that broke a connection limit reads as a broken request to the library.
            if (int status = ConnectionGuard::headFailureStatus(); status && res.status == 400) {
                res.status = status;
                sendError(res, status,
                          status == 408 ? "The request took too long to arrive"
                                        : "The request headers are too large");
                return httplib::Server::HandlerResponse::Handled;
            }
            // The exact codes are tested before the range, as "below 500" would take them in too.
            std::string message = res.status == 404   ? "Not found"
                                  : res.status == 413 ? "The request body is too large"
                                  : res.status == 405 ? "Method not allowed"
                                  : res.status < 500  ? "Bad request"
                                                      : "Internal server error";
            sendError(res, res.status, message);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Catches what wrap lets through, such as a thrown value that is not a std::exception.
    m_http.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            sendFailure(res, 500, "Internal server error");
        });
}

// The returned function keeps this pointer, so the Router must live as long as the server can call
// its routes.
httplib::Server::Handler Router::wrap(Handler handler, Access access) const
{
    return [this, handler = std::move(handler), access](const httplib::Request &req,
                                                        httplib::Response &res) {
        try {
            requireTextAddress(req);
            if (access == Access::Public) {
                Call call(req, res, m_ctx, nullptr);
                handler(call);
            } else if (access == Access::SignedInWithRead) {
                std::string token = requestToken(req);
                // A request without a token is refused before the handler runs.
                if (token.empty())
                    throw HttpError{401, "Please log in"};
                Call call(req, res, m_ctx, std::move(token));
                try {
                    handler(call);
                } catch (...) {
                    // A refused login answers 401 before any other failure.
                    if (call.signInPending())
                        (void)call.session();
                    // Reached only if the login holds; a refusal thrown by session() above takes
                    // the place of the handler's error.
                    throw;
                }
                (void)call.session(); // a handler that made no read: checked now
            } else {
                Session session = requireSession(req, m_ctx.accounts);
                Call call(req, res, m_ctx, &session);
                handler(call);
            }
        } catch (const HttpError &e) {
            sendFailure(res, e.status, e.message);
        } catch (const DomainError &e) {
            sendFailure(res, statusOf(e.kind()), e.what(), e.retryAfterMs());
        } catch (const std::exception &e) {
            // The details go to the log alone, while the client gets a fixed message.
            std::cerr << "error: " << req.method << ' ' << req.path << ": " << e.what()
                      << std::endl;
            sendFailure(res, 500, "Internal server error");
        }
    };
}

// Patterns are given without the kApi prefix, which is put in front here and in the three methods
// below.
void Router::get(const std::string &pattern, Handler handler, Access access)
{
    m_http.Get(kApi + pattern, wrap(std::move(handler), access));
}

void Router::post(const std::string &pattern, Handler handler, Access access)
{
    m_http.Post(kApi + pattern, wrap(std::move(handler), access));
}

void Router::put(const std::string &pattern, Handler handler, Access access)
{
    m_http.Put(kApi + pattern, wrap(std::move(handler), access));
}

// Named del because delete is a C++ keyword.
void Router::del(const std::string &pattern, Handler handler, Access access)
{
    m_http.Delete(kApi + pattern, wrap(std::move(handler), access));
}

} // namespace tavlo
