#pragma once

#include "core/textforms.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

/** Where an online order is delivered, as the consumer entered it. */
class ConsumerAddress
{
public:
    std::optional<QString> name;
    std::optional<QString> state;
    std::optional<QString> city;
    std::optional<qint64> phoneNumber;
    std::optional<QString> pinCode;
    std::optional<QString> streetAddress;
    std::optional<QString> additionalInfo;
    std::optional<QString> landmark;
    std::optional<QString> latitude;
    std::optional<QString> longitude;

    /** Every key optional; a value of another kind fails, naming its key. */
    [[nodiscard]] static std::optional<ConsumerAddress> fromMap(const tavlo::Json &json,
                                                                QString *error = nullptr);
    /** The same keys, only those that are present. */
    [[nodiscard]] tavlo::Json toMap() const;

    /**
     * The delivery address on one line: street, additional info, landmark,
     * city, state and PIN code, each when given, joined by ", ".
     */
    [[nodiscard]] QString oneLine() const;

    friend bool operator==(const ConsumerAddress &, const ConsumerAddress &) = default;
};

/** One product of an online order and where it stands. */
class Items
{
public:
    std::optional<QString> productId;
    std::optional<QString> productName;
    /** Price per unit in rupees. */
    std::optional<double> productPrice;
    std::optional<QString> productImage;
    std::optional<double> quantity;
    /** "pending", "confirmed", "on the way", "delivered", "completed", "returned" or "rejected". */
    std::optional<QString> status;
    std::optional<QString> sellerId;
    std::optional<QString> sellerName;
    std::optional<QString> _id;

    /** quantity × productPrice; an absent quantity or price counts as 0. */
    [[nodiscard]] double amount() const { return quantity.value_or(0) * productPrice.value_or(0); }

    [[nodiscard]] static std::optional<Items> fromMap(const tavlo::Json &json,
                                                      QString *error = nullptr);
    [[nodiscard]] tavlo::Json toMap() const;

    friend bool operator==(const Items &, const Items &) = default;
};

/** An order a consumer placed online with the shop. */
class OnlineOrder
{
public:
    std::optional<ConsumerAddress> addresses;
    std::optional<QString> _id;
    /** Present only when the backend sent the key (an empty list is still a list). */
    std::optional<QList<Items>> items;
    std::optional<QString> consumer;
    /** ISO 8601; its first ten characters are the order's day. */
    std::optional<QString> createdAt;
    /** "__v", the record version. */
    std::optional<qint64> _v;

    /** Every key optional; a value of another kind fails, naming its key. */
    [[nodiscard]] static std::optional<OnlineOrder> fromMap(const tavlo::Json &json,
                                                            QString *error = nullptr);
    /** The same keys; "addresses" and "items" only when present. */
    [[nodiscard]] tavlo::Json toMap() const;

    /** The status of the order: the "status" of its first item ("" without items). */
    [[nodiscard]] QString status() const;
    /** The day of "createdAt" (its first ten characters); invalid when absent or malformed. */
    [[nodiscard]] QDate day() const;
    /** The sum of the items' amounts. */
    [[nodiscard]] double total() const;
    /** Sets the status of every item. */
    void setStatus(const QString &status);

    friend bool operator==(const OnlineOrder &, const OnlineOrder &) = default;
};

/**
 * The orders of an answer (a JSON array of orders); nothing, with the reason
 * in `error`, when it is no array or an order does not decode.
 */
[[nodiscard]] std::optional<QList<OnlineOrder>> onlineOrdersFromList(const tavlo::Json &json,
                                                                     QString *error = nullptr);
