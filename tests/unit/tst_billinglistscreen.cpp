/*
 * Drives the pending-bills screen and the KOT history sheet through their own methods against a
 * fake HTTP backend. Usually a test sets up the backend's answers, opens the page and waits for
 * Ready, then acts and checks the page's state, the requests the backend recorded and the text of
 * the PDF written. Answers are replaced in mid-test to play a change on the server, so a later
 * load sees new data. KotLog ties printing together: a ticket is made from the log it serves, and
 * the print marker sent back decides what the next ticket holds.
 */
#include "core/locator.h"
#include "documentfixtures.h"
#include "documents/documentoutput.h"
#include "fakebackend.h"
#include "heldanswer.h"
#include "models/routeargs.h"
#include "pages/billinglistscreen.h"
#include "pages/kothistorysheet.h"
#include "pdfreadback.h"
#include "pinprompt.h"
#include "platform/preferences.h"
#include "testapp.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <mutex>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using tavlo::documents::DocumentOutput;
using tavlo::documents::kKotFileName;

/**
 * The pending-bills screen against the fake backend: the grid, refreshing,
 * deleting behind the PIN, the KOT print dialog (sizes, the table number sent
 * from a fresh copy of the bill, the print marker after the ticket), printing
 * an earlier ticket again, and where its taps lead.
 */
class TestBillingListScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gridShowsBillsWithAndWithoutTables();
    void noBills();
    void refreshSaysSoOnlyOnceTheListArrived();
    void failedLoadOffersRetry();
    void deleteBehindPin_data();
    void deleteBehindPin();
    void tableNumberSentFromFreshCopy_data();
    void tableNumberSentFromFreshCopy();
    void firstSizeIsStoredAndNextDialogShowsOnlyTheField();
    void markerOnlyAfterTicketWritten();
    void secondPrintShowsOnlyWhatWasAdded();
    void ticketIsMadeWhenTheAccountCannotBeLoaded();
    void printAgainMakesAnEarlierTicket();
    void tapsLeadToCheckoutSaleScreenAndHome();
};

namespace {

const QString kTableBill = QStringLiteral("2024-03-05 14:07:09.123");
const QString kCounterBill = QStringLiteral("2024-03-05 15:00:00.000");
// kTableBill percent-encoded as one path segment: the space becomes %20 and each colon %3A. Raw
// request targets are compared with this form, while requests are looked up by the decoded paths
// below.
const std::string kTableBillSegment = "2024-03-05%2014%3A07%3A09.123";
const std::string kKotPath = "/api/v1/kot/2024-03-05 14:07:09.123";
const std::string kListPath = "/api/v1/billingOrder/all";
/** The paths as the fake backend records them (decoded). */
const std::string kDeletePath = "/api/v1/billingOrder/2024-03-05 14:07:09.123";
// Updating uses billingorder with a small o, while list and delete use billingOrder. The
// difference is part of the requests being checked, so the two spellings must not be merged.
const std::string kUpdatePath = "/api/v1/billingorder/2024-03-05 14:07:09.123";

// Makes an order line from a product's JSON text. The line price is copied from sellingPrice so
// the two agree, and the discount is a string, as in "1.50", while the quantity stays a number.
Json line(const char *product, double quantity, const char *discount = "0")
{
    Json p = Json::parse(product);
    Json l = {{"price", p["sellingPrice"]}, {"quantity", quantity}, {"product", p}};
    l["discountAmt"] = discount;
    return l;
}

// The "_id" gets a prefix so that it differs from kotId: a request or lookup built from the wrong
// one would not match the paths and keys the tests use. A table number of "-1" stands for a bill
// without a table.
Json bill(const QString &kotId, const char *tableNo, Json lines)
{
    return Json{{"id", nullptr},
                {"kotId", kotId.toStdString()},
                {"_id", "b-" + kotId.toStdString()},
                {"orderItems", std::move(lines)},
                {"tableNo", tableNo}};
}

/** Two masala chai at table 4; a biscuit at the counter (no table) with 1.50 off. */
Json twoBills(const char *tableNo = "4")
{
    return Json{{"allBillingOrder",
                 {bill(kTableBill, tableNo, {line(documentfixtures::kChai, 2)}),
                  bill(kCounterBill, "-1", {line(documentfixtures::kBiscuit, 3, "1.50")})}}};
}

// One entry of the KOT log. A positive quantity is an order, a negative one takes items back, and
// the name "Printed" with quantity 0 is the marker that a ticket was made at that point.
Json logLine(const char *name, double quantity, const char *at = "2024-03-05 14:07:09.123")
{
    return Json{{"name", name}, {"quantity", quantity}, {"createdAt", at}};
}

/**
 * The KOT of the table bill as the backend keeps it: GET gives the log, PUT
 * appends. `fileAtMarker` records, for every print marker, whether the
 * ticket's file already existed when the marker arrived.
 */
struct KotLog
{
    // Held by both handlers and by add(), since a request need not be answered on the test's
    // thread. Read fileAtMarker after the awaited print has ended, as the tests do.
    std::mutex mutex;
    Json items = Json::array();
    QString ticketFile;
    std::vector<bool> fileAtMarker;

