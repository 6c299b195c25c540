/*
 * Drives the report table page from the outside and checks what it shows, requests, opens and
 * writes. Each test packs fixture data into a page argument, hands it to a fresh ReportTable,
 * steers it through menu entries and dialogs, then looks at the grid model, the snack messages,
 * the navigator, the recorded requests or the workbook read back from disk. The fake backend, the
 * app, the temporary folder and the recording share sheet are made anew before each test and data
 * row, so replies and files do not carry over. Replies must be stubbed before the flow that asks
 * for them runs.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "core/locator.h"
#include "documents/reportexport.h"
#include "fakebackend.h"
#include "models/kot.h"
#include "models/partyargs.h"
#include "models/routeargs.h"
#include "pages/kothistorysheet.h"
#include "pages/reporttable.h"
#include "recordingsharesheet.h"
#include "reportfixtures.h"
#include "scopedvalue.h"
#include "testapp.h"
#include "xlsxreadback.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace reportfixtures;
using tavlo::documents::ReportExportOutput;

// Lets a ReportType sit in a QVariant, which is how the data tables carry the kind from a _data
// slot to QFETCH.
Q_DECLARE_METATYPE(ReportType)

namespace {

/** Asha's sale of two lines paid in cash, then Ravi's paid by UPI, an hour later. */
Json twoSales()
{
    // The line totals are 2 x 10.5 = 21 and 5.25 for Asha and 100 for Ravi, 126.25 in all. Asha's
    // payment of 150.5 is not the sum of her lines, so a payment figure cannot be mistaken for a
    // sales total.
    return Json::array(
        {order(Json::array({line(2, 10.5), line(1, 5.25, "Soap")}), "2024-03-05T04:45:00.000Z",
               Json::array({payment("a", "Cash", 150.5)}), "Asha"),
         order(Json::array({line(1, 100)}), "2024-03-05T05:45:00.000Z",
               Json::array({payment("b", "UPI", 100)}), "Ravi")});
}

// Fills just the list that belongs to the kind. Expense and stock get an empty list whatever JSON
// is passed, so twoSales() has no effect on them.
QVariant argumentOf(ReportType kind, const Json &list)
{
    tableArg argument;
    argument.reportKind = reporttype::qualifiedName(kind);
    if (kind == ReportType::expense)
        argument.expenses = QList<Expense>();
    else if (kind == ReportType::stock)
        argument.products = ProductList();
    else
        argument.orders = orders(list);
    return QVariant::fromValue(argument);
}

/** The screen's cells of one column. */
QStringList shownColumn(ReportTable &page, int column)
{
    QStringList cells;
    auto *model = page.model();
    // Goes through the model from the top, so blank separator rows come back as empty strings and
    // the totals row is the last entry.
    for (int row = 0; row < model->rowCount(); ++row)
        cells.append(model->data(model->index(row, column), Qt::DisplayRole).toString());
    return cells;
}

// The sale with invoice number 7, the number typed in the KOT history dialog. The stub and the
// request count must use the same path.
const std::string kSale7 = "/api/v1/salesOrder/7";

} // namespace

/** The report table page: its grid, menu, filter dialogs, KOT history, go-to and exports. */
class TestReportTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void gridAndTitle();
    void menuEntries_data();
    void menuEntries();
    void paymentModeDialog();
    void partyDialog_data();
    void partyDialog();
    void filterTypeOnReturns();
    void kotHistory_data();
    void kotHistory();
    void goTo_data();
    void goTo();
    void exportOneSale();
    void exportPurchase();
    void exportFollowsTheFilter();
    void exportEveryKind_data();
    void exportEveryKind();
    void failedExportIsSaid();
    void largeExportShowsItsProgress();

private:
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    // Root of the documents and external export folders. init() does not create either of them,
    // which failedExportIsSaid() relies on.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the export output in the locator, so a test can read which paths and types the
    // page handed over. cleanup() leaves it alone and init() replaces it.
    std::shared_ptr<RecordingShareSheet> m_share;
};

