/*
 * Drives PartyCreditPage against a scripted backend and checks what the screen shows and which
 * requests it sends. A test scripts the answers with script(), opens the page with openLedger()
 * and waits for the load before it acts. Operations are coroutine tasks run to their end with
 * QCoro::waitFor, and their outcome is read from page properties, signal spies, recorded requests
 * and snack messages. Kind index 0 is a customer on the sales paths, 1 a supplier on the purchase
 * paths. Backend and app are rebuilt around each test and row, so counts and messages start from
 * nothing.
 */
#include "app/appconfig.h"
#include "app/navigator.h"
#include "core/delays.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "models/ledger.h"
#include "models/partyargs.h"
#include "net/apiv1service.h"
#include "pages/partycreditpage.h"
#include "pages/pinvalidation.h"
#include "pinprompt.h"
#include "testapp.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

/** The credit ledger screen, driven through its page object against the fake backend. */
class TestPartyCredit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and for data-driven
    // tests around each single row.
    void init();
    void cleanup();

    void entriesNewestLowestWithBubbles();
    void balanceLine_data();
    void balanceLine();
    void failedLoadOffersRetry();
    void receivedForASupplier();
    void amountChecks_data();
    void amountChecks();
    void failedPostKeepsTheAmount();
    void saleEntriesCannotChange();
    void editAndDeleteAnEntry();
    void deleteNeedsThePin();
    void reminder_data();
    void reminder();

private:
    void script(const char *side, double balance, Json entries);
    std::unique_ptr<PartyCreditPage> openLedger(int kindIndex, const QString &phone = "9876543210");

    // Declared before m_app because the app is built on a reference to it: members are destroyed
    // in reverse order, so the app goes first here too.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    // The delay found by init(), kept so that cleanup() can put it back.
    std::chrono::milliseconds m_reminderDelay{};
};

namespace {

/** An entry as the server sends it: a whole amount stays a JSON integer. */
Json entry(const std::string &id, const std::string &createdAt, const std::string &mode,
           const Json &amount, bool withLines = false)
{
    // The orderItems key is sent even without lines, as an empty array. One line in it makes the
    // entry a sale or purchase order, which the page refuses to change.
    Json lines = Json::array();
    if (withLines)
        lines.push_back({{"price", 118}, {"quantity", 3}});
    // The amount stands both in the single payment mode and in total. It is passed as Json, not
    // double, so 200 is sent as 200 and not as 200.0.
    return {{"_id", id},
            {"orderItems", lines},
            {"modeOfPayment", Json::array({{{"mode", mode}, {"amount", amount}}})},
            {"total", amount},
            {"createdAt", createdAt}};
}

// The ampersand in the business name is there for reminder(), where it must reach the link
// percent-encoded as %26.
const Json kUser = Json::parse(R"({"user": {"_id": "u1", "email": "chai@example.com",
    "businessName": "Chai & Co", "createdAt": "2024-03-05T08:37:09.123Z",
    "updatedAt": "2024-03-05T08:37:09.123Z"}})");

} // namespace

void TestPartyCredit::init()
{
    // The delay is a static shared by the whole process, so its value is saved before it is
    // replaced by 20 ms, which keeps reminder() short.
    m_reminderDelay = Delays::paymentReminder;
    Delays::paymentReminder = std::chrono::milliseconds(20);
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    m_backend->onJson("GET", "/api/v1/me", 200, kUser);
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "t"}});
    // The default for these tests is that no PIN is set; editAndDeleteAnEntry() relies on it, as
    // nothing there answers a prompt.
    m_backend->on("GET", "/api/v1/pinstatus", Reply::text(200, "false", "application/json"));
}

void TestPartyCredit::cleanup()
{
    // The app goes before the backend it refers to. The pages are locals of the test functions, so
    // they are already gone by now.
    m_app.reset();
    m_backend.reset();
    Delays::paymentReminder = m_reminderDelay;
}

// Sets the two answers that a load needs: the entries and the party with its balance. They stand
// until replaced, so reloads after a change get the same data again.
void TestPartyCredit::script(const char *side, double balance, Json entries)
{
    // Anything other than "purchase" is taken as the sales side.
    const bool supplier = std::string(side) == "purchase";
    m_backend->onJson(
        "GET", std::string("/api/v1/") + (supplier ? "purchase" : "sales") + "/credit-history/p1",
        200, {{"success", true}, {"data", entries}});
    // The party path says sale where the history path says sales; on the purchase side both use
    // the same word. No phone number is sent, as the page gets it through its arguments.
    m_backend->onJson(
        "GET", std::string("/api/v1/party/") + (supplier ? "purchase" : "sale") + "/credit/p1", 200,
        {{"data",
          {{"_id", "p1"},
           {"name", "Ravi"},
           {"createdAt", "2024-02-01T08:00:00.000Z"},
           {"balance", balance}}}});
}

