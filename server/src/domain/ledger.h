#pragma once

#include "domain/errors.h"
#include "domain/party.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

/**
 * A pure credit entry of a party's ledger: money received ("Settle") or
 * credit given ("Credit"). Customers' entries are on the sales side,
 * suppliers' on the purchase side. Entries are not sales or purchases: they
 * have no lines and no invoice number.
 */
enum class EntryMode { Settle, Credit };

[[nodiscard]] const char *entryModeText(EntryMode mode);

/** The ledger's side: a customer's sales, or the shop's purchases from a supplier. */
enum class LedgerSide { Sales, Purchases };

[[nodiscard]] const char *ledgerSideText(LedgerSide side);
/** The party type kept on a side: customers on sales, suppliers on purchases. */
[[nodiscard]] PartyType partyTypeOf(LedgerSide side);

/** The largest amount of one entry, in rupees (the app refuses more too). */
inline constexpr std::int64_t kMaxEntryRupees = 1'000'000'000;

struct LedgerEntry
{
    std::string id;
    std::string shopId;
    std::string partyId;
    LedgerSide side = LedgerSide::Sales;
    EntryMode mode = EntryMode::Credit;
    std::int64_t amountPaise = 0;
    std::int64_t createdAt = 0; // ms since the epoch
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
};

/** A new entry as posted: its mode and amount. */
struct NewEntry
{
    EntryMode mode = EntryMode::Credit;
    std::int64_t amountPaise = 0;
};

/**
 * An entry amount in paise: a finite JSON number above 0 with at most two
 * decimals and at most kMaxEntryRupees. Anything else (a text, 0, -500,
 * 10.005) is a BadRequest naming `key`.
 */
[[nodiscard]] std::int64_t entryAmountPaise(const nlohmann::json &body, const char *key);

/**
 * Reads a posted entry: "modeOfPayment" "Settle" or "Credit" and "amount"
 * (`entryAmountPaise`). The other keys the app sends ("_id", "createdAt",
 * "total", ...) are not read: the path names the party and the server's
 * clock dates the entry.
 */
[[nodiscard]] NewEntry parseNewEntry(const nlohmann::json &body);

/**
 * The entry in the form of an order of the party's credit history: "_id",
 * "orderItems" (empty), "modeOfPayment" [{"mode", "amount"}], "total",
 * "party", "createdAt", "updatedAt", "__v".
 */
[[nodiscard]] nlohmann::ordered_json entryJson(const LedgerEntry &e);

/** What the balance of a party on one side is made of, in paise. */
struct LedgerSums
{
    /** The credit part of the party's sales or purchases (payments with mode "Credit"). */
    std::int64_t ordersOnCredit = 0;
    /** "Credit" entries: credit given to a customer, money paid to a supplier. */
    std::int64_t creditEntries = 0;
    /** "Settle" entries: money received from a customer, or back from a supplier. */
    std::int64_t settleEntries = 0;
};

/**
 * The balance in the owner's direction (above 0: money outstanding, below 0:
 * an advance). A customer owes their sales on credit and the credit given,
 * less what they paid: orders + Credit − Settle. The shop owes a supplier
 * its purchases on credit, less what it paid them, plus what they paid back:
 * orders − Credit + Settle.
 */
[[nodiscard]] std::int64_t balancePaise(LedgerSide side, const LedgerSums &sums);

} // namespace tavlo
