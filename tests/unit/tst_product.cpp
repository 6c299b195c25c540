/*
 * Checks how Product, SubProduct and ProductFormInput are read from JSON and written back, without
 * any backend. The tests start from a full GST item and a plain one; the failure tables vary the
 * GST item through edited(). Decoding gives an optional and, on failure, an error text that names
 * the offending key. There are two ways out: toMapForBilling() writes numbers and a short date
 * that fromMap() must read back to an equal product, while ProductFormInput::toMap() writes the
 * editor's values mostly as texts. Outputs are compared as dumped text, so key order matters as
 * much as the values.
 */
#include "jsonfixtures.h"
#include "models/product.h"
#include "models/productforminput.h"

#include <QFile>
#include <QTest>

using tavlo::Json;

// Has no init() or cleanup(): the tests build their own values and share no state.
class TestProduct : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromMap_data();
    void fromMap();
    void fromMapFullItem();
    void toMapForBilling_data();
    void toMapForBilling();
    void billingFormRoundTrip_data();
    void billingFormRoundTrip();
    void subProduct_data();
    void subProduct();
    void formFromMap_data();
    void formFromMap();
    void formToMap_data();
    void formToMap();
    void formLoadAndSave();
};

using namespace jsonfixtures;

namespace {

/** A complete item with GST details, as the inventory endpoints send it. */
Json gstItem()
{
    // Mixes the forms the decoders must accept: sellingPrice is a number, purchasePrice the text
    // "59" and quantityToBeSold an integer. There is no GSTincluded or unit, which
    // formLoadAndSave() relies on.
    return parse(QStringLiteral(R"({
        "_id": "65e0a1b2c3d4e5f601234567", "name": "Masala Chai 250g", "sellingPrice": 118,
        "barCode": "8901234567890", "quantity": 40, "purchasePrice": "59",
        "user": "65d0ffeeddccbbaa00112233", "image": "https://cdn.example.in/img/chai.png",
        "hsn": "0902", "mrp": 125, "createdAt": "2024-02-29T05:10:11.250Z", "__v": 0,
        "GSTRate": "18", "saleCGST": "9.00", "saleIGST": "18.00", "saleSGST": "9.00",
        "baseSellingPrice": "100.00", "purchaseCGST": "4.50", "purchaseIGST": "9.00",
        "purchaseSGST": "4.50", "basePurchasePrice": "50.00", "sellerName": "Sharma Traders",
        "batchNumber": "B-2024-07", "expiryDate": "2025-03-31T18:30:00.000Z",
        "quantityToBeSold": 2, "available": true, "subProducts": []})"));
}

/** An item without GST details, MRP or expiry. */
Json plainItem()
{
    // Covers both ways of having no value: barCode, image and hsn are null, while mrp, expiryDate
    // and the tax keys are absent.
    return parse(QStringLiteral(R"({
        "_id": "65e0a1b2c3d4e5f601234568", "name": "Parle-G 100g", "sellingPrice": 10,
        "barCode": null, "quantity": 120.5, "purchasePrice": 8.5,
        "user": "65d0ffeeddccbbaa00112233", "image": null, "hsn": null,
        "createdAt": "2024-01-15T11:45:00.000Z", "__v": 0})"));
}

} // namespace

