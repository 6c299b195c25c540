/*
 * Drives the checkout page object directly, without a view, and compares its state, the requests
 * that reached the fake backend, the snack messages and the navigation stack with expected values.
 * A typical test scripts the backend's answers, builds an order with orderOf() or teaOrder(),
 * creates the page with open(), fills the payment rows and runs the submit coroutine. Backend,
 * application and shortened delays are set up afresh in init() and taken down in cleanup(). open()
 * clears the request log, so a test counts the requests made after the page was ready. Tests of
 * printing also put a recording opener into the locator and read the produced PDF back.
 */
#include "app/appconfig.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "core/locator.h"
#include "documents/documentoutput.h"
#include "documents/invoicemessage.h"
#include "fakebackend.h"
#include "heldanswer.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/checkoutpage.h"
#include "pdfreadback.h"
#include "platform/preferences.h"
#include "recordingfileopener.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

/**
 * The checkout screen through its page object against the fake backend:
 * totals, payment rows and their checks, the requests of each order kind,
 * the pending bill of a table, one save per order, and sharing.
 */
class TestCheckoutPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and, for a test with a table,
    // around each of its rows. Scripted answers and recorded requests therefore don't carry over
    // from row to row.
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: a slot ending in _data fills the table that the slot
    // without the suffix fetches from. Renaming one of a pair without the other separates the test
    // from its rows.
    void totals_data();
    void totals();
    void savedSaleIsOnlyShared();
    void paymentRows();
    void amountCheck_data();
    void amountCheck();
    void emptyModeRowCountsButIsNotSent();
    void submitChecks_data();
    void submitChecks();
    void creditNeedsThePickedParty();
    void typeAhead();
    void saveSequence_data();
    void saveSequence();
    void salesReturn();
    void countWithoutItsNumber();
    void pendingBill_data();
    void pendingBill();
    void failedBillDeleteIsShown();
    void doubleTapSavesOnce();
    void retryAfterALostAnswerKeepsTheKey();
    void savedOrderIsNeverOfferedAgain();
    void printsTheStoredNumber();
    void printBySize_data();
    void printBySize();
    void whatsAppMessage();
    void whatsAppNumber_data();
    void whatsAppNumber();
    void closingAfterSaveGoesHome();

private:
    std::unique_ptr<CheckoutPage> open(OrderType type, std::shared_ptr<Order> order,
                                       std::optional<bool> editable = std::nullopt);
    // The three defaults differ on purpose in their effect: the next numbers are 42, 8 and 4, so
    // an order numbered from the wrong count shows up in saveSequence().
    void scriptCounts(int sales = 41, int purchases = 7, int estimates = 3);
    [[nodiscard]] std::vector<std::string> savesAndCounts() const;

    // The application is built on a reference to the backend, so the backend comes first here and
    // in init(), and goes last in cleanup().
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    // The Delays values as they were before the test. They are global to the process, so cleanup()
    // has to write them back.
    std::chrono::milliseconds m_typeAhead{};
    std::chrono::milliseconds m_networkTime{};
    std::chrono::milliseconds m_shareClose{};
    std::chrono::milliseconds m_afterPrint{};
};

namespace {

// The answer of the account request. open() waits for the _id in it, and whatsAppNumber() expects
// the businessName, with its ampersand, as the customer name of the shared text.
const Json kUser = Json::parse(R"({"user": {"_id": "u1", "email": "chai@example.com",
    "businessName": "Chai & Co", "phoneNumber": 9876543210,
    "createdAt": "2024-03-05T08:37:09.123Z", "updatedAt": "2024-03-05T08:37:09.123Z"}})");

} // namespace

// One order line of a test table. The rows fill it with positional brace lists, so the order of
// the fields matters: inserting or swapping one silently shifts the values of the existing rows.
// Trailing fields may be left out and take the defaults.
struct LineSample
{
    QString name;
    double quantity = 1;
    double sellingPrice = 0;
    double purchasePrice = 0;
    // The word "null" as text, not a null string, marks a price part that the product doesn't
    // have. In totals() a line without a base price then counts its selling price in the sub
    // total.
    QString base = QStringLiteral("null");
    QString igst = QStringLiteral("null");
    QString discount = QStringLiteral("0");
    QString gstRate = QStringLiteral("null");
};

// The macro has to stand at global scope, which is why the struct sits between two unnamed
// namespaces instead of inside one.
Q_DECLARE_METATYPE(LineSample)

namespace {

// The decoded path of the pending bill whose kotId the bill tests use. The request log is searched
// by this form; the encoded form is checked separately through the request's target.
const std::string kBillPath = "/api/v1/billingOrder/2024-03-05 14:07:09.123";

// Builds an order with one product and one line per sample. Base price and IGST go into both the
// sale and the purchase fields, so one sample serves each order kind, while selling and purchase
// price stay apart. That lets the purchase row of totals() prove which price is taken.
std::shared_ptr<Order> orderOf(const QList<LineSample> &samples)
{
    auto order = std::make_shared<Order>();
    // Starts without a pending bill. Tests about a table's bill set this themselves before opening
    // the page.
    order->kotId = QString();
    int n = 0;
    for (const LineSample &sample : samples) {
        auto product = std::make_shared<Product>();
        // Ids count from one in sample order: p1, p2 and so on.
        product->_id = QStringLiteral("p%1").arg(++n);
        product->name = sample.name;
        product->sellingPrice = sample.sellingPrice;
        product->purchasePrice = sample.purchasePrice;
        product->baseSellingPrice = sample.base;
        product->basePurchasePrice = sample.base;
        product->saleIGST = sample.igst;
        product->purchaseIGST = sample.igst;
        product->GSTRate = sample.gstRate;
        auto line = std::make_shared<OrderItemInput>();
        line->product = product;
        line->quantity = sample.quantity;
        // The line takes the selling price even when the order is used as a purchase.
        // savedSaleIsOnlyShared() overwrites it to tell the line's price from the product's.
        line->price = sample.sellingPrice;
        line->discountAmt = sample.discount;
        order->orderItems.push_back(line);
    }
    return order;
}

/** One line of 100.00 with 18.00 GST: the grand total is 118.00. */
std::shared_ptr<Order> teaOrder(double price = 118)
{
    return orderOf({{QStringLiteral("Masala Tea"), 1, price, price * 0.8, "100", "18"}});
}

/** Lets the event loop run until the launched work of the page settled. */
void settle(const CheckoutPage &page)
{
    QTRY_VERIFY(!page.submitting());
}

} // namespace

