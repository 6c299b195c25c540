#include "store/tokenrepository.h"

namespace tavlo {

void TokenRepository::insert(const std::string &digest, const std::string &shopId,
                             std::int64_t expiresAt)
{
    m_c.exec("INSERT INTO tokens (digest, shop_id, expires_at) VALUES (?, ?, ?)",
             {digest, shopId, expiresAt});
}

std::optional<std::string> TokenRepository::shopFor(const std::string &digest, std::int64_t now)
{
    auto rows =
        m_c.query("SELECT shop_id FROM tokens WHERE digest = ? AND expires_at > ?", {digest, now});
    if (rows.empty())
        return std::nullopt;
    return rows[0].text(0);
}

void TokenRepository::removeExpired(std::int64_t now)
{
    m_c.exec("DELETE FROM tokens WHERE expires_at <= ?", {now});
}

void TokenRepository::shorten(const std::string &digest, std::int64_t expiresAt)
{
    m_c.exec("UPDATE tokens SET expires_at = ? WHERE digest = ? AND expires_at > ?",
             {expiresAt, digest, expiresAt});
}

void TokenRepository::removeAllExcept(const std::string &shopId, const std::string &keepDigest)
{
    m_c.exec("DELETE FROM tokens WHERE shop_id = ? AND digest <> ?", {shopId, keepDigest});
}

} // namespace tavlo