void TestProduct::fromMap_data()
{
    // Each row changes the GST item: `set` members are written over it (null included),
    // `remove` keys are taken out.
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<bool>("ok");
    // The key that the error must name. In rows that fail, the columns after this one are mere
    // placeholders, because fromMap() returns before it fetches them.
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<double>("sellingPrice");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("gstRate");
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QString>("toBeSold"); // short form, or "none"

    // The item's expiry is 18:30 UTC on this day, which is already 1 April in a zone five and a
    // half hours ahead. The date must come from the text, not from a conversion to local time.
    const QDate expiry(2025, 3, 31);
    QTest::newRow("gst item") << "{}" << QStringList{} << true << "" << 118.0 << 40.0 << "18"
                              << expiry << "2.0";
    // Prices: a number or a numeric text.
    QTest::newRow("selling price text") << R"({"sellingPrice": "120"})" << QStringList{} << true
                                        << "" << 120.0 << 40.0 << "18" << expiry << "2.0";
    QTest::newRow("selling price number") << R"({"sellingPrice": 120})" << QStringList{} << true
                                          << "" << 120.0 << 40.0 << "18" << expiry << "2.0";
    QTest::newRow("selling price decimal text")
        << R"({"sellingPrice": "106.2"})" << QStringList{} << true << "" << 106.2 << 40.0 << "18"
        << expiry << "2.0";
    QTest::newRow("selling price word fails")
        << R"({"sellingPrice": "abc"})" << QStringList{} << false << "sellingPrice" << 0.0 << 0.0
        << "" << QDate() << "";
    // A boolean is not a number here; true must not turn into a price of 1.
    QTest::newRow("selling price flag fails")
        << R"({"sellingPrice": true})" << QStringList{} << false << "sellingPrice" << 0.0 << 0.0
        << "" << QDate() << "";
    // A missing price is 0, while a malformed one fails the item; the two must not be mixed up.
    QTest::newRow("selling price absent is 0") << "{}" << QStringList{"sellingPrice"} << true << ""
                                               << 0.0 << 40.0 << "18" << expiry << "2.0";
    QTest::newRow("purchase price word fails")
        << R"({"purchasePrice": "n/a"})" << QStringList{} << false << "purchasePrice" << 0.0 << 0.0
        << "" << QDate() << "";
    // Stock: a JSON number only.
    QTest::newRow("quantity absent is 0")
        << "{}" << QStringList{"quantity"} << true << "" << 118.0 << 0.0 << "18" << expiry << "2.0";
    QTest::newRow("quantity decimal") << R"({"quantity": 2.5})" << QStringList{} << true << ""
                                      << 118.0 << 2.5 << "18" << expiry << "2.0";
    // Stricter than the prices: "120" is a good sellingPrice, but "5" is no quantity.
    QTest::newRow("quantity text fails") << R"({"quantity": "5"})" << QStringList{} << false
                                         << "quantity" << 0.0 << 0.0 << "" << QDate() << "";
    // Texts must be texts.
    QTest::newRow("name number fails") << R"({"name": 12})" << QStringList{} << false << "name"
                                       << 0.0 << 0.0 << "" << QDate() << "";
    // Digits alone do not make a text; a bar code sent as a number is refused, not converted.
    QTest::newRow("barcode number fails")
        << R"({"barCode": 8901234567890})" << QStringList{} << false << "barCode" << 0.0 << 0.0
        << "" << QDate() << "";
    QTest::newRow("batch list fails") << R"({"batchNumber": ["B1"]})" << QStringList{} << false
                                      << "batchNumber" << 0.0 << 0.0 << "" << QDate() << "";
    // Null means "no value" for these texts and is accepted, unlike a value of the wrong type.
    QTest::newRow("null texts pass")
        << R"({"name": null, "hsn": null, "image": null})" << QStringList{} << true << "" << 118.0
        << 40.0 << "18" << expiry << "2.0";
    // Creation time: required ISO-8601 text.
    QTest::newRow("createdAt missing fails") << "{}" << QStringList{"createdAt"} << false
                                             << "createdAt" << 0.0 << 0.0 << "" << QDate() << "";
    QTest::newRow("createdAt malformed fails")
        << R"({"createdAt": "29/02/2024"})" << QStringList{} << false << "createdAt" << 0.0 << 0.0
        << "" << QDate() << "";
    // A number is not read as a timestamp; only text will do.
    QTest::newRow("createdAt number fails")
        << R"({"createdAt": 1709183411})" << QStringList{} << false << "createdAt" << 0.0 << 0.0
        << "" << QDate() << "";
    // MRP and version.
    QTest::newRow("mrp text fails") << R"({"mrp": "125"})" << QStringList{} << false << "mrp" << 0.0
                                    << 0.0 << "" << QDate() << "";
    // A fraction is refused, not cut down to 1.
    QTest::newRow("version decimal fails") << R"({"__v": 1.5})" << QStringList{} << false << "__v"
                                           << 0.0 << 0.0 << "" << QDate() << "";
    QTest::newRow("version text fails") << R"({"__v": "0"})" << QStringList{} << false << "__v"
                                        << 0.0 << 0.0 << "" << QDate() << "";
    // Tax texts keep the text form.
    QTest::newRow("gst rate absent is null text") << "{}" << QStringList{"GSTRate"} << true << ""
                                                  << 118.0 << 40.0 << "null" << expiry << "2.0";
    // Numbers are accepted for tax values but kept as text, so 5.5 is stored as "5.5".
    QTest::newRow("gst rate number") << R"({"GSTRate": 5.5})" << QStringList{} << true << ""
                                     << 118.0 << 40.0 << "5.5" << expiry << "2.0";
    // An integer keeps its short form: 12 becomes "12", not "12.0".
    QTest::newRow("gst rate integer") << R"({"GSTRate": 12})" << QStringList{} << true << ""
                                      << 118.0 << 40.0 << "12" << expiry << "2.0";
    // Quantity chosen for an order.
    QTest::newRow("to be sold integer becomes decimal")
        << R"({"quantityToBeSold": 2})" << QStringList{} << true << "" << 118.0 << 40.0 << "18"
        << expiry << "2.0";
    // The decimals must survive as they are, without rounding to fewer places.
    QTest::newRow("to be sold decimal")
        << R"({"quantityToBeSold": 1.2346})" << QStringList{} << true << "" << 118.0 << 40.0 << "18"
        << expiry << "1.2346";
    // Null leaves the optional empty, which fromMap() reports as "none"; it does not become 0.
    QTest::newRow("to be sold null") << R"({"quantityToBeSold": null})" << QStringList{} << true
                                     << "" << 118.0 << 40.0 << "18" << expiry << "none";
    QTest::newRow("to be sold text fails")
        << R"({"quantityToBeSold": "2"})" << QStringList{} << false << "quantityToBeSold" << 0.0
        << 0.0 << "" << QDate() << "";
    // Expiry date: first 10 characters, YYYY-MM-DD.
    QTest::newRow("expiry time part ignored")
        << R"({"expiryDate": "2025-03-31T18:30:00.000Z"})" << QStringList{} << true << "" << 118.0
        << 40.0 << "18" << expiry << "2.0";
    QTest::newRow("expiry date only") << R"({"expiryDate": "2026-01-09"})" << QStringList{} << true
                                      << "" << 118.0 << 40.0 << "18" << QDate(2026, 1, 9) << "2.0";
    QTest::newRow("expiry null") << R"({"expiryDate": null})" << QStringList{} << true << ""
                                 << 118.0 << 40.0 << "18" << QDate() << "2.0";
    QTest::newRow("expiry absent") << "{}" << QStringList{"expiryDate"} << true << "" << 118.0
                                   << 40.0 << "18" << QDate() << "2.0";
    // "2025-3-31" has only nine characters, so there is no full YYYY-MM-DD to take.
    QTest::newRow("expiry short fails")
        << R"({"expiryDate": "2025-3-31"})" << QStringList{} << false << "expiryDate" << 0.0 << 0.0
        << "" << QDate() << "";
    // Ten characters long, so it passes the length rule and has to fail on its day-first order.
    QTest::newRow("expiry not a date fails")
        << R"({"expiryDate": "31-03-2025"})" << QStringList{} << false << "expiryDate" << 0.0 << 0.0
        << "" << QDate() << "";
}

