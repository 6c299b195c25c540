/*
 * Checks how orders and their lines are read from JSON, written in the forms the backend takes,
 * and copied by writing the copy form and reading it back. Most tests start from storedOrder() or
 * from lines built by hand, and data rows patch the JSON to probe one key at a time. Written forms
 * are compared as exact text, so key order and the way a number is printed are part of what is
 * fixed here. Many text fields read a missing value as the word "null", which the tests keep apart
 * from an empty optional. The last two tests read whole responses from fixture files.
 */
#include "jsonfixtures.h"
#include "models/order.h"

#include <QFile>
#include <QTest>

using tavlo::Json;

class TestOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row it added.
    void orderTypeText_data();
    void orderTypeText();
    void lineFromMap_data();
    void lineFromMap();
    void lineForms_data();
    void lineForms();
    void fromMap_data();
    void fromMap();
    void nestedErrorNamesThePath();
    void fromMapForParty_data();
    void fromMapForParty();
    void toMapForCopy();
    void copyFormRoundTrip_data();
    void copyFormRoundTrip();
    void copyIsIndependent();
    void saleFixture();
    void creditHistoryFixture();
};

using namespace jsonfixtures;

namespace {

// The directory is fixed at compile time by the macro. A file that cannot be opened gives a null
// value, in which contains() finds no key, so callers check for the expected key before they read
// it.
Json readFixture(const char *name)
{
    QFile file(QStringLiteral(TAVLOPOS_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}

/** A product with GST details whose base price and discount add up to 100. */
const char *const kGstProduct =
    R"({"_id": "p-gst", "name": "Chai", "sellingPrice": 100, "purchasePrice": 59.5,)"
    R"( "quantity": 10, "createdAt": "2024-02-29T05:10:11.250Z", "__v": 0, "GSTRate": "18",)"
    R"( "baseSellingPrice": "84.75", "saleIGST": "15.25", "saleCGST": "7.63", "saleSGST": "7.63",)"
    R"( "sellerName": "Sharma Traders", "quantityToBeSold": 2})";

/** A product without GST details. */
const char *const kPlainProduct =
    R"({"_id": "p-plain", "name": "Biscuit", "sellingPrice": 10, "purchasePrice": 8,)"
    R"( "quantity": 100, "createdAt": "2024-01-15T11:45:00.000Z", "__v": 3})";

// Each call makes a new object, so two lines never share a product unless a test passes the same
// pointer. JSON that does not decode gives nullptr.
std::shared_ptr<Product> product(const char *json)
{
    auto decoded = Product::fromMap(Json::parse(json));
    return decoded ? std::make_shared<Product>(*decoded) : nullptr;
}

// Leaves the line's price unset and accepts a null product, which the failure cases need.
std::shared_ptr<OrderItemInput> line(std::shared_ptr<Product> p, double quantity,
                                     const QString &discount)
{
    auto item = std::make_shared<OrderItemInput>();
    item->product = std::move(p);
    item->quantity = quantity;
    item->discountAmt = discount;
    return item;
}

/** A stored order as the backend sends it. */
Json storedOrder()
{
    // The value types are mixed: estimateNum, total and the phone number are numbers here but are
    // read as text, while invoiceNum has to be text already. The order is built anew on each call,
    // so a test may change its own.
    Json order = parse(QStringLiteral(R"({
        "_id": "o1", "kotId": "2024-03-05 14:07:09.123", "orderItems": [],
        "modeOfPayment": [{"mode": "Cash", "amount": 100}], "id": "c1",
        "party": {"_id": "pa1", "name": "Ravi", "phoneNumber": 9876543210,
                  "createdAt": "2024-02-01T08:00:00.000Z", "balance": 20},
        "user": {"_id": "u1", "taxFile": "monthly"}, "invoiceNum": "42", "estimateNum": 7,
        "createdAt": "2024-03-05T08:37:09.123Z", "total": 118, "businessName": "Kumar Stores",
        "businessAddress": "MG Road", "reciverName": "Ravi", "gst": "27ABCDE1234F1Z5",
        "tableNo": "4"})"));
    Json item = parse(QStringLiteral(R"({"price": 100, "quantity": 2, "discountAmt": "15.25",)"
                                     R"( "saleCGST": "7.63", "saleSGST": "7.63",)"
                                     R"( "baseSellingPrice": "84.75", "saleIGST": "15.25"})"));
    // The product is embedded as a full object. An order can also carry just an id here, and then
    // the line has no product.
    item["product"] = Json::parse(kGstProduct);
    order["orderItems"].push_back(item);
    return order;
}

} // namespace

void TestOrder::orderTypeText_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<QString>("text");
    // The prefix is part of the text, so the enumerator name alone is not a valid form.
    QTest::newRow("sale") << OrderType::sale << "OrderType.sale";
    QTest::newRow("purchase") << OrderType::purchase << "OrderType.purchase";
    QTest::newRow("estimate") << OrderType::estimate << "OrderType.estimate";
    QTest::newRow("saleReturn") << OrderType::saleReturn << "OrderType.saleReturn";
    QTest::newRow("none") << OrderType::none << "OrderType.none";
}

void TestOrder::orderTypeText()
{
    QFETCH(OrderType, type);
    QFETCH(QString, text);
    QCOMPARE(toText(type), text);
    QCOMPARE(orderTypeFromText(text), type);
    // Cuts off the 10 characters of "OrderType.", leaving for example "sale", which must not be
    // recognised.
    QVERIFY(!orderTypeFromText(text.mid(10)));
}

void TestOrder::lineFromMap_data()
{
    QTest::addColumn<QString>("set"); // written over a line carrying the GST product
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("hasProduct");
    QTest::addColumn<QString>("discount");

    // The unpatched line sets the baseline; each row after it changes or removes one key and
    // leaves the other values as they are here.
    QTest::newRow("stored line") << "{}" << QStringList{} << true << "" << 100.0 << 2.0 << true
                                 << "15.25";
    // A price may arrive as text that holds a number. The quantity has no such leniency, as a
    // later row shows.
    QTest::newRow("price as text") << R"({"price": "118.5"})" << QStringList{} << true << ""
                                   << 118.5 << 2.0 << true << "15.25";
    // In failing rows the last four columns are fillers: the test returns before it reads them.
    QTest::newRow("price missing fails")
        << "{}" << QStringList{"price"} << false << "price" << 0.0 << 0.0 << false << "";
    QTest::newRow("price null fails")
        << R"({"price": null})" << QStringList{} << false << "price" << 0.0 << 0.0 << false << "";
    QTest::newRow("price word fails")
        << R"({"price": "free"})" << QStringList{} << false << "price" << 0.0 << 0.0 << false << "";
    // A missing quantity becomes 0, while a missing price fails the line.
    QTest::newRow("quantity absent is 0")
        << "{}" << QStringList{"quantity"} << true << "" << 100.0 << 0.0 << true << "15.25";
    QTest::newRow("quantity text fails") << R"({"quantity": "2"})" << QStringList{} << false
                                         << "quantity" << 0.0 << 0.0 << false << "";
    // A bare id is accepted and gives a line without a product; an object that does not decode is
    // an error instead.
    QTest::newRow("product id gives no product") << R"({"product": "p-gst"})" << QStringList{}
                                                 << true << "" << 100.0 << 2.0 << false << "15.25";
    QTest::newRow("product absent")
        << "{}" << QStringList{"product"} << true << "" << 100.0 << 2.0 << false << "15.25";
    QTest::newRow("product that does not decode fails")
        << R"({"product": {"name": "no creation time"}})" << QStringList{} << false << "product"
        << 0.0 << 0.0 << false << "";
    // The absent value becomes the four-letter word "null", not empty text.
    QTest::newRow("discount absent is null text")
        << "{}" << QStringList{"discountAmt"} << true << "" << 100.0 << 2.0 << true << "null";
    QTest::newRow("discount number keeps its text")
        << R"({"discountAmt": 20})" << QStringList{} << true << "" << 100.0 << 2.0 << true << "20";
    // This key may be a number or the word "null", but other text has to parse as a number. The
    // test checks only that decoding succeeds or fails, not the value read.
    QTest::newRow("original base number") << R"({"originalbaseSellingPrice": 100})" << QStringList{}
                                          << true << "" << 100.0 << 2.0 << true << "15.25";
    QTest::newRow("original base null text")
        << R"({"originalbaseSellingPrice": "null"})" << QStringList{} << true << "" << 100.0 << 2.0
        << true << "15.25";
    QTest::newRow("original base word fails")
        << R"({"originalbaseSellingPrice": "abc"})" << QStringList{} << false
        << "originalbaseSellingPrice" << 0.0 << 0.0 << false << "";
    // An empty errorKey means that some error text is required but no key is expected in it.
    QTest::newRow("not an object fails")
        << "[]" << QStringList{} << false << "" << 0.0 << 0.0 << false << "";
}

void TestOrder::lineFromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(bool, ok);
    QFETCH(QString, errorKey);

