#pragma once

#include "core/settings.h"
#include "domain/shop.h"
#include "services/attemptlimiter.h"
#include "store/database.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavlo {

class SecretHasher;

/**
 * A signed-in request: the shop, the digest of the token it came with, and
 * the login that token belongs to (the same across renewals).
 */
struct Session
{
    Shop shop;
    std::string tokenDigest;
    std::string loginId;
};

/** A session and the rows of a read of its shop made with the check; the read's cells from `first` on. */
struct SessionRows
{
    Session session;
    std::vector<Row> rows;
    std::size_t first = 0;
};

/** A fresh login: the shop and its new token (the only time the token exists in the clear). */
struct SignedIn
{
    Shop shop;
    std::string token;
};

/**
 * Shop accounts and their logins: sign-in with its attempt limit, tokens and
 * their renewal, password changes. Failures are DomainErrors.
 */
class AccountService
{
public:
    AccountService(Database &db, SecretHasher &hasher, const Settings &settings);

    /**
     * Checks the password and hands out a new token. Wrong passwords are
     * counted per account and client address, per address over every
     * account, and per account over every address (see README "Wrong
     * passwords and PINs").
     */
    [[nodiscard]] SignedIn login(const std::string &email, const std::string &password,
                                 const std::string &clientAddress);
    /** The session of a token, when it is known and has not expired. */
    [[nodiscard]] std::optional<Session> session(const std::string &token);
    /**
     * session() and the rows of `read` in one statement, from one snapshot
     * (on PostgreSQL one round trip instead of two); nothing when the token
     * is not valid.
     */
    [[nodiscard]] std::optional<SessionRows> sessionWith(const std::string &token,
                                                         const ShopRead &read);
    /** sessionWith(), each row handed to fn where its cells are (none when the token is not valid). */
    [[nodiscard]] std::optional<Session> sessionWith(const std::string &token, const ShopRead &read,
                                                     const ShopReadCells &fn);
    /**
     * session(), then fn with it on the connection that checked it, while
     * the check's statement is open: on SQLite what fn reads there belongs
     * to the check's snapshot. Nothing (fn not called) when the token is not
     * valid.
     */
    [[nodiscard]] std::optional<Session>
    sessionThen(const std::string &token,
                const std::function<void(Connection &, const Session &)> &fn);
    /**
     * A fresh token for the session; the one it replaces ends a few minutes
     * later (requests already on their way with it still pass), so renewed
     * tokens do not pile up as valid logins.
     */
    [[nodiscard]] std::string renewToken(const Session &session);
    /** Ends the login of a token, with every token it was renewed from; nothing when unknown. */
    void signOut(const std::string &token);
    /**
     * Changes the password; every other login of the shop ends, including
     * one renewed or issued while the change is made.
     */
    void changePassword(const Session &session, const std::string &oldPassword,
                        const std::string &newPassword, const std::string &confirmPassword,
                        const std::string &clientAddress);

    /** Creates a shop (command line). Conflict when the e-mail is taken. */
    Shop createShop(Shop shop, const std::string &password);
    /** Replaces a forgotten password (command line); every login of the shop ends. */
    void setPassword(const std::string &email, const std::string &password);

private:
    /** Refuses a password check that must wait; else checks it and counts a wrong one. */
    bool checkPassword(const std::string &email, const std::string &clientAddress,
                       const std::optional<Shop> &shop, const std::string &password);

    Database &m_db;
    SecretHasher &m_hasher;
    const Settings &m_settings;
    AttemptLimiter m_perAccountAndAddress;
    AttemptLimiter m_perAddress;
    AttemptLimiter m_perAccount;
    /** Addresses each account signed in from lately ("email|address" to the time). */
    std::mutex m_knownMutex;
    std::unordered_map<std::string, std::int64_t> m_knownAddresses;
};

} // namespace tavlo