// Order matters here: the delays are saved before they are shortened, the backend exists before
// the application that refers to it, and the account and token answers are scripted before a page
// can ask for them.
void TestCheckoutPage::init()
{
    m_typeAhead = Delays::typeAhead;
    m_networkTime = Delays::networkTime;
    m_shareClose = Delays::shareModalClose;
    m_afterPrint = Delays::afterInvoicePrint;
    // Short enough to keep the tests quick, yet still real waits: typeAhead() relies on three
    // edits in a row falling within this one interval.
    Delays::typeAhead = std::chrono::milliseconds(10);
    Delays::networkTime = std::chrono::milliseconds(100);
    Delays::shareModalClose = std::chrono::milliseconds(5);
    Delays::afterInvoicePrint = std::chrono::milliseconds(5);
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    // Nothing answers there: the device clock is used at once.
    m_app->config().timeServer = QStringLiteral("127.0.0.1:9");
    ApiV1Service().initCookiesManager();
    m_backend->onJson("GET", "/api/v1/me", 200, kUser);
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "t"}});
}

// The application goes first because it refers to the backend. The delays are restored last, once
// nothing of the test's application is left to read them.
void TestCheckoutPage::cleanup()
{
    m_app.reset();
    m_backend.reset();
    Delays::typeAhead = m_typeAhead;
    Delays::networkTime = m_networkTime;
    Delays::shareModalClose = m_shareClose;
    Delays::afterInvoicePrint = m_afterPrint;
}

// Creates the page with its route arguments and returns it when it is ready for input. Answers
// that opening needs must be scripted before the call; the request log is empty afterwards.
// Leaving out the last argument passes no editable value at all, which is different from passing
// false as savedSaleIsOnlyShared() does.
std::unique_ptr<CheckoutPage> TestCheckoutPage::open(OrderType type, std::shared_ptr<Order> order,
                                                     std::optional<bool> editable)
{
    CheckoutPageArgs args;
    args.orderType = type;
    args.order = std::move(order);
    args.editable = editable;
    auto page = std::make_unique<CheckoutPage>();
    page->setArguments(QVariant::fromValue(args));
    page->open();
    // Opened: the account and the time stamp arrived.
    const bool ready = QTest::qWaitFor([&page] {
        return !page->networkTimeStamp().isEmpty() && page->currentUser()._id.has_value();
    });
    // A timeout is written as a warning and the page is still returned, so the test goes on and
    // its own comparisons decide the result.
    if (!ready)
        qWarning("the checkout did not finish opening");
    // Drops the requests made while opening. Later counts such as "one search" or "no save" then
    // refer to the test's own steps.
    m_backend->clearRequests();
    return page;
}

// Scripts the three counts from which the page derives the next order number: one more than the
// count of its kind, so 41 sales give invoice 42. Calling it again replaces the earlier answers,
// as retryAfterALostAnswerKeepsTheKey() does between its two tries.
void TestCheckoutPage::scriptCounts(int sales, int purchases, int estimates)
{
    m_backend->onJson("GET", "/api/v1/salesNum", 200, {{"numSales", sales}});
    m_backend->onJson("GET", "/api/v1/purchasesNum", 200, {{"numPurchases", purchases}});
    m_backend->onJson("GET", "/api/v1/estimatesNum", 200, {{"numEstimates", estimates}});
}

// Lists the logged requests as "METHOD path" in the order of arrival. Account and token reads are
// left out because they may fall anywhere between the others and would make an exact comparison of
// the sequence depend on timing.
std::vector<std::string> TestCheckoutPage::savesAndCounts() const
{
    std::vector<std::string> seen;
    for (const auto &request : m_backend->requests()) {
        if (request.path == "/api/v1/me" || request.path == "/api/v1/get-token")
            continue;
        seen.push_back(request.method + " " + request.path);
    }
    return seen;
}

void TestCheckoutPage::totals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<LineSample>>("lines");
    QTest::addColumn<QStringList>("expected"); // sub total, GST, discount, grand total

    // Sub total 2 x 50 + 1.5 x 26.44 = 139.66, GST 2 x 9 + 1.5 x 4.76 = 25.14, grand total 2 x 59
    // + 1.5 x 31.20 = 164.80.
    QTest::newRow("GST rounded after each line")
        << int(OrderType::sale)
        << QList<LineSample>{{"Tea", 2, 59, 40, "50", "9.00"},
                             {"Bun", 1.5, 31.2, 20, "26.44", "4.76"}}
        << QStringList{"139.66", "25.14", "0.00", "164.80"};
    QTest::newRow("no base price: the selling price counts")
        << int(OrderType::sale) << QList<LineSample>{{"Rusk", 3, 12.5, 9}}
        << QStringList{"37.50", "0.00", "0.00", "37.50"};
    // The discounts add up as 20 + 1.50 = 21.50; multiplied by the quantities they would be 44.50.
    // The grand total is 2 x 90 + 3 x 10 = 210.00, so the discount is shown but not taken off
    // again. The line without a base price adds its 30.00 to the sub total: 152.54 + 30 = 182.54.
    QTest::newRow("discounts summed, not multiplied")
        << int(OrderType::estimate)
        << QList<LineSample>{{"Tea", 2, 90, 40, "76.27", "13.73", "20"},
                             {"Bun", 3, 10, 5, "null", "null", "1.5"}}
        << QStringList{"182.54", "27.46", "21.50", "210.00"};
    // The grand total is 4 x 47.20 = 188.80. With the selling price of 60 it would be 240.00.
    QTest::newRow("purchase prices for a purchase")
        << int(OrderType::purchase) << QList<LineSample>{{"Sugar", 4, 60, 47.2, "40", "7.2"}}
        << QStringList{"160.00", "28.80", "0.00", "188.80"};
    // 0.125 has an exact binary form, so it is a true half: it must become 0.13, where rounding
    // halves to even would give 0.12. The GST of 0.005 likewise becomes 0.01.
    QTest::newRow("halves away from zero")
        << int(OrderType::sale) << QList<LineSample>{{"Salt", 1, 0.125, 0, "0.125", "0.005"}}
        << QStringList{"0.13", "0.01", "0.00", "0.13"};
}

