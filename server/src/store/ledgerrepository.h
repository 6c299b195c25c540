#pragma once

#include "domain/ledger.h"
#include "store/database.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/** The pure credit entries of the parties' ledgers (table ledger_entries), scoped to one shop. */
class LedgerRepository
{
public:
    explicit LedgerRepository(Connection &c) : m_c(c) {}

    void insert(const LedgerEntry &entry);
    /** An entry on one side; nothing for another side's, another shop's or an unknown one. */
    [[nodiscard]] std::optional<LedgerEntry> find(const std::string &shopId, LedgerSide side,
                                                  const std::string &id);
    /** A party's entries on one side, newest first. */
    [[nodiscard]] std::vector<LedgerEntry> forParty(const std::string &shopId,
                                                    const std::string &partyId, LedgerSide side);
    /** The sums of a party's "Credit" and "Settle" entries on one side (`ordersOnCredit` is 0). */
    [[nodiscard]] LedgerSums sums(const std::string &shopId, const std::string &partyId,
                                  LedgerSide side);
    /** The same sums for every party with entries on one side, by party id. */
    [[nodiscard]] std::map<std::string, LedgerSums> sumsByParty(const std::string &shopId,
                                                                LedgerSide side);
    /** How many entries the party has, on either side. */
    [[nodiscard]] std::int64_t countForParty(const std::string &shopId, const std::string &partyId);

    bool updateAmount(const std::string &shopId, LedgerSide side, const std::string &id,
                      std::int64_t amountPaise, std::int64_t now);
    bool remove(const std::string &shopId, LedgerSide side, const std::string &id);

private:
    Connection &m_c;
};

} // namespace tavlo
