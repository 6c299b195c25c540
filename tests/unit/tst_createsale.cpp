/*
 * Drives a sale page object directly against an in-process fake backend and checks three things:
 * the draft it holds, the requests it sends and the route it ends on. Qt Test calls init() before
 * and cleanup() after every test function and data row, so each case starts with a new backend and
 * app. A typical case sets up canned answers and preferences, opens the page through openSale(),
 * acts on it, then waits on the returned coroutine or polls until the effect shows. Storage cases
 * need serveStore() first, and read what was sent through storeRequests() and ticketLines().
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "heldanswer.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/createsale.h"
#include "platform/preferences.h"
#include "productfixtures.h"
#include "scriptedcamera.h"
#include "state/draftorder.h"
#include "testapp.h"

#include <QTest>

#include <QCoroTask>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using SnackKind = GlobalServices::SnackKind;

namespace {

using productfixtures::line;
using productfixtures::picked;

/** "METHOD path" of the ticket and bill requests, in the order sent. */
QStringList storeRequests(const FakeBackend &backend)
{
    // Keeps only the two store endpoints, so exact list comparisons aren't disturbed by token or
    // inventory traffic. The prefixes match both ".../new" and ".../<id>", which lets a test tell
    // a create (POST) from an update (PUT) and see their order.
    QStringList sent;
    for (const auto &r : backend.requests()) {
        const QString path = QString::fromStdString(r.path);
        if (path.startsWith(QLatin1String("/api/v1/kot")) ||
            path.startsWith(QLatin1String("/api/v1/billingorder")))
            sent.append(QString::fromStdString(r.method) + QLatin1Char(' ') + path);
    }
    return sent;
}

/** The ticket lines of a request body as "name quantity". */
QStringList ticketLines(const FakeBackend::Request &request)
{
    // QString::number() prints whole doubles without a decimal point, so a quantity of 1.0 reads
    // "1" and a removal reads "-1". The order of the body is kept, so callers also check the order
    // of the ticket's items.
    QStringList lines;
    const Json body = Json::parse(request.body);
    for (const auto &item : body.at("item"))
        lines.append(
            QStringLiteral("%1 %2").arg(QString::fromStdString(item.at("name").get<std::string>()),
                                        QString::number(item.at("quantity").get<double>())));
    return lines;
}

// The first argument is the product id that rowOfProduct() looks up and the third is the stock. A
// stock of 10 leaves room for the small quantities used below, so "Quantity not available" appears
// only where a test lowers the stock or types more than it.
const Json kTea = productfixtures::item("a", "Tea", 10, 20);
const Json kBun = productfixtures::item("b", "Bun", 10, 15);
const Json kCake = productfixtures::item("c", "Cake", 10, 60);

} // namespace

/**
 * The sale screen's page object against the fake backend: opening with a
 * bill's lines, picking and scanning products, the line rules, the discount
 * dialog, and "Continue" storing the open bill with its kitchen ticket.
 */
class TestCreateSale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test recognises init() and cleanup() by name and runs them around each test function and
    // each data row. Slots ending in _data supply the rows for the function of the same name and
    // aren't run as tests themselves.
    void init();
    void cleanup();

    void openingCopiesTheBill();
    void stackedSaleScreensKeepTheirOwnLines();
    void productListOpensAtOnce_data();
    void productListOpensAtOnce();
    void pickedProductsMerge();
    void plusMinusAndTyped_data();
    void plusMinusAndTyped();
    void discountDialog_data();
    void discountDialog();
    void discountDialogRefuses_data();
    void discountDialogRefuses();
    void twoQuickScansAddOnce();
    void cameraScanRefusesABilledProduct();
    void continueWithoutLines();
    void continueToCheckout();
    void newBillStoresTicketThenBill();
    void openBillSendsTheChange();
    void tinyChangeMakesNoItem();
    void failedTicketStopsEverything();
    void failedBillIsRetriedAlone();
    void doubleContinueStoresOnce();
    void secondContinueUpdatesTheSameBill();

private:
    std::unique_ptr<CreateSale> openSale(const BillingPageArgs &args = {});
    void serveStore();

    // The app is built on a reference to the backend, so the backend must outlive it. Declaring it
    // first gives that order on destruction too, since members are destroyed in reverse.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestCreateSale::init()
{
    // The backend has to exist before the app that is constructed from it.
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "renewed"}});
}

void TestCreateSale::cleanup()
{
    // The app goes first because it was given a reference to the backend.
    m_app.reset();
    m_backend.reset();
}