void TestCheckoutPage::totals()
{
    QFETCH(int, type);
    QFETCH(QList<LineSample>, lines);
    QFETCH(QStringList, expected);
    const auto page = open(OrderType(type), orderOf(lines));
    QCOMPARE(QStringList({page->totalbasePrice(), page->totalgstPrice(), page->totalDiscount(),
                          page->totalPrice()}),
             expected);
}

void TestCheckoutPage::savedSaleIsOnlyShared()
{
    // A stored sale: its line price (GST included) gives the product's price parts again.
    auto order = orderOf({{"Paneer", 2, 999, 0, "1", "1", "0", "18"}});
    order->orderItems[0]->price = 118;
    order->invoiceNum = QStringLiteral("12");
    const auto page = open(OrderType::sale, order, false);
    const Product &product = *order->orderItems[0]->product;
    QCOMPARE(product.sellingPrice, 118.0);
    QCOMPARE(product.baseSellingPrice, QStringLiteral("100.0"));
    QCOMPARE(product.saleIGST, QStringLiteral("18.00"));
    QCOMPARE(product.saleCGST, QStringLiteral("9.00"));
    QCOMPARE(page->totalPrice(), QStringLiteral("236.00"));
    QCOMPARE(page->totalgstPrice(), QStringLiteral("36.00"));
    QVERIFY(page->showShare());
    QVERIFY(!page->showSave());
    QVERIFY(!page->showPartyColumn());
    QVERIFY(!page->showPaymentRows());
    // Tapping submit on a stored sale must neither read a count nor save, so the list of requests
    // stays empty.
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(savesAndCounts().empty());
}

// Walks the payment rows through their limits: at most four, at least one, and removal from the
// end. hasCredit() has to follow the rows as they are now, so the credit mode is moved from the
// first row to the last and then removed with it.
void TestCheckoutPage::paymentRows()
{
    const auto page = open(OrderType::sale, teaOrder());
    QVERIFY(page->singlePayment());
    page->setMode(0, "Credit");
    QVERIFY(page->hasCredit());
    // Five additions to the one row would make six; the page stops at four.
    for (int i = 0; i < 5; ++i)
        page->_addPaymentMethodField();
    QCOMPARE(page->paymentRowCount(), 4);
    QVERIFY(!page->singlePayment());
    QVERIFY(!page->canAddPayment());
    page->setAmount(0, "50");
    page->setMode(3, "Cash");
    page->setMode(0, "UPI");
    page->setMode(3, "Credit");
    QVERIFY(page->hasCredit());
    page->_removePaymentMethodField(); // the credit row goes
    QVERIFY(!page->hasCredit());
    page->_removePaymentMethodField();
    page->_removePaymentMethodField();
    page->_removePaymentMethodField(); // the first row stays
    QCOMPARE(page->paymentRowCount(), 1);
    QVERIFY(page->singlePayment());
    // The 50 typed into the first row is gone once that row is the single payment again, since a
    // single payment carries the grand total. Its mode survives.
    QCOMPARE(page->amountFields(), QStringList{QString()});
    QCOMPARE(page->modeFields(), QStringList{"UPI"});
}

// The two payments always add up to 60 + 40.50 = 100.50, and the rows move the grand total around
// that. A difference below one is accepted in either direction, a larger one isn't.
void TestCheckoutPage::amountCheck_data()
{
    QTest::addColumn<double>("grandTotal");
    QTest::addColumn<bool>("passes");
    QTest::newRow("off by 0.99") << 101.49 << true;
    QTest::newRow("off by 1.01") << 101.51 << false;
    QTest::newRow("off by 0.99 the other way") << 99.51 << true;
    QTest::newRow("exact") << 100.5 << true;
}

void TestCheckoutPage::amountCheck()
{
    QFETCH(double, grandTotal);
    QFETCH(bool, passes);
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    // One piece at this price, so the argument is the grand total itself.
    const auto page = open(OrderType::sale, teaOrder(grandTotal));
    page->_addPaymentMethodField();
    page->setMode(0, "Cash");
    page->setAmount(0, "60");
    page->setMode(1, "UPI");
    page->setAmount(1, "40.50");
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(m_backend->requests("POST", "/api/v1/salesOrder/new").size(), passes ? 1u : 0u);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error)
                 .contains("Payment amount mismatch. Check grand total."),
             !passes);
    if (passes) {
        const Json sent = m_backend->requests("POST", "/api/v1/salesOrder/new").front().json();
        // Typed text is sent as numbers: "60" leaves as 60.0 and "40.50" as 40.5.
        QCOMPARE(sent["modeOfPayment"].dump(),
                 R"([{"mode":"Cash","amount":60.0},{"mode":"UPI","amount":40.5}])");
    }
}

// A row without a mode takes part in the sum but is left out of the payments in the order. Here 60
// + 40 matches 100 although the 40 has no mode, while the request would carry Cash and UPI only.
// The blank UPI amount goes out as the text "0", unlike typed amounts, which are numbers.
void TestCheckoutPage::emptyModeRowCountsButIsNotSent()
{
    const auto page = open(OrderType::sale, teaOrder(100));
    page->_addPaymentMethodField();
    page->_addPaymentMethodField();
    page->setMode(0, "Cash");
    page->setAmount(0, "60");
    page->setAmount(1, "40");
    page->setMode(2, "UPI");
    QVERIFY(page->checkAmounts()); // 60 + 40 + "" against 100
    page->includePayments();
    QCOMPARE(Json(page->order()->modeOfPayment).dump(),
             R"([{"mode":"Cash","amount":60.0},{"mode":"UPI","amount":"0"}])");
    // Without the 40 the sum is 60 against 100, which shows that the row without a mode really was
    // counted before.
    page->setAmount(1, "");
    QVERIFY(!page->checkAmounts());
}

