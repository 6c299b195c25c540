/*
 * Reads and writes shop accounts through one column table, which supplies the select list, the
 * insert and the mapping back to a Shop, so the three stay in step. The later changes are single
 * UPDATE statements that do their own checking in the WHERE clause and report through the row
 * count whether they applied.
 */
#include "store/shoprepository.h"

#include "store/columns.h"

namespace tavlo {

// Built on the first call and shared from then on. The order of entries is the order of selected
// cells, which TokenRepository also relies on when it reads a shop starting at cell 1.
const ColumnTable<Shop> &ShopRepository::columns()
{
    // clang-format off
    static const ColumnTable<Shop> table("shops", {
        column<Shop>("id",            [](Shop &s) -> auto & { return s.id; }),
        column<Shop>("email",         [](Shop &s) -> auto & { return s.email; }),
        column<Shop>("password_hash", [](Shop &s) -> auto & { return s.passwordHash; }),
        column<Shop>("business_name", [](Shop &s) -> auto & { return s.businessName; }),
        column<Shop>("business_type", [](Shop &s) -> auto & { return s.businessType; }),
        column<Shop>("address",       [](Shop &s) -> auto & { return s.address; }),
        column<Shop>("phone_number",  [](Shop &s) -> auto & { return s.phoneNumber; }),
        column<Shop>("gstin",         [](Shop &s) -> auto & { return s.gstin; }),
        column<Shop>("dl_num",        [](Shop &s) -> auto & { return s.dlNum; }),
        column<Shop>("tax_file",      [](Shop &s) -> auto & { return s.taxFile; }),
        column<Shop>("pin_hash",      [](Shop &s) -> auto & { return s.pinHash; }),
        column<Shop>("created_at",    [](Shop &s) -> auto & { return s.createdAt; }),
        column<Shop>("updated_at",    [](Shop &s) -> auto & { return s.updatedAt; }),
        column<Shop>("version",       [](Shop &s) -> auto & { return s.version; }),
        column<Shop>("token_generation", [](Shop &s) -> auto & { return s.tokenGeneration; }),
    });
    // clang-format on
    return table;
}

void ShopRepository::insert(const Shop &shop)
{
    m_c.exec(columns().insertSql(), columns().insertValues(shop));
}

std::optional<Shop> ShopRepository::byEmail(const std::string &email)
{
    auto rows =
        m_c.query("SELECT " + columns().selectList() + " FROM shops WHERE email = ?", {email});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

std::optional<Shop> ShopRepository::byId(const std::string &id)
{
    auto rows = m_c.query("SELECT " + columns().selectList() + " FROM shops WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

bool ShopRepository::setPasswordHash(const std::string &shopId, const std::string &hash,
                                     std::int64_t now, const std::string &expectedHash)
{
    // Raising token_generation in the same statement ends old logins together with the old
    // password: a token stored with generation 4 no longer matches once the shop is at 5.
    std::string sql = "UPDATE shops SET password_hash = ?, updated_at = ?, version = version + 1, "
                      "token_generation = token_generation + 1 WHERE id = ?";
    std::vector<Value> params{hash, now, shopId};
    // An empty expectedHash means no condition. Otherwise, of two changes that both checked hash
    // A, the first stores its own hash and the second matches no row, so it returns false.
    if (!expectedHash.empty()) {
        sql += " AND password_hash = ?";
        params.push_back(expectedHash);
    }
    return m_c.exec(sql, params) > 0;
}

bool ShopRepository::setPinHash(const std::string &shopId, const std::optional<std::string> &hash,
                                std::int64_t now, bool expectNoPin)
{
    std::string sql =
        "UPDATE shops SET pin_hash = ?, updated_at = ?, version = version + 1 WHERE id = ?";
    if (expectNoPin)
        sql += " AND pin_hash IS NULL";
    // A default Value is stored as NULL, which is what the expectNoPin condition tests for.
    // token_generation is left alone, so a PIN change keeps logins alive. An unknown shop id also
    // gives false.
    return m_c.exec(sql, {hash ? Value(*hash) : Value(), now, shopId}) > 0;
}

void ShopRepository::bumpInventoryVersion(const std::string &shopId)
{
    // Leaves version and updated_at as they are, since the shop's own data has not changed.
    m_c.exec("UPDATE shops SET inventory_version = inventory_version + 1 WHERE id = ?", {shopId});
}

} // namespace tavlo