void TestReportTable::initTestCase()
{
    // The fixtures give times in UTC and the report shows local time, so the zone is pinned:
    // 04:45Z becomes 10:15 AM at +5:30. tzset() makes the C library take up the changed variable.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
}

void TestReportTable::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    m_dir = std::make_unique<QTemporaryDir>();
    m_share = std::make_shared<RecordingShareSheet>();
    // Points exports at the temporary folder and at the recorder in place of a real share sheet.
    // This has to be registered before a page exports.
    locator().registerInstance(std::make_shared<ReportExportOutput>(
        ReportExportOutput{m_dir->filePath(QStringLiteral("documents")),
                           m_dir->filePath(QStringLiteral("external")), m_share}));
}

void TestReportTable::cleanup()
{
    // The app was built on a reference to the backend, so it has to go first.
    m_app.reset();
    m_backend.reset();
    m_dir.reset();
}

void TestReportTable::gridAndTitle()
{
    ReportTable page;
    page.setArguments(argumentOf(ReportType::sale, twoSales()));
    QCOMPARE(page.title(), QStringLiteral("Sale Report"));
    auto *model = page.model();
    QCOMPARE(model->columnCount(), 15);
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Mode of Payment"));
    // Blank, two lines, blank, one line, totals.
    QCOMPARE(model->rowCount(), 6);
    // Column 14, the last of the 15, holds the line totals; 21.00 + 5.25 + 100.00 gives the 126.25
    // at the bottom.
    QCOMPARE(shownColumn(page, 14), (QStringList{"", "21.00", "5.25", "", "100.00", "126.25"}));
    // The totals row is the widest in its payment column: the column is measured on it.
    QVERIFY(model->columnChars().at(4) >= 50);
}

void TestReportTable::menuEntries_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QStringList>("entries");
    // The lists are compared whole, so the order of the entries counts too. An estimate has Edit
    // but no Filter, while purchases and returns have it the other way round.
    QTest::newRow("sale") << ReportType::sale
                          << QStringList{"Kot history", "Edit", "Filter", "Share"};
    QTest::newRow("estimate") << ReportType::estimate << QStringList{"Edit", "Share"};
    QTest::newRow("purchase") << ReportType::purchase << QStringList{"Filter", "Share"};
    QTest::newRow("saleReturn") << ReportType::saleReturn << QStringList{"Filter", "Share"};
    QTest::newRow("expense") << ReportType::expense << QStringList{"Share"};
    QTest::newRow("stock") << ReportType::stock << QStringList{"Share"};
}

void TestReportTable::menuEntries()
{
    QFETCH(ReportType, kind);
    QFETCH(QStringList, entries);
    ReportTable page;
    // The report has no orders here, so the menu follows from the kind alone.
    page.setArguments(argumentOf(kind, Json::array()));
    QCOMPARE(page.menuEntries(), entries);
    // An entry the kind does not have does nothing.
    page.chooseMenuEntry(QStringLiteral("Filter"));
    // One check serves both cases: the dialog is FilterType exactly when the kind lists Filter.
    QCOMPARE(page.dialog() == ReportTable::Dialog::FilterType, entries.contains("Filter"));
}

