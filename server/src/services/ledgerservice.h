#pragma once

#include "core/settings.h"
#include "domain/ledger.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

class Database;

/**
 * The parties' credit ledgers: the history of a customer (their sales on
 * credit and their entries) or a supplier (the purchases from them on credit
 * and their entries), posting entries, and changing or deleting pure credit
 * entries. Sales and purchases with lines cannot be changed here.
 */
class LedgerService
{
public:
    LedgerService(Database &db, const Settings &settings) : m_db(db), m_settings(settings) {}

    /**
     * The party's orders on credit and entries on one side, newest first, in
     * the order form the app decodes. Nothing when the shop has no party of
     * the side's type with this id.
     */
    [[nodiscard]] std::optional<nlohmann::ordered_json>
    history(const std::string &shopId, const std::string &partyId, LedgerSide side);
    /** Stores a new entry dated now; nothing when there is no such party on that side. */
    [[nodiscard]] std::optional<LedgerEntry> post(const std::string &shopId,
                                                  const std::string &partyId, LedgerSide side,
                                                  const NewEntry &entry);
    /**
     * Sets an entry's amount. A sale or purchase (it has lines) is a
     * Conflict; an unknown entry is NotFound.
     */
    LedgerEntry changeAmount(const std::string &shopId, LedgerSide side, const std::string &id,
                             std::int64_t amountPaise);
    /** Deletes an entry, with the same refusals as `changeAmount`. */
    void remove(const std::string &shopId, LedgerSide side, const std::string &id);

private:
    Database &m_db;
    const Settings &m_settings;
};

} // namespace tavlo
