/*
 * Handles the credit entries of a party's ledger: it reads a posted entry, writes a stored one as
 * JSON and works out a balance. Money is held as whole paise, so sums stay exact; rupees appear
 * only in JSON. The ledger's side decides the party's type and the sign each kind of entry has in
 * the balance.
 */
#include "domain/ledger.h"

#include "core/textnum.h"

#include <cmath>

namespace tavlo {

const char *entryModeText(EntryMode mode)
{
    return mode == EntryMode::Settle ? "Settle" : "Credit";
}

const char *ledgerSideText(LedgerSide side)
{
    return side == LedgerSide::Purchases ? "purchase" : "sale";
}

PartyType partyTypeOf(LedgerSide side)
{
    return side == LedgerSide::Purchases ? PartyType::Supplier : PartyType::Customer;
}

std::int64_t entryAmountPaise(const nlohmann::json &body, const char *key)
{
    const std::string bad =
        std::string("\"") + key + "\" must be an amount above 0 with at most two decimals";
    auto it = body.find(key);
    if (it == body.end() || !it->is_number())
        throw BadRequest(bad);
    if (it->is_number_integer()) {
        // Unsigned values are compared as unsigned, since one above the signed range could turn
        // negative in a cast and miss this limit. Once it has passed, both the cast and the
        // multiplication by 100 fit.
        if (it->is_number_unsigned() ? it->get<std::uint64_t>() > std::uint64_t(kMaxEntryRupees)
                                     : it->get<std::int64_t>() > kMaxEntryRupees)
            throw BadRequest(std::string("\"") + key + "\" is too large");
        const auto whole = it->is_number_unsigned()
                               ? static_cast<std::int64_t>(it->get<std::uint64_t>())
                               : it->get<std::int64_t>();
        if (whole <= 0)
            throw BadRequest(bad);
        return whole * 100;
    }
    const double value = it->get<double>();
    if (!std::isfinite(value) || value <= 0)
        throw BadRequest(bad);
    if (value > static_cast<double>(kMaxEntryRupees))
        throw BadRequest(std::string("\"") + key + "\" is too large");
    // The shortest text that reads back as the value tells its decimals: 10.005
    // has three even though value * 100 is close to a whole number.
    const std::string text = it->dump();
    if (text.find_first_of("eE") != std::string::npos)
        throw BadRequest(bad);
    const auto point = text.find('.');
    // For "10.005" the point is at 2 and the size is 6, so 6 - 2 - 1 = 3 decimals and it is
    // refused; "250.0" has one and passes.
    if (point != std::string::npos && text.size() - point - 1 > 2)
        throw BadRequest(bad);
    // Rounding is needed because 0.29 * 100 comes out just under 29 and a plain cast would give
    // 28.
    const auto paise = std::llround(value * 100);
    if (paise <= 0)
        throw BadRequest(bad);
    return paise;
}

NewEntry parseNewEntry(const nlohmann::json &body)
{
    NewEntry entry;
    auto mode = body.find("modeOfPayment");
    // The match is exact and case-sensitive, and a value that is not a text simply compares
    // unequal. The mode is one text here, though entryJson() writes a list under the same key.
    if (mode != body.end() && *mode == "Settle")
        entry.mode = EntryMode::Settle;
    else if (mode != body.end() && *mode == "Credit")
        entry.mode = EntryMode::Credit;
    else
        throw BadRequest("\"modeOfPayment\" must be \"Settle\" or \"Credit\"");
    entry.amountPaise = entryAmountPaise(body, "amount");
    return entry;
}

nlohmann::ordered_json entryJson(const LedgerEntry &e)
{
    nlohmann::ordered_json j;
    j["_id"] = e.id;
    j["orderItems"] = nlohmann::ordered_json::array();
    j["modeOfPayment"] = nlohmann::ordered_json::array(
        {{{"mode", entryModeText(e.mode)}, {"amount", rupees(e.amountPaise)}}});
    j["total"] = rupees(e.amountPaise);
    j["party"] = e.partyId;
    j["createdAt"] = isoTimeUtc(e.createdAt);
    j["updatedAt"] = isoTimeUtc(e.updatedAt);
    j["__v"] = e.version;
    return j;
}

// The same entry counts in opposite directions on the two sides. With 50000 on credit, 20000 in
// Credit entries and 30000 in Settle entries, a customer's balance is 40000 and a supplier's is
// 60000.
std::int64_t balancePaise(LedgerSide side, const LedgerSums &sums)
{
    if (side == LedgerSide::Purchases)
        return sums.ordersOnCredit - sums.creditEntries + sums.settleEntries;
    return sums.ordersOnCredit + sums.creditEntries - sums.settleEntries;
}

} // namespace tavlo
