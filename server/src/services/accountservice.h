#pragma once

#include "core/settings.h"
#include "domain/shop.h"
#include "services/attemptlimiter.h"

#include <optional>
#include <string>

namespace tavlo {

class Database;
class SecretHasher;

/** A signed-in request: the shop and the digest of the token it came with. */
struct Session
{
    Shop shop;
    std::string tokenDigest;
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

    /** Checks the password and hands out a new token. */
    [[nodiscard]] SignedIn login(const std::string &email, const std::string &password);
    /** The session of a token, when it is known and has not expired. */
    [[nodiscard]] std::optional<Session> session(const std::string &token);
    /**
     * A fresh token for the session; the one it replaces ends a few minutes
     * later (requests already on their way with it still pass), so renewed
     * tokens do not pile up as valid logins.
     */
    [[nodiscard]] std::string renewToken(const Session &session);
    /** Changes the password; every other login of the shop ends. */
    void changePassword(const Session &session, const std::string &oldPassword,
                        const std::string &newPassword, const std::string &confirmPassword);

    /** Creates a shop (command line). Conflict when the e-mail is taken. */
    Shop createShop(Shop shop, const std::string &password);
    /** Replaces a forgotten password (command line); every login of the shop ends. */
    void setPassword(const std::string &email, const std::string &password);

private:
    Database &m_db;
    SecretHasher &m_hasher;
    const Settings &m_settings;
    AttemptLimiter m_limiter;
};

} // namespace tavlo
