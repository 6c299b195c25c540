/*
 * Runs the kitchen ticket and billing services, the history sheet and BillingCubit against a fake
 * backend that answers by method and path and records what it receives. A test creates the backend
 * first, then the TestApp on top of it, and registers the answers before making a call. Waiting on
 * each coroutine makes the calls strictly sequential, so recorded requests can be checked by
 * index. The checks then cover paths, bodies and idempotency keys on one side, and returned
 * values, rows and states on the other.
 */
#include "fakebackend.h"
#include "models/kot.h"
#include "pages/kothistorysheet.h"
#include "services/billingservice.h"
#include "services/kotservice.h"
#include "state/billingcubit.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

/**
 * Kitchen order tickets and pending bills: the requests, the paths with a
 * kotId in them, the net lines to print, the history rows and BillingCubit's
 * states.
 */
class TestKotBilling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kotRequests();
    void kotRetryKeepsKeyOtherLinesGetNewKey();
    void sameLinesAfterSuccessAreANewAppend();
    void printMarkersAreNeverReplays();
    void netLinesSinceLastPrint_data();
    void netLinesSinceLastPrint();
    void getKotDataFailureGivesNothing();
    void historyRows();
    void historyStaysClosedOnFailure();
    void billingPaths();
    void billingStates_data();
    void billingStates();
    void billListSkipsBillThatDoesNotDecode();
};

namespace {

// The id is a time text with a space and colons, so it cannot go into a path unescaped.
const QString kKotId = QStringLiteral("2024-03-05 14:07:09.123");
// The same id as one path segment: the space becomes %20 and each colon %3A, while dashes and dots
// stay. Recorded targets are compared with this encoded form.
const std::string kKotSegment = "2024-03-05%2014%3A07%3A09.123";
/** The path as the fake backend matches it (decoded). */
const std::string kKotPath = "/api/v1/kot/2024-03-05 14:07:09.123";

// The text must be a valid time, because the parse result is dereferenced without a check.
tavlo::DateTime at(const char *text)
{
    return *tavlo::DateTime::parse(QString::fromLatin1(text));
}

Kot kot(QList<Item> lines)
{
    Kot k;
    k.kotId = kKotId;
    k.item = std::move(lines);
    return k;
}

// Lines share one default time, so an expected line built here equals the one decoded from an
// answer.
Item line(const char *name, double quantity, const char *time = "2024-03-05 14:07:09.123")
{
    return Item{QString::fromLatin1(name), quantity, at(time)};
}

Item printed(const char *time = "2024-03-05 14:10:00.000")
{
    return Item::printMarker(at(time));
}

// The backend wraps the ticket in a "kot" object, and the services look for it there.
Json kotAnswer(const QList<Item> &lines)
{
    return Json{{"kot", kot(lines).toMap()}};
}

// The line's quantity of 2 is what was ordered; the 50 inside the product is a separate field. The
// null id and the discount given as text must decode as well.
const char *const kBillJson =
    R"({"id": null, "kotId": "2024-03-05 14:07:09.123", "_id": "b1", "orderItems": [)"
    R"({"price": 10, "quantity": 2, "product": {"_id": "p1", "name": "Tea", "sellingPrice": 10,)"
    R"( "purchasePrice": 5, "quantity": 50, "createdAt": "2024-03-01T10:00:00.000Z"}, "discountAmt": "0"}],)"
    R"( "tableNo": "4"})";

// Decodes a new Order on each call, so tests do not share one. A fixture that does not decode ends
// the run with the reason, since there would be no value to return.
Order bill()
{
    QString error;
    auto decoded = Order::fromMap(Json::parse(kBillJson), &error);
    if (!decoded)
        qFatal("bill fixture: %s", qPrintable(error));
    return *decoded;
}

} // namespace

