#pragma once

#include "domain/errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

class LocalTime;

/** The kinds of order a shop saves. Sales returns are numbered by a time stamp, not a serial. */
enum class OrderKind { Sale, Purchase, Estimate, SalesReturn };

/** The stored text of a kind: "sale", "purchase", "estimate", "return". */
[[nodiscard]] const char *orderKindText(OrderKind kind);
/** The key under which a save answer carries the record: "salesOrder", "purchaseOrder", ... */
[[nodiscard]] const char *recordKey(OrderKind kind);
/** Whether orders of this kind carry a serial number unique per shop (all but sales returns). */
[[nodiscard]] bool isNumbered(OrderKind kind);

/** The most lines one order or pending bill may hold. */
inline constexpr std::size_t kMaxOrderLines = 500;
/** The most payment entries of one order. */
inline constexpr std::size_t kMaxPayments = 10;
/** The longest payment "_id" text accepted. */
inline constexpr std::size_t kMaxPaymentIdLength = 64;
/** The largest price, quantity or payment amount accepted, in rupees or units. */
inline constexpr double kMaxAmount = 1e9;
/** The largest invoice or estimate number. */
inline constexpr std::int64_t kMaxOrderNumber = 999'999'999'999'999;

/** One line of an order as sent, checked: the product it names and its wire form. */
struct OrderLine
{
    std::string productId;
    double price = 0;
    double quantity = 0;
    /** The line as stored, keys in the order of the app's line form; "product" is the id until the product's copy replaces it. */
    nlohmann::ordered_json json;
};

/**
 * A checked order body. Which members are filled depends on the kind and on
 * the request (a conversion of an estimate carries payments, party and
 * number only).
 */
struct OrderForm
{
    OrderKind kind = OrderKind::Sale;
    std::vector<OrderLine> lines;
    /** The payment entries as sent ({"mode", "amount"} and the "_id" of one the app already holds). */
    nlohmann::ordered_json payments = nlohmann::ordered_json::array();
    std::optional<std::string> partyId;
    /** The open bill a sale came from; "" or nothing for none. */
    std::optional<std::string> kotId;
    /** The invoice or estimate number as sent ("42"; a time stamp for a return). */
    std::string numberText;
    /** The serial of numbered kinds (numberText read as a whole number). */
    std::int64_t number = 0;
    /** "reciverName", "businessName", "businessAddress", "gst": text or null. */
    nlohmann::ordered_json receiver = nlohmann::ordered_json::object();
    /** A sales return's own time (its "createdAt", a time of the shop's zone), ms since the epoch. */
    std::optional<std::int64_t> returnedAt;
    /** A sales return's "total" as sent. */
    std::optional<double> declaredTotal;
};

/**
 * Reads the bodies of the order saves. Every value is checked: quantities,
 * prices and payment amounts finite and not negative (an amount may come as
 * a decimal text such as "0"), line and tax texts of bounded length, at
 * least one and at most kMaxOrderLines lines, a number that is a whole
 * number above 0. A fault is a BadRequest whose message names the field
 * ("orderItems[2].quantity").
 */
[[nodiscard]] OrderForm parseSaleForm(const nlohmann::json &body);
[[nodiscard]] OrderForm parsePurchaseForm(const nlohmann::json &body);
[[nodiscard]] OrderForm parseEstimateForm(const nlohmann::json &body);
/** The conversion of an estimate into a sale: "modeOfPayment", "invoiceNum", "party". */
[[nodiscard]] OrderForm parseConversionForm(const nlohmann::json &body);
/**
 * A sales return; its "createdAt" is read in the shop's zone and its "user"
 * must be the signed-in shop.
 */
[[nodiscard]] OrderForm parseSalesReturnForm(const nlohmann::json &body, const LocalTime &clock,
                                             const std::string &shopId);

/**
 * Gives every payment entry without an "_id" a new one, so that each
 * payment of a shop is told apart from every other, also when two are alike.
 */
void givePaymentIds(nlohmann::ordered_json &payments, std::int64_t nowMs);

/** The sum of quantity x price over the lines, in paise. */
[[nodiscard]] std::int64_t linesTotalPaise(const std::vector<OrderLine> &lines);
/** The credit part of the payments: the sum of the amounts with mode "Credit", in paise. */
[[nodiscard]] std::int64_t creditPaise(const nlohmann::ordered_json &payments);

/** A stored order with the record the app reads. */
struct StoredOrder
{
    std::string id;
    std::string shopId;
    OrderKind kind = OrderKind::Sale;
    /** The serial of numbered kinds. */
    std::optional<std::int64_t> number;
    std::string numberText;
    std::optional<std::string> partyId;
    std::optional<std::string> kotId;
    std::int64_t totalPaise = 0;
    std::int64_t creditPaise = 0;
    std::int64_t createdAt = 0; // ms since the epoch
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
    /** An estimate converted into a sale: that sale's id. */
    std::optional<std::string> convertedTo;
    /** The record as JSON text (see orderRecord). */
    std::string record;
};

/**
 * Builds the stored order of `form` and its record: "_id", "kotId" (sales),
 * "orderItems" (the lines as stored, each with its product's copy),
 * "modeOfPayment", "party", "invoiceNum" or "estimateNum", the receiver
 * texts, "total", "user", "createdAt", "updatedAt", "__v" and, for a sale
 * made from an estimate, "estimate".
 */
[[nodiscard]] StoredOrder makeOrder(const OrderForm &form, const std::string &id,
                                    const std::string &shopId, std::int64_t createdAt,
                                    std::int64_t updatedAt, std::int64_t version,
                                    const std::optional<std::string> &fromEstimate = std::nullopt);

/** The record of a stored order, parsed. */
[[nodiscard]] nlohmann::ordered_json orderRecord(const StoredOrder &order);

/**
 * A stored record (JSON text) as the reports send it: the top-level "party",
 * when it is an id that `party` knows, replaced by the JSON text `party`
 * gives, and the top-level "user" value by `user`. The text is read once,
 * without building a tree; keys inside lines and texts are left alone.
 */
[[nodiscard]] std::string
reportRecord(std::string_view record,
             const std::function<const std::string *(std::string_view partyId)> &party,
             std::string_view user);

/** The lines of a stored record back as a form's lines (an estimate converted into a sale). */
[[nodiscard]] std::vector<OrderLine> recordLines(const nlohmann::ordered_json &record);

} // namespace tavlo
