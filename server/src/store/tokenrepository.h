#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

/** Login tokens (table tokens), stored only as digests. */
class TokenRepository
{
public:
    explicit TokenRepository(Connection &c) : m_c(c) {}

    void insert(const std::string &digest, const std::string &shopId, std::int64_t expiresAt);
    /** The shop of a token that has not expired. */
    [[nodiscard]] std::optional<std::string> shopFor(const std::string &digest, std::int64_t now);
    void removeExpired(std::int64_t now);
    /** Moves a token's expiry earlier (never later). */
    void shorten(const std::string &digest, std::int64_t expiresAt);
    /** Ends every token of the shop but one (keepDigest may be empty: all). */
    void removeAllExcept(const std::string &shopId, const std::string &keepDigest);

private:
    Connection &m_c;
};

} // namespace tavlo
