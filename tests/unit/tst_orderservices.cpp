/*
 * Drives the checkout cubit and the order services against a scripted backend and checks what goes
 * over the wire. A test registers answers on a FakeBackend, builds a TestApp on it, runs
 * coroutines to their end with QCoro::waitFor, then reads the recorded requests back. Bodies are
 * compared as text, so key order and number format (2.0, not 2) count as much as the values. The
 * order() fixture feeds the saves, and StateLog records the states a cubit emits on the way. The
 * backend is declared before the app and the cubit, so it outlives both.
 */
#include "fakebackend.h"
#include "jsonfixtures.h"
#include "models/order.h"
#include "services/counts.h"
#include "services/estimateservice.h"
#include "services/salesservice.h"
#include "state/checkoutcubit.h"
#include "testapp.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

/**
 * Saving orders: the exact bodies of the sale, purchase, estimate and return
 * requests, the counts and numbers, the checkout's states, and the
 * Idempotency-Key that makes a second attempt at one order a retry.
 */
class TestOrderServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveBodies_data();
    void saveBodies();
    void directSaleNumberedFromZeroCount();
    void countFailures_data();
    void countFailures();
    void conversionUpdatesThenConverts();
    void failedUpdateStopsConversion();
    void salesReturnBody();
    void salesReturnStopsWithoutAccount();
    void retryKeepsKeyNewOrderGetsNewKey();
    void changedOrderGetsNewKey();
    void savedNumberComesFromAnswer();
    void lineWithoutProductIsNotSent();
    void readsByNumberArePathSegments();
    void documentsReadCounts();
};

namespace {

// Prices are numbers while the tax fields are text, and the sale lines must echo that text
// unchanged. 7.63 + 7.63 is 15.26, not the 15.25 of saleIGST, so a body that computed one tax from
// the other would not match.
const char *const kGstProduct =
    R"({"_id": "p-gst", "name": "Chai", "sellingPrice": 100, "purchasePrice": 59.5,)"
    R"( "quantity": 10, "createdAt": "2024-02-29T05:10:11.250Z", "GSTRate": "18", "baseSellingPrice": "84.75", "saleIGST": "15.25",)"
    R"( "saleCGST": "7.63", "saleSGST": "7.63"})";
// Has no tax fields at all, which pins the defaults of a sale line: "0" for each missing one.
const char *const kPlainProduct =
    R"({"_id": "p-plain", "name": "Biscuit", "sellingPrice": 10, "purchasePrice": 8,)"
    R"( "quantity": 100, "createdAt": "2024-01-15T11:45:00.000Z"})";

/** Two lines (2 x Chai with a 15.25 discount, 1.5 x Biscuit), no party, no receiver. */
Order order()
{
    Order o;
    // Builds new line and product objects on each call, so a test may change a line through its
    // pointer without touching the order of another test.
    auto line = [](const char *productJson, double quantity, const char *discount) {
        auto l = std::make_shared<OrderItemInput>();
        QString error;
        auto decoded = Product::fromMap(Json::parse(productJson), &error);
        // A product that does not decode ends the whole run here, because each body comparison
        // after it would fail for the wrong reason.
        if (!decoded)
            qFatal("product fixture: %s", qPrintable(error));
        l->product = std::make_shared<Product>(*decoded);
        l->quantity = quantity;
        l->discountAmt = QString::fromLatin1(discount);
        return l;
    };
    o.orderItems = {line(kGstProduct, 2, "15.25"), line(kPlainProduct, 1.5, "0")};
    // Null strings reach the body as "", not as null. The unset party is the field that is sent as
    // null.
    o.kotId = QString();
    // The amount is a double, so it is written as 214.0. The order mode, amount is the one the
    // expected bodies spell out.
    o.modeOfPayment = {Json{{"mode", "Cash"}, {"amount", 214.0}}};
    o.reciverName = QString();
    o.businessName = QString();
    o.businessAddress = QString();
    o.gst = QString();
    // No expected body has a table number, so a save that began to send it would fail the exact
    // comparison.
    o.tableNo = QStringLiteral("-1");
    return o;
}

// The lines of order() as both sales and estimates send them: price and quantity as numbers, taxes
// and discount as text. The second line shows that originalbaseSellingPrice is no copy of the
// price: it is "0.0" where the price is 10.0.
const char *const kSaleLines =
    R"([{"price":100.0,"quantity":2.0,"product":"p-gst","saleCGST":"7.63","saleSGST":"7.63",)"
    R"("baseSellingPrice":"84.75","saleIGST":"15.25","discountAmt":"15.25","originalbaseSellingPrice":"100.0"},)"
    R"({"price":10.0,"quantity":1.5,"product":"p-plain","saleCGST":"0","saleSGST":"0",)"
    R"("baseSellingPrice":"0","saleIGST":"0","discountAmt":"0","originalbaseSellingPrice":"0.0"}])";

// Brings a literal into the same form as a dumped body. Key order survives the round trip, so the
// comparison still checks it.
QString compact(const char *text)
{
    return QString::fromStdString(Json::parse(text).dump());
}

// A version 4 UUID in lower case without braces: the third group starts with 4 and the fourth with
// 8, 9, a or b. The anchors reject any text around it.
const QRegularExpression
    kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

/** Every state the cubit passes through, by kind. */
struct StateLog
{
    // The lambda holds this, so a log must stay where it was built and live as long as its cubit
    // emits. The kind is read while the signal is being delivered; read later, it would show just
    // the final state.
    explicit StateLog(CheckoutCubit &cubit)
    {
        QObject::connect(&cubit, &CheckoutCubit::stateChanged, &cubit,
                         [this, &cubit] { kinds.append(cubit.kind()); });
    }
    // Starts empty: the state the cubit has before the first change is not in the list.
    QList<CheckoutCubit::Kind> kinds;
};

using Kind = CheckoutCubit::Kind;

} // namespace

