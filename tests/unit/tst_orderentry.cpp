/*
 * Drives the purchase, estimate and sales return pages through their C++ objects, with no view,
 * against a fake backend that holds canned JSON replies. Each test opens a page by route, changes
 * its draft order through the same methods the gestures call, then reads back the draft, the snack
 * messages and the top of the navigator stack. The backend and app are rebuilt around each run, so
 * no draft, route or message carries over. Coroutine results are waited for in place, which keeps
 * every test a straight sequence of steps.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/createestimate.h"
#include "pages/createpurchase.h"
#include "pages/createsalereturn.h"
#include "productfixtures.h"
#include "scriptedcamera.h"
#include "state/draftorder.h"
#include "testapp.h"

#include <QTest>

#include <QCoroTask>

using Json = FakeBackend::Json;
using SnackKind = GlobalServices::SnackKind;

namespace {

using productfixtures::line;
using productfixtures::picked;

// The third argument is the stock: tea has 10, while the soap has 0, so any stock limit would show
// up at once on a soap line.
const Json kTea = productfixtures::item("a", "Tea", 10, 20);
const Json kEmptyShelf = productfixtures::item("z", "Soap", 0, 30);

} // namespace

/**
 * The purchase, estimate and sales return screens' page objects: what they
 * share with the sale screen and where each differs (stock tests, negative
 * quantities, the estimate's rebuilt prices, the return's short dialog, the
 * camera scan, and where "Continue" goes).
 */
class TestOrderEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data twin by name: the twin fills the table, then the test
    // runs once for each row. Renaming one without the other breaks the pair.
    void purchaseQuantities_data();
    void purchaseQuantities();
    void purchasePicksAdd();
    void continueGoesToCheckout_data();
    void continueGoesToCheckout();
    void estimateRebuildsStoredPrices();
    void estimateLineSteps_data();
    void estimateLineSteps();
    void cameraScanTwiceGivesTwo_data();
    void cameraScanTwiceGivesTwo();
    void returnTakesChosenQuantityAndNoStockLimit();
    void returnHasTheShortDialog();

private:
    template <class Page>
    std::unique_ptr<Page> openPage(const QString &route, const QVariant &argument);
    void pick(OrderEntryPage &page, ProductList products);

    // The app is built on a reference to the backend, so the backend is declared first and is
    // destroyed last.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

// Qt Test calls this before every test function and again for each data row. The app needs the
// backend to exist, and the token reply is registered here so that a request for it is answered in
// any test.
void TestOrderEntry::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "renewed"}});
}

// Runs after each row, also after a failed one. The app goes first because it was constructed with
// a reference to the backend.
void TestOrderEntry::cleanup()
{
    m_app.reset();
    m_backend.reset();
}

// Pushes the route and then builds the page by hand with the same argument, so the navigator's
// stack and the page agree. The argument has to be set before open(). The caller owns the page,
// and the route stays on the stack when the page is destroyed.
template <class Page>
std::unique_ptr<Page> TestOrderEntry::openPage(const QString &route, const QVariant &argument)
{
    m_app->navigator().pushNamed(route, argument);
    auto page = std::make_unique<Page>();
    page->setRouteArgument(argument);
    page->open();
    return page;
}

// Plays the user's part in the manual product search. addManually() runs as far as pushing the
// search route and then waits for its result; popping that route with the chosen products lets it
// finish, and only after waitFor() is the draft ready to check.
void TestOrderEntry::pick(OrderEntryPage &page, ProductList products)
{
    auto task = page.addManually();
    QCOMPARE(m_app->navigator().currentRoute(), Routes::searchProductList);
    // The arguments must be read before the pop, which removes this entry from the stack.
    const auto args = m_app->navigator().entries().back().argument.value<ProductListPageArgs>();
    QCOMPARE(args.orderType, page.orderType());
    m_app->navigator().pop(QVariant::fromValue(products));
    QCoro::waitFor(std::move(task));
}

// Every row starts from a line of 2 with no stock behind it. An expected 2 therefore means the
// change was refused and the old quantity kept, as for -2 and 100000, while 5000 passes despite
// the empty shelf.
void TestOrderEntry::purchaseQuantities_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<double>("expected"); // 0: the line is gone
    QTest::addColumn<QString>("message");
    QTest::newRow("+ without stock") << "+" << 3.0 << "";
    QTest::newRow("typed 5000 without stock") << "5000" << 5000.0 << "";
    QTest::newRow("typed 0 removes") << "0" << 0.0 << "";
    QTest::newRow("typed -2 refused") << "-2" << 2.0 << "Quantity cannot be negative";
    QTest::newRow("above 99999 refused") << "100000" << 2.0 << "Total quantity can't exceed 99999";
    QTest::newRow("- to 1") << "-" << 1.0 << "";
}

