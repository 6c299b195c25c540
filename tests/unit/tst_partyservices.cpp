/*
 * Checks the HTTP requests that PartyService and SpecificPartyService send and the values they
 * decode from the answers. A test scripts a reply for a method and path on m_backend, runs the
 * service coroutine to its end with QCoro::waitFor, then looks at the recorded request and the
 * result. The expected paths, queries and bodies are literal texts, so a change in key order or
 * escaping fails a test. Backend and app are built anew for each test function and data row, so
 * scripts and recorded requests do not carry over.
 */
#include "fakebackend.h"
#include "jsonfixtures.h"
#include "net/apiv1service.h"
#include "services/partyledgerservice.h"
#include "services/partyservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QFile>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using namespace jsonfixtures;

/** The party and ledger requests: exact paths, queries and bodies, and what their answers decode to. */
class TestPartyServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function, and again for each row of a
    // table.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending;
    // renaming one without the other breaks the pair.
    void lists_data();
    void lists();
    void search_data();
    void search();
    void partyBodies();
    void idsAreOnePathSegment();

    void history_data();
    void history();
    void partyDetails();
    void entryBody();
    void amountAndDelete_data();
    void amountAndDelete();

private:
    // Declared before m_app, so it is also destroyed after it: the app is constructed on a
    // reference to this backend.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

namespace {

// phoneNumber is a JSON number here on purpose; lists() expects it decoded as the text
// "9876543210".
const char *kParty =
    R"({"_id": "pa1", "name": "Ravi Kumar", "phoneNumber": 9876543210, "type": "customer",)"
    R"( "createdAt": "2024-02-01T08:00:00.000Z", "balance": 120.5, "__v": 0})";

// Builds a reply with count copies of kParty, numbered pa1, pa2 and so on. The key is a parameter
// because the credit lists arrive under "data" and the search results under "allParty".
Json partyList(const char *key, int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json party = parse(QString::fromLatin1(kParty));
        party["_id"] = "pa" + std::to_string(i + 1);
        list.push_back(party);
    }
    return Json{{"success", true}, {key, list}};
}

// Reads a JSON file from the test data directory fixed at build time. A missing file aborts the
// whole run through qFatal, since no check that uses it would mean anything.
Json fixture(const char *name)
{
    QFile file(QStringLiteral(TAVLOPOS_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return Json::parse(file.readAll().toStdString());
}

} // namespace

void TestPartyServices::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestPartyServices::cleanup()
{
    // The app goes first because it was constructed on the backend.
    m_app.reset();
    m_backend.reset();
}

void TestPartyServices::lists_data()
{
    QTest::addColumn<bool>("suppliers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count"); // -1: the load fails

    const QString two = dump(partyList("data", 2));
    QTest::newRow("customers") << false << 200 << two << 2;
    QTest::newRow("suppliers") << true << 200 << two << 2;
    // An empty list is a successful load: the optional holds a list of size 0, which is not the
    // same as the -1 rows, where it holds nothing.
    QTest::newRow("empty list") << false << 200 << R"({"data": []})" << 0;
    QTest::newRow("server error") << false << 500 << R"({"message": "down"})" << -1;
    // Status 200 alone is not enough; without "data" the load fails instead of passing as an empty
    // list.
    QTest::newRow("no data") << true << 200 << R"({"success": true})" << -1;
    // One party that cannot be decoded fails the whole load; it is not skipped.
    QTest::newRow("a party without createdAt")
        << false << 200 << R"({"data": [{"_id": "x", "name": "A"}]})" << -1;
}

void TestPartyServices::lists()
{
    QFETCH(bool, suppliers);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, count);

    // Suppliers live on the purchase side of the API and customers on the sale side.
    const std::string path =
        suppliers ? "/api/v1/party/purchase/credit" : "/api/v1/party/sale/credit";
    m_backend->onJson("GET", path, status, parse(body));
    PartyService service;
    const auto parties = QCoro::waitFor(suppliers ? service.getCreditPurchaseParties()
                                                  : service.getCreditSaleParties());
    // Exactly one request, also in the failing rows, so an automatic retry would be noticed here.
    QCOMPARE(m_backend->requests("GET", path).size(), size_t(1));
    QCOMPARE(parties.has_value(), count >= 0);
    // Keeps the checks below away from an empty optional and an empty list. They read at(1), so a
    // row with a positive count needs at least two parties.
    if (count > 0) {
        QCOMPARE(parties->size(), count);
        QCOMPARE(parties->at(1)._id, QStringLiteral("pa2"));
        QCOMPARE(parties->at(0).phoneNumber, QStringLiteral("9876543210"));
        QCOMPARE(parties->at(0).balance, 120.5);
    }
}

