#include "fakebackend.h"
#include "faultproxy.h"
#include "models/order.h"
#include "models/partyargs.h"
#include "net/apiv1service.h"
#include "pages/partycreditpage.h"
#include "serverprocess.h"
#include "serverproducts.h"
#include "services/authservice.h"
#include "services/billingservice.h"
#include "services/kotservice.h"
#include "services/salesservice.h"
#include "state/checkoutcubit.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

namespace {

/**
 * One cashier saving `sales` sales, one after the other, through a checkout
 * cubit of their own: count, save with count + 1, and on a refusal read the
 * count again and save again. The number of refusals; -1 when a save failed
 * otherwise.
 */
QCoro::Task<int> cashier(Order order, int sales)
{
    CheckoutCubit cubit;
    int refusals = 0;
    for (int n = 0; n < sales; ++n) {
        for (;;) {
            const auto count = co_await cubit.getSalesNum();
            if (!count) {
                qWarning() << "the count could not be read";
                co_return -1;
            }
            co_await cubit.createSalesOrder(order, QString::number(*count + 1));
            if (cubit.kind() == CheckoutCubit::Kind::Success)
                break;
            if (cubit.lastResponse().status() != 409 || ++refusals > 100 * sales) {
                qWarning() << "save failed:" << cubit.lastResponse().status()
                           << cubit.lastResponse().errorText;
                co_return -1;
            }
        }
    }
    co_return refusals;
}

const QString kEmail = QStringLiteral("owner@chaicorner.in");
const QString kPassword = QStringLiteral("masala-chai-2025");

} // namespace

/**
 * Sales saved through the checkout's cubit against a real tavlopos-server,
 * with a loopback fault proxy in between: an answer that never arrives, and
 * the server killed right after answering, store the sale once; a sale on
 * credit shows on the customer's ledger.
 */
class TestE2eOrders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void droppedAnswerSavedAgainIsStoredOnce();
    void serverKilledAfterAnsweringKeepsTheSale();
    void spoiltExchangeSavedAgainIsStoredOnce_data();
    void spoiltExchangeSavedAgainIsStoredOnce();
    void creditSaleRaisesTheCustomersBalance();
    void everyKindOfSaveFromTheClientIsAccepted();
    void sixteenCashiersSaveEightHundredSales();

private:
    /** Signs in against `origin` (the proxy or the server). */
    bool signIn(const QUrl &origin);
    /** A sale of `quantity` x the test's product, paid with `mode`. */
    Order sale(double quantity, const QString &mode);
    /** Reads the count and saves `order` with count + 1, as the checkout does. */
    bool save(CheckoutCubit &cubit, const Order &order);
    /** The body of an answered GET, or null. */
    tavlo::Json get(const QString &path);
    [[nodiscard]] qint64 salesCount();

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced
    std::unique_ptr<TestApp> m_app;
    std::unique_ptr<FaultProxy> m_proxy;
    std::shared_ptr<Product> m_product;
};

void TestE2eOrders::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Chai Corner")));
}

void TestE2eOrders::init()
{
    m_app = std::make_unique<TestApp>(m_unused);
    m_proxy = std::make_unique<FaultProxy>(m_server.origin());
    QVERIFY(m_proxy->listen());
    QVERIFY(signIn(m_proxy->origin()));
    if (!m_product) {
        QString error;
        m_product = addServerProduct(QStringLiteral("Masala Chai"), 20, 100, &error);
        QVERIFY2(m_product, qPrintable(error));
    }
}

void TestE2eOrders::cleanup()
{
    m_proxy.reset();
    m_app.reset();
}

bool TestE2eOrders::signIn(const QUrl &origin)
{
    m_app->config().backendOrigin = origin;
    ApiV1Service().initCookiesManager();
    return QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value();
}

Order TestE2eOrders::sale(double quantity, const QString &mode)
{
    Order o;
    auto line = std::make_shared<OrderItemInput>();
    line->product = m_product;
    line->quantity = quantity;
    line->discountAmt = QStringLiteral("0");
    o.orderItems = {line};
    o.kotId = QString();
    o.modeOfPayment = {tavlo::Json{{"mode", mode.toStdString()}, {"amount", 20.0 * quantity}}};
    o.reciverName = o.businessName = o.businessAddress = o.gst = QString();
    o.tableNo = QStringLiteral("-1");
    return o;
}

