#pragma once

#include "core/settings.h"
#include "domain/expense.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo {

class Database;

/** The shop's expense entries. */
class ExpenseService
{
public:
    ExpenseService(Database &db, const Settings &settings);

    /** Every entry, latest date first, one at a time. */
    void forEachNewestFirst(const std::string &shopId,
                            const std::function<void(const Expense &)> &fn);
    /**
     * The entries dated from fromUs up to but not including untilUs, earliest
     * first, one at a time, read on one connection; fn returns false to stop.
     */
    void forEachInPeriod(const std::string &shopId, std::int64_t fromUs, std::int64_t untilUs,
                         const std::function<bool(const Expense &)> &fn);
    [[nodiscard]] std::optional<Expense> find(const std::string &shopId, const std::string &id);
    /** Stores a new entry; without a date it is dated now. */
    Expense create(const std::string &shopId, const ExpenseForm &form);
    /** Replaces the fields (and the date, when one was sent); nothing when there is no such entry. */
    [[nodiscard]] std::optional<Expense> update(const std::string &shopId, const std::string &id,
                                                const ExpenseForm &form);
    bool remove(const std::string &shopId, const std::string &id);

private:
    Database &m_db;
    const Settings &m_settings;
};

} // namespace tavlo
