/*
 * Stores single ledger entries and adds them up per party, in whole paise. Lookups, changes and
 * totals are bound to the shop and, except in countForParty(), to the side, so an id from the
 * other side counts as absent. Whole entries pass through the column table in columns(), while
 * totals are computed by the database from kSums without loading entries. Side and mode are
 * matched as text, so the stored texts, ledgerSideText(), entryModeText() and the literals in
 * kSums must agree.
 */
#include "store/ledgerrepository.h"

#include "store/columns.h"

namespace tavlo {
namespace {

// Side and mode have hand-written converters because an enum has to become text and back; the
// other columns need only an accessor to the member.
const ColumnTable<LedgerEntry> &columns()
{
    // Side and mode are stored as their texts: "sale"/"purchase", "Settle"/"Credit".
    // clang-format off
    static const ColumnTable<LedgerEntry> table("ledger_entries", {
        column<LedgerEntry>("id",           [](LedgerEntry &e) -> auto & { return e.id; }),
        column<LedgerEntry>("shop_id",      [](LedgerEntry &e) -> auto & { return e.shopId; }),
        column<LedgerEntry>("party_id",     [](LedgerEntry &e) -> auto & { return e.partyId; }),
        Column<LedgerEntry>{"side",
            [](LedgerEntry &e, const Row &row, std::size_t cell) {
                // Only the purchases text gives Purchases; any other text reads as Sales, without
                // an error.
                e.side = row.text(cell) == ledgerSideText(LedgerSide::Purchases)
                             ? LedgerSide::Purchases : LedgerSide::Sales;
            },
            [](const LedgerEntry &e) { return Value(std::string(ledgerSideText(e.side))); }},
        Column<LedgerEntry>{"mode",
            [](LedgerEntry &e, const Row &row, std::size_t cell) {
                // Credit is the fallback here, whereas kSums counts exact texts: a row with a
                // third mode would read as Credit yet enter neither sum.
                e.mode = row.text(cell) == entryModeText(EntryMode::Settle)
                             ? EntryMode::Settle : EntryMode::Credit;
            },
            [](const LedgerEntry &e) { return Value(std::string(entryModeText(e.mode))); }},
        column<LedgerEntry>("amount_paise", [](LedgerEntry &e) -> auto & { return e.amountPaise; }),
        column<LedgerEntry>("created_at",   [](LedgerEntry &e) -> auto & { return e.createdAt; }),
        column<LedgerEntry>("updated_at",   [](LedgerEntry &e) -> auto & { return e.updatedAt; }),
        column<LedgerEntry>("version",      [](LedgerEntry &e) -> auto & { return e.version; }),
    });
    // clang-format on
    return table;
}

// Gives queries a std::string parameter with the very text the side column is written with.
std::string sideText(LedgerSide side)
{
    return ledgerSideText(side);
}

// The two sums of a group of entries, as whole numbers on both engines
// (PostgreSQL's SUM of BIGINT is NUMERIC).
constexpr const char *kSums =
    "CAST(COALESCE(SUM(CASE WHEN mode = 'Credit' THEN amount_paise ELSE 0 END), 0) AS BIGINT), "
    "CAST(COALESCE(SUM(CASE WHEN mode = 'Settle' THEN amount_paise ELSE 0 END), 0) AS BIGINT)";

} // namespace

void LedgerRepository::insert(const LedgerEntry &entry)
{
    // The entry brings its own id, times and version; nothing is filled in here.
    m_c.exec(columns().insertSql(), columns().insertValues(entry));
}

std::optional<LedgerEntry> LedgerRepository::find(const std::string &shopId, LedgerSide side,
                                                  const std::string &id)
{
    auto rows = m_c.query("SELECT " + columns().selectList() +
                              " FROM ledger_entries WHERE shop_id = ? AND side = ? AND id = ?",
                          {shopId, sideText(side), id});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

std::vector<LedgerEntry> LedgerRepository::forParty(const std::string &shopId,
                                                    const std::string &partyId, LedgerSide side)
{
    // id breaks ties between entries created at the same time, which keeps the order the same from
    // call to call.
    auto rows = m_c.query("SELECT " + columns().selectList() +
                              " FROM ledger_entries WHERE shop_id = ? AND party_id = ? AND side = ?"
                              " ORDER BY created_at DESC, id DESC",
                          {shopId, partyId, sideText(side)});
    std::vector<LedgerEntry> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.push_back(columns().read(r));
    return out;
}

LedgerSums LedgerRepository::sums(const std::string &shopId, const std::string &partyId,
                                  LedgerSide side)
{
    // Without GROUP BY the aggregate gives one row even when no entry matches, and COALESCE turns
    // its NULL sums into 0. Credit 500, Settle 200 and Credit 300 give 800 and 200, in the order
    // kSums lists them.
    auto rows =
        m_c.query(std::string("SELECT ") + kSums +
                      " FROM ledger_entries WHERE shop_id = ? AND party_id = ? AND side = ?",
                  {shopId, partyId, sideText(side)});
    LedgerSums sums;
    if (!rows.empty()) {
        sums.creditEntries = rows[0].integer(0);
        sums.settleEntries = rows[0].integer(1);
    }
    return sums;
}

std::map<std::string, LedgerSums> LedgerRepository::sumsByParty(const std::string &shopId,
                                                                LedgerSide side)
{
    // GROUP BY gives no row for a party without entries on this side, so that party is absent from
    // the map and a caller has to take a missing key as zero sums. party_id comes first, which
    // moves the two sums to cells 1 and 2.
    auto rows =
        m_c.query(std::string("SELECT party_id, ") + kSums +
                      " FROM ledger_entries WHERE shop_id = ? AND side = ? GROUP BY party_id",
                  {shopId, sideText(side)});
    std::map<std::string, LedgerSums> out;
    for (const Row &r : rows) {
        LedgerSums &sums = out[r.text(0)];
        sums.creditEntries = r.integer(1);
        sums.settleEntries = r.integer(2);
    }
    return out;
}

std::int64_t LedgerRepository::countForParty(const std::string &shopId, const std::string &partyId)
{
    // Side is left out on purpose: ledger_entries.party_id references parties without a cascade,
    // so an entry on either side is enough to keep its party from being deleted.
    auto rows = m_c.query("SELECT COUNT(*) FROM ledger_entries WHERE shop_id = ? AND party_id = ?",
                          {shopId, partyId});
    return rows.empty() ? 0 : rows[0].integer(0);
}

bool LedgerRepository::updateAmount(const std::string &shopId, LedgerSide side,
                                    const std::string &id, std::int64_t amountPaise,
                                    std::int64_t now)
{
    // Only the amount, the update time and the version change. Since created_at stays, the entry
    // keeps its place in forParty(), and the sums follow at the next query because no total is
    // stored.
    return m_c.exec(
               "UPDATE ledger_entries SET amount_paise = ?, updated_at = ?, version = version + 1"
               " WHERE shop_id = ? AND side = ? AND id = ?",
               {amountPaise, now, shopId, sideText(side), id}) > 0;
}

bool LedgerRepository::remove(const std::string &shopId, LedgerSide side, const std::string &id)
{
    // The result tells whether a row went: removing the same entry again, or naming it with the
    // other side, gives false.
    return m_c.exec("DELETE FROM ledger_entries WHERE shop_id = ? AND side = ? AND id = ?",
                    {shopId, sideText(side), id}) > 0;
}

} // namespace tavlo
