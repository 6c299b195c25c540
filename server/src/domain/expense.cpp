/*
 * Turns an expense body into checked fields, and a stored expense back into JSON. Parsing requires
 * an object, reads its members through small helpers that treat a missing member and a JSON null
 * alike, and throws BadRequest at the first value it refuses, so a form that is returned has
 * passed the checks. Both directions use the caller's clock for the spending date, while the
 * creation and update stamps are written in UTC.
 */
#include "domain/expense.h"

#include "core/localtime.h"
#include "core/textnum.h"

#include <cmath>

namespace tavlo {
namespace {

using nlohmann::json;

constexpr double kMaxAmount = 1e12;
constexpr std::size_t kMaxTextLength = 1000;

// Folds a missing key and a null into nullptr. The pointer reaches into `body`, so it must not
// outlive it.
const json *field(const json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<std::string> optionalText(const json &body, const char *key, const char *label)
{
    const json *v = field(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw BadRequest(std::string(label) + " must be a text");
    auto text = v->get<std::string>();
    // The word null sent as text is dropped, but an empty text is kept as a present, empty value.
    if (text == "null")
        return std::nullopt;
    // size() counts bytes, so text outside ASCII reaches the limit with fewer characters.
    if (text.size() > kMaxTextLength)
        throw BadRequest(std::string(label) + " is too long");
    return text;
}

double amount(const json &body)
{
    const json *v = field(body, "amount");
    double value = 0;
    if (!v) {
        throw BadRequest("Amount is required");
    } else if (v->is_number()) {
        value = v->get<double>();
    } else if (v->is_string()) {
        const auto text = v->get<std::string>();
        // For "" and for spaces or tabs alone the search gives npos, so blank text gets the same
        // message as a missing amount.
        if (text.find_first_not_of(" \t") == std::string::npos)
            throw BadRequest("Amount is required");
        auto parsed = parseDecimalText(text);
        if (!parsed)
            throw BadRequest("Amount is not a number: \"" + text.substr(0, 40) + "\"");
        value = *parsed;
    } else {
        throw BadRequest("Amount must be a number");
    }
    // NaN compares false with everything, so `value < 0` alone would let it through.
    if (!std::isfinite(value) || value < 0)
        throw BadRequest("Amount cannot be negative");
    if (value > kMaxAmount)
        throw BadRequest("Amount is too large");
    return value;
}

} // namespace

ExpenseForm parseExpenseForm(const json &body, const LocalTime &clock)
{
    if (!body.is_object())
        throw BadRequest("The body must be a JSON object");
    ExpenseForm form;
    form.fields.header = optionalText(body, "header", "Header");
    form.fields.amount = amount(body);
    form.fields.description = optionalText(body, "description", "Description");
    form.fields.modeOfPayment = optionalText(body, "modeOfPayment", "Mode of payment");
    // Without a date spentAtUs stays empty, which lets the caller tell "not sent" from a date that
    // was sent.
    if (const json *date = field(body, "date")) {
        if (!date->is_string())
            throw BadRequest("Date must be an ISO-8601 date-time text");
        form.spentAtUs = clock.parse(date->get<std::string>());
        if (!form.spentAtUs)
            throw BadRequest("Date must be an ISO-8601 date-time");
    }
    return form;
}

nlohmann::ordered_json expenseJson(const Expense &e, const LocalTime &clock)
{
    nlohmann::ordered_json j;
    j["_id"] = e.id;
    j["user"] = e.shopId;
    if (e.fields.header)
        j["header"] = *e.fields.header;
    // A whole amount is written as an integer, as it was most likely typed ("250", not "250.0").
    const double whole = std::trunc(e.fields.amount);
    // 250.0 goes out as 250, while 99.5 stays a double. Below 9e15 whole doubles are exact and the
    // cast fits in 64 bits.
    if (whole == e.fields.amount && std::fabs(whole) < 9e15)
        j["amount"] = static_cast<std::int64_t>(whole);
    else
        j["amount"] = e.fields.amount;
    if (e.fields.description)
        j["description"] = *e.fields.description;
    if (e.fields.modeOfPayment)
        j["modeOfPayment"] = *e.fields.modeOfPayment;
    j["date"] = clock.format(e.spentAtUs);
    j["createdAt"] = isoTimeUtc(e.createdAt);
    j["updatedAt"] = isoTimeUtc(e.updatedAt);
    j["__v"] = 0;
    return j;
}

} // namespace tavlo