// Lets QTest keep a save function in a data column. The macro has to stand outside any namespace,
// hence its place after the unnamed one.
Q_DECLARE_METATYPE(std::function<QCoro::Task<>(CheckoutCubit &)>)

void TestOrderServices::saveBodies_data()
{
    using Save = std::function<QCoro::Task<>(CheckoutCubit &)>;
    // A row stores a function instead of a running save, because the cubit it acts on is created
    // only when saveBodies() runs that row.
    QTest::addColumn<Save>("save");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");

    // Shared by the sale and estimate rows, which ties both requests to one line format. The
    // purchase row spells out its own lines.
    const QString lines = QString::fromLatin1(kSaleLines);
    QTest::newRow("sale")
        << Save([](CheckoutCubit &c) { return c.createSalesOrder(order(), QStringLiteral("42")); })
        << "POST"
        << "/api/v1/salesOrder/new"
        << R"({"kotId":"","orderItems":)" + lines +
               R"(,"modeOfPayment":[{"mode":"Cash","amount":214.0}],"party":null,"invoiceNum":"42",)"
               R"("reciverName":"","businessName":"","businessAddress":"","gst":""})";
    // The order holds a whole Party, yet the body carries only its id, "party-1". The kotId and
    // the receiver's fields pass through as they are.
    QTest::newRow("sale from a pending bill, with a party and receiver")
        << Save([](CheckoutCubit &c) {
               Order o = order();
               o.kotId = QStringLiteral("2024-03-05 14:07:09.123");
               o.party = Party();
               o.party->_id = QStringLiteral("party-1");
               o.reciverName = QStringLiteral("Ravi");
               o.gst = QStringLiteral("27ABCDE1234F1Z5");
               return c.createSalesOrder(o, QStringLiteral("7"));
           })
        << "POST"
        << "/api/v1/salesOrder/new"
        << R"({"kotId":"2024-03-05 14:07:09.123","orderItems":)" + lines +
               R"(,"modeOfPayment":[{"mode":"Cash","amount":214.0}],"party":"party-1","invoiceNum":"7",)"
               R"("reciverName":"Ravi","businessName":"","businessAddress":"","gst":"27ABCDE1234F1Z5"})";
    // Purchase lines take the purchase price, 59.5 and 8.0, and send the number 0 as discount even
    // though the first line holds "15.25". The amount stays the text "0", which shows that payment
    // entries are passed on without conversion.
    QTest::newRow("purchase: exactly four keys")
        << Save([](CheckoutCubit &c) {
               Order o = order();
               o.modeOfPayment = {Json{{"mode", "Credit"}, {"amount", "0"}}};
               return c.createPurchaseOrder(o, QStringLiteral("3"));
           })
        << "POST"
        << "/api/v1/purchaseOrder/new"
        << compact(
               R"({"orderItems":[{"price":59.5,"discount":0,"quantity":2.0,"product":"p-gst"},)"
               R"({"price":8.0,"discount":0,"quantity":1.5,"product":"p-plain"}],)"
               R"("modeOfPayment":[{"mode":"Credit","amount":"0"}],"party":null,"invoiceNum":"3"})");
    // An estimate sends neither payment, party nor kotId, and its number travels as estimateNum
    // instead of invoiceNum.
    QTest::newRow("new estimate")
        << Save([](CheckoutCubit &c) {
               Order o = order();
               o.businessName = QStringLiteral("Kumar Stores");
               return c.createEstimateOrder(o, QStringLiteral("5"));
           })
        << "POST"
        << "/api/v1/estimate/new"
        << R"({"orderItems":)" + lines +
               R"(,"reciverName":"","businessName":"Kumar Stores","businessAddress":"","gst":"","estimateNum":"5"})";
    // Here the number comes from the order itself, not from an argument. The slash in the id
    // "est/1" must become %2F, or the id would split into two path segments.
    QTest::newRow("estimate updated under its own number and id")
        << Save([](CheckoutCubit &c) {
               Order o = order();
               o._id = QStringLiteral("est/1");
               o.estimateNum = QStringLiteral("9");
               return c.updateEstimateOrder(o);
           })
        << "PUT"
        << "/api/v1/estimate/est%2F1"
        << R"({"orderItems":)" + lines +
               R"(,"reciverName":"","businessName":"","businessAddress":"","gst":"","estimateNum":"9"})";
}

