#pragma once

#include "domain/ledger.h"
#include "store/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavlo {

/** A sale or purchase of a party that was (partly) on credit, as the party's ledger lists it. */
struct CreditOrder
{
    std::string id;
    std::int64_t createdAt = 0;
    /** The credit part: the sum of its payments with mode "Credit". */
    std::int64_t creditPaise = 0;
    /** The order as the app decodes it (lines, payments, total, ...). */
    nlohmann::ordered_json json;
};

/**
 * What the ledger reads of the sales and purchases that the orders area
 * stores: the one place that knows their tables. Sales are on the sales
 * side, purchases on the purchase side.
 */
class CreditOrders
{
public:
    explicit CreditOrders(Connection &c) : m_c(c) {}

    /** A party's orders on one side with a credit part above 0, newest first. */
    [[nodiscard]] std::vector<CreditOrder> ofParty(const std::string &shopId,
                                                   const std::string &partyId, LedgerSide side);
    /** The credit part of a party's orders on one side. */
    [[nodiscard]] std::int64_t creditOf(const std::string &shopId, const std::string &partyId,
                                        LedgerSide side);
    /** The credit parts of every party with orders on credit on one side, by party id. */
    [[nodiscard]] std::map<std::string, std::int64_t> creditByParty(const std::string &shopId,
                                                                    LedgerSide side);
    /** Whether the party has any sale or purchase. */
    [[nodiscard]] bool hasOrders(const std::string &shopId, const std::string &partyId);
    /** Whether `id` is a sale (sales side) or purchase (purchase side) of the shop. */
    [[nodiscard]] bool isOrder(const std::string &shopId, LedgerSide side, const std::string &id);

private:
    Connection &m_c;
};

} // namespace tavlo