void TestProduct::fromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(bool, ok);
    QFETCH(QString, errorKey);

    // Starts from a fresh GST item in each row and applies the row's changes to it.
    const Json json = edited(gstItem(), set, remove);

    QString error;
    const auto product = Product::fromMap(json, &error);
    QCOMPARE(product.has_value(), ok);
    if (!ok) {
        // The quotes belong to the check: without them, an error about "sellerName" or
        // "batchNumber" would be hard to tell from one about a shorter key inside such a name.
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
        return;
    }
    QVERIFY(error.isEmpty());
    QFETCH(double, sellingPrice);
    QFETCH(double, quantity);
    QFETCH(QString, gstRate);
    QFETCH(QDate, expiry);
    QFETCH(QString, toBeSold);
    // QCOMPARE compares doubles with a small relative tolerance, so 106.2 read from text need not
    // match to the last bit.
    QCOMPARE(product->sellingPrice, sellingPrice);
    QCOMPARE(product->quantity, quantity);
    QCOMPARE(product->GSTRate, gstRate);
    // An empty optional is turned into a null QDate, which is how the rows spell "no expiry".
    QCOMPARE(product->expiryDate.value_or(QDate()), expiry);
    // quantityToBeSold is compared as text to pin its form too: the integer 2 must show as "2.0".
    QCOMPARE(product->quantityToBeSold ? tavlo::shortForm(*product->quantityToBeSold)
                                       : QStringLiteral("none"),
             toBeSold);
}

