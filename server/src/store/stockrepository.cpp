/*
 * Applies orders' quantity changes to products and keeps a JSON copy of each deleted product,
 * which deletedCopy parses back on request.
 */
#include "store/stockrepository.h"

namespace tavlo {

void StockRepository::move(const std::string &shopId, const std::map<std::string, double> &changes,
                           std::int64_t now)
{
    for (const auto &[productId, change] : changes) {
        // A zero change is skipped so that the product's updated_at does not move.
        if (change == 0)
            continue;
        // The database does the addition, so changes from two orders add up: 5 with -2 and -1 ends
        // at 2, whichever runs first.
        m_c.exec("UPDATE products SET quantity = quantity + ?, updated_at = ?"
                 " WHERE shop_id = ? AND id = ?",
                 {change, now, shopId, productId});
    }
}

void StockRepository::rememberDeleted(const std::string &shopId, const std::string &productId,
                                      const nlohmann::ordered_json &copy, std::int64_t now)
{
    // Clearing an earlier copy first lets the same id be deleted again, with the newest copy kept.
    m_c.exec("DELETE FROM deleted_products WHERE shop_id = ? AND id = ?", {shopId, productId});
    m_c.exec("INSERT INTO deleted_products (shop_id, id, product_json, deleted_at)"
             " VALUES (?, ?, ?, ?)",
             {shopId, productId, copy.dump(), now});
}

std::optional<nlohmann::ordered_json> StockRepository::deletedCopy(const std::string &shopId,
                                                                   const std::string &productId)
{
    auto rows = m_c.query("SELECT product_json FROM deleted_products WHERE shop_id = ? AND id = ?",
                          {shopId, productId});
    if (rows.empty())
        return std::nullopt;
    return nlohmann::ordered_json::parse(rows[0].text(0));
}

} // namespace tavlo