    // Copies the line out of a temporary order, so the changes below touch nothing else.
    Json json = storedOrder()["orderItems"][0];
    const Json patch = parse(set);
    // update() replaces whole top-level keys: a patch with a product swaps the entire product and
    // does not merge into it. A patch that is not an object takes the place of the line.
    if (patch.is_object()) {
        json.update(patch);
    } else {
        json = patch;
    }
    // Removal comes after the patch, so a key named in both would end up absent.
    for (const QString &key : remove)
        json.erase(key.toStdString());

    QString error;
    const auto item = OrderItemInput::fromMap(json, &error);
    QCOMPARE(item.has_value(), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        // The key is looked for with its quotation marks, so it cannot match part of a longer
        // name.
        if (!errorKey.isEmpty())
            QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')),
                     qPrintable(error));
        return;
    }
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(bool, hasProduct);
    QFETCH(QString, discount);
    QCOMPARE(item->price, price);
    QCOMPARE(item->quantity, quantity);
    QCOMPARE(item->product != nullptr, hasProduct);
    QCOMPARE(item->discountAmt, discount);
    if (hasProduct)
        QCOMPARE(item->product->_id, QStringLiteral("p-gst"));
}

void TestOrder::lineForms_data()
{
    QTest::addColumn<QString>("productJson"); // "" for a line without a product
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("expected"); // "" when the form must fail

    const QString gst = QLatin1String(kGstProduct);
    const QString plain = QLatin1String(kPlainProduct);

    // The original base price is the sum 84.75 + 15.25 = 100, printed as "100.0". The quantity of
    // 2 plays no part in it.
    QTest::newRow("sale: base and discount make 100.0")
        << gst << 2.0 << "15.25"
        << "sale"
        << R"({"price":100.0,"quantity":2.0,"product":"p-gst","saleCGST":"7.63","saleSGST":"7.63",)"
           R"("baseSellingPrice":"84.75","saleIGST":"15.25","discountAmt":"15.25",)"
           R"("originalbaseSellingPrice":"100.0"})";
    // With no GST details the base counts as 0, so the sum is just the discount. The discount
    // itself is sent as typed, "2.50", while the computed sum is printed anew as "2.5".
    QTest::newRow("sale: no gst sends zeros, original is the discount")
        << plain << 1.5 << "2.50"
        << "sale"
        << R"({"price":10.0,"quantity":1.5,"product":"p-plain","saleCGST":"0","saleSGST":"0",)"
           R"("baseSellingPrice":"0","saleIGST":"0","discountAmt":"2.50",)"
           R"("originalbaseSellingPrice":"2.5"})";
    QTest::newRow("sale: new line discount 0")
        << plain << 3.0 << "0"
        << "sale"
        << R"({"price":10.0,"quantity":3.0,"product":"p-plain","saleCGST":"0","saleSGST":"0",)"
           R"("baseSellingPrice":"0","saleIGST":"0","discountAmt":"0",)"
           R"("originalbaseSellingPrice":"0.0"})";
    // 0.1 + 0.2 in binary floating point is 0.30000000000000004, and that is sent as it stands.
    // Rounding it would change the text and fail this row.
    QTest::newRow("sale: sum written as formed, whatever the quantity")
        << R"({"_id": "p3", "sellingPrice": 0.5, "createdAt": "2024-01-01", "baseSellingPrice": "0.1"})"
        << 7.0 << "0.2"
        << "sale"
        << R"({"price":0.5,"quantity":7.0,"product":"p3","saleCGST":"0","saleSGST":"0",)"
           R"("baseSellingPrice":"0.1","saleIGST":"0","discountAmt":"0.2",)"
           R"("originalbaseSellingPrice":"0.30000000000000004"})";
    // The discount is kept as text and becomes a number only when the form is written, so bad text
    // shows up here and not earlier.
    QTest::newRow("sale: discount not a number fails") << gst << 1.0 << "abc"
                                                       << "sale"
                                                       << "";
    // The product's base price goes into the same sum, so it must parse as a number too.
    QTest::newRow("sale: base not a number fails")
        << R"({"_id": "p4", "createdAt": "2024-01-01", "baseSellingPrice": "n/a"})" << 1.0 << "0"
        << "sale"
        << "";
    QTest::newRow("sale: no product fails") << "" << 1.0 << "0"
                                            << "sale"
                                            << "";
    // Unlike the sale form, which sends the product's id, this one embeds the product. Its absent
    // fields are written as null, except sellerName, which goes out as the word "null".
    QTest::newRow("copy: the whole product")
        << plain << 2.0 << "0"
        << "copy"
        << R"({"price":10.0,"quantity":2.0,"product":{"name":"Biscuit","sellingPrice":10.0,)"
           R"("barCode":null,"image":null,"quantity":100.0,"user":null,"hsn":null,)"
           R"("_id":"p-plain","purchasePrice":8.0,"createdAt":"2024-01-15 11:45:00.000Z",)"
           R"("__v":3,"sellerName":"null","batchNumber":null,"quantityToBeSold":null},)"
           R"("saleCGST":"0","saleSGST":"0","baseSellingPrice":"0","saleIGST":"0",)"
           R"("discountAmt":"0","originalbaseSellingPrice":"0.0"})";
    QTest::newRow("copy: no product fails") << "" << 1.0 << "0"
                                            << "copy"
                                            << "";
    // Empty text does not count as 0: the form fails just as it does for a word.
    QTest::newRow("copy: discount not a number fails") << plain << 1.0 << ""
                                                       << "copy"
                                                       << "";
    // Uses the product's purchase price of 59.5 instead of its selling price, and ignores the
    // line's discount of 15.25.
    QTest::newRow("purchase: purchase price, discount 0")
        << gst << 4.0 << "15.25"
        << "purchase"
        << R"({"price":59.5,"discount":0,"quantity":4.0,"product":"p-gst"})";
    // The only form that can do without a product: the price becomes 1 and the product null.
    QTest::newRow("purchase: no product sends price 1")
        << "" << 1.0 << "0"
        << "purchase"
        << R"({"price":1,"discount":0,"quantity":1.0,"product":null})";
    // The line id is a constant in the form. The next row sends the same one for another product,
    // so it does not identify a line.
    QTest::newRow("return: fixed line id")
        << gst << 1.0 << "15.25"
        << "return"
        << R"({"price":100.0,"quantity":1.0,"product":"p-gst","_id":"657442744ee866a10928da95"})";
    QTest::newRow("return: same id for another product")
        << plain << 2.0 << "0"
        << "return"
        << R"({"price":10.0,"quantity":2.0,"product":"p-plain","_id":"657442744ee866a10928da95"})";
    QTest::newRow("return: no product fails") << "" << 1.0 << "0"
                                              << "return"
                                              << "";
}

