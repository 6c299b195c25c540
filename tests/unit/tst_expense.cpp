#include "fakebackend.h"
#include "jsonfixtures.h"
#include "models/expense.h"
#include "services/expenseservice.h"
#include "state/expensecubit.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace jsonfixtures;
using Reply = FakeBackend::Reply;

/** Expense records, their requests and the state holder of the expense screens. */
class TestExpense : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void expenseFromMap_data();
    void expenseFromMap();
    void formInputRoundTrip_data();
    void formInputRoundTrip();

    void requests_data();
    void requests();

    void loadList_data();
    void loadList();
    void latestLoadWins();
    void save_data();
    void save();
    void deleteReloads_data();
    void deleteReloads();

private:
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

namespace {

Json storedExpense()
{
    return parse(QStringLiteral(
        R"({"_id": "e1", "header": "Shop rent", "amount": 2500, "description": "March",)"
        R"( "modeOfPayment": "Bank Transfer", "date": "2024-03-05T14:07:09.123456",)"
        R"( "createdAt": "2024-03-06T04:00:00.000Z", "__v": 0})"));
}

tavlo::DateTime at(const char *text)
{
    return *tavlo::DateTime::parse(QString::fromLatin1(text));
}

} // namespace

void TestExpense::initTestCase()
{
    // India's zone: local and UTC differ, so a UTC value shown as local time is caught.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
}

void TestExpense::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestExpense::cleanup()
{
    m_app.reset();
    m_backend.reset();
}

void TestExpense::expenseFromMap_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QString>("errorKey"); // empty when it decodes
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("date"); // as parsed: local unless it ends in Z

    QTest::newRow("stored entry") << "{}" << QStringList{} << "" << 2500.0
                                  << "2024-03-05T14:07:09.123456";
    QTest::newRow("no date: dated by createdAt")
        << "{}" << QStringList{"date"} << "" << 2500.0 << "2024-03-06T04:00:00.000Z";
    QTest::newRow("null date: dated by createdAt")
        << R"({"date": null})" << QStringList{} << "" << 2500.0 << "2024-03-06T04:00:00.000Z";
    QTest::newRow("decimal amount")
        << R"({"amount": 12.5})" << QStringList{} << "" << 12.5 << "2024-03-05T14:07:09.123456";
    QTest::newRow("amount as numeric text")
        << R"({"amount": "99.90"})" << QStringList{} << "" << 99.9 << "2024-03-05T14:07:09.123456";
    QTest::newRow("optional texts absent")
        << "{}" << QStringList{"header", "description", "modeOfPayment", "__v"} << "" << 2500.0
        << "2024-03-05T14:07:09.123456";
    QTest::newRow("no amount fails") << "{}" << QStringList{"amount"} << "amount" << 0.0 << "";
    QTest::newRow("amount word fails")
        << R"({"amount": "rent"})" << QStringList{} << "amount" << 0.0 << "";
    QTest::newRow("no id fails") << "{}" << QStringList{"_id"} << "_id" << 0.0 << "";
    QTest::newRow("no date at all fails")
        << "{}" << QStringList{"date", "createdAt"} << "createdAt" << 0.0 << "";
    QTest::newRow("malformed date fails")
        << R"({"date": "last week"})" << QStringList{} << "date" << 0.0 << "";
    QTest::newRow("header number fails")
        << R"({"header": 5})" << QStringList{} << "header" << 0.0 << "";
}

void TestExpense::expenseFromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(QString, errorKey);
    QFETCH(double, amount);
    QFETCH(QString, date);

    QString error;
    const auto expense = Expense::fromMap(edited(storedExpense(), set, remove), &error);
    if (!errorKey.isEmpty()) {
        QVERIFY(!expense);
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
        return;
    }
    QVERIFY2(expense, qPrintable(error));
    QCOMPARE(expense->_id, QStringLiteral("e1"));
    QCOMPARE(expense->amount, amount);
    QCOMPARE(expense->date, at(date.toLatin1().constData()));
    QCOMPARE(expense->date.isUtc(), date.endsWith(QLatin1Char('Z')));
    QCOMPARE(expense->header.has_value(), !remove.contains(QStringLiteral("header")));
    QCOMPARE(expense->description.has_value(), !remove.contains(QStringLiteral("description")));
}

