/*
 * Turns a client's product form into checked fields, and a product back into the JSON sent out.
 * parseProductForm reads the keys through small helpers that treat null like a missing key and
 * throw BadRequest at the first bad value, so a caller gets either complete ProductFields or an
 * exception. On the way out, viewOf wraps a Product as a ProductView, one function writes that
 * view, and productJson parses the text so written, which keeps the output forms alike. GST values
 * have no names of their own in the structs: index i of gst belongs to index i of kGstKeys, in
 * both directions.
 */
#include "domain/product.h"

#include "core/jsonwriter.h"
#include "core/textnum.h"

#include <array>
#include <utility>

namespace tavlo {
namespace {

using nlohmann::json;

/** The largest price, quantity or tax amount a form may hold. */
constexpr double kLargestAmount = 1e12;

// The pointer leads into body, so it is valid only while body lives and is not changed. Null means
// absent or JSON null; the callers need not tell the two apart.
const json *field(const json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return nullptr;
    return &*it;
}

// An empty text counts as given here and comes back as "", unlike in number() and gstText();
// callers that want it dropped do so themselves.
std::optional<std::string> optionalText(const json &body, const char *key)
{
    const json *v = field(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw BadRequest(std::string("\"") + key + "\" must be a text");
    return v->get<std::string>();
}

// The text form of a value: texts unchanged, numbers as written. "null" and
// absent both mean no value.
std::optional<std::string> textForm(const json &body, const char *key)
{
    const json *v = field(body, key);
    if (!v)
        return std::nullopt;
    if (v->is_string()) {
        auto s = v->get<std::string>();
        if (s == "null")
            return std::nullopt;
        return s;
    }
    // dump() gives the JSON spelling of the parsed number, so 18 becomes "18".
    if (v->is_number())
        return v->dump();
    throw BadRequest(std::string("\"") + key + "\" must be a text or a number");
}

// A price or quantity as stored: not negative, not absurdly large, and a
// negative zero ("-0") stored as plain zero.
double checkedAmount(double d, const std::string &label)
{
    if (d < 0)
        throw BadRequest(label + " cannot be negative");
    // Written as a negated <= so that a NaN, for which every comparison is false, is refused here
    // as well. Exactly 1e12 passes.
    if (!(d <= kLargestAmount))
        throw BadRequest(label + " is too large");
    // -0.0 == 0 holds, so a negative zero gets past the check above and is replaced here.
    return d == 0 ? 0.0 : d;
}

// A number sent as a text (or as a JSON number). Absent, null, "" and "null"
// give nothing.
std::optional<double> number(const json &body, const char *key, const char *label)
{
    const json *v = field(body, key);
    if (!v)
        return std::nullopt;
    double d;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        auto s = v->get<std::string>();
        if (s.empty() || s == "null")
            return std::nullopt;
        auto parsed = parseDecimalText(s);
        // At most 40 bytes of the client's text are echoed, which keeps the error message short
        // whatever was sent.
        if (!parsed)
            throw BadRequest(std::string(label) + " is not a number: \"" + s.substr(0, 40) + "\"");
        d = *parsed;
    } else {
        throw BadRequest(std::string(label) + " must be a number");
    }
    return checkedAmount(d, label);
}

// Only JSON true and false count: the text "true" and the number 1 are refused. An empty result
// lets the caller choose its own default.
std::optional<bool> flag(const json &body, const char *key)
{
    const json *v = field(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw BadRequest(std::string("\"") + key + "\" must be true or false");
    return v->get<bool>();
}

// Counts bytes, not characters, so UTF-8 text with multi-byte letters reaches the limit sooner. An
// absent text passes, and so does one of exactly max bytes.
void limitLength(const std::optional<std::string> &s, const char *key, std::size_t max = 500)
{
    if (s && s->size() > max)
        throw BadRequest(std::string("\"") + key + "\" is too long");
}

// A GST text: kept as sent, but only a plain decimal from 0 to max. Absent,
// null, "" and "null" give nothing.
std::optional<std::string> gstText(const json &body, const char *key, double max)
{
    auto text = textForm(body, key);
    if (!text || text->empty())
        return std::nullopt;
    limitLength(text, key, 40);
    // v cannot be null here, since textForm found a value under the same key. A JSON number is
    // range-checked directly, so its dumped form, which may have an exponent, need not pass
    // parseDecimalText.
    const json *v = field(body, key);
    const auto value =
        v->is_number() ? std::optional<double>(v->get<double>()) : parseDecimalText(*text);
    if (!value)
        throw BadRequest(std::string("\"") + key + "\" is not a number: \"" + text->substr(0, 40) +
                         "\"");
    if (*value < 0)
        throw BadRequest(std::string("\"") + key + "\" cannot be negative");
    if (!(*value <= max))
        throw BadRequest(std::string("\"") + key + "\" is too large");
    return text;
}

} // namespace

ProductFields parseProductForm(const json &body)
{
    if (!body.is_object())
        throw BadRequest("The body must be a JSON object");
    ProductFields f;
    auto name = optionalText(body, "name");
    // For an empty text find_first_not_of also gives npos, so "", "  " and a missing name fail
    // alike. The blanks around an accepted name are kept.
    if (!name || name->find_first_not_of(" \t") == std::string::npos)
        throw BadRequest("Product name is required");
    limitLength(name, "name");
    f.name = *name;
    auto selling = number(body, "sellingPrice", "Selling price");
    // A price of 0 is accepted; what fails is one that number() reads as not given, such as "" or
    // "null".
    if (!selling)
        throw BadRequest("Selling price is required");
    f.sellingPrice = *selling;
    f.purchasePrice = number(body, "purchasePrice", "Purchase price").value_or(0);
    const auto quantity = number(body, "quantity", "Quantity");
    f.quantity = quantity.value_or(0);
    // Keeps apart two forms that both store 0: "0" gives quantity 0 with quantityGiven true, while
    // "" gives 0 with quantityGiven false.
    f.quantityGiven = quantity.has_value();
    f.mrp = number(body, "mrp", "MRP");

    f.barCode = optionalText(body, "barCode");
    // An empty or "null" bar code becomes no bar code at all. The texts below keep an empty value
    // as sent.
    if (f.barCode && (f.barCode->empty() || *f.barCode == "null"))
        f.barCode.reset();
    limitLength(f.barCode, "barCode", 200);
    f.hsn = optionalText(body, "hsn");
    limitLength(f.hsn, "hsn");
    f.sellerName = optionalText(body, "sellerName");
    limitLength(f.sellerName, "sellerName");
    f.batchNumber = optionalText(body, "batchNumber");
    limitLength(f.batchNumber, "batchNumber");
    f.unit = optionalText(body, "unit");
    limitLength(f.unit, "unit");

    if (auto expiry = optionalText(body, "expiryDate"); expiry && !expiry->empty()) {
        f.expiryDate = parseIsoDate(*expiry);
        if (!f.expiryDate)
            throw BadRequest("Expiry date must be an ISO-8601 date");
    }
    // Index 0 is "GSTRate", a percentage, hence the limit of 100; the others are amounts.
    // Reordering kGstKeys would move that limit to another key.
    for (std::size_t i = 0; i < kGstKeys.size(); ++i) {
        f.gst[i] = gstText(body, kGstKeys[i], i == 0 ? 100 : kLargestAmount);
    }
    f.available = flag(body, "available").value_or(true);
    // Left unset when absent, so that the written JSON can leave the key out instead of claiming
    // false.
    f.gstIncluded = flag(body, "GSTincluded");

    if (const json *subs = field(body, "subProducts")) {
        if (!subs->is_array())
            throw BadRequest("\"subProducts\" must be a list");
        if (subs->size() > 100)
            throw BadRequest("Too many sub-products");
        // The list is rebuilt rather than copied, so unknown keys are dropped and every item has
        // the same three in this order. For example, [{"name":"A","x":1}] is stored as
        // [{"name":"A","inventoryId":null,"quantity":0.0}].
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const json &s : *subs) {
            if (!s.is_object())
                throw BadRequest("Each sub-product must be an object");
            nlohmann::ordered_json item;
            auto subName = optionalText(s, "name");
            auto inventoryId = optionalText(s, "inventoryId");
            limitLength(subName, "name");
            limitLength(inventoryId, "inventoryId", 64);
            const json *q = field(s, "quantity");
            // Stricter than the product's own quantity: a number sent as a text is refused here.
            if (q && !q->is_number())
                throw BadRequest("A sub-product's \"quantity\" must be a number");
            item["name"] = subName ? nlohmann::ordered_json(*subName) : nlohmann::ordered_json();
            item["inventoryId"] =
                inventoryId ? nlohmann::ordered_json(*inventoryId) : nlohmann::ordered_json();
            item["quantity"] =
                q ? checkedAmount(q->get<double>(), "A sub-product's quantity") : 0.0;
            out.push_back(std::move(item));
        }
        f.subProducts = out.dump();
    }
    return f;
}

// The text members point into p, so p must outlive the view and keep its strings unchanged.
// Optionals that are empty in p stay empty.
ProductView viewOf(const Product &p)
{
    const ProductFields &f = p.fields;
    ProductView v;
    v.id = p.id;
    v.shopId = p.shopId;
    v.name = f.name;
    v.sellingPrice = f.sellingPrice;
    v.purchasePrice = f.purchasePrice;
    v.quantity = f.quantity;
    v.mrp = f.mrp;
    v.barCode = f.barCode;
    v.hsn = f.hsn;
    v.expiryDate = f.expiryDate;
    for (std::size_t i = 0; i < kGstKeys.size(); ++i)
        v.gst[i] = f.gst[i];
    v.sellerName = f.sellerName;
    v.batchNumber = f.batchNumber;
    v.unit = f.unit;
    v.available = f.available;
    v.gstIncluded = f.gstIncluded;
    v.subProducts = f.subProducts;
    v.imageUrl = p.imageUrl;
    v.createdAt = p.createdAt;
    v.updatedAt = p.updatedAt;
    v.version = p.version;
    return v;
}

void writeProductJson(JsonWriter &w, const Product &p, const std::string &origin)
{
    writeProductJson(w, viewOf(p), origin);
}

namespace {

// A product's keys, written for every product of a list.
template <std::size_t... I>
consteval std::array<JsonKey, sizeof...(I)> gstJsonKeys(std::index_sequence<I...>)
{
    // Expands in index order, so kGstJsonKeys[i] is the key for gst[i].
    return {JsonKey(kGstKeys[I])...};
}
constexpr auto kGstJsonKeys = gstJsonKeys(std::make_index_sequence<kGstKeys.size()>());
constexpr JsonKey kIdKey("_id"), kNameKey("name"), kSellingKey("sellingPrice"),
    kBarcodeKey("barCode"), kQuantityKey("quantity"), kPurchaseKey("purchasePrice"),
    kUserKey("user"), kImageKey("image"), kHsnKey("hsn"), kMrpKey("mrp"), kCreatedKey("createdAt"),
    kUpdatedKey("updatedAt"), kVersionKey("__v"), kSellerKey("sellerName"),
    kBatchKey("batchNumber"), kExpiryKey("expiryDate"), kAvailableKey("available"),
    kGstIncludedKey("GSTincluded"), kUnitKey("unit"), kSubProductsKey("subProducts");

} // namespace

// Absent optional values are left out rather than written as null, except that unit and
// subProducts are present in every product.
void writeProductJson(JsonWriter &w, const ProductView &p, const std::string &origin)
{
    w.beginObject();
    w.key(kIdKey).text(p.id);
    w.key(kNameKey).text(p.name);
    w.key(kSellingKey).number(p.sellingPrice);
    if (p.barCode)
        w.key(kBarcodeKey).text(*p.barCode);
    w.key(kQuantityKey).number(p.quantity);
    w.key(kPurchaseKey).number(p.purchasePrice);
    w.key(kUserKey).text(p.shopId);
    if (p.imageUrl) {
        // rfind with position 0 tests only the start of the text. With an empty origin a path
        // stays as stored; other addresses go out unchanged.
        if (p.imageUrl->rfind("/", 0) == 0)
            w.key(kImageKey).text(origin + std::string(*p.imageUrl));
        else
            w.key(kImageKey).text(*p.imageUrl);
    }
    if (p.hsn)
        w.key(kHsnKey).text(*p.hsn);
    if (p.mrp)
        w.key(kMrpKey).number(*p.mrp);
    // Both times use this one buffer, so the first must be written before the second is formatted.
    std::array<char, 48> time;
    w.key(kCreatedKey).text(isoTimeUtc(p.createdAt, time));
    w.key(kUpdatedKey).text(isoTimeUtc(p.updatedAt, time));
    w.key(kVersionKey).integer(p.version);
    for (std::size_t i = 0; i < kGstKeys.size(); ++i)
        if (p.gst[i])
            w.key(kGstJsonKeys[i]).text(*p.gst[i]);
    if (p.sellerName)
        w.key(kSellerKey).text(*p.sellerName);
    if (p.batchNumber)
        w.key(kBatchKey).text(*p.batchNumber);
    // The stored value is a bare day; the suffix makes it midnight UTC in the same style as a full
    // timestamp.
    if (p.expiryDate)
        w.key(kExpiryKey).text(std::string(*p.expiryDate) + "T00:00:00.000Z");
    w.key(kAvailableKey).boolean(p.available);
    if (p.gstIncluded)
        w.key(kGstIncludedKey).boolean(*p.gstIncluded);
    w.key(kUnitKey).text(p.unit.value_or(""));
    // Stored as the form wrote it; anything but an array reads as none.
    w.key(kSubProductsKey);
    // The default value is written directly, without a parse.
    if (p.subProducts == "[]") {
        w.raw("[]");
    } else {
        // With exceptions turned off, malformed text yields a discarded value, which is not an
        // array, so the product still goes out with an empty list.
        auto subs = nlohmann::ordered_json::parse(p.subProducts, nullptr, false);
        w.raw(subs.is_array()
                  ? subs.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  : "[]");
    }
    w.endObject();
}

// Slower than writing directly, as the text is built and then parsed again; ordered_json keeps the
// keys in the order written.
nlohmann::ordered_json productJson(const Product &p, const std::string &origin)
{
    std::string text;
    JsonWriter w(text);
    writeProductJson(w, p, origin);
    return nlohmann::ordered_json::parse(text);
}

} // namespace tavlo