void TestOrder::lineForms()
{
    QFETCH(QString, productJson);
    QFETCH(double, quantity);
    QFETCH(QString, discount);
    QFETCH(QString, form);
    QFETCH(QString, expected);

    std::shared_ptr<Product> p;
    // Empty text leaves p null, which is how the rows without a product are made.
    if (!productJson.isEmpty()) {
        p = product(productJson.toUtf8().constData());
        QVERIFY(p);
    }
    const auto item = line(p, quantity, discount);
    item->price = 0; // the line's own price is never sent

    QString error;
    std::optional<Json> encoded;
    // toPurchaseMap() takes no error argument, in keeping with the row where it succeeds without a
    // product; each of the other three needs one.
    if (form == QLatin1String("sale"))
        encoded = item->toSaleMap(&error);
    else if (form == QLatin1String("copy"))
        encoded = item->toMapCopy(&error);
    else if (form == QLatin1String("purchase"))
        encoded = item->toPurchaseMap();
    else
        encoded = item->toSaleReturnMap(&error);

    // Failure must return nothing and also say why.
    if (expected.isEmpty()) {
        QVERIFY(!encoded);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(encoded, qPrintable(error));
    // Compared as text, so 10.0 and 10 differ, and so do the number 0 and the text "0".
    QCOMPARE(dump(*encoded), expected);
}

void TestOrder::fromMap_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorKey");

    QTest::newRow("stored order") << "{}" << QStringList{} << true << "";
    // An order without items needs an empty list; leaving the key out is an error.
    QTest::newRow("orderItems missing fails")
        << "{}" << QStringList{"orderItems"} << false << "orderItems";
    QTest::newRow("orderItems object fails")
        << R"({"orderItems": {}})" << QStringList{} << false << "orderItems";
    // A fault inside a line is reported under the order's own key, with the line's message behind
    // it. A single bad line fails the whole order.
    QTest::newRow("line without price fails")
        << R"({"orderItems": [{"quantity": 1}]})" << QStringList{} << false << "orderItems";
    QTest::newRow("line quantity text fails")
        << R"({"orderItems": [{"price": 1, "quantity": "1"}]})" << QStringList{} << false
        << "orderItems";
    // Each payment must be an object, though its contents are kept without being interpreted.
    QTest::newRow("payment entry not an object fails")
        << R"({"modeOfPayment": ["Cash"]})" << QStringList{} << false << "modeOfPayment";
    QTest::newRow("payments not a list fails")
        << R"({"modeOfPayment": "Cash"})" << QStringList{} << false << "modeOfPayment";
    // A party given as an object must decode fully; one given as an id text is simply left out, as
    // the supplier entry in the last test shows.
    QTest::newRow("party that does not decode fails")
        << R"({"party": {"name": "No time"}})" << QStringList{} << false << "party";
    QTest::newRow("user that does not decode fails")
        << R"({"user": {"_id": 5}})" << QStringList{} << false << "user";
    QTest::newRow("createdAt malformed fails")
        << R"({"createdAt": "05/03/2024"})" << QStringList{} << false << "createdAt";
    QTest::newRow("id number fails") << R"({"id": 1})" << QStringList{} << false << "id";
    // Numbers are not turned into text here, although estimateNum, total and the phone number do
    // allow it.
    QTest::newRow("invoice number as number fails")
        << R"({"invoiceNum": 42})" << QStringList{} << false << "invoiceNum";
    QTest::newRow("receiver name number fails")
        << R"({"reciverName": 5})" << QStringList{} << false << "reciverName";
    QTest::newRow("gst flag fails") << R"({"gst": false})" << QStringList{} << false << "gst";
}

