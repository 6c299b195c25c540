/*
 * Issues, checks and ends login tokens, which are stored by digest. A token is good while its
 * expiry lies ahead and its generation equals its shop's, so raising the shop's generation ends
 * its tokens without touching their rows. Tokens renewed from one another share a login id, by
 * which they can be removed together. The owner checks can carry a further read of the shop in the
 * same statement, saving a round trip.
 */
#include "store/tokenrepository.h"

#include "store/shoprepository.h"

namespace tavlo {

bool TokenRepository::insertLogin(const std::string &digest, const std::string &shopId,
                                  std::int64_t generation, std::int64_t expiresAt)
{
    // Selecting from shops makes the generation check and the insert one statement: if the
    // password changed after the caller read the generation, no row is selected and the result is
    // false. The first token's digest doubles as the login id.
    return m_c.exec("INSERT INTO tokens (digest, shop_id, expires_at, generation, login_id) "
                    "SELECT ?, id, ?, token_generation, ? FROM shops "
                    "WHERE id = ? AND token_generation = ?",
                    {digest, expiresAt, digest, shopId, generation}) > 0;
}

bool TokenRepository::insertRenewal(const std::string &digest, const std::string &oldDigest,
                                    std::int64_t now, std::int64_t expiresAt)
{
    // Shop, generation and login id are copied from the old token, which must still be good. A
    // token expiring at 1000 is already refused at now = 1000, the same border removeExpired uses.
    return m_c.exec("INSERT INTO tokens (digest, shop_id, expires_at, generation, login_id) "
                    "SELECT ?, t.shop_id, ?, t.generation, t.login_id "
                    "FROM tokens AS t JOIN shops AS s ON s.id = t.shop_id "
                    "WHERE t.digest = ? AND t.expires_at > ? AND t.generation = s.token_generation",
                    {digest, expiresAt, oldDigest, now}) > 0;
}

namespace {

// The login check: made once, it runs for every signed-in request.
const std::string &ownerSql()
{
    // Cell 0 is the login id and the shop's columns follow from cell 1; the readers below depend
    // on that layout.
    static const std::string sql =
        "SELECT t.login_id, " + ShopRepository::columns().selectList("s") +
        " FROM tokens AS t JOIN shops AS s ON s.id = t.shop_id "
        "WHERE t.digest = ? AND t.expires_at > ? AND t.generation = s.token_generation";
    return sql;
}

// The owner of the login check's first cells.
TokenOwner ownerOf(const Cells &cells, const std::string &digest)
{
    const auto &shops = ShopRepository::columns();
    Row check;
    check.cells.reserve(1 + shops.size());
    // Copies just the login id and the shop's 15 columns, 16 cells in all; cells of an added read
    // stay for the caller's callback.
    for (std::size_t i = 0; i < 1 + shops.size(); ++i)
        check.cells.push_back(cells.value(i));
    // A token stored without a login id counts as its own login, so its digest stands in.
    return TokenOwner{shops.read(check, 1), check.optText(0).value_or(digest)};
}

} // namespace

std::optional<TokenOwner> TokenRepository::owner(const std::string &digest, std::int64_t now)
{
    const auto rows = m_c.lookup(ownerSql(), {digest, now});
    if (rows.empty())
        return std::nullopt;
    return TokenOwner{ShopRepository::columns().read(rows[0], 1),
                      rows[0].optText(0).value_or(digest)};
}

bool TokenRepository::ownerThen(const std::string &digest, std::int64_t now,
                                const std::function<void(TokenOwner &&)> &fn)
{
    bool found = false;
    m_c.lookupInPlace(ownerSql(), {digest, now}, [&](const Cells &cells) {
        found = true;
        // fn runs while the statement is still on its row, before ownerThen returns.
        fn(ownerOf(cells, digest));
        return false;
    });
    return found;
}

namespace {

struct CheckAndRead
{
    std::string sql;
    std::vector<Value> params; // the read's first: its text comes first
};

// owner()'s statement with a read of the shop.
CheckAndRead withRead(Connection &c, const std::string &digest, std::int64_t now,
                      const ShopRead &read)
{
    const auto &shops = ShopRepository::columns();
    static const std::string head = "SELECT t.login_id, " + shops.selectList("s") + ", ";
    constexpr const char *tables = " FROM tokens AS t JOIN shops AS s ON s.id = t.shop_id ";
    constexpr const char *check =
        " WHERE t.digest = ? AND t.expires_at > ? AND t.generation = s.token_generation";
    CheckAndRead out;
    // The login must survive a read that finds nothing. On PostgreSQL the LEFT JOIN then yields
    // one row with NULLs for the read; on SQLite read.join has to keep the shop's row likewise, or
    // a good token would look unknown.
    out.sql =
        c.dialect() == Dialect::Postgres
            ? head + "r.*" + tables + "LEFT JOIN LATERAL (" + read.sql + ") AS r ON TRUE" + check
            : head + read.columns + tables + read.join + check + read.tail;
    out.params.reserve(read.params.size() + 2);
    // Values bind by position, so a read with two values gives p1, p2, digest, now. read.tail
    // comes after the check and therefore can't hold placeholders of its own.
    out.params.insert(out.params.end(), read.params.begin(), read.params.end());
    out.params.emplace_back(digest);
    out.params.emplace_back(now);
    return out;
}

} // namespace

std::optional<TokenRepository::OwnerAndRows>
TokenRepository::ownerWith(const std::string &digest, std::int64_t now, const ShopRead &read)
{
    const auto &shops = ShopRepository::columns();
    const CheckAndRead statement = withRead(m_c, digest, now, read);
    auto rows = m_c.lookup(statement.sql, statement.params);
    if (rows.empty())
        return std::nullopt;
    // The owner is read before rows is moved away. The last member is the index of the read's
    // first cell, here 16.
    OwnerAndRows out{TokenOwner{shops.read(rows[0], 1), rows[0].optText(0).value_or(digest)},
                     {},
                     1 + shops.size()};
    out.rows = std::move(rows);
    return out;
}

std::optional<TokenOwner> TokenRepository::ownerWith(const std::string &digest, std::int64_t now,
                                                     const ShopRead &read, const ShopReadCells &fn)
{
    const auto &shops = ShopRepository::columns();
    const std::size_t first = 1 + shops.size();
    const CheckAndRead statement = withRead(m_c, digest, now, read);
    std::optional<TokenOwner> owner;
    m_c.lookupInPlace(statement.sql, statement.params, [&](const Cells &cells) {
        // The joined rows repeat the login and shop cells, so the owner is built from the first
        // row only. It is still returned when fn stops early.
        if (!owner)
            owner = ownerOf(cells, digest);
        return fn(cells, first);
    });
    return owner;
}

std::optional<std::string> TokenRepository::loginOf(const std::string &digest)
{
    // Looks at neither expiry nor generation, so an ended token still names its login until its
    // row is deleted.
    auto rows =
        m_c.query("SELECT COALESCE(login_id, digest) FROM tokens WHERE digest = ?", {digest});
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
    // The expiry condition means a token's life is never lengthened: with 1000 given, 5000 becomes
    // 1000 but 900 stays.
    m_c.exec("UPDATE tokens SET expires_at = ? WHERE digest = ? AND expires_at > ?",
             {expiresAt, digest, expiresAt});
}

void TokenRepository::removeLogin(const std::string &loginId)
{
    // The digest match catches a token without a login id, for which loginOf returned the digest.
    m_c.exec("DELETE FROM tokens WHERE login_id = ? OR digest = ?", {loginId, loginId});
}

void TokenRepository::keepOnly(const std::string &shopId, const std::string &keepDigest)
{
    // Run this after setPasswordHash: it lifts the kept token to the shop's current generation,
    // say from 4 to 5, so that it passes the check again. The shop's other tokens are then
    // deleted, which means all of them if keepDigest is not among them.
    m_c.exec("UPDATE tokens SET generation = (SELECT token_generation FROM shops WHERE id = ?) "
             "WHERE digest = ? AND shop_id = ?",
             {shopId, keepDigest, shopId});
    m_c.exec("DELETE FROM tokens WHERE shop_id = ? AND digest <> ?", {shopId, keepDigest});
}

} // namespace tavlo
