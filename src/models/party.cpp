/*
 * Decodes party records from JSON and encodes both full records and the shorter input form.
 * Reading and writing are not mirror images: some keys are only checked on the way in, and others
 * are only written on the way out.
 */
#include "party.h"

#include "fieldreader.h"

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

namespace {

/** Absent → 0; else the text form read as a number (a numeric text is accepted). */
double numberFromTextForm(FieldReader &r, const char *key)
{
    if (r.isAbsent(key))
        return 0;
    return r.requiredNumberFromText(key);
}

} // namespace

std::optional<Party> Party::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Party");
    Party p;
    p.name = r.textOrNull("name");
    p.phoneNumber = r.textForm("phoneNumber");
    p._id = r.textOrNull("_id");
    p.type = r.textOrNull("type");
    // Read as required, unlike an order's date, which falls back to the current time.
    p.createdAt = r.requiredDateTime("createdAt");
    // These two amounts are checked for kind but not kept.
    r.checkNumberIfPresent("totalCreditAmount");
    r.checkNumberIfPresent("totalSettleAmount");
    p.balance = numberFromTextForm(r, "balance");
    p.total = numberFromTextForm(r, "total");
    p.address = r.textOrNull("address");
    p._v = r.textForm("__v");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return p;
}

Json Party::toMap() const
{
    Json map = Json::object();
    map["name"] = jsonText(name);
    map["phoneNumber"] = jsonText(phoneNumber);
    map["_id"] = jsonText(_id);
    map["type"] = jsonText(type);
    // An unset date and an invalid one both go out as null.
    map["createdAt"] =
        createdAt && createdAt->isValid() ? jsonText(createdAt->toIso8601()) : Json(nullptr);
    // fromMap does not read this key, so it is lost when a party is encoded and decoded again.
    map["modeOfPayment"] = jsonText(modeOfPayment);
    // Carries the same value as "total"; fromMap reads back only "total".
    map["amount"] = tavlo::jsonNumber(total);
    map["total"] = tavlo::jsonNumber(total);
    map["address"] = jsonText(address);
    map["balance"] = tavlo::jsonNumber(balance);
    map["__v"] = jsonText(_v);
    return map;
}

Json PartyInput::toMap() const
{
    Json map = Json::object();
    map["name"] = jsonText(name);
    map["id"] = jsonText(id);
    map["type"] = jsonText(type);
    map["phoneNumber"] = jsonText(phoneNumber);
    map["address"] = jsonText(address);
    return map;
}
