/*
 * Exercises online orders from the record up to the inbox page and the drawer badge, with a
 * FakeBackend giving the answers. init() builds a new backend and app for each test, serve() sets
 * the list the backend returns, and the page or badge then loads it through the event loop.
 * Loading is asynchronous, so tests wait with the QTRY macros before they read rows. Calling
 * serve() again replaces the answer, which is how the refresh tests make an order appear or
 * change. The page and the badge share one OrderChime, taken from the locator.
 */
#include "core/delays.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "jsonfixtures.h"
#include "models/onlineorder.h"
#include "pages/onlineorderbadge.h"
#include "pages/onlineorderlist.h"
#include "platform/orderchime.h"
#include "scopedvalue.h"
#include "services/onlineorderservices.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>
#include <QtEndian>

#include <chrono>

using namespace jsonfixtures;
using namespace std::chrono_literals;

/** Online order records, their requests, the inbox page and the drawer badge. */
class TestOnlineOrders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void decode_data();
    void decode();
    void encodeWritesOnlyWhatIsPresent();
    void requests_data();
    void requests();

    void statusFilter_data();
    void statusFilter();
    void dateFilterKeepsBothPickedDays();
    void cardTexts_data();
    void cardTexts();
    void acceptingTheOnlyPendingOrder_data();
    void acceptingTheOnlyPendingOrder();
    void failuresLeaveTheLoadingDisplayAndKeepTheOrder_data();
    void failuresLeaveTheLoadingDisplayAndKeepTheOrder();
    void automaticRefreshBringsANewOrder();
    void automaticRefreshIsQuietOnFailure();
    void badgeCountsPendingOrdersAndChimesOncePerOrder();
    void toneIsAShortWav();

private:
    void serve(const QString &orders);
    [[nodiscard]] static QStringList shownIds(OnlineOrderList &page);
    // Tests compare this with absolute counts, so the shared OrderChime has to start at zero in
    // each test.
    [[nodiscard]] static int chimes() { return locator().get<OrderChime>().chimes(); }

    // Declared before m_app, which is built on it: members are destroyed in reverse order, so the
    // app goes first even without cleanup().
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

