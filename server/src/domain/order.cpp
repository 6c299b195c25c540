/*
 * Turns the JSON bodies of order saves into checked forms, builds the stored order and its JSON
 * record from a form, and reads or rewrites such records later. Each form parser pulls its fields
 * through shared helpers that throw at the first fault, so a returned form has passed its checks.
 * makeOrder then works out total and credit in paise and writes the record text. Payment ids must
 * be given before makeOrder, because the record is fixed there. recordLines leads from a record
 * back to form lines, while reportRecord edits the text without parsing it into a tree.
 */
#include "domain/order.h"

#include "core/crypto.h"
#include "core/localtime.h"
#include "core/textnum.h"
#include "domain/fields.h"
#include "domain/party.h"

#include <cmath>

namespace tavlo {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

constexpr std::size_t kMaxIdLength = 64;
constexpr std::size_t kMaxNumberTextLength = 64;
constexpr std::size_t kMaxReceiverLength = 1024;

using fields::bad;
using fields::member;

// The index counts from 0, so a fault in the third line is reported as "orderItems[2].quantity".
std::string lineField(std::size_t i, const char *key)
{
    return "orderItems[" + std::to_string(i) + "]." + key;
}

/** A discount or tax value of line i, kept as sent. */
ojson numberTextOf(const json &line, const char *key, std::size_t i)
{
    return fields::numberText(member(line, key), lineField(i, key));
}

std::string productIdOf(const json &line, std::size_t i)
{
    const json *v = member(line, "product");
    if (!v || !v->is_string() || v->get_ref<const std::string &>().empty())
        bad(lineField(i, "product"), "must name a product");
    if (v->get_ref<const std::string &>().size() > kMaxIdLength)
        bad(lineField(i, "product"), "is too long");
    return v->get<std::string>();
}

enum class LineForm { Sale, Purchase, Return };

// Checks come first and the wire form is filled afterwards. The numbers go into price and quantity
// for the totals, while the JSON keeps the values as the app sent them. Keys are written in a
// different order per form, and ordered_json keeps that order in the record.
OrderLine parseLine(const json &v, std::size_t i, LineForm form)
{
    if (!v.is_object())
        bad("orderItems[" + std::to_string(i) + "]", "must be an object");
    OrderLine line;
    line.price = fields::amount(member(v, "price"), lineField(i, "price"), true);
    line.quantity = fields::amount(member(v, "quantity"), lineField(i, "quantity"), false);
    line.productId = productIdOf(v, i);
    ojson &j = line.json;
    // The pointer is not tested here: this relies on the amount check above having refused a
    // missing price. The same holds for "quantity" below.
    j["price"] = *member(v, "price");
    switch (form) {
    case LineForm::Sale:
        j["quantity"] = *member(v, "quantity");
        j["product"] = line.productId;
        for (const char *key : {"saleCGST", "saleSGST", "baseSellingPrice", "saleIGST"})
            j[key] = numberTextOf(v, key, i);
        j["discountAmt"] = numberTextOf(v, "discountAmt", i);
        j["originalbaseSellingPrice"] = numberTextOf(v, "originalbaseSellingPrice", i);
        break;
    case LineForm::Purchase:
        j["discount"] = numberTextOf(v, "discount", i);
        j["quantity"] = *member(v, "quantity");
        j["product"] = line.productId;
        break;
    case LineForm::Return: {
        j["quantity"] = *member(v, "quantity");
        j["product"] = line.productId;
        // The "_id" of a return line is optional. A missing one is stored as null, so the key is
        // there in either case.
        const json *id = member(v, "_id");
        if (id && !id->is_null() &&
            (!id->is_string() || id->get_ref<const std::string &>().size() > kMaxIdLength))
            bad(lineField(i, "_id"), "must be a text");
        j["_id"] = id ? *id : json(nullptr);
        break;
    }
    }
    return line;
}

std::vector<OrderLine> parseLines(const json &body, LineForm form)
{
    const json *items = member(body, "orderItems");
    if (!items || !items->is_array())
        bad("orderItems", "must be a list of lines");
    if (items->empty())
        bad("orderItems", "must hold at least one line");
    // The count is checked before any line is read, which bounds the work and the reservation
    // below.
    if (items->size() > kMaxOrderLines)
        bad("orderItems", "holds more than " + std::to_string(kMaxOrderLines) + " lines");
    std::vector<OrderLine> lines;
    lines.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i)
        lines.push_back(parseLine((*items)[i], i, form));
    return lines;
}

