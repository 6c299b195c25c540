/*
 * Converts inventory items and their components between JSON and typed fields. Decoding passes all
 * reads through one `FieldReader` and asks for its failure state once at the end, so a bad value
 * gives an error and never a half-filled object. Encoding an item for an order line omits some
 * unset values and writes others as null, so the two groups must be kept apart when a field is
 * added.
 */
#include "product.h"

#include "fieldreader.h"

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

std::optional<Product> Product::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Product");
    Product p;
    p.name = r.textOrNull("name");
    // Both prices may arrive as numbers or as numeric texts, and are held as numbers because they
    // are used in arithmetic.
    p.sellingPrice = r.numberOrNumericText("sellingPrice", 0);
    p.barCode = r.textOrNull("barCode");
    p.quantity = r.number("quantity", 0);
    p.purchasePrice = r.numberOrNumericText("purchasePrice", 0);
    p.user = r.textOrNull("user");
    p.image = r.textOrNull("image");
    p._id = r.textOrNull("_id");
    p.hsn = r.textOrNull("hsn");
    p.mrp = r.numberOrNull("mrp");
    p.createdAt = r.requiredDateTime("createdAt");
    p._v = r.integerOrNull("__v");
    // The rate and tax amounts stay texts, so no digits change between reading an item and sending
    // it back.
    p.GSTRate = r.textForm("GSTRate");
    p.saleCGST = r.textForm("saleCGST");
    p.saleIGST = r.textForm("saleIGST");
    p.saleSGST = r.textForm("saleSGST");
    p.baseSellingPrice = r.textForm("baseSellingPrice");
    p.purchaseCGST = r.textForm("purchaseCGST");
    p.purchaseIGST = r.textForm("purchaseIGST");
    p.purchaseSGST = r.textForm("purchaseSGST");
    p.basePurchasePrice = r.textForm("basePurchasePrice");
    p.quantityToBeSold = r.numberOrNull("quantityToBeSold");
    p.sellerName = r.textForm("sellerName");
    p.batchNumber = r.textOrNull("batchNumber");
    p.expiryDate = r.dateOrNull("expiryDate");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return p;
}

Json Product::toMapForBilling() const
{
    Json map = Json::object();
    map["name"] = jsonText(name);
    map["sellingPrice"] = sellingPrice;
    map["barCode"] = jsonText(barCode);
    map["image"] = jsonText(image);
    map["quantity"] = quantity;
    map["user"] = jsonText(user);
    map["hsn"] = jsonText(hsn);
    // An unset price here leaves the key out, unlike "__v" below, whose key is always written.
    if (mrp)
        map["mrp"] = *mrp;
    map["_id"] = jsonText(_id);
    map["purchasePrice"] = purchasePrice;
    map["createdAt"] = createdAt.isValid() ? jsonText(createdAt.toText()) : Json(nullptr);
    // Both branches are spelled as `Json` because a number and `nullptr` have no common type for
    // the conditional.
    map["__v"] = _v ? Json(*_v) : Json(nullptr);
    // Pairs each key with the address of its member, so the texts are not copied; the table must
    // not outlive this object.
    const std::pair<const char *, const QString *> taxTexts[] = {
        {"GSTRate", &GSTRate},
        {"saleSGST", &saleSGST},
        {"saleCGST", &saleCGST},
        {"saleIGST", &saleIGST},
        {"baseSellingPrice", &baseSellingPrice},
        {"purchaseSGST", &purchaseSGST},
        {"purchaseCGST", &purchaseCGST},
        {"purchaseIGST", &purchaseIGST},
        {"basePurchasePrice", &basePurchasePrice},
    };
    for (const auto &[key, text] : taxTexts) {
        // An item with `GSTRate` "18" and `purchaseIGST` "null" gets the first key and not the
        // second. Decoding turns a missing key back into "null", so nothing is lost.
        if (!tavlo::isNullText(*text))
            map[key] = jsonText(*text);
    }
    map["sellerName"] = jsonText(sellerName);
    map["batchNumber"] = jsonText(batchNumber);
    map["quantityToBeSold"] = tavlo::jsonNumber(quantityToBeSold);
    // The expiry date travels too, so that an open bill or a copied order still
    // prints it on the invoice after it has been read back.
    if (expiryDate)
        map["expiryDate"] = jsonText(expiryDate->toString(QStringLiteral("yyyy-MM-dd")));
    return map;
}

std::optional<SubProduct> SubProduct::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "SubProduct");
    SubProduct s;
    s.name = r.textOrNull("name");
    s.inventoryId = r.textOrNull("inventoryId");
    // Looked up by hand because a component without a quantity must fail instead of counting as 0.
    // The text "2" fails too. The null test has to come first, as the second test dereferences the
    // pointer.
    const Json *quantity = r.find("quantity");
    if (quantity == nullptr || !quantity->is_number())
        r.fail(QStringLiteral("\"quantity\" must be a number"));
    else
        s.quantity = quantity->get<double>();
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return s;
}

Json SubProduct::toMap() const
{
    Json map = Json::object();
    map["name"] = jsonText(name);
    map["inventoryId"] = jsonText(inventoryId);
    map["quantity"] = quantity;
    return map;
}