// Builds the page by hand instead of through the navigator's own page creation. The route is still
// pushed, so that currentRoute() reads createSale until the page itself navigates, and lists or
// checkouts land on top of it. The argument must be set before open(), which reads the lines into
// the draft. With no lines and the barcode button off, open() also leads to the product list.
std::unique_ptr<CreateSale> TestCreateSale::openSale(const BillingPageArgs &args)
{
    m_app->navigator().pushNamed(Routes::createSale, QVariant::fromValue(args));
    auto sale = std::make_unique<CreateSale>();
    sale->setRouteArgument(QVariant::fromValue(args));
    sale->open();
    return sale;
}

// Makes every store request succeed. The wildcards stand for the kotId, which for a new bill is
// only created while storing and so can't be written into a path beforehand. Tests that need a
// failure queue it after calling this; the queued answer is used up by one request and these
// answers serve the next.
void TestCreateSale::serveStore()
{
    m_backend->onJson("POST", "/api/v1/kot/new", 201, Json::object());
    m_backend->onJson("PUT", "/api/v1/kot/*", 200, Json::object());
    m_backend->onJson("POST", "/api/v1/billingorder/new", 201, Json::object());
    m_backend->onJson("PUT", "/api/v1/billingorder/*", 200, Json::object());
}

void TestCreateSale::openingCopiesTheBill()
{
    BillingPageArgs args;
    args.orderItems = {line(kTea, 2, QStringLiteral("4.00")), line(kBun, 1)};
    args.kotId = QStringLiteral("k1");
    args.tableNo = QStringLiteral("null");
    auto sale = openSale(args);

    DraftOrder &draft = *sale->draft();
    QCOMPARE(draft.count(), 2);
    QCOMPARE(draft.kotId(), QStringLiteral("k1"));
    QCOMPARE(draft.tableNo(), QString()); // "null" is no table
    QCOMPARE(draft.line(0).discountAmt, QStringLiteral("4.00"));
    // Opening with a kotId is what makes this an open bill, so storing it will update and not
    // create.
    QVERIFY(sale->isOpenBill());

    // Editing here changes neither the caller's lines nor the kitchen's snapshot.
    sale->_onAdd(0);
    // Three separate copies are compared: the draft goes from 2 to 3, while the caller's items and
    // prevOrder() stay at 2. prevOrder() must not follow edits, because the kitchen ticket is
    // worked out as the difference between it and the draft; sharing the product or item objects
    // would make that difference vanish.
    QCOMPARE(draft.line(0).quantity, 3.0);
    QCOMPARE(args.orderItems.at(0)->quantity, 2.0);
    QCOMPARE(sale->prevOrder().orderItems.at(0)->quantity, 2.0);
    QVERIFY(draft.line(0).product != args.orderItems.at(0)->product);
}

void TestCreateSale::stackedSaleScreensKeepTheirOwnLines()
{
    // The sale that stored a bill stays beneath the pending bills, whose "Edit"
    // opens another sale screen with another bill.
    BillingPageArgs first;
    first.orderItems = {line(kTea, 2)};
    // Both pages stay alive at once, so a draft shared between pages would show here: the second
    // open would replace the first page's single Tea line and give it the kotId "k2".
    auto below = openSale(first);
    BillingPageArgs second;
    second.orderItems = {line(kBun, 1), line(kCake, 1)};
    second.kotId = QStringLiteral("k2");
    auto above = openSale(second);
    QCOMPARE(below->draft()->count(), 1);
    QCOMPARE(below->draft()->kotId(), QString());
    QCOMPARE(above->draft()->count(), 2);
}

void TestCreateSale::productListOpensAtOnce_data()
{
    QTest::addColumn<bool>("barcodeButton");
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<bool>("opens");
    // The list opens by itself only when both conditions hold: no barcode button and no lines.
    // Each of the other two rows breaks one of them.
    QTest::newRow("barcode off, empty") << false << false << true;
    QTest::newRow("barcode on, empty") << true << false << false;
    QTest::newRow("barcode off, a bill") << false << true << false;
}