bool TestE2eOrders::save(CheckoutCubit &cubit, const Order &order)
{
    const auto count = QCoro::waitFor(cubit.getSalesNum());
    if (!count)
        return false;
    QCoro::waitFor(cubit.createSalesOrder(order, QString::number(*count + 1)));
    return cubit.kind() == CheckoutCubit::Kind::Success;
}

tavlo::Json TestE2eOrders::get(const QString &path)
{
    const ApiResponse r = QCoro::waitFor(ApiV1Service().getRequest(path));
    return r.isSuccess() ? r.body : tavlo::Json();
}

qint64 TestE2eOrders::salesCount()
{
    const tavlo::Json body = get(QStringLiteral("/salesNum"));
    return body.is_object() ? body.value("numSales", qint64(-1)) : -1;
}

void TestE2eOrders::droppedAnswerSavedAgainIsStoredOnce()
{
    const qint64 before = salesCount();
    const double stockBefore =
        get(QStringLiteral("/inventory/") + *m_product->_id)["inventory"]["quantity"].get<double>();
    CheckoutCubit cubit;
    const Order order = sale(2, QStringLiteral("Cash"));

    // The server stores the sale; its answer is lost on the way back.
    m_proxy->arm("POST /api/v1/salesOrder/new", FaultProxy::Fault::DropAnswer);
    QVERIFY(!save(cubit, order));
    QCOMPARE(cubit.kind(), CheckoutCubit::Kind::Error);
    QVERIFY(m_proxy->struck() >= 1);
    m_proxy->disarm();

    // The cashier presses save again: the count now includes the stored sale,
    // so another number goes out; the server knows the order by its key.
    QVERIFY(save(cubit, order));
    QCOMPARE(cubit.savedNumber(), QString::number(before + 1));
    QCOMPARE(salesCount(), before + 1);
    QVERIFY(get(QStringLiteral("/salesOrder/%1").arg(before + 2)).is_null());
    QCOMPARE(
        get(QStringLiteral("/inventory/") + *m_product->_id)["inventory"]["quantity"].get<double>(),
        stockBefore - 2);
}

void TestE2eOrders::serverKilledAfterAnsweringKeepsTheSale()
{
    const qint64 before = salesCount();
    CheckoutCubit cubit;
    const Order order = sale(1, QStringLiteral("UPI"));
    m_proxy->arm("POST /api/v1/salesOrder/new", FaultProxy::Fault::DropAnswer);
    QVERIFY(!save(cubit, order));
    QVERIFY(m_proxy->struck() >= 1);
    m_proxy->disarm();

    // The server had answered (the proxy saw the answer): a power cut now.
    m_server.kill();
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_proxy->setUpstream(m_server.origin());

    const tavlo::Json stored = get(QStringLiteral("/salesOrder/%1").arg(before + 1));
    QVERIFY(stored.is_object());
    QVERIFY(stored["salesOrder"]["modeOfPayment"][0]["mode"] == "UPI");
    // Saved again after the restart: still the one sale, under its first number.
    QVERIFY(save(cubit, order));
    QCOMPARE(cubit.savedNumber(), QString::number(before + 1));
    QCOMPARE(salesCount(), before + 1);
}

void TestE2eOrders::spoiltExchangeSavedAgainIsStoredOnce_data()
{
    QTest::addColumn<FaultProxy::Fault>("fault");
    QTest::addColumn<bool>("firstStored");
    // The answer comes after the client gave up: the sale was stored.
    QTest::newRow("answer past the time-out") << FaultProxy::Fault::DelayAnswer << true;
    // The connection is cut in the middle of the request: nothing was stored.
    QTest::newRow("request cut mid-body") << FaultProxy::Fault::CutRequest << false;
}

