/*
 * Tests expenses from the stored record up to the screens, with a FakeBackend that answers
 * requests and records them. Data runs from JSON through the records, ExpenseService and
 * ExpenseCubit to the two pages and back out as request bodies; the lower stages are checked alone
 * before the pages use them. The tests start coroutines and either wait for them to end or poll
 * with QTRY while one is suspended at a prompt, a form or a held answer. A fixed time zone, and a
 * backend and app rebuilt for each run, keep the expected texts and request counts exact.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "heldanswer.h"
#include "jsonfixtures.h"
#include "models/expense.h"
#include "pages/createexpensepage.h"
#include "pages/expensepage.h"
#include "pages/pinvalidation.h"
#include "pinprompt.h"
#include "services/expenseservice.h"
#include "state/expensecubit.h"
#include "testapp.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <future>
#include <utility>

using namespace jsonfixtures;
using Reply = FakeBackend::Reply;

/** Expense records, their requests, the state holder, the list screen and the expense form. */
class TestExpense : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls initTestCase() once, and init() and cleanup() around every run of a test, which
    // means once per data row. A slot ending in _data fills the table for the slot of the same
    // name.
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

    void cardTexts_data();
    void cardTexts();
    void listNewestFirst();
    void failedListLoadOffersRetry();
    void protectedActions_data();
    void protectedActions();
    void addReloadsWhenTheFormCloses();

    void newExpenseBody();
    void editSendsBackWhatItLoaded_data();
    void editSendsBackWhatItLoaded();
    void failedLoadForEditingNeverSaves();
    void doubleTapSavesOnce();
    void refusedSaveKeepsTheForm_data();
    void refusedSaveKeepsTheForm();
    void amountRules_data();
    void amountRules();

private:
    // Declared before m_app, which is built on it, so it is also destroyed after it.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

namespace {

// The record the tables start from; a row's set and remove columns change it through edited(). Its
// date is local and its createdAt is UTC on the next day, so a test can tell which of the two was
// used.
Json storedExpense()
{
    return parse(QStringLiteral(
        R"({"_id": "e1", "header": "Shop rent", "amount": 2500, "description": "March",)"
        R"( "modeOfPayment": "Bank Transfer", "date": "2024-03-05T14:07:09.123456",)"
        R"( "createdAt": "2024-03-06T04:00:00.000Z", "__v": 0})"));
}

// The text must parse, as the optional is dereferenced unchecked; rows that expect an error return
// before reaching it.
tavlo::DateTime at(const char *text)
{
    return *tavlo::DateTime::parse(QString::fromLatin1(text));
}

} // namespace

void TestExpense::initTestCase()
{
    // India's zone: local and UTC differ, so a UTC value shown as local time is caught.
    qputenv("TZ", "Asia/Kolkata");
    // The C library has to take up the new TZ before local times are worked out; the expected
    // texts below depend on UTC+5:30.
    tzset();
}

// Runs before each data row too, so recorded requests, canned answers and open routes do not carry
// over from one row to the next.
void TestExpense::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestExpense::cleanup()
{
    // The app goes first because it was built on the backend. A test may have dropped the backend
    // already; resetting an empty pointer does nothing.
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
    // The fallback covers a missing or null date, while the malformed one further down is an error
    // even though createdAt is there to use.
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
    // Failing rows stop here, so their zero amount and empty date are only fillers and never reach
    // the checks below.
    if (!errorKey.isEmpty()) {
        QVERIFY(!expense);
        // The key is sought with its quotation marks, so that a word such as amount in running
        // text doesn't count as a match.
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
        return;
    }
    QVERIFY2(expense, qPrintable(error));
    QCOMPARE(expense->_id, QStringLiteral("e1"));
    QCOMPARE(expense->amount, amount);
    QCOMPARE(expense->date, at(date.toLatin1().constData()));
    // Parsing keeps the kind of time: Z gives a UTC value and no mark gives a local one, without
    // conversion.
    QCOMPARE(expense->date.isUtc(), date.endsWith(QLatin1Char('Z')));
    QCOMPARE(expense->header.has_value(), !remove.contains(QStringLiteral("header")));
    QCOMPARE(expense->description.has_value(), !remove.contains(QStringLiteral("description")));
}

