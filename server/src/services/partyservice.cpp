#include "services/partyservice.h"

#include "core/crypto.h"
#include "store/creditorders.h"
#include "store/database.h"
#include "store/ledgerrepository.h"
#include "store/partyrepository.h"

namespace tavlo {
namespace {

LedgerSide sideOf(PartyType type)
{
    return type == PartyType::Supplier ? LedgerSide::Purchases : LedgerSide::Sales;
}

/** The balances of `parties` (all of one type), from two grouped reads. */
std::vector<PartyWithBalance> withBalances(Connection &c, const std::string &shopId,
                                           std::vector<Party> parties, LedgerSide side)
{
    const auto entries = LedgerRepository(c).sumsByParty(shopId, side);
    const auto orders = CreditOrders(c).creditByParty(shopId, side);
    std::vector<PartyWithBalance> out;
    out.reserve(parties.size());
    for (Party &p : parties) {
        LedgerSums sums;
        if (auto it = entries.find(p.id); it != entries.end())
            sums = it->second;
        if (auto it = orders.find(p.id); it != orders.end())
            sums.ordersOnCredit = it->second;
        out.push_back({std::move(p), balancePaise(side, sums)});
    }
    return out;
}

bool hasHistory(Connection &c, const std::string &shopId, const std::string &partyId)
{
    return LedgerRepository(c).countForParty(shopId, partyId) > 0 ||
           CreditOrders(c).hasOrders(shopId, partyId);
}

} // namespace

std::vector<PartyWithBalance> PartyService::list(const std::string &shopId, LedgerSide side)
{
    return m_db.read([&](Connection &c) {
        return withBalances(c, shopId, PartyRepository(c).list(shopId, partyTypeOf(side)), side);
    });
}

std::vector<PartyWithBalance> PartyService::search(const std::string &shopId, PartyType type,
                                                   const std::string &keyword, std::int64_t limit)
{
    return m_db.read([&](Connection &c) {
        return withBalances(c, shopId, PartyRepository(c).search(shopId, type, keyword, limit),
                            sideOf(type));
    });
}

std::optional<PartyWithBalance> PartyService::find(const std::string &shopId, const std::string &id,
                                                   LedgerSide side)
{
    return m_db.read([&](Connection &c) -> std::optional<PartyWithBalance> {
        auto party = PartyRepository(c).find(shopId, id);
        if (!party || party->fields.type != partyTypeOf(side))
            return std::nullopt;
        LedgerSums sums = LedgerRepository(c).sums(shopId, id, side);
        sums.ordersOnCredit = CreditOrders(c).creditOf(shopId, id, side);
        return PartyWithBalance{std::move(*party), balancePaise(side, sums)};
    });
}

Party PartyService::create(const std::string &shopId, const PartyFields &fields)
{
    Party p;
    const std::int64_t now = m_settings.now();
    p.id = newObjectId(now);
    p.shopId = shopId;
    p.fields = fields;
    p.createdAt = now;
    p.updatedAt = now;
    m_db.transaction([&](Connection &c) { PartyRepository(c).insert(p); });
    return p;
}

std::optional<Party> PartyService::update(const std::string &shopId, const std::string &id,
                                          const PartyFields &fields)
{
    return m_db.transaction([&](Connection &c) -> std::optional<Party> {
        PartyRepository parties(c);
        auto before = parties.find(shopId, id);
        if (!before)
            return std::nullopt;
        if (before->fields.type != fields.type && hasHistory(c, shopId, id))
            throw DomainError(Failure::Conflict,
                              "This party has entries in its ledger: its type cannot change");
        parties.update(shopId, id, fields, m_settings.now());
        return parties.find(shopId, id);
    });
}

bool PartyService::remove(const std::string &shopId, const std::string &id)
{
    return m_db.transaction([&](Connection &c) {
        PartyRepository parties(c);
        if (!parties.find(shopId, id))
            return false;
        if (hasHistory(c, shopId, id))
            throw DomainError(Failure::Conflict,
                              "This party has sales, purchases or ledger entries: it cannot be "
                              "deleted");
        return parties.remove(shopId, id);
    });
}

} // namespace tavlo