void TestKotBilling::kotRequests()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("POST", "/api/v1/kot/new", 201, Json::object());
    backend.onJson("PUT", "/api/v1/kot/*", 200, Json::object());
    backend.onJson("GET", "/api/v1/kot/*", 200, kotAnswer({line("Tea", 2)}));
    KOTService service;

    QVERIFY(
        QCoro::waitFor(service.createKot(kot({line("Tea", 2), line("Samosa", 1)}))).isSuccess());
    QVERIFY(
        QCoro::waitFor(service.updateKot(kot({line("Samosa", -1), line("Tea", 1)}))).isSuccess());
    // An update without lines is still sent, with an empty item array, and counts as the third
    // request.
    QVERIFY(QCoro::waitFor(service.updateKot(kot({}))).isSuccess());
    const auto loaded = QCoro::waitFor(service.loadKot(kKotId));
    QVERIFY(loaded);
    QCOMPARE(loaded->item, QList<Item>{line("Tea", 2)});

    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(4));
    QCOMPARE(requests[0].target, std::string("/api/v1/kot/new"));
    // Creating sends the kotId in the body. The updates below leave it out, because there the path
    // already carries it.
    QCOMPARE(
        requests[0].body,
        std::string(R"({"kotId":"2024-03-05 14:07:09.123","item":[)"
                    R"({"name":"Tea","quantity":2.0,"createdAt":"2024-03-05 14:07:09.123"},)"
                    R"({"name":"Samosa","quantity":1.0,"createdAt":"2024-03-05 14:07:09.123"}]})"));
    QCOMPARE(requests[1].method, std::string("PUT"));
    QCOMPARE(requests[1].target, "/api/v1/kot/" + kKotSegment);
    QCOMPARE(
        requests[1].body,
        std::string(
            R"({"item":[{"name":"Samosa","quantity":-1.0,"createdAt":"2024-03-05 14:07:09.123"},)"
            R"({"name":"Tea","quantity":1.0,"createdAt":"2024-03-05 14:07:09.123"}]})"));
    QCOMPARE(requests[2].body, std::string(R"({"item":[]})"));
    QCOMPARE(requests[3].target, "/api/v1/kot/" + kKotSegment);
    // Only the first three requests are writes and must carry a key; the fourth is the load.
    for (size_t i = 0; i < 3; ++i)
        QVERIFY(!requests[i].header("idempotency-key").empty());
}

void TestKotBilling::kotRetryKeepsKeyOtherLinesGetNewKey()
{
    FakeBackend backend;
    TestApp app(backend);
    // Every attempt fails, so no call ever completes and the key has to be kept for the repeat.
    backend.onJson("PUT", "/api/v1/kot/*", 500, Json{{"message", "down"}});
    KOTService service;
    // The three calls share this object; it is what lets the service recognise a repeated append
    // and reuse its key.
    auto keys = std::make_shared<SaveKeys>();
    // The same change sent again later: its lines carry a new time, but it is the same append.
    QCoro::waitFor(service.updateKot(kot({line("Tea", 1, "2024-03-05 14:07:09.123")}), keys));
    QCoro::waitFor(service.updateKot(kot({line("Tea", 1, "2024-03-05 14:08:00.000")}), keys));
    // A quantity of 2 instead of 1 is different content, so reusing the old key could make the
    // backend take it for the earlier append.
    QCoro::waitFor(service.updateKot(kot({line("Tea", 2)}), keys));
    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests[1].header("idempotency-key"), requests[0].header("idempotency-key"));
    QVERIFY(requests[2].header("idempotency-key") != requests[0].header("idempotency-key"));
}

void TestKotBilling::sameLinesAfterSuccessAreANewAppend()
{
    FakeBackend backend;
    TestApp app(backend);
    // The queued 504 answers the first PUT only; the ones after it get the 200 registered below.
    backend.queueJson("PUT", "/api/v1/kot/*", 504, Json{{"message", "timed out"}});
    backend.onJson("PUT", "/api/v1/kot/*", 200, Json::object());
    KOTService service;
    auto keys = std::make_shared<SaveKeys>();
    // One more tea: the first answer is lost, the retry succeeds; later the
    // table orders one more tea again, which is a new append.
    QCoro::waitFor(service.updateKot(kot({line("Tea", 1)}), keys));
    QCoro::waitFor(service.updateKot(kot({line("Tea", 1)}), keys));
    // The new time is not what earns a new key, as the test above shows. The success before it is:
    // from then on, equal lines are a new order.
    QCoro::waitFor(service.updateKot(kot({line("Tea", 1, "2024-03-05 14:30:00.000")}), keys));
    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(requests[1].header("idempotency-key"), requests[0].header("idempotency-key"));
    QVERIFY(requests[2].header("idempotency-key") != requests[1].header("idempotency-key"));
}