void TestOrderServices::saveBodies()
{
    using Save = std::function<QCoro::Task<>(CheckoutCubit &)>;
    QFETCH(Save, save);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);

    FakeBackend backend;
    TestApp app(backend);
    // The wildcard answers whichever path is asked, so a wrong path shows up in the comparison of
    // targets below and not as a failed save.
    backend.onJson(method.toStdString(), "/api/v1/*", 201, Json{{"message", "saved"}});
    CheckoutCubit cubit;
    StateLog log(cubit);
    // Runs the event loop until the save has finished, so the states and requests are complete
    // when they are checked.
    QCoro::waitFor(save(cubit));

    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Success}));
    QCOMPARE(backend.requests().size(), size_t(1));
    const auto request = backend.lastRequest();
    QCOMPARE(QString::fromStdString(request.method), method);
    // The target is the path as sent, with its percent encoding, which is what the "est%2F1" row
    // needs.
    QCOMPARE(QString::fromStdString(request.target), path);
    QCOMPARE(QString::fromStdString(request.body), body);
    QVERIFY(kUuid.match(QString::fromStdString(request.header("idempotency-key"))).hasMatch());
}

void TestOrderServices::directSaleNumberedFromZeroCount()
{
    FakeBackend backend;
    TestApp app(backend);
    // Zero is a real count and must not be mistaken for "no count": the optional holds 0 and the
    // first invoice becomes 0 + 1 = "1".
    backend.onJson("GET", "/api/v1/salesNum", 200, Json{{"numSales", 0}});
    backend.onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    CheckoutCubit cubit;
    StateLog log(cubit);

    const auto count = QCoro::waitFor(cubit.getSalesNum());
    QCOMPARE(count, std::optional<qint64>(0));
    QVERIFY(log.kinds.isEmpty()); // a count emits nothing on success
    // Reading *count is sound here, because the comparison above leaves the test when the optional
    // is empty.
    QCoro::waitFor(cubit.createSalesOrder(order(), QString::number(*count + 1)));
    const Json sent = backend.requests("POST", "/api/v1/salesOrder/new").back().json();
    QVERIFY(sent["invoiceNum"] == "1");
    QVERIFY(sent["kotId"] == "");
    QVERIFY(sent["party"].is_null());
    // The answer was an empty object with no number in it, so the saved number falls back to the
    // one that was sent.
    QCOMPARE(cubit.savedNumber(), std::optional<QString>(QStringLiteral("1")));
}

void TestOrderServices::countFailures_data()
{
    // Each row is an answer that gives no usable count. It must end as nullopt, since a caller
    // adds one to the count: taking -1 at its word would number an invoice 0.
    QTest::addColumn<Reply>("reply");
    QTest::newRow("error status") << Reply::json(500, {{"message", "down"}});
    QTest::newRow("no count in the answer") << Reply::json(200, Json::object());
    QTest::newRow("count is text") << Reply::json(200, {{"numSales", "4"}});
    QTest::newRow("negative count") << Reply::json(200, {{"numSales", -1}});
}