void TestExpense::formInputRoundTrip_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QString>("body"); // what saving it unchanged sends

    QTest::newRow("stored entry keeps its date")
        << "{}" << QStringList{}
        << R"({"header":"Shop rent","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"2500","id":"e1","date":"2024-03-05T14:07:09.123456"})";
    QTest::newRow("no description and no mode: sent as absent, never as the word null")
        << "{}" << QStringList{"description", "modeOfPayment"}
        << R"({"header":"Shop rent","description":null,"modeOfPayment":null,)"
           R"("amount":"2500","id":"e1","date":"2024-03-05T14:07:09.123456"})";
    QTest::newRow("null description and mode")
        << R"({"description": null, "modeOfPayment": null})" << QStringList{}
        << R"({"header":"Shop rent","description":null,)"
           R"("modeOfPayment":null,"amount":"2500",)"
           R"("id":"e1","date":"2024-03-05T14:07:09.123456"})";
    QTest::newRow("UTC date is sent back as the same moment in local time")
        << R"({"date": "2024-03-31T20:00:00.000Z", "amount": 12.5})" << QStringList{}
        << R"({"header":"Shop rent","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"12.5","id":"e1","date":"2024-04-01T01:30:00.000"})";
    QTest::newRow("no date: createdAt is kept")
        << "{}" << QStringList{"date"}
        << R"({"header":"Shop rent","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"2500","id":"e1","date":"2024-03-06T09:30:00.000"})";
    QTest::newRow("no date at all: none sent")
        << "{}" << QStringList{"date", "createdAt", "header"}
        << R"({"header":"","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"2500","id":"e1","date":null})";
}

void TestExpense::formInputRoundTrip()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(QString, body);
    QString error;
    const auto input = ExpenseFormInput::fromMap(edited(storedExpense(), set, remove), &error);
    QVERIFY2(input, qPrintable(error));
    QCOMPARE(dump(input->toMap()), body);
}

void TestExpense::requests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("body");

    QTest::newRow("list") << "list"
                          << "GET"
                          << "/api/v1/expense/all"
                          << "";
    QTest::newRow("one, id as one path segment") << "one"
                                                 << "GET"
                                                 << "/api/v1/expense/e%2F1%3Fx"
                                                 << "";
    QTest::newRow("create: id null, the typed amount as a text")
        << "create"
        << "POST"
        << "/api/v1/add/expense"
        << R"({"header":"Tea","description":null,"modeOfPayment":"Cash","amount":"040.50",)"
           R"("id":null,"date":"2024-03-05T14:07:09.123456"})";
    QTest::newRow("update: the same keys, to the entry's path")
        << "update"
        << "PUT"
        << "/api/v1/update/expense/e%2F1%3Fx"
        << R"({"header":"Tea","description":null,"modeOfPayment":"Cash","amount":"040.50",)"
           R"("id":"e/1?x","date":"2024-03-05T14:07:09.123456"})";
    QTest::newRow("delete") << "delete"
                            << "DELETE"
                            << "/api/v1/del/expense/e%2F1%3Fx"
                            << "";
}

void TestExpense::requests()
{
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(QString, body);

    m_backend->onJson(method.toStdString(), "/api/v1/*", 200, {{"success", true}});
    ExpenseFormInput input;
    input.header = QStringLiteral("Tea");
    input.amount = QStringLiteral("040.50");
    input.modeOfPayment = QStringLiteral("Cash");
    input.date = at("2024-03-05T14:07:09.123456");
    const QString id = QStringLiteral("e/1?x");
    ExpenseService service;
    ApiResponse response;
    if (operation == QLatin1String("list")) {
        response = QCoro::waitFor(service.getAllExpense());
    } else if (operation == QLatin1String("one")) {
        response = QCoro::waitFor(service.getExpenseById(id));
    } else if (operation == QLatin1String("create")) {
        response = QCoro::waitFor(service.createExpense(input));
    } else if (operation == QLatin1String("update")) {
        input.id = id;
        response = QCoro::waitFor(service.updateExpense(input));
    } else {
        response = QCoro::waitFor(service.deleteExpense(id));
    }
    QVERIFY(response.isSuccess());
    const auto request = m_backend->lastRequest();
    QCOMPARE(QString::fromStdString(request.method), method);
    QCOMPARE(QString::fromStdString(request.target), target);
    QCOMPARE(QString::fromStdString(request.body), body);
}

void TestExpense::loadList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("listed");     // false: ExpenseError
    QTest::addColumn<QStringList>("ids"); // in the order of the answer

    const QString two = QStringLiteral(
        R"({"allExpense": [{"_id": "a", "amount": 1, "date": "2024-03-05T10:00:00"},)"
        R"( {"_id": "b", "amount": 2, "createdAt": "2024-03-06T10:00:00Z"}]})");
    QTest::newRow("two entries in the order received")
        << 200 << two << true << QStringList{"a", "b"};
    QTest::newRow("none") << 200 << R"({"allExpense": []})" << true << QStringList{};
    QTest::newRow("refused") << 500 << R"({"message": "Database down"})" << false << QStringList{};
    QTest::newRow("no list") << 200 << R"({"expenses": []})" << false << QStringList{};
    QTest::newRow("an entry without amount")
        << 200 << R"({"allExpense": [{"_id": "a", "date": "2024-03-05"}]})" << false
        << QStringList{};
}