void TestE2eOrders::spoiltExchangeSavedAgainIsStoredOnce()
{
    QFETCH(FaultProxy::Fault, fault);
    QFETCH(bool, firstStored);
    using namespace std::chrono_literals;
    m_app->client().setTimeouts(5s, 300ms);
    const qint64 before = salesCount();
    CheckoutCubit cubit;
    const Order order = sale(1, QStringLiteral("Cash"));
    m_proxy->arm("POST /api/v1/salesOrder/new", fault, 1500ms);
    QVERIFY(!save(cubit, order));
    QVERIFY(m_proxy->struck() >= 1);
    m_proxy->disarm();
    QCOMPARE(salesCount(), before + (firstStored ? 1 : 0));

    // Saved again: the stored sale answers with its number, or the sale is stored now.
    QVERIFY(save(cubit, order));
    QCOMPARE(cubit.savedNumber(), QString::number(before + 1));
    QCOMPARE(salesCount(), before + 1);
}

void TestE2eOrders::creditSaleRaisesTheCustomersBalance()
{
    const ApiResponse party = QCoro::waitFor(ApiV1Service().postRequest(
        QStringLiteral("/party/new"), tavlo::Json{{"name", "Ravi Kumar"},
                                                  {"id", nullptr},
                                                  {"type", "customer"},
                                                  {"phoneNumber", "9822012345"},
                                                  {"address", ""}}));
    QVERIFY(party.isSuccess());
    QString error;
    auto customer = Party::fromMap(party.body["party"], &error);
    QVERIFY2(customer, qPrintable(error));

    CheckoutCubit cubit;
    Order order = sale(5, QStringLiteral("Cash"));
    order.modeOfPayment = {tavlo::Json{{"mode", "Cash"}, {"amount", 40.0}},
                           tavlo::Json{{"mode", "Credit"}, {"amount", 60.5}}};
    order.party = *customer;
    QVERIFY(save(cubit, order));

    PartyCreditPage ledger;
    ledger.setArguments(
        QVariant::fromValue(ScreenArguments{*customer->_id, "Ravi Kumar", "9822012345", 0}));
    ledger.open();
    QTRY_COMPARE(ledger.status(), PartyCreditPage::Status::Ready);
    QCOMPARE(ledger.balanceLabel(), QStringLiteral("Balance Due"));
    QCOMPARE(ledger.balanceAmount(), QStringLiteral("₹ 60.50"));
    QCOMPARE(ledger.entries()->count(), 1);

    ledger.openReceived();
    ledger.setAmountText(QStringLiteral("50"));
    QVERIFY(QCoro::waitFor(ledger.confirmAddTask()));
    QCOMPARE(ledger.balanceAmount(), QStringLiteral("₹ 10.50"));
    QCOMPARE(ledger.entries()->count(), 2);
}