void TestOrderServices::countFailures()
{
    QFETCH(Reply, reply);
    FakeBackend backend;
    TestApp app(backend);
    backend.on("GET", "/api/v1/salesNum", reply);
    CheckoutCubit cubit;
    StateLog log(cubit);
    // The failure is reported twice over: the caller gets an empty optional and the cubit emits
    // Error.
    QCOMPARE(QCoro::waitFor(cubit.getSalesNum()), std::nullopt);
    QCOMPARE(log.kinds, QList<Kind>{Kind::Error}); // no Loading before it
}

void TestOrderServices::conversionUpdatesThenConverts()
{
    FakeBackend backend;
    TestApp app(backend);
    // Both steps use the same path and differ only in method: PUT stores the edited estimate, POST
    // turns it into a sale.
    backend.onJson("PUT", "/api/v1/estimate/e1", 200, Json::object());
    backend.onJson("POST", "/api/v1/estimate/e1", 201,
                   Json{{"salesOrder", {{"invoiceNum", "12"}}}});
    Order o = order();
    o._id = QStringLiteral("e1");
    o.estimateNum = QStringLiteral("4");
    o.party = Party();
    o.party->_id = QStringLiteral("c1");
    CheckoutCubit cubit;
    StateLog log(cubit);
    QCoro::waitFor(cubit.convertEstimateToSales(o, QStringLiteral("12")));

    // The two requests count as one operation for the screen: a single Loading, and Success only
    // after the second answer.
    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Success}));
    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].method + " " + requests[0].path, std::string("PUT /api/v1/estimate/e1"));
    QCOMPARE(requests[1].method + " " + requests[1].path, std::string("POST /api/v1/estimate/e1"));
    // The conversion carries just payment, number and party. The lines are absent, so they have to
    // reach the backend with the PUT before it.
    QCOMPARE(
        QString::fromStdString(requests[1].body),
        compact(
            R"({"modeOfPayment":[{"mode":"Cash","amount":214.0}],"invoiceNum":"12","party":"c1"})"));
    // Two requests, two keys: a replay of one never answers the other.
    QVERIFY(requests[0].header("idempotency-key") != requests[1].header("idempotency-key"));
}

void TestOrderServices::failedUpdateStopsConversion()
{
    FakeBackend backend;
    TestApp app(backend);
    // No POST answer is registered. As the conversion carries no lines, sending it after a failed
    // update would convert whatever the backend still holds.
    backend.onJson("PUT", "/api/v1/estimate/e1", 500, Json{{"message", "down"}});
    Order o = order();
    o._id = QStringLiteral("e1");
    o.estimateNum = QStringLiteral("4");
    CheckoutCubit cubit;
    StateLog log(cubit);
    QCoro::waitFor(cubit.convertEstimateToSales(o, QStringLiteral("12")));
    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Error}));
    // The Error state alone would not prove the stop; the empty list of POST requests does.
    QCOMPARE(backend.requests("POST", "/api/v1/estimate/e1").size(), size_t(0));
}

