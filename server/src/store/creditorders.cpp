/*
 * Answers the ledger's questions about the orders table: lists, sums and existence checks, all
 * bound to one shop. Each query that takes a side turns it into the stored kind through kindOf(),
 * so sales and purchases never mix there. The calls keep no state between them and use the
 * caller's connection, so they see what its open transaction sees.
 */
#include "store/creditorders.h"

namespace tavlo {
namespace {

// The orders table keeps sales as "sale" and purchases as "purchase".
std::string kindOf(LedgerSide side)
{
    return side == LedgerSide::Purchases ? "purchase" : "sale";
}

} // namespace

std::vector<CreditOrder> CreditOrders::ofParty(const std::string &shopId,
                                               const std::string &partyId, LedgerSide side)
{
    std::vector<CreditOrder> out;
    // The id settles the order of rows with the same created_at, so the list comes out the same on
    // every call.
    m_c.each("SELECT id, created_at, credit_paise, record_json FROM orders"
             " WHERE shop_id = ? AND party_id = ? AND kind = ? AND credit_paise > 0"
             " ORDER BY created_at DESC, id DESC",
             {shopId, partyId, kindOf(side)}, [&out](const Row &r) {
                 // The cells fill CreditOrder by position, so the SELECT list must keep the order
                 // of its fields. Text that is not valid JSON makes parse() throw and ends the
                 // whole listing.
                 out.push_back({r.text(0), r.integer(1), r.integer(2),
                                nlohmann::ordered_json::parse(r.text(3))});
                 return true;
             });
    return out;
}

std::int64_t CreditOrders::creditOf(const std::string &shopId, const std::string &partyId,
                                    LedgerSide side)
{
    // SUM over no rows is null, which COALESCE turns into 0. The cast is there because PostgreSQL
    // sums BIGINT as NUMERIC.
    auto rows = m_c.query("SELECT CAST(COALESCE(SUM(credit_paise), 0) AS BIGINT) FROM orders"
                          " WHERE shop_id = ? AND party_id = ? AND kind = ?",
                          {shopId, partyId, kindOf(side)});
    return rows.empty() ? 0 : rows[0].integer(0);
}

std::map<std::string, std::int64_t> CreditOrders::creditByParty(const std::string &shopId,
                                                                LedgerSide side)
{
    std::map<std::string, std::int64_t> out;
    // A party without credit is missing from the map rather than listed with 0. Rows without a
    // party are left out, since text() would file them under an empty id.
    m_c.each("SELECT party_id, CAST(SUM(credit_paise) AS BIGINT) FROM orders"
             " WHERE shop_id = ? AND kind = ? AND party_id IS NOT NULL AND credit_paise > 0"
             " GROUP BY party_id",
             {shopId, kindOf(side)}, [&out](const Row &r) {
                 out[r.text(0)] = r.integer(1);
                 return true;
             });
    return out;
}

bool CreditOrders::hasOrders(const std::string &shopId, const std::string &partyId)
{
    return !m_c.query("SELECT 1 FROM orders WHERE shop_id = ? AND party_id = ? LIMIT 1",
                      {shopId, partyId})
                .empty();
}

bool CreditOrders::isOrder(const std::string &shopId, LedgerSide side, const std::string &id)
{
    return !m_c.query("SELECT 1 FROM orders WHERE shop_id = ? AND kind = ? AND id = ?",
                      {shopId, kindOf(side), id})
                .empty();
}

} // namespace tavlo