void TestOrder::fromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(bool, ok);
    QFETCH(QString, errorKey);
    const Json json = edited(storedOrder(), set, remove);

    QString error;
    const auto order = Order::fromMap(json, &error);
    QCOMPARE(order.has_value(), ok);
    if (!ok) {
        // The quotation marks matter most for the short key "id", which would otherwise match
        // inside other words.
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
        return;
    }
    QCOMPARE(order->_id, QStringLiteral("o1"));
    QCOMPARE(order->kotId, QStringLiteral("2024-03-05 14:07:09.123"));
    QCOMPARE(order->orderItems.size(), 1);
    // Reading through the product is only valid because the stored line embeds it as an object.
    QCOMPARE(order->orderItems[0]->product->_id, QStringLiteral("p-gst"));
    QCOMPARE(order->modeOfPayment.size(), size_t(1));
    // The payment comes back with its keys in the order sent and the amount still the whole number
    // 100, since it stays JSON.
    QCOMPARE(dump(order->modeOfPayment[0]), QStringLiteral(R"({"mode":"Cash","amount":100})"));
    QCOMPARE(order->id, QStringLiteral("c1"));
    QVERIFY(order->party);
    QCOMPARE(order->party->_id, QStringLiteral("pa1"));
    // Sent as a number, held as text.
    QCOMPARE(order->party->phoneNumber, QStringLiteral("9876543210"));
    QVERIFY(order->user);
    QCOMPARE(order->user->_id, QStringLiteral("u1"));
    QCOMPARE(order->user->taxFile, QStringLiteral("monthly"));
    QCOMPARE(order->invoiceNum, QStringLiteral("42"));
    QCOMPARE(order->estimateNum, QStringLiteral("7"));
    // Sent with a T between date and time, printed with a space. Converting to UTC first makes the
    // text independent of the machine's time zone.
    QCOMPARE(order->createdAt.toUtc().toText(), QStringLiteral("2024-03-05 08:37:09.123Z"));
    QCOMPARE(order->total, QStringLiteral("118"));
    QCOMPARE(order->businessName, QStringLiteral("Kumar Stores"));
    QCOMPARE(order->businessAddress, QStringLiteral("MG Road"));
    QCOMPARE(order->reciverName, QStringLiteral("Ravi"));
    QCOMPARE(order->gst, QStringLiteral("27ABCDE1234F1Z5"));
    QCOMPARE(order->tableNo, QStringLiteral("4"));
}