void TestOrderEntry::purchaseQuantities()
{
    QFETCH(QString, gesture);
    QFETCH(double, expected);
    QFETCH(QString, message);
    BillingPageArgs args;
    args.orderItems = {line(kEmptyShelf, 2)};
    // A purchase drops the kotId it is handed and sets the table number to -1 itself; the checks
    // below hold it to both.
    args.kotId = QStringLiteral("ignored");
    auto purchase = openPage<CreatePurchase>(Routes::createPurchase, QVariant::fromValue(args));
    DraftOrder &draft = *purchase->draft();
    QCOMPARE(draft.tableNo(), QStringLiteral("-1"));
    QCOMPARE(draft.kotId(), QString());
    QVERIFY(!purchase->hasDiscounts());

    if (gesture == QLatin1String("+"))
        purchase->_onAdd(0);
    else if (gesture == QLatin1String("-"))
        purchase->_onDelete(0);
    else
        purchase->setQuantityToBeSold(0, gesture.toDouble());

    // The whole list is compared, so an unexpected extra message fails the row as well as a
    // missing one.
    QCOMPARE(m_app->snackMessages(SnackKind::Info),
             message.isEmpty() ? QStringList{} : QStringList{message});
    if (expected == 0) {
        QCOMPARE(draft.count(), 0);
        return;
    }
    QCOMPARE(draft.line(0).quantity, expected);
    QCOMPARE(draft.line(0).discountAmt, QStringLiteral("0"));

    // A long press opens nothing on a purchase.
    QCoro::waitFor(purchase->openDiscountDialog(0));
    QVERIFY(!purchase->discountDialogOpen());
}

// A product already in the draft has the picked quantity added to its line: tea 3 + 2 = 5. A new
// product gets its own line, and its quantity is rounded to four decimals, 1.23456 becoming
// 1.2346.
void TestOrderEntry::purchasePicksAdd()
{
    auto purchase = openPage<CreatePurchase>(Routes::createPurchase, {});
    QCOMPARE(purchase->draft()->count(), 0);
    pick(*purchase, picked({{kTea, 3}}));
    pick(*purchase, picked({{kTea, 2}, {kEmptyShelf, 1.23456}}));
    QCOMPARE(purchase->draft()->count(), 2);
    QCOMPARE(purchase->draft()->line(0).quantity, 5.0);
    QCOMPARE(purchase->draft()->line(1).quantity, 1.2346);

    purchase->_onCreateProduct();
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createProduct);
    // No id is passed along, so the product page is opened without pointing at an existing
    // product.
    QVERIFY(!m_app->navigator().entries().back().argument.value<CreateProductArgs>().id);
}

void TestOrderEntry::continueGoesToCheckout_data()
{
    // The enum travels through the table as an int and is cast back in the test.
    QTest::addColumn<int>("kind"); // OrderType
    QTest::newRow("purchase") << int(OrderType::purchase);
    QTest::newRow("estimate") << int(OrderType::estimate);
    QTest::newRow("sales return") << int(OrderType::saleReturn);
}

void TestOrderEntry::continueGoesToCheckout()
{
    QFETCH(int, kind);
    const auto type = static_cast<OrderType>(kind);
    std::unique_ptr<OrderEntryPage> page;
    if (type == OrderType::purchase) {
        page = openPage<CreatePurchase>(Routes::createPurchase, {});
    } else if (type == OrderType::estimate) {
        EstimateBillingPageArgs args;
        args.estimateOrder = std::make_shared<Order>();
        // The estimate gets its table number from the caller's order, so it is set here to satisfy
        // the check shared by all three kinds. Purchase and return supply -1 on their own.
        args.estimateOrder->tableNo = QStringLiteral("-1");
        args.estimateOrder->_id = QStringLiteral("e1");
        page = openPage<CreateEstimate>(Routes::createEstimate, QVariant::fromValue(args));
    } else {
        page = openPage<CreateSaleReturn>(Routes::createSaleReturn, {});
    }
    // Remembered so that the empty draft can be shown to leave the user on the same page, with an
    // error instead of a checkout.
    const QString route = m_app->navigator().currentRoute();

    QCoro::waitFor(page->continueOrder());
    QCOMPARE(m_app->snackMessages(SnackKind::Error),
             QStringList{QStringLiteral("No Products added")});
    QCOMPARE(m_app->navigator().currentRoute(), route);

    page->draft()->addProduct(*Product::fromMap(kTea), 1);
    QCoro::waitFor(page->continueOrder());
    QCOMPARE(m_app->navigator().currentRoute(), Routes::checkout);
    const auto args = m_app->navigator().entries().back().argument.value<CheckoutPageArgs>();
    QCOMPARE(args.orderType, type);
    QCOMPARE(args.order->orderItems.size(), 1);
    QCOMPARE(args.order->tableNo, QStringLiteral("-1"));
    // An estimate carries its stored id on to checkout, while a return sets its id to "0" itself.
    if (type == OrderType::estimate)
        QCOMPARE(args.order->_id, QStringLiteral("e1"));
    if (type == OrderType::saleReturn)
        QCOMPARE(args.order->_id, QStringLiteral("0"));
}