void TestCreateSale::productListOpensAtOnce()
{
    QFETCH(bool, barcodeButton);
    QFETCH(bool, withLines);
    QFETCH(bool, opens);
    // Set before the page opens, since the decision to show the list is made while opening.
    locator().get<Preferences>().setBarcodeButton(barcodeButton);
    BillingPageArgs args;
    if (withLines)
        args.orderItems = {line(kTea, 1)};
    auto sale = openSale(args);
    // Negating both sides compares them as plain booleans.
    QVERIFY(!sale->barcodeButton() == !barcodeButton);
    if (opens) {
        // Polled, since the navigation may happen only after open() has returned to the event
        // loop.
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::searchProductList);
        const auto listArgs =
            m_app->navigator().entries().back().argument.value<ProductListPageArgs>();
        QVERIFY(listArgs.isSelecting);
        QCOMPARE(listArgs.orderType, OrderType::sale);
    } else {
        // There is no event to wait for when nothing should happen, so pending events are run once
        // to give a queued navigation its chance before the route is checked.
        QCoreApplication::processEvents();
        QCOMPARE(m_app->navigator().currentRoute(), Routes::createSale);
    }
}

void TestCreateSale::pickedProductsMerge()
{
    BillingPageArgs args;
    args.orderItems = {line(kBun, 2, QStringLiteral("6.00"))};
    auto sale = openSale(args);
    DraftOrder &draft = *sale->draft();

    // Plays the part of the user in the product list. addManually() runs until it waits for the
    // list's result, so the route has already changed when it returns. The pop() must come before
    // waitFor(): it delivers the result that lets the task finish, and waiting first would never
    // end. The size check shows that the list is handed the lines already in the draft.
    auto pick = [&](ProductList products) {
        auto task = sale->addManually();
        QCOMPARE(m_app->navigator().currentRoute(), Routes::searchProductList);
        const auto listArgs =
            m_app->navigator().entries().back().argument.value<ProductListPageArgs>();
        QCOMPARE(listArgs.orderItems.size(), draft.count());
        m_app->navigator().pop(QVariant::fromValue(products));
        QCoro::waitFor(std::move(task));
    };
    // A repeated product counts once, with its first quantity (rounded).
    pick(picked({{kTea, 2}, {kTea, 5}, {kBun, 1.00004}}));
    // Traced over both picks: Bun starts at 2 with 6.00 off, gains 1.00004 rounded to 1 and
    // becomes 3 with 3 x 3.00 = 9.00 off. Tea is added with 2 (the 5 is ignored), then a separate
    // pick adds 2 more to the same line, giving 4. Repeats are dropped within one pick but add up
    // across picks.
    pick(picked({{kTea, 2}}));
    QCOMPARE(draft.count(), 2);
    QCOMPARE(draft.line(0).quantity, 3.0);
    QCOMPARE(draft.line(0).discountAmt, QStringLiteral("9.00")); // 3.00 a unit
    QCOMPARE(draft.line(1).quantity, 4.0);
    QCOMPARE(draft.line(1).product->quantityToBeSold, 4.0);

    // Back from the list without picking changes nothing.
    auto task = sale->addManually();
    m_app->navigator().pop();
    QCoro::waitFor(std::move(task));
    QCOMPARE(draft.count(), 2);
}

void TestCreateSale::plusMinusAndTyped_data()
{
    // Qt Test matches the streamed values to these columns by position and checks their types, so
    // a new column needs a value in every row at the same place.
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("gesture");         // "+", "-" or a typed number
    QTest::addColumn<double>("expectedQuantity"); // 0: the line is gone
    QTest::addColumn<QString>("expectedDiscount");
    QTest::addColumn<bool>("refused");

    // Stock equals quantity, so one more is refused and both quantity and discount stay as they
    // were.
    QTest::newRow("+ at stock") << 3.0 << 3.0 << "30.00"
                                << "+" << 3.0 << "30.00" << true;
    // The discount is kept per unit: 30.00 over 3 is 10.00 each, so 4 units carry 40.00.
    QTest::newRow("+ follows the discount") << 10.0 << 3.0 << "30.00"
                                            << "+" << 4.0 << "40.00" << false;
    QTest::newRow("+ no product in stock") << 0.0 << 1.0 << "0"
                                           << "+" << 1.0 << "0" << true;
    QTest::newRow("- follows the discount") << 10.0 << 3.0 << "30.00"
                                            << "-" << 2.0 << "20.00" << false;
    QTest::newRow("- at 1 removes") << 10.0 << 1.0 << "5.00"
                                    << "-" << 0.0 << "" << false;
    // The step is 1 even for fractions: 1.5 becomes 0.5, and 3.00 / 1.5 = 2.00 a unit leaves 1.00.
    // The line is removed only when the result would be zero or less, as in the row above.
    QTest::newRow("- of a fraction") << 10.0 << 1.5 << "3.00"
                                     << "-" << 0.5 << "1.00" << false;
    QTest::newRow("typed follows") << 10.0 << 2.0 << "20.00"
                                   << "5" << 5.0 << "50.00" << false;
    QTest::newRow("typed fraction") << 10.0 << 2.0 << "0"
                                    << "2.5" << 2.5 << "0" << false;
    // A typed quantity above stock is refused whole. It isn't cut down to the 10 in stock; the
    // line keeps its old 2.
    QTest::newRow("typed above stock") << 10.0 << 2.0 << "20.00"
                                       << "11" << 2.0 << "20.00" << true;
    QTest::newRow("typed 0 removes") << 10.0 << 2.0 << "0"
                                     << "0" << 0.0 << "" << false;
    QTest::newRow("typed -1 removes") << 10.0 << 2.0 << "0"
                                      << "-1" << 0.0 << "" << false;
}