void TestOrder::nestedErrorNamesThePath()
{
    Json json = storedOrder();
    // Copies the good line to position 1 and breaks only that copy, so the index in the message is
    // known to come from the failing line.
    json["orderItems"].push_back(json["orderItems"][0]);
    json["orderItems"][1]["product"].erase("createdAt");
    QString error;
    QVERIFY(!Order::fromMap(json, &error));
    // Each level puts its own type and key in front of the inner message, which gives the path
    // from the order down to createdAt. The index counts from 0.
    QCOMPARE(error, QStringLiteral(R"(Order: "orderItems"[1]: OrderItemInput: "product": )"
                                   R"(Product: "createdAt" is required)"));
}

void TestOrder::fromMapForParty_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("createdNow");

    // The broken party would fail fromMap(); here it is ignored. The kotId is given too, and the
    // test expects it to be dropped.
    QTest::newRow("credit entry") << R"({"_id": "e1", "orderItems": [], "total": 500,)"
                                     R"( "createdAt": "2024-03-06T09:00:00.000Z",)"
                                     R"( "party": {"broken": true}, "kotId": "k"})"
                                  << true << false;
    // A missing time is filled in with the current one, but the text "null" in the next row is a
    // malformed time and fails.
    QTest::newRow("createdAt absent is now")
        << R"({"_id": "e1", "orderItems": []})" << true << true;
    QTest::newRow("createdAt null text fails")
        << R"({"_id": "e1", "orderItems": [], "createdAt": "null"})" << false << false;
    QTest::newRow("orderItems missing fails") << R"({"_id": "e1"})" << false << false;
    QTest::newRow("payment text fails")
        << R"({"orderItems": [], "modeOfPayment": [1]})" << false << false;
}

