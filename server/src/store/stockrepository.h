#pragma once

#include "store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tavlo {

/**
 * Stock on hand as orders move it, and the copies of deleted products that
 * orders may still name (table deleted_products).
 */
class StockRepository
{
public:
    explicit StockRepository(Connection &c) : m_c(c) {}

    /**
     * Adds each change to its product's quantity, in product-id order (the
     * map's order), so that two orders touching the same products lock them
     * in the same order. A product that is gone is left out.
     */
    void move(const std::string &shopId, const std::map<std::string, double> &changes,
              std::int64_t now);

    /** Keeps the copy of a product being deleted, for orders that name it later. */
    void rememberDeleted(const std::string &shopId, const std::string &productId,
                         const nlohmann::ordered_json &copy, std::int64_t now);
    /** The copy of a deleted product of the shop. */
    [[nodiscard]] std::optional<nlohmann::ordered_json> deletedCopy(const std::string &shopId,
                                                                    const std::string &productId);

private:
    Connection &m_c;
};

} // namespace tavlo