// The form's input is more lenient than Expense: a record with neither date nor createdAt, which
// Expense::fromMap() refuses, is accepted here and sends a null date. Amounts become text without
// a needless fraction, so 2500 is sent as "2500" and 12.5 as "12.5".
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
    // 20:00 UTC plus 5:30 is 01:30 on the next day, so the date sent reads 1 April although the
    // moment is unchanged.
    QTest::newRow("UTC date is sent back as the same moment in local time")
        << R"({"date": "2024-03-31T20:00:00.000Z", "amount": 12.5})" << QStringList{}
        << R"({"header":"Shop rent","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"12.5","id":"e1","date":"2024-04-01T01:30:00.000"})";
    QTest::newRow("no date: createdAt is kept")
        << "{}" << QStringList{"date"}
        << R"({"header":"Shop rent","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"2500","id":"e1","date":"2024-03-06T09:30:00.000"})";
    // A missing header is sent as an empty text, while a missing description or mode of payment
    // goes out as null.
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
    // Comparing the dumped text checks the key order, the nulls and the decimals of the date as
    // well as the values.
    QCOMPARE(dump(input->toMap()), body);
}

// The id e/1?x holds two characters that would change the URL: a bare slash would add a path
// segment and a bare question mark would start a query. They must arrive as %2F and %3F.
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
    // The amount 040.50 goes out as typed, with its leading and its last zero, so nothing on the
    // way may turn it into a number.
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

    // The wildcard answers any path of this method with success, so a wrong path shows up in the
    // comparison of the recorded request below instead of as a failed response.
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

    // Entry b is newer by its createdAt than a and yet comes second, which shows that the cubit
    // doesn't sort; ordering is left to the page.
    const QString two = QStringLiteral(
        R"({"allExpense": [{"_id": "a", "amount": 1, "date": "2024-03-05T10:00:00"},)"
        R"( {"_id": "b", "amount": 2, "createdAt": "2024-03-06T10:00:00Z"}]})");
    QTest::newRow("two entries in the order received")
        << 200 << two << true << QStringList{"a", "b"};
    QTest::newRow("none") << 200 << R"({"allExpense": []})" << true << QStringList{};
    QTest::newRow("refused") << 500 << R"({"message": "Database down"})" << false << QStringList{};
    QTest::newRow("no list") << 200 << R"({"expenses": []})" << false << QStringList{};
    // One entry that can't be decoded fails the whole list; it isn't shown without that entry.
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
    // Connected after the check of Initial, so the list holds only the changes getExpense()
    // reports: Loading and one final state.
    connect(&cubit, &ExpenseCubit::stateChanged, this, [&] { kinds.append(cubit.kind()); });
    QCoro::waitFor(cubit.getExpense());

    QCOMPARE(kinds.first(), ExpenseCubit::Kind::Loading);
    QCOMPARE(kinds.size(), 2);
    if (!listed) {
        QCOMPARE(cubit.kind(), ExpenseCubit::Kind::Error);
        // The message is fixed; the server's "Database down" isn't passed on here.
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
    // The first load's answer is held back until the second load has shown its
    // list, so the older answer arrives last whatever the machine's load: it
    // must not replace the newer list.
    auto held = std::make_shared<HeldAnswer>();
    // A failed check returns early, and the backend would then stay blocked in the held handler;
    // the guard lets it go. On the normal path release() runs twice, so it has to bear repetition.
    const auto releaseAtEnd = qScopeGuard([held] { held->release(); });
    // The handler shares ownership of held, as it stays registered with the backend after this
    // function returns.
    m_backend->onHandler("GET", "/api/v1/expense/all", [held](const FakeBackend::Request &) {
        const char *id = held->waitIfFirst() ? "old" : "new";
        return Reply::json(
            200,
            {{"allExpense", Json::array({{{"_id", id}, {"amount", 1}, {"date", "2024-03-05"}}})}});
    });

    ExpenseCubit cubit;
    auto first = cubit.getExpense();
    // Without this wait the second request could reach the backend first and be the one held,
    // which would reverse the test.
    QTRY_COMPARE(held->arrivals.load(), 1); // the first load waits at the backend
    QCoro::waitFor(cubit.getExpense());
    QCOMPARE(cubit.kind(), ExpenseCubit::Kind::ListRender);
    QCOMPARE(cubit.expenses()->first()._id, QStringLiteral("new"));

    held->release();
    // Waiting for the older load's coroutine to finish puts the checks below after the moment at
    // which it could have overwritten the list.
    QCoro::waitFor(std::move(first));
    // Two arrivals in all: dropping the old answer caused no further load.
    QCOMPARE(held->arrivals.load(), 2);
    QCOMPARE(cubit.kind(), ExpenseCubit::Kind::ListRender);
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
    // An empty message means success in the first two rows and an unspecified but non-empty error
    // here; the status tells them apart.
    QTest::newRow("refused without message: the request's error") << true << 404 << "{}"
                                                                  << "";
}

