/*
 * Reads expenses from JSON, both as a stored entry and as the input of an edit form, and writes
 * the form input back to JSON. Both readers pull their fields through a FieldReader and look at
 * its failure state once at the end, so a bad field yields no object and one error text. Expense
 * needs a date; the form input may lack one.
 */
#include "expense.h"

#include "fieldreader.h"

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

namespace {

/** "date" when it is there, else "createdAt": entries stored without a date are dated by creation. */
const char *dateKey(const FieldReader &r)
{
    return r.isAbsent("date") ? "createdAt" : "date";
}

/** The text form of a member, or nothing when it is absent. */
std::optional<QString> textFormOrNull(FieldReader &r, const char *key)
{
    if (r.isAbsent(key))
        return std::nullopt;
    return r.textForm(key);
}

} // namespace

std::optional<Expense> Expense::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Expense");
    Expense e;
    e.header = r.textOrNull("header");
    // Checked separately because the read below is given 0 as its fallback, and a missing amount
    // must not pass for zero.
    if (r.isAbsent("amount"))
        r.fail(QStringLiteral("\"amount\" is required"));
    e.amount = r.numberOrNumericText("amount", 0);
    e.description = r.textOrNull("description");
    e.modeOfPayment = r.textOrNull("modeOfPayment");
    const auto id = r.textOrNull("_id");
    // Reported only when nothing failed before, so an earlier field's error is not followed by
    // this one.
    if (!id && !r.failed())
        r.fail(QStringLiteral("\"_id\" is required"));
    e._id = id.value_or(QString());
    // With neither date present the key is "createdAt", and the required read is made on that.
    e.date = r.requiredDateTime(dateKey(r));
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return e;
}

Json ExpenseFormInput::toMap() const
{
    Json map = Json::object();
    map["header"] = jsonText(header);
    map["description"] = jsonText(description);
    map["modeOfPayment"] = jsonText(modeOfPayment);
    map["amount"] = jsonText(amount);
    // The id goes out as "id", whereas fromMap reads it from "_id".
    map["id"] = jsonText(id);
    // A missing or invalid date becomes null; a valid one is converted to local time before it is
    // written.
    map["date"] = date && date->isValid() ? jsonText(date->toLocal().toIso8601()) : Json(nullptr);
    return map;
}

std::optional<ExpenseFormInput> ExpenseFormInput::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Expense");
    ExpenseFormInput input;
    // The header is not optional in the form, so a missing one becomes an empty text.
    input.header = textFormOrNull(r, "header").value_or(QString());
    input.description = textFormOrNull(r, "description");
    input.modeOfPayment = textFormOrNull(r, "modeOfPayment");
    input.amount = textFormOrNull(r, "amount");
    input.id = textFormOrNull(r, "_id");
    if (!input.id)
        r.fail(QStringLiteral("\"_id\" is required"));
    const char *key = dateKey(r);
    // Only a wholly missing date is tolerated; once a key is present, its value has to be a
    // readable date.
    if (!r.isAbsent(key))
        input.date = r.requiredDateTime(key);
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return input;
}