void TestCreateSale::plusMinusAndTyped()
{
    QFETCH(double, stock);
    QFETCH(double, quantity);
    QFETCH(QString, discount);
    QFETCH(QString, gesture);
    QFETCH(double, expectedQuantity);
    QFETCH(QString, expectedDiscount);
    QFETCH(bool, refused);

    BillingPageArgs args;
    // The second line is there so that a removal leaves something behind: a count of 1 together
    // with no row for "a" shows that the right line went.
    args.orderItems = {line(productfixtures::item("a", "Tea", stock), quantity, discount),
                       line(kBun, 1)};
    auto sale = openSale(args);
    DraftOrder &draft = *sale->draft();
    if (gesture == QLatin1String("+"))
        sale->_onAdd(0);
    else if (gesture == QLatin1String("-"))
        sale->_onDelete(0);
    else
        sale->setQuantityToBeSold(0, gesture.toDouble());

    // Compared in both directions, so an accepted gesture must also stay silent.
    QCOMPARE(m_app->snackMessages(SnackKind::Info),
             refused ? QStringList{QStringLiteral("Quantity not available")} : QStringList{});
    // Zero here is the literal from the data rows, so the exact comparison is reliable. The
    // remaining checks are skipped because row 0 is then the Bun line.
    if (expectedQuantity == 0) {
        QCOMPARE(draft.count(), 1);
        QCOMPARE(draft.rowOfProduct(QStringLiteral("a")), -1);
        return;
    }
    QCOMPARE(draft.line(0).quantity, expectedQuantity);
    // The quantity lives both in the line and in its product, and the two must move together.
    QCOMPARE(draft.line(0).product->quantityToBeSold, expectedQuantity);
    QCOMPARE(draft.line(0).discountAmt, expectedDiscount);
}

void TestCreateSale::discountDialog_data()
{
    QTest::addColumn<QStringList>("entries"); // pairs of (A, B) submitted one after the other
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("sellingPrice");
    QTest::addColumn<QString>("igst");
    QTest::addColumn<QString>("cgst");
    QTest::addColumn<QString>("itemTotal");

    QTest::newRow("taxable value") << QStringList{"90", ""} << "20.00"
                                   << "90" << 106.2 << "16.20"
                                   << "8.10"
                                   << "212.40";
    // The same result reached backwards: 106.2 / 1.18 = 90. The base then reads "90.0" because it
    // is computed, whereas a typed taxable value is kept as entered.
    QTest::newRow("total value") << QStringList{"", "106.2"} << "20.00"
                                 << "90.0" << 106.2 << "16.20"
                                 << "8.10"
                                 << "212.40";
    QTest::newRow("A wins over B") << QStringList{"90", "50"} << "20.00"
                                   << "90" << 106.2 << "16.20"
                                   << "8.10"
                                   << "212.40";
    // The discount per unit carries over: 10.00 a unit, then 10 more off each.
    QTest::newRow("again") << QStringList{"90", "", "80", ""} << "40.00"
                           << "80" << 94.4 << "14.40"
                           << "7.20"
                           << "188.80";
    // Submitting two empty fields is accepted and changes nothing.
    QTest::newRow("nothing typed") << QStringList{"", ""} << "0"
                                   << "100.00" << 118.0 << "18.00"
                                   << "9.00"
                                   << "236.00";
}