void TestOrder::fromMapForParty()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(bool, createdNow);
    // Taken before decoding, so a time filled in by the decoder cannot be earlier than this.
    const auto before = tavlo::DateTime::now();
    QString error;
    const auto order = Order::fromMapForParty(parse(json), &error);
    QCOMPARE(order.has_value(), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // The party key is never read; the entry's own id stands in for the party.
    QVERIFY(order->party);
    QCOMPARE(order->party->_id, order->_id);
    // Compares the whole party with one that has only its id set, so any other field filled in by
    // the decoder would show up.
    QVERIFY(*order->party == [&] {
        Party only;
        only._id = order->_id;
        return only;
    }());
    // This form sets "-1" where fromMap() would leave the word "null".
    QCOMPARE(order->tableNo, QStringLiteral("-1"));
    QVERIFY(!order->kotId && !order->invoiceNum && !order->estimateNum);
    QVERIFY(!order->reciverName && !order->businessName && !order->businessAddress && !order->gst);
    // Only the credit entry carries a total, so the other row that succeeds checks the time
    // instead.
    if (createdNow)
        QVERIFY(!(order->createdAt < before));
    else
        QCOMPARE(order->total, QStringLiteral("500"));
}

void TestOrder::toMapForCopy()
{
    Order order;
    order.id = QStringLiteral("c1");
    order.kotId = QStringLiteral("2024-03-05 14:07:09.123456");
    // The line's own price is never set; the 10.0 in the expected text is the product's selling
    // price.
    order.orderItems = {line(product(kPlainProduct), 2, QStringLiteral("0"))};
    order.modeOfPayment = {parse(QStringLiteral(R"({"mode": "UPI", "amount": 20.5})"))};
    order.party = Party();
    order.party->_id = QStringLiteral("pa1");
    order.reciverName = QStringLiteral("Ravi");
    // Empty text stays empty in the form, while businessAddress and gst, which are never set, are
    // written as null.
    order.businessName = QStringLiteral("");
    order.tableNo = QStringLiteral("7");

    QString error;
    const auto map = order.toMapForCopy(&error);
    QVERIFY2(map, qPrintable(error));
    // The party is reduced to its id, and there is no _id, total, user or createdAt in the form.
    // Whatever is missing here is lost when an order is copied through it.
    QCOMPARE(dump(*map),
             QStringLiteral(
                 R"({"id":"c1","kotId":"2024-03-05 14:07:09.123456","orderItems":[{"price":10.0,)"
                 R"("quantity":2.0,"product":{"name":"Biscuit","sellingPrice":10.0,"barCode":null,)"
                 R"("image":null,"quantity":100.0,"user":null,"hsn":null,"_id":"p-plain",)"
                 R"("purchasePrice":8.0,"createdAt":"2024-01-15 11:45:00.000Z","__v":3,)"
                 R"("sellerName":"null","batchNumber":null,"quantityToBeSold":null},)"
                 R"("saleCGST":"0","saleSGST":"0","baseSellingPrice":"0","saleIGST":"0",)"
                 R"("discountAmt":"0","originalbaseSellingPrice":"0.0"}],)"
                 R"("modeOfPayment":[{"mode":"UPI","amount":20.5}],"party":"pa1",)"
                 R"("reciverName":"Ravi","businessName":"","businessAddress":null,"gst":null,)"
                 R"("tableNo":"7"})"));

    // No party: null. A line that cannot be encoded fails the whole form.
    order.party.reset();
    // The key stays in the form with a null value when there is no party.
    QCOMPARE(dump(order.toMapForCopy()->at("party")), QStringLiteral("null"));
    order.orderItems.append(line(nullptr, 1, QStringLiteral("0")));
    QVERIFY(!order.toMapForCopy(&error));
    QVERIFY(error.contains(QStringLiteral("product")));
}

void TestOrder::copyFormRoundTrip_data()
{
    QTest::addColumn<QString>("kotId");
    QTest::addColumn<QString>("tableNo");
    QTest::addColumn<bool>("withParty");
    // The rows vary the values that mark the kind of bill: both texts empty, a table number, or
    // "-1" for no table. Each has to come back unchanged.
    QTest::newRow("new sale") << ""
                              << "" << false;
    QTest::newRow("open table bill") << "2024-03-05 14:07:09.123456"
                                     << "12" << true;
    QTest::newRow("not a table bill") << "2024-03-05 14:07:09.123"
                                      << "-1" << false;
}