void TestOrderEntry::estimateRebuildsStoredPrices()
{
    Json plain = productfixtures::item("p", "Pen", 10, 40);
    EstimateBillingPageArgs args;
    args.isEdit = true;
    args.estimateOrder = std::make_shared<Order>();
    args.estimateOrder->orderItems = {
        line(productfixtures::gstItem("g", "Chai"), 2, QStringLiteral("0"), 106.2),
        line(plain, 1, QStringLiteral("0"), 50)};
    auto estimate = openPage<CreateEstimate>(Routes::createEstimate, QVariant::fromValue(args));

    const Product &chai = *estimate->draft()->line(0).product;
    QCOMPARE(chai.sellingPrice, 106.2);
    QCOMPARE(chai.baseSellingPrice, QStringLiteral("90.0"));
    QCOMPARE(chai.saleIGST, QStringLiteral("16.20"));
    QCOMPARE(chai.saleCGST, QStringLiteral("8.10"));
    const Product &pen = *estimate->draft()->line(1).product;
    QCOMPARE(pen.sellingPrice, 50.0);
    QCOMPARE(pen.baseSellingPrice, QStringLiteral("50.0"));
    QCOMPARE(pen.saleIGST, QStringLiteral("0.00"));

    // A new estimate keeps its prices as they are.
    args.isEdit = false;
    auto fresh = openPage<CreateEstimate>(Routes::createEstimate, QVariant::fromValue(args));
    // 118 is the product's own price; the 106.2 stored on the same line is not applied when isEdit
    // is false.
    QCOMPARE(fresh->draft()->line(0).product->sellingPrice, 118.0);
}

// The line starts at 3 with a discount of 30.00, which is 10.00 a unit. The discount follows the
// quantity, giving 20.00 at 2 and 40.00 at 4. A step beyond the stock is refused and leaves both
// values alone.
void TestOrderEntry::estimateLineSteps_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("refused");
    QTest::newRow("-") << 10.0 << "-" << 2.0 << "20.00" << false;
    QTest::newRow("+") << 10.0 << "+" << 4.0 << "40.00" << false;
    QTest::newRow("+ at stock") << 3.0 << "+" << 3.0 << "30.00" << true;
    QTest::newRow("typed above stock") << 3.0 << "4" << 3.0 << "30.00" << true;
}

void TestOrderEntry::estimateLineSteps()
{
    QFETCH(double, stock);
    QFETCH(QString, gesture);
    QFETCH(double, expected);
    QFETCH(QString, discount);
    QFETCH(bool, refused);
    EstimateBillingPageArgs args;
    args.estimateOrder = std::make_shared<Order>();
    args.estimateOrder->orderItems = {
        line(productfixtures::item("a", "Tea", stock), 3, QStringLiteral("30.00"))};
    auto estimate = openPage<CreateEstimate>(Routes::createEstimate, QVariant::fromValue(args));
    if (gesture == QLatin1String("+"))
        estimate->_onAdd(0);
    else if (gesture == QLatin1String("-"))
        estimate->_onDelete(0);
    else
        estimate->setQuantityToBeSold(0, gesture.toDouble());
    QCOMPARE(estimate->draft()->line(0).quantity, expected);
    QCOMPARE(estimate->draft()->line(0).discountAmt, discount);
    QCOMPARE(m_app->snackMessages(SnackKind::Info),
             refused ? QStringList{QStringLiteral("Quantity not available")} : QStringList{});
    // The caller's estimate is not touched until it is saved.
    QCOMPARE(args.estimateOrder->orderItems.at(0)->quantity, 3.0);
}