void TestExpense::save()
{
    QFETCH(bool, edit);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, message);
    // Both routes get the same answer, so a save sent by the wrong method is still answered and is
    // caught by the check of lastRequest() below.
    m_backend->onJson("POST", "/api/v1/add/expense", status, parse(body));
    m_backend->onJson("PUT", "/api/v1/update/expense/e1", status, parse(body));

    ExpenseFormInput input;
    input.amount = QStringLiteral("10");
    // The id alone decides between the two requests: with one it is a PUT to the entry, without
    // one a POST.
    if (edit)
        input.id = QStringLiteral("e1");
    ExpenseCubit cubit;
    QList<ExpenseCubit::Kind> kinds;
    connect(&cubit, &ExpenseCubit::stateChanged, this, [&] { kinds.append(cubit.kind()); });
    QCoro::waitFor(cubit.createExpense(input));

    // A single request means that a save doesn't reload the list, unlike a delete; the page does
    // that when the form closes.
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

// Deleting ends in a list whether the server agrees or not, so an error lasts only until the
// reload and can't be read from the final state.
void TestExpense::deleteReloads()
{
    QFETCH(int, status);
    QFETCH(bool, errorOnTheWay);
    m_backend->onJson("DELETE", "/api/v1/del/expense/e1", status, {{"message", "Not yours"}});
    m_backend->onJson("GET", "/api/v1/expense/all", 200, {{"allExpense", Json::array()}});

    ExpenseCubit cubit;
    QStringList messages;
    // Collects errors as they pass, because the reload replaces the state before waitFor()
    // returns.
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

void TestExpense::cardTexts_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("amountText");

    // The test runs in India's zone (UTC+5:30).
    QTest::newRow("local time as sent") << "2024-03-05T14:07:09.123456" << 250.0 << "05-03-2024"
                                        << "2:07 PM"
                                        << "₹250.0";
    // 08:37 UTC plus 5:30 is 14:07, the same clock time as in the row above.
    QTest::newRow("UTC: the local date and the local clock time")
        << "2024-03-05T08:37:09.123Z" << 12.5 << "05-03-2024"
        << "2:07 PM"
        << "₹12.5";
    // 20:00 plus 5:30 passes midnight, so date and time both have to come from the converted
    // value. The amount shows the double with as many digits as it needs to read back exactly,
    // without rounding to two places.
    QTest::newRow("UTC evening is the next local day")
        << "2024-03-05T20:00:00Z" << 0.1 + 0.2 << "06-03-2024"
        << "1:30 AM"
        << "₹0.30000000000000004";
    // The hour 0 is written as 12 AM, and a whole amount keeps one decimal and gets no exponent,
    // however large the 1e6 looks.
    QTest::newRow("midnight") << "2024-03-06T00:05:00" << 1e6 << "06-03-2024"
                              << "12:05 AM"
                              << "₹1000000.0";
}

void TestExpense::cardTexts()
{
    QFETCH(QString, date);
    QFETCH(double, amount);
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(QString, amountText);
    const auto parsed = tavlo::DateTime::parse(date);
    QVERIFY(parsed);
    QCOMPARE(ExpenseListModel::dayText(*parsed), day);
    QCOMPARE(ExpenseListModel::timeText(*parsed), time);
    QCOMPARE(ExpenseListModel::amountText(amount), amountText);
}

namespace {

// Wraps the entries in the shape the list request answers with. The list has to start as an array:
// a plain Json is null, and listOf({}) would then send null instead of an empty list.
Json listOf(std::initializer_list<const char *> entries)
{
    Json list = Json::array();
    for (const char *entry : entries)
        list.push_back(parse(QString::fromUtf8(entry)));
    return Json{{"allExpense", list}};
}

// Reads the ids through the model's role in row order, so it sees what a view would show.
QStringList shownIds(ExpensePage &page)
{
    QStringList ids;
    auto *model = page.expenses();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row).data(ExpenseListModel::IdRole).toString());
    return ids;
}

} // namespace

