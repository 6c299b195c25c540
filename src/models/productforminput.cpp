/*
 * Loads a backend item into the editor's texts and writes those texts as a request body. The two
 * directions are not mirror images: the id is read from "_id" but sent as "id", and the picture
 * and unit are loaded but not sent. Loading leaves `condition` false, so the GST keys go out only
 * once the caller has set it.
 */
#include "productforminput.h"

#include "core/datetime.h"
#include "fieldreader.h"

#include <QTime>

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

namespace {

/** True for a text that stands for "nothing typed": unset, "" or "null". */
bool isBlank(const std::optional<QString> &text)
{
    // Blanks are not trimmed here: "  " counts as typed, while "null", the decoded form of a
    // missing value, does not.
    return !text || text->isEmpty() || tavlo::isNullText(*text);
}

/** True for an unset text or one of blanks only. */
bool isBlankText(const std::optional<QString> &text)
{
    // Trims, but does not know the text "null"; a caller that may hold one has to test for it as
    // well.
    return !text || text->trimmed().isEmpty();
}

} // namespace

std::optional<ProductFormInput> ProductFormInput::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "ProductFormInput");
    ProductFormInput f;
    f.name = r.textOrNull("name");
    f.purchasePrice = r.textForm("purchasePrice");
    f.sellingPrice = r.textForm("sellingPrice");
    f.barCode = r.textForm("barCode");
    f.quantity = r.textForm("quantity");
    f.image = r.textForm("image");
    f.id = r.textForm("_id");
    f.gstRate = r.textForm("GSTRate");
    f.salecgst = r.textForm("saleCGST");
    f.saleigst = r.textForm("saleIGST");
    f.salesgst = r.textForm("saleSGST");
    f.hsn = r.textForm("hsn");
    f.mrp = r.textForm("mrp");
    f.purchasecgst = r.textForm("purchaseCGST");
    f.purchaseigst = r.textForm("purchaseIGST");
    f.purchasesgst = r.textForm("purchaseSGST");
    f.baseSellingPriceGst = r.textForm("baseSellingPrice");
    f.basePurchasePriceGst = r.textForm("basePurchasePrice");
    f.sellerName = r.textForm("sellerName");
    f.available = r.flag("available", true);
    f.batchNumber = r.textOrNull("batchNumber");
    f.expiryDate = r.dateOrNull("expiryDate");
    f.unit = r.text("unit", QString(QLatin1String("")));
    f.GSTincluded = r.flagOrNull("GSTincluded");
    QList<SubProduct> subProducts;
    // Each element is decoded on its own; returning false together with the element's error
    // reports a bad component to the reader.
    r.forEachInList("subProducts", true,
                    [&subProducts](const Json &element, QString *elementError) {
                        auto sub = SubProduct::fromMap(element, elementError);
                        if (sub)
                            subProducts.append(*sub);
                        return sub.has_value();
                    });
    // Set even when the list is empty, so a loaded item without components is sent back as an
    // empty array and not as null.
    f.subProducts = subProducts;
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return f;
}

Json ProductFormInput::toMap() const
{
    Json map = Json::object();
    map["name"] = jsonText(name);
    // A blank purchase price has its key left out, whereas the selling price below is sent
    // whatever it holds.
    if (!isBlank(purchasePrice))
        map["purchasePrice"] = jsonText(purchasePrice);
    map["sellingPrice"] = jsonText(sellingPrice);
    if (!isBlank(barCode))
        map["barCode"] = jsonText(barCode);
    // Left out when unset: an update then leaves the stock as the backend has it.
    if (quantity)
        map["quantity"] = jsonText(quantity);
    map["hsn"] = isBlankText(hsn) ? Json(nullptr) : jsonText(hsn);
    map["id"] = jsonText(id);
    if (expiryDate) {
        // The form keeps only a day, so it is widened to midnight in the local zone before it is
        // written as a date and time.
        const tavlo::DateTime midnight(QDateTime(*expiryDate, QTime(0, 0), Qt::LocalTime));
        map["expiryDate"] = jsonText(midnight.toIso8601());
    }
    // Without GST details the whole group is absent, the "condition" key included.
    if (condition) {
        map["GSTRate"] = jsonText(gstRate);
        map["saleSGST"] = jsonText(salesgst);
        map["saleCGST"] = jsonText(salecgst);
        map["saleIGST"] = jsonText(saleigst);
        map["purchaseSGST"] = jsonText(purchasesgst);
        map["purchaseCGST"] = jsonText(purchasecgst);
        map["purchaseIGST"] = jsonText(purchaseigst);
        map["condition"] = true;
        map["baseSellingPrice"] = jsonText(baseSellingPriceGst);
        map["basePurchasePrice"] = jsonText(basePurchasePriceGst);
    }
    map["sellerName"] = jsonText(sellerName);
    map["available"] = available;
    // An unset flag, possible after loading, counts as GST included.
    if (condition)
        map["GSTincluded"] = GSTincluded.value_or(true);
    if (batchNumber)
        map["batchNumber"] = jsonText(batchNumber);
    // An unset or cleared value goes out as an empty text, not as null or a missing key. The blank
    // test runs first because it also guards the dereference of `mrp`.
    map["mrp"] = (isBlankText(mrp) || tavlo::isNullText(*mrp)) ? Json("") : jsonText(mrp);
    if (subProducts) {
        Json list = Json::array();
        for (const SubProduct &sub : *subProducts)
            list.push_back(sub.toMap());
        map["subProducts"] = std::move(list);
    } else {
        map["subProducts"] = nullptr;
    }
    return map;
}