void TestPartyServices::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::string>("query");

    QTest::newRow("customer") << "ravi"
                              << "customer"
                              << std::string("searchQuery=ravi&limit=10&type=customer");
    // Blanks become %20 and the ampersand %26. A raw ampersand would end searchQuery after "Shah "
    // and start another parameter.
    QTest::newRow("supplier, blanks and an ampersand")
        << "Shah & Sons"
        << "supplier" << std::string("searchQuery=Shah%20%26%20Sons&limit=10&type=supplier");
}

void TestPartyServices::search()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(std::string, query);

    m_backend->onJson("GET", "/api/v1/party/search", 200, partyList("allParty", 3));
    const ApiResponse response = QCoro::waitFor(PartyService().getSearch(text, type));
    QCOMPARE(m_backend->lastRequest().query, query);
    // getSearch() hands back the undecoded response; the static searchResults() turns it into
    // parties, or into nothing on failure.
    const auto parties = PartyService::searchResults(response);
    QVERIFY(parties);
    QCOMPARE(parties->size(), 3);

    // Scripts the same path a second time; the check below relies on this later reply being the
    // one that answers.
    m_backend->onJson("GET", "/api/v1/party/search", 500, Json::object());
    QVERIFY(!PartyService::searchResults(QCoro::waitFor(PartyService().getSearch(text, type))));
}

void TestPartyServices::partyBodies()
{
    m_backend->onJson("POST", "/api/v1/party/new", 201, {{"success", true}});
    m_backend->onJson("PUT", "/api/v1/update/party/pa1", 200, {{"success", true}});
    m_backend->onJson("DELETE", "/api/v1/del/party/pa1", 200, {{"success", true}});

    // The null strings for id and address must reach the body as "", not as JSON null.
    PartyInput input;
    input.id = QString();
    input.name = QStringLiteral("Ravi Kumar");
    input.phoneNumber = QStringLiteral("9876543210");
    input.address = QString();
    input.type = QStringLiteral("supplier");
    QVERIFY(QCoro::waitFor(PartyService().createParty(input)).isSuccess());
    QCOMPARE(m_backend->lastRequest().body,
             std::string(R"({"name":"Ravi Kumar","id":"","type":"supplier",)"
                         R"("phoneNumber":"9876543210","address":""})"));

    // The same input now carries an id, which has to appear both in the path and in the body.
    input.id = QStringLiteral("pa1");
    QVERIFY(QCoro::waitFor(PartyService().updateParty(input)).isSuccess());
    QCOMPARE(m_backend->lastRequest().method, std::string("PUT"));
    QVERIFY(m_backend->lastRequest().json()["id"] == "pa1");

    Party party;
    party._id = QStringLiteral("pa1");
    QVERIFY(QCoro::waitFor(PartyService().deleteParty(party)).isSuccess());
    QCOMPARE(m_backend->lastRequest().target, std::string("/api/v1/del/party/pa1"));
}

void TestPartyServices::idsAreOnePathSegment()
{
    Party party;
    // Nothing is scripted in this test and the results are ignored; only the recorded target
    // counts. An unescaped slash would add a path segment, and an unescaped question mark would
    // start the query.
    party._id = QStringLiteral("../x?y");
    QCoro::waitFor(PartyService().deleteParty(party));
    QCOMPARE(m_backend->lastRequest().target, std::string("/api/v1/del/party/..%2Fx%3Fy"));
    QCoro::waitFor(SpecificPartyService().deleteEntry(PartyKind::supplier, QStringLiteral("a/b")));
    QCOMPARE(m_backend->lastRequest().target, std::string("/api/v1/purchaseOrder/a%2Fb"));
    // A raw # would start a fragment and cut the id to "a b", so it must travel as %23.
    QCoro::waitFor(
        SpecificPartyService().creditHistory(PartyKind::customer, QStringLiteral("a b#c")));
    QCOMPARE(m_backend->lastRequest().target,
             std::string("/api/v1/sales/credit-history/a%20b%23c"));
}

void TestPartyServices::history_data()
{
    QTest::addColumn<bool>("supplier");
    QTest::newRow("customer") << false;
    QTest::newRow("supplier") << true;
}