// Gives the page its arguments before open(), which starts the load. It returns while the load is
// still running, so callers have to wait before they read loaded values.
std::unique_ptr<PartyCreditPage> TestPartyCredit::openLedger(int kindIndex, const QString &phone)
{
    auto page = std::make_unique<PartyCreditPage>();
    page->setArguments(QVariant::fromValue(ScreenArguments{"p1", "Ravi", phone, kindIndex}));
    page->open();
    return page;
}

void TestPartyCredit::entriesNewestLowestWithBubbles()
{
    // The answer lists the older entry first, so the test proves the reordering. The second entry
    // is a sale of 500 paid with 300 in cash and 200 on credit, and its total is a text instead of
    // a number.
    script("sales", 200,
           Json::array({entry("a", "2024-03-05T10:00:00Z", "Settle", 500),
                        {{"_id", "s1"},
                         {"orderItems", Json::array({{{"price", 118}, {"quantity", 3}}})},
                         {"modeOfPayment", Json::parse(R"([{"mode": "Cash", "amount": 300},
                                                           {"mode": "Credit", "amount": 200}])")},
                         {"total", "500.00"},
                         {"createdAt", "2024-03-05T10:01:00Z"}}}));
    auto page = openLedger(0);
    // Attached before the answer arrives, so the tester also checks the signals the model sends
    // while it is filled.
    QAbstractItemModelTester tester(page->entries());
    // Read before the event loop has run again, so the answers cannot have been handled yet.
    QCOMPARE(page->status(), PartyCreditPage::Status::Loading);
    QVERIFY(!page->balanceShown());
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    const LedgerEntriesModel &entries = *page->entries();
    QCOMPARE(entries.count(), 2);
    // Row 0 is the newest (drawn lowest): the sale a minute after the payment.
    QCOMPARE(entries.index(0).data(LedgerEntriesModel::EntryIdRole).toString(),
             QStringLiteral("s1"));
    // Only the credit part of the split sale counts: 200, not the total of 500 or the 300 paid in
    // cash.
    QCOMPARE(entries.index(0).data(LedgerEntriesModel::AmountTextRole).toString(),
             QStringLiteral(" ₹ 200"));
    // The sale is money given, not received, and it is not pure as it has order lines. The payment
    // in row 1, a Settle without lines, is the reverse on both counts.
    QVERIFY(!entries.index(0).data(LedgerEntriesModel::ReceivedRole).toBool());
    QVERIFY(!entries.index(0).data(LedgerEntriesModel::PureRole).toBool());
    QCOMPARE(entries.index(1).data(LedgerEntriesModel::AmountTextRole).toString(),
             QStringLiteral(" ₹ 500"));
    QVERIFY(entries.index(1).data(LedgerEntriesModel::ReceivedRole).toBool());
    QVERIFY(entries.index(1).data(LedgerEntriesModel::PureRole).toBool());
    // The expected label comes from the same function the ledger offers, so the machine's time
    // zone does not matter.
    QCOMPARE(entries.index(1).data(LedgerEntriesModel::DateLabelRole).toString(),
             ledger::dateLabel(*tavlo::DateTime::parse(QStringLiteral("2024-03-05T10:00:00Z"))));
}

// The sign of the balance picks the label: below zero is an advance, zero and above is due.
// Amounts have two decimals and no minus sign, and only the due form carries the rupee sign, so
// -0.5 gives "0.50" and 350.9 gives "₹ 350.90".
void TestPartyCredit::balanceLine_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("advance");
    QTest::newRow("nothing due") << 0.0 << "Balance Due" << QStringLiteral("₹ 0.00") << false;
    QTest::newRow("fifty paise ahead") << -0.5 << "Balance Advance"
                                       << "0.50" << true;
    QTest::newRow("twelve ninety ahead") << -12.9 << "Balance Advance"
                                         << "12.90" << true;
    QTest::newRow("owing with paise")
        << 350.9 << "Balance Due" << QStringLiteral("₹ 350.90") << false;
}

void TestPartyCredit::balanceLine()
{
    QFETCH(double, balance);
    QFETCH(QString, label);
    QFETCH(QString, amount);
    QFETCH(bool, advance);
    script("sales", balance, Json::array());
    auto page = openLedger(0);
    QTRY_VERIFY(page->balanceShown());
    QCOMPARE(page->balanceLabel(), label);
    QCOMPARE(page->balanceAmount(), amount);
    QCOMPARE(page->balanceAdvance(), advance);
}