void TestProduct::fromMapFullItem()
{
    const auto p = Product::fromMap(gstItem());
    QVERIFY(p);
    QCOMPARE(p->name, QStringLiteral("Masala Chai 250g"));
    QCOMPARE(p->barCode, QStringLiteral("8901234567890"));
    // The item has the text "59", which is decoded to a number.
    QCOMPARE(p->purchasePrice, 59.0);
    QCOMPARE(p->user, QStringLiteral("65d0ffeeddccbbaa00112233"));
    QCOMPARE(p->_id, QStringLiteral("65e0a1b2c3d4e5f601234567"));
    // The leading zero survives because the code stays a text.
    QCOMPARE(p->hsn, QStringLiteral("0902"));
    QCOMPARE(p->mrp, 125.0);
    // The same moment as in the item, 2024-02-29T05:10:11.250Z, but written with a blank in place
    // of the T.
    QCOMPARE(p->createdAt.toUtc().toText(), QStringLiteral("2024-02-29 05:10:11.250Z"));
    QCOMPARE(p->_v, 0);
    QCOMPARE(p->saleCGST, QStringLiteral("9.00"));
    QCOMPARE(p->saleIGST, QStringLiteral("18.00"));
    QCOMPARE(p->saleSGST, QStringLiteral("9.00"));
    QCOMPARE(p->baseSellingPrice, QStringLiteral("100.00"));
    QCOMPARE(p->purchaseCGST, QStringLiteral("4.50"));
    QCOMPARE(p->purchaseIGST, QStringLiteral("9.00"));
    QCOMPARE(p->purchaseSGST, QStringLiteral("4.50"));
    QCOMPARE(p->basePurchasePrice, QStringLiteral("50.00"));
    QCOMPARE(p->sellerName, QStringLiteral("Sharma Traders"));
    QCOMPARE(p->batchNumber, QStringLiteral("B-2024-07"));

    const auto plain = Product::fromMap(plainItem());
    QVERIFY(plain);
    // Null and absent keys end up the same: barCode is null in the item and mrp is missing, and
    // both optionals are empty.
    QVERIFY(!plain->barCode && !plain->image && !plain->hsn && !plain->mrp);
    QVERIFY(!plain->quantityToBeSold && !plain->expiryDate && !plain->batchNumber);
    // The tax texts and sellerName are plain texts, not optionals; when missing they hold the word
    // "null". toMapForBilling() relies on that word to leave out tax keys.
    for (const QString *tax :
         {&plain->GSTRate, &plain->saleCGST, &plain->saleIGST, &plain->saleSGST,
          &plain->baseSellingPrice, &plain->purchaseCGST, &plain->purchaseIGST,
          &plain->purchaseSGST, &plain->basePurchasePrice, &plain->sellerName})
        QCOMPARE(*tax, QStringLiteral("null"));

    // Input that is not an object fails with an error that says so.
    QString error;
    QVERIFY(!Product::fromMap(parse(QStringLiteral("[1, 2]")), &error));
    QVERIFY(error.contains(QStringLiteral("object")));
    // The error pointer may be left out, and a JSON null is refused like the array above.
    QVERIFY(!Product::fromMap(Json(nullptr)));
}

