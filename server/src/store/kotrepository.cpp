/*
 * Turns kitchen order tickets and open bills into rows and back through the Connection each
 * repository was given. No method begins or commits a transaction, so a caller whose statements
 * must stand or fall together opens one around them. A ticket is spread over two tables linked
 * only by shop_id and kot_id: its head is written and looked up first, then its lines. A bill is a
 * single row, inserted and read through the column table in billColumns().
 */
#include "store/kotrepository.h"

#include "store/columns.h"

namespace tavlo {
namespace {

// Built on the first call, then shared. The accessors return references, not copies, so that a
// value read from a row can be assigned to the member.
const ColumnTable<PendingBill> &billColumns()
{
    // clang-format off
    static const ColumnTable<PendingBill> table("pending_bills", {
        column<PendingBill>("id",          [](PendingBill &b) -> auto & { return b.id; }),
        column<PendingBill>("shop_id",     [](PendingBill &b) -> auto & { return b.shopId; }),
        column<PendingBill>("kot_id",      [](PendingBill &b) -> auto & { return b.kotId; }),
        column<PendingBill>("fields_json", [](PendingBill &b) -> auto & { return b.fields; }),
        column<PendingBill>("created_at",  [](PendingBill &b) -> auto & { return b.createdAt; }),
        column<PendingBill>("updated_at",  [](PendingBill &b) -> auto & { return b.updatedAt; }),
        column<PendingBill>("version",     [](PendingBill &b) -> auto & { return b.version; }),
    });
    // clang-format on
    return table;
}

} // namespace

void KotRepository::create(const Kot &kot)
{
    // The head goes first: UNIQUE (shop_id, kot_id) on kots refuses a duplicate here, while
    // kot_lines has no such constraint and would add the lines to the existing ticket's log.
    m_c.exec("INSERT INTO kots (id, shop_id, kot_id, created_at) VALUES (?, ?, ?, ?)",
             {kot.id, kot.shopId, kot.kotId, kot.createdAt});
    append(kot.shopId, kot.kotId, kot.lines);
}

bool KotRepository::exists(const std::string &shopId, const std::string &kotId)
{
    return !m_c.query("SELECT 1 FROM kots WHERE shop_id = ? AND kot_id = ?", {shopId, kotId})
                .empty();
}

void KotRepository::append(const std::string &shopId, const std::string &kotId,
                           const std::vector<KotLine> &lines)
{
    // One insert per line, in vector order, since find() sorts by the seq each row is given. An
    // empty vector writes nothing. kots is not consulted, so a caller unsure of the ticket asks
    // exists() first.
    for (const KotLine &l : lines)
        m_c.exec("INSERT INTO kot_lines (shop_id, kot_id, name, quantity, created_text)"
                 " VALUES (?, ?, ?, ?, ?)",
                 {shopId, kotId, l.name, l.quantity, l.createdAt});
}

std::optional<Kot> KotRepository::find(const std::string &shopId, const std::string &kotId)
{
    auto head = m_c.query("SELECT id, created_at FROM kots WHERE shop_id = ? AND kot_id = ?",
                          {shopId, kotId});
    if (head.empty())
        return std::nullopt;
    Kot kot;
    kot.id = head[0].text(0);
    kot.createdAt = head[0].integer(1);
    kot.shopId = shopId;
    kot.kotId = kotId;
    m_c.each("SELECT name, quantity, created_text FROM kot_lines"
             " WHERE shop_id = ? AND kot_id = ? ORDER BY seq",
             {shopId, kotId}, [&kot](const Row &r) {
                 kot.lines.push_back({r.text(0), r.real(1), r.text(2)});
                 return true;
             });
    return kot;
}

void PendingBillRepository::insert(const PendingBill &bill)
{
    m_c.exec(billColumns().insertSql(), billColumns().insertValues(bill));
}

bool PendingBillRepository::replace(const std::string &shopId, const std::string &kotId,
                                    const std::string &fields, std::int64_t now)
{
    // The database adds to the version itself, so no prior read is needed: two calls take version
    // 3 to 5. id and created_at stay, and with them the bill's place in list().
    return m_c.exec(
               "UPDATE pending_bills SET fields_json = ?, updated_at = ?, version = version + 1"
               " WHERE shop_id = ? AND kot_id = ?",
               {fields, now, shopId, kotId}) > 0;
}

bool PendingBillRepository::remove(const std::string &shopId, const std::string &kotId)
{
    // Only the bill's row goes; the ticket's rows in kots and kot_lines stay.
    return m_c.exec("DELETE FROM pending_bills WHERE shop_id = ? AND kot_id = ?", {shopId, kotId}) >
           0;
}

std::optional<PendingBill> PendingBillRepository::find(const std::string &shopId,
                                                       const std::string &kotId)
{
    auto rows = m_c.query("SELECT " + billColumns().selectList() +
                              " FROM pending_bills WHERE shop_id = ? AND kot_id = ?",
                          {shopId, kotId});
    if (rows.empty())
        return std::nullopt;
    return billColumns().read(rows[0]);
}

std::vector<PendingBill> PendingBillRepository::list(const std::string &shopId)
{
    std::vector<PendingBill> out;
    // id settles the order of bills created at the same time, so repeated calls list them alike.
    m_c.each("SELECT " + billColumns().selectList() +
                 " FROM pending_bills WHERE shop_id = ? ORDER BY created_at, id",
             {shopId}, [&out](const Row &r) {
                 out.push_back(billColumns().read(r));
                 return true;
             });
    return out;
}

} // namespace tavlo