void TestCreateSale::discountDialog()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, discount);
    QFETCH(QString, base);
    QFETCH(double, sellingPrice);
    QFETCH(QString, igst);
    QFETCH(QString, cgst);
    QFETCH(QString, itemTotal);

    const Json chai = productfixtures::gstItem("g", "Chai");
    // Opening the dialog fetches the product, so this answer is needed for the dialog to appear at
    // all.
    m_backend->onJson("GET", "/api/v1/inventory/g", 200, {{"inventory", chai}});
    BillingPageArgs args;
    args.orderItems = {line(chai, 2)};
    auto sale = openSale(args);
    DraftOrder &draft = *sale->draft();

    // Each pass takes one pair of entries. The hints must show 100.00 and 118.0 on the second pass
    // too, because they come from the freshly fetched product and not from the line already
    // reduced to 90.
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
        QCoro::waitFor(sale->openDiscountDialog(0));
        QVERIFY(sale->discountDialogOpen());
        QCOMPARE(sale->taxableHint(), QStringLiteral("Enter Taxable Value   (100.00)"));
        QCOMPARE(sale->totalHint(), QStringLiteral("Enter total value   (118.0)"));
        QVERIFY(sale->showTotalField());
        QVERIFY(sale->submitDiscount(entries.at(i), entries.at(i + 1)));
        QVERIFY(!sale->discountDialogOpen());
    }
    const Product &p = *draft.line(0).product;
    QCOMPARE(draft.line(0).discountAmt, discount);
    QCOMPARE(p.baseSellingPrice, base);
    QCOMPARE(p.sellingPrice, sellingPrice);
    QCOMPARE(p.saleIGST, igst);
    QCOMPARE(p.saleCGST, cgst);
    QCOMPARE(p.saleSGST, cgst);
    // The tax split is checked above; the item total after discount is read through the model
    // role, as a view would read it.
    const QModelIndex at = draft.index(0);
    QCOMPARE(draft.data(at, DraftOrder::ItemTotalTextRole).toString(), itemTotal);
    // The amount is the value before discount, 2 x 100.00, so it stays at 200.00 while the item
    // total falls.
    if (entries == QStringList{"90", ""})
        QCOMPARE(draft.data(at, DraftOrder::AmountTextRole).toString(), QStringLiteral("200.00"));
    // One fetch for each time the dialog was opened, none of them reused.
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/g").size(), entries.size() / 2);
}

void TestCreateSale::discountDialogRefuses_data()
{
    QTest::addColumn<QString>("taxable");
    QTest::addColumn<QString>("total");
    QTest::newRow("not a number") << "abc"
                                  << "";
    QTest::newRow("negative") << "-5"
                              << "";
    // 1e400 is beyond the range of a double (about 1.8e308), so the text can't be converted to a
    // finite number.
    QTest::newRow("too large to hold") << "1e400"
                                       << "";
    // The text "inf" does convert, to infinity, so a check that the conversion succeeded isn't
    // enough to refuse it.
    QTest::newRow("infinity") << ""
                              << "inf";
    // One more than the largest accepted price, 99,999,999.
    QTest::newRow("above 9,99,99,999") << "100000000"
                                       << "";
}

void TestCreateSale::discountDialogRefuses()
{
    QFETCH(QString, taxable);
    QFETCH(QString, total);
    const Json chai = productfixtures::gstItem("g", "Chai");
    m_backend->onJson("GET", "/api/v1/inventory/g", 200, {{"inventory", chai}});
    BillingPageArgs args;
    args.orderItems = {line(chai, 2)};
    auto sale = openSale(args);

    QCoro::waitFor(sale->openDiscountDialog(0));
    QVERIFY(!sale->submitDiscount(taxable, total));
    // A refused entry leaves the dialog open for another try and must not touch the line:
    // discount, selling price and base price are all checked below.
    QVERIFY(sale->discountDialogOpen());
    QCOMPARE(m_app->snackMessages(SnackKind::Error), QStringList{OrderEntryPage::badPriceText});
    const OrderItemInput &l = sale->draft()->line(0);
    QCOMPARE(l.discountAmt, QStringLiteral("0"));
    QCOMPARE(l.product->sellingPrice, 118.0);
    QCOMPARE(l.product->baseSellingPrice, QStringLiteral("100.00"));

    // A product that cannot be fetched opens no dialog.
    sale->closeDiscountDialog();
    // Replaces the earlier answer for the same path, so the next opening gets the failure.
    m_backend->onJson("GET", "/api/v1/inventory/g", 404, {{"message", "not found"}});
    QCoro::waitFor(sale->openDiscountDialog(0));
    QVERIFY(!sale->discountDialogOpen());
}