void TestProduct::toMapForBilling_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    // Numbers come out as decimals, so 118 becomes 118.0 and the text "59" becomes 59.0, while __v
    // stays the integer 0. The expiry is cut to its date, and "available" and "subProducts" are
    // not written.
    QTest::newRow("gst item, every key in order")
        << QString::fromStdString(gstItem().dump())
        << R"({"name":"Masala Chai 250g","sellingPrice":118.0,"barCode":"8901234567890",)"
           R"("image":"https://cdn.example.in/img/chai.png","quantity":40.0,)"
           R"("user":"65d0ffeeddccbbaa00112233","hsn":"0902","mrp":125.0,)"
           R"("_id":"65e0a1b2c3d4e5f601234567","purchasePrice":59.0,)"
           R"("createdAt":"2024-02-29 05:10:11.250Z","__v":0,"GSTRate":"18","saleSGST":"9.00",)"
           R"("saleCGST":"9.00","saleIGST":"18.00","baseSellingPrice":"100.00",)"
           R"("purchaseSGST":"4.50","purchaseCGST":"4.50","purchaseIGST":"9.00",)"
           R"("basePurchasePrice":"50.00","sellerName":"Sharma Traders",)"
           R"("batchNumber":"B-2024-07","quantityToBeSold":2.0,"expiryDate":"2025-03-31"})";
    // Missing values are treated in three ways: the tax keys, mrp and expiryDate are left out,
    // batchNumber and quantityToBeSold are written as null, and sellerName goes out as the text
    // "null".
    QTest::newRow("no gst, no mrp, no expiry")
        << QString::fromStdString(plainItem().dump())
        << R"({"name":"Parle-G 100g","sellingPrice":10.0,"barCode":null,"image":null,)"
           R"("quantity":120.5,"user":"65d0ffeeddccbbaa00112233","hsn":null,)"
           R"("_id":"65e0a1b2c3d4e5f601234568","purchasePrice":8.5,)"
           R"("createdAt":"2024-01-15 11:45:00.000Z","__v":0,"sellerName":"null",)"
           R"("batchNumber":null,"quantityToBeSold":null})";
    // The text "null" in saleIGST drops the key just like an absent one, but a GSTRate of "0" is a
    // real value and stays. The base price keeps its digits as text, and a time without a zone
    // gets no Z.
    QTest::newRow("local time and micro digits, partial gst")
        << R"({"name": "Chai", "createdAt": "2024-03-05 14:07:09.123456", "GSTRate": "0",)"
           R"( "baseSellingPrice": 12.600000000000001, "saleIGST": "null"})"
        << R"({"name":"Chai","sellingPrice":0.0,"barCode":null,"image":null,"quantity":0.0,)"
           R"("user":null,"hsn":null,"_id":null,"purchasePrice":0.0,)"
           R"("createdAt":"2024-03-05 14:07:09.123456","__v":null,"GSTRate":"0",)"
           R"("baseSellingPrice":"12.600000000000001","sellerName":"null","batchNumber":null,)"
           R"("quantityToBeSold":null})";
}

void TestProduct::toMapForBilling()
{
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QString error;
    const auto product = Product::fromMap(parse(item), &error);
    QVERIFY2(product, qPrintable(error));
    // The keys are compared in the order they are written, so moving one in toMapForBilling()
    // fails here.
    QCOMPARE(QString::fromStdString(product->toMapForBilling().dump()), expected);
}

void TestProduct::billingFormRoundTrip_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("gst item") << QString::fromStdString(gstItem().dump());
    QTest::newRow("plain item") << QString::fromStdString(plainItem().dump());
    // Covers a partly filled GST item: sale taxes present, purchase taxes missing, and a creation
    // time without milliseconds.
    QTest::newRow("order entry rewrote the prices")
        << R"({"_id": "p1", "name": "Tea", "sellingPrice": 106.2, "createdAt": "2024-03-05T08:37:09Z",)"
           R"( "GSTRate": "18", "baseSellingPrice": "90.0", "saleIGST": "16.20", "saleCGST": "8.10",)"
           R"( "saleSGST": "8.10", "quantityToBeSold": 3.5, "mrp": 0.5, "__v": 7})";
    // Nearly everything is absent here, so the defaults have to survive the trip as well. Six
    // digits of a second must not be cut to three.
    QTest::newRow("local time with micro digits")
        << R"({"_id": "p2", "createdAt": "2024-03-05 14:07:09.123456", "expiryDate": "2024-12-01"})";
}