void TestPartyCredit::failedLoadOffersRetry()
{
    script("sales", 75, Json::array());
    // The queued 500 is used once, by the first load; retry() then meets the standing answer set
    // by script(). Only the party request fails, yet the page as a whole must count as failed.
    m_backend->queueJson("GET", "/api/v1/party/sale/credit/p1", 500, Json::object());
    auto page = openLedger(0);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Failed);
    QVERIFY(!page->balanceShown()); // no false "Balance Due ₹ 0.00"
    QVERIFY(!page->canRemind());
    page->retry();
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QCOMPARE(page->balanceAmount(), QStringLiteral("₹ 75.00"));
}

void TestPartyCredit::receivedForASupplier()
{
    script("purchase", -500, Json::array());
    m_backend->onJson("POST", "/api/v1/purchase/credit-history/p1", 201, {{"success", true}});
    auto page = openLedger(1);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QSignalSpy opened(page.get(), &PartyCreditPage::addSheetRequested);
    QSignalSpy done(page.get(), &PartyCreditPage::addSheetDone);
    page->openReceived();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(page->sheetMode(), QStringLiteral("Settle"));
    page->setAmountText(QStringLiteral("250"));
    // The first load already fetched the history, so the record is emptied here; the single GET
    // counted further down can then only be the reload.
    m_backend->clearRequests();
    QVERIFY(QCoro::waitFor(page->confirmAddTask()));

    const auto posts = m_backend->requests("POST", "/api/v1/purchase/credit-history/p1");
    QCOMPARE(posts.size(), size_t(1));
    Json body = posts[0].json();
    // The time is taken when the entry is confirmed and cannot be compared as fixed text. It is
    // checked to be a readable local time without Z, then removed so that the rest can be compared
    // exactly.
    QVERIFY(tavlo::DateTime::parse(QString::fromStdString(body["createdAt"].get<std::string>())));
    QVERIFY(body["createdAt"].get<std::string>().find('Z') == std::string::npos);
    body.erase("createdAt");
    // The typed "250" is sent as the number 250.0 under both keys, and the fields the page does
    // not set go out as null.
    QCOMPARE(body.dump(), std::string(R"({"name":null,"phoneNumber":null,"_id":"p1","type":null,)"
                                      R"("modeOfPayment":"Settle","amount":250.0,"total":250.0,)"
                                      R"("address":null,"balance":null,"__v":null})"));
    // Stored: the ledger is loaded again, the sheet closes empty and the outcome is said.
    QCOMPARE(m_backend->requests("GET", "/api/v1/purchase/credit-history/p1").size(), size_t(1));
    QCOMPARE(done.size(), 1);
    QCOMPARE(page->amountText(), QString());
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Success),
             QStringList{"Payment received saved"});
}

void TestPartyCredit::amountChecks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("negative") << "-500"
                              << "Enter an amount such as 250 or 99.50";
    // Zero is a well-formed amount, so it gets a message of its own, unlike the texts that are no
    // amount at all.
    QTest::newRow("zero") << "0"
                          << "Enter an amount above 0";
    // Words like this one and Infinity are accepted as numbers by some parsers, so the page has to
    // turn them down itself.
    QTest::newRow("NaN") << "NaN"
                         << "Enter an amount such as 250 or 99.50";
    QTest::newRow("Infinity") << "Infinity"
                              << "Enter an amount such as 250 or 99.50";
    QTest::newRow("three decimals") << "12.345"
                                    << "Use at most two decimals";
}

void TestPartyCredit::amountChecks()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    script("sales", 0, Json::array());
    auto page = openLedger(0);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QSignalSpy done(page.get(), &PartyCreditPage::addSheetDone);
    page->openGiven();
    page->setAmountText(typed);
    // A refused amount makes the task end with false, leaves the sheet open with the typed text
    // and sends nothing.
    QVERIFY(!QCoro::waitFor(page->confirmAddTask()));
    QCOMPARE(page->amountError(), error);
    QCOMPARE(page->amountText(), typed);
    QCOMPARE(done.size(), 0);
    QCOMPARE(m_backend->requests("POST", "/api/v1/sales/credit-history/p1").size(), size_t(0));
    // Typing again clears the message.
    page->setAmountText(QStringLiteral("25"));
    QCOMPARE(page->amountError(), QString());
}