void TestOrderServices::salesReturnBody()
{
    FakeBackend backend;
    TestApp app(backend);
    // The return names its user by id, "shop-1", and that id comes from this answer and not from
    // the order.
    backend.onJson("GET", "/api/v1/me", 200, Json{{"user", {{"_id", "shop-1"}}}});
    backend.onJson("GET", "/api/v1/get-token", 200, Json{{"token", "t"}});
    backend.onJson("POST", "/api/v1/salesOrder/return", 201, Json::object());
    Order o = order();
    o.modeOfPayment = {Json{{"mode", ""}, {"amount", 250.5}}};
    CheckoutCubit cubit;
    StateLog log(cubit);
    // The two clock readings enclose the save, so the time in the body can be checked without
    // knowing it beforehand.
    const auto before = tavlo::DateTime::now();
    QCoro::waitFor(
        cubit.createSalesReturn(o, QStringLiteral("05032024140709"), QStringLiteral("250.50")));
    const auto after = tavlo::DateTime::now();
    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Success}));

    // The Success checked above means a return was posted, so back() has a request to give.
    const auto request = backend.requests("POST", "/api/v1/salesOrder/return").back();
    Json sent = request.json();
    const QString createdAt = QString::fromStdString(sent["createdAt"].get<std::string>());
    // The local date-time text: no "T", no zone.
    QVERIFY2(
        QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"))
            .match(createdAt)
            .hasMatch(),
        qPrintable(createdAt));
    const auto parsed = tavlo::DateTime::parse(createdAt);
    // Only less-than is used, negated, which makes both limits inclusive: a time equal to either
    // reading passes.
    QVERIFY(parsed && !(*parsed < before) && !(after < *parsed));
    // Replaces the one value that changes from run to run, after it has been checked, so the rest
    // can be compared as one exact text.
    sent["createdAt"] = "T";
    // Return lines carry no tax and no discount, though the first line of the order has one, and
    // both lines share the same fixed _id.
    const QString returnLines = compact(
        R"([{"price":100.0,"quantity":2.0,"product":"p-gst","_id":"657442744ee866a10928da95"},)"
        R"({"price":10.0,"quantity":1.5,"product":"p-plain","_id":"657442744ee866a10928da95"}])");
    // The number stays text and so keeps its leading zero, while the total, given as "250.50",
    // becomes the number 250.5.
    QCOMPARE(QString::fromStdString(sent.dump()),
             R"({"orderItems":)" + returnLines +
                 R"(,"modeOfPayment":[{"mode":"","amount":250.5}],"party":null,)"
                 R"("invoiceNum":"05032024140709","reciverName":"","businessName":"",)"
                 R"("businessAddress":"","createdAt":"T","gst":"","user":"shop-1","total":250.5})");
    QVERIFY(sent["total"].is_number_float());
}

void TestOrderServices::salesReturnStopsWithoutAccount()
{
    FakeBackend backend;
    TestApp app(backend);
    // Without an account there is no user id to put in the return, so the save has to end in Error
    // before anything is posted.
    backend.onJson("GET", "/api/v1/me", 401, Json{{"message", "Please sign in"}});
    backend.onJson("GET", "/api/v1/get-token", 401, Json{{"message", "Please sign in"}});
    CheckoutCubit cubit;
    StateLog log(cubit);
    QCoro::waitFor(cubit.createSalesReturn(order(), QStringLiteral("1"), QStringLiteral("10")));
    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Error}));
    QCOMPARE(backend.requests("POST", "/api/v1/salesOrder/return").size(), size_t(0));
}

void TestOrderServices::retryKeepsKeyNewOrderGetsNewKey()
{
    FakeBackend backend;
    TestApp app(backend);
    // The queued 409 is used up by the first attempt; the standing 201 below answers the later
    // ones.
    backend.queueJson("POST", "/api/v1/salesOrder/new", 409,
                      Json{{"message", "Invoice number already used, please save again"}});
    backend.onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    const Order sale = order();

    CheckoutCubit screen;
    StateLog log(screen);
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("8")));
    // The cashier saves again after reading the count again: another number, the same key.
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("9")));
    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Error, Kind::Loading, Kind::Success}));

    // The same order on a new cubit is a new sale: the key belongs to one cubit and the content of
    // the order, not to the content alone.
    CheckoutCubit nextScreen;
    QCoro::waitFor(nextScreen.createSalesOrder(sale, QStringLiteral("10")));

    const auto requests = backend.requests("POST", "/api/v1/salesOrder/new");
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests[1].header("idempotency-key"), requests[0].header("idempotency-key"));
    QVERIFY(requests[2].header("idempotency-key") != requests[0].header("idempotency-key"));
}

