#pragma once

#include "domain/errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/** The most lines one request adds to a kitchen order ticket. */
inline constexpr std::size_t kMaxKotLines = 500;

/** One line of a kitchen order ticket's log: a change of quantity, or a print marker ("Printed", 0). */
struct KotLine
{
    std::string name;
    double quantity = 0;
    /** The app's own date-time text of the moment the line was made; kept as sent. */
    std::string createdAt;
};

/** A ticket: its key (the pending bill's kotId) and its log, oldest first. */
struct Kot
{
    std::string id;
    std::string shopId;
    std::string kotId;
    std::vector<KotLine> lines;
    std::int64_t createdAt = 0; // ms since the epoch
};

/**
 * A kotId: a text of 1 to 64 characters (the app makes date-time texts such
 * as "2024-03-05 14:07:09.123"); a BadRequest naming `field` otherwise.
 */
[[nodiscard]] std::string checkKotId(const nlohmann::json *value, const char *field);

/**
 * The lines under "item": a list (possibly empty) of {"name": text,
 * "quantity": finite number, "createdAt": text}; a BadRequest naming the
 * field otherwise.
 */
[[nodiscard]] std::vector<KotLine> parseKotLines(const nlohmann::json &body);

/** {"_id", "kotId", "item": [{"name", "quantity", "createdAt"}...], "dateTime"} */
[[nodiscard]] nlohmann::ordered_json kotJson(const Kot &kot);

/**
 * A pending bill as the app sends it (the copy form of an order): "kotId"
 * (required), "orderItems" (lines with the whole product), "modeOfPayment",
 * "party", the receiver texts, "tableNo". The record keeps the known keys
 * only, in this order.
 */
struct BillForm
{
    std::string kotId;
    nlohmann::ordered_json fields; // "id" .. "tableNo", as stored
};

[[nodiscard]] BillForm parseBillForm(const nlohmann::json &body);

/** A stored pending bill. */
struct PendingBill
{
    std::string id;
    std::string shopId;
    std::string kotId;
    std::string fields; // JSON text of BillForm::fields
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
};

/** The bill as the app decodes it: its fields with "_id", "createdAt", "updatedAt", "__v". */
[[nodiscard]] nlohmann::ordered_json billJson(const PendingBill &bill);

} // namespace tavlo