void TestExpense::loadList()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, listed);
    QFETCH(QStringList, ids);
    m_backend->onJson("GET", "/api/v1/expense/all", status, parse(body));

    ExpenseCubit cubit;
    QCOMPARE(cubit.kind(), ExpenseCubit::Kind::Initial);
    QList<ExpenseCubit::Kind> kinds;
    connect(&cubit, &ExpenseCubit::stateChanged, this, [&] { kinds.append(cubit.kind()); });
    QCoro::waitFor(cubit.getExpense());

    QCOMPARE(kinds.first(), ExpenseCubit::Kind::Loading);
    QCOMPARE(kinds.size(), 2);
    if (!listed) {
        QCOMPARE(cubit.kind(), ExpenseCubit::Kind::Error);
        QCOMPARE(cubit.errorMessage(), QStringLiteral("Failed to get expenses"));
        return;
    }
    QCOMPARE(cubit.kind(), ExpenseCubit::Kind::ListRender);
    QStringList got;
    for (const Expense &e : *cubit.expenses())
        got.append(e._id);
    QCOMPARE(got, ids);
}

void TestExpense::latestLoadWins()
{
    // The first answer is slow and arrives last: it must not replace the newer list.
    m_backend->queue(
        "GET", "/api/v1/expense/all",
        Reply::json(200,
                    parse(R"({"allExpense": [{"_id": "old", "amount": 1, "date": "2024-03-05"}]})"))
            .after(std::chrono::milliseconds(300)));
    m_backend->queueJson(
        "GET", "/api/v1/expense/all", 200,
        parse(R"({"allExpense": [{"_id": "new", "amount": 1, "date": "2024-03-05"}]})"));
    ExpenseCubit cubit;
    auto first = cubit.getExpense();
    QCoro::waitFor(cubit.getExpense());
    QCOMPARE(cubit.expenses()->first()._id, QStringLiteral("new"));
    QCoro::waitFor(std::move(first));
    QCOMPARE(m_backend->requests("GET", "/api/v1/expense/all").size(), 2u);
    QCOMPARE(cubit.expenses()->first()._id, QStringLiteral("new"));
}

void TestExpense::save_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message"); // empty: ExpenseCreated

    QTest::newRow("create") << false << 201 << R"({"success": true})"
                            << "";
    QTest::newRow("update") << true << 200 << R"({"success": true})"
                            << "";
    QTest::newRow("refused: the server's message")
        << false << 400 << R"({"message": "amount must be a number"})"
        << "amount must be a number";
    QTest::newRow("refused without message: the request's error") << true << 404 << "{}"
                                                                  << "";
}

void TestExpense::save()
{
    QFETCH(bool, edit);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, message);
    m_backend->onJson("POST", "/api/v1/add/expense", status, parse(body));
    m_backend->onJson("PUT", "/api/v1/update/expense/e1", status, parse(body));

    ExpenseFormInput input;
    input.amount = QStringLiteral("10");
    if (edit)
        input.id = QStringLiteral("e1");
    ExpenseCubit cubit;
    QList<ExpenseCubit::Kind> kinds;
    connect(&cubit, &ExpenseCubit::stateChanged, this, [&] { kinds.append(cubit.kind()); });
    QCoro::waitFor(cubit.createExpense(input));

    QCOMPARE(m_backend->requests().size(), 1u);
    QCOMPARE(m_backend->lastRequest().method, std::string(edit ? "PUT" : "POST"));
    QCOMPARE(kinds.first(), ExpenseCubit::Kind::Loading);
    if (status < 300) {
        QCOMPARE(cubit.kind(), ExpenseCubit::Kind::Created);
        return;
    }
    QCOMPARE(cubit.kind(), ExpenseCubit::Kind::Error);
    if (message.isEmpty())
        QVERIFY2(!cubit.errorMessage().isEmpty(), "the request's own error text");
    else
        QCOMPARE(cubit.errorMessage(), message);
}

void TestExpense::deleteReloads_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("errorOnTheWay");
    QTest::newRow("deleted") << 200 << false;
    QTest::newRow("refused: error, then the list again") << 403 << true;
}

void TestExpense::deleteReloads()
{
    QFETCH(int, status);
    QFETCH(bool, errorOnTheWay);
    m_backend->onJson("DELETE", "/api/v1/del/expense/e1", status, {{"message", "Not yours"}});
    m_backend->onJson("GET", "/api/v1/expense/all", 200, {{"allExpense", Json::array()}});

    ExpenseCubit cubit;
    QStringList messages;
    connect(&cubit, &ExpenseCubit::stateChanged, this, [&] {
        if (cubit.kind() == ExpenseCubit::Kind::Error)
            messages.append(cubit.errorMessage());
    });
    Expense expense;
    expense._id = QStringLiteral("e1");
    QCoro::waitFor(cubit.deleteExpense(expense));

    QCOMPARE(messages, errorOnTheWay ? QStringList{"Not yours"} : QStringList{});
    QCOMPARE(cubit.kind(), ExpenseCubit::Kind::ListRender);
    QCOMPARE(m_backend->requests("GET", "/api/v1/expense/all").size(), 1u);
}

QTEST_GUILESS_MAIN(TestExpense)
#include "tst_expense.moc"
