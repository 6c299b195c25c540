#pragma once

#include "core/settings.h"
#include "services/accountservice.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace tavlo {

class Connection;
class Database;
class SecretHasher;

/** What the routes of every area share: settings, the database, the hasher, the accounts. */
struct ServerContext
{
    const Settings &settings;
    Database &db;
    SecretHasher &hasher;
    AccountService &accounts;
};

/**
 * One request being answered: what a route handler works with. Failures are
 * thrown (DomainError, HttpError) and become JSON error answers.
 */
class Call
{
public:
    Call(const httplib::Request &req, httplib::Response &res, const ServerContext &ctx,
         const Session *session)
        : req(req), res(res), m_ctx(ctx), m_session(session)
    {}

    /**
     * A call of a route added with Access::SignedInWithRead whose login check
     * is still to be made: with its first read (readSignedIn), else on the
     * first use of session() or shop(), at the latest when the handler ends.
     */
    Call(const httplib::Request &req, httplib::Response &res, const ServerContext &ctx,
         std::string pendingToken)
        : req(req), res(res), m_ctx(ctx), m_session(nullptr),
          m_pendingToken(std::move(pendingToken))
    {}

    const httplib::Request &req;
    httplib::Response &res;

    /** The signed-in session (only on signed-in routes); makes a pending check (HttpError 401). */
    [[nodiscard]] const Session &session() const;
    [[nodiscard]] const Shop &shop() const { return session().shop; }
    /** Whether the login check is still to be made (see the constructor above). */
    [[nodiscard]] bool signInPending() const { return !m_session && !m_pendingToken.empty(); }
    /**
     * Makes the pending login check and `read` of the signed-in shop in one
     * statement (AccountService::sessionWith): the read's rows, their cells
     * from `first` on. HttpError 401 when the login is not valid.
     */
    [[nodiscard]] std::vector<Row> readSignedIn(const ShopRead &read, std::size_t &first);
    /** readSignedIn(), each row handed to fn where its cells are, as it is read. */
    void readSignedIn(const ShopRead &read, const ShopReadCells &fn);
    /**
     * Makes the pending login check, then fn with the connection that made
     * it while the check's statement is open (on SQLite fn's reads on it
     * belong to the check's snapshot; see keptAnswer()). HttpError 401 when
     * the login is not valid.
     */
    void readSignedIn(const std::function<void(Connection &, const Shop &)> &fn);
    [[nodiscard]] const Settings &settings() const { return m_ctx.settings; }
    [[nodiscard]] std::int64_t now() const { return m_ctx.settings.now(); }

    /** The body as a JSON object (400/413 otherwise). */
    [[nodiscard]] nlohmann::json body() const;
    /** The i-th group of the route's pattern, from 1. */
    [[nodiscard]] std::string pathPart(std::size_t i) const;
    /** The client's address (behind a trusted proxy: the one the proxy names). */
    [[nodiscard]] std::string clientAddress() const;
    /** The origin the client reached us at, for absolute addresses in answers. */
    [[nodiscard]] std::string origin() const;

    void send(int status, const nlohmann::ordered_json &body) const;

private:
    const ServerContext &m_ctx;
    mutable const Session *m_session;
    std::string m_pendingToken;               // a login check still to be made
    mutable std::optional<Session> m_checked; // the session of that check
};

/**
 * The routing table under /api/v1. A route is signed-in unless it says
 * otherwise: its handler runs only for a request with a valid login, and gets
 * the session in its Call. Every failure becomes a JSON answer
 * {"message": ...}; the client never sees a stack trace or an SQL text.
 */
class Router
{
public:
    using Handler = std::function<void(Call &)>;
    /**
     * SignedInWithRead: signed in, where the handler's first read may carry
     * the login check (Call::readSignedIn); the check is made in any case
     * before the answer leaves.
     */
    enum class Access { SignedIn, Public, SignedInWithRead };

    Router(httplib::Server &http, ServerContext ctx);

    [[nodiscard]] ServerContext &context() { return m_ctx; }

    // Patterns are relative to /api/v1 and may hold regular-expression groups
    // (see Call::pathPart). Among patterns that match, the first added wins.
    void get(const std::string &pattern, Handler handler, Access access = Access::SignedIn);
    void post(const std::string &pattern, Handler handler, Access access = Access::SignedIn);
    void put(const std::string &pattern, Handler handler, Access access = Access::SignedIn);
    void del(const std::string &pattern, Handler handler, Access access = Access::SignedIn);

    /** The prefix of every route. */
    static constexpr const char *kApi = "/api/v1";

private:
    [[nodiscard]] httplib::Server::Handler wrap(Handler handler, Access access) const;

    httplib::Server &m_http;
    ServerContext m_ctx;
};

} // namespace tavlo
