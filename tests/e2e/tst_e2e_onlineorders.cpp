/*
 * Plays both ends of an online order: a plain HTTP client hands it in as a storefront would, and
 * the signed-in app's inbox has to find it by refreshing itself, then accept it. The two ends meet
 * only at the server, where the intake key ties the order to the shop. The steps depend on their
 * order: the product must exist before an order can name its id, and the inbox must be seen empty
 * before the order arrives.
 */
#include "core/delays.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "net/apiv1service.h"
#include "pages/onlineorderlist.h"
#include "platform/orderchime.h"
#include "scopedvalue.h"
#include "serverprocess.h"
#include "services/authservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

#include <httplib.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("owner@sharmastores.in");
const QString kPassword = QStringLiteral("kirana-since-1987");

} // namespace

/**
 * The online order inbox against a real tavlopos-server: an order handed in
 * by the shop's storefront with its intake key shows up in the open inbox by
 * itself, and is accepted.
 */
class TestE2eOnlineOrders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void anOrderHandedInIsShownAndAccepted();

private:
    /** POST /consumer/orders as a storefront would; gives the status. */
    int handIn(const std::string &key, const nlohmann::json &order) const;

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced by the server's
    std::unique_ptr<TestApp> m_app;
};

void TestE2eOnlineOrders::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Sharma Stores")));
    // The key becomes known when the shop is added, so this can only be checked after addShop().
    QVERIFY2(m_server.intakeKey().startsWith(QLatin1String("tik_")), "add-shop prints the key");
    m_app = std::make_unique<TestApp>(m_unused);
    m_app->config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

void TestE2eOnlineOrders::cleanupTestCase()
{
    m_app.reset();
}

// Goes around the app's client and so carries no login; the intake key is all that identifies the
// shop. The call blocks the event loop, which is harmless to the answer because the server is a
// process of its own. Gives 0 when no answer came, which is not an HTTP status.
int TestE2eOnlineOrders::handIn(const std::string &key, const nlohmann::json &order) const
{
    httplib::Client storefront(m_server.origin().host().toStdString(), m_server.origin().port());
    auto answer = storefront.Post("/api/v1/consumer/orders", {{"X-Intake-Key", key}}, order.dump(),
                                  "application/json");
    return answer ? answer->status : 0;
}

void TestE2eOnlineOrders::anOrderHandedInIsShownAndAccepted()
{
    // Set before the page opens, so that its refresh runs at the short interval from the start.
    const ScopedValue often(Delays::onlineOrdersRefresh, 100ms);
    // The shop's product, made through the app's client.
    const ApiResponse created = QCoro::waitFor(ApiV1Service().postRequest(
        QStringLiteral("/inventory/new"), tavlo::Json{{"name", "Chakki Atta 5kg"},
                                                      {"sellingPrice", "245"},
                                                      {"quantity", "40"},
                                                      {"available", true},
                                                      {"subProducts", tavlo::Json::array()}}));
    QVERIFY2(created.isSuccess(), qPrintable(QString::fromUtf8(created.rawBody)));
    const std::string productId = created.body["inventory"]["_id"].get<std::string>();

    OnlineOrderList page;
    page.open();
    // The first load has to finish before the count means anything; an inbox that is still loading
    // would be empty too.
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.orders()->count(), 0);

    // The order names a product and a quantity but no price, so the total checked below is not the
    // storefront's. The innermost braces make one item object and the pair around them the array
    // that holds it.
    const nlohmann::json order{{"consumer", "c-17"},
                               {"addresses",
                                {{"name", "Ananya Rao"},
                                 {"phoneNumber", 9845012345LL},
                                 {"streetAddress", "44 3rd Cross"},
                                 {"city", "Bengaluru"}}},
                               {"items", {{{"productId", productId}, {"quantity", 2}}}}};
    // The same order with a wrong key has to be refused and leave nothing behind: the count of 1
    // below would otherwise be 2.
    QCOMPARE(handIn("tik_wrong", order), 401);
    QCOMPARE(handIn(m_server.intakeKey().toStdString(), order), 201);

    // The open inbox finds it on its own, and the counter hears it.
    QTRY_COMPARE_WITH_TIMEOUT(page.orders()->count(), 1, 10000);
    // The inbox refreshes every 100 ms, but one new order may sound only once.
    QCOMPARE(locator().get<OrderChime>().chimes(), 1);
    // A plain model index is good only until the model changes, so it is read in full before the
    // filter is touched.
    const QModelIndex card = page.orders()->index(0);
    QCOMPARE(card.data(OnlineOrderListModel::StatusRole).toString(), QStringLiteral("PENDING"));
    // Two bags at the product's price of 245 make 490.
    QCOMPARE(card.data(OnlineOrderListModel::TotalRole).toString(),
             QStringLiteral("Total price: ₹490"));
    QCOMPARE(card.data(OnlineOrderListModel::CustomerNameRole).toString(),
             QStringLiteral("Ananya Rao"));
    QCOMPARE(card.data(OnlineOrderListModel::CustomerAddressRole).toString(),
             QStringLiteral("44 3rd Cross, Bengaluru"));
    // The date depends on the day of the run, so only its length is checked.
    QCOMPARE(card.data(OnlineOrderListModel::DateRole).toString().size(), 10);

    page.filterData(QStringLiteral("PENDING"));
    QCOMPARE(page.orders()->count(), 1);
    // The id comes from the unfiltered orders, and `true` accepts. The order then leaves the
    // PENDING view without another filter call.
    QCoro::waitFor(page.decide(page.allOrders().first()._id.value(), true));
    QCOMPARE(page.orders()->count(), 0);
    page.filterData(QStringLiteral("CONFIRMED"));
    QCOMPARE(page.orders()->count(), 1);

    // The server keeps the decision: a fresh load still shows it confirmed.
    page.filterData(QStringLiteral("ALL"));
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.allOrders().size(), 1);
    // The order itself holds the status in lower case, while the filters and the card use
    // capitals.
    QCOMPARE(page.allOrders().first().status(), QStringLiteral("confirmed"));
    // No message of any kind may have been shown since the app was made, sign-in included.
    QVERIFY(m_app->snacks().isEmpty());
}

QTEST_MAIN(TestE2eOnlineOrders)
#include "tst_e2e_onlineorders.moc"