void TestCheckoutPage::submitChecks_data()
{
    QTest::addColumn<double>("grandTotal");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QStringList>("modeErrors");
    QTest::addColumn<QStringList>("amountErrors");
    QTest::addColumn<bool>("saved");

    const QString pick = QStringLiteral("Please select a mode of payment");
    QTest::newRow("no mode") << 118.0 << QStringList{""} << QStringList{""} << QStringList{pick}
                             << QStringList{""} << false;
    // The limit of 99999 belongs to amounts of split payments. For a single payment the text in
    // the field is not checked, so even a comma passes and the sale is saved.
    QTest::newRow("single payment above 99999: its amount is not the cashier's")
        << 120000.0 << QStringList{"Cash"} << QStringList{"1,20,000"} << QStringList{""}
        << QStringList{""} << true;
    QTest::newRow("comma") << 118.0 << QStringList{"Cash", "UPI"} << QStringList{"1,00", "18"}
                           << QStringList{"", ""}
                           << QStringList{"(,) character are not allowed", ""} << false;
    // The amounts add up to the grand total of 100018, so it is the limit that rejects them and
    // not the mismatch check. The next row swaps the amounts, because the first row and later rows
    // word the same limit differently.
    QTest::newRow("first above 99999")
        << 100018.0 << QStringList{"Cash", "UPI"} << QStringList{"100000", "18"}
        << QStringList{"", ""} << QStringList{"Maximum value is 99999", ""} << false;
    QTest::newRow("second above 99999")
        << 100018.0 << QStringList{"Cash", "UPI"} << QStringList{"18", "100000"}
        << QStringList{"", ""} << QStringList{"", "Amount not correct"} << false;
    QTest::newRow("not a number") << 118.0 << QStringList{"Cash", "UPI"}
                                  << QStringList{"100", "1.2.3"} << QStringList{"", ""}
                                  << QStringList{"", "Enter a valid amount"} << false;
    // 118 plus a blank amount still matches the grand total of 118.
    QTest::newRow("an empty split amount counts 0")
        << 118.0 << QStringList{"Cash", "UPI"} << QStringList{"118", ""} << QStringList{"", ""}
        << QStringList{"", ""} << true;
}

// Runs one submit per table row and compares the errors of each payment row. The error lists have
// one entry per payment row, with an empty string where the row is fine.
void TestCheckoutPage::submitChecks()
{
    QFETCH(double, grandTotal);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, amounts);
    QFETCH(QStringList, modeErrors);
    QFETCH(QStringList, amountErrors);
    QFETCH(bool, saved);
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    const auto page = open(OrderType::sale, teaOrder(grandTotal));
    for (int row = 1; row < modes.size(); ++row)
        page->_addPaymentMethodField();
    for (int row = 0; row < modes.size(); ++row) {
        page->setMode(row, modes.at(row));
        page->setAmount(row, amounts.at(row));
    }
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(page->modeErrors(), modeErrors);
    QCOMPARE(page->amountErrors(), amountErrors);
    QCOMPARE(page->saved(), saved);
    QCOMPARE(m_backend->requests("POST", "/api/v1/salesOrder/new").size(), saved ? 1u : 0u);
    // The field checks come before the first count is read, so a rejected form leaves no request
    // for a number behind.
    if (!saved)
        QCOMPARE(m_backend->requests("GET", "/api/v1/salesNum").size(), 0u);
}

// Takes one page through three submits: credit without a party, credit after the picked name was
// edited, and cash. The first two must stop before saving, so exactly one save is in the log at
// the end.
void TestCheckoutPage::creditNeedsThePickedParty()
{
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    m_backend->onJson("GET", "/api/v1/party/search", 200,
                      Json::parse(R"({"allParty": [{"_id": "c7", "name": "Ravi Kumar",
                          "createdAt": "2024-02-01T08:00:00.000Z"}]})"));
    const auto page = open(OrderType::sale, teaOrder());
    page->setMode(0, "Credit");
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(page->partyError(), QStringLiteral("Please select a party for credit order"));

    page->partyEdited("Ravi");
    // The search starts after the typing delay and answers through the event loop, hence the
    // retrying comparison before the suggestion can be chosen.
    QTRY_COMPARE(page->suggestions()->rowCount(), 1);
    page->chooseSuggestion(0);
    QCOMPARE(page->partyText(), QStringLiteral("Ravi Kumar"));
    QCOMPARE(page->order()->party->_id, QStringLiteral("c7"));

    // Editing the name lets the party go: the credit would not go to the picked party.
    page->partyEdited("Ravi Kumar Jr");
    QVERIFY(!page->order()->party);
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(page->partyError(), QStringLiteral("Please select a party for credit order"));
    QCOMPARE(m_backend->requests("POST", "/api/v1/salesOrder/new").size(), 0u);

    // Cash needs no party.
    page->setMode(0, "Cash");
    QVERIFY(page->partyError().isEmpty());
    QCoro::waitFor(page->_onTapSubmit());
    const auto saves = m_backend->requests("POST", "/api/v1/salesOrder/new");
    QCOMPARE(saves.size(), 1u);
    // The edited name isn't sent in place of a party: with nobody picked the field is null.
    QVERIFY(saves.front().json()["party"].is_null());
}

// Edits made in quick succession lead to one search with the last text. The party type in the
// query follows the order kind: customer for a sale, supplier for a purchase.
void TestCheckoutPage::typeAhead()
{
    m_backend->onJson("GET", "/api/v1/party/search", 200, Json::parse(R"({"allParty": []})"));
    {
        const auto page = open(OrderType::sale, teaOrder());
        page->partyEdited("9876");
        page->partyEdited("Ra");
        page->partyEdited("Rav");
        QTRY_COMPARE(m_backend->requests("GET", "/api/v1/party/search").size(), 1u);
        const QUrlQuery query(QString::fromStdString(
            m_backend->requests("GET", "/api/v1/party/search").back().query));
        QCOMPARE(query.queryItemValue("searchQuery"), QStringLiteral("Rav"));
        QCOMPARE(query.queryItemValue("type"), QStringLiteral("customer"));
        page->partyEdited(" 9876 ");
        QTRY_COMPARE(page->suggestions()->rowCount(), 0);
        QCOMPARE(m_backend->requests("GET", "/api/v1/party/search").size(), 1u);
    }
    m_backend->clearRequests();
    const auto page = open(OrderType::purchase, teaOrder());
    page->partyEdited("Agro");
    QTRY_COMPARE(m_backend->requests("GET", "/api/v1/party/search").size(), 1u);
    const QUrlQuery query(
        QString::fromStdString(m_backend->requests("GET", "/api/v1/party/search").back().query));
    QCOMPARE(query.queryItemValue("type"), QStringLiteral("supplier"));
}