void TestPartyServices::history()
{
    QFETCH(bool, supplier);
    const PartyKind kind = supplier ? PartyKind::supplier : PartyKind::customer;
    const std::string path =
        supplier ? "/api/v1/purchase/credit-history/p1" : "/api/v1/sales/credit-history/p1";
    // Both kinds get the same answer, so the difference in the decoded party below comes from the
    // kind alone.
    m_backend->onJson("GET", path, 200, fixture("customer_credit_history.json"));

    const auto entries =
        QCoro::waitFor(SpecificPartyService().creditHistory(kind, QStringLiteral("p1")));
    QVERIFY(entries);
    QCOMPARE(entries->size(), 2);
    const Order &settle = entries->at(0);
    QCOMPARE(settle._id, QStringLiteral("65f2000000000000000000a1"));
    QVERIFY(settle.orderItems.empty());
    // Totals stay texts as decoded: "500" here and "354.00" with its zeros in the next entry.
    QCOMPARE(settle.total, QStringLiteral("500"));
    QCOMPARE(entries->at(1).orderItems.size(), size_t(1));
    QCOMPARE(entries->at(1).total, QStringLiteral("354.00"));
    // A customer's entry carries its own id as its party; a supplier's a "party" id text gives none.
    if (supplier)
        QVERIFY(!settle.party);
    else
        QCOMPARE(settle.party->_id, settle._id);

    // An entry with nothing but an id cannot be decoded, and it fails the whole history.
    m_backend->onJson("GET", path, 200, parse(R"({"data": [{"_id": "x"}]})"));
    QVERIFY(!QCoro::waitFor(SpecificPartyService().creditHistory(kind, QStringLiteral("p1"))));
}

void TestPartyServices::partyDetails()
{
    // Here "data" is a single party object, not a list as in the credit lists.
    m_backend->onJson("GET", "/api/v1/party/purchase/credit/pa1", 200,
                      {{"success", true}, {"data", parse(QString::fromLatin1(kParty))}});
    const auto party =
        QCoro::waitFor(SpecificPartyService().getCreditPurchaseParty(QStringLiteral("pa1")));
    QVERIFY(party);
    QCOMPARE(party->balance, 120.5);

    m_backend->onJson("GET", "/api/v1/party/sale/credit/pa1", 404, {{"message", "No party"}});
    QVERIFY(!QCoro::waitFor(SpecificPartyService().getCreditSaleParty(QStringLiteral("pa1"))));
}

void TestPartyServices::entryBody()
{
    // A supplier's "Received" 250: a Settle entry on the purchase side.
    m_backend->onJson("POST", "/api/v1/purchase/credit-history/sup1", 201, {{"success", true}});
    // A Party doubles as the ledger entry: _id is the party's id and ends up in the path, while
    // modeOfPayment and total describe the payment.
    Party entry;
    entry._id = QStringLiteral("sup1");
    entry.modeOfPayment = QStringLiteral("Settle");
    entry.total = 250;
    // Built without a zone, so the expected text ends after the milliseconds with no Z or offset.
    entry.createdAt = tavlo::DateTime(QDateTime(QDate(2024, 3, 5), QTime(15, 4, 5, 123)));
    QVERIFY(QCoro::waitFor(SpecificPartyService().updatepurchasedCredit(entry)).isSuccess());
    // The total of 250 is sent twice, as "amount" and "total", and both are written as 250.0.
    // Unset members go out as null, unlike the "" of PartyInput.
    QCOMPARE(
        m_backend->lastRequest().body,
        std::string(R"({"name":null,"phoneNumber":null,"_id":"sup1","type":null,)"
                    R"("createdAt":"2024-03-05T15:04:05.123","modeOfPayment":"Settle",)"
                    R"("amount":250.0,"total":250.0,"address":null,"balance":null,"__v":null})"));
}

void TestPartyServices::amountAndDelete_data()
{
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<std::string>("putTarget");
    QTest::addColumn<std::string>("deleteTarget");
    // Only the PUT path has the upd/ part; the DELETE path goes straight to the order.
    QTest::newRow("customer") << false << std::string("/api/v1/upd/salesOrder/e1")
                              << std::string("/api/v1/salesOrder/e1");
    QTest::newRow("supplier") << true << std::string("/api/v1/upd/purchaseOrder/e1")
                              << std::string("/api/v1/purchaseOrder/e1");
}

void TestPartyServices::amountAndDelete()
{
    QFETCH(bool, supplier);
    QFETCH(std::string, putTarget);
    QFETCH(std::string, deleteTarget);
    const PartyKind kind = supplier ? PartyKind::supplier : PartyKind::customer;
    m_backend->onJson("PUT", putTarget, 200, {{"success", true}});
    m_backend->onJson("DELETE", deleteTarget, 200, {{"success", true}});

    SpecificPartyService service;
    QVERIFY(QCoro::waitFor(service.changeAmount(kind, QStringLiteral("e1"), 99.5)).isSuccess());
    // The new total is the whole body; the entry's id travels only in the path.
    QCOMPARE(m_backend->lastRequest().body, std::string(R"({"total":99.5})"));
    QVERIFY(QCoro::waitFor(service.deleteEntry(kind, QStringLiteral("e1"))).isSuccess());
    QCOMPARE(m_backend->lastRequest().method, std::string("DELETE"));
    // A request to a path that was not scripted above would be counted here.
    QCOMPARE(m_backend->unscriptedRequests().size(), size_t(0));
}

// Runs with an event loop but without a GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPartyServices)
#include "tst_partyservices.moc"
