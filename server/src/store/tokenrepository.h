#pragma once

#include "domain/shop.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo {

/** A valid token's shop and the login it belongs to. */
struct TokenOwner
{
    Shop shop;
    std::string loginId;
};

/**
 * Login tokens (table tokens), stored only as digests. A token counts only
 * while its generation is its shop's current one (see ShopRepository::setPasswordHash):
 * every insert copies the generation in the same statement that checks it,
 * so no token issued at the moment of a password change survives it.
 */
class TokenRepository
{
public:
    explicit TokenRepository(Connection &c) : m_c(c) {}

    /**
     * A new login's token, if the shop's generation is still the one read
     * together with the password hash that was checked; false when the
     * password changed meanwhile.
     */
    bool insertLogin(const std::string &digest, const std::string &shopId, std::int64_t generation,
                     std::int64_t expiresAt);
    /**
     * A renewal: a new token of the same login, if the old one is still valid
     * at this instant; false otherwise.
     */
    bool insertRenewal(const std::string &digest, const std::string &oldDigest, std::int64_t now,
                       std::int64_t expiresAt);
    /** The shop and login of a valid token. */
    [[nodiscard]] std::optional<TokenOwner> owner(const std::string &digest, std::int64_t now);
    /**
     * owner() and a read of the owner's shop in one statement (one round trip
     * on PostgreSQL, one snapshot for both): nothing when the token is not
     * valid, else the owner and the read's rows, their cells from `first` on.
     * A read that found nothing gives one row whose read cells are null.
     */
    struct OwnerAndRows
    {
        TokenOwner owner;
        std::vector<Row> rows;
        std::size_t first = 0;
    };
    [[nodiscard]] std::optional<OwnerAndRows> ownerWith(const std::string &digest, std::int64_t now,
                                                        const ShopRead &read);
    /**
     * ownerWith(), each row handed to fn as it is read (nothing is handed
     * when the token is not valid).
     */
    std::optional<TokenOwner> ownerWith(const std::string &digest, std::int64_t now,
                                        const ShopRead &read, const ShopReadCells &fn);
    /**
     * owner(), then fn with it while the check's statement is still open:
     * what fn reads on this connection is read in the check's snapshot.
     * False (and fn not called) when the token is not valid.
     */
    bool ownerThen(const std::string &digest, std::int64_t now,
                   const std::function<void(TokenOwner &&)> &fn);
    /** The login a token (valid or not) belongs to. */
    [[nodiscard]] std::optional<std::string> loginOf(const std::string &digest);

    void removeExpired(std::int64_t now);
    /** Moves a token's expiry earlier (never later). */
    void shorten(const std::string &digest, std::int64_t expiresAt);
    /** Ends every token of a login (sign-out). */
    void removeLogin(const std::string &loginId);
    /**
     * After a password change: the token keepDigest moves to the shop's new
     * generation, every other token of the shop ends (keepDigest may be
     * empty: all end).
     */
    void keepOnly(const std::string &shopId, const std::string &keepDigest);

private:
    Connection &m_c;
};

} // namespace tavlo