// The numbers come from the default counts of scriptCounts(): 41 sales give 42, 7 purchases give
// 8, 3 estimates give 4. An updated estimate keeps its own number, so its row leaves the number
// blank. A converted one is first updated with PUT and then posted to the same path, and is
// numbered as a sale.
void TestCheckoutPage::saveSequence_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("estimateNum");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QStringList>("saves");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("snack");

    QTest::newRow("sale") << int(OrderType::sale) << "" << false
                          << QStringList{"POST /api/v1/salesOrder/new"} << "42"
                          << "Order was created successfully";
    QTest::newRow("purchase") << int(OrderType::purchase) << "" << false
                              << QStringList{"POST /api/v1/purchaseOrder/new"} << "8"
                              << "Order was created successfully";
    QTest::newRow("new estimate") << int(OrderType::estimate) << "" << false
                                  << QStringList{"POST /api/v1/estimate/new"} << "4"
                                  << "Estimate Created Successfully";
    QTest::newRow("estimate updated")
        << int(OrderType::estimate) << "3" << false << QStringList{"PUT /api/v1/estimate/e9"} << ""
        << "Estimate Updated successfully";
    QTest::newRow("estimate converted")
        << int(OrderType::estimate) << "3" << true
        << QStringList{"PUT /api/v1/estimate/e9", "POST /api/v1/estimate/e9"} << "42"
        << "Estimate Converted to Sale";
}

// Checks the full request sequence for each order kind. The three counts are read first and in a
// fixed order whatever the kind is, and the saves of the table row follow.
void TestCheckoutPage::saveSequence()
{
    QFETCH(int, type);
    QFETCH(QString, estimateNum);
    QFETCH(bool, convert);
    QFETCH(QStringList, saves);
    QFETCH(QString, number);
    QFETCH(QString, snack);
    scriptCounts();
    for (const char *path : {"/api/v1/salesOrder/new", "/api/v1/purchaseOrder/new",
                             "/api/v1/estimate/new", "/api/v1/estimate/e9"})
        m_backend->onJson("POST", path, 201, Json::object());
    m_backend->onJson("PUT", "/api/v1/estimate/e9", 200, Json::object());
    auto order = teaOrder();
    // An id together with an estimate number makes the order a stored estimate, and the id becomes
    // the last part of its path.
    if (!estimateNum.isEmpty()) {
        order->_id = QStringLiteral("e9");
        order->estimateNum = estimateNum;
    }
    const auto page = open(OrderType(type), order);
    QCOMPARE(page->existingEstimate(), !estimateNum.isEmpty());
    // Only a stored estimate can be converted, and only then are party and payments shown.
    page->setConvertToSale(convert);
    QCOMPARE(page->showSubmit(), convert);
    QCOMPARE(page->showSave(), !convert);
    QCOMPARE(page->showPaymentRows(), OrderType(type) != OrderType::estimate || convert);
    if (page->showPaymentRows())
        page->setMode(0, "Cash");
    // Returns when the whole chain of counts and saves is done, so the log can be compared without
    // further waiting.
    QCoro::waitFor(page->_onTapSubmit());

    QStringList seen;
    for (const auto &request : savesAndCounts())
        seen << QString::fromStdString(request);
    QCOMPARE(seen, QStringList({"GET /api/v1/salesNum", "GET /api/v1/purchasesNum",
                                "GET /api/v1/estimatesNum"}) +
                       saves);
    // Splits an entry such as "POST /api/v1/estimate/e9" into method and path. The last save is
    // the one that carries the new number; for a conversion that is the POST, not the PUT before
    // it.
    const QStringList last = saves.last().split(' ');
    const Json body =
        m_backend->requests(last[0].toStdString(), last[1].toStdString()).back().json();
    if (!number.isEmpty()) {
        // Only an estimate that stays an estimate sends estimateNum. A converted one is already a
        // sale and sends invoiceNum.
        const char *key =
            OrderType(type) == OrderType::estimate && !convert ? "estimateNum" : "invoiceNum";
        QCOMPARE(QString::fromStdString(body[key].get<std::string>()), number);
    }
    QVERIFY(page->saved());
    QVERIFY(!page->showSave());
    QVERIFY(!page->showSubmit());
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Success), QStringList{snack});
}

// A return takes its invoice number from the page's 14-character time stamp instead of a count,
// though the three counts are still read. It offers no payment rows, so it goes out with one
// payment of the full total and an empty mode.
void TestCheckoutPage::salesReturn()
{
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/salesOrder/return", 201, Json::object());
    const auto page = open(OrderType::saleReturn, teaOrder(250.5));
    QVERIFY(page->showPartyColumn());
    QVERIFY(!page->showPaymentRows());
    QCOMPARE(page->networkTimeStamp().size(), 14);
    QCoro::waitFor(page->_onTapSubmit());
    QStringList seen;
    for (const auto &request : savesAndCounts())
        seen << QString::fromStdString(request);
    QCOMPARE(seen, QStringList({"GET /api/v1/salesNum", "GET /api/v1/purchasesNum",
                                "GET /api/v1/estimatesNum", "POST /api/v1/salesOrder/return"}));
    const Json body = m_backend->requests("POST", "/api/v1/salesOrder/return").front().json();
    QCOMPARE(QString::fromStdString(body["invoiceNum"].get<std::string>()),
             page->networkTimeStamp());
    QCOMPARE(body["modeOfPayment"].dump(), R"([{"mode":"","amount":250.5}])");
    QCOMPARE(body["total"].dump(), "250.5");
    QVERIFY(page->saved());
}

void TestCheckoutPage::countWithoutItsNumber()
{
    scriptCounts();
    // Replaces one of the answers just scripted: the request succeeds with status 200, but the
    // body lacks numPurchases. The page must treat that like a failed read, stop before the next
    // count and save nothing, even though a sale doesn't use the purchase number.
    m_backend->onJson("GET", "/api/v1/purchasesNum", 200, {{"count", 7}});
    const auto page = open(OrderType::sale, teaOrder());
    page->setMode(0, "Cash");
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(m_backend->requests("GET", "/api/v1/estimatesNum").size(), 0u);
    QCOMPARE(m_backend->requests("POST", "/api/v1/salesOrder/new").size(), 0u);
    QVERIFY(!page->saved());
    QVERIFY(!page->submitting());
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"The order number could not be read. Please save again."});
}

// The bill may go only when the sale is stored. The rows cover a successful save, two refusals by
// the backend, and a mismatch of 50 against 118 that stops the order before it is sent.
void TestCheckoutPage::pendingBill_data()
{
    QTest::addColumn<int>("saleStatus");
    QTest::addColumn<double>("cashAmount");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("sale stored") << 201 << 118.0 << true;
    QTest::newRow("number taken (409)") << 409 << 118.0 << false;
    QTest::newRow("server error") << 500 << 118.0 << false;
    QTest::newRow("amounts do not match") << 201 << 50.0 << false;
}