// Two markers for the same ticket look alike but record two separate prints. Each needs its own
// key, or the second could be answered as a repeat and be missing from the log.
void TestKotBilling::printMarkersAreNeverReplays()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("PUT", "/api/v1/kot/*", 200, Json::object());
    KOTService service;
    QCoro::waitFor(service.appendPrintMarker(kKotId));
    QCoro::waitFor(service.appendPrintMarker(kKotId));
    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(2));
    QVERIFY(requests[0].header("idempotency-key") != requests[1].header("idempotency-key"));
    const Json sent = requests[0].json();
    QCOMPARE(sent["item"].size(), size_t(1));
    QVERIFY(sent["item"][0]["name"] == "Printed");
    // Compared as dumped text, because as JSON numbers 0 and 0.0 are equal and an integer would
    // slip through.
    QCOMPARE(sent["item"][0]["quantity"].dump(), std::string("0.0"));
}

// Needed before data columns and QFETCH can carry these list types.
Q_DECLARE_METATYPE(QList<Item>)
Q_DECLARE_METATYPE(QList<KotLine>)

void TestKotBilling::netLinesSinceLastPrint_data()
{
    // The rule behind the rows: take the lines after the last print marker, add them up by name,
    // keep only sums above zero, and list the name that came last first. For example, Tea 1 and
    // Vada 2 after the marker give Vada 2, then Tea 1.
    QTest::addColumn<QList<Item>>("log");
    QTest::addColumn<QList<KotLine>>("expected");

    QTest::newRow("nothing printed yet: everything, newest name first")
        << QList<Item>{line("Tea", 2), line("Samosa", 1)}
        << QList<KotLine>{{"Samosa", 1}, {"Tea", 2}};
    QTest::newRow("only what came after the last of several prints")
        << QList<Item>{line("Tea", 2), printed(),      line("Samosa", 1),
                       printed(),      line("Tea", 1), line("Vada", 2)}
        << QList<KotLine>{{"Vada", 2}, {"Tea", 1}};
    QTest::newRow("added and removed again since the print does not print")
        << QList<Item>{line("Tea", 2), printed(), line("Samosa", 1), line("Samosa", -1),
                       line("Tea", 1)}
        << QList<KotLine>{{"Tea", 1}};
    // Tea was added before the marker, so only the -1 counts afterwards. The sum is negative and
    // gives no line.
    QTest::newRow("a cancellation of something printed before is left out")
        << QList<Item>{line("Tea", 2), printed(), line("Tea", -1)} << QList<KotLine>{};
    // In doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17 instead of zero, so a plain test for
    // "greater than zero" would print a line of rice.
    QTest::newRow("decimal quantities that cancel out")
        << QList<Item>{line("Rice", 0.1), line("Rice", 0.2), line("Rice", -0.3)}
        << QList<KotLine>{};
    QTest::newRow("printed last: nothing")
        << QList<Item>{line("Tea", 2), printed()} << QList<KotLine>{};
    QTest::newRow("empty log") << QList<Item>{} << QList<KotLine>{};
}

void TestKotBilling::netLinesSinceLastPrint()
{
    QFETCH(QList<Item>, log);
    QFETCH(QList<KotLine>, expected);
    QCOMPARE(kot(log).netLinesSinceLastPrint(), expected);

    // The same through the service, from the backend's log.
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kKotPath, 200, kotAnswer(log));
    // The temporary service lives until the end of this statement, and waitFor() does not return
    // before the coroutine is done, so it is not used after its destruction.
    const auto lines = QCoro::waitFor(KOTService().getKotData(kKotId));
    QVERIFY(lines);
    QCOMPARE(*lines, expected);
}