void TestE2eOrders::everyKindOfSaveFromTheClientIsAccepted()
{
    const auto stock = [this] {
        return get(QStringLiteral("/inventory/") + *m_product->_id)["inventory"]["quantity"]
            .get<double>();
    };
    const double before = stock();
    CheckoutCubit cubit;

    const auto purchases = QCoro::waitFor(cubit.getPurchasesNum());
    QVERIFY(purchases);
    QCoro::waitFor(cubit.createPurchaseOrder(sale(10, QStringLiteral("Cash")),
                                             QString::number(*purchases + 1)));
    QCOMPARE(cubit.kind(), CheckoutCubit::Kind::Success);
    QCOMPARE(stock(), before + 10);

    const auto estimates = QCoro::waitFor(cubit.getEstimateNum());
    QVERIFY(estimates);
    const QString estimateNum = QString::number(*estimates + 1);
    QCoro::waitFor(cubit.createEstimateOrder(sale(4, QStringLiteral("Cash")), estimateNum));
    QCOMPARE(cubit.kind(), CheckoutCubit::Kind::Success);
    QCOMPARE(cubit.savedNumber(), estimateNum);

    // The report's estimate, read back, edited and converted into a sale.
    QString error;
    auto estimate =
        Order::fromMap(get(QStringLiteral("/estimate/") + estimateNum)["estimate"], &error);
    QVERIFY2(estimate, qPrintable(error));
    QCOMPARE(estimate->orderItems.size(), qsizetype(1));
    estimate->orderItems[0]->quantity = 3;
    estimate->modeOfPayment = {tavlo::Json{{"mode", "Cash"}, {"amount", 60.0}}};
    const auto sales = QCoro::waitFor(cubit.getSalesNum());
    QVERIFY(sales);
    QCoro::waitFor(cubit.convertEstimateToSales(*estimate, QString::number(*sales + 1)));
    QCOMPARE(cubit.kind(), CheckoutCubit::Kind::Success);
    QCOMPARE(stock(), before + 10 - 3);

    Order returned = sale(2, QString());
    returned.modeOfPayment = {tavlo::Json{{"mode", ""}, {"amount", 40.0}}};
    QCoro::waitFor(cubit.createSalesReturn(returned, QStringLiteral("15122026131500"),
                                           QStringLiteral("40.00")));
    QCOMPARE(cubit.kind(), CheckoutCubit::Kind::Success);
    QCOMPARE(stock(), before + 10 - 3 + 2);

    // A table's ticket and bill under a date-time kotId, which travels in paths.
    const QString kotId = QStringLiteral("2026-12-15 13:15:00.123");
    Kot kot;
    kot.kotId = kotId;
    kot.item = {Item{QStringLiteral("Masala Chai"), 2.0, tavlo::DateTime::now()}};
    QVERIFY(QCoro::waitFor(KOTService().createKot(kot)).isSuccess());
    Order bill = sale(2, QStringLiteral("Cash"));
    bill.kotId = kotId;
    bill.modeOfPayment.clear();
    bill.tableNo = QStringLiteral("4");
    QVERIFY(QCoro::waitFor(BillingService().createBillingOrder(bill)).isSuccess());
    bill.orderItems[0]->quantity = 3;
    QVERIFY(QCoro::waitFor(BillingService().updateBillingOrder(bill)).isSuccess());
    kot.item = {Item{QStringLiteral("Masala Chai"), 1.0, tavlo::DateTime::now()}};
    QVERIFY(QCoro::waitFor(KOTService().updateKot(kot)).isSuccess());
    const auto lines = QCoro::waitFor(KOTService().getKotData(kotId));
    QVERIFY(lines);
    QCOMPARE(lines->size(), qsizetype(1));
    QCOMPARE(lines->first().qty, 3.0);

    // The bill's sale closes it; the checkout's delete afterwards is no failure.
    Order paid = bill;
    paid.modeOfPayment = {tavlo::Json{{"mode", "UPI"}, {"amount", 60.0}}};
    QVERIFY(save(cubit, paid));
    QVERIFY(QCoro::waitFor(BillingService().deleteBillingOrder(kotId)).isSuccess());
    const ApiResponse open = QCoro::waitFor(BillingService().getAllBillingOrder());
    QVERIFY(open.isSuccess());
    for (const auto &b : open.body["allBillingOrder"])
        QVERIFY(b["kotId"] != kotId.toStdString());
}

void TestE2eOrders::sixteenCashiersSaveEightHundredSales()
{
    constexpr int kCashiers = 16;
    constexpr int kSales = 50;
    const qint64 before = salesCount();
    const double stock =
        get(QStringLiteral("/inventory/") + *m_product->_id)["inventory"]["quantity"].get<double>();
    // At once: each coroutine runs until its first request, then they interleave.
    std::vector<QCoro::Task<int>> cashiers;
    for (int i = 0; i < kCashiers; ++i)
        cashiers.push_back(cashier(sale(0.5, QStringLiteral("Cash")), kSales));
    int refusals = 0;
    for (auto &c : cashiers) {
        const int r = QCoro::waitFor(std::move(c));
        QVERIFY(r >= 0);
        refusals += r;
    }
    qInfo() << "numbers refused and saved again:" << refusals;

    QCOMPARE(salesCount(), before + kCashiers * kSales);
    // Every number from before + 1 on is a sale: 800 numbers, none twice, none skipped.
    for (qint64 n = before + 1; n <= before + kCashiers * kSales; ++n)
        QVERIFY2(get(QStringLiteral("/salesOrder/%1").arg(n)).is_object(),
                 qPrintable(QString::number(n)));
    QCOMPARE(
        get(QStringLiteral("/inventory/") + *m_product->_id)["inventory"]["quantity"].get<double>(),
        stock - 0.5 * kCashiers * kSales);
}

QTEST_MAIN(TestE2eOrders)
#include "tst_e2e_orders.moc"