    void serve(FakeBackend &backend)
    {
        // The handlers hold this pointer, so the KotLog must stay where it is and outlive the
        // requests it answers. The whole log goes out on each GET, markers included, and the code
        // under test picks out what is new.
        backend.onHandler("GET", kKotPath, [this](const FakeBackend::Request &) {
            const std::lock_guard lock(mutex);
            return Reply::json(
                200, Json{{"kot", {{"kotId", kTableBill.toStdString()}, {"item", items}}}});
        });
        backend.onHandler("PUT", kKotPath, [this](const FakeBackend::Request &request) {
            const std::lock_guard lock(mutex);
            const Json body = request.json();
            for (const Json &entry : body["item"]) {
                // The file is looked for before the reply goes out, so the answer describes the
                // moment the marker arrived. A marker sent ahead of the ticket would record false
                // here even if the file followed shortly after.
                if (entry["name"] == "Printed")
                    fileAtMarker.push_back(QFile::exists(ticketFile));
                items.push_back(entry);
            }
            return Reply::json(200, Json{{"message", "ok"}});
        });
    }
    void add(const Json &entry)
    {
        const std::lock_guard lock(mutex);
        items.push_back(entry);
    }
};

/** The application's document output pointed at a directory of the test's. */
void useOutput(const documentfixtures::TestOutput &out)
{
    locator().registerInstance(std::make_shared<DocumentOutput>(out.output()));
}

void serveAccount(FakeBackend &backend)
{
    backend.onJson("GET", "/api/v1/me", 200,
                   Json{{"user", Json::parse(R"({"email": "chai@example.com",
                        "businessName": "Chai Point", "_id": "u1",
                        "createdAt": "2024-03-05T08:37:09.123Z", "updatedAt": "2024-03-05T08:37:09.123Z"})")}});
    backend.onJson("GET", "/api/v1/get-token", 200, Json{{"token", "t"}});
}

QVariant cell(PendingBillsModel *model, int row, int role)
{
    return model->data(model->index(row), role);
}

} // namespace

void TestBillingListScreen::gridShowsBillsWithAndWithoutTables()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kListPath, 200, twoBills());
    BillingListScreen page;
    QSignalSpy status(&page, &BillingListScreen::statusChanged);
    page.open();
    QCOMPARE(page.status(), BillingListScreen::Status::Loading);
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);

    using R = PendingBillsModel;
    auto *bills = page.bills();
    QCOMPARE(bills->count(), 2);
    QCOMPARE(cell(bills, 0, R::KotIdRole).toString(), kTableBill);
    QCOMPARE(cell(bills, 0, R::HasTableRole).toBool(), true);
    QCOMPARE(cell(bills, 0, R::TableNoRole).toString(), QStringLiteral("4"));
    // 2 x 100 with 18 % GST inside: base 84.75 and IGST 15.25 a unit.
    QCOMPARE(cell(bills, 0, R::SubTotalRole).toString(), QStringLiteral("169.49"));
    QCOMPARE(cell(bills, 0, R::TaxRole).toString(), QStringLiteral("30.50"));
    QCOMPARE(cell(bills, 0, R::DiscountRole).toString(), QStringLiteral("0.00"));
    // The shown figures need not add up: the unrounded base 84.7458 doubles to 169.49, the tax of
    // 15.25 doubles to 30.50, and their sum is 199.99. The grand total matches the price instead,
    // 2 x 100, and so stays 200.00.
    QCOMPARE(cell(bills, 0, R::GrandTotalRole).toString(), QStringLiteral("200.00"));
    // No GST details: the unit price is the base, no tax; the discount is the line's.
    QCOMPARE(cell(bills, 1, R::HasTableRole).toBool(), false);
    QCOMPARE(cell(bills, 1, R::SubTotalRole).toString(), QStringLiteral("30.00"));
    QCOMPARE(cell(bills, 1, R::TaxRole).toString(), QStringLiteral("0.00"));
    QCOMPARE(cell(bills, 1, R::DiscountRole).toString(), QStringLiteral("1.50"));
    // Equal to the sub-total, so the discount of 1.50 is expected as a figure of its own and not
    // as something taken from this total.
    QCOMPARE(cell(bills, 1, R::GrandTotalRole).toString(), QStringLiteral("30.00"));
}

