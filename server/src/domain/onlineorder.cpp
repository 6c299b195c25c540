/*
 * Checks an incoming online order and writes a stored one as JSON. Parsing goes through the
 * consumer, the address and then the lines, and throws BadRequest with the field's path at the
 * first value it refuses. The address is rebuilt key by key into ordered JSON and takes no unknown
 * keys, while the lines become structs with a product id and a quantity. On the way out the stored
 * address text is parsed again, and the creation time is written as local time with its zone
 * offset.
 */
#include "domain/onlineorder.h"

#include "core/localtime.h"
#include "http/limits.h"

#include <cmath>
#include <cstdio>

namespace tavlo {
namespace {

// Must match the optional keys that parseAddress() copies: a key listed only here would be
// accepted and then dropped, and one copied but not listed would be refused.
const char *const kOptionalAddressTexts[] = {"state",    "city",     "pinCode",  "additionalInfo",
                                             "landmark", "latitude", "longitude"};

// Callers pass a JSON null for a missing required member, which fails the type test and so reads
// as "is required". Text made only of blanks is refused when required and kept as it is when
// optional. Nothing is trimmed.
std::string checkedText(const nlohmann::json &value, const std::string &field, bool required)
{
    if (!value.is_string())
        throw BadRequest(field + (required ? " is required as a text" : " must be a text"));
    std::string text = value.get<std::string>();
    if (text.size() > kMaxTextLength)
        throw BadRequest(field + " is too long");
    if (required && text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw BadRequest(field + " is required");
    return text;
}

nlohmann::ordered_json parseAddress(const nlohmann::json &body)
{
    const auto it = body.find("addresses");
    if (it == body.end() || !it->is_object())
        throw BadRequest("addresses is required as an object");
    const nlohmann::json &a = *it;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto name = a.find("name");
    out["name"] = checkedText(name == a.end() ? nlohmann::json() : *name, "addresses.name", true);
    // The optional keys are copied in several small loops because insertion order is output order:
    // this puts state and city between the name and the phone number. A null counts as absent and
    // leaves no key behind.
    for (const char *key : {"state", "city"})
        if (const auto v = a.find(key); v != a.end() && !v->is_null())
            out[key] = checkedText(*v, std::string("addresses.") + key, false);
    const auto phone = a.find("phoneNumber");
    // The number must be a JSON integer of at most 15 digits; a text or a value such as 98.0 is
    // refused. The type test comes first, so the conversions after it see only integers.
    if (phone == a.end() || !phone->is_number_integer() || phone->get<std::int64_t>() <= 0 ||
        phone->get<std::int64_t>() > 999999999999999)
        throw BadRequest("addresses.phoneNumber is required as a whole number");
    out["phoneNumber"] = phone->get<std::int64_t>();
    const auto street = a.find("streetAddress");
    for (const char *key : {"pinCode"})
        if (const auto v = a.find(key); v != a.end() && !v->is_null())
            out[key] = checkedText(*v, std::string("addresses.") + key, false);
    out["streetAddress"] = checkedText(street == a.end() ? nlohmann::json() : *street,
                                       "addresses.streetAddress", true);
    for (const char *key : {"additionalInfo", "landmark", "latitude", "longitude"})
        if (const auto v = a.find(key); v != a.end() && !v->is_null())
            out[key] = checkedText(*v, std::string("addresses.") + key, false);
    // Unknown keys are looked for last, so a missing or malformed known field is reported before a
    // stray one. A stray key is refused even when its value is null.
    for (const auto &[key, value] : a.items()) {
        bool known = key == "name" || key == "phoneNumber" || key == "streetAddress";
        for (const char *optional : kOptionalAddressTexts)
            known = known || key == optional;
        if (!known)
            throw BadRequest("addresses." + key + " is not a field of an address");
    }
    return out;
}

} // namespace

IntakeOrder parseIntakeOrder(const nlohmann::json &body)
{
    IntakeOrder order;
    if (const auto c = body.find("consumer"); c != body.end() && !c->is_null())
        order.consumer = checkedText(*c, "consumer", false);
    order.address = parseAddress(body);
    const auto items = body.find("items");
    // An empty list is refused as well, so a parsed order has at least one line.
    if (items == body.end() || !items->is_array() || items->empty())
        throw BadRequest("items is required as a list of at least one product");
    if (items->size() > kMaxIntakeLines)
        throw BadRequest("items has more than " + std::to_string(kMaxIntakeLines) + " lines");
    for (std::size_t i = 0; i < items->size(); ++i) {
        const std::string field = "items[" + std::to_string(i) + "]";
        const nlohmann::json &line = (*items)[i];
        if (!line.is_object())
            throw BadRequest(field + " must be an object");
        IntakeLine parsed;
        const auto id = line.find("productId");
        parsed.productId =
            checkedText(id == line.end() ? nlohmann::json() : *id, field + ".productId", true);
        const auto quantity = line.find("quantity");
        // 2.0 is refused although it is whole, because JSON numbers with a fraction part are read
        // as floating point.
        if (quantity == line.end() || !quantity->is_number_integer() ||
            quantity->get<std::int64_t>() < 1 || quantity->get<std::int64_t>() > kMaxIntakeQuantity)
            throw BadRequest(field + ".quantity must be a whole number from 1 to " +
                             std::to_string(kMaxIntakeQuantity));
        parsed.quantity = quantity->get<std::int64_t>();
        order.lines.push_back(std::move(parsed));
    }
    return order;
}

// Writes an instant as the shop's wall time plus its offset from UTC at that instant, so zones
// whose offset changes during the year come out right.
std::string localTimeWithOffset(std::int64_t ms, const LocalTime &clock)
{
    const std::int64_t micros = ms * 1000;
    std::string local = clock.format(micros);
    // The same wall time read as UTC, less the instant: the zone's offset then.
    const auto asUtc = clock.parse(local + "Z");
    const std::int64_t offsetMinutes = asUtc ? (*asUtc - micros) / 60000000 : 0;
    // 23 characters reach exactly to the milliseconds, as in "1970-01-01T05:30:00.000". The cut
    // comes after the offset is worked out from the full text.
    if (local.size() > 23)
        local.resize(23); // milliseconds are enough here
    // The sign is printed on its own, so the parts must be positive: -210 gives 3 and 30, hence
    // "-03:30", where % on the negative value would put a second minus in the minutes.
    const std::int64_t magnitude = std::llabs(offsetMinutes);
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                  static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
    return local + zone;
}

nlohmann::ordered_json onlineOrderJson(const OnlineOrder &order, const std::string &shopName,
                                       const LocalTime &clock)
{
    nlohmann::ordered_json j;
    // With exceptions turned off, bad JSON gives a discarded value instead of a throw. It is
    // replaced by an empty object, so one unreadable address does not keep the order from being
    // shown.
    j["addresses"] = nlohmann::ordered_json::parse(order.address, nullptr, false);
    if (j["addresses"].is_discarded())
        j["addresses"] = nlohmann::ordered_json::object();
    j["_id"] = order.id;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const OnlineOrderItem &item : order.items) {
        nlohmann::ordered_json i;
        i["productId"] = item.productId;
        i["productName"] = item.productName;
        // A whole price goes out as an integer, so 120.0 is written as 120 and 99.5 stays as it
        // is.
        if (item.productPrice == std::trunc(item.productPrice))
            i["productPrice"] = static_cast<std::int64_t>(item.productPrice);
        else
            i["productPrice"] = item.productPrice;
        // A product without a picture gets an empty text, so the key is there for each item; a
        // missing consumer, by contrast, leaves its key out.
        i["productImage"] = item.productImage ? nlohmann::ordered_json(*item.productImage)
                                              : nlohmann::ordered_json("");
        i["quantity"] = item.quantity;
        i["status"] = item.status;
        // The seller is the order's own shop, so these two values are the same on all its items.
        i["sellerId"] = order.shopId;
        i["sellerName"] = shopName;
        i["_id"] = item.id;
        items.push_back(std::move(i));
    }
    j["items"] = std::move(items);
    if (order.consumer)
        j["consumer"] = *order.consumer;
    j["createdAt"] = localTimeWithOffset(order.createdAt, clock);
    j["__v"] = order.version;
    return j;
}

} // namespace tavlo