namespace {

/** An order as the backend sends it: id, day and the statuses of its items. */
QString order(const char *id, const char *day, QStringList statuses = {"pending"})
{
    QStringList items;
    // Numbers the items from 1, so two statuses give products p1 and p2 with item ids i1 and i2.
    // An empty status list gives an order with no items.
    int n = 0;
    for (const QString &status : statuses)
        items.append(QStringLiteral(R"({"productId": "p%1", "productName": "Item %1",)"
                                    R"( "productPrice": 50, "quantity": 1, "status": "%2",)"
                                    R"( "_id": "i%1"})")
                         .arg(++n)
                         .arg(status));
    // The three texts go in with one arg() call, so a percent sign inside the items could not be
    // taken for a later marker. The time 10:00+05:30 is 04:30 UTC, so the day is the same in UTC
    // and in the sender's zone.
    return QStringLiteral(R"({"_id": "%1", "createdAt": "%2T10:00:00.000+05:30",)"
                          R"( "addresses": {"name": "Ananya", "phoneNumber": 9845012345,)"
                          R"( "streetAddress": "44 3rd Cross", "city": "Bengaluru"},)"
                          R"( "items": [%3], "__v": 0})")
        .arg(QString::fromLatin1(id), QString::fromLatin1(day), items.join(QLatin1Char(',')));
}

QString listOf(const QStringList &orders)
{
    return QLatin1Char('[') + orders.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

void TestOnlineOrders::init()
{
    // The backend must exist before the TestApp that takes a reference to it.
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestOnlineOrders::cleanup()
{
    // Reverse of init(): the app is taken down while the backend it refers to is still alive.
    m_app.reset();
    m_backend.reset();
}

void TestOnlineOrders::serve(const QString &orders)
{
    // Answers the list path alone; accepting and rejecting use longer paths that a test has to set
    // up itself.
    m_backend->onJson("GET", "/api/v1/myorders", 200, parse(orders));
}

QStringList TestOnlineOrders::shownIds(OnlineOrderList &page)
{
    // Ids are gathered from row 0 down, so comparing them checks the display order as well as the
    // filter.
    QStringList ids;
    for (int row = 0; row < page.orders()->rowCount(); ++row)
        ids.append(page.orders()->index(row).data(OnlineOrderListModel::IdRole).toString());
    return ids;
}

void TestOnlineOrders::decode_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("errorKey"); // empty when it decodes

    // Absent keys and nulls decode without error, while a present value of the wrong type fails
    // the whole order. The error has to name the innermost key, so a bad phone is reported as
    // phoneNumber even though it sits inside addresses.
    QTest::newRow("full order") << order("o1", "2024-03-05", {"pending", "confirmed"}) << "";
    QTest::newRow("every key absent") << "{}"
                                      << "";
    QTest::newRow("nulls are absent")
        << R"({"_id": null, "items": null, "addresses": null, "createdAt": null})"
        << "";
    QTest::newRow("item without quantity or price") << R"({"items": [{"productName": "Tea"}]})"
                                                    << "";
    QTest::newRow("items not a list") << R"({"items": {"productName": "Tea"}})"
                                      << "items";
    QTest::newRow("quantity as text") << R"({"items": [{"quantity": "2"}]})"
                                      << "quantity";
    QTest::newRow("address not an object") << R"({"addresses": "MG Road"})"
                                           << "addresses";
    QTest::newRow("phone as text") << R"({"addresses": {"phoneNumber": "98450"}})"
                                   << "phoneNumber";
    QTest::newRow("id a number") << R"({"_id": 7})"
                                 << "_id";
}

void TestOnlineOrders::decode()
{
    QFETCH(QString, json);
    QFETCH(QString, errorKey);
    QString error;
    const auto decoded = OnlineOrder::fromMap(parse(json), &error);
    // A failing row ends here; the checks below would dereference an empty result.
    if (!errorKey.isEmpty()) {
        QVERIFY(!decoded);
        QVERIFY2(error.contains(errorKey), qPrintable(error));
        return;
    }
    QVERIFY2(decoded, qPrintable(error));
    // Only this row carries the address and items read below; in the other rows that decode, one
    // or both are absent.
    if (QTest::currentDataTag() == QLatin1String("full order")) {
        QCOMPARE(decoded->status(), QStringLiteral("pending")); // the first item's
        QCOMPARE(decoded->day(), QDate(2024, 3, 5));
        // The number is above the 32-bit range (4294967295), so the field has to hold 64 bits.
        QCOMPARE(decoded->addresses->phoneNumber, 9845012345LL);
        QCOMPARE(decoded->addresses->oneLine(), QStringLiteral("44 3rd Cross, Bengaluru"));
        QCOMPARE(decoded->items->size(), 2);
    }
}

void TestOnlineOrders::encodeWritesOnlyWhatIsPresent()
{
    // Every key of a full order comes back (compared without regard to key order).
    const Json full = parse(order("o1", "2024-03-05"));
    // nlohmann::json sorts object keys, so parsing both dumps into it removes the difference in
    // order and leaves only keys and values to compare.
    QCOMPARE(nlohmann::json::parse(OnlineOrder::fromMap(full)->toMap().dump()),
             nlohmann::json::parse(full.dump()));
    // Compared as exact text: an absent key must be left out, not written as null.
    QCOMPARE(dump(OnlineOrder::fromMap(parse(R"({"_id": "o2"})"))->toMap()),
             QStringLiteral(R"({"_id":"o2"})"));
    // An empty list counts as present, so it is written and stays distinct from an absent one.
    QCOMPARE(dump(OnlineOrder::fromMap(parse(R"({"_id": "o3", "items": []})"))->toMap()),
             QStringLiteral(R"({"_id":"o3","items":[]})"));
}

void TestOnlineOrders::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target");
    QTest::newRow("history") << "history"
                             << "/api/v1/myorders";
    // The id is "o/1?x". Left unescaped, the slash would start another path segment and the
    // question mark a query, so they must travel as %2F and %3F.
    QTest::newRow("accept, id as one path segment") << "accept"
                                                    << "/api/v1/myorders/acceptall/o%2F1%3Fx";
    QTest::newRow("reject") << "reject"
                            << "/api/v1/myorders/rejectall/o%2F1%3Fx";
}

void TestOnlineOrders::requests()
{
    QFETCH(QString, operation);
    QFETCH(QString, target);
    // One wildcard answers all three operations, so the test has to check the recorded target to
    // see which path was really used.
    m_backend->onJson("GET", "/api/v1/*", 200, Json::array());
    const QString id = QStringLiteral("o/1?x");
    ApiResponse response;
    if (operation == QLatin1String("history"))
        response = QCoro::waitFor(OrderServices().orderHistory());
    else if (operation == QLatin1String("accept"))
        response = QCoro::waitFor(OrderStatus().orderAcceptAll(id));
    else
        response = QCoro::waitFor(OrderStatus().orderRejectAll(id));
    QVERIFY(response.isSuccess());
    // Accepting and rejecting are GET requests too, although they change the order.
    QCOMPARE(m_backend->lastRequest().method, std::string("GET"));
    QCOMPARE(QString::fromStdString(m_backend->lastRequest().target), target);
}

void TestOnlineOrders::statusFilter_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("ids"); // newest first
    QTest::addColumn<bool>("dateRow");
    QTest::addColumn<bool>("actions");