void TestOrder::copyFormRoundTrip()
{
    QFETCH(QString, kotId);
    QFETCH(QString, tableNo);
    QFETCH(bool, withParty);

    Order source;
    source.kotId = kotId;
    source.tableNo = tableNo;
    // The fractional quantity and the discount "30.50" must survive exactly, with no rounding and
    // no loss of the final zero.
    source.orderItems = {line(product(kGstProduct), 2, QStringLiteral("30.50")),
                         line(product(kPlainProduct), 1.2346, QStringLiteral("0"))};
    source.orderItems[0]->product->quantityToBeSold = 2;
    // One amount is a number and the other is text, and the copy has to keep that difference.
    source.modeOfPayment = {parse(QStringLiteral(R"({"mode": "Cash", "amount": 230})")),
                            parse(QStringLiteral(R"({"mode": "Credit", "amount": "0"})"))};
    source.reciverName = QStringLiteral("Ravi");
    source.businessName = QStringLiteral("Kumar Stores");
    source.businessAddress = QStringLiteral("MG Road");
    source.gst = QStringLiteral("27ABCDE1234F1Z5");
    source.id = QStringLiteral("c9");
    if (withParty) {
        source.party = Party();
        source.party->_id = QStringLiteral("pa1");
    }

    // The form carries no creation time, so the copy gets the moment of copying; this is its lower
    // bound.
    const auto before = tavlo::DateTime::now();
    QString error;
    const auto copy = source.copyThroughCopyForm(&error);
    QVERIFY2(copy, qPrintable(error));

    QCOMPARE(copy->id, source.id);
    QCOMPARE(copy->kotId, source.kotId);
    QCOMPARE(copy->tableNo, source.tableNo);
    QCOMPARE(copy->reciverName, source.reciverName);
    QCOMPARE(copy->businessName, source.businessName);
    QCOMPARE(copy->businessAddress, source.businessAddress);
    QCOMPARE(copy->gst, source.gst);
    QCOMPARE(copy->modeOfPayment, source.modeOfPayment);
    QCOMPARE(copy->orderItems.size(), source.orderItems.size());
    for (qsizetype i = 0; i < source.orderItems.size(); ++i) {
        const OrderItemInput &a = *source.orderItems[i];
        const OrderItemInput &b = *copy->orderItems[i];
        QCOMPARE(b.quantity, a.quantity);
        QCOMPARE(b.discountAmt, a.discountAmt);
        // The products must be equal in value but be separate objects, otherwise editing the copy
        // would change the source.
        QVERIFY(b.product && *b.product == *a.product);
        QVERIFY(b.product != a.product);
        // The line's price comes back as the product's selling price it was sent with.
        QCOMPARE(b.price, a.product->sellingPrice);
    }
    // What the copy form does not carry.
    QVERIFY(!copy->party);
    // Missing texts return as the word "null". Code that handles a copy cannot take that for a
    // real id or total.
    QCOMPARE(copy->_id, QStringLiteral("null"));
    QCOMPARE(copy->total, QStringLiteral("null"));
    QCOMPARE(copy->estimateNum, QStringLiteral("null"));
    QVERIFY(!copy->user);
    QVERIFY(!(copy->createdAt < before));
}

void TestOrder::copyIsIndependent()
{
    Order source;
    // Both are set to empty text, as for a new sale, rather than left unset.
    source.kotId = QStringLiteral("");
    source.tableNo = QStringLiteral("");
    source.orderItems = {line(product(kGstProduct), 2, QStringLiteral("0"))};
    const auto copy = source.copyThroughCopyForm();
    QVERIFY(copy);
    // Changes the copy at three depths: a line, the product behind it, and the list itself. None
    // of them may reach the source.
    copy->orderItems[0]->quantity = 5;
    copy->orderItems[0]->product->quantityToBeSold = 5;
    copy->orderItems.removeFirst();
    QCOMPARE(source.orderItems.size(), 1);
    QCOMPARE(source.orderItems[0]->quantity, 2.0);
    QCOMPARE(source.orderItems[0]->product->quantityToBeSold, 2.0);

    // A single line can be copied in the same way and also gets its own product.
    const auto lineCopy = source.orderItems[0]->copyThroughCopyForm();
    QVERIFY(lineCopy && lineCopy != source.orderItems[0]);
    QVERIFY(*lineCopy->product == *source.orderItems[0]->product);

    Order broken;
    // The missing product makes the copy form fail, so the copy fails as well and passes the
    // reason on.
    broken.orderItems = {line(nullptr, 1, QStringLiteral("0"))};
    QString error;
    QVERIFY(!broken.copyThroughCopyForm(&error));
    QVERIFY(!error.isEmpty());
}