// Sends the entries out of order to show that the page sorts what the cubit leaves as received.
void TestExpense::listNewestFirst()
{
    m_backend->onJson(
        "GET", "/api/v1/expense/all", 200,
        listOf({R"({"_id": "fifth", "amount": 1, "date": "2024-03-05T10:00:00"})",
                R"({"_id": "sixth", "amount": 2, "date": "2024-03-06T10:00:00"})",
                R"({"_id": "created", "amount": 3, "createdAt": "2024-03-05T12:00:00Z"})",
                R"({"_id": "fourth", "header": "Tea", "amount": 4, "date": "2024-03-04"})"}));
    ExpensePage page;
    QCOMPARE(page.status(), ExpensePage::Status::Loading);
    page.open();
    QTRY_COMPARE(page.status(), ExpensePage::Status::Listed);
    // "created" is dated by createdAt: 17:30 in India, after "fifth" at 10:00.
    QCOMPARE(shownIds(page), (QStringList{"sixth", "created", "fifth", "fourth"}));
    const QModelIndex last = page.expenses()->index(3);
    QCOMPARE(last.data(ExpenseListModel::HeaderRole).toString(), QStringLiteral("Tea"));
    QCOMPARE(last.data(ExpenseListModel::DateRole).toString(), QStringLiteral("04-03-2024"));
    QCOMPARE(last.data(ExpenseListModel::AmountRole).toString(), QStringLiteral("₹4.0"));
    // An absent optional text reads as an empty string from the model, not as a placeholder word.
    QCOMPARE(last.data(ExpenseListModel::DescriptionRole).toString(), QString());
    QCOMPARE(last.data(ExpenseListModel::ModeOfPaymentRole).toString(), QString());
}

void TestExpense::failedListLoadOffersRetry()
{
    // The queued answer is used up by the first request; the standing one then serves the retry.
    m_backend->queueJson("GET", "/api/v1/expense/all", 500, {{"message", "Database is down"}});
    m_backend->onJson("GET", "/api/v1/expense/all", 200,
                      listOf({R"({"_id": "a", "amount": 1, "date": "2024-03-05"})"}));
    ExpensePage page;
    page.open();
    QTRY_COMPARE(page.status(), ExpensePage::Status::Failed);
    QCOMPARE(page.errorMessage(), QStringLiteral("Failed to get expenses"));
    // The two texts differ: the page keeps its fixed message and the snack shows the server's own.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"Database is down"});
    page.retry();
    QTRY_COMPARE(page.status(), ExpensePage::Status::Listed);
    QCOMPARE(shownIds(page), QStringList{"a"});
    QCOMPARE(page.errorMessage(), QString());
}

void TestExpense::protectedActions_data()
{
    QTest::addColumn<QString>("action"); // "edit" or "delete"
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("proceeds");

    // Four cases for each action make eight rows. With the lock off no prompt is expected, so the
    // answer stays empty.
    for (const char *action : {"edit", "delete"}) {
        const QString a = QString::fromLatin1(action);
        QTest::addRow("%s, lock off", action) << a << false << "" << true;
        QTest::addRow("%s, right pin", action) << a << true << "right" << true;
        QTest::addRow("%s, wrong pin", action) << a << true << "wrong" << false;
        QTest::addRow("%s, prompt closed", action) << a << true << "close" << false;
    }
}