void TestBillingListScreen::noBills()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kListPath, 200, Json{{"allBillingOrder", Json::array()}});
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QCOMPARE(page.bills()->count(), 0);
}

void TestBillingListScreen::refreshSaysSoOnlyOnceTheListArrived()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kListPath, 200, twoBills());
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);

    // Holds back the first answer so the test can look at the page while the refresh is under way.
    // Waiting for one arrival at the backend makes sure the request is really out before the
    // absence of a message is checked.
    HeldAnswer held;
    backend.onHandler("GET", kListPath, [&held](const FakeBackend::Request &) {
        held.waitIfFirst();
        return Reply::json(200, Json{{"allBillingOrder", Json::array()}});
    });
    page._onRefresh();
    QTRY_COMPARE(held.arrivals.load(), 1);
    QCOMPARE(page.status(), BillingListScreen::Status::Loading);
    QVERIFY(app.snacks().isEmpty()); // not before the list is there
    held.release();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QCOMPARE(app.snackMessages(GlobalServices::SnackKind::Success),
             QStringList{BillingListScreen::refreshed});
    QCOMPARE(page.bills()->count(), 0);

    // A refresh that fails says so instead.
    app.clearSnacks();
    backend.onJson("GET", kListPath, 500, Json{{"message", "Server down"}});
    // waitFor turns the event loop until the task is done, so the messages can be checked right
    // after without polling. The false result and the error message go together; no success
    // message may appear next to them.
    QCOMPARE(QCoro::waitFor(page.refresh()), false);
    QVERIFY(app.snackMessages(GlobalServices::SnackKind::Success).isEmpty());
    QVERIFY(app.snackMessages(GlobalServices::SnackKind::Error)
                .contains(BillingListScreen::notRefreshed));
}

void TestBillingListScreen::failedLoadOffersRetry()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kListPath, 500, Json{{"message", "Server down"}});
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Failed);
    backend.onJson("GET", kListPath, 200, twoBills());
    page.refreshPage();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QCOMPARE(page.bills()->count(), 2);
}