void TestPartyCredit::failedPostKeepsTheAmount()
{
    script("sales", 0, Json::array());
    // This answer stands until the same path is scripted again further down, so the first confirm
    // fails and the second succeeds.
    m_backend->onJson("POST", "/api/v1/sales/credit-history/p1", 503, Json::object());
    auto page = openLedger(0);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QSignalSpy done(page.get(), &PartyCreditPage::addSheetDone);
    page->openGiven();
    page->setAmountText(QStringLiteral("99.50"));
    QVERIFY(!QCoro::waitFor(page->confirmAddTask()));
    // The amount stays in the field so that the user can confirm again without typing it anew.
    QCOMPARE(page->amountText(), QStringLiteral("99.50"));
    QCOMPARE(page->amountError(),
             QStringLiteral("Not saved. Check the connection and confirm again."));
    QCOMPARE(done.size(), 0);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"Error updating party"});
    QCOMPARE(page->status(), PartyCreditPage::Status::Ready); // the entries stay

    // The same amount goes once the server takes it.
    m_backend->onJson("POST", "/api/v1/sales/credit-history/p1", 201, {{"success", true}});
    QVERIFY(QCoro::waitFor(page->confirmAddTask()));
    // The POST is followed by the reload, so the last request is a GET.
    QCOMPARE(m_backend->lastRequest().method, std::string("GET"));
    // The failed attempt was recorded too, so back() is needed to look at the second POST.
    QVERIFY(
        m_backend->requests("POST", "/api/v1/sales/credit-history/p1").back().json()["amount"] ==
        99.5);
    QCOMPARE(done.size(), 1);
}

void TestPartyCredit::saleEntriesCannotChange()
{
    // The mode is Credit, as for an entry that may change; the order line alone makes this one a
    // sale.
    script("sales", 0, Json::array({entry("s1", "2024-03-05T10:00:00Z", "Credit", 200, true)}));
    auto page = openLedger(0);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QSignalSpy menu(page.get(), &PartyCreditPage::entryMenuRequested);
    page->longPressEntry(0);
    QCOMPARE(menu.size(), 0);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Info),
             QStringList{"You cannot edit sale order"});
    // Nor through the menu's operations.
    QCoro::waitFor(page->deleteEntryTask(0));
    // Calling the operation directly skips the long press, so the task has to make the same check
    // before it sends a request.
    QCOMPARE(m_backend->requests("DELETE", "/api/v1/salesOrder/s1").size(), size_t(0));
}

void TestPartyCredit::editAndDeleteAnEntry()
{
    script("purchase", 0, Json::array({entry("e1", "2024-03-05T10:00:00Z", "Credit", 200)}));
    m_backend->onJson("PUT", "/api/v1/upd/purchaseOrder/e1", 200, {{"success", true}});
    m_backend->onJson("DELETE", "/api/v1/purchaseOrder/e1", 200, {{"success", true}});
    auto page = openLedger(1);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QSignalSpy menu(page.get(), &PartyCreditPage::entryMenuRequested);
    QSignalSpy menuDone(page.get(), &PartyCreditPage::entryMenuDone);
    QSignalSpy sheet(page.get(), &PartyCreditPage::editSheetRequested);
    QSignalSpy sheetDone(page.get(), &PartyCreditPage::editSheetDone);
    page->longPressEntry(0);
    QCOMPARE(menu.size(), 1);

    // The edit closes the menu, asks for the sheet and fills in the current amount; the change
    // itself is sent by confirmEditTask().
    QCoro::waitFor(page->editEntryTask(0));
    QCOMPARE(menuDone.size(), 1);
    QCOMPARE(sheet.size(), 1);
    QCOMPARE(page->editAmountText(), QStringLiteral("200"));
    page->setEditAmountText(QStringLiteral("0"));
    // The edit sheet refuses zero as the add sheet does and stays open, which is why sheetDone
    // counts one signal after both confirms.
    QVERIFY(!QCoro::waitFor(page->confirmEditTask()));
    QCOMPARE(page->editAmountError(), QStringLiteral("Enter an amount above 0"));
    page->setEditAmountText(QStringLiteral("150.25"));
    QVERIFY(QCoro::waitFor(page->confirmEditTask()));
    // The change is followed by a reload, whose last request fetches the party, so the balance is
    // renewed along with the entries.
    QCOMPARE(m_backend->lastRequest().path, std::string("/api/v1/party/purchase/credit/p1"));
    // Only the new total is sent, not the whole entry.
    QCOMPARE(m_backend->requests("PUT", "/api/v1/upd/purchaseOrder/e1").back().body,
             std::string(R"({"total":150.25})"));
    QCOMPARE(sheetDone.size(), 1);

    // Row 0 is still e1, since the reload got the unchanged list from script().
    QCoro::waitFor(page->deleteEntryTask(0));
    QCOMPARE(m_backend->requests("DELETE", "/api/v1/purchaseOrder/e1").size(), size_t(1));
    // The spies count from the start of the test: one signal for the edit and one for the delete.
    QCOMPARE(menuDone.size(), 2);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Success),
             (QStringList{"Entry updated", "Entry deleted"}));
}