void TestExpense::protectedActions()
{
    QFETCH(QString, action);
    QFETCH(bool, locked);
    QFETCH(QString, answer);
    QFETCH(bool, proceeds);
    m_backend->onJson("GET", "/api/v1/expense/all", 200,
                      listOf({R"({"_id": "e1", "amount": 1, "date": "2024-03-05"})"}));
    m_backend->onJson("DELETE", "/api/v1/del/expense/e1", 200, {{"message", "Expense deleted"}});
    // Has to be in place before the action starts, because with the lock on remove() and edit()
    // wait for the prompt's result.
    answerPinPrompts(*m_backend, m_app->navigator(), this, locked, answer);

    ExpensePage page;
    page.open();
    QTRY_COMPARE(page.status(), ExpensePage::Status::Listed);
    // Drops the requests of the first load, so the counts below belong to the action alone.
    m_backend->clearRequests();

    if (action == QLatin1String("delete")) {
        QCoro::waitFor(page.remove(QStringLiteral("e1")));
        QCOMPARE(m_backend->requests("DELETE", "/api/v1/del/expense/e1").size(),
                 proceeds ? 1u : 0u);
        // A delete reloads the list; a cancelled one asks nothing more.
        QCOMPARE(m_backend->requests("GET", "/api/v1/expense/all").size(), proceeds ? 1u : 0u);
        QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
        return;
    }
    // Once the pin is accepted, edit() stays suspended until the form closes. The task is
    // therefore kept and, in that case, awaited only after the pop below; waiting for it here
    // would hang.
    auto editing = page.edit(QStringLiteral("e1"));
    if (!proceeds) {
        QCoro::waitFor(std::move(editing));
        // Only the root route is left, so the prompt is gone and the form was not opened.
        QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
        QCOMPARE(m_backend->requests("GET", "/api/v1/expense/all").size(), 0u);
        return;
    }
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::createExpense);
    QCOMPARE(m_app->navigator().entries().back().argument.toString(), QStringLiteral("e1"));
    m_app->navigator().pop(true);
    QCoro::waitFor(std::move(editing));
    // The list loads again when the form closes.
    QCOMPARE(m_backend->requests("GET", "/api/v1/expense/all").size(), 1u);
}

void TestExpense::addReloadsWhenTheFormCloses()
{
    m_backend->onJson("GET", "/api/v1/expense/all", 200, listOf({}));
    ExpensePage page;
    page.open();
    QTRY_COMPARE(page.status(), ExpensePage::Status::Listed);
    QCOMPARE(page.expenses()->count(), 0);
    auto adding = page.add();
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::createExpense);
    // An invalid variant: without an id as argument the form is for a new expense.
    QVERIFY(!m_app->navigator().entries().back().argument.isValid());
    // This answer takes the place of the empty one given above, so the entry can appear only if
    // the list is loaded again.
    m_backend->onJson("GET", "/api/v1/expense/all", 200,
                      listOf({R"({"_id": "new", "amount": 1, "date": "2024-03-05"})"}));
    m_app->navigator().pop(true);
    QCoro::waitFor(std::move(adding));
    QCOMPARE(shownIds(page), QStringList{"new"});
}

void TestExpense::newExpenseBody()
{
    m_backend->onJson("POST", "/api/v1/add/expense", 201, {{"message", "Expense added"}});
    // The form closes itself by popping a route, so there has to be one above the root.
    m_app->navigator().pushNamed(Routes::createExpense);
    CreateExpensePage form;
    form.open();
    QVERIFY(!form.loading());
    form.setHeader(QStringLiteral("Tea for staff"));
    form.setAmount(QStringLiteral("40.50"));
    form.setModeOfPayment(QStringLiteral("Cash"));
    // The two readings bracket the save, so the date sent can be checked without knowing it
    // beforehand.
    const qint64 before = tavlo::DateTime::now().toMicrosSinceEpoch();
    QCoro::waitFor(form.save());
    const qint64 after = tavlo::DateTime::now().toMicrosSinceEpoch();

    const auto requests = m_backend->requests("POST", "/api/v1/add/expense");
    QCOMPARE(requests.size(), 1u);
    Json body = requests.front().json();
    const QString date = QString::fromStdString(body["date"].get<std::string>());
    // The date varies with each run; it is taken out so that the rest can be compared exactly.
    body.erase("date");
    QCOMPARE(dump(body), QStringLiteral(R"({"header":"Tea for staff","description":null,)"
                                        R"("modeOfPayment":"Cash","amount":"40.50","id":null})"));
    // The time of saving, in local time without a zone.
    QVERIFY2(!date.endsWith(QLatin1Char('Z')) && date.contains(QLatin1Char('T')), qPrintable(date));
    const auto sent = tavlo::DateTime::parse(date);
    QVERIFY(sent && !sent->isUtc());
    // A text without a zone is read as local time, so this holds only if local time was sent: a
    // UTC clock reading without its Z would be 5 hours 30 minutes too early.
    QVERIFY(sent->toMicrosSinceEpoch() >= before && sent->toMicrosSinceEpoch() <= after);
    // The form closed.
    QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
}