// Holds the answer of the save open to look at the moment in between: the sale has been sent but
// not confirmed, and the bill must still be there.
void TestCheckoutPage::pendingBill()
{
    QFETCH(int, saleStatus);
    QFETCH(double, cashAmount);
    QFETCH(bool, deleted);
    scriptCounts();
    HeldAnswer held;
    // The handler blocks the first save until release() is called, so submit() has to be started
    // without waiting for its end. It refers to a local object, which must stay alive while the
    // backend can still call the handler.
    m_backend->onHandler("POST", "/api/v1/salesOrder/new", [&held, saleStatus](const auto &) {
        held.waitIfFirst();
        return Reply::json(
            saleStatus,
            {{"message",
              saleStatus == 409 ? "Invoice number already used, please save again" : "done"}});
    });
    m_backend->onJson("DELETE", "/api/v1/billingOrder/*", 200, {{"success", true}});
    auto order = teaOrder();
    order->kotId = QStringLiteral("2024-03-05 14:07:09.123");
    const auto page = open(OrderType::sale, order);
    QSignalSpy billDeleted(page.get(), &CheckoutPage::pendingBillDeleted);
    // A second row is needed because a single payment isn't compared with the grand total; without
    // it the mismatch row of the table would be saved.
    page->_addPaymentMethodField();
    page->setMode(0, "Cash");
    page->setAmount(0, QString::number(cashAmount));
    page->setMode(1, "UPI");
    page->setAmount(1, "0");
    page->submit();
    // With mismatched amounts no save arrives, so waiting for one would run into the timeout.
    if (cashAmount == 118.0) {
        QTRY_COMPARE(held.arrivals.load(), 1);
        // The sale is not answered yet: the table's bill stays.
        QCOMPARE(m_backend->requests("DELETE", kBillPath).size(), 0u);
    }
    held.release();
    settle(*page);
    QCOMPARE(page->saved(), deleted);
    // Delete and signal come after the save and may still be running when submitting() is already
    // false, hence the retrying comparison.
    if (deleted) {
        QTRY_COMPARE(billDeleted.count(), 1);
        QCOMPARE(billDeleted.front().front().toBool(), true);
        QCOMPARE(m_backend->requests("DELETE", kBillPath).size(), 1u);
        // The bill's id is one segment of the path, so its space and colons must be
        // percent-encoded. The decoded path alone wouldn't show that.
        QCOMPARE(m_backend->requests("DELETE", kBillPath).front().target,
                 std::string("/api/v1/billingOrder/2024-03-05%2014%3A07%3A09.123"));
    } else {
        QCOMPARE(m_backend->requests("DELETE", kBillPath).size(), 0u);
    }
}

// A failed delete doesn't undo the sale: the page stays saved, the signal carries false, and the
// message tells the cashier that the bill is left over.
void TestCheckoutPage::failedBillDeleteIsShown()
{
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    m_backend->onJson("DELETE", "/api/v1/billingOrder/*", 500, {{"message", "storage failed"}});
    auto order = teaOrder();
    order->kotId = QStringLiteral("2024-03-05 14:07:09.123");
    const auto page = open(OrderType::sale, order);
    QSignalSpy billDeleted(page.get(), &CheckoutPage::pendingBillDeleted);
    page->setMode(0, "UPI");
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(page->saved());
    QTRY_COMPARE(billDeleted.count(), 1);
    QCOMPARE(billDeleted.front().front().toBool(), false);
    QVERIFY(m_app->snackMessages(GlobalServices::SnackKind::Error)
                .contains("The sale is saved, but its pending bill could not be closed. "
                          "Delete it from the pending bills."));
}

// Taps submit in each phase of one order: while the counts are read, while the save is held, and
// after it is stored. One count read and one save must be all that reaches the backend.
void TestCheckoutPage::doubleTapSavesOnce()
{
    scriptCounts();
    HeldAnswer held;
    m_backend->onHandler("POST", "/api/v1/salesOrder/new", [&held](const auto &) {
        held.waitIfFirst();
        return Reply::json(201, Json::object());
    });
    const auto page = open(OrderType::sale, teaOrder());
    page->setMode(0, "Cash");
    page->submit();
    // The flag is up as soon as submit() returns, before the event loop runs again. This is what
    // keeps out the tap on the next line.
    QVERIFY(page->submitting());
    page->submit(); // while the counts are read
    QTRY_COMPARE(held.arrivals.load(), 1);
    page->submit(); // while the save is under way
    // This coroutine must finish although the save is still held, because release() comes after
    // it. A guard that waited for the running save instead of returning would block the test here.
    QCoro::waitFor(page->_onTapSubmit());
    held.release();
    settle(*page);
    QVERIFY(page->saved());
    page->submit(); // the order is stored
    settle(*page);
    QCOMPARE(m_backend->requests("POST", "/api/v1/salesOrder/new").size(), 1u);
    QCOMPARE(m_backend->requests("GET", "/api/v1/salesNum").size(), 1u);
}

void TestCheckoutPage::retryAfterALostAnswerKeepsTheKey()
{
    scriptCounts();
    // The first answer does not reach the cashier as a success; the second try is the same order.
    m_backend->queueJson("POST", "/api/v1/salesOrder/new", 504, {{"message", "Gateway time-out"}});
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201,
                      {{"salesOrder", {{"invoiceNum", "42"}}}});
    const auto page = open(OrderType::sale, teaOrder());
    page->setMode(0, "Cash");
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(!page->saved());
    QVERIFY(page->showSave());
    // The count has moved on as if the first try had been stored, so a fresh number would be 43.
    // The idempotency key must stay the same all the same, since it lets the backend recognise the
    // order whatever number comes with it.
    scriptCounts(42);
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(page->saved());
    const auto saves = m_backend->requests("POST", "/api/v1/salesOrder/new");
    QCOMPARE(saves.size(), 2u);
    QVERIFY(!saves[0].header("idempotency-key").empty());
    QCOMPARE(saves[1].header("idempotency-key"), saves[0].header("idempotency-key"));
}