void TestReportTable::paymentModeDialog()
{
    ReportTable page;
    page.setArguments(argumentOf(ReportType::sale, twoSales()));
    page.chooseMenuEntry(QStringLiteral("Filter"));
    QVERIFY(page.offersPaymentMode());
    // No filter is set yet, so there is nothing to remove; after UPI is chosen this turns true.
    QVERIFY(!page.canRemoveFilter());
    page.chooseFilterType(QStringLiteral("Payment Mode"));
    QCOMPARE(page.dialog(), ReportTable::Dialog::PaymentMode);

    // Submit without a mode: the message, the dialog stays.
    page.submitMode();
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{ReportTable::selectMode});
    QCOMPARE(page.dialog(), ReportTable::Dialog::PaymentMode);

    // UPI shows at once; Cancel keeps it.
    page.chooseMode(QStringLiteral("UPI"));
    // A filtered grid has no blank separator rows: Ravi's one line and its total make two rows,
    // against six for the whole report.
    QCOMPARE(shownColumn(page, 14), (QStringList{"100.00", "100.00"}));
    page.closeDialog();
    QCOMPARE(page.modeFilter(), QStringLiteral("UPI"));
    QCOMPARE(page.model()->rowCount(), 2);

    // Remove Filter: every row, blank rows and the totals row again.
    page.chooseMenuEntry(QStringLiteral("Filter"));
    QVERIFY(page.canRemoveFilter());
    // This both drops the mode and closes the dialog, so no closeDialog() follows.
    page.removeFilter();
    QCOMPARE(page.dialog(), ReportTable::Dialog::None);
    QCOMPARE(page.model()->rowCount(), 6);

    // Opening the dialog again and clearing the mode shows the whole report.
    page.chooseMode(QStringLiteral("Cash"));
    page.chooseMenuEntry(QStringLiteral("Filter"));
    page.chooseFilterType(QStringLiteral("Payment Mode"));
    // Going into the Payment Mode dialog already clears the mode, before a new one is picked, and
    // closing without a choice does not bring Cash back.
    QCOMPARE(page.modeFilter(), QString());
    QCOMPARE(page.model()->rowCount(), 6);
    page.closeDialog();
    QCOMPARE(page.model()->rowCount(), 6);
}

void TestReportTable::partyDialog_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<std::string>("listPath");
    QTest::addColumn<QString>("partyType");
    // The kind decides both which credit list is asked for and which type a new party gets.
    QTest::newRow("sales: customers")
        << ReportType::sale << std::string("/api/v1/party/sale/credit") << "customer";
    QTest::newRow("purchases: suppliers")
        << ReportType::purchase << std::string("/api/v1/party/purchase/credit") << "supplier";
}

void TestReportTable::partyDialog()
{
    QFETCH(ReportType, kind);
    QFETCH(std::string, listPath);
    QFETCH(QString, partyType);
    // Cuts the type-ahead delay to 1 ms, so the lookup started by setPartyText() can answer well
    // inside the wait of QTRY_COMPARE.
    const ScopedValue fast(Delays::typeAhead, std::chrono::milliseconds(1));
    const Json parties = {
        {"data",
         Json::array(
             {{{"_id", "1"}, {"name", "Asha"}, {"createdAt", "2024-01-01T00:00:00.000Z"}},
              {{"_id", "2"}, {"name", "Ravi"}, {"createdAt", "2024-01-01T00:00:00.000Z"}}})}};
    m_backend->onJson("GET", listPath, 200, parties);

    ReportTable page;
    page.setArguments(argumentOf(kind, twoSales()));
    page.chooseMenuEntry(QStringLiteral("Filter"));
    page.chooseFilterType(QStringLiteral("Party"));
    QCOMPARE(page.dialog(), ReportTable::Dialog::Party);

    // A number gives no suggestions and asks nothing.
    page.setPartyText(QStringLiteral(" 12 "));
    // Awaited directly, so the empty result is that of a finished lookup and not one read before
    // it ran. The text still counts as a number with blanks around it.
    QCoro::waitFor(page.suggestParties(page.partyText()));
    QCOMPARE(page.partySuggestions(), QStringList());
    QCOMPARE(m_backend->requests("GET", listPath).size(), size_t(0));
    // A letter lists every party of the report's side.
    page.setPartyText(QStringLiteral("z"));
    // Neither name contains a z, yet both appear: the typed text starts the lookup but does not
    // narrow the answer.
    QTRY_COMPARE(page.partySuggestions(), (QStringList{"Asha", "Ravi"}));

    // The add icon: the editor for a new party of that side; the dialog stays.
    page.addParty();
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createParty);
    // The argument of the topmost route tells which side the new party is for.
    const auto created = m_app->navigator().entries().back().argument.value<CreatePartyArguments>();
    QCOMPARE(created.type, partyType);
    QVERIFY(created.isNew());
    QCOMPARE(page.dialog(), ReportTable::Dialog::Party);

    // Choosing a name sets the filter, closes the dialog and puts the name in the text field.
    page.chooseParty(QStringLiteral("Ravi"));
    QCOMPARE(page.dialog(), ReportTable::Dialog::None);
    QCOMPARE(page.partyText(), QStringLiteral("Ravi"));
    QCOMPARE(page.partyFilter(), QStringLiteral("Ravi"));
    QCOMPARE(page.model()->rowCount(), 2); // Ravi's line, the sum
    page.chooseMenuEntry(QStringLiteral("Filter"));
    page.chooseFilterType(QStringLiteral("Party"));
    page.clearParty();
    QCOMPARE(page.partyFilter(), QString());
    QCOMPARE(page.model()->rowCount(), 6);
    QCOMPARE(page.partyText(), QStringLiteral("Ravi")); // kept for the next opening
}