void TestBillingListScreen::deleteBehindPin_data()
{
    QTest::addColumn<bool>("locked");
    // A word that tells answerPinPrompts how to answer, not a PIN; rows without a lock leave it
    // empty.
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("deleteStatus");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("no lock") << false << "" << 200 << true;
    QTest::newRow("lock, right PIN") << true << "right" << 200 << true;
    QTest::newRow("lock, wrong PIN keeps the bill") << true << "wrong" << 200 << false;
    QTest::newRow("lock, prompt closed keeps the bill") << true << "close" << 200 << false;
    QTest::newRow("delete refused: the list again, bill in it") << false << "" << 500 << false;
}

void TestBillingListScreen::deleteBehindPin()
{
    QFETCH(bool, locked);
    QFETCH(QString, pin);
    QFETCH(int, deleteStatus);
    QFETCH(bool, deleted);

    FakeBackend backend;
    TestApp app(backend);
    QObject prompts;
    answerPinPrompts(backend, app.navigator(), &prompts, locked, pin);
    backend.onJson("GET", kListPath, 200, twoBills());
    backend.onJson("DELETE", "/api/v1/billingOrder/*", deleteStatus,
                   Json{{"message", deleteStatus == 200 ? "Deleted" : "Could not delete"}});
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    // After the delete the backend has only the counter bill.
    if (deleteStatus == 200) {
        // The inner braces make an array of one, holding the counter bill. The answer is switched
        // before the delete is asked for, because the page may load the list again before
        // deleteBillTask() returns.
        backend.onJson("GET", kListPath, 200,
                       Json{{"allBillingOrder", {twoBills()["allBillingOrder"][1]}}});
    }

    QCOMPARE(QCoro::waitFor(page.deleteBillTask(kTableBill)), deleted);
    const auto deletes = backend.requests("DELETE", kDeletePath);
    // Whether a DELETE may reach the backend at all: without a lock, or with the right PIN. A
    // wrong PIN or a closed prompt must stop before the request, whereas a refused delete is sent
    // once and answered with 500.
    const bool asked = !locked || pin == QLatin1String("right");
    QCOMPARE(deletes.size(), size_t(asked ? 1 : 0));
    if (asked)
        QCOMPARE(deletes[0].target, "/api/v1/billingOrder/" + kTableBillSegment);
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QCOMPARE(page.bills()->count(), deleted ? 1 : 2);
    QCOMPARE(page.bills()->find(kTableBill) != nullptr, !deleted);
    // The first GET is from open(); a second follows a delete that went through. In the other
    // rows, the refused one included, the count stays at 1 and the bill remains in the list
    // already loaded.
    QCOMPARE(backend.requests("GET", kListPath).size(), size_t(deleted ? 2 : 1));
}

void TestBillingListScreen::tableNumberSentFromFreshCopy_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");

    // The bill starts at table 4, so " 4 " must be trimmed before it is compared, or a PUT would
    // go out for no change. An emptied field is a change too and is sent as an empty string.
    QTest::newRow("changed") << "7" << true;
    QTest::newRow("unchanged") << "4" << false;
    QTest::newRow("unchanged, blanks around") << " 4 " << false;
    QTest::newRow("cleared: the table is taken off") << "" << true;
}

void TestBillingListScreen::tableNumberSentFromFreshCopy()
{
    QFETCH(QString, typed);
    QFETCH(bool, sent);

    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kListPath, 200, twoBills());
    backend.onJson("PUT", "/api/v1/billingorder/*", 200, Json{{"message", "Updated"}});
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);

    page._showNewDialog(kTableBill);
    QVERIFY(page.kotDialogOpen());
    QCOMPARE(page.kotTableNo(), QStringLiteral("4"));
    // Another waiter adds a biscuit to the table meanwhile.
    Json fresh = twoBills();
    fresh["allBillingOrder"][0]["orderItems"].push_back(line(documentfixtures::kBiscuit, 1));
    // From here the backend's bill has two lines while the page still holds one. A PUT built from
    // the page's own copy would carry one line and wipe out the biscuit added meanwhile.
    backend.onJson("GET", kListPath, 200, fresh);

    page.setKotTableNo(typed);
    QVERIFY(QCoro::waitFor(page.printFromDialog(std::nullopt))); // Enter, no size stored: no print
    QVERIFY(!page.kotDialogOpen());
    QCOMPARE(backend.requests("GET", kKotPath).size(), size_t(0));
    const auto puts = backend.requests("PUT", kUpdatePath);
    QCOMPARE(puts.size(), size_t(sent ? 1 : 0));
    if (sent) {
        QCOMPARE(puts[0].target, "/api/v1/billingorder/" + kTableBillSegment);
        const Json body = puts[0].json();
        QVERIFY(body["tableNo"] == typed.toStdString());
        // Built from the copy loaded just now: the biscuit stays on the bill.
        QCOMPARE(body["orderItems"].size(), size_t(2));
        QVERIFY(body["orderItems"][1]["product"]["name"] == "Parle-G");
    }
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready); // refreshed
}

