#pragma once

#include "core/datetime.h"
#include "core/textforms.h"

#include <QMetaType>
#include <QString>

#include <optional>

/**
 * A customer or supplier of the shop with its running credit balance. The same
 * record carries a credit or settle entry to the ledger (`toMap`): the ledger
 * sets `modeOfPayment` and `total` (the entry's amount) before posting.
 */
class Party
{
public:
    std::optional<QString> name;
    /** Text form of what was sent ("null" when missing); nothing on a new record. */
    std::optional<QString> phoneNumber;
    std::optional<QString> _id;
    /** Payment mode of an entry being posted ("Settle" or "Credit"); never decoded. */
    std::optional<QString> modeOfPayment;
    std::optional<QString> address;
    std::optional<tavlo::DateTime> createdAt;
    /** "customer" or "supplier". */
    std::optional<QString> type;
    /** "__v" in its text form ("0"), sent back as that text. */
    std::optional<QString> _v;
    std::optional<double> total;
    std::optional<double> balance;

    /**
     * Decodes a party. Fails on a missing or malformed "createdAt", a value of the
     * wrong kind, or a balance, total or credit sum that is not a number.
     */
    [[nodiscard]] static std::optional<Party> fromMap(const tavlo::Json &json,
                                                      QString *error = nullptr);

    /** The body of a credit or settle entry; "amount" and "total" both carry `total`. */
    [[nodiscard]] tavlo::Json toMap() const;

    friend bool operator==(const Party &, const Party &) = default;
};

/** The body of the party create and update requests. */
class PartyInput
{
public:
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> phoneNumber;
    std::optional<QString> address;
    std::optional<QString> type;

    /** {"name", "id", "type", "phoneNumber", "address"}, in that order. */
    [[nodiscard]] tavlo::Json toMap() const;

    friend bool operator==(const PartyInput &, const PartyInput &) = default;
};

Q_DECLARE_METATYPE(Party)