void TestCheckoutPage::savedOrderIsNeverOfferedAgain()
{
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201, Json::object());
    const auto page = open(OrderType::sale, teaOrder());
    int modals = 0;
    connect(page.get(), &CheckoutPage::shareModalRequested, this, [&modals] { ++modals; });
    // Set after opening, so the account is already loaded and a later read would fail. The share
    // modal must still appear, with the account the page already has.
    m_backend->onJson("GET", "/api/v1/me", 500, {{"message", "down"}});
    page->setMode(0, "Cash");
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(page->saved());
    QVERIFY(!page->showSave());
    QCOMPARE(modals, 1); // with the account loaded at opening
    QVERIFY(page->shareAfterSubmit());
    QCOMPARE(page->shareConfirmation(), QStringLiteral("Order created successfully"));
    QCOMPARE(page->shareTitle(), QString());
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(m_backend->requests("POST", "/api/v1/salesOrder/new").size(), 1u);
}

// Saves, prints and reads the PDF back. From a count of 41 the page proposes 42, but the answer
// names 57, and the printed invoice has to show the stored number.
void TestCheckoutPage::printsTheStoredNumber()
{
    QTemporaryDir dir;
    auto opener = std::make_shared<RecordingFileOpener>();
    locator().registerInstance(std::make_shared<tavlo::documents::DocumentOutput>(
        tavlo::documents::DocumentOutput{dir.path(), opener}));
    // With a preferred size set, printing goes ahead without the size dialog.
    locator().get<Preferences>().setDefaultBill("A4");
    scriptCounts(41);
    // Another terminal took 42 meanwhile: the backend stored the sale as 57.
    m_backend->onJson("POST", "/api/v1/salesOrder/new", 201,
                      {{"salesOrder", {{"invoiceNum", "57"}}}});
    const auto page = open(OrderType::sale, teaOrder());
    page->setMode(0, "Cash");
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(page->saved());
    QCoro::waitFor(page->printTask());
    QTRY_COMPARE(opener->opened.size(), 1);
    const QString text = pdfreadback::text(opener->opened.front());
    QVERIFY2(text.contains("Invoice No: 57"), qPrintable(text));
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
    // The registered output holds the path of the temporary folder, which is removed at the end of
    // this function, so the entry must not outlive it.
    locator().unregister<tavlo::documents::DocumentOutput>();
}

// The widths are millimetres turned into points at 72 per 25.4 mm: 57 mm gives 162, 80 mm gives
// 227, 210 mm gives 595. A choice of "58mm" is expected as 162 too, so it is printed on the 57 mm
// width. The home column depends on the way as well as the size: a roll chosen in the dialog leads
// home, a roll from the preference leaves the modal open.
void TestCheckoutPage::printBySize_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("preference");   // "" for none
    QTest::addColumn<QString>("dialogChoice"); // "" when no size dialog opens
    QTest::addColumn<int>("width");            // page width in points of the document made
    QTest::addColumn<bool>("home");            // back on the home screen afterwards

    QTest::newRow("no preference, 58mm chosen") << int(OrderType::sale) << ""
                                                << "58mm" << 162 << true;
    QTest::newRow("no preference, A4 chosen") << int(OrderType::sale) << ""
                                              << "A4" << 595 << true;
    QTest::newRow("80mm: the modal stays") << int(OrderType::sale) << "80mm"
                                           << "" << 227 << false;
    QTest::newRow("57mm: the modal stays") << int(OrderType::purchase) << "57mm"
                                           << "" << 162 << false;
    QTest::newRow("A4 goes home once made") << int(OrderType::sale) << "A4"
                                            << "" << 595 << true;
    QTest::newRow("an estimate is always A4") << int(OrderType::estimate) << "80mm"
                                              << "" << 595 << true;
}

// Without a preference printTask() ends after asking for a size, and the document is made by
// chooseSizeTask(). With one, printTask() makes it by itself. Either way one file is opened, and
// its page width tells which layout was used.
void TestCheckoutPage::printBySize()
{
    QFETCH(int, type);
    QFETCH(QString, preference);
    QFETCH(QString, dialogChoice);
    QFETCH(int, width);
    QFETCH(bool, home);
    QTemporaryDir dir;
    auto opener = std::make_shared<RecordingFileOpener>();
    locator().registerInstance(std::make_shared<tavlo::documents::DocumentOutput>(
        tavlo::documents::DocumentOutput{dir.path(), opener}));
    if (!preference.isEmpty())
        locator().get<Preferences>().setDefaultBill(preference);
    scriptCounts();
    for (const char *path :
         {"/api/v1/salesOrder/new", "/api/v1/purchaseOrder/new", "/api/v1/estimate/new"})
        m_backend->onJson("POST", path, 201, Json::object());
    const auto page = open(OrderType(type), teaOrder());
    int sizeDialogs = 0;
    connect(page.get(), &CheckoutPage::sizeDialogRequested, this,
            [&sizeDialogs] { ++sizeDialogs; });
    page->setMode(0, "Cash");
    QCoro::waitFor(page->_onTapSubmit());
    QVERIFY(page->saved());
    // Puts a checkout route on top so that the two outcomes can be told apart. Going home must
    // clear it from the stack, not just add another home route.
    m_app->navigator().pushNamed(Routes::checkout); // the screen the modal sits on
    QCoro::waitFor(page->printTask());
    QCOMPARE(sizeDialogs, dialogChoice.isEmpty() ? 0 : 1);
    if (!dialogChoice.isEmpty())
        QCoro::waitFor(page->chooseSizeTask(dialogChoice));
    QCOMPARE(opener->opened.size(), 1);
    const auto sizes = pdfreadback::pageSizes(opener->opened.front());
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(qRound(sizes.front().width()), width);
    if (home)
        QTRY_COMPARE(m_app->navigator().routeNames(), QStringList{Routes::home});
    else
        QCOMPARE(m_app->navigator().currentRoute(), Routes::checkout);
    locator().unregister<tavlo::documents::DocumentOutput>();
}