void TestExpense::editSendsBackWhatItLoaded_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("description"); // what the field shows
    QTest::addColumn<QString>("body");        // what saving it unchanged sends

    // A missing description shows as an empty field, and saving it untouched must send null, not
    // an empty text.
    QTest::newRow("no description, no mode: absent both ways")
        << R"({"_id": "e1", "header": "Rent", "amount": 2500, "date": "2024-03-05T14:07:09.123456"})"
        << ""
        << R"({"header":"Rent","description":null,"modeOfPayment":null,"amount":"2500",)"
           R"("id":"e1","date":"2024-03-05T14:07:09.123456"})";
    // The date sent is the stored moment in local time, not the time of saving.
    QTest::newRow("March's rent edited in April stays in March")
        << R"({"_id": "e1", "header": "Rent", "amount": 12.5, "description": "March",)"
           R"( "modeOfPayment": "Bank Transfer", "date": "2024-03-31T20:00:00.000Z"})"
        << "March"
        << R"({"header":"Rent","description":"March","modeOfPayment":"Bank Transfer",)"
           R"("amount":"12.5","id":"e1","date":"2024-04-01T01:30:00.000"})";
}

void TestExpense::editSendsBackWhatItLoaded()
{
    QFETCH(QString, stored);
    QFETCH(QString, description);
    QFETCH(QString, body);
    // The backend's routes are written with the plain path, while the target compared below holds
    // the escaped form that was sent; the test looks at the same request in both ways.
    m_backend->onJson("GET", "/api/v1/expense/e/1", 200, {{"expense", parse(stored)}});
    m_backend->onJson("PUT", "/api/v1/update/expense/*", 200, {{"message", "Expense updated"}});
    m_app->navigator().pushNamed(Routes::createExpense, QStringLiteral("e/1"));

    CreateExpensePage form;
    // The id has to be set before open(), which starts loading the entry when there is one.
    form.setExpenseId(QStringLiteral("e/1"));
    form.open();
    QVERIFY(form.loading());
    QTRY_VERIFY(!form.loading());
    QCOMPARE(form.loadError(), QString());
    QCOMPARE(form.description(), description);
    QCOMPARE(form.header(), QStringLiteral("Rent"));
    QCoro::waitFor(form.save());

    const auto requests = m_backend->requests("PUT", "/api/v1/update/expense/e/1");
    QCOMPARE(requests.size(), 1u);
    QCOMPARE(QString::fromStdString(requests.front().target),
             QStringLiteral("/api/v1/update/expense/e%2F1"));
    // Saved to the entry that was opened, whatever id its record carries.
    QString expected = body;
    expected.replace(QStringLiteral(R"("id":"e1")"), QStringLiteral(R"("id":"e/1")"));
    QCOMPARE(QString::fromStdString(requests.front().body), expected);
    QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
}

void TestExpense::failedLoadForEditingNeverSaves()
{
    m_backend->queueJson("GET", "/api/v1/expense/e1", 500, {{"message", "Try later"}});
    m_backend->onJson("GET", "/api/v1/expense/e1", 200,
                      {{"expense", parse(R"({"_id": "e1", "amount": 7, "date": "2024-03-05"})")}});
    // Both kinds of save would succeed if sent, so the zero counts below show that the form itself
    // sent nothing.
    m_backend->onJson("POST", "/api/v1/add/expense", 201, Json::object());
    m_backend->onJson("PUT", "/api/v1/update/expense/e1", 200, Json::object());

    CreateExpensePage form;
    form.setExpenseId(QStringLiteral("e1"));
    form.open();
    QTRY_COMPARE(form.loadError(), QStringLiteral("Could not load this expense"));
    // A valid amount, so that the save is stopped by the failed load and not by the amount check.
    form.setAmount(QStringLiteral("99"));
    QCoro::waitFor(form.save());
    // A failed load never turns into a new expense.
    QCOMPARE(m_backend->requests("POST", "/api/v1/add/expense").size(), 0u);
    QCOMPARE(m_backend->requests("PUT", "/api/v1/update/expense/e1").size(), 0u);

    form.retryLoad();
    QTRY_VERIFY(!form.loading() && form.loadError().isEmpty());
    // The loaded amount replaces the 99 typed in the meantime, and 7 is shown without a decimal
    // point.
    QCOMPARE(form.amount(), QStringLiteral("7"));
}

void TestExpense::doubleTapSavesOnce()
{
    // The delay leaves the first save plainly unfinished when the second tap comes.
    m_backend->on("POST", "/api/v1/add/expense",
                  Reply::json(201, Json::object()).after(std::chrono::milliseconds(200)));
    m_app->navigator().pushNamed(Routes::createExpense);
    CreateExpensePage form;
    form.open();
    form.setAmount(QStringLiteral("10"));
    form._onTapSave();
    // busy() is set before _onTapSave() returns, with no turn of the event loop in between, so the
    // second tap already finds it set.
    QVERIFY(form.busy());
    form._onTapSave();
    QTRY_COMPARE(m_app->navigator().routeNames(), QStringList{"/"});
    QCOMPARE(m_backend->requests("POST", "/api/v1/add/expense").size(), 1u);
}