// Sale returns can be filtered, but not by payment mode. Asking for that type anyway is ignored,
// and the page stays on the choice of filter type.
void TestReportTable::filterTypeOnReturns()
{
    ReportTable page;
    page.setArguments(argumentOf(ReportType::saleReturn, twoSales()));
    page.chooseMenuEntry(QStringLiteral("Filter"));
    QVERIFY(!page.offersPaymentMode());
    page.chooseFilterType(QStringLiteral("Payment Mode"));
    QCOMPARE(page.dialog(), ReportTable::Dialog::FilterType);
}

void TestReportTable::kotHistory_data()
{
    QTest::addColumn<QString>("kotId"); // "" for a sale saved without a ticket
    QTest::newRow("a sale with a ticket") << "2024-03-05 14:07:09.123";
    QTest::newRow("a sale without a ticket") << "";
}

void TestReportTable::kotHistory()
{
    QFETCH(QString, kotId);
    Json sale = order(Json::array({line(1, 10)}), "2024-03-05T04:45:00.000Z");
    // A sale without a ticket lacks the field altogether; it is not sent as an empty text.
    if (!kotId.isEmpty())
        sale["kotId"] = kotId.toStdString();
    m_backend->onJson("GET", kSale7, 200, {{"salesOrder", sale}});
    Kot ticket;
    ticket.kotId = kotId;
    // The result of parse() is dereferenced at once, so an empty id needs a stand-by date that
    // does parse. In that case the ticket is stubbed but must not be requested.
    ticket.item = {
        Item{QStringLiteral("Tea"), 2,
             *tavlo::DateTime::parse(kotId.isEmpty() ? QStringLiteral("2024-03-05") : kotId)}};
    // The id is part of the path, hence the wildcard; the exact id is checked on the recorded
    // request further down.
    m_backend->onJson("GET", "/api/v1/kot/*", 200, {{"kot", ticket.toMap()}});

    ReportTable page;
    KotHistorySheet sheet;
    page.setKotHistory(&sheet);
    page.setArguments(argumentOf(ReportType::sale, twoSales()));
    page.chooseMenuEntry(QStringLiteral("Kot history"));
    QCOMPARE(page.dialog(), ReportTable::Dialog::KotHistory);
    page.setKotInvoiceText(QStringLiteral("7"));
    // The flow has two steps: it fetches the sale by the typed invoice number, then uses that
    // sale's kotId to fetch the ticket and open the sheet. Without an id it stops after the first
    // step with a message.
    QCoro::waitFor(page.kotHistoryFlow());

    QCOMPARE(page.dialog(), ReportTable::Dialog::None);
    QCOMPARE(m_backend->requests("GET", kSale7).size(), size_t(1));
    if (kotId.isEmpty()) {
        QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Info),
                 QStringList{ReportTable::kotIdMissing});
        QCOMPARE(m_backend->requests().size(), size_t(1)); // the sale alone, no ticket asked for
        QVERIFY(!sheet.opened());
    } else {
        // The recorded path holds the id as plain text, with its blank and colons, so it can be
        // compared to the raw id.
        QCOMPARE(m_backend->lastRequest().path, "/api/v1/kot/" + kotId.toStdString());
        QVERIFY(sheet.opened());
        QCOMPARE(sheet.rows()->rowCount(), 1);
    }
}

