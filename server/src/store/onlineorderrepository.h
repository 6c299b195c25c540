#pragma once

#include "domain/onlineorder.h"
#include "store/database.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/**
 * The online orders (tables online_orders and online_order_items). Every
 * query is scoped to one shop.
 */
class OnlineOrderRepository
{
public:
    explicit OnlineOrderRepository(Connection &c) : m_c(c) {}

    /** Stores the order with its items. */
    void insert(const OnlineOrder &order);
    /** The shop's orders with their items, in the order they came in (the latest last). */
    [[nodiscard]] std::vector<OnlineOrder> all(const std::string &shopId);
    [[nodiscard]] std::optional<OnlineOrder> find(const std::string &shopId, const std::string &id);
    /**
     * Sets the status of every item of the order and raises its version, only
     * while its first item is still `from`; false when there is no such order
     * or it moved on (the caller then rolls the transaction back).
     */
    bool setStatus(const std::string &shopId, const std::string &id, const std::string &from,
                   const std::string &to);

private:
    void readItems(std::vector<OnlineOrder> &orders, const std::string &shopId);

    Connection &m_c;
};

/**
 * The keys with which a shop's online storefront hands in orders (table
 * intake_keys): one per shop, stored only as a digest.
 */
class IntakeKeyRepository
{
public:
    explicit IntakeKeyRepository(Connection &c) : m_c(c) {}

    /** Replaces the shop's key by the one with this digest. */
    void set(const std::string &shopId, const std::string &digest, std::int64_t now);
    /** The shop whose key has this digest. */
    [[nodiscard]] std::optional<std::string> shopOf(const std::string &digest);

private:
    Connection &m_c;
};

} // namespace tavlo