    QTest::newRow("ALL") << "ALL" << QStringList{"o5", "o4", "o3", "o2", "o1"} << true << false;
    // Order o1 is pending then confirmed, o2 the reverse. Only the first item decides, so o1
    // belongs here and o2 under CONFIRMED.
    QTest::newRow("PENDING: the first item counts")
        << "PENDING" << QStringList{"o5", "o1"} << false << true;
    QTest::newRow("CONFIRMED") << "CONFIRMED" << QStringList{"o2"} << false << false;
    // The choice is in capitals while the backend's status is in small letters, so the match must
    // ignore case.
    QTest::newRow("ON THE WAY matches on the way")
        << "ON THE WAY" << QStringList{"o3"} << true << false;
    QTest::newRow("DELIVERED") << "DELIVERED" << QStringList{"o4"} << true << false;
    // An empty result still shows the date row: its visibility follows the chosen status, not the
    // number of rows.
    QTest::newRow("RETURNED: none") << "RETURNED" << QStringList{} << true << false;
}

void TestOnlineOrders::statusFilter()
{
    QFETCH(QString, status);
    QFETCH(QStringList, ids);
    QFETCH(bool, dateRow);
    QFETCH(bool, actions);
    // The backend sends the latest last.
    serve(listOf({order("o1", "2024-03-01", {"pending", "confirmed"}),
                  order("o2", "2024-03-02", {"confirmed", "pending"}),
                  order("o3", "2024-03-03", {"on the way"}),
                  order("o4", "2024-03-04", {"delivered"}), order("o5", "2024-03-05")}));
    OnlineOrderList page;
    // These defaults must hold before open(), when nothing has been loaded yet.
    QCOMPARE(page.statusFilter(), QStringLiteral("ALL"));
    QCOMPARE(page.startText(), QStringLiteral("Start date"));
    QCOMPARE(page.endText(), QStringLiteral("End date"));
    page.open();
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.statusChoices(), (QStringList{"ALL", "PENDING", "CONFIRMED", "ON THE WAY",
                                                "DELIVERED", "COMPLETED", "RETURNED", "REJECTED"}));

    page.filterData(QStringLiteral("DELIVERED")); // from another choice
    page.filterData(status);
    // Only the ALL row starts a request here; for the other choices loading() is already false and
    // the wait ends at once.
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.statusFilter(), status);
    // The backend sends o1 to o5, so the page has to reverse the list to show o5 first.
    QCOMPARE(shownIds(page), ids);
    QCOMPARE(page.dateRowVisible(), dateRow);
    QCOMPARE(page.showActions(), actions);
    // "ALL" loads again; the other choices filter what is loaded.
    QCOMPARE(m_backend->requests("GET", "/api/v1/myorders").size(), status == "ALL" ? 2u : 1u);
}