void TestBillingListScreen::firstSizeIsStoredAndNextDialogShowsOnlyTheField()
{
    FakeBackend backend;
    TestApp app(backend);
    documentfixtures::TestOutput out;
    useOutput(out);
    serveAccount(backend);
    KotLog log;
    log.add(logLine("Masala Chai", 2));
    log.serve(backend);
    backend.onJson("GET", kListPath, 200, twoBills("-1"));
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);

    page._showNewDialog(kTableBill);
    QCOMPARE(page.kotTableNo(), QString()); // "-1": no table
    QVERIFY(page.kotSizeChoices());
    QSignalSpy printed(&page, &BillingListScreen::kotPrinted);
    // Choosing a size stores it and prints in one go. The choice 58mm is stored as "57mm", the
    // name of the roll width used for the ticket, so code reading the preference must expect that
    // value.
    page.chooseKotSize(QStringLiteral("58mm"));
    QTRY_VERIFY(!page.kotDialogOpen());
    QCOMPARE(locator().get<Preferences>().kotSize(),
             std::optional<QString>(QStringLiteral("57mm")));
    QTRY_COMPARE(printed.size(), 1);
    QCOMPARE(printed[0][0].toBool(), true);
    // A 57 mm roll.
    const auto sizes = pdfreadback::pageSizes(out.file(kKotFileName));
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes[0].width(), qreal(qRound(rollWidthPoints(tavlo::documents::RollWidth::mm57))));

    page._showNewDialog(kTableBill);
    QVERIFY(!page.kotSizeChoices());
    // The empty field matches a bill with "-1", so printing must not take it for a changed table
    // number and send an update.
    QCOMPARE(backend.requests("PUT", kUpdatePath).size(), size_t(0));
}

void TestBillingListScreen::markerOnlyAfterTicketWritten()
{
    FakeBackend backend;
    TestApp app(backend);
    documentfixtures::TestOutput out;
    serveAccount(backend);
    KotLog log;
    log.ticketFile = out.file(kKotFileName);
    log.add(logLine("Masala Chai", 2));
    log.serve(backend);
    backend.onJson("GET", kListPath, 200, twoBills());
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);

    // A ticket that cannot be written: nothing is marked printed.
    QTemporaryDir blocked;
    const QString notADirectory = blocked.filePath(QStringLiteral("file"));
    // A plain file stands where the output directory should be, so nothing can be created below it
    // and writing the ticket must fail.
    QFile(notADirectory).open(QIODevice::WriteOnly);
    locator().registerInstance(std::make_shared<DocumentOutput>(
        DocumentOutput{notADirectory, std::make_shared<RecordingFileOpener>()}));
    auto failed = QCoro::waitFor(page._view80mmPdf(kTableBill, QStringLiteral("4")));
    // The three results tell the steps apart: the log was read, the ticket was not delivered, and
    // so no marker was sent. Marking regardless would make the next print leave out items that
    // never made it onto a ticket.
    QVERIFY(failed.read);
    QVERIFY(!failed.delivery.delivered);
    QVERIFY(!failed.marked);
    QVERIFY(log.fileAtMarker.empty());

    useOutput(out);
    auto result = QCoro::waitFor(page._view80mmPdf(kTableBill, QStringLiteral("4")));
    QVERIFY(result.delivery.delivered);
    QVERIFY(result.marked);
    QCOMPARE(log.fileAtMarker, std::vector<bool>{true}); // the marker came after the file
    QCOMPARE(out.opener->opened, QStringList{out.file(kKotFileName)});
    const QString text = pdfreadback::text(out.file(kKotFileName));
    QVERIFY2(text.contains(QStringLiteral("Table No: 4")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Chai Point")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Masala Chai 2.0")), qPrintable(text));
}

