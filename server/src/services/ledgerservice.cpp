/*
 * Merges a party's credit entries with its orders on credit into one dated history, and posts,
 * changes and deletes the entries. Reading and posting first check that the party belongs to the
 * side; changing and deleting try the write first and look for the reason only when it matched
 * nothing. Checks and writes of one call share a transaction, and a refusal is thrown out of it.
 */
#include "services/ledgerservice.h"

#include "core/crypto.h"
#include "store/creditorders.h"
#include "store/database.h"
#include "store/ledgerrepository.h"
#include "store/partyrepository.h"

#include <algorithm>

namespace tavlo {
namespace {

// False both for an unknown party and for one of the other type, so a customer's id asked for on
// the Purchases side looks like no party at all.
bool partyOnSide(Connection &c, const std::string &shopId, const std::string &partyId,
                 LedgerSide side)
{
    auto party = PartyRepository(c).find(shopId, partyId);
    return party && party->fields.type == partyTypeOf(side);
}

/** Refuses a change of something that is not a pure credit entry of this side. */
[[noreturn]] void refuseOrders(Connection &c, const std::string &shopId, LedgerSide side,
                               const std::string &id)
{
    // Tells apart the two reasons why a write matched no entry: the id belongs to an order, or to
    // nothing on this side.
    if (CreditOrders(c).isOrder(shopId, side, id))
        throw DomainError(Failure::Conflict,
                          side == LedgerSide::Purchases
                              ? "A purchase with items cannot be changed from the ledger"
                              : "A sale with items cannot be changed from the ledger");
    throw DomainError(Failure::NotFound, "No such entry");
}

} // namespace

std::optional<nlohmann::ordered_json>
LedgerService::history(const std::string &shopId, const std::string &partyId, LedgerSide side)
{
    return m_db.read([&](Connection &c) -> std::optional<nlohmann::ordered_json> {
        if (!partyOnSide(c, shopId, partyId, side))
            return std::nullopt;
        // Keeps the sort keys beside the JSON, so entries and orders compare alike without looking
        // into it.
        struct Dated
        {
            std::int64_t createdAt;
            std::string id;
            nlohmann::ordered_json json;
        };
        std::vector<Dated> all;
        for (const LedgerEntry &e : LedgerRepository(c).forParty(shopId, partyId, side))
            all.push_back({e.createdAt, e.id, entryJson(e)});
        for (CreditOrder &o : CreditOrders(c).ofParty(shopId, partyId, side))
            all.push_back({o.createdAt, o.id, std::move(o.json)});
        // Equal times fall back to the larger id, since std::sort promises no order among equals.
        // Time 100 with id a, 100 with id b and 200 with id c come out as c, b, a.
        std::sort(all.begin(), all.end(), [](const Dated &a, const Dated &b) {
            return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
        });
        // Made an array explicitly: a party without entries or orders gives [], where a default
        // value would give null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (Dated &d : all)
            list.push_back(std::move(d.json));
        return list;
    });
}

std::optional<LedgerEntry> LedgerService::post(const std::string &shopId,
                                               const std::string &partyId, LedgerSide side,
                                               const NewEntry &entry)
{
    return m_db.transaction([&](Connection &c) -> std::optional<LedgerEntry> {
        if (!partyOnSide(c, shopId, partyId, side))
            return std::nullopt;
        LedgerEntry e;
        const std::int64_t now = m_settings.now();
        e.id = newObjectId(now);
        e.shopId = shopId;
        e.partyId = partyId;
        e.side = side;
        e.mode = entry.mode;
        e.amountPaise = entry.amountPaise;
        e.createdAt = now;
        e.updatedAt = now;
        LedgerRepository(c).insert(e);
        return e;
    });
}

LedgerEntry LedgerService::changeAmount(const std::string &shopId, LedgerSide side,
                                        const std::string &id, std::int64_t amountPaise)
{
    return m_db.transaction([&](Connection &c) {
        LedgerRepository entries(c);
        if (!entries.updateAmount(shopId, side, id, amountPaise, m_settings.now()))
            refuseOrders(c, shopId, side, id);
        // Reached only after a successful update, since refuseOrders throws; the dereference
        // depends on that.
        return *entries.find(shopId, side, id);
    });
}

void LedgerService::remove(const std::string &shopId, LedgerSide side, const std::string &id)
{
    m_db.transaction([&](Connection &c) {
        if (!LedgerRepository(c).remove(shopId, side, id))
            refuseOrders(c, shopId, side, id);
    });
}

} // namespace tavlo
