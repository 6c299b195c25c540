/*
 * Decodes order lines and encodes them in the shapes the different requests take. toSaleMap and
 * toMapCopy share saleLikeMap and differ only in how the product is written; the purchase and
 * return forms are built on their own. Quantity and discount come from the line, prices and taxes
 * from its product, so a change to the product shows up in the next encoding.
 */
#include "orderiteminput.h"

#include "fieldreader.h"

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

namespace {

/** The product's tax text as a line form sends it: "null" becomes "0". */
QString taxText(const QString &text)
{
    return tavlo::isNullText(text) ? QStringLiteral("0") : text;
}

const QString kNoProduct = QStringLiteral("OrderItemInput: a line without a product cannot be "
                                          "encoded in this form");

} // namespace

std::optional<OrderItemInput> OrderItemInput::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "OrderItemInput");
    OrderItemInput line;
    line.price = r.requiredNumberFromText("price");
    line.quantity = r.number("quantity", 0);
    // A line may lack its product: a missing key, or a bare id as toSaleMap writes it, leaves the
    // pointer null without failing. Encoders that need a product refuse such a line later.
    if (const Json *product = r.find("product"); product != nullptr && product->is_object()) {
        QString productError;
        auto decoded = Product::fromMap(*product, &productError);
        if (decoded)
            line.product = std::make_shared<Product>(std::move(*decoded));
        else
            r.failNested("product", productError);
    }
    line.saleCGST = r.textForm("saleCGST");
    line.saleSGST = r.textForm("saleSGST");
    line.baseSellingPrice = r.textForm("baseSellingPrice");
    line.saleIGST = r.textForm("saleIGST");
    line.discountAmt = r.textForm("discountAmt");
    // Checked but not stored, because saleLikeMap works the value out again from base price and
    // discount.
    r.checkNumberIfPresent("originalbaseSellingPrice");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return line;
}

// Both texts are parsed before the map is built, so a failure never leaves a half-filled result.
std::optional<Json> OrderItemInput::saleLikeMap(bool wholeProduct, QString *error) const
{
    if (!product) {
        tavlo::setError(error, kNoProduct);
        return std::nullopt;
    }
    const Product &p = *product;
    // An unset base price becomes "0" here and so passes the parse below.
    const QString base = taxText(p.baseSellingPrice);
    double baseValue = 0;
    double discountValue = 0;
    if (!tavlo::parseNumber(base, baseValue)) {
        tavlo::setError(error, QStringLiteral("OrderItemInput: the product's \"baseSellingPrice\" "
                                              "is not a number: \"%1\"")
                                   .arg(base));
        return std::nullopt;
    }
    // No such substitution for the discount: a text that parseNumber refuses ends the encoding.
    if (!tavlo::parseNumber(discountAmt, discountValue)) {
        tavlo::setError(error, QStringLiteral("OrderItemInput: \"discountAmt\" is not a number: "
                                              "\"%1\"")
                                   .arg(discountAmt));
        return std::nullopt;
    }
    Json map = Json::object();
    map["price"] = p.sellingPrice;
    map["quantity"] = quantity;
    map["product"] = wholeProduct ? p.toMapForBilling() : jsonText(p._id);
    map["saleCGST"] = jsonText(taxText(p.saleCGST));
    map["saleSGST"] = jsonText(taxText(p.saleSGST));
    map["baseSellingPrice"] = jsonText(base);
    map["saleIGST"] = jsonText(taxText(p.saleIGST));
    map["discountAmt"] = jsonText(discountAmt);
    // With a base price of "90" and a discount of "10" this is the short form of 100.
    map["originalbaseSellingPrice"] = jsonText(tavlo::shortForm(baseValue + discountValue));
    return map;
}

std::optional<Json> OrderItemInput::toSaleMap(QString *error) const
{
    return saleLikeMap(false, error);
}

std::optional<Json> OrderItemInput::toMapCopy(QString *error) const
{
    return saleLikeMap(true, error);
}

// A line without a product still encodes, with price 1 and a null product. The line's own
// discountAmt is not sent; "discount" is fixed at 0.
Json OrderItemInput::toPurchaseMap() const
{
    Json map = Json::object();
    map["price"] = product ? Json(product->purchasePrice) : Json(1);
    map["discount"] = 0;
    map["quantity"] = quantity;
    map["product"] = product ? jsonText(product->_id) : Json(nullptr);
    return map;
}

// Parses no price texts, so a missing product is the only cause of failure.
std::optional<Json> OrderItemInput::toSaleReturnMap(QString *error) const
{
    if (!product) {
        tavlo::setError(error, kNoProduct);
        return std::nullopt;
    }
    Json map = Json::object();
    map["price"] = product->sellingPrice;
    map["quantity"] = quantity;
    map["product"] = jsonText(product->_id);
    map["_id"] = kSaleReturnLineId;
    return map;
}

// The copy's own price and tax texts come from the product, not from this line: a line with price
// 80 whose product sells at 100 yields a copy with price 100. An unset tax text on the product
// reads "0" in the copied line.
std::shared_ptr<OrderItemInput> OrderItemInput::copyThroughCopyForm(QString *error) const
{
    const auto map = toMapCopy(error);
    if (!map)
        return nullptr;
    auto line = fromMap(*map, error);
    return line ? std::make_shared<OrderItemInput>(std::move(*line)) : nullptr;
}