void TestBillingListScreen::secondPrintShowsOnlyWhatWasAdded()
{
    FakeBackend backend;
    TestApp app(backend);
    documentfixtures::TestOutput out;
    useOutput(out);
    serveAccount(backend);
    KotLog log;
    log.add(logLine("Masala Chai", 2));
    log.serve(backend);
    backend.onJson("GET", kListPath, 200, twoBills());
    // With a size stored, the dialog offers no choice and submitKotDialog() goes straight to
    // printing; without one the submit would print nothing.
    locator().get<Preferences>().setKotSize(QStringLiteral("80mm"));
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    QSignalSpy printed(&page, &BillingListScreen::kotPrinted);

    page._showNewDialog(kTableBill);
    QVERIFY(!page.kotSizeChoices());
    page.submitKotDialog();
    QTRY_COMPARE(printed.size(), 1);
    QVERIFY(printed[0][1].toBool());
    QVERIFY(pdfreadback::text(out.file(kKotFileName)).contains(QStringLiteral("Masala Chai 2.0")));

    // Since then: a samosa, and a vada ordered and taken back.
    log.add(logLine("Samosa", 1, "2024-03-05 14:20:00.000"));
    log.add(logLine("Vada", 1, "2024-03-05 14:21:00.000"));
    // The two vada entries add up to 0, and an item with nothing left must not get a line. The
    // chai stands before the marker that the first print added, which leaves the samosa as the one
    // item on the second ticket.
    log.add(logLine("Vada", -1, "2024-03-05 14:22:00.000"));
    page._showNewDialog(kTableBill);
    page.submitKotDialog();
    QTRY_COMPARE(printed.size(), 2);
    const QString second = pdfreadback::text(out.file(kKotFileName));
    QVERIFY2(second.contains(QStringLiteral("Samosa 1.0")), qPrintable(second));
    QVERIFY2(!second.contains(QStringLiteral("Masala Chai")), qPrintable(second));
    QVERIFY2(!second.contains(QStringLiteral("Vada")), qPrintable(second));
    QCOMPARE(log.fileAtMarker.size(), size_t(2));
}

