#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "models/productforminput.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/reportspage.h"
#include "serverprocess.h"
#include "services/authservice.h"
#include "services/expenseservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@guptageneral.in");
const QString kPassword = QStringLiteral("ledger-and-chai-42");

} // namespace

/** The reports page against a real tavlopos-server: the day's expenses and the stock. */
class TestE2eReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void todaysExpenses();
    void stock();

private:
    /** "View" on a fresh reports page with `kind` and today; the table's argument. */
    [[nodiscard]] std::optional<tableArg> view(int kind, bool withDates);

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced by the server's
    std::unique_ptr<TestApp> m_app;
};

void TestE2eReports::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Gupta General Store")));
    m_app = std::make_unique<TestApp>(m_unused);
    m_app->config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

void TestE2eReports::cleanupTestCase()
{
    m_app.reset();
}

std::optional<tableArg> TestE2eReports::view(int kind, bool withDates)
{
    ReportsPage page;
    page.toggleReport(kind);
    if (withDates) {
        page.setStartDate(QDate::currentDate());
        page.setEndDate(QDate::currentDate());
    }
    if (!QCoro::waitFor(page.view()))
        return std::nullopt;
    if (m_app->navigator().currentRoute() != Routes::reportTable)
        return std::nullopt;
    auto argument = m_app->navigator().entries().back().argument.value<tableArg>();
    m_app->navigator().pop();
    return argument;
}

void TestE2eReports::todaysExpenses()
{
    for (const char *amount : {"250", "99.50"}) {
        ExpenseFormInput form;
        form.header = QStringLiteral("Tea for staff");
        form.amount = QString::fromLatin1(amount);
        form.modeOfPayment = QStringLiteral("Cash");
        form.date = tavlo::DateTime::now();
        const ApiResponse saved = QCoro::waitFor(ExpenseService().createExpense(form));
        QVERIFY2(saved.isSuccess(), saved.rawBody.constData());
    }

    const int expense = static_cast<int>(reporttype::all().indexOf(ReportType::expense));
    const auto table = view(expense, true);
    QVERIFY(table.has_value());
    QCOMPARE(table->reportKind, QStringLiteral("ReportType.expense"));
    QVERIFY(table->expenses.has_value());
    QCOMPARE(table->expenses->size(), 2);
    QCOMPARE(table->expenses->at(1).amount, 99.5);
    QVERIFY(!table->orders && !table->products);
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
    QCOMPARE(table->products->first()->name.value_or(QString()), QStringLiteral("Basmati Rice 5kg"));
}

QTEST_MAIN(TestE2eReports)
#include "tst_e2e_reports.moc"
