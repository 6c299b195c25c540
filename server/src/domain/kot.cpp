/*
 * Reads kitchen tickets and pending bills from request bodies and writes the stored ones back as
 * JSON. Both parsers check a list's size before walking it and throw on the first bad value, with
 * the line's index in the field name, so no partly read result gets out. Ticket lines become plain
 * structs, whereas a bill is rebuilt as ordered JSON that holds only the known top-level keys.
 * That JSON is later kept as text, which billJson() parses and wraps with the record's id, stamps
 * and version.
 */
#include "domain/kot.h"

#include "core/textnum.h"
#include "domain/fields.h"
#include "domain/order.h"

#include <cmath>

namespace tavlo {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
using fields::bad;
using fields::member;

namespace {

constexpr std::size_t kMaxKotIdLength = 64;
constexpr std::size_t kMaxNameLength = 200;

std::string itemField(std::size_t i, const char *key)
{
    return "item[" + std::to_string(i) + "]." + key;
}

} // namespace

// A missing, non-text or empty value gets the same "is required" message. The length limit counts
// bytes.
std::string checkKotId(const json *v, const char *field)
{
    if (!v || !v->is_string() || v->get_ref<const std::string &>().empty())
        bad(field, "is required");
    if (v->get_ref<const std::string &>().size() > kMaxKotIdLength)
        bad(field, "is too long");
    return v->get<std::string>();
}

std::vector<KotLine> parseKotLines(const json &body)
{
    const json *items = member(body, "item");
    if (!items || !items->is_array())
        bad("item", "must be a list of lines");
    if (items->size() > kMaxKotLines)
        bad("item", "holds more than " + std::to_string(kMaxKotLines) + " lines");
    std::vector<KotLine> lines;
    // The size limit above has to come first, since it bounds what is reserved here.
    lines.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i) {
        const json &v = (*items)[i];
        if (!v.is_object())
            bad("item[" + std::to_string(i) + "]", "must be an object");
        KotLine line;
        const json *name = member(v, "name");
        if (!name || !name->is_string() || name->get_ref<const std::string &>().empty())
            bad(itemField(i, "name"), "is required");
        if (name->get_ref<const std::string &>().size() > kMaxNameLength)
            bad(itemField(i, "name"), "is too long");
        line.name = name->get<std::string>();
        const json *quantity = member(v, "quantity");
        // The limit applies to the absolute value, so negative quantities pass: a log line may
        // record -2 for items taken off.
        if (!quantity || !quantity->is_number() || !std::isfinite(quantity->get<double>()) ||
            std::fabs(quantity->get<double>()) > kMaxAmount)
            bad(itemField(i, "quantity"), "must be a number");
        line.quantity = quantity->get<double>();
        const json *created = member(v, "createdAt");
        if (!created || !created->is_string() || created->get_ref<const std::string &>().empty())
            bad(itemField(i, "createdAt"), "is required");
        // Only the type and length of the date text are checked; it is never parsed, so it returns
        // to the app exactly as sent.
        if (created->get_ref<const std::string &>().size() > 64)
            bad(itemField(i, "createdAt"), "is too long");
        line.createdAt = created->get<std::string>();
        lines.push_back(std::move(line));
    }
    return lines;
}

ojson kotJson(const Kot &kot)
{
    ojson items = ojson::array();
    for (const KotLine &l : kot.lines)
        items.push_back(
            ojson{{"name", l.name}, {"quantity", l.quantity}, {"createdAt", l.createdAt}});
    return ojson{{"_id", kot.id},
                 {"kotId", kot.kotId},
                 {"item", std::move(items)},
                 {"dateTime", isoTimeUtc(kot.createdAt)}};
}

// ordered_json keeps keys in the order they are inserted, so the order of the assignments here is
// the order in the stored record. Moving one changes the stored text.
BillForm parseBillForm(const json &body)
{
    BillForm bill;
    bill.kotId = checkKotId(member(body, "kotId"), "kotId");
    ojson &f = bill.fields;
    f["id"] = fields::optionalText(member(body, "id"), "id", kMaxKotIdLength);
    // The key is held twice, as a member of its own and inside the JSON, and both copies come from
    // the same checked value.
    f["kotId"] = bill.kotId;

    const json *items = member(body, "orderItems");
    if (!items || !items->is_array())
        bad("orderItems", "must be a list of lines");
    if (items->size() > kMaxOrderLines)
        bad("orderItems", "holds more than " + std::to_string(kMaxOrderLines) + " lines");
    ojson lines = ojson::array();
    for (std::size_t i = 0; i < items->size(); ++i) {
        const json &v = (*items)[i];
        const std::string at = "orderItems[" + std::to_string(i) + "]";
        if (!v.is_object())
            bad(at, "must be an object");
        ojson line;
        // The returned number is dropped: the call is there for its check, and the value is stored
        // as sent, so a price of "12.50" stays a text. The check must come before `v["price"]`,
        // because reading a missing key of a const object is undefined.
        fields::amount(member(v, "price"), at + ".price", true);
        line["price"] = v["price"];
        fields::amount(member(v, "quantity"), at + ".quantity", false);
        line["quantity"] = v["quantity"];
        // The whole product as the app holds it, given back as it came.
        const json *product = member(v, "product");
        // member() must confirm "_id" before the const [] reads it; the short circuit of ||
        // ensures that order.
        if (!product || !product->is_object() || !member(*product, "_id") ||
            !(*product)["_id"].is_string())
            bad(at + ".product", "must be a product with its \"_id\"");
        line["product"] = *product;
        // These keys are written on each line even when the app left them out; an absent one is
        // stored as null.
        for (const char *key : {"saleCGST", "saleSGST", "baseSellingPrice", "saleIGST",
                                "discountAmt", "originalbaseSellingPrice"})
            line[key] = fields::numberText(member(v, key), at + "." + key);
        lines.push_back(std::move(line));
    }
    f["orderItems"] = std::move(lines);

    const json *payments = member(body, "modeOfPayment");
    // An absent or null list is stored as an empty one. In a list that was sent each payment must
    // be an object, and its members are kept as they came.
    if (payments && !payments->is_null()) {
        if (!payments->is_array() || payments->size() > kMaxPayments)
            bad("modeOfPayment", "must be a list of payments");
        for (const json &p : *payments)
            if (!p.is_object())
                bad("modeOfPayment", "must be a list of payments");
        f["modeOfPayment"] = *payments;
    } else {
        f["modeOfPayment"] = ojson::array();
    }
    f["party"] = fields::optionalText(member(body, "party"), "party", kMaxKotIdLength);
    for (const char *key : {"reciverName", "businessName", "businessAddress", "gst"})
        f[key] = fields::optionalText(member(body, key), key, 1024);
    f["tableNo"] = fields::optionalText(member(body, "tableNo"), "tableNo", 64);
    return bill;
}

ojson billJson(const PendingBill &bill)
{
    ojson j;
    j["_id"] = bill.id;
    // The parsed value needs a name of its own: items() refers to it, so a temporary in the loop
    // header could be gone before the first pass. Text that is not valid JSON makes parse() throw.
    const ojson stored = ojson::parse(bill.fields);
    for (const auto &[key, value] : stored.items())
        j[key] = value;
    // Set after the copied fields, so the record's own stamps and version win over any stored key
    // of the same name.
    j["createdAt"] = isoTimeUtc(bill.createdAt);
    j["updatedAt"] = isoTimeUtc(bill.updatedAt);
    j["__v"] = bill.version;
    return j;
}

} // namespace tavlo