void TestOnlineOrders::dateFilterKeepsBothPickedDays()
{
    serve(listOf({order("d4", "2024-03-04"), order("d5", "2024-03-05"),
                  order("d6", "2024-03-06", {"confirmed"}), order("d7", "2024-03-07"),
                  order("d8", "2024-03-08")}));
    OnlineOrderList page;
    page.open();
    QTRY_VERIFY(!page.loading());
    // The status filter stays at ALL throughout, so the confirmed d6 is kept or dropped by its
    // date alone.
    page.pickStartDate(QDate(2024, 3, 5));
    QCOMPARE(page.startText(), QStringLiteral("2024-03-05"));
    QCOMPARE(page.endText(), QStringLiteral("End date"));
    QCOMPARE(shownIds(page).size(), 5); // one box alone filters nothing
    page.pickEndDate(QDate(2024, 3, 7));
    QCOMPARE(page.startText(), QStringLiteral("2024-03-05"));
    QCOMPARE(page.endText(), QStringLiteral("2024-03-07"));
    // Both ends are included: with 5 and 7 March picked, d5 and d7 stay while d4 and d8 go.
    QCOMPARE(shownIds(page), (QStringList{"d7", "d6", "d5"}));
    // Moves only the start; the end stays at 7 March, so the range shrinks to that single day and
    // must not become empty.
    page.pickStartDate(QDate(2024, 3, 7));
    QCOMPARE(shownIds(page), QStringList{"d7"}); // one day
}

void TestOnlineOrders::cardTexts_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QString>("total");

    // Each price text is quantity times unit price: 2 × 50 = 100 and 1 × 30 = 30, which add up to
    // 130.
    QTest::newRow("two items") << R"([{"quantity": 2, "productPrice": 50},)"
                                  R"( {"quantity": 1, "productPrice": 30}])"
                               << QStringList{"Price: ₹100", "Price: ₹30"}
                               << QStringList{"qty: 2", "qty: 1"} << "Total price: ₹130";
    // The first item has a price of 50 but no quantity, so it adds 0 × 50 = 0 and the total is the
    // 3 × 10 of the second.
    QTest::newRow("absent quantity counts 0")
        << R"([{"productPrice": 50}, {"quantity": 3, "productPrice": 10}])"
        << QStringList{"Price: ₹0", "Price: ₹30"} << QStringList{"qty: 0", "qty: 3"}
        << "Total price: ₹30";
    QTest::newRow("absent price counts 0") << R"([{"quantity": 4}])" << QStringList{"Price: ₹0"}
                                           << QStringList{"qty: 4"} << "Total price: ₹0";
    // 3 × 27.5 = 82.5 is padded to 82.50, whereas whole amounts in the other rows show no
    // decimals.
    QTest::newRow("paise shown with two decimals")
        << R"([{"quantity": 3, "productPrice": 27.5}])" << QStringList{"Price: ₹82.50"}
        << QStringList{"qty: 3"} << "Total price: ₹82.50";
    QTest::newRow("no items") << "[]" << QStringList{} << QStringList{} << "Total price: ₹0";
}