void TestBillingListScreen::ticketIsMadeWhenTheAccountCannotBeLoaded()
{
    FakeBackend backend;
    TestApp app(backend);
    documentfixtures::TestOutput out;
    useOutput(out);
    backend.onJson("GET", "/api/v1/me", 500, Json{{"message", "Server down"}});
    backend.onJson("GET", "/api/v1/get-token", 500, Json{{"message", "Server down"}});
    KotLog log;
    log.add(logLine("Masala Chai", 2));
    log.serve(backend);
    BillingListScreen page;
    // The page was not opened and has no bills loaded; the ticket needs just the id and table
    // number passed in, and the log. The business details may be missing, but that must stop
    // neither the ticket nor the marker.
    const auto result = QCoro::waitFor(page._view57mmPdf(kTableBill, QStringLiteral("4")));
    QVERIFY(result.delivery.delivered);
    QVERIFY(result.marked);
    const QString text = pdfreadback::text(out.file(kKotFileName));
    QVERIFY2(text.contains(QStringLiteral("Table No: 4")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Masala Chai 2.0")), qPrintable(text));
}

void TestBillingListScreen::printAgainMakesAnEarlierTicket()
{
    FakeBackend backend;
    TestApp app(backend);
    documentfixtures::TestOutput out;
    useOutput(out);
    serveAccount(backend);
    KotLog log;
    log.add(logLine("Masala Chai", 2));
    log.add(logLine("Printed", 0, "2024-03-05 14:10:00.000"));
    log.add(logLine("Samosa", 1, "2024-03-05 14:20:00.000"));
    log.add(logLine("Printed", 0, "2024-03-05 14:25:00.000"));
    log.add(logLine("Vada", 2, "2024-03-05 14:30:00.000"));
    log.serve(backend);

    KotHistorySheet sheet;
    sheet.setTableNo(QStringLiteral("4"));
    QCoro::waitFor(sheet.showKotHistory(kTableBill));
    QVERIFY(sheet.opened());

    // Rows count from 0 over the whole log: 0 chai, 1 marker, 2 samosa, 3 marker, 4 vada. A
    // marker's ticket holds what lies between it and the marker before, so row 1 gives the chai
    // and row 3 the samosa.
    QVERIFY(QCoro::waitFor(sheet.printAgainTask(1)));
    QString text = pdfreadback::text(out.file(kKotFileName));
    QVERIFY2(text.contains(QStringLiteral("Masala Chai 2.0")) &&
                 !text.contains(QStringLiteral("Samosa")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Table No: 4")), qPrintable(text));
    QVERIFY(QCoro::waitFor(sheet.printAgainTask(3)));
    text = pdfreadback::text(out.file(kKotFileName));
    QVERIFY2(text.contains(QStringLiteral("Samosa 1.0")) &&
                 !text.contains(QStringLiteral("Masala Chai")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Vada")), qPrintable(text));
    // Only print marker rows stand for a ticket.
    QVERIFY(!QCoro::waitFor(sheet.printAgainTask(0)));
    QVERIFY(!QCoro::waitFor(sheet.printAgainTask(4)));
    QCOMPARE(out.opener->opened.size(), 2);
    // The log is left as it was.
    QCOMPARE(backend.requests("PUT", kKotPath).size(), size_t(0));
}

void TestBillingListScreen::tapsLeadToCheckoutSaleScreenAndHome()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kListPath, 200, twoBills());
    BillingListScreen page;
    page.open();
    QTRY_COMPARE(page.status(), BillingListScreen::Status::Ready);
    Navigator &navigator = app.navigator();

    page.openCheckout(kTableBill);
    QCOMPARE(navigator.currentRoute(), QStringLiteral("/checkout"));
    const auto checkout = navigator.entries().back().argument.value<CheckoutPageArgs>();
    QCOMPARE(checkout.orderType, OrderType::sale);
    QCOMPARE(checkout.order, page.bills()->find(kTableBill)); // the bill itself
    QVERIFY(!checkout.editable);
    navigator.pop();

    page.edit(kTableBill);
    QCOMPARE(navigator.currentRoute(), QStringLiteral("/create_sale"));
    const auto sale = navigator.entries().back().argument.value<BillingPageArgs>();
    QCOMPARE(sale.kotId, std::optional<QString>(kTableBill));
    QCOMPARE(sale.tableNo, std::optional<QString>(QStringLiteral("4")));
    QCOMPARE(sale.orderItems.size(), 1);
    QCOMPARE(sale.orderItems[0]->product->name,
             std::optional<QString>(QStringLiteral("Masala Chai")));
    // Back from the sale screen: the list loads again.
    navigator.pop();
    // The load at open() was the first GET. The second starts when the pop uncovers the list and
    // is answered later, hence the polling.
    QTRY_COMPARE(backend.requests("GET", kListPath).size(), size_t(2));

    page.goBack();
    QCOMPARE(navigator.routeNames(), QStringList{QStringLiteral("/home")});
}

QTEST_MAIN(TestBillingListScreen)
#include "tst_billinglistscreen.moc"