void TestOrder::saleFixture()
{
    const Json response = readFixture("sale_order_two_lines.json");
    // Indexing a constant JSON object with an absent key is undefined in nlohmann::json, so the
    // key is checked first. This also catches a file that could not be opened.
    QVERIFY(response.contains("salesOrder"));
    QString error;
    const auto order = Order::fromMap(response["salesOrder"], &error);
    QVERIFY2(order, qPrintable(error));

    QCOMPARE(order->invoiceNum, QStringLiteral("42"));
    QCOMPARE(order->total, QStringLiteral("251"));
    QCOMPARE(order->kotId, QStringLiteral("2024-03-05 14:07:09.123456"));
    // Having no value looks different by field: estimateNum holds the word "null", while id is an
    // empty optional.
    QCOMPARE(order->estimateNum, QStringLiteral("null"));
    QCOMPARE(order->id, std::nullopt);
    QCOMPARE(order->party->name, QStringLiteral("Ravi Kumar"));
    QCOMPARE(order->party->balance, 250.5);
    QCOMPARE(order->party->_v, QStringLiteral("0"));
    QCOMPARE(order->user->taxFile, QStringLiteral("GSTR-1 monthly"));
    QCOMPARE(order->modeOfPayment.size(), size_t(2));
    QCOMPARE(order->orderItems.size(), 2);

    const OrderItemInput &chai = *order->orderItems[0];
    QCOMPARE(chai.price, 118.0);
    // The product must be present for the lines below, which follow the pointer unchecked.
    QCOMPARE(chai.quantity, 2.0);
    QCOMPARE(chai.discountAmt, QStringLiteral("20.00"));
    QCOMPARE(chai.product->GSTRate, QStringLiteral("18"));
    QCOMPARE(chai.product->purchasePrice, 59.0);
    QCOMPARE(chai.product->expiryDate, QDate(2025, 3, 31));

    const OrderItemInput &biscuit = *order->orderItems[1];
    QCOMPARE(biscuit.price, 10.0);
    QCOMPARE(biscuit.quantity, 1.5);
    // This product has no GST rate, which is why its sale form further down sends zeros.
    QCOMPARE(biscuit.product->GSTRate, QStringLiteral("null"));
    QVERIFY(!biscuit.product->expiryDate);

    // Sent again as a sale (an estimate converted, a copy re-saved).
    QCOMPARE(dump(*chai.toSaleMap()),
             QStringLiteral(R"({"price":118.0,"quantity":2.0,"product":"65e0a1b2c3d4e5f601234567",)"
                            R"("saleCGST":"9.00","saleSGST":"9.00","baseSellingPrice":"100.00",)"
                            R"("saleIGST":"18.00","discountAmt":"20.00",)"
                            R"("originalbaseSellingPrice":"120.0"})"));
    // No base price and no discount: 0 + 0 is printed as "0.0", while the fields that are passed
    // on as text stay "0". For the chai line the sum was 100.00 + 20.00, giving "120.0".
    QCOMPARE(
        dump(*biscuit.toSaleMap()),
        QStringLiteral(R"({"price":10.0,"quantity":1.5,"product":"65e0a1b2c3d4e5f601234568",)"
                       R"("saleCGST":"0","saleSGST":"0","baseSellingPrice":"0","saleIGST":"0",)"
                       R"("discountAmt":"0","originalbaseSellingPrice":"0.0"})"));

    // An open bill made from it keeps both products, the expiry date included.
    const auto copy = order->copyThroughCopyForm(&error);
    QVERIFY2(copy, qPrintable(error));
    // Compares all that product equality covers, so a field lost in writing or reading the copy
    // form would fail here.
    QVERIFY(*copy->orderItems[0]->product == *chai.product);
    QVERIFY(*copy->orderItems[1]->product == *biscuit.product);
}

void TestOrder::creditHistoryFixture()
{
    const Json response = readFixture("customer_credit_history.json");
    QVERIFY(response.contains("data"));
    std::vector<Order> entries;
    for (const Json &element : response["data"]) {
        QString error;
        // The reader for credit entries is used here; it does not look at the party in the entry.
        auto entry = Order::fromMapForParty(element, &error);
        QVERIFY2(entry, qPrintable(error));
        entries.push_back(*entry);
    }
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].total, QStringLiteral("500"));
    QVERIFY(entries[0].orderItems.isEmpty());
    // This is the entry's own id, which the reader puts in place of the party.
    QCOMPARE(entries[0].party->_id, QStringLiteral("65f2000000000000000000a1"));
    // A total sent as text keeps its decimals, so totals have to be compared as text and not by
    // amount.
    QCOMPARE(entries[1].total, QStringLiteral("354.00"));
    QCOMPARE(entries[1].orderItems.size(), 1);
    QVERIFY(!entries[1].orderItems[0]->product); // an id, not an object
    // The user decodes even though it has no taxFile; only the optional stays empty.
    QCOMPARE(entries[1].user->taxFile, std::nullopt);
    QCOMPARE(dump(entries[1].modeOfPayment[1]),
             QStringLiteral(R"({"mode":"Credit","amount":200})"));

    // A supplier's ledger decodes the same entries with the full order form.
    const auto supplierEntry = Order::fromMap(response["data"][0]);
    QVERIFY(supplierEntry);
    // The same entry read by fromMapForParty() above does have a party, so the choice of reader
    // decides whether one may be expected.
    QVERIFY(!supplierEntry->party); // "party" is an id text
    // Present but empty text stays empty, whereas the missing table number becomes the word
    // "null", not the "-1" of the other reader.
    QCOMPARE(supplierEntry->reciverName, QStringLiteral(""));
    QCOMPARE(supplierEntry->tableNo, QStringLiteral("null"));
}

QTEST_GUILESS_MAIN(TestOrder)
#include "tst_order.moc"