void TestProduct::billingFormRoundTrip()
{
    QFETCH(QString, item);
    const auto product = Product::fromMap(parse(item));
    QVERIFY(product);
    QString error;
    const auto back = Product::fromMap(product->toMapForBilling(), &error);
    QVERIFY2(back, qPrintable(error));
    // Compares whole products, so whatever the billing form leaves out must decode to the value it
    // had. A GSTRate of "null", for example, is not written, and its absence reads back as "null".
    QVERIFY(*back == *product);
}

void TestProduct::subProduct_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("encoded");
    // The input order does not matter; the output order is name, inventoryId, quantity, and the
    // integer 2 is written as 2.0.
    QTest::newRow("component") << R"({"inventoryId": "p9", "quantity": 2, "name": "Sugar 1kg"})"
                               << true
                               << R"({"name":"Sugar 1kg","inventoryId":"p9","quantity":2.0})";
    QTest::newRow("decimal quantity, null name")
        << R"({"name": null, "inventoryId": null, "quantity": 0.25})" << true
        << R"({"name":null,"inventoryId":null,"quantity":0.25})";
    QTest::newRow("quantity text fails") << R"({"name": "a", "quantity": "2"})" << false << "";
    // A component must state its quantity, whereas a Product without one counts as 0.
    QTest::newRow("quantity missing fails") << R"({"name": "a"})" << false << "";
    QTest::newRow("name number fails") << R"({"name": 3, "quantity": 1})" << false << "";
}

void TestProduct::subProduct()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(QString, encoded);
    const auto sub = SubProduct::fromMap(parse(json));
    QCOMPARE(sub.has_value(), ok);
    if (ok) {
        QCOMPARE(QString::fromStdString(sub->toMap().dump()), encoded);
        // Both sides are optionals. Since sub holds a value here, a failed second decode would
        // compare unequal and not slip through.
        QVERIFY(SubProduct::fromMap(sub->toMap()) == sub);
    }
}

void TestProduct::formFromMap_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorKey");
    QTest::newRow("gst item") << "{}" << QStringList{} << true << "";
    // The form needs the list, although Product::fromMap() accepts an item without it.
    QTest::newRow("subProducts missing fails")
        << "{}" << QStringList{"subProducts"} << false << "subProducts";
    QTest::newRow("subProducts null fails")
        << R"({"subProducts": null})" << QStringList{} << false << "subProducts";
    QTest::newRow("subProducts object fails")
        << R"({"subProducts": {}})" << QStringList{} << false << "subProducts";
    // The fault lies in the component's quantity, but the error has to name the outer key
    // "subProducts".
    QTest::newRow("bad component fails")
        << R"({"subProducts": [{"quantity": "1"}]})" << QStringList{} << false << "subProducts";
    QTest::newRow("name number fails") << R"({"name": 5})" << QStringList{} << false << "name";
    QTest::newRow("available text fails")
        << R"({"available": "yes"})" << QStringList{} << false << "available";
    // Flags must be JSON booleans; the text "true" is refused.
    QTest::newRow("GSTincluded text fails")
        << R"({"GSTincluded": "true"})" << QStringList{} << false << "GSTincluded";
    QTest::newRow("unit number fails") << R"({"unit": 1})" << QStringList{} << false << "unit";
    // The same ten-character rule as in Product: "2025" is too short to be a date.
    QTest::newRow("expiry short fails")
        << R"({"expiryDate": "2025"})" << QStringList{} << false << "expiryDate";
}

