/*
 * Decodes online orders with their address and items, encodes them again, and answers questions
 * about status, day and total. Decoding runs from the list through each order to its nested
 * records, and a failure at a lower level makes the whole result empty, with the message passed
 * upwards. Unset fields are left out when encoding, so a null that was read does not come back as
 * a key. An order has no status of its own: it is read from the first item and written to all of
 * them.
 */
#include "onlineorder.h"

#include "fieldreader.h"

#include <cmath>

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

namespace {

/** A whole number as a JSON integer, anything else as a JSON number. */
Json jsonAmount(double value)
{
    // 250.0 is written as 250, while 99.5 stays a decimal. The bound lies below 2^53, up to which
    // a double holds whole numbers exactly, and far inside the range of qint64, so the cast loses
    // nothing.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9e15)
        return Json(static_cast<qint64>(value));
    return Json(value);
}

// Leaves the key out for an unset value, where passing the optional straight to jsonText() would
// write a null.
void putText(Json &map, const char *key, const std::optional<QString> &value)
{
    if (value)
        map[key] = jsonText(*value);
}

} // namespace

std::optional<ConsumerAddress> ConsumerAddress::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "ConsumerAddress");
    ConsumerAddress a;
    a.name = r.textOrNull("name");
    a.state = r.textOrNull("state");
    a.city = r.textOrNull("city");
    // Must be a JSON integer: a phone number sent as a text fails the whole address.
    a.phoneNumber = r.integerOrNull("phoneNumber");
    a.pinCode = r.textOrNull("pinCode");
    a.streetAddress = r.textOrNull("streetAddress");
    a.additionalInfo = r.textOrNull("additionalInfo");
    a.landmark = r.textOrNull("landmark");
    a.latitude = r.textOrNull("latitude");
    a.longitude = r.textOrNull("longitude");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return a;
}

Json ConsumerAddress::toMap() const
{
    Json map = Json::object();
    putText(map, "name", name);
    putText(map, "state", state);
    putText(map, "city", city);
    if (phoneNumber)
        map["phoneNumber"] = *phoneNumber;
    putText(map, "pinCode", pinCode);
    putText(map, "streetAddress", streetAddress);
    putText(map, "additionalInfo", additionalInfo);
    putText(map, "landmark", landmark);
    putText(map, "latitude", latitude);
    putText(map, "longitude", longitude);
    return map;
}

// Joins the parts from the street outwards and leaves out the name, phone number and coordinates.
// Unset and blank parts are skipped, so a street "12 Main Road" with only the city "Pune" reads
// "12 Main Road, Pune" without stray commas.
QString ConsumerAddress::oneLine() const
{
    QStringList parts;
    for (const auto *part : {&streetAddress, &additionalInfo, &landmark, &city, &state, &pinCode}) {
        const QString text = part->value_or(QString()).trimmed();
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<Items> Items::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Items");
    Items item;
    item.productId = r.textOrNull("productId");
    item.productName = r.textOrNull("productName");
    // Price and quantity must be JSON numbers; a numeric text such as "250" is refused.
    item.productPrice = r.numberOrNull("productPrice");
    item.productImage = r.textOrNull("productImage");
    item.quantity = r.numberOrNull("quantity");
    item.status = r.textOrNull("status");
    item.sellerId = r.textOrNull("sellerId");
    item.sellerName = r.textOrNull("sellerName");
    item._id = r.textOrNull("_id");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return item;
}

Json Items::toMap() const
{
    Json map = Json::object();
    putText(map, "productId", productId);
    putText(map, "productName", productName);
    // An unset price is left out and not written as 0, so it stays distinct from a price of zero.
    if (productPrice)
        map["productPrice"] = jsonAmount(*productPrice);
    putText(map, "productImage", productImage);
    if (quantity)
        map["quantity"] = jsonAmount(*quantity);
    putText(map, "status", status);
    putText(map, "sellerId", sellerId);
    putText(map, "sellerName", sellerName);
    putText(map, "_id", _id);
    return map;
}

std::optional<OnlineOrder> OnlineOrder::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "OnlineOrder");
    OnlineOrder order;
    // A missing or null address is allowed and stays unset. Any other value must decode, and a
    // failure is recorded under the key, so the message names both the order and the address.
    if (const Json *address = r.find("addresses"); address && !address->is_null()) {
        QString nested;
        order.addresses = ConsumerAddress::fromMap(*address, &nested);
        if (!order.addresses)
            r.failNested("addresses", nested);
    }
    order._id = r.textOrNull("_id");
    // Keeps an absent list apart from an empty one: the first leaves items unset and toMap() omits
    // the key, the second is encoded as an empty list.
    if (!r.isAbsent("items")) {
        QList<Items> items;
        r.forEachInList("items", false, [&items](const Json &element, QString *itemError) {
            auto item = Items::fromMap(element, itemError);
            if (item)
                items.append(std::move(*item));
            return item.has_value();
        });
        // May hold only the items before a failing one, but then the reader has failed and the
        // order is not returned.
        order.items = std::move(items);
    }
    order.consumer = r.textOrNull("consumer");
    // Kept as the text received, so encoding gives it back unchanged and a malformed time does not
    // fail the order. day() reads the date from it when asked.
    order.createdAt = r.textOrNull("createdAt");
    order._v = r.integerOrNull("__v");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return order;
}

Json OnlineOrder::toMap() const
{
    Json map = Json::object();
    if (addresses)
        map["addresses"] = addresses->toMap();
    putText(map, "_id", _id);
    if (items) {
        Json list = Json::array();
        for (const Items &item : *items)
            list.push_back(item.toMap());
        map["items"] = std::move(list);
    }
    putText(map, "consumer", consumer);
    putText(map, "createdAt", createdAt);
    if (_v)
        map["__v"] = *_v;
    return map;
}

// Returns an empty text when there are no items or the first one has no status. Later items are
// not consulted.
QString OnlineOrder::status() const
{
    if (!items || items->isEmpty())
        return {};
    return items->first().status.value_or(QString());
}

// Takes the date as written, without converting time zones: "2024-03-05T23:30:00Z" gives 5 March
// everywhere. An unset, short or malformed text gives an invalid QDate, which callers must check
// for.
QDate OnlineOrder::day() const
{
    if (!createdAt || createdAt->size() < 10)
        return {};
    return QDate::fromString(createdAt->left(10), Qt::ISODate);
}

// An order without items totals 0.
double OnlineOrder::total() const
{
    double sum = 0;
    if (items)
        for (const Items &item : *items)
            sum += item.amount();
    return sum;
}

// Changes this object only. With no items there is nowhere to keep the status, so status() stays
// empty afterwards.
void OnlineOrder::setStatus(const QString &newStatus)
{
    if (!items)
        return;
    for (Items &item : *items)
        item.status = newStatus;
}

// All or nothing: one order that does not decode discards those before it, and error then holds
// that order's message. An empty JSON list is a success with no orders.
std::optional<QList<OnlineOrder>> onlineOrdersFromList(const Json &json, QString *error)
{
    if (!json.is_array()) {
        tavlo::setError(error, QStringLiteral("the answer is not a list of orders"));
        return std::nullopt;
    }
    QList<OnlineOrder> orders;
    orders.reserve(static_cast<qsizetype>(json.size()));
    for (const Json &element : json) {
        auto order = OnlineOrder::fromMap(element, error);
        if (!order)
            return std::nullopt;
        orders.append(std::move(*order));
    }
    return orders;
}
