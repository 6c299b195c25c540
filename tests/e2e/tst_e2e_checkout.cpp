#include "core/locator.h"
#include "documents/documentoutput.h"
#include "fakebackend.h"
#include "faultproxy.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/checkoutpage.h"
#include "pdfreadback.h"
#include "platform/preferences.h"
#include "recordingfileopener.h"
#include "serverprocess.h"
#include "serverproducts.h"
#include "services/authservice.h"
#include "services/billingservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@tablecorner.in");
const QString kPassword = QStringLiteral("paneer-tikka-2025");
const QString kKotId = QStringLiteral("2025-01-10 19:30:00.250");

} // namespace

/**
 * The checkout screen's page object against a real tavlopos-server, with a
 * loopback fault proxy in between: a table's bill turned into a sale whose
 * first answer is lost, saved again by the cashier, is stored once, closes
 * the table's bill, and prints with the number it was stored under.
 */
class TestE2eCheckout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tableBillSavedOnceAfterALostAnswer();

private:
    [[nodiscard]] tavlo::Json get(const QString &path);

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced
    std::unique_ptr<TestApp> m_app;
    std::unique_ptr<FaultProxy> m_proxy;
};

void TestE2eCheckout::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Table Corner")));
}

void TestE2eCheckout::init()
{
    m_app = std::make_unique<TestApp>(m_unused);
    m_app->config().timeServer = QStringLiteral("127.0.0.1:9");
    m_proxy = std::make_unique<FaultProxy>(m_server.origin());
    QVERIFY(m_proxy->listen());
    m_app->config().backendOrigin = m_proxy->origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

void TestE2eCheckout::cleanup()
{
    m_proxy.reset();
    m_app.reset();
}

tavlo::Json TestE2eCheckout::get(const QString &path)
{
    const ApiResponse r = QCoro::waitFor(ApiV1Service().getRequest(path));
    return r.isSuccess() ? r.body : tavlo::Json();
}

void TestE2eCheckout::tableBillSavedOnceAfterALostAnswer()
{
    // A product and the table's open bill.
    QString error;
    const auto product = addServerProduct(QStringLiteral("Paneer Tikka Masala"), 250, 40, &error);
    QVERIFY2(product, qPrintable(error));
    auto order = std::make_shared<Order>();
    auto line = std::make_shared<OrderItemInput>();
    line->product = std::make_shared<Product>(*product);
    line->quantity = 2;
    line->price = 250;
    order->orderItems = {line};
    order->kotId = kKotId;
    order->tableNo = QStringLiteral("4");
    order->reciverName = order->businessName = order->businessAddress = order->gst = QString();
    QVERIFY(QCoro::waitFor(BillingService().createBillingOrder(*order)).isSuccess());
    QCOMPARE(get(QStringLiteral("/billingOrder/all"))["allBillingOrder"].size(), 1u);
    const qint64 before = get(QStringLiteral("/salesNum")).value("numSales", qint64(-1));

    CheckoutPageArgs args;
    args.orderType = OrderType::sale;
    args.order = order;
    CheckoutPage page;
    QSignalSpy billDeleted(&page, &CheckoutPage::pendingBillDeleted);
    page.setArguments(QVariant::fromValue(args));
    page.open();
    QTRY_VERIFY(page.currentUser()._id.has_value());
    QCOMPARE(page.totalPrice(), QStringLiteral("500.00"));
    page._addPaymentMethodField();
    page.setMode(0, QStringLiteral("Cash"));
    page.setAmount(0, QStringLiteral("300"));
    page.setMode(1, QStringLiteral("UPI"));
    page.setAmount(1, QStringLiteral("200"));

    // The sale is stored; its answer is lost on the way back: the bill stays open.
    m_proxy->arm("POST /api/v1/salesOrder/new", FaultProxy::Fault::DropAnswer);
    QCoro::waitFor(page._onTapSubmit());
    QVERIFY(m_proxy->struck() >= 1);
    m_proxy->disarm();
    QVERIFY(!page.saved());
    QVERIFY(page.showSave());

    // Saved again: the server knows the order; one sale, the table closed.
    QCoro::waitFor(page._onTapSubmit());
    QVERIFY(page.saved());
    QCOMPARE(get(QStringLiteral("/salesNum")).value("numSales", qint64(-1)), before + 1);
    // The sale closed the bill on the server; deleting it afterwards is no failure.
    QTRY_COMPARE(billDeleted.count(), 1);
    QCOMPARE(billDeleted.front().front().toBool(), true);
    QCOMPARE(get(QStringLiteral("/billingOrder/all"))["allBillingOrder"].size(), 0u);
    const tavlo::Json stored = get(QStringLiteral("/salesOrder/%1").arg(before + 1));
    QCOMPARE(QString::fromStdString(stored["salesOrder"]["kotId"].get<std::string>()), kKotId);
    QCOMPARE(stored["salesOrder"]["modeOfPayment"].size(), 2u);

    // Printed with the number it was stored under.
    QTemporaryDir dir;
    auto opener = std::make_shared<RecordingFileOpener>();
    locator().registerInstance(std::make_shared<tavlo::documents::DocumentOutput>(
        tavlo::documents::DocumentOutput{dir.path(), opener}));
    locator().get<Preferences>().setDefaultBill(QStringLiteral("A4"));
    QCoro::waitFor(page.printTask());
    QTRY_COMPARE(opener->opened.size(), 1);
    const QString text = pdfreadback::text(opener->opened.front());
    QVERIFY2(text.contains(QStringLiteral("Invoice No: %1").arg(before + 1)), qPrintable(text));
    locator().unregister<tavlo::documents::DocumentOutput>();
}

QTEST_MAIN(TestE2eCheckout)
#include "tst_e2e_checkout.moc"