void TestProduct::formFromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(bool, ok);
    QFETCH(QString, errorKey);
    const Json json = edited(gstItem(), set, remove);
    QString error;
    const auto form = ProductFormInput::fromMap(json, &error);
    QCOMPARE(form.has_value(), ok);
    // Only the failing rows say more than pass or fail; the values of a good form are covered by
    // formToMap().
    if (!ok)
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
}

void TestProduct::formToMap_data()
{
    QTest::addColumn<QString>("item"); // decoded with ProductFormInput::fromMap
    QTest::addColumn<bool>("condition");
    QTest::addColumn<QString>("expected");

    // Prices, stock and MRP leave as short texts, 118 as "118" and not "118.0", and the expiry as
    // midnight of its day. GSTincluded is true although the item does not have it.
    QTest::newRow("loaded gst item, condition on")
        << QString::fromStdString(gstItem().dump()) << true
        << R"({"name":"Masala Chai 250g","purchasePrice":"59","sellingPrice":"118",)"
           R"("barCode":"8901234567890","quantity":"40","hsn":"0902",)"
           R"("id":"65e0a1b2c3d4e5f601234567","expiryDate":"2025-03-31T00:00:00.000",)"
           R"("GSTRate":"18","saleSGST":"9.00","saleCGST":"9.00","saleIGST":"18.00",)"
           R"("purchaseSGST":"4.50","purchaseCGST":"4.50","purchaseIGST":"9.00",)"
           R"("condition":true,"baseSellingPrice":"100.00","basePurchasePrice":"50.00",)"
           R"("sellerName":"Sharma Traders","available":true,"GSTincluded":true,)"
           R"("batchNumber":"B-2024-07","mrp":"125","subProducts":[]})";
    // With condition off, the rates, the tax amounts, both base prices, GSTincluded and condition
    // itself are missing; sellerName and batchNumber stay.
    QTest::newRow("loaded gst item, condition off sends no gst key")
        << QString::fromStdString(gstItem().dump()) << false
        << R"({"name":"Masala Chai 250g","purchasePrice":"59","sellingPrice":"118",)"
           R"("barCode":"8901234567890","quantity":"40","hsn":"0902",)"
           R"("id":"65e0a1b2c3d4e5f601234567","expiryDate":"2025-03-31T00:00:00.000",)"
           R"("sellerName":"Sharma Traders","available":true,"batchNumber":"B-2024-07",)"
           R"("mrp":"125","subProducts":[]})";
    // An empty purchase price and a missing bar code lose their keys, a missing hsn or id is sent
    // as the text "null", and a missing MRP as "". The explicit false of GSTincluded must not be
    // replaced by the default.
    QTest::newRow("no mrp, no barcode, empty purchase price, components")
        << R"({"name": "Combo", "sellingPrice": 50, "purchasePrice": "", "quantity": 3,)"
           R"( "GSTincluded": false, "available": false, "subProducts":)"
           R"( [{"name": "Tea", "inventoryId": "p1", "quantity": 1}, {"name": "Rusk", "inventoryId": "p2", "quantity": 0.5}]})"
        << true
        << R"({"name":"Combo","sellingPrice":"50","quantity":"3","hsn":"null","id":"null",)"
           R"("GSTRate":"null","saleSGST":"null","saleCGST":"null","saleIGST":"null",)"
           R"("purchaseSGST":"null","purchaseCGST":"null","purchaseIGST":"null",)"
           R"("condition":true,"baseSellingPrice":"null","basePurchasePrice":"null",)"
           R"("sellerName":"null","available":false,"GSTincluded":false,"mrp":"",)"
           R"("subProducts":[{"name":"Tea","inventoryId":"p1","quantity":1.0},)"
           R"({"name":"Rusk","inventoryId":"p2","quantity":0.5}]})";
    // Null counts as unset, and unset is sent as true. The absent quantity goes out as the text
    // "null" in a form that was decoded from an item.
    QTest::newRow("GSTincluded null is sent as true")
        << R"({"name": "X", "sellingPrice": "10", "GSTincluded": null, "subProducts": []})" << true
        << R"({"name":"X","sellingPrice":"10","quantity":"null","hsn":"null","id":"null",)"
           R"("GSTRate":"null","saleSGST":"null","saleCGST":"null","saleIGST":"null",)"
           R"("purchaseSGST":"null","purchaseCGST":"null","purchaseIGST":"null",)"
           R"("condition":true,"baseSellingPrice":"null","basePurchasePrice":"null",)"
           R"("sellerName":"null","available":true,"GSTincluded":true,"mrp":"",)"
           R"("subProducts":[]})";
}

