#pragma once

#include "models/order.h"
#include "productfixtures.h"

#include <QList>

#include <memory>

/** Stored orders as report answers carry them, for the report table's tests. */
namespace reportfixtures {

using Json = nlohmann::ordered_json;

/** A line of `quantity` × `price` of an item without GST details. */
inline Json line(double quantity, double price, const std::string &name = "Tea")
{
    return {{"price", price},
            {"quantity", quantity},
            {"product", productfixtures::item("p-" + name, name)}};
}

inline Json payment(const std::string &id, const std::string &mode, double amount)
{
    return {{"mode", mode}, {"amount", amount}, {"_id", id}};
}

/** A stored order: its lines, payments, party and creation time (UTC). */
inline Json order(Json lines, const std::string &createdAt, Json payments = Json::array(),
                  const std::string &party = "Asha", const std::string &taxFile = "monthly")
{
    Json o = {{"_id", "o-" + createdAt},
              {"orderItems", std::move(lines)},
              {"modeOfPayment", std::move(payments)},
              {"invoiceNum", "7"},
              {"user", {{"_id", "shop1"}, {"taxFile", taxFile}}},
              {"createdAt", createdAt}};
    if (!party.empty())
        o["party"] = {{"_id", "party-" + party}, {"name", party}, {"createdAt", createdAt}};
    return o;
}

/** The orders of a JSON list, decoded; a fixture that does not decode stops the test program. */
inline QList<std::shared_ptr<Order>> orders(const Json &list)
{
    QList<std::shared_ptr<Order>> decoded;
    for (const Json &entry : list) {
        QString error;
        auto o = Order::fromMap(entry, &error);
        if (!o)
            qFatal("fixture order does not decode: %s", qPrintable(error));
        decoded.append(std::make_shared<Order>(std::move(*o)));
    }
    return decoded;
}

} // namespace reportfixtures