void TestOrderEntry::cameraScanTwiceGivesTwo_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("estimate") << int(OrderType::estimate);
    QTest::newRow("sales return") << int(OrderType::saleReturn);
}

void TestOrderEntry::cameraScanTwiceGivesTwo()
{
    QFETCH(int, kind);
    // Both services are registered before the page is opened, so they are in the locator whenever
    // the page asks for them. The scanned code has to match the end of the barcode path below.
    auto camera = std::make_shared<ScriptedCameraScanner>();
    camera->code = QStringLiteral("8901");
    locator().registerInstance<CameraScanner>(camera);
    locator().registerInstance<Haptics>(std::make_shared<RecordingHaptics>());
    // Stock 0: a scan is not refused for want of it.
    m_backend->onJson("GET", "/api/v1/inventory/barcode/8901", 200, {{"inventory", kEmptyShelf}});

    std::unique_ptr<OrderEntryPage> page;
    if (static_cast<OrderType>(kind) == OrderType::estimate) {
        EstimateBillingPageArgs args;
        args.estimateOrder = std::make_shared<Order>();
        page = openPage<CreateEstimate>(Routes::createEstimate, QVariant::fromValue(args));
    } else {
        page = openPage<CreateSaleReturn>(Routes::createSaleReturn, {});
    }
    QCoro::waitFor(page->scanWithCamera());
    QCoro::waitFor(page->scanWithCamera());
    QCOMPARE(camera->calls, 2);
    // The second scan of the same code raises the existing line to 2 and does not add another
    // line.
    QCOMPARE(page->draft()->count(), 1);
    QCOMPARE(page->draft()->line(0).quantity, 2.0);
}

void TestOrderEntry::returnTakesChosenQuantityAndNoStockLimit()
{
    auto ret = openPage<CreateSaleReturn>(Routes::createSaleReturn, {});
    DraftOrder &draft = *ret->draft();
    QCOMPARE(draft.header()._id, QStringLiteral("0"));
    pick(*ret, picked({{kEmptyShelf, 3}}));
    QCOMPARE(draft.line(0).quantity, 3.0);
    pick(*ret, picked({{kEmptyShelf, 1}}));
    QCOMPARE(draft.line(0).quantity, 4.0);

    // Stock 0: a return adds stock, so neither "+" nor a typed quantity is refused.
    ret->_onAdd(0);
    QCOMPARE(draft.line(0).quantity, 5.0);
    ret->setQuantityToBeSold(0, 12);
    QCOMPARE(draft.line(0).quantity, 12.0);
    QCOMPARE(m_app->snackMessages(SnackKind::Info), QStringList{});
    // A negative quantity removes the line here, whereas a purchase refuses it with a message and
    // keeps the old quantity.
    ret->setQuantityToBeSold(0, -1);
    QCOMPARE(draft.count(), 0);
}

void TestOrderEntry::returnHasTheShortDialog()
{
    const Json chai = productfixtures::gstItem("g", "Chai");
    // The path ends in the product's id, "g", so a lookup of this product is answered with the
    // same chai.
    m_backend->onJson("GET", "/api/v1/inventory/g", 200, {{"inventory", chai}});
    auto ret = openPage<CreateSaleReturn>(Routes::createSaleReturn, {});
    ret->draft()->addProduct(*Product::fromMap(chai), 2);
    QCoro::waitFor(ret->openDiscountDialog(0));
    QVERIFY(ret->discountDialogOpen());
    QCOMPARE(ret->discountTitle(), QString());
    // The hints show the price of one unit, 100.00 before tax and 118.0 with it, although the line
    // holds 2.
    QCOMPARE(ret->taxableHint(), QStringLiteral("Enter Taxable Value   (100.00)"));
    QCOMPARE(ret->totalHint(), QStringLiteral("Enter total (118.0)"));
    // The total entered is also for one unit: 106.2 / 1.18 = 90, which is 10 below the taxable
    // 100, and two units make a discount of 20.00.
    QVERIFY(ret->submitDiscount(QString(), QStringLiteral("106.2")));
    QCOMPARE(ret->draft()->line(0).discountAmt, QStringLiteral("20.00"));
}

// The test class is declared in a .cpp file, so its moc output must be included after it, under
// this file's own base name.
QTEST_MAIN(TestOrderEntry)
#include "tst_orderentry.moc"
