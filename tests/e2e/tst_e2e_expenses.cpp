/*
 * Takes the expense list and its form through adding, editing and deleting on a real server,
 * without any views. The list's add() and edit() give a task that is still open while the form is
 * shown; saveForm() plays the form's part, saves, and then waits for that task, so the list can be
 * checked directly afterwards. Server, app and login are made once, and the steps of the single
 * scenario build on each other.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "net/apiv1service.h"
#include "pages/createexpensepage.h"
#include "pages/expensepage.h"
#include "serverprocess.h"
#include "services/authservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@sharmastores.in");
const QString kPassword = QStringLiteral("kirana-since-1987");

} // namespace

/** The expense screens against a real tavlopos-server: add, edit and delete, watching the list. */
class TestE2eExpenses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void addEditDelete();

private:
    /** The form the list screen opened, filled by `fill` and saved; the list then reloads. */
    void saveForm(QCoro::Task<> opening, const std::function<void(CreateExpensePage &)> &fill);
    [[nodiscard]] static QString shown(ExpensePage &page, int row, int role);

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced by the server's
    // Made once in initTestCase, so its messages collect over the whole scenario.
    std::unique_ptr<TestApp> m_app;
};

void TestE2eExpenses::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Sharma Stores")));
    m_app = std::make_unique<TestApp>(m_unused);
    // Has to precede the first use of the client, which takes its origin from here; signing in
    // then needs the shop added above.
    m_app->config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

void TestE2eExpenses::cleanupTestCase()
{
    m_app.reset();
}

// A row that does not exist also reads as an empty string, which is why the row counts are checked
// separately.
QString TestE2eExpenses::shown(ExpensePage &page, int row, int role)
{
    return page.expenses()->index(row).data(role).toString();
}

// A QCoro task starts running when it is called, so the list has already begun to open the form.
// Taking the task by value keeps it until it is awaited at the end.
void TestE2eExpenses::saveForm(QCoro::Task<> opening,
                               const std::function<void(CreateExpensePage &)> &fill)
{
    Navigator &navigator = m_app->navigator();
    QTRY_COMPARE(navigator.currentRoute(), Routes::createExpense);
    // What the form's view does: make its page object with the route's argument.
    CreateExpensePage form;
    // The argument of the topmost entry tells the form which expense it is for, as the list passed
    // it.
    form.setExpenseId(navigator.entries().back().argument);
    form.open();
    // Filling has to wait for the load: when editing, `fill` first compares the stored values and
    // then changes them.
    QTRY_VERIFY(!form.loading());
    QCOMPARE(form.loadError(), QString());
    fill(form);
    QCoro::waitFor(form.save());
    // Saving has to close the form. This is checked before the wait below, which might not end
    // while the form is still open.
    QCOMPARE(navigator.currentRoute(), Routes::splash);
    // Tasks can only be moved. Once this one is done, the list has been through its reload.
    QCoro::waitFor(std::move(opening));
}

void TestE2eExpenses::addEditDelete()
{
    ExpensePage page;
    page.open();
    QTRY_COMPARE(page.status(), ExpensePage::Status::Listed);
    QCOMPARE(page.expenses()->count(), 0);

    saveForm(page.add(), [](CreateExpensePage &form) {
        form.setHeader(QStringLiteral("Shop rent"));
        form.setAmount(QStringLiteral("2500"));
        form.setModeOfPayment(QStringLiteral("Bank Transfer"));
    });
    saveForm(page.add(), [](CreateExpensePage &form) {
        form.setHeader(QStringLiteral("Tea for staff"));
        form.setAmount(QStringLiteral("40.50"));
        form.setDescription(QStringLiteral("Four cups"));
        form.setModeOfPayment(QStringLiteral("Cash"));
    });
    QCOMPARE(page.status(), ExpensePage::Status::Listed);
    QCOMPARE(page.expenses()->count(), 2);
    // Newest first.
    QCOMPARE(shown(page, 0, ExpenseListModel::HeaderRole), QStringLiteral("Tea for staff"));
    // The amount is kept as a number, so the typed "40.50" loses its last zero; a whole amount is
    // shown with one decimal, as in "₹2750.0" below.
    QCOMPARE(shown(page, 0, ExpenseListModel::AmountRole), QStringLiteral("₹40.5"));
    QCOMPARE(shown(page, 0, ExpenseListModel::DescriptionRole), QStringLiteral("Four cups"));
    QCOMPARE(shown(page, 1, ExpenseListModel::HeaderRole), QStringLiteral("Shop rent"));
    QCOMPARE(shown(page, 1, ExpenseListModel::ModeOfPaymentRole), QStringLiteral("Bank Transfer"));
    QCOMPARE(shown(page, 1, ExpenseListModel::DescriptionRole), QString());

    // Edit the rent: the form shows what was stored; the entry keeps its date.
    const QString rentId = shown(page, 1, ExpenseListModel::IdRole);
    // Copied by value, since the reload after the edit may replace the entry that find() points
    // to.
    const tavlo::DateTime rentDate = page.expenses()->find(rentId)->date;
    // The form gives the amount as "2500", without the decimal that the list adds. The description
    // and mode are left alone and have to survive the save.
    saveForm(page.edit(rentId), [](CreateExpensePage &form) {
        QCOMPARE(form.header(), QStringLiteral("Shop rent"));
        QCOMPARE(form.amount(), QStringLiteral("2500"));
        QCOMPARE(form.description(), QString());
        QCOMPARE(form.modeOfPayment(), QStringLiteral("Bank Transfer"));
        form.setAmount(QStringLiteral("2750"));
    });
    QCOMPARE(page.expenses()->count(), 2);
    // Still the older entry.
    QCOMPARE(shown(page, 1, ExpenseListModel::IdRole), rentId);
    QCOMPARE(shown(page, 1, ExpenseListModel::AmountRole), QStringLiteral("₹2750.0"));
    // To the microsecond.
    QCOMPARE(page.expenses()->find(rentId)->date, rentDate);
    // No description stays none.
    QCOMPARE(shown(page, 1, ExpenseListModel::DescriptionRole), QString());

    QCoro::waitFor(page.remove(rentId));
    QCOMPARE(page.status(), ExpensePage::Status::Listed);
    QCOMPARE(page.expenses()->count(), 1);
    QCOMPARE(shown(page, 0, ExpenseListModel::HeaderRole), QStringLiteral("Tea for staff"));
    // Covers every step since the app was made, not just the removal.
    QVERIFY(m_app->snackMessages(GlobalServices::SnackKind::Error).isEmpty());
}

QTEST_GUILESS_MAIN(TestE2eExpenses)
#include "tst_e2e_expenses.moc"