void TestOnlineOrders::cardTexts()
{
    QFETCH(QString, items);
    QFETCH(QStringList, prices);
    QFETCH(QStringList, quantities);
    QFETCH(QString, total);
    // The order has no addresses key, which the customer name check at the end relies on.
    serve(QStringLiteral(R"([{"_id": "o1", "createdAt": "2024-03-05T10:00:00Z", "items": %1}])")
              .arg(items));
    OnlineOrderList page;
    page.open();
    // Waits for the row itself, because index(0) below is only valid once the order has arrived.
    QTRY_COMPARE(page.orders()->count(), 1);
    const QModelIndex card = page.orders()->index(0);
    QCOMPARE(card.data(OnlineOrderListModel::NumberRole).toString(), QStringLiteral("#o1"));
    QCOMPARE(card.data(OnlineOrderListModel::DateRole).toString(), QStringLiteral("2024-03-05"));
    QStringList shownPrices;
    QStringList shownQuantities;
    // The items are a list of maps in the order's own sequence, so prices and quantities are
    // compared position by position.
    for (const QVariant &block : card.data(OnlineOrderListModel::ItemsRole).toList()) {
        shownPrices.append(block.toMap().value(QStringLiteral("priceText")).toString());
        shownQuantities.append(block.toMap().value(QStringLiteral("qtyText")).toString());
    }
    QCOMPARE(shownPrices, prices);
    QCOMPARE(shownQuantities, quantities);
    QCOMPARE(card.data(OnlineOrderListModel::TotalRole).toString(), total);
    // Without an address the name is empty text; the card must still be usable.
    QCOMPARE(card.data(OnlineOrderListModel::CustomerNameRole).toString(), QString());
}

void TestOnlineOrders::acceptingTheOnlyPendingOrder_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accept") << true;
    QTest::newRow("reject") << false;
}

void TestOnlineOrders::acceptingTheOnlyPendingOrder()
{
    QFETCH(bool, accept);
    serve(listOf({order("old", "2024-03-04", {"delivered"}), order("new", "2024-03-05")}));
    // Only the path of the decision under test is set up, with the order's id as its last segment.
    m_backend->onJson("GET",
                      accept ? "/api/v1/myorders/acceptall/new" : "/api/v1/myorders/rejectall/new",
                      200, Json::array());
    OnlineOrderList page;
    page.open();
    QTRY_VERIFY(!page.loading());
    page.filterData(QStringLiteral("PENDING"));
    // The filter leaves a single card, so row 0 in the calls below is the order "new" and not the
    // delivered one.
    QCOMPARE(shownIds(page), QStringList{"new"});

    // Row numbers outside the list are ignored: with one card only 0 is valid, and the request
    // count further down proves that neither call sent anything.
    page.orderAccept(-1); // no such card: nothing is sent
    page.orderAccept(5);
    if (accept)
        page.orderAccept(0);
    else
        page.orderReject(0);
    // Loading must be set before the call returns, or the wait on the next line would pass before
    // the answer had come.
    QVERIFY(page.loading());
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.orders()->count(), 0); // "No data found!"
    // One request loaded the list and one carried the decision. The page updates the order itself
    // instead of loading the list again.
    QCOMPARE(m_backend->requests().size(), 2u);

    // The order stays in the page's list with its new status.
    page.filterData(accept ? QStringLiteral("CONFIRMED") : QStringLiteral("REJECTED"));
    QCOMPARE(shownIds(page), QStringList{"new"});
    QCOMPARE(page.orders()->index(0).data(OnlineOrderListModel::StatusRole).toString(),
             accept ? QStringLiteral("CONFIRMED") : QStringLiteral("REJECTED"));
    // The decision changes one order's status and removes none, so the delivered order is still
    // there too.
    QCOMPARE(page.allOrders().size(), 2);
    QVERIFY(m_app->snacks().isEmpty());
}

void TestOnlineOrders::failuresLeaveTheLoadingDisplayAndKeepTheOrder_data()
{
    QTest::addColumn<QString>("action"); // "load", "accept" or "reject"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("snack"); // the one error shown

    // When the backend's body has a message, that text is what the user sees.
    QTest::newRow("load refused") << "load" << 500 << R"({"message": "Database down"})"
                                  << "Database down";
    // The request succeeds, but the body is an object where a list is expected. This counts as a
    // failed load, yet no error snack is shown.
    QTest::newRow("load undecodable") << "load" << 200 << R"({"orders": []})"
                                      << "";
    QTest::newRow("accept refused") << "accept" << 409 << R"({"message": "Decided already"})"
                                    << "Decided already";
    // With no message in the body, the page falls back to its own text for the action.
    QTest::newRow("reject refused without a message") << "reject" << 404 << "{}"
                                                      << "The order could not be rejected";
}