void TestPartyCredit::deleteNeedsThePin()
{
    script("sales", 0, Json::array({entry("e1", "2024-03-05T10:00:00Z", "Settle", 200)}));
    // Set up before the delete is awaited: waitFor() holds this function until the task ends, so
    // nothing after it could answer the prompt.
    answerPinPrompts(*m_backend, m_app->navigator(), this, true, QStringLiteral("wrong"));
    auto page = openLedger(0);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    QSignalSpy menuDone(page.get(), &PartyCreditPage::entryMenuDone);
    QSignalSpy sheet(page.get(), &PartyCreditPage::editSheetRequested);

    QCoro::waitFor(page->deleteEntryTask(0));
    // The menu closes even though the PIN was wrong; only the request is held back.
    QCOMPARE(menuDone.size(), 1);
    QVERIFY(m_app->snackMessages(GlobalServices::SnackKind::Error).contains("Incorrect pin"));
    QCOMPARE(m_backend->requests("DELETE", "/api/v1/salesOrder/e1").size(), size_t(0));

    QCoro::waitFor(page->editEntryTask(0));
    QCOMPARE(sheet.size(), 0); // not confirmed: nothing happens
}

// The offered column is whether the page shows the reminder, link is what opens. They are separate
// because a reminder can be offered and still fail on the phone number.
void TestPartyCredit::reminder_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("link"); // "": nothing opens

    // The ten digits get the prefix +91 and 75.5 is written as 75.50. The text is fully
    // percent-encoded: %2C is a comma, %26 the ampersand, %0A a line break and %2A an asterisk.
    QTest::newRow("a customer owing 75.50")
        << 0 << 75.5 << "9876543210" << true
        << "https://wa.me/+919876543210?text=Dear%20customer%2C%20your%20credit%20balance%20with%20"
           "Chai%20%26%20Co%20is%20rupees%2075.50.%20Please%20pay%20the%20amount%20as%20soon%20as%"
           "20"
           "possible.%20Thank%20you%20for%20your%20business.%0A%0A%2APowered%20by%20TavloPOS%2A";
    QTest::newRow("a customer in advance") << 0 << -75.5 << "9876543210" << false << "";
    QTest::newRow("nothing due") << 0 << 0.0 << "9876543210" << false << "";
    QTest::newRow("a supplier") << 1 << 75.5 << "9876543210" << false << "";
    // The text is exactly ten characters long with its slash, so a check of the length alone would
    // let it through.
    QTest::newRow("not a ten-digit number") << 0 << 75.5 << "98765/4321" << true << "";
}

void TestPartyCredit::reminder()
{
    QFETCH(int, kindIndex);
    QFETCH(double, balance);
    QFETCH(QString, phone);
    QFETCH(bool, offered);
    QFETCH(QString, link);
    script(kindIndex == 1 ? "purchase" : "sales", balance, Json::array());
    auto page = openLedger(kindIndex, phone);
    QTRY_COMPARE(page->status(), PartyCreditPage::Status::Ready);
    // The message contains the business name from the user's answer, so the user must have been
    // requested before the reminder is sent.
    QTRY_COMPARE(m_backend->requests("GET", "/api/v1/me").size(), size_t(1));
    QCOMPARE(page->canRemind(), offered);

    // The task is started but not yet awaited. It runs up to its first wait, so the pending flag
    // can be seen; where no reminder is offered the flag must stay off.
    auto sending = page->sendReminderTask();
    QCOMPARE(page->reminderPending(), offered);
    // Awaiting the task runs the event loop through the shortened delay, after which the link is
    // opened or the error shown.
    QCoro::waitFor(std::move(sending));
    QVERIFY(!page->reminderPending());
    const QList<QUrl> launched = m_app->urlLauncher().launched;
    if (link.isEmpty()) {
        QCOMPARE(launched.size(), 0);
        if (offered)
            QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
                     QStringList{"The party's phone number is not a 10-digit number"});
        return;
    }
    QCOMPARE(launched.size(), 1);
    // The encoded form is compared because a decoded URL would hide whether characters such as the
    // ampersand were escaped.
    QCOMPARE(QString::fromLatin1(launched[0].toEncoded()), link);
}

// This test uses the macro that also sets up a GUI application when the GUI module is linked.
QTEST_MAIN(TestPartyCredit)
#include "tst_partycredit.moc"