void TestCreateSale::twoQuickScansAddOnce()
{
    // Holds back the answer to the first request until release(), so both scans are under way
    // while the draft is still empty.
    HeldAnswer held;
    m_backend->onHandler("GET", "/api/v1/inventory/barcode/*",
                         [&held](const FakeBackend::Request &) {
                             held.waitIfFirst();
                             return Reply::json(200, {{"inventory", kTea}});
                         });
    auto sale = openSale();
    auto first = sale->searchProductByBarcode(QStringLiteral("89 01"));
    auto second = sale->searchProductByBarcode(QStringLiteral("8901"));
    // Both requests must have arrived before the release. Otherwise the second scan could start
    // after the first had added its line, and the overlapping case wouldn't be tested.
    QTRY_COMPARE(m_backend->requests().size(), 2u);
    held.release();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));

    // A check made before the request would let both scans through, since neither sees a line
    // then. The single line with quantity 1 shows that the draft is checked again once the answer
    // is in.
    QCOMPARE(sale->draft()->count(), 1);
    QCOMPARE(sale->draft()->line(0).quantity, 1.0);
    QCOMPARE(m_app->snackMessages(SnackKind::Info),
             QStringList{QStringLiteral("Product already present")});
    for (const auto &r : m_backend->requests("GET", "/api/v1/inventory/barcode/8901"))
        QCOMPARE(r.path, std::string("/api/v1/inventory/barcode/8901")); // blanks dropped
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/barcode/8901").size(), 2u);
}

void TestCreateSale::cameraScanRefusesABilledProduct()
{
    m_backend->onJson("GET", "/api/v1/inventory/barcode/*", 200, {{"inventory", kTea}});
    BillingPageArgs args;
    args.orderItems = {line(kTea, 2)};
    auto sale = openSale(args);
    auto camera = std::make_shared<ScriptedCameraScanner>();
    camera->code = QStringLiteral("8901");
    // The fakes are registered after the page was opened yet before the scan, and the call count
    // below confirms that the page uses this camera.
    locator().registerInstance<CameraScanner>(camera);
    locator().registerInstance<Haptics>(std::make_shared<RecordingHaptics>());

    QCoro::waitFor(sale->scanWithCamera());
    QCOMPARE(camera->calls, 1);
    QCOMPARE(sale->draft()->count(), 1);
    // Unlike picking from the list, which adds to the quantity, scanning a product already on the
    // bill is refused and leaves its 2 untouched.
    QCOMPARE(sale->draft()->line(0).quantity, 2.0);
    QCOMPARE(m_app->snackMessages(SnackKind::Info),
             QStringList{QStringLiteral("Product already present")});
}

void TestCreateSale::continueWithoutLines()
{
    // With the button off, an empty sale would open the product list and the route check below
    // would see that page instead.
    locator().get<Preferences>().setBarcodeButton(true);
    auto sale = openSale();
    QCoro::waitFor(sale->continueOrder());
    QCOMPARE(m_app->snackMessages(SnackKind::Error),
             QStringList{QStringLiteral("No products added !")});
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createSale);
    QCOMPARE(storeRequests(*m_backend), QStringList{});
}

void TestCreateSale::continueToCheckout()
{
    // With this preference on, continuing hands the order to the checkout page and stores nothing,
    // which the empty request list confirms. The cases that leave it alone store the bill and end
    // on the billing list.
    locator().get<Preferences>().setPendingOrders(true);
    BillingPageArgs args;
    args.orderItems = {line(kTea, 2)};
    args.kotId = QStringLiteral("k1");
    auto sale = openSale(args);
    QCoro::waitFor(sale->continueOrder());
    QCOMPARE(m_app->navigator().currentRoute(), Routes::checkout);
    const auto checkout = m_app->navigator().entries().back().argument.value<CheckoutPageArgs>();
    QCOMPARE(checkout.orderType, OrderType::sale);
    QVERIFY(!checkout.editable.has_value());
    QCOMPARE(checkout.order->orderItems.size(), 1);
    QCOMPARE(checkout.order->kotId, QStringLiteral("k1"));
    QCOMPARE(storeRequests(*m_backend), QStringList{});
}

void TestCreateSale::newBillStoresTicketThenBill()
{
    serveStore();
    BillingPageArgs args;
    auto sale = openSale(args);
    // The lines are put in after opening, so the page starts with an empty snapshot and the whole
    // order counts as new for the kitchen.
    sale->draft()->addProduct(*Product::fromMap(kTea), 2);
    sale->draft()->addProduct(*Product::fromMap(kBun), 1);
    sale->_onContinue();
    // _onContinue() gives the test no task to wait on, so the final route is polled; by then both
    // requests have been answered.
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::billingList);
    QCOMPARE(m_app->navigator().entries().back().argument.value<OrderType>(), OrderType::sale);

    QCOMPARE(storeRequests(*m_backend),
             (QStringList{"POST /api/v1/kot/new", "POST /api/v1/billingorder/new"}));
    const auto kot = m_backend->requests("POST", "/api/v1/kot/new").at(0);
    QCOMPARE(ticketLines(kot), (QStringList{"Tea 2", "Bun 1"}));
    const QString kotId = sale->draft()->kotId();
    // No kotId was passed in, so storing created one. It must parse as a date and time, and the
    // ticket and the bill must carry the same value, since later updates address both by it.
    QVERIFY(tavlo::DateTime::parse(kotId).has_value());
    QCOMPARE(QString::fromStdString(Json::parse(kot.body).at("kotId").get<std::string>()), kotId);
    const Json bill =
        Json::parse(m_backend->requests("POST", "/api/v1/billingorder/new").at(0).body);
    QCOMPARE(QString::fromStdString(bill.at("kotId").get<std::string>()), kotId);
    QCOMPARE(bill.at("orderItems").size(), 2u);
}