void TestOnlineOrders::failuresLeaveTheLoadingDisplayAndKeepTheOrder()
{
    QFETCH(QString, action);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, snack);
    const QString orders = listOf({order("o1", "2024-03-05")});
    serve(orders);
    // The wildcard covers the accept and reject paths but not the plain list path, so the first
    // load below succeeds in each row.
    m_backend->onJson("GET", "/api/v1/myorders/*", status, parse(body));
    OnlineOrderList page;
    page.open();
    QTRY_VERIFY(!page.loading());
    page.filterData(QStringLiteral("PENDING"));
    if (action == QLatin1String("load")) {
        // The list starts to fail only after a good load, so there is an order on the page that
        // the failed refresh must not remove.
        m_backend->onJson("GET", "/api/v1/myorders", status, parse(body));
        page.refresh();
    } else if (action == QLatin1String("accept")) {
        page.orderAccept(0);
    } else {
        page.orderReject(0);
    }
    // A failure has to end the loading display as well, otherwise this wait times out.
    QTRY_VERIFY(!page.loading());
    // The order still shows under PENDING, so a refused decision did not change its status.
    QCOMPARE(shownIds(page), QStringList{"o1"});
    QCOMPARE(page.orders()->index(0).data(OnlineOrderListModel::StatusRole).toString(),
             QStringLiteral("PENDING"));
    // A refused accept or reject is reported by a snack alone; this flag belongs to loading the
    // list.
    QCOMPARE(page.loadFailed(), action == QLatin1String("load"));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             snack.isEmpty() ? QStringList{} : QStringList{snack});
}

void TestOnlineOrders::automaticRefreshBringsANewOrder()
{
    // Shortens the wait between refreshes to 50 ms, set before the page opens so that its
    // refreshes come well within the time QTRY allows.
    const ScopedValue often(Delays::onlineOrdersRefresh, 50ms);
    serve(listOf({order("o1", "2024-03-05", {"confirmed"})}));
    OnlineOrderList page;
    page.open();
    QTRY_VERIFY(!page.loading());
    QCOMPARE(shownIds(page), QStringList{"o1"});
    QCOMPARE(chimes(), 0); // nothing waits

    // From here nothing calls refresh(), so o2 can only arrive through the automatic one.
    serve(listOf({order("o1", "2024-03-05", {"confirmed"}), order("o2", "2024-03-06")}));
    QTRY_COMPARE(shownIds(page), (QStringList{"o2", "o1"}));
    // An automatic refresh does not put the page into its loading display.
    QVERIFY(!page.loading());
    QCOMPARE(chimes(), 1); // the new pending order
    // Later refreshes bring nothing new: no more chimes.
    const auto asked = m_backend->requests("GET", "/api/v1/myorders").size();
    // Waits for two more requests, not one: a request is counted when it is sent, so its answer
    // may still be on the way. The second gives the first answer time to take effect.
    QTRY_VERIFY(m_backend->requests("GET", "/api/v1/myorders").size() >= asked + 2);
    QCOMPARE(chimes(), 1);
}

