/*
 * Checks reports from the choice on the reports page to the spreadsheet that is shared, with
 * records first stored on a live server. One server, one app and one sign-in serve all tests, so
 * what a test stores is still there for the next. Each test stores or looks up its data, takes the
 * table argument that the reports page passes to its route, and feeds that argument to a separate
 * table page for export. The tests depend on their order: the sale uses the product that the stock
 * test created, and the stock test expects its full quantity.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "documents/reportexport.h"
#include "fakebackend.h"
#include "models/orderiteminput.h"
#include "models/productforminput.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/reportspage.h"
#include "pages/reporttable.h"
#include "recordingsharesheet.h"
#include "serverprocess.h"
#include "services/authservice.h"
#include "services/expenseservice.h"
#include "state/checkoutcubit.h"
#include "state/reportrows.h"
#include "testapp.h"
#include "xlsxreadback.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@guptageneral.in");
const QString kPassword = QStringLiteral("ledger-and-chai-42");

} // namespace

/** The reports page against a real tavlopos-server: the day's expenses, the stock and the day's sales. */
class TestE2eReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs these slots in declaration order. Moving todaysSales() before stock() would
    // leave it without a product to sell.
    void todaysExpenses();
    void stock();
    void todaysSales();

private:
    /** "View" on a fresh reports page with `kind` and today; the table's argument. */
    [[nodiscard]] std::optional<tableArg> view(int kind, bool withDates);
    /** The table of `argument` shared as a spreadsheet, read back with openpyxl: its rows. */
    [[nodiscard]] QList<QStringList> exported(const tableArg &argument);

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced by the server's
    // One app for all tests, built in initTestCase() from m_unused, which has to outlive it.
    std::unique_ptr<TestApp> m_app;
};

void TestE2eReports::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Gupta General Store")));
    m_app = std::make_unique<TestApp>(m_unused);
    // Set before the sign-in, so that this and all later requests reach the real server.
    m_app->config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

void TestE2eReports::cleanupTestCase()
{
    m_app.reset();
}

// Here kind is a position in reporttype::all(), not the enum's own value. Gives nullopt when the
// page refuses to show the report or another route is on top, so a caller's has_value() check
// covers both.
std::optional<tableArg> TestE2eReports::view(int kind, bool withDates)
{
    ReportsPage page;
    page.toggleReport(kind);
    if (withDates) {
        // Start and end are the same day, and the tests expect records made today to be included.
        page.setStartDate(QDate::currentDate());
        page.setEndDate(QDate::currentDate());
    }
    if (!QCoro::waitFor(page.view()))
        return std::nullopt;
    if (m_app->navigator().currentRoute() != Routes::reportTable)
        return std::nullopt;
    // Taken out by value before the pop, which removes the entry that holds it. The pop also
    // returns the navigator to where it was, so the next view() starts from the same place.
    auto argument = m_app->navigator().entries().back().argument.value<tableArg>();
    m_app->navigator().pop();
    return argument;
}

// Each call registers a new export output with its own folders and recording share sheet, so a
// count of one means this export shared exactly one file. An empty list stands for any failure;
// callers compare the row count before they index a row.
QList<QStringList> TestE2eReports::exported(const tableArg &argument)
{
    // The folder is deleted when this function returns, so the shared file has to be read back
    // before that.
    QTemporaryDir dir;
    auto share = std::make_shared<RecordingShareSheet>();
    locator().registerInstance(std::make_shared<tavlo::documents::ReportExportOutput>(
        tavlo::documents::ReportExportOutput{dir.filePath(QStringLiteral("documents")),
                                             dir.filePath(QStringLiteral("external")), share}));
    ReportTable page;
    page.setArguments(QVariant::fromValue(argument));
    if (!QCoro::waitFor(page.exportFlow()) || share->shared.size() != 1)
        return {};
    const auto sheet = xlsxreadback::read(share->shared.first());
    // Every cell has to be text, openpyxl's type "s". This is why the tests compare amounts as
    // strings such as "99.50", with their trailing zeros.
    if (!sheet.ok || sheet.cellTypes != QStringList{QStringLiteral("s")})
        return {};
    return sheet.rows;
}