// Checks the payment list and rebuilds each entry from "mode", "amount" and "_id" alone, so other
// keys do not reach the record. An empty list passes. With returnMode an empty mode text is
// accepted too, as a return may name no mode.
ojson parsePayments(const json &body, bool returnMode)
{
    const json *list = member(body, "modeOfPayment");
    if (!list || !list->is_array())
        bad("modeOfPayment", "must be a list of payments");
    if (list->size() > kMaxPayments)
        bad("modeOfPayment", "holds more than " + std::to_string(kMaxPayments) + " payments");
    ojson out = ojson::array();
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json &p = (*list)[i];
        const std::string field = "modeOfPayment[" + std::to_string(i) + "]";
        if (!p.is_object())
            bad(field, "must be an object");
        const json *mode = member(p, "mode");
        static const char *const kModes[] = {"Cash", "Credit", "Bank Transfer", "UPI"};
        bool known = false;
        if (mode && mode->is_string()) {
            const auto &m = mode->get_ref<const std::string &>();
            for (const char *k : kModes)
                known = known || m == k;
            known = known || (returnMode && m.empty());
        }
        // An entry passes only if mode is a text, so the pointer can be followed when the entry is
        // built below.
        if (!known)
            bad(field + ".mode",
                returnMode ? "must be \"\", \"Cash\", \"Credit\", \"Bank Transfer\" or \"UPI\""
                           : "must be \"Cash\", \"Credit\", \"Bank Transfer\" or \"UPI\"");
        const json *amount = member(p, "amount");
        fields::amount(amount, field + ".amount", true);
        // The amount keeps its sent form, number or text; creditPaise reads both.
        ojson entry{{"mode", *mode}, {"amount", *amount}};
        // An id the app already holds stays; the save gives one to the others.
        if (const json *id = member(p, "_id"); id && !id->is_null()) {
            if (!id->is_string() || id->get_ref<const std::string &>().empty() ||
                id->get_ref<const std::string &>().size() > kMaxPaymentIdLength)
                bad(field + "._id", "must be a text of 1 to " +
                                        std::to_string(kMaxPaymentIdLength) + " characters");
            // Two entries with one id could not be told apart later. Comparing with every earlier
            // entry is cheap, as the list holds at most kMaxPayments. A null "_id" never gets here
            // and is left out of the entry, which lets givePaymentIds fill it.
            for (const ojson &earlier : out)
                if (earlier.contains("_id") && earlier["_id"] == *id)
                    bad(field + "._id", "is the id of an earlier payment");
            entry["_id"] = *id;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// Missing and null both give nothing, but an empty text is returned as "". Callers that treat ""
// as none have to test for it, as makeOrder does for kotId.
std::optional<std::string> optionalId(const json &body, const char *key)
{
    const json *v = member(body, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        bad(key, "must be a text or null");
    const auto &s = v->get_ref<const std::string &>();
    if (s.size() > kMaxIdLength)
        bad(key, "is too long");
    return s;
}

/** A serial number as the app sends it: the text of a whole number above 0 ("42"). */
std::int64_t serialOf(const json &body, const char *key, std::string &text)
{
    const json *v = member(body, key);
    std::optional<std::int64_t> n;
    if (v && v->is_string()) {
        text = v->get<std::string>();
        // kMaxOrderNumber has 15 digits, so a longer text is refused without being read. Leading
        // zeros count towards the length.
        if (text.size() <= 15)
            n = parseWholeNumber(text);
    }
    if (!n || *n < 1 || *n > kMaxOrderNumber)
        bad(key, "must be the text of a whole number above 0");
    // "007" and "7" are one number: the record keeps the plain form.
    text = std::to_string(*n);
    return *n;
}

// All four keys are set in the result, so the record has the same shape whether or not the app
// sent them.
ojson receiverOf(const json &body)
{
    ojson out = ojson::object();
    for (const char *key : {"reciverName", "businessName", "businessAddress", "gst"}) {
        out[key] = fields::optionalText(member(body, key), key, kMaxReceiverLength);
    }
    return out;
}

std::int64_t toPaise(double rupees)
{
    // Rounding matters because most decimal fractions are inexact in binary: 19.99 * 100 comes out
    // just below 1999, and cutting it off would lose a paisa.
    return std::llround(rupees * 100.0);
}

} // namespace

const char *orderKindText(OrderKind kind)
{
    switch (kind) {
    case OrderKind::Sale:
        return "sale";
    case OrderKind::Purchase:
        return "purchase";
    case OrderKind::Estimate:
        return "estimate";
    case OrderKind::SalesReturn:
        return "return";
    }
    // Reached only if kind holds a value outside the enumerators, as each of them returns above.
    return "sale";
}

const char *recordKey(OrderKind kind)
{
    switch (kind) {
    case OrderKind::Sale:
        return "salesOrder";
    case OrderKind::Purchase:
        return "purchaseOrder";
    case OrderKind::Estimate:
        return "estimate";
    case OrderKind::SalesReturn:
        return "salesReturn";
    }
    return "salesOrder";
}

bool isNumbered(OrderKind kind)
{
    // makeOrder goes by this when it decides whether the stored order gets a number; a return
    // leaves it empty and has only numberText.
    return kind != OrderKind::SalesReturn;
}

// The fields are read in a fixed order, and the first fault ends the reading. A body with a bad
// line and a bad invoice number is therefore answered with the line's fault.
OrderForm parseSaleForm(const json &body)
{
    OrderForm f;
    f.kind = OrderKind::Sale;
    f.kotId = optionalId(body, "kotId");
    f.lines = parseLines(body, LineForm::Sale);
    f.payments = parsePayments(body, false);
    f.partyId = optionalId(body, "party");
    f.number = serialOf(body, "invoiceNum", f.numberText);
    f.receiver = receiverOf(body);
    return f;
}

OrderForm parsePurchaseForm(const json &body)
{
    OrderForm f;
    f.kind = OrderKind::Purchase;
    f.lines = parseLines(body, LineForm::Purchase);
    f.payments = parsePayments(body, false);
    f.partyId = optionalId(body, "party");
    f.number = serialOf(body, "invoiceNum", f.numberText);
    return f;
}

// An estimate uses the sale's line form, so its stored lines already have the keys a sale needs
// when it is converted. It reads no payments and no party.
OrderForm parseEstimateForm(const json &body)
{
    OrderForm f;
    f.kind = OrderKind::Estimate;
    f.lines = parseLines(body, LineForm::Sale);
    f.receiver = receiverOf(body);
    f.number = serialOf(body, "estimateNum", f.numberText);
    return f;
}

// Lines and receiver stay empty here. The caller has to fill them from the estimate (recordLines
// gives the lines) before makeOrder, or the sale would be built with no lines and a total of 0.
OrderForm parseConversionForm(const json &body)
{
    OrderForm f;
    f.kind = OrderKind::Sale;
    f.payments = parsePayments(body, false);
    f.number = serialOf(body, "invoiceNum", f.numberText);
    f.partyId = optionalId(body, "party");
    return f;
}

OrderForm parseSalesReturnForm(const json &body, const LocalTime &clock, const std::string &shopId)
{
    OrderForm f;
    f.kind = OrderKind::SalesReturn;
    f.lines = parseLines(body, LineForm::Return);
    f.payments = parsePayments(body, true);
    f.partyId = optionalId(body, "party");
    const json *number = member(body, "invoiceNum");
    // The number of a return is free text, so it is only bounded in length and kept unchanged; the
    // form's number stays 0.
    if (!number || !number->is_string() || number->get_ref<const std::string &>().empty() ||
        number->get_ref<const std::string &>().size() > kMaxNumberTextLength)
        bad("invoiceNum", "must be a text");
    f.numberText = number->get<std::string>();
    f.receiver = receiverOf(body);
    const json *created = member(body, "createdAt");
    std::optional<std::int64_t> micros;
    if (created && created->is_string() && created->get_ref<const std::string &>().size() <= 64)
        micros = clock.parse(created->get_ref<const std::string &>());
    if (!micros)
        bad("createdAt", "must be a date and time");
    // The clock gives microseconds and orders keep milliseconds, so 1500999 becomes 1500.
    f.returnedAt = *micros / 1000;
    const json *user = member(body, "user");
    // A missing or null "user" is accepted. A value that is not a text compares unequal to shopId
    // and is refused.
    if (user && !user->is_null() && *user != shopId)
        bad("user", "must be the signed-in account");
    f.declaredTotal = fields::amount(member(body, "total"), "total", false);
    return f;
}

std::int64_t linesTotalPaise(const std::vector<OrderLine> &lines)
{
    // The sum is rounded once at the end, not per line. Two lines of 0.125 rupees give 0.25, which
    // is 25 paise; rounding each line first would give 13 + 13 = 26.
    double total = 0;
    for (const OrderLine &l : lines)
        total += l.price * l.quantity;
    return toPaise(total);
}

// Ids already present are kept, so an entry the app knows stays the same across saves. It changes
// the list in place.
void givePaymentIds(ojson &payments, std::int64_t nowMs)
{
    for (ojson &p : payments)
        if (!p.contains("_id"))
            p["_id"] = newObjectId(nowMs);
}

// Each credit amount is rounded to paise by itself and then added: "100.50" on credit and 50 in
// cash give 10050. An entry without a mode is passed over, and a text that cannot be read counts
// as 0.
std::int64_t creditPaise(const ojson &payments)
{
    std::int64_t paise = 0;
    for (const ojson &p : payments) {
        if (p.value("mode", std::string()) != "Credit")
            continue;
        const ojson &a = p["amount"];
        if (a.is_number())
            paise += toPaise(a.get<double>());
        else if (a.is_string())
            paise += toPaise(parseDecimalText(a.get<std::string>()).value_or(0));
    }
    return paise;
}

StoredOrder makeOrder(const OrderForm &form, const std::string &id, const std::string &shopId,
                      std::int64_t createdAt, std::int64_t updatedAt, std::int64_t version,
                      const std::optional<std::string> &fromEstimate)
{
    StoredOrder o;
    o.id = id;
    o.shopId = shopId;
    o.kind = form.kind;
    if (isNumbered(form.kind))
        o.number = form.number;
    o.numberText = form.numberText;
    o.partyId = form.partyId;
    // An empty kotId means no open bill, so the stored field stays unset, although the record of a
    // sale still shows the "" that was sent.
    if (form.kotId && !form.kotId->empty())
        o.kotId = form.kotId;
    // A declared total wins over the sum of the lines. Of the form parsers here, only the one for
    // sales returns sets it.
    o.totalPaise = form.declaredTotal ? toPaise(*form.declaredTotal) : linesTotalPaise(form.lines);
    // An estimate is not yet owed, so it has no credit part and its record has no payments or
    // party.
    o.creditPaise = form.kind == OrderKind::Estimate ? 0 : creditPaise(form.payments);
    o.createdAt = createdAt;
    o.updatedAt = updatedAt;
    o.version = version;

    // Keys are added in the order they appear in the record text, so moving a statement changes
    // the stored JSON.
    ojson r;
    r["_id"] = id;
    if (form.kind == OrderKind::Sale)
        r["kotId"] = form.kotId ? ojson(*form.kotId) : ojson(nullptr);
    ojson lines = ojson::array();
    for (const OrderLine &l : form.lines)
        lines.push_back(l.json);
    r["orderItems"] = std::move(lines);
    if (form.kind != OrderKind::Estimate) {
        r["modeOfPayment"] = form.payments;
        r["party"] = form.partyId ? ojson(*form.partyId) : ojson(nullptr);
    }
    r[form.kind == OrderKind::Estimate ? "estimateNum" : "invoiceNum"] = form.numberText;
    if (form.kind != OrderKind::Purchase)
        for (const auto &[key, value] : form.receiver.items())
            r[key] = value;
    r["total"] = rupees(o.totalPaise);
    r["user"] = shopId;
    if (fromEstimate)
        r["estimate"] = *fromEstimate;
    r["createdAt"] = isoTimeUtc(createdAt);
    r["updatedAt"] = isoTimeUtc(updatedAt);
    r["__v"] = version;
    // The text is a snapshot: changing a field of the order afterwards does not change its record.
    o.record = r.dump();
    return o;
}

ojson orderRecord(const StoredOrder &order)
{
    return ojson::parse(order.record);
}

namespace {

/** The index just after the JSON text that starts with the quote at `at`. */
std::size_t stringEnd(std::string_view text, std::size_t at)
{
    // A backslash skips the character after it, so an escaped quote does not end the text. Without
    // a closing quote the end of the input is returned.
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

/** The index just after the JSON value that starts at `at`. */
std::size_t valueEnd(std::string_view text, std::size_t at)
{
    // Works for any kind of value. In {"a":[1,2]} the depth rises to 2, the comma inside is passed
    // over, and the two closing brackets bring it back to 0, giving index 11, just after the
    // object. A number, true, false or null has no end mark of its own and stops at the next comma
    // or closing bracket.
    if (at >= text.size())
        return text.size();
    if (text[at] == '"')
        return stringEnd(text, at);
    int depth = 0;
    for (std::size_t i = at; i < text.size();) {
        const char ch = text[i];
        if (ch == '"') {
            i = stringEnd(text, i);
            continue;
        }
        if (ch == '{' || ch == '[') {
            ++depth;
        } else if (ch == '}' || ch == ']' || ch == ',') {
            if (depth == 0)
                return i;
            // The test for a comma comes first so that a comma never lowers the depth.
            if (ch != ',' && --depth == 0)
                return i + 1;
        }
        ++i;
    }
    return text.size();
}

std::size_t skipSpaceAndColon(std::string_view text, std::size_t i)
{
    while (i < text.size() && (text[i] == ':' || text[i] == ' ' || text[i] == '\n' ||
                               text[i] == '\t' || text[i] == '\r'))
        ++i;
    return i;
}

} // namespace

// Copies the record in stretches, putting new text in place of the two values. For
// {"party":"p1","total":5} the value starts at 9 and stops at 13: the first 9 characters are
// copied, the party's JSON follows, and copying resumes at 13. Both replacements go in raw, so
// they must already be valid JSON, with quotes if they are texts.
std::string reportRecord(std::string_view record,
                         const std::function<const std::string *(std::string_view)> &party,
                         std::string_view user)
{
    std::string out;
    out.reserve(record.size() + user.size() + 256);
    // Everything in the record before this index is already in out, either copied or replaced.
    std::size_t copied = 0;
    int depth = 0;
    bool atKey = false;
    for (std::size_t i = 0; i < record.size();) {
        const char ch = record[i];
        if (ch == '"') {
            const std::size_t end = stringEnd(record, i);
            // Only a text in key position of the outermost object counts. Others are jumped over
            // whole, so brackets and commas inside them do not disturb the depth.
            if (depth != 1 || !atKey) {
                i = end;
                continue;
            }
            atKey = false;
            // Taking 2 off drops both quotes. The key is compared as written, with escapes left
            // undecoded.
            const std::string_view key = record.substr(i + 1, end - i - 2);
            const std::size_t value = skipSpaceAndColon(record, end);
            const std::size_t valueStop = valueEnd(record, value);
            const std::string *replacement = nullptr;
            std::string_view userText;
            // A null party is not looked up, and an id the lookup does not know gives no
            // replacement; in both cases the stored value stays.
            if (key == "party" && value < record.size() && record[value] == '"')
                replacement = party(record.substr(value + 1, valueStop - value - 2));
            else if (key == "user")
                userText = user;
            if (replacement || key == "user") {
                out.append(record.substr(copied, value - copied));
                out.append(replacement ? std::string_view(*replacement) : userText);
                copied = valueStop;
            }
            // The whole value is skipped, so a "user" or "party" key nested in a line or in a
            // product's copy is never examined.
            i = valueStop;
            continue;
        }
        if (ch == '{' || ch == '[') {
            ++depth;
            atKey = ch == '{' && depth == 1;
        } else if (ch == '}' || ch == ']') {
            --depth;
        } else if (ch == ',' && depth == 1) {
            // A comma at depth 1 separates members of the record, so the next text is a key again.
            atKey = true;
        }
        ++i;
    }
    // Copies what follows the last replacement, or the whole record if there was none.
    out.append(record.substr(copied));
    return out;
}

// Undoes what makeOrder wrote. Missing keys throw, since a stored record is expected to have them.
// The price may be a number or a text, as parseLine keeps the sent form, and an unreadable text
// counts as 0.
std::vector<OrderLine> recordLines(const ojson &record)
{
    std::vector<OrderLine> lines;
    for (const ojson &item : record.at("orderItems")) {
        OrderLine line;
        line.price = item.at("price").is_number()
                         ? item["price"].get<double>()
                         : parseDecimalText(item["price"].get<std::string>()).value_or(0);
        line.quantity = item.at("quantity").get<double>();
        const ojson &product = item.at("product");
        // The product is an object once its copy has replaced the id, and a plain id before that.
        // The line's JSON is carried over unchanged, copy included.
        line.productId =
            product.is_object() ? product.at("_id").get<std::string>() : product.get<std::string>();
        line.json = item;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tavlo