void TestReportTable::goTo_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<std::string>("path");
    // Names the field in which the reply wraps the saved document; it differs with the kind, as
    // the path does.
    QTest::addColumn<std::string>("key");
    QTest::addColumn<QString>("route");
    QTest::newRow("a sale: checkout, not editable")
        << ReportType::sale << std::string("/api/v1/salesOrder/12") << std::string("salesOrder")
        << Routes::checkout;
    QTest::newRow("an estimate: edited")
        << ReportType::estimate << std::string("/api/v1/estimate/12") << std::string("estimate")
        << Routes::createEstimate;
}

void TestReportTable::goTo()
{
    QFETCH(ReportType, kind);
    QFETCH(std::string, path);
    QFETCH(std::string, key);
    QFETCH(QString, route);
    ReportTable page;
    page.setArguments(argumentOf(kind, Json::array()));
    page.chooseMenuEntry(QStringLiteral("Edit"));
    QCOMPARE(page.dialog(), ReportTable::Dialog::GoTo);
    page.setGoToText(QStringLiteral("12"));

    // Not found: the client's message; the dialog stays open and nothing opens.
    m_backend->onJson("GET", path, 404, {{"message", "Not found"}});
    // Taken before the failing flow, so a route pushed by mistake would show as a greater depth.
    const int depth = m_app->navigator().depth();
    QCoro::waitFor(page.goToFlow());
    QCOMPARE(m_app->navigator().depth(), depth);
    QCOMPARE(page.dialog(), ReportTable::Dialog::GoTo);

    Json saved = order(Json::array({line(1, 10)}), "2024-03-05T04:45:00.000Z");
    // Set for both kinds, though just the estimate branch looks at it.
    saved["estimateNum"] = "12";
    // Answers the same path again, now with the order, so the page goes from a failed try to a
    // good one without reopening the dialog.
    m_backend->onJson("GET", path, 200, {{key, saved}});
    QCoro::waitFor(page.goToFlow());
    QCOMPARE(m_app->navigator().currentRoute(), route);
    const QVariant argument = m_app->navigator().entries().back().argument;
    if (kind == ReportType::sale) {
        const auto args = argument.value<CheckoutPageArgs>();
        QCOMPARE(args.orderType, OrderType::sale);
        QCOMPARE(args.editable, std::optional<bool>(false));
        QVERIFY(args.order);
        // The 7 comes from the order in the reply and not from the 12 typed in the dialog, which
        // shows that the screen gets the fetched order.
        QCOMPARE(args.order->invoiceNum, std::optional<QString>(QStringLiteral("7")));
    } else {
        const auto args = argument.value<EstimateBillingPageArgs>();
        QVERIFY(args.isEdit);
        QVERIFY(args.estimateOrder);
        QCOMPARE(args.estimateOrder->estimateNum, std::optional<QString>(QStringLiteral("12")));
    }
    // The dialog stays open beneath the opened screen.
    QCOMPARE(page.dialog(), ReportTable::Dialog::GoTo);
}

