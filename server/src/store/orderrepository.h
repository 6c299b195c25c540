#pragma once

#include "domain/order.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo {

/**
 * Sales, purchases, estimates and sales returns (table orders) and the
 * highest number each kind of a shop has used (table order_counters). Every
 * query is scoped to one shop.
 */
class OrderRepository
{
public:
    explicit OrderRepository(Connection &c) : m_c(c) {}

    /**
     * Stores the order and raises its kind's highest number. A number that
     * the kind already uses is a ConstraintError (also when another
     * transaction stores it first).
     */
    void insert(const StoredOrder &order);
    /** Replaces an order's record, party, totals and number fields; counts a new version. */
    void replace(const StoredOrder &order);

    [[nodiscard]] std::optional<StoredOrder> findById(const std::string &shopId, OrderKind kind,
                                                      const std::string &id);
    [[nodiscard]] std::optional<StoredOrder> findByNumber(const std::string &shopId, OrderKind kind,
                                                          std::int64_t number);
    /** The highest number the kind has used so far; 0 before the first. */
    [[nodiscard]] std::int64_t highestNumber(const std::string &shopId, OrderKind kind);

    /**
     * Hands fn the record (JSON text) of each order of the kind created in
     * [fromMs, untilMs), oldest first, until fn answers false.
     */
    void forEachInPeriod(const std::string &shopId, OrderKind kind, std::int64_t fromMs,
                         std::int64_t untilMs, const std::function<bool(const std::string &)> &fn);
    /** The statement forEachInPeriod runs (its plan is checked in the tests). */
    [[nodiscard]] static std::string periodQuery();

    /**
     * Gives every stored payment entry without an "_id" one (orders saved
     * before payments carried ids), in batches so a large table is never
     * held whole.
     */
    void addMissingPaymentIds();

    /**
     * Marks an estimate as converted into the sale saleId; false when it was
     * converted already (also by a transaction that got there first).
     */
    bool markConverted(const std::string &shopId, const std::string &estimateId,
                       const std::string &saleId, std::int64_t now);

private:
    Connection &m_c;
};

} // namespace tavlo
