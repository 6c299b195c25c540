#pragma once

#include <nlohmann/json.hpp>

#include "domain/errors.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

class LocalTime;

/** What the expense form sets. */
struct ExpenseFields
{
    std::optional<std::string> header;
    double amount = 0;
    std::optional<std::string> description;
    std::optional<std::string> modeOfPayment;
};

/** A stored expense. */
struct Expense
{
    std::string id;
    std::string shopId;
    ExpenseFields fields;
    std::int64_t spentAtUs = 0; // when it was spent: microseconds since the epoch
    std::int64_t createdAt = 0; // ms since the epoch
    std::int64_t updatedAt = 0;
};

/** A create or update body: the fields, and the date when one was sent. */
struct ExpenseForm
{
    ExpenseFields fields;
    std::optional<std::int64_t> spentAtUs;
};

/**
 * Reads the expense form. "amount" arrives as the typed text (or a number)
 * and must be a plain non-negative decimal; "date" is an ISO-8601 date-time,
 * read in the shops' zone when it has none; texts may be null. The text
 * "null" counts as absent. Anything else is a BadRequest.
 */
[[nodiscard]] ExpenseForm parseExpenseForm(const nlohmann::json &body, const LocalTime &clock);

/**
 * The expense as the client decodes it. "date" is written in the shops' zone
 * without a designator, as the client sends it, so that an edit sends back
 * the very same date; "createdAt" and "updatedAt" are UTC.
 */
[[nodiscard]] nlohmann::ordered_json expenseJson(const Expense &e, const LocalTime &clock);

} // namespace tavlo
