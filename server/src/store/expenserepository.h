#pragma once

#include "domain/expense.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo {

/**
 * The expenses (table expenses). Every query is scoped to one shop. The date
 * is stored as an instant beside the shop id in one index, so the entries of
 * a period are one range of it.
 */
class ExpenseRepository
{
public:
    explicit ExpenseRepository(Connection &c) : m_c(c) {}

    void insert(const Expense &expense);
    [[nodiscard]] std::optional<Expense> find(const std::string &shopId, const std::string &id);
    /** Every expense of the shop, latest date first, handed to fn one at a time; fn returns false to stop. */
    void forEachNewestFirst(const std::string &shopId,
                            const std::function<bool(const Expense &)> &fn);
    /**
     * The expenses dated from fromUs up to but not including untilUs (instants,
     * microseconds since the epoch), earliest first, one at a time (reports).
     */
    void forEachInPeriod(const std::string &shopId, std::int64_t fromUs, std::int64_t untilUs,
                         const std::function<bool(const Expense &)> &fn);
    /** Replaces the fields, and the date when one is given; false when there is no such expense. */
    bool update(const std::string &shopId, const std::string &id, const ExpenseFields &fields,
                std::optional<std::int64_t> spentAtUs, std::int64_t now);
    bool remove(const std::string &shopId, const std::string &id);

    /** The statement forEachInPeriod runs, for checking its plan. */
    [[nodiscard]] static std::string periodQuery();

private:
    Connection &m_c;
};

} // namespace tavlo