void TestE2eReports::todaysExpenses()
{
    // Stored in this order and expected back in it: 99.50 is the second expense, and row 2 of the
    // file after the titles.
    for (const char *amount : {"250", "99.50"}) {
        ExpenseFormInput form;
        form.header = QStringLiteral("Tea for staff");
        form.amount = QString::fromLatin1(amount);
        form.modeOfPayment = QStringLiteral("Cash");
        form.date = tavlo::DateTime::now();
        const ApiResponse saved = QCoro::waitFor(ExpenseService().createExpense(form));
        QVERIFY2(saved.isSuccess(), saved.rawBody.constData());
    }

    // indexOf turns the report type into the position that toggleReport() takes.
    const int expense = static_cast<int>(reporttype::all().indexOf(ReportType::expense));
    const auto table = view(expense, true);
    QVERIFY(table.has_value());
    QCOMPARE(table->reportKind, QStringLiteral("ReportType.expense"));
    QVERIFY(table->expenses.has_value());
    QCOMPARE(table->expenses->size(), 2);
    QCOMPARE(table->expenses->at(1).amount, 99.5);
    // Only the expense list is filled; the other kinds of data stay unset in the argument.
    QVERIFY(!table->orders && !table->products);

    const auto file = exported(*table);
    QCOMPARE(file.size(), 3);
    QCOMPARE(file[0], (QStringList{"Date", "Time", "Header", "Description", "M.O.P", "Amount"}));
    QCOMPARE(file[2].at(2), QStringLiteral("Tea for staff"));
    QCOMPARE(file[2].at(5), QStringLiteral("99.50"));
}

void TestE2eReports::stock()
{
    const auto input = ProductFormInput::fromMap(tavlo::Json::parse(R"({
        "name": "Basmati Rice 5kg", "purchasePrice": "520", "sellingPrice": "610",
        "quantity": "12", "subProducts": []})"));
    QVERIFY(input.has_value());
    const ApiResponse created = QCoro::waitFor(
        ApiV1Service().postRequest(QStringLiteral("/inventory/new"), input->toMap()));
    QVERIFY(created.isSuccess());

    const int stock = static_cast<int>(reporttype::all().indexOf(ReportType::stock));
    const auto table = view(stock, false); // the stock report needs no dates
    QVERIFY(table.has_value());
    QCOMPARE(table->reportKind, QStringLiteral("ReportType.stock"));
    QVERIFY(table->products.has_value());
    QCOMPARE(table->products->size(), 1);
    QCOMPARE(table->products->first()->name.value_or(QString()),
             QStringLiteral("Basmati Rice 5kg"));

    const auto file = exported(*table);
    QCOMPARE(file.size(), 2); // no totals row in the file
    // 12 pieces at 610 sell for 7320, cost 6240 at 520, and the difference is 1080. The quantity
    // is written as 12.0.
    QCOMPARE(file[1], (QStringList{"Basmati Rice 5kg", "12.0", "7320.00", "6240.00", "1080.00"}));
}