void TestOrderServices::changedOrderGetsNewKey()
{
    FakeBackend backend;
    TestApp app(backend);
    // Every attempt fails, so all five stay attempts at an unsaved order and only the edits
    // between them can change the key.
    backend.onJson("POST", "/api/v1/salesOrder/new", 500, Json{{"message", "down"}});
    CheckoutCubit screen;
    Order sale = order();
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("8")));
    sale.modeOfPayment = {Json{{"mode", "UPI"}, {"amount", 214.0}}};
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("8")));
    // Changes the line in place through its shared pointer. The cubit must therefore compare what
    // the lines contain, because the pointers are the same as before.
    sale.orderItems[1]->quantity = 2.5;
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("8")));
    sale.party = Party();
    sale.party->_id = QStringLiteral("c1");
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("8")));
    // Back to the third version: that version's key again.
    sale.party.reset();
    QCoro::waitFor(screen.createSalesOrder(sale, QStringLiteral("9")));

    QStringList keys;
    for (const auto &request : backend.requests("POST", "/api/v1/salesOrder/new"))
        keys.append(QString::fromStdString(request.header("idempotency-key")));
    QCOMPARE(keys.size(), 5);
    // The first four attempts differ in payment, then quantity, then party, so they need four
    // distinct keys.
    QCOMPARE(QSet<QString>(keys.begin(), keys.begin() + 4).size(), 4);
    // The fifth attempt used number "9" where the third used "8", so the number has no part in the
    // key.
    QCOMPARE(keys[4], keys[2]);
}

void TestOrderServices::savedNumberComesFromAnswer()
{
    FakeBackend backend;
    TestApp app(backend);
    // A retry the backend recognised: it answers with the number the sale was stored under.
    backend.onJson("POST", "/api/v1/salesOrder/new", 201,
                   Json{{"message", "Sale saved"}, {"salesOrder", {{"invoiceNum", "41"}}}});
    backend.onJson("POST", "/api/v1/estimate/new", 201, Json{{"estimate", {{"estimateNum", "6"}}}});
    CheckoutCubit cubit;
    QCoro::waitFor(cubit.createSalesOrder(order(), QStringLiteral("42")));
    // "42" was sent but the sale is stored as "41"; the screen has to show the stored one.
    QCOMPARE(cubit.savedNumber(), std::optional<QString>(QStringLiteral("41")));
    QCoro::waitFor(cubit.createEstimateOrder(order(), QStringLiteral("7")));
    // The later save on the same cubit replaces the saved number, read this time from
    // estimate.estimateNum.
    QCOMPARE(cubit.savedNumber(), std::optional<QString>(QStringLiteral("6")));
}

void TestOrderServices::lineWithoutProductIsNotSent()
{
    FakeBackend backend;
    TestApp app(backend);
    Order o = order();
    // The second line is still complete, yet the whole order is held back: sending the rest would
    // save an order that lacks an item.
    o.orderItems[0]->product.reset();
    CheckoutCubit cubit;
    StateLog log(cubit);
    QCoro::waitFor(cubit.createSalesOrder(o, QStringLiteral("1")));
    QCOMPARE(log.kinds, (QList<Kind>{Kind::Loading, Kind::Error}));
    // NotSent tells a request that never left from one the backend refused.
    QCOMPARE(cubit.lastResponse().failure, ApiResponse::Failure::NotSent);
    QVERIFY(backend.requests().empty());
}

void TestOrderServices::readsByNumberArePathSegments()
{
    FakeBackend backend;
    TestApp app(backend);
    // No answers are registered, since only the target matters. Unescaped, the slashes and ".."
    // could lead to another path, and the "?" in the next number would start a query.
    QCoro::waitFor(SalesService().getSingleSaleOrder(QStringLiteral("12/../x")));
    QCoro::waitFor(EstimateService().getEstimate(QStringLiteral("7 a?b")));
    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].target, std::string("/api/v1/salesOrder/12%2F..%2Fx"));
    QCOMPARE(requests[1].target, std::string("/api/v1/estimate/7%20a%3Fb"));
}

void TestOrderServices::documentsReadCounts()
{
    using tavlo::documents::CountKind;
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", "/api/v1/salesNum", 200, Json{{"numSales", 41}});
    backend.onJson("GET", "/api/v1/purchasesNum", 200, Json{{"numPurchases", 3}});
    backend.onJson("GET", "/api/v1/estimatesNum", 500, Json{{"message", "down"}});
    // One reader serves all kinds and picks the path and the field by kind: 41 from numSales, 3
    // from numPurchases. A failed request gives nullopt, and no cubit takes part.
    const auto read = tavlo::backendCountReader();
    QCOMPARE(QCoro::waitFor(read(CountKind::sales)), std::optional<qint64>(41));
    QCOMPARE(QCoro::waitFor(read(CountKind::purchases)), std::optional<qint64>(3));
    QCOMPARE(QCoro::waitFor(read(CountKind::estimates)), std::nullopt);
}

// The tests need an event loop for the coroutines but no GUI application. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOrderServices)
#include "tst_orderservices.moc"