void TestReportTable::exportOneSale()
{
    ReportTable page;
    page.setArguments(argumentOf(
        ReportType::sale,
        Json::array(
            {order(Json::array({line(2, 10.5), line(1, 5.25, "Soap")}), "2024-03-05T04:45:00.000Z",
                   Json::array({payment("a", "Cash", 200), payment("b", "UPI", 150)}))})));
    QVERIFY(QCoro::waitFor(page.exportFlow()));
    // A sale goes to the external folder and the user is told where; a purchase goes to documents
    // without that message, as exportPurchase() checks.
    const QString path = m_dir->filePath(QStringLiteral("external/Sale.xlsx"));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Info),
             QStringList{QStringLiteral("Downloaded at ") + path});
    QCOMPARE(m_share->shared, QStringList{path});
    QCOMPARE(m_share->types.at(0),
             QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));

    const auto sheet = xlsxreadback::read(path);
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    QCOMPARE(sheet.sheetNames.size(), 1);
    QCOMPARE(sheet.cellTypes, QStringList{"s"}); // every cell a text
    // Titles, a blank row, two lines and the totals make five.
    QCOMPARE(sheet.rows.size(), 5);
    QCOMPARE(sheet.rows[0], (QStringList{"Date", "Time", "invoice No", "Party", "M.O.P.", "Product",
                                         "Hsn", "Rate", "Discount", "Taxable value", "GST Rate",
                                         "CGST", "SGST", "GST", "Amount", "Total"}));
    // A row without cells reads back as an empty list, not as a list of empty texts.
    QCOMPARE(sheet.rows[1], QStringList());
    // Amount is the price of one unit, 10.50, and Total is 2 x 10.50 = 21.00. The file has 16
    // columns, one more than the sale grid on screen.
    QCOMPARE(sheet.rows[2],
             (QStringList{"05 Mar, 2024", "10:15 AM", "7", "Asha", "Cash : 200.0, UPI : 150.0",
                          "2.0 x Tea", "N/A", "100.00", "N/A", "N/A", "N/A%", "N/A", "N/A", "N/A",
                          "10.50", "21.00"}));
    QCOMPARE(sheet.rows[3].last(), QStringLiteral("5.25"));
    // Fourteen empty cells put the word Total under Amount and the sum, 21.00 + 5.25, under Total.
    QStringList totals(14);
    totals << "Total"
           << "26.25";
    QCOMPARE(sheet.rows[4], totals);
}

void TestReportTable::exportPurchase()
{
    ReportTable page;
    page.setArguments(
        argumentOf(ReportType::purchase,
                   Json::array({order(Json::array({line(1, 150.5)}), "2024-03-05T04:45:00.000Z",
                                      Json::array({payment("a", "Cash", 150.5)}))})));
    QVERIFY(QCoro::waitFor(page.exportFlow()));
    const QString path = m_dir->filePath(QStringLiteral("documents/Purchase.xlsx"));
    QCOMPARE(m_share->shared, QStringList{path});
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Info), QStringList());
    const auto sheet = xlsxreadback::read(path);
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    QCOMPARE(sheet.rows[0].at(3), QStringLiteral("M.O.P."));
    // The sale export puts a blank before the colon, as in "Cash : 200.0", and this one does not,
    // so the two texts are not interchangeable.
    QCOMPARE(sheet.rows[2].at(3), QStringLiteral("Cash: 150.5"));
}

void TestReportTable::exportFollowsTheFilter()
{
    ReportTable page;
    page.setArguments(argumentOf(ReportType::sale, twoSales()));
    page.chooseMenuEntry(QStringLiteral("Filter"));
    page.chooseFilterType(QStringLiteral("Party"));
    page.chooseParty(QStringLiteral("Asha"));
    QVERIFY(QCoro::waitFor(page.exportFlow()));

    const auto sheet = xlsxreadback::read(m_dir->filePath(QStringLiteral("external/Sale.xlsx")));
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    // Titles, Asha's two lines and their sum; nothing of Ravi's.
    QCOMPARE(sheet.rows.size(), 4);
    // With a filter on there is no blank row, so the first line follows the titles directly.
    QCOMPARE(sheet.rows[1].at(3), QStringLiteral("Asha"));
    QCOMPARE(sheet.rows[2].at(3), QStringLiteral("Asha"));
    QCOMPARE(sheet.rows[3].mid(14), (QStringList{"Total", "26.25"}));
    for (const QStringList &row : sheet.rows)
        QVERIFY(!row.contains(QStringLiteral("Ravi")));
}