void TestExpense::refusedSaveKeepsTheForm_data()
{
    QTest::addColumn<bool>("serverAnswers");
    QTest::newRow("the server's message shows once") << true;
    QTest::newRow("no server: the client says so, once") << false;
}

// A failed save leaves the form open with its text and shows a single error snack, so the request
// code and the form must not both report the same failure.
void TestExpense::refusedSaveKeepsTheForm()
{
    QFETCH(bool, serverAnswers);
    if (serverAnswers)
        m_backend->onJson("POST", "/api/v1/add/expense", 400, {{"message", "Amount is too large"}});
    m_app->navigator().pushNamed(Routes::createExpense);
    CreateExpensePage form;
    if (!serverAnswers) {
        // A backend that is gone: nothing listens on its port any more.
        m_backend.reset();
    }
    form.open();
    form.setHeader(QStringLiteral("Rent"));
    // Nine characters, below the field's limit of ten, so the field keeps the amount whole and the
    // form tries to send it.
    form.setAmount(QStringLiteral("999999999"));
    QCoro::waitFor(form.save());
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createExpense);
    QCOMPARE(form.header(), QStringLiteral("Rent"));
    QCOMPARE(form.amount(), QStringLiteral("999999999"));
    const QStringList snacks = m_app->snackMessages(GlobalServices::SnackKind::Error);
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks.front(), serverAnswers ? QStringLiteral("Amount is too large")
                                           : QStringLiteral("Cannot reach the server. Check the "
                                                            "connection and try again."));
}

void TestExpense::amountRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");  // what the field holds
    QTest::addColumn<QString>("error"); // "" when it is sent

    // The limit counts characters, the point included: seven digits, a point and two digits make
    // ten.
    QTest::newRow("ten characters") << "1234567.50"
                                    << "1234567.50"
                                    << "";
    // The first ten characters are kept and the rest is dropped without a message; the shortened
    // amount is then sent.
    QTest::newRow("an eleventh is not taken") << "12345678901"
                                              << "1234567890"
                                              << "";
    QTest::newRow("leading zero and point") << "040."
                                            << "040."
                                            << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "Enter the amount";
    // Blanks stay in the field as typed but count as no amount.
    QTest::newRow("blank") << "   "
                           << "   "
                           << "Enter the amount";
    QTest::newRow("letters") << "12a"
                             << "12a"
                             << "Enter the amount as a number, e.g. 250 or 99.50";
    QTest::newRow("negative") << "-5"
                              << "-5"
                              << "Enter the amount as a number, e.g. 250 or 99.50";
    // The comma is refused rather than dropped or read as a decimal point, so 1,200 can't be saved
    // as 1.2.
    QTest::newRow("thousands separator") << "1,200"
                                         << "1,200"
                                         << "Enter the amount as a number, e.g. 250 or 99.50";
}

void TestExpense::amountRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, error);
    m_backend->onJson("POST", "/api/v1/add/expense", 201, Json::object());
    m_app->navigator().pushNamed(Routes::createExpense);
    CreateExpensePage form;
    form.open();
    form.setAmount(typed);
    // The length limit acts as soon as the text is set, before any save.
    QCOMPARE(form.amount(), kept);
    QCoro::waitFor(form.save());
    QCOMPARE(form.amountError(), error);
    const auto sent = m_backend->requests("POST", "/api/v1/add/expense");
    QCOMPARE(sent.size(), error.isEmpty() ? 1u : 0u);
    if (!error.isEmpty()) {
        form.setAmount(QStringLiteral("5"));
        // Typing clears the message.
        QCOMPARE(form.amountError(), QString());
    } else {
        // get<std::string>() also demands that the amount is a JSON text; it would throw on a
        // number.
        QCOMPARE(QString::fromStdString(sent.front().json()["amount"].get<std::string>()), kept);
    }
}

// Pages and cubits are driven directly, without a window, so a core application with an event loop
// is enough here.
QTEST_GUILESS_MAIN(TestExpense)
#include "tst_expense.moc"