// Pins the whole shared text byte by byte, including its tabs and spaces, since the layout is made
// of them.
void TestCheckoutPage::whatsAppMessage()
{
    using namespace tavlo::documents;
    InvoiceMessage message;
    message.account = *User::fromMap(kUser["user"]);
    // An ampersand or a hash left as it is would end the text parameter early, so the name proves
    // that both are encoded.
    message.account.businessName = QStringLiteral("Sharma & Sons #1");
    message.payments = {Json{{"mode", "Cash"}, {"amount", 60}},
                        Json{{"mode", "UPI"}, {"amount", 40.0}}};
    message.subTotal = QStringLiteral("100.00");
    message.gstTotal = QStringLiteral("18.00");
    message.discount = QStringLiteral("0.00");
    message.grandTotal = QStringLiteral("118.00");
    // The order is a temporary, but the copied list shares ownership of its lines, so they stay
    // valid in the message.
    message.lines = orderOf({{"Paneer Tikka Masala", 2, 50}, {"Chai", 1, 18}})->orderItems;
    message.today = QDate(2024, 3, 5);
    const QUrl link = invoiceMessageLink(QUrl("https://wa.me/"), "9876543210", message);
    const QString eq = QStringLiteral("%3D").repeated(24);
    const QString dashes = QStringLiteral("%0A") + QStringLiteral("-").repeated(36);
    // The item column holds four characters: "Paneer Tikka Masala" prints "Pane" with the numbers
    // and "er Tikka Masala" on the next line, while "Chai" fits and has no second line. Quantities
    // and prices are written with one decimal, 2 x 50 as 100.0. The grand total 118.00 becomes
    // 118.0, whereas sub total, GST and discount keep their two decimals. The phone number gets 91
    // in front.
    const QString expected =
        "https://wa.me/919876543210?text=%0A" + eq + "%0A" + QStringLiteral("%20").repeated(23) +
        "INVOICE%0A" + eq + "%0ADate%3A%2005%20March%202024" +
        "%0ACustomer%20Name%3A%20Sharma%20%26%20Sons%20%231" +
        "%0AEmail%3A%20chai%40example.com%0AMobile%20Number%3A%209876543210" + dashes +
        "%0A%20%20%20%20%20ITEM%20%20%20%20%20QTY%20%20%20%20%20PRICE%20%20%20%20%20TOTAL" +
        dashes + "%0A%09%09%09Pane%09%09%20%09%09%092.0%09%09%09%09%09%0950.0" +
        "%09%09%09%09%09%09%09100.0%0A%09%09%09er%20Tikka%20Masala" +
        "%0A%09%09%09Chai%09%09%20%09%09%091.0%09%09%09%09%09%0918.0%09%09%09%09%09%09%0918.0" +
        dashes + "%0ASubtotal%3A%20%E2%82%B9%20100.00%0AGST%20Charges%3A%20%E2%82%B9%2018.00" +
        "%0ADiscount%3A%20%E2%82%B9%200.00%0AGrand%20Total%3A%20%E2%82%B9%20118.0" + dashes +
        "%0A" + QStringLiteral("%20").repeated(14) + "PAYMENT%20DETAILS" + dashes +
        "%0APayment%20Method%3A%20Cash%20%3A%2060.0%2C%20UPI%20%3A%2040.0" + dashes +
        "%0AThank%20you%20for%20your%20business%21%0A";
    QCOMPARE(link.toString(QUrl::FullyEncoded), expected);
    const QString decoded = QUrlQuery(link).queryItemValue("text", QUrl::FullyDecoded);
    QVERIFY(decoded.contains("Customer Name: Sharma & Sons #1\n"));
    QVERIFY(decoded.contains("Grand Total: \u20B9 118.0\n"));

    // The grand total is the order's, not the discount taken off a second time.
    message.discount = QStringLiteral("20.00");
    QVERIFY(invoiceMessageText(message).contains("Grand%20Total%3A%20%E2%82%B9%20118.0%0A"));
}

// A number needs exactly ten digits once the spaces around it are removed. The last row has ten
// characters but nine digits, so counting characters wouldn't be enough. Both ways of confirming
// refuse a wrong number.
void TestCheckoutPage::whatsAppNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("phone"); // "" when nothing opens
    QTest::newRow("Enter, ten digits") << " 9876543210 " << false << "919876543210";
    QTest::newRow("Yes, ten digits") << "9876543210" << true << "919876543210";
    QTest::newRow("Enter, nine digits") << "987654321" << false << "";
    QTest::newRow("Yes, nine digits") << "987654321" << true << "";
    QTest::newRow("Yes, a sign") << "+987654321" << true << "";
}

// Shares an order that hasn't been saved, through the Enter or the Yes path. A refused number
// opens nothing and sets the error text; an accepted one opens a link whose path is the number
// with 91 in front.
void TestCheckoutPage::whatsAppNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(QString, phone);
    const auto page = open(OrderType::sale, teaOrder());
    page->setMode(0, "UPI");
    QCoro::waitFor(page->shareTask());
    QCOMPARE(page->shareTitle(), QStringLiteral("Share Invoice"));
    page->whatsApp();
    if (yes)
        page->numberConfirmed(typed);
    else
        page->numberSubmitted(typed);
    const auto &launched = m_app->urlLauncher().launched;
    if (phone.isEmpty()) {
        QVERIFY(launched.isEmpty());
        QCOMPARE(page->numberError(), QStringLiteral("Enter a 10-digit number"));
        return;
    }
    QCOMPARE(launched.size(), 1);
    QCOMPARE(launched.front().path(), "/" + phone);
    const QString text = QUrlQuery(launched.front()).queryItemValue("text", QUrl::FullyDecoded);
    QVERIFY(text.contains("Customer Name: Chai & Co\n"));
    // "Yes" takes the payment rows first.
    QCOMPARE(text.contains("Payment Method: UPI : 118.0\n"), yes);
}

// Closing the share modal after a save reports it once and leaves home as the only route. An
// estimate is used, which needs no payment mode before submitting.
void TestCheckoutPage::closingAfterSaveGoesHome()
{
    scriptCounts();
    m_backend->onJson("POST", "/api/v1/estimate/new", 201, Json::object());
    const auto page = open(OrderType::estimate, teaOrder());
    int closed = 0;
    connect(page.get(), &CheckoutPage::shareModalDone, this, [&closed] { ++closed; });
    QCoro::waitFor(page->_onTapSubmit());
    QCOMPARE(page->shareConfirmation(), QStringLiteral("Estimate created successfully"));
    QCoro::waitFor(page->closeShareModalTask());
    QCOMPARE(closed, 1);
    QCOMPARE(m_app->navigator().routeNames(), QStringList{Routes::home});
}

// The generated include below supplies the meta-object code for a Q_OBJECT class defined in a
// source file. It has to come after the class, and its name has to match this file's.
QTEST_MAIN(TestCheckoutPage)
#include "tst_checkoutpage.moc"
