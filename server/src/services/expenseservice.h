#pragma once

#include "core/settings.h"
#include "domain/expense.h"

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
