/*
 * Stores sales, purchases, estimates and sales returns in one table, told apart by kind, and
 * tracks the highest number per shop and kind in a second one. A single column table supplies the
 * SQL text and the values for whole-order inserts, updates and reads, so the two stay in step.
 * Reports read just the JSON record of a period, and two narrower updates bypass the column table:
 * filling in payment ids and marking an estimate as converted.
 */
#include "store/orderrepository.h"

#include "store/columns.h"

namespace tavlo {
namespace {

// Compares against the text orderKindText gives each kind, the same function that writes the
// column. Text that matches none of the four is read as a sale.
OrderKind kindFrom(const std::string &text)
{
    for (OrderKind k :
         {OrderKind::Sale, OrderKind::Purchase, OrderKind::Estimate, OrderKind::SalesReturn})
        if (text == orderKindText(k))
            return k;
    return OrderKind::Sale;
}

// Built once, on the first call, and shared by all later ones. The columns marked E are the
// editable ones; id, shop_id, kind, converted_to and created_at are not marked. Here converted_to
// changes after the insert only through markConverted.
const ColumnTable<StoredOrder> &columns()
{
    constexpr auto E = Editable::Yes;
    // clang-format off
    static const ColumnTable<StoredOrder> table("orders", {
        column<StoredOrder>("id",           [](StoredOrder &o) -> auto & { return o.id; }),
        column<StoredOrder>("shop_id",      [](StoredOrder &o) -> auto & { return o.shopId; }),
        Column<StoredOrder>{"kind",
            [](StoredOrder &o, const Row &row, std::size_t cell) { o.kind = kindFrom(row.text(cell)); },
            [](const StoredOrder &o) { return Value(std::string(orderKindText(o.kind))); }},
        column<StoredOrder>("number",       [](StoredOrder &o) -> auto & { return o.number; }, E),
        column<StoredOrder>("number_text",  [](StoredOrder &o) -> auto & { return o.numberText; }, E),
        column<StoredOrder>("party_id",     [](StoredOrder &o) -> auto & { return o.partyId; }, E),
        column<StoredOrder>("kot_id",       [](StoredOrder &o) -> auto & { return o.kotId; }, E),
        column<StoredOrder>("total_paise",  [](StoredOrder &o) -> auto & { return o.totalPaise; }, E),
        column<StoredOrder>("credit_paise", [](StoredOrder &o) -> auto & { return o.creditPaise; }, E),
        column<StoredOrder>("converted_to", [](StoredOrder &o) -> auto & { return o.convertedTo; }),
        column<StoredOrder>("record_json",  [](StoredOrder &o) -> auto & { return o.record; }, E),
        column<StoredOrder>("created_at",   [](StoredOrder &o) -> auto & { return o.createdAt; }),
        column<StoredOrder>("updated_at",   [](StoredOrder &o) -> auto & { return o.updatedAt; }, E),
        column<StoredOrder>("version",      [](StoredOrder &o) -> auto & { return o.version; }, E),
    });
    // clang-format on
    return table;
}

// The rows must come from a query that selects columns().selectList(), since read expects that
// layout.
std::optional<StoredOrder> first(const std::vector<Row> &rows)
{
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

} // namespace

void OrderRepository::insert(const StoredOrder &order)
{
    // The order goes in before the counter, so when a number already in use makes this throw, the
    // counter has not been touched.
    m_c.exec(columns().insertSql(), columns().insertValues(order));
    // An order without a number is stored all the same but leaves the counter alone.
    if (!order.number)
        return;
    // The counter only rises: a number below the highest (a gap filled) leaves it.
    m_c.exec("INSERT INTO order_counters (shop_id, kind, highest) VALUES (?, ?, ?)"
             " ON CONFLICT (shop_id, kind) DO UPDATE SET highest = CASE"
             " WHEN excluded.highest > order_counters.highest THEN excluded.highest"
             " ELSE order_counters.highest END",
             {order.shopId, std::string(orderKindText(order.kind)), *order.number});
}

// The assignments' values come first, then the two for the WHERE clause, matching the order of the
// placeholders. An unknown id changes no row and is not reported.
void OrderRepository::replace(const StoredOrder &order)
{
    auto values = columns().updateValues(order);
    values.push_back(order.shopId);
    values.push_back(order.id);
    m_c.exec("UPDATE orders SET " + columns().updateAssignments() + " WHERE shop_id = ? AND id = ?",
             values);
}

std::optional<StoredOrder> OrderRepository::findById(const std::string &shopId, OrderKind kind,
                                                     const std::string &id)
{
    return first(m_c.query("SELECT " + columns().selectList() +
                               " FROM orders WHERE shop_id = ? AND kind = ? AND id = ?",
                           {shopId, std::string(orderKindText(kind)), id}));
}

std::optional<StoredOrder> OrderRepository::findByNumber(const std::string &shopId, OrderKind kind,
                                                         std::int64_t number)
{
    return first(m_c.query("SELECT " + columns().selectList() +
                               " FROM orders WHERE shop_id = ? AND kind = ? AND number = ?",
                           {shopId, std::string(orderKindText(kind)), number}));
}

// Reads the counter and not the orders themselves. With a highest of 7, storing number 5 still
// gives 7 here, and storing 9 gives 9.
std::int64_t OrderRepository::highestNumber(const std::string &shopId, OrderKind kind)
{
    auto rows = m_c.query("SELECT highest FROM order_counters WHERE shop_id = ? AND kind = ?",
                          {shopId, std::string(orderKindText(kind))});
    return rows.empty() ? 0 : rows[0].integer(0);
}

// The end of the period is left out, so adjoining periods never share an order: from 1000 until
// 2000 takes an order created at 1000 but not one at 2000. Orders created in the same millisecond
// follow seq.
std::string OrderRepository::periodQuery()
{
    return "SELECT record_json FROM orders"
           " WHERE shop_id = ? AND kind = ? AND created_at >= ? AND created_at < ?"
           " ORDER BY created_at, seq";
}

void OrderRepository::forEachInPeriod(const std::string &shopId, OrderKind kind,
                                      std::int64_t fromMs, std::int64_t untilMs,
                                      const std::function<bool(const std::string &)> &fn)
{
    m_c.each(periodQuery(), {shopId, std::string(orderKindText(kind)), fromMs, untilMs},
             [&fn](const Row &row) { return fn(row.text(0)); });
}

// Walks the orders of all shops by seq, resuming each batch after the last seq seen. With 1200
// orders the batches are 500, 500 and 200, and the short one ends the loop; with exactly 1000 a
// third, empty batch does.
void OrderRepository::addMissingPaymentIds()
{
    constexpr std::int64_t kBatch = 500;
    std::int64_t after = -1;
    for (;;) {
        const auto rows = m_c.query("SELECT seq, created_at, record_json FROM orders"
                                    " WHERE seq > ? ORDER BY seq LIMIT ?",
                                    {after, kBatch});
        for (const Row &row : rows) {
            // Moved on before any skip below, so a batch in which no order has payments still
            // advances. The update further down also uses it as the current row's seq.
            after = row.integer(0);
            // The ordered variant keeps the record's keys in their stored sequence, so writing it
            // back does not shuffle them.
            auto record = nlohmann::ordered_json::parse(row.text(2));
            auto payments = record.find("modeOfPayment");
            if (payments == record.end() || !payments->is_array())
                continue;
            // The copy shows whether any id was added. Orders whose payments all have one are not
            // written, so a repeated run leaves them alone.
            const auto before = *payments;
            givePaymentIds(*payments, row.integer(1));
            if (*payments != before)
                m_c.exec("UPDATE orders SET record_json = ? WHERE seq = ?", {record.dump(), after});
        }
        if (static_cast<std::int64_t>(rows.size()) < kBatch)
            return;
    }
}

// Check and write are one statement: the row matches only while converted_to is null, so a second
// conversion changes no row and gets false. An id that is not an estimate of this shop gives false
// as well.
bool OrderRepository::markConverted(const std::string &shopId, const std::string &estimateId,
                                    const std::string &saleId, std::int64_t now)
{
    return m_c.exec("UPDATE orders SET converted_to = ?, updated_at = ?"
                    " WHERE shop_id = ? AND kind = ? AND id = ? AND converted_to IS NULL",
                    {saleId, now, shopId, std::string(orderKindText(OrderKind::Estimate)),
                     estimateId}) > 0;
}

} // namespace tavlo
