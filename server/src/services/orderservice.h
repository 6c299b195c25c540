#pragma once

#include "core/settings.h"
#include "domain/order.h"
#include "services/saveonce.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavlo {

class Database;

/**
 * Saving sales, purchases, estimates and sales returns. Each save is one
 * transaction (SaveOnce): the order, its stock moves (a sale lowers the
 * stock, a purchase and a sales return raise it, an estimate leaves it; a
 * product deleted since it was put on the bill is kept in the line as its
 * copy and moves nothing), the close of the pending bill a sale came from,
 * and the answer kept under the request's Idempotency-Key. Every line keeps
 * a copy of its product as it was when saved.
 *
 * Numbers are unique per shop and kind: a used one is a Conflict ("Invoice
 * number already used, please save again"), also when two saves race for it.
 */
class OrderService
{
public:
    OrderService(Database &db, const Settings &settings)
        : m_db(db), m_settings(settings), m_saves(db, settings)
    {}

    /** Saves a new order of form.kind; the answer (201) carries the record. */
    Answer create(const std::string &shopId, OrderForm form, const SaveRequest &request);
    /** Replaces an estimate's lines and receiver; its number cannot change. */
    Answer replaceEstimate(const std::string &shopId, const std::string &estimateId, OrderForm form,
                           const SaveRequest &request);
    /**
     * Makes a sale of an estimate's lines with the payments, party and
     * number of `form`; an estimate converts once ("Estimate already
     * converted").
     */
    Answer convertEstimate(const std::string &shopId, const std::string &estimateId,
                           const OrderForm &form, const SaveRequest &request);

    /** The highest number the kind has used so far (0 before the first). */
    [[nodiscard]] std::int64_t highestNumber(const std::string &shopId, OrderKind kind);
    [[nodiscard]] std::optional<StoredOrder> findByNumber(const std::string &shopId, OrderKind kind,
                                                          std::int64_t number);

    /**
     * Hands fn each order of the kind created in [fromMs, untilMs), oldest
     * first, while fn answers true: the stored record (JSON text) with its
     * "party" id replaced by the party itself and its "user" by `user` (the
     * shop as the app decodes it), as the reports read them.
     */
    void forEachInPeriod(const std::string &shopId, OrderKind kind, std::int64_t fromMs,
                         std::int64_t untilMs, const nlohmann::ordered_json &user,
                         const std::function<bool(const std::string &)> &fn);

private:
    Database &m_db;
    const Settings &m_settings;
    SaveOnce m_saves;
};

/** The message of a number already used by the kind. */
[[nodiscard]] const char *numberUsedMessage(OrderKind kind);

} // namespace tavlo