// A failure gives no value at all, which a caller can tell apart from an empty list, the answer
// when nothing is left to print.
void TestKotBilling::getKotDataFailureGivesNothing()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", "/api/v1/kot/*", 404, Json{{"message", "KOT not found"}});
    QCOMPARE(QCoro::waitFor(KOTService().getKotData(kKotId)), std::nullopt);
    // Clears the 404 so that the same route can answer differently in the second half.
    backend.reset();
    backend.onJson("GET", "/api/v1/kot/*", 200,
                   Json{{"kot", {{"kotId", "k"}, {"item", {{{"name", "Tea"}}}}}}});
    QCOMPARE(QCoro::waitFor(KOTService().getKotData(kKotId)), std::nullopt); // a line without time
}

void TestKotBilling::historyRows()
{
    // Day and month have no leading zero, and the hours run on a 12-hour clock: 14:07 becomes 2:07
    // PM, and five past midnight becomes 12:05 AM.
    QCOMPARE(KotHistorySheet::currentdate(at("2024-03-05 14:07:09.123")),
             QStringLiteral("5.3.2024 | 2:07 PM"));
    QCOMPARE(KotHistorySheet::currentdate(at("2024-12-25 00:05:00.000")),
             QStringLiteral("25.12.2024 | 12:05 AM"));

    FakeBackend backend;
    TestApp app(backend);
    backend.onJson(
        "GET", kKotPath, 200,
        kotAnswer({line("Tea", 2), line("Samosa", -1), printed("2024-03-05 09:30:00.000")}));
    KotHistorySheet sheet;
    QVERIFY(!sheet.opened());
    // The sheet opens as a result of this call, once the log has been loaded, and not when it is
    // constructed.
    QCoro::waitFor(sheet.showKotHistory(kKotId));
    QVERIFY(sheet.opened());
    QVERIFY(sheet.shortLog());
    auto *rows = sheet.rows();
    // Rows follow the log one to one: removals and print markers keep their own rows and nothing
    // is added up, unlike the lines for printing.
    QCOMPARE(rows->rowCount(), 3);
    auto cell = [rows](int row, int role) {
        return rows->data(rows->index(row), role);
    };
    QCOMPARE(cell(0, KotHistoryModel::TextRole).toString(), QStringLiteral("Tea x 2.0"));
    QCOMPARE(cell(1, KotHistoryModel::TextRole).toString(), QStringLiteral("Samosa x -1.0"));
    QCOMPARE(cell(2, KotHistoryModel::TextRole).toString(), QStringLiteral(" KOT Printed at"));
    QCOMPARE(cell(2, KotHistoryModel::PrintMarkerRole).toBool(), true);
    QCOMPARE(cell(0, KotHistoryModel::PrintMarkerRole).toBool(), false);
    // The marker shows its own time, 09:30, although it stands after lines stamped 14:07.
    QCOMPARE(cell(2, KotHistoryModel::DateTextRole).toString(),
             QStringLiteral("5.3.2024 | 9:30 AM"));
    sheet.close();
    QVERIFY(!sheet.opened());
}

void TestKotBilling::historyStaysClosedOnFailure()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", "/api/v1/kot/*", 500, Json{{"message", "down"}});
    ApiV1Service().initCookiesManager(); // the error interceptor shows the message
    KotHistorySheet sheet;
    QCoro::waitFor(sheet.showKotHistory(kKotId));
    QVERIFY(!sheet.opened());
    // The busy flag must be cleared on the failure path too, not only after a successful load.
    QVERIFY(!sheet.busy());
    // The backend's own message reaches the user, and exactly once.
    QCOMPARE(app.snackMessages(GlobalServices::SnackKind::Error), QStringList{"down"});
}

// The spelling of the paths matters: create and update use "billingorder", while delete and list
// use "billingOrder" with a capital O. Targets are compared exactly, so unifying them in the
// service would fail here.
void TestKotBilling::billingPaths()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("POST", "/api/v1/billingorder/new", 201, Json::object());
    backend.onJson("PUT", "/api/v1/billingorder/*", 200, Json::object());
    backend.onJson("DELETE", "/api/v1/billingOrder/*", 200, Json::object());
    backend.onJson("GET", "/api/v1/billingOrder/all", 200,
                   Json{{"allBillingOrder", Json::array()}});
    BillingService service;
    QCoro::waitFor(service.createBillingOrder(bill()));
    QCoro::waitFor(service.updateBillingOrder(bill()));
    QCoro::waitFor(service.deleteBillingOrder(kKotId));
    QCoro::waitFor(service.getAllBillingOrder());

    const auto requests = backend.requests();
    QCOMPARE(requests.size(), size_t(4));
    QCOMPARE(requests[0].method + " " + requests[0].target,
             std::string("POST /api/v1/billingorder/new"));
    // The update gets only the bill, so the id in the path comes from the bill's own kotId.
    QCOMPARE(requests[1].method + " " + requests[1].target,
             "PUT /api/v1/billingorder/" + kKotSegment);
    QCOMPARE(requests[2].method + " " + requests[2].target,
             "DELETE /api/v1/billingOrder/" + kKotSegment);
    QCOMPARE(requests[3].method + " " + requests[3].target,
             std::string("GET /api/v1/billingOrder/all"));
    // The bill travels in its copy form, the same for create and update.
    QCOMPARE(requests[0].body, bill().toMapForCopy()->dump());
    QCOMPARE(requests[1].body, requests[0].body);
    QVERIFY(!requests[0].header("idempotency-key").empty());
    // Equal bodies do not share a key here: creating and updating are two different writes.
    QVERIFY(requests[0].header("idempotency-key") != requests[1].header("idempotency-key"));
}

Q_DECLARE_METATYPE(BillingCubit::Kind)

void TestKotBilling::billingStates_data()
{
    // Each row names an operation, the one reply the backend gives, and the state in which the
    // cubit must end.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<BillingCubit::Kind>("finalKind");

    using K = BillingCubit::Kind;
    // Holds both a message and an empty list, so the same reply suits the three writes and the
    // listing.
    const Reply ok = Reply::json(200, Json{{"allBillingOrder", Json::array()}, {"message", "ok"}});
    const Reply refused = Reply::json(409, Json{{"message", "refused"}});
    // The status would be a success, but it comes after 3000 ms, later than the client in
    // billingStates() is willing to wait.
    const Reply down = Reply::json(200, Json::object()).after(std::chrono::milliseconds(3000));
    for (const char *op : {"create", "update", "delete"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 accepted").arg(op))) << op << ok << K::Success;
        QTest::newRow(qPrintable(QStringLiteral("%1 error status stays loading").arg(op)))
            << op << refused << K::Loading;
        QTest::newRow(qPrintable(QStringLiteral("%1 time-out stays loading").arg(op)))
            << op << down << K::Loading;
    }
    QTest::newRow("list, empty") << "list" << ok << K::ListRender;
    // The cubit has no move to another state for a failed call: it remains in Loading, just as it
    // does for the writes.
    QTest::newRow("list fails: stays loading") << "list" << refused << K::Loading;
    QTest::newRow("list without the list: stays loading")
        << "list" << Reply::json(200, Json::object()) << K::Loading;
}

void TestKotBilling::billingStates()
{
    QFETCH(QString, operation);
    QFETCH(Reply, reply);
    QFETCH(BillingCubit::Kind, finalKind);

    FakeBackend backend;
    TestApp app(backend);
    // The late reply of 3000 ms fits within the first limit of 5000 ms but not the second of 300
    // ms, so it is the second that ends the wait.
    app.client().setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(300));
    for (const char *method : {"GET", "POST", "PUT", "DELETE"})
        backend.on(method, "/api/v1/*", reply);
    BillingCubit cubit;
    // Connected before the call, so the Loading state set at its start is recorded as well.
    QList<BillingCubit::Kind> kinds;
    connect(&cubit, &BillingCubit::stateChanged, &cubit, [&] { kinds.append(cubit.kind()); });
    if (operation == QLatin1String("create"))
        QCoro::waitFor(cubit.createBillingOrder(bill()));
    else if (operation == QLatin1String("update"))
        QCoro::waitFor(cubit.updateBillingOrder(bill()));
    else if (operation == QLatin1String("delete"))
        QCoro::waitFor(cubit.deleteBillingOrder(kKotId));
    else
        QCoro::waitFor(cubit.getBillingOrders());

    // Loading must be announced first for every operation; the final state alone would not show
    // that it was ever entered.
    QCOMPARE(kinds.first(), BillingCubit::Kind::Loading);
    QCOMPARE(cubit.kind(), finalKind);
    if (finalKind == BillingCubit::Kind::ListRender)
        QVERIFY(cubit.bills().isEmpty());
}

// One damaged bill must not hide the others: the list is still rendered, with the bad entry left
// out.
void TestKotBilling::billListSkipsBillThatDoesNotDecode()
{
    FakeBackend backend;
    TestApp app(backend);
    Json list = Json::array();
    list.push_back(Json::parse(kBillJson));
    list.push_back(Json{{"kotId", "broken"}}); // no lines
    backend.onJson("GET", "/api/v1/billingOrder/all", 200, Json{{"allBillingOrder", list}});
    BillingCubit cubit;
    QCoro::waitFor(cubit.getBillingOrders());
    QCOMPARE(cubit.kind(), BillingCubit::Kind::ListRender);
    QCOMPARE(cubit.bills().size(), 1);
    // Shows that the bill left over is the good one, decoded with its fields, and not the broken
    // entry.
    QCOMPARE(cubit.bills().first()->kotId, std::optional<QString>(kKotId));
    QCOMPARE(cubit.bills().first()->tableNo, std::optional<QString>(QStringLiteral("4")));
}

// The coroutines need an event loop but no window, so a core application is enough, even for the
// sheet and the cubit.
QTEST_GUILESS_MAIN(TestKotBilling)
#include "tst_kotbilling.moc"