void TestCreateSale::openBillSendsTheChange()
{
    serveStore();
    BillingPageArgs args;
    args.orderItems = {line(kTea, 2), line(kBun, 1)};
    args.kotId = QStringLiteral("k1");
    args.tableNo = QStringLiteral("4");
    auto sale = openSale(args);
    // Against the snapshot of Tea 2 and Bun 1, the draft becomes Tea 3 and Cake 1. The ticket
    // therefore carries differences, with the removed line first: Bun 0 - 1 = -1, Tea 3 - 2 = 1,
    // Cake 1 - 0 = 1. The bill carries the full state, two lines.
    sale->_onAdd(0);    // Tea 3
    sale->_onDelete(1); // no Bun
    sale->draft()->addProduct(*Product::fromMap(kCake), 1);

    const bool stored = QCoro::waitFor(sale->insertToDatabase());
    QVERIFY(stored);
    QCOMPARE(storeRequests(*m_backend),
             (QStringList{"PUT /api/v1/kot/k1", "PUT /api/v1/billingorder/k1"}));
    QCOMPARE(ticketLines(m_backend->requests("PUT", "/api/v1/kot/k1").at(0)),
             (QStringList{"Bun -1", "Tea 1", "Cake 1"}));
    const Json bill = Json::parse(m_backend->requests("PUT", "/api/v1/billingorder/k1").at(0).body);
    QCOMPARE(bill.at("orderItems").size(), 2u);
    QCOMPARE(bill.at("tableNo").get<std::string>(), std::string("4"));
}

void TestCreateSale::tinyChangeMakesNoItem()
{
    serveStore();
    BillingPageArgs args;
    args.orderItems = {line(kTea, 2), line(kBun, 3)};
    args.kotId = QStringLiteral("k1");
    auto sale = openSale(args);
    // The difference of 0.00004 is too small to count as a change, so Tea is left off the ticket.
    // Bun goes from 3 to 1 and is sent as -2, which shows that the ticket itself still goes out.
    sale->setQuantityToBeSold(0, 2.00004);
    sale->setQuantityToBeSold(1, 1);
    QVERIFY(QCoro::waitFor(sale->insertToDatabase()));
    QCOMPARE(ticketLines(m_backend->requests("PUT", "/api/v1/kot/k1").at(0)),
             QStringList{"Bun -2"});
}

void TestCreateSale::failedTicketStopsEverything()
{
    serveStore();
    // Fails the first ticket update only; the second attempt below gets the 200 from serveStore().
    m_backend->queueJson("PUT", "/api/v1/kot/*", 500, {{"message", "kitchen down"}});
    BillingPageArgs args;
    args.orderItems = {line(kTea, 2)};
    args.kotId = QStringLiteral("k1");
    auto sale = openSale(args);
    sale->_onAdd(0);
    QCoro::waitFor(sale->continueOrder());
    // The ticket goes before the bill, and its failure ends the run: no bill request, no
    // navigation. The draft keeps 3 and the snapshot 2, so the difference of 1 is still there to
    // be sent again.
    QCOMPARE(storeRequests(*m_backend), QStringList{"PUT /api/v1/kot/k1"});
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createSale);
    QCOMPARE(sale->draft()->line(0).quantity, 3.0);
    QCOMPARE(sale->prevOrder().orderItems.at(0)->quantity, 2.0);

    // Again: the same change goes to the kitchen, then the bill.
    m_backend->clearRequests();
    QCoro::waitFor(sale->continueOrder());
    QCOMPARE(storeRequests(*m_backend),
             (QStringList{"PUT /api/v1/kot/k1", "PUT /api/v1/billingorder/k1"}));
    QCOMPARE(ticketLines(m_backend->requests("PUT", "/api/v1/kot/k1").at(0)), QStringList{"Tea 1"});
    QCOMPARE(m_app->navigator().currentRoute(), Routes::billingList);
}

