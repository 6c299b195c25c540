#pragma once

#include "core/datetime.h"
#include "core/textforms.h"
#include "orderiteminput.h"
#include "ordertype.h"
#include "party.h"
#include "user.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

/**
 * Every kind of order the shop handles: a sale, a purchase, an estimate, a sales
 * return, an open table bill, a party's credit-history entry. Fields are named
 * after the JSON keys they come from; a text that may be unset is
 * `std::optional` (a decoded "text form" reads "null" when the key was missing).
 *
 * Screens share one order through `std::shared_ptr<Order>` (the checkout writes
 * the payments, party and receiver texts into the order the entry screen built),
 * and lines through `OrderItemList`.
 */
class Order
{
public:
    /** Client-side identifier carried by the copy form ("0" for a new sales return). */
    std::optional<QString> id;
    /** Kitchen-order-ticket id of an open bill; "" for a new sale. */
    std::optional<QString> kotId;
    std::optional<QString> _id;
    OrderItemList orderItems;
    std::optional<QString> total;
    /** Payment entries, each a JSON object {"mode", "amount"}. */
    std::vector<tavlo::Json> modeOfPayment;
    std::optional<Party> party;
    /** The shop, short form (only "_id" and "taxFile"). */
    std::optional<User> user;
    tavlo::DateTime createdAt;
    std::optional<QString> reciverName;
    std::optional<QString> businessName;
    std::optional<QString> businessAddress;
    std::optional<QString> gst;
    std::optional<QString> invoiceNum;
    std::optional<QString> estimateNum;
    /** Table of an open bill; "-1" when the order is not a table bill. */
    std::optional<QString> tableNo;

    /**
     * Decodes a sale, purchase, estimate, return or open bill. Fails on a missing
     * "orderItems", a line that does not decode, a payment entry that is not an
     * object, a party or user that does not decode, a malformed "createdAt", or a
     * value of the wrong kind.
     */
    [[nodiscard]] static std::optional<Order> fromMap(const tavlo::Json &json,
                                                      QString *error = nullptr);

    /**
     * Decodes an entry of a customer's credit history. Its party is a record whose
     * only field, its id, is the entry's own "_id"; "tableNo" is "-1"; "party",
     * "kotId", the receiver texts and the numbers are not read.
     */
    [[nodiscard]] static std::optional<Order> fromMapForParty(const tavlo::Json &json,
                                                              QString *error = nullptr);

    /**
     * The open-bill and copy form: "id", "kotId", "orderItems" (copy form of each
     * line), "modeOfPayment", "party" (its id), "reciverName", "businessName",
     * "businessAddress", "gst", "tableNo". Fails when a line cannot be encoded.
     */
    [[nodiscard]] std::optional<tavlo::Json> toMapForCopy(QString *error = nullptr) const;

    /** An independent copy: the copy form decoded again (lines and products are new objects). */
    [[nodiscard]] std::shared_ptr<Order> copyThroughCopyForm(QString *error = nullptr) const;

    /** "party" in request bodies: the party's id, or null. */
    [[nodiscard]] tavlo::Json partyId() const;
};

Q_DECLARE_METATYPE(std::shared_ptr<Order>)
