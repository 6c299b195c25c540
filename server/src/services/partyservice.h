#pragma once

#include "core/settings.h"
#include "domain/ledger.h"
#include "domain/party.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

class Database;

/** A party with its balance on its side of the ledger (see `balancePaise`). */
struct PartyWithBalance
{
    Party party;
    std::int64_t balancePaise = 0;
};

/**
 * The shop's customers and suppliers: lists and search with their balances,
 * and the party form. A party with entries, sales or purchases keeps its
 * type and cannot be deleted, so that no order or entry loses its party.
 */
class PartyService
{
public:
    PartyService(Database &db, const Settings &settings) : m_db(db), m_settings(settings) {}

    /** The customers (sales side) or suppliers (purchase side), by name, with balances. */
    [[nodiscard]] std::vector<PartyWithBalance> list(const std::string &shopId, LedgerSide side);
    /** Parties of a type whose name or phone number contains `keyword`, with balances. */
    [[nodiscard]] std::vector<PartyWithBalance> search(const std::string &shopId, PartyType type,
                                                       const std::string &keyword,
                                                       std::int64_t limit);
    /** One party of the side's type with its balance; nothing when there is none. */
    [[nodiscard]] std::optional<PartyWithBalance> find(const std::string &shopId,
                                                       const std::string &id, LedgerSide side);

    Party create(const std::string &shopId, const PartyFields &fields);
    /**
     * Replaces the party's form fields; nothing when there is no such party.
     * Changing the type of a party with entries or orders is a Conflict.
     */
    [[nodiscard]] std::optional<Party> update(const std::string &shopId, const std::string &id,
                                              const PartyFields &fields);
    /**
     * Deletes a party; false when there is none. A party with ledger entries,
     * sales or purchases is a Conflict.
     */
    bool remove(const std::string &shopId, const std::string &id);

private:
    Database &m_db;
    const Settings &m_settings;
};

} // namespace tavlo