void TestCreateSale::failedBillIsRetriedAlone()
{
    serveStore();
    // The ticket succeeds and the bill fails, so the kitchen knows about an order that isn't
    // stored yet.
    m_backend->queueJson("POST", "/api/v1/billingorder/new", 500, {{"message", "down"}});
    auto sale = openSale();
    sale->draft()->addProduct(*Product::fromMap(kTea), 2);
    QVERIFY(!QCoro::waitFor(sale->insertToDatabase()));
    QCOMPARE(storeRequests(*m_backend),
             (QStringList{"POST /api/v1/kot/new", "POST /api/v1/billingorder/new"}));
    const QString kotId = sale->draft()->kotId();

    // The kitchen has the tea: the retry sends the bill only, under the same kotId.
    m_backend->clearRequests();
    QVERIFY(QCoro::waitFor(sale->insertToDatabase()));
    QCOMPARE(storeRequests(*m_backend), QStringList{"POST /api/v1/billingorder/new"});
    QCOMPARE(sale->draft()->kotId(), kotId);

    // A change made after a failed bill is told to the kitchen as an update of its ticket.
    m_backend->queueJson("PUT", "/api/v1/billingorder/*", 500, {{"message", "down"}});
    sale->_onAdd(0);
    QVERIFY(!QCoro::waitFor(sale->insertToDatabase()));
    sale->_onAdd(0);
    m_backend->clearRequests();
    QVERIFY(QCoro::waitFor(sale->insertToDatabase()));
    const QString kotPath = QStringLiteral("PUT /api/v1/kot/") + kotId;
    QCOMPARE(storeRequests(*m_backend),
             (QStringList{kotPath, QStringLiteral("PUT /api/v1/billingorder/") + kotId}));
    // Tea is now 4, and the kitchen was told of 3 before the bill failed, so only 1 is sent. Were
    // the snapshot moved only after a stored bill, the ticket would say 2 and the kitchen would
    // make one tea too many.
    QCOMPARE(ticketLines(m_backend->requests("PUT", ("/api/v1/kot/" + kotId).toStdString()).at(0)),
             QStringList{"Tea 1"});
}

void TestCreateSale::doubleContinueStoresOnce()
{
    serveStore();
    // Keeps the first ticket request unanswered, so that the second tap falls in the middle of
    // storing.
    HeldAnswer held;
    m_backend->onHandler("POST", "/api/v1/kot/new", [&held](const FakeBackend::Request &) {
        held.waitIfFirst();
        return Reply::json(201, Json::object());
    });
    auto sale = openSale();
    sale->draft()->addProduct(*Product::fromMap(kTea), 1);
    sale->_onContinue();
    // Waits until the ticket request has reached the backend; only then is the page known to be in
    // the middle of its work.
    QTRY_COMPARE(storeRequests(*m_backend).size(), 1);
    QVERIFY(sale->busy());
    // Ignored while busy() is true. Without that guard a second ticket and bill would be posted
    // for the same order.
    sale->_onContinue();
    held.release();
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::billingList);
    QCOMPARE(storeRequests(*m_backend),
             (QStringList{"POST /api/v1/kot/new", "POST /api/v1/billingorder/new"}));
    QVERIFY(!sale->busy());
}

void TestCreateSale::secondContinueUpdatesTheSameBill()
{
    serveStore();
    auto sale = openSale();
    sale->draft()->addProduct(*Product::fromMap(kTea), 2);
    QVERIFY(QCoro::waitFor(sale->insertToDatabase()));
    const QString kotId = sale->draft()->kotId();
    // Storing turned the new sale into an open bill, so the same page now updates: the next run
    // uses PUT with the kotId from the first and creates no second bill.
    QVERIFY(sale->isOpenBill());

    m_backend->clearRequests();
    sale->_onAdd(0);
    QVERIFY(QCoro::waitFor(sale->insertToDatabase()));
    QCOMPARE(storeRequests(*m_backend),
             (QStringList{QStringLiteral("PUT /api/v1/kot/") + kotId,
                          QStringLiteral("PUT /api/v1/billingorder/") + kotId}));
    QCOMPARE(sale->draft()->kotId(), kotId);
}

// Supplies main() with an application object and event loop. The class is declared in a .cpp file,
// so the moc output for its Q_OBJECT must be included here, after the declaration.
QTEST_MAIN(TestCreateSale)
#include "tst_createsale.moc"