void TestReportTable::exportEveryKind_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QString>("file");
    // An estimate also writes Sale.xlsx, and just the folder keeps it apart from a sale's file.
    // Expense and stock are exported from empty lists, so a report without records still yields a
    // file with its titles.
    QTest::newRow("estimate") << ReportType::estimate << "documents/Sale.xlsx";
    QTest::newRow("saleReturn") << ReportType::saleReturn << "documents/SaleReturn.xlsx";
    QTest::newRow("expense") << ReportType::expense << "documents/Expense.xlsx";
    QTest::newRow("stock") << ReportType::stock << "documents/Stock.xlsx";
}

void TestReportTable::exportEveryKind()
{
    QFETCH(ReportType, kind);
    QFETCH(QString, file);
    ReportTable page;
    page.setArguments(argumentOf(kind, twoSales()));
    // "Share" from the menu starts the export.
    page.chooseMenuEntry(QStringLiteral("Share"));
    // chooseMenuEntry() does not wait for the file, so the event loop has to run until the path
    // has been shared.
    QTRY_COMPARE(m_share->shared.size(), 1);
    QCOMPARE(m_share->shared.at(0), m_dir->filePath(file));
    const auto sheet = xlsxreadback::read(m_dir->filePath(file));
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    QCOMPARE(sheet.rows[0], page.rows().grid({}, ReportTarget::file).titles);
    QVERIFY(!page.exporting());
}

void TestReportTable::failedExportIsSaid()
{
    // The documents folder cannot be made: a file stands in its place.
    QFile blocker(m_dir->filePath(QStringLiteral("documents")));
    // Opening for writing creates the file, which works because no folder of that name has been
    // made yet.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ReportTable page;
    page.setArguments(argumentOf(ReportType::purchase, twoSales()));
    QVERIFY(!QCoro::waitFor(page.exportFlow()));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{ReportTable::exportFailed});
    QCOMPARE(m_share->shared, QStringList());
    // The flag must come down after a failure too, since share() starts nothing while it is up.
    QVERIFY(!page.exporting());
}

void TestReportTable::largeExportShowsItsProgress()
{
    Json list = Json::array();
    // Each order comes to 1 x 10.5 + 2 x 3 = 16.5, so 1500 of them give 24750.00. The hour is i %
    // 10 because the text has room for one digit after the 0.
    for (int i = 0; i < 1500; ++i)
        list.push_back(order(Json::array({line(1, 10.5), line(2, 3)}),
                             "2024-03-05T0" + std::to_string(i % 10) + ":00:00.000Z",
                             Json::array({payment("p" + std::to_string(i), "Cash", 16.5)})));
    ReportTable page;
    page.setArguments(argumentOf(ReportType::estimate, list));
    // Attached before share() so that it sees the flag go up as well as down; the ignored second
    // call must not add a third signal.
    QSignalSpy exporting(&page, &ReportTable::exportingChanged);
    page.share();
    QVERIFY(page.exporting());
    page.share(); // a second tap while it writes starts nothing
    QTRY_VERIFY(!page.exporting());
    QCOMPARE(exporting.size(), 2);
    QCOMPARE(page.exportProgress(), 1.0);
    QCOMPARE(m_share->shared.size(), 1);
    const auto sheet = xlsxreadback::read(m_share->shared.first());
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    // The extra row is the titles, which the screen model keeps in its header instead of a row.
    QCOMPARE(sheet.rows.size(), page.model()->rowCount() + 1);
    QCOMPARE(sheet.rows.last().mid(12), (QStringList{"Total", "24750.00"}));
}

QTEST_MAIN(TestReportTable)
#include "tst_reporttable.moc"
