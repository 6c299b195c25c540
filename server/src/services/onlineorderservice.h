#pragma once

#include "core/settings.h"
#include "domain/onlineorder.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlo {

class Database;

/**
 * The shops' online orders: the inbox's list, accepting and rejecting an
 * order, and the intake through which a storefront hands orders in with the
 * shop's intake key. Failures are DomainErrors.
 */
class OnlineOrderService
{
public:
    OnlineOrderService(Database &db, const Settings &settings);

    /** The shop's orders, the latest last. */
    [[nodiscard]] std::vector<OnlineOrder> list(const std::string &shopId);
    /**
     * Accepts (items "confirmed") or rejects (items "rejected") a pending
     * order and gives the shop's orders after it. NotFound for an unknown
     * order, Conflict for one that was already decided.
     */
    std::vector<OnlineOrder> decide(const std::string &shopId, const std::string &orderId,
                                    bool accept);

    /**
     * A new intake key for the shop, replacing any earlier one. Only its
     * digest is stored: the returned text is the only time the key exists in
     * the clear.
     */
    [[nodiscard]] std::string issueIntakeKey(const std::string &shopId);
    /** The shop an intake key belongs to (NotSignedIn for a missing or unknown key). */
    [[nodiscard]] std::string shopOfIntakeKey(const std::string &key);
    /**
     * Stores an incoming order, each line priced and named from the shop's
     * inventory. BadRequest naming the line for a product the shop does not
     * have or does not offer.
     */
    OnlineOrder receive(const std::string &shopId, const IntakeOrder &intake);

private:
    Database &m_db;
    const Settings &m_settings;
};

} // namespace tavlo
