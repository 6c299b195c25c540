#pragma once

#include <nlohmann/json.hpp>

#include "domain/errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

class LocalTime;

/** The statuses an online order's items go through, as stored and sent. */
namespace onlinestatus {
inline constexpr const char *kPending = "pending";
inline constexpr const char *kConfirmed = "confirmed";
inline constexpr const char *kRejected = "rejected";
} // namespace onlinestatus

/** One ordered product, priced from the shop's inventory when the order came in. */
struct OnlineOrderItem
{
    std::string id;
    std::string productId;
    std::string productName;
    double productPrice = 0; // rupees per unit
    std::optional<std::string> productImage;
    std::int64_t quantity = 0;
    std::string status = onlinestatus::kPending;
};

/** An order a consumer placed online with a shop. */
struct OnlineOrder
{
    std::string id;
    std::string shopId;
    std::optional<std::string> consumer;
    /** The delivery address as a JSON object text (checked when the order came in). */
    std::string address = "{}";
    std::vector<OnlineOrderItem> items;
    std::int64_t createdAt = 0; // ms since the epoch
    std::int64_t version = 0;
};

/** One line of an incoming order: which product, how many. */
struct IntakeLine
{
    std::string productId;
    std::int64_t quantity = 0;
};

/** What a consumer's order says before the shop's inventory prices it. */
struct IntakeOrder
{
    std::optional<std::string> consumer;
    nlohmann::ordered_json address;
    std::vector<IntakeLine> lines;
};

/** The most lines one order may have, and the most units of one line. */
inline constexpr std::size_t kMaxIntakeLines = 100;
inline constexpr std::int64_t kMaxIntakeQuantity = 10000;

/**
 * Reads an incoming order:
 * {"consumer": text (optional), "addresses": {"name", "phoneNumber", "streetAddress", ...},
 *  "items": [{"productId": text, "quantity": whole number}, ...]}.
 * The address needs a name, a phone number (whole number) and a street
 * address; its other keys are optional texts ("state", "city", "pinCode",
 * "additionalInfo", "landmark", "latitude", "longitude"); unknown keys are
 * refused. Anything else is a BadRequest naming the field ("items[1].quantity").
 */
[[nodiscard]] IntakeOrder parseIntakeOrder(const nlohmann::json &body);

/**
 * The order as the client decodes it; "createdAt" is the shops' local time
 * with its offset ("2024-03-05T22:10:00.000+05:30"), so that its first ten
 * characters are the shop's day.
 */
[[nodiscard]] nlohmann::ordered_json
onlineOrderJson(const OnlineOrder &order, const std::string &shopName, const LocalTime &clock);

/** An instant in the shops' zone with its offset: "2024-03-05T22:10:00.000+05:30". */
[[nodiscard]] std::string localTimeWithOffset(std::int64_t ms, const LocalTime &clock);

} // namespace tavlo
