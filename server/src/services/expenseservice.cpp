/*
 * Stores, changes and lists the expenses of a shop. Each method opens a read, stream or
 * transaction on the database and lets an ExpenseRepository do the work on that connection, with
 * the shop id passed along every time.
 */
#include "services/expenseservice.h"

#include "core/crypto.h"
#include "store/database.h"
#include "store/expenserepository.h"

namespace tavlo {

ExpenseService::ExpenseService(Database &db, const Settings &settings)
    : m_db(db), m_settings(settings)
{}

void ExpenseService::forEachNewestFirst(const std::string &shopId,
                                        const std::function<void(const Expense &)> &fn)
{
    m_db.read([&](Connection &c) {
        // The repository's callback can stop the walk by its result; this fn has none, so the
        // wrapper returns true to go on.
        ExpenseRepository(c).forEachNewestFirst(shopId, [&fn](const Expense &e) {
            fn(e);
            return true;
        });
    });
}

void ExpenseService::forEachInPeriod(const std::string &shopId, std::int64_t fromUs,
                                     std::int64_t untilUs,
                                     const std::function<bool(const Expense &)> &fn)
{
    m_db.stream(
        [&](Connection &c) { ExpenseRepository(c).forEachInPeriod(shopId, fromUs, untilUs, fn); });
}

std::optional<Expense> ExpenseService::find(const std::string &shopId, const std::string &id)
{
    return m_db.read([&](Connection &c) { return ExpenseRepository(c).find(shopId, id); });
}

Expense ExpenseService::create(const std::string &shopId, const ExpenseForm &form)
{
    Expense e;
    // One clock reading serves both times and the id, so they agree.
    e.createdAt = e.updatedAt = m_settings.now();
    e.id = newObjectId(e.createdAt);
    e.shopId = shopId;
    e.fields = form.fields;
    // Creation times are in milliseconds and spending dates in microseconds: 1,700,000,000,000
    // becomes 1,700,000,000,000,000.
    e.spentAtUs = form.spentAtUs.value_or(e.createdAt * 1000);
    m_db.transaction([&](Connection &c) { ExpenseRepository(c).insert(e); });
    return e;
}

std::optional<Expense> ExpenseService::update(const std::string &shopId, const std::string &id,
                                              const ExpenseForm &form)
{
    return m_db.transaction([&](Connection &c) -> std::optional<Expense> {
        ExpenseRepository expenses(c);
        // The entry is read back in the same transaction, so the caller gets what this update
        // left, not a later change.
        if (!expenses.update(shopId, id, form.fields, form.spentAtUs, m_settings.now()))
            return std::nullopt;
        return expenses.find(shopId, id);
    });
}

bool ExpenseService::remove(const std::string &shopId, const std::string &id)
{
    return m_db.transaction([&](Connection &c) { return ExpenseRepository(c).remove(shopId, id); });
}

} // namespace tavlo