void TestProduct::formToMap()
{
    QFETCH(QString, item);
    QFETCH(bool, condition);
    QFETCH(QString, expected);
    QString error;
    auto form = ProductFormInput::fromMap(parse(item), &error);
    QVERIFY2(form, qPrintable(error));
    // The items have no "condition" key, so the switch is set here, after decoding and before
    // writing.
    form->condition = condition;
    QCOMPARE(QString::fromStdString(form->toMap().dump()), expected);
}

void TestProduct::formLoadAndSave()
{
    // A new form: defaults of the editor.
    ProductFormInput fresh;
    QVERIFY(fresh.available);
    QCOMPARE(fresh.GSTincluded, true);
    QVERIFY(!fresh.condition);
    // Unset members of a new form are JSON null, unlike the text "null" that a loaded form sends
    // for missing values. subProducts is null as well and not an empty list, and quantity, barCode
    // and purchasePrice have no key at all.
    QCOMPARE(QString::fromStdString(fresh.toMap().dump()),
             QStringLiteral(R"({"name":null,"sellingPrice":null,"hsn":null,)"
                            R"("id":null,"sellerName":null,"available":true,"mrp":"",)"
                            R"("subProducts":null})"));

    // Loading keeps what the editor shows but never sends.
    const auto loaded = ProductFormInput::fromMap(gstItem());
    QVERIFY(loaded);
    QCOMPARE(loaded->image, QStringLiteral("https://cdn.example.in/img/chai.png"));
    // The item has no unit, and the form holds an empty text for it, not the word "null".
    QCOMPARE(loaded->unit, QStringLiteral(""));
    QCOMPARE(loaded->expiryDate, QDate(2025, 3, 31));
    // Empty because the item does not say. Only toMap() fills in true, so a loaded form still
    // tells "not stated" from a stated false.
    QVERIFY(!loaded->GSTincluded);
    QCOMPARE(loaded->subProducts, QList<SubProduct>{});
    QVERIFY(!loaded->toMap().contains("image"));
    QVERIFY(!loaded->toMap().contains("unit"));

    // A typed MRP travels as its text.
    ProductFormInput typed;
    typed.mrp = QStringLiteral("99.5");
    // The word "null" counts as no bar code, so the key must be left out and not sent as a real
    // code.
    typed.barCode = QStringLiteral("null");
    // Zero is a price like others and is sent; only an empty text or an unset price drops the key.
    typed.purchasePrice = QStringLiteral("0");
    const Json body = typed.toMap();
    // Dumped with its quotes to show that it is the text "99.5" and not the number 99.5.
    QCOMPARE(QString::fromStdString(body.at("mrp").dump()), QStringLiteral(R"("99.5")"));
    QVERIFY(!body.contains("barCode"));
    QCOMPARE(QString::fromStdString(body.at("purchasePrice").dump()), QStringLiteral(R"("0")"));

    // An unset quantity is left out (an update keeps the stock); blanks in HSN and MRP are empty.
    ProductFormInput blanks;
    blanks.hsn = QStringLiteral("  ");
    blanks.mrp = QStringLiteral(" ");
    const Json blankBody = blanks.toMap();
    QVERIFY(!blankBody.contains("quantity"));
    // The two blank fields end differently: hsn becomes JSON null, while mrp below becomes an
    // empty text.
    QVERIFY(blankBody.at("hsn").is_null());
    QCOMPARE(QString::fromStdString(blankBody.at("mrp").dump()), QStringLiteral(R"("")"));
}

QTEST_GUILESS_MAIN(TestProduct)
#include "tst_product.moc"
