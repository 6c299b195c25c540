/*
 * Maps Expense objects to rows of the expenses table and back through one static column table,
 * which supplies the column names, the bound values and the way a row is read. Reads, updates and
 * deletes match the shop id as well as any expense id, so an id from another shop finds nothing.
 * The two forEach methods build an Expense per row and pass fn's result back to the connection.
 */
#include "store/expenserepository.h"

#include "store/columns.h"

namespace tavlo {
namespace {

const ColumnTable<Expense> &columns()
{
    // Marks what update() may overwrite. That method fills only fields in a default Expense, so
    // marking a column outside fields would write a default value over the stored one.
    constexpr auto E = Editable::Yes;
    // clang-format off
    static const ColumnTable<Expense> table("expenses", {
        column<Expense>("id",              [](Expense &e) -> auto & { return e.id; }),
        column<Expense>("shop_id",         [](Expense &e) -> auto & { return e.shopId; }),
        column<Expense>("header",          [](Expense &e) -> auto & { return e.fields.header; }, E),
        column<Expense>("amount",          [](Expense &e) -> auto & { return e.fields.amount; }, E),
        column<Expense>("description",     [](Expense &e) -> auto & { return e.fields.description; }, E),
        column<Expense>("mode_of_payment", [](Expense &e) -> auto & { return e.fields.modeOfPayment; }, E),
        column<Expense>("spent_at_us",     [](Expense &e) -> auto & { return e.spentAtUs; }),
        column<Expense>("created_at",      [](Expense &e) -> auto & { return e.createdAt; }),
        column<Expense>("updated_at",      [](Expense &e) -> auto & { return e.updatedAt; }),
    });
    // clang-format on
    return table;
}

} // namespace

void ExpenseRepository::insert(const Expense &expense)
{
    m_c.exec(columns().insertSql(), columns().insertValues(expense));
}

std::optional<Expense> ExpenseRepository::find(const std::string &shopId, const std::string &id)
{
    auto rows = m_c.query("SELECT " + columns().selectList() +
                              " FROM expenses WHERE shop_id = ? AND id = ?",
                          {shopId, id});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

void ExpenseRepository::forEachNewestFirst(const std::string &shopId,
                                           const std::function<bool(const Expense &)> &fn)
{
    // The id breaks ties, so expenses of the same instant keep one fixed order.
    m_c.each("SELECT " + columns().selectList() +
                 " FROM expenses WHERE shop_id = ? ORDER BY spent_at_us DESC, id DESC",
             {shopId}, [&fn](const Row &row) { return fn(columns().read(row)); });
}

std::string ExpenseRepository::periodQuery()
{
    // The range is half-open, so adjoining periods share no expense: with 1000 and 2000, one at
    // 1000 is in and one at 2000 falls to the next period.
    return "SELECT " + columns().selectList() +
           " FROM expenses WHERE shop_id = ? AND spent_at_us >= ? AND spent_at_us < ?"
           " ORDER BY spent_at_us, id";
}

void ExpenseRepository::forEachInPeriod(const std::string &shopId, std::int64_t fromUs,
                                        std::int64_t untilUs,
                                        const std::function<bool(const Expense &)> &fn)
{
    m_c.each(periodQuery(), {shopId, fromUs, untilUs},
             [&fn](const Row &row) { return fn(columns().read(row)); });
}

bool ExpenseRepository::update(const std::string &shopId, const std::string &id,
                               const ExpenseFields &fields, std::optional<std::int64_t> spentAtUs,
                               std::int64_t now)
{
    Expense changed;
    changed.fields = fields;
    auto params = columns().updateValues(changed);
    std::string sql = "UPDATE expenses SET " + columns().updateAssignments() + ", updated_at = ?";
    // Values bind by position, so they are appended in the order of their placeholders: fields,
    // now, the date if given, then shop id and id.
    params.push_back(now);
    // Without a new date the column stays out of the statement, which keeps the stored date.
    if (spentAtUs) {
        sql += ", spent_at_us = ?";
        params.push_back(*spentAtUs);
    }
    sql += " WHERE shop_id = ? AND id = ?";
    params.insert(params.end(), {shopId, id});
    return m_c.exec(sql, params) > 0;
}

bool ExpenseRepository::remove(const std::string &shopId, const std::string &id)
{
    return m_c.exec("DELETE FROM expenses WHERE shop_id = ? AND id = ?", {shopId, id}) > 0;
}

} // namespace tavlo
