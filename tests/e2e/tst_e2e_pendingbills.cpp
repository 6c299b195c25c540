#include "core/locator.h"
#include "documentfixtures.h"
#include "documents/documentoutput.h"
#include "fakebackend.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/billinglistscreen.h"
#include "pdfreadback.h"
#include "serverprocess.h"
#include "serverproducts.h"
#include "services/authservice.h"
#include "services/billingservice.h"
#include "services/kotservice.h"
#include "state/billingcubit.h"
#include "state/checkoutcubit.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@tablefour.in");
const QString kPassword = QStringLiteral("filter-coffee-2026");

} // namespace

/**
 * A table's bill through its life against a real tavlopos-server: recorded
 * with its ticket as the sale screen records it, shown on the pending-bills
 * screen, its KOT printed twice (the second ticket only what came since, read
 * back from the PDF), its table changed from the print dialog, then paid as
 * the checkout pays it, after which it is gone from the list.
 */
class TestE2ePendingBills : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tableBillFromRecordingToPayment();

private:
    ServerProcess m_server;
};

void TestE2ePendingBills::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Table Four Cafe")));
}

void TestE2ePendingBills::tableBillFromRecordingToPayment()
{
    FakeBackend unused; // TestApp wants a backend; its origin is replaced
    TestApp app(unused);
    app.config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
    documentfixtures::TestOutput out;
    locator().registerInstance(std::make_shared<tavlo::documents::DocumentOutput>(out.output()));

    QString error;
    const auto product = addServerProduct(QStringLiteral("Masala Dosa"), 30, 50, &error);
    QVERIFY2(product, qPrintable(error));

    // Recorded as the sale screen records a new table bill: its ticket, then the bill.
    const QString kotId = QStringLiteral("2026-12-15 13:15:00.123");
    Kot kot;
    kot.kotId = kotId;
    kot.item = {Item{QStringLiteral("Masala Dosa"), 2.0, tavlo::DateTime::now()}};
    QVERIFY(QCoro::waitFor(KOTService().createKot(kot)).isSuccess());
    Order bill;
    auto line = std::make_shared<OrderItemInput>();
    line->product = std::make_shared<Product>(*product);
    line->quantity = 2;
    line->price = 30;
    line->discountAmt = QStringLiteral("0");
    bill.orderItems = {line};
    bill.kotId = kotId;
    bill.reciverName = bill.businessName = bill.businessAddress = bill.gst = QString();
    bill.tableNo = QStringLiteral("4");
    BillingCubit recorder;
    QVERIFY(QCoro::waitFor(recorder.createBillingOrder(bill)).isSuccess());

    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QCOMPARE(page.bills()->count(), 1);
    auto *bills = page.bills();
    QCOMPARE(bills->data(bills->index(0), PendingBillsModel::TableNoRole).toString(),
             QStringLiteral("4"));
    QCOMPARE(bills->data(bills->index(0), PendingBillsModel::GrandTotalRole).toString(),
             QStringLiteral("60.00"));

    // The first ticket, at 80 mm, for table 5.
    QSignalSpy printed(&page, &BillingListScreen::kotPrinted);
    page._showNewDialog(kotId);
    QVERIFY(page.kotSizeChoices());
    page.setKotTableNo(QStringLiteral("5"));
    page.chooseKotSize(QStringLiteral("80mm"));
    QTRY_COMPARE(printed.size(), 1);
    QVERIFY(printed[0][1].toBool()); // marked printed
    QString ticket = pdfreadback::text(out.file(tavlo::documents::kKotFileName));
    QVERIFY2(ticket.contains(QStringLiteral("Table Four Cafe")), qPrintable(ticket));
    QVERIFY2(ticket.contains(QStringLiteral("Table No: 5")), qPrintable(ticket));
    QVERIFY2(ticket.contains(QStringLiteral("Masala Dosa 2.0")), qPrintable(ticket));
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QTRY_COMPARE(bills->data(bills->index(0), PendingBillsModel::TableNoRole).toString(),
                 QStringLiteral("5"));

    // One more dosa since: the next ticket has only that.
    kot.item = {Item{QStringLiteral("Masala Dosa"), 1.0, tavlo::DateTime::now()}};
    QVERIFY(QCoro::waitFor(KOTService().updateKot(kot)).isSuccess());
    page._showNewDialog(kotId);
    QVERIFY(!page.kotSizeChoices());
    page.submitKotDialog();
    QTRY_COMPARE(printed.size(), 2);
    ticket = pdfreadback::text(out.file(tavlo::documents::kKotFileName));
    QVERIFY2(ticket.contains(QStringLiteral("Masala Dosa 1.0")), qPrintable(ticket));
    QVERIFY2(!ticket.contains(QStringLiteral("Masala Dosa 2.0")), qPrintable(ticket));
    const auto log = QCoro::waitFor(KOTService().loadKot(kotId));
    QVERIFY(log);
    QCOMPARE(log->item.size(), qsizetype(4)); // dosa 2, printed, dosa 1, printed
    QVERIFY(log->item[1].isPrintMarker() && log->item[3].isPrintMarker());

    // A tap opens the checkout with the bill; paid there, the bill is gone.
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    page.openCheckout(kotId);
    QCOMPARE(app.navigator().currentRoute(), QStringLiteral("/checkout"));
    const auto args = app.navigator().entries().back().argument.value<CheckoutPageArgs>();
    QVERIFY(args.order);
    Order paid = *args.order;
    paid.modeOfPayment = {tavlo::Json{{"mode", "Cash"}, {"amount", 60.0}}};
    CheckoutCubit checkout;
    const auto count = QCoro::waitFor(checkout.getSalesNum());
    QVERIFY(count);
    QCoro::waitFor(checkout.createSalesOrder(paid, QString::number(*count + 1)));
    QCOMPARE(checkout.kind(), CheckoutCubit::Kind::Success);
    QVERIFY(QCoro::waitFor(BillingService().deleteBillingOrder(kotId)).isSuccess());
    app.navigator().pop();
    QVERIFY(QCoro::waitFor(page.refresh()));
    QCOMPARE(page.bills()->count(), 0);
}

QTEST_MAIN(TestE2ePendingBills)
#include "tst_e2e_pendingbills.moc"