void TestOnlineOrders::automaticRefreshIsQuietOnFailure()
{
    const ScopedValue often(Delays::onlineOrdersRefresh, 50ms);
    serve(listOf({order("o1", "2024-03-05")}));
    OnlineOrderList page;
    page.open();
    QTRY_VERIFY(!page.loading());
    page.filterData(QStringLiteral("PENDING"));

    // From now on each automatic refresh fails. The same failure after a refresh() by hand would
    // set loadFailed and show a snack.
    m_backend->onJson("GET", "/api/v1/myorders", 500, {{"message", "Database down"}});
    const auto asked = m_backend->requests("GET", "/api/v1/myorders").size();
    QTRY_VERIFY(m_backend->requests("GET", "/api/v1/myorders").size() >= asked + 2);
    QVERIFY(m_app->snacks().isEmpty());
    QVERIFY(!page.loadFailed());
    // The last good list and the chosen filter both survive the failed refreshes.
    QCOMPARE(shownIds(page), QStringList{"o1"});
    QCOMPARE(page.statusFilter(), QStringLiteral("PENDING"));
}

void TestOnlineOrders::badgeCountsPendingOrdersAndChimesOncePerOrder()
{
    const ScopedValue often(Delays::onlineOrdersRefresh, 50ms);
    serve(listOf({order("o1", "2024-03-05"), order("o2", "2024-03-06", {"confirmed"}),
                  order("o3", "2024-03-06")}));
    OnlineOrderBadge badge;
    badge.open();
    // Orders o1 and o3 wait, o2 is confirmed, so the count is 2.
    QTRY_COMPARE(badge.pendingCount(), 2);
    // Two pending orders found in one load give a single chime.
    QCOMPARE(chimes(), 1);

    // The inbox sees the same orders: they were announced already.
    OnlineOrderList page;
    page.open();
    QTRY_VERIFY(!page.loading());
    QCOMPARE(chimes(), 1);

    // Page and badge are both open now and poll the same path, so both must stay quiet about the
    // refusal.
    m_backend->onJson("GET", "/api/v1/myorders", 401, {{"message", "Please sign in"}});
    const auto asked = m_backend->requests("GET", "/api/v1/myorders").size();
    QTRY_VERIFY(m_backend->requests("GET", "/api/v1/myorders").size() >= asked + 2);
    QCOMPARE(badge.pendingCount(), 2); // a failure keeps the last count, quietly
    QVERIFY(m_app->snacks().isEmpty());

    // Order o1 is now confirmed and the other two are gone from the list; neither a decided nor a
    // missing order may stay in the count.
    serve(listOf({order("o1", "2024-03-05", {"confirmed"})}));
    QTRY_COMPARE(badge.pendingCount(), 0);
}

void TestOnlineOrders::toneIsAShortWav()
{
    const QByteArray wav = OrderChime::toneWav();
    QVERIFY(wav.startsWith("RIFF"));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    // The RIFF size field leaves out its own 8 bytes, the tag and the size, so it is the file
    // length less 8.
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
    // Offsets 24 and 40 hold the sample rate and the data size only in the plain 44-byte header,
    // with no extra chunk before the samples.
    const quint32 rate = qFromLittleEndian<quint32>(wav.constData() + 24);
    const quint32 dataBytes = qFromLittleEndian<quint32>(wav.constData() + 40);
    QCOMPARE(dataBytes, quint32(wav.size() - 44));
    // Two bytes make one sample: at a rate of 8000, for example, 4800 bytes would last 0.3
    // seconds.
    const double seconds = dataBytes / 2.0 / rate;
    QVERIFY2(seconds > 0.1 && seconds < 0.6, qPrintable(QString::number(seconds)));

    // A player that fails does not matter; each order chimes once.
    int played = 0;
    // The player reports failure each time, yet announce() must still record the ids; otherwise
    // the second call would chime again.
    OrderChime chime([&played] {
        ++played;
        return false;
    });
    QVERIFY(chime.announce({"a", "b"}));
    // The same ids in another order bring nothing new, so no chime follows.
    QVERIFY(!chime.announce({"b", "a"}));
    QVERIFY(!chime.announce({}));
    // One unknown id is enough: "a" was announced before, but "c" was not.
    QVERIFY(chime.announce({"a", "c"}));
    QCOMPARE(played, 2);
    QCOMPARE(chime.chimes(), 2);
}

QTEST_MAIN(TestOnlineOrders)
#include "tst_onlineorders.moc"