void TestE2eReports::todaysSales()
{
    // A sale of the product the stock test made, paid half in cash, half by UPI.
    const ApiResponse listed =
        QCoro::waitFor(ApiV1Service().getRequest(QStringLiteral("/inventory/me?page=1&limit=20")));
    QVERIFY(listed.isSuccess());
    // The first product is the rice, the only one in this shop.
    const auto product = Product::fromMap(listed.body["inventories"][0]);
    QVERIFY(product.has_value());
    Order sale;
    auto line = std::make_shared<OrderItemInput>();
    line->product = std::make_shared<Product>(*product);
    // No price is set on the line. The totals expected below are two pieces at the selling price
    // of 610, 1220 in all, which the two payments of 610 cover.
    line->quantity = 2;
    line->discountAmt = QStringLiteral("0");
    sale.orderItems = {line};
    sale.kotId = QString();
    sale.modeOfPayment = {tavlo::Json{{"mode", "Cash"}, {"amount", 610.0}},
                          tavlo::Json{{"mode", "UPI"}, {"amount", 610.0}}};
    sale.reciverName = sale.businessName = sale.businessAddress = sale.gst = QString();
    sale.tableNo = QStringLiteral("-1");
    CheckoutCubit checkout;
    const auto count = QCoro::waitFor(checkout.getSalesNum());
    QVERIFY(count.has_value());
    // The invoice number is the sales count read just before plus one, and the same number is
    // looked for in the table and in the file.
    QCoro::waitFor(checkout.createSalesOrder(sale, QString::number(*count + 1)));
    QCOMPARE(checkout.kind(), CheckoutCubit::Kind::Success);

    const int kind = static_cast<int>(reporttype::all().indexOf(ReportType::sale));
    const auto table = view(kind, true);
    QVERIFY(table.has_value());
    QCOMPARE(table->reportKind, QStringLiteral("ReportType.sale"));
    QVERIFY(table->prepared);
    // Refers into data held by the table, which therefore has to stay alive while lines and stored
    // are used.
    const ReportLineList &lines = table->prepared->lines();
    QCOMPARE(lines.size(), std::size_t(2)); // a blank row and the sale's one line
    const ReportLine &stored = lines[1];
    QCOMPARE(stored.invoiceNo, QString::number(*count + 1));
    // Each payment carries its own id, so a summary counts it once.
    QVERIFY(stored.payments);
    QCOMPARE(stored.payments->size(), size_t(2));
    QVERIFY(stored.payments->at(0).id.has_value());
    QVERIFY(stored.payments->at(0).id != stored.payments->at(1).id);

    // The screen's totals: each payment once; the file: the line and the totals row.
    ReportTable page;
    page.setArguments(QVariant::fromValue(*table));
    const auto *model = page.model();
    // The totals are the model's last row, with the payments summed by mode in column 4. Modes
    // without a payment still appear, as 0.00.
    const int last = model->rowCount() - 1;
    QCOMPARE(model->data(model->index(last, 4), Qt::DisplayRole).toString(),
             QStringLiteral("Cash: 610.00, UPI: 610.00, Bank: 0.00, Credit: 0.00"));
    const auto file = exported(*table);
    QCOMPARE(file.size(), 4); // titles, blank row, the line, totals
    QCOMPARE(file[2].at(2), QString::number(*count + 1));
    // The amounts as the server sent them back (610 or 610.0).
    QVERIFY2(file[2].at(4).startsWith(QStringLiteral("Cash : 610")) &&
                 file[2].at(4).contains(QStringLiteral(", UPI : 610")),
             qPrintable(file[2].at(4)));
    // Skips the first 14 cells and compares all that remain, so this also fixes the row's length
    // at 16 cells.
    QCOMPARE(file[3].mid(14), (QStringList{"Total", "1220.00"}));

    // Nothing in the returns or purchases of the day.
    const int returns = static_cast<int>(reporttype::all().indexOf(ReportType::saleReturn));
    // A day without returns still opens the table, with no lines at all: the blank row seen before
    // the sale is absent too.
    const auto noReturns = view(returns, true);
    QVERIFY(noReturns.has_value());
    QVERIFY(noReturns->prepared);
    QCOMPARE(noReturns->prepared->lines().size(), std::size_t(0));
    const auto returnsFile = exported(*noReturns);
    QCOMPARE(returnsFile.size(), 2); // titles and the totals row
    // The total sits one column further left than in the sales file, so 13 cells are skipped here.
    QCOMPARE(returnsFile[1].mid(13), (QStringList{"Total", "0.00"}));
}

QTEST_MAIN(TestE2eReports)
#include "tst_e2e_reports.moc"
