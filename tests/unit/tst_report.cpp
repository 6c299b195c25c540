/*
 * Checks report fetching from the query string up to the reports page, with a scripted FakeBackend
 * in place of the server. A test scripts answers for the report path, drives ReportService,
 * ReportCubit or ReportsPage through QCoro::waitFor, and compares the recorded requests with the
 * state, errors or route that came out. Backend and app are made anew for each data row, while the
 * time zone is set once beforehand, because the queried dates depend on it. Two tests hold the
 * first answer back to fix the order in which overlapping work finishes.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "heldanswer.h"
#include "jsonfixtures.h"
#include "models/reportinput.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/reportspage.h"
#include "pinprompt.h"
#include "productfixtures.h"
#include "scopedvalue.h"
#include "services/reportservice.h"
#include "state/reportcubit.h"
#include "state/reportdecoder.h"
#include "state/reportrows.h"
#include "testapp.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using jsonfixtures::parse;

Q_DECLARE_METATYPE(ReportType)
Q_DECLARE_METATYPE(ReportCubit::Kind)

namespace {

const std::string kReport = "/api/v1/report";

/** A stored sale, purchase, estimate or return with one line. */
Json order(const std::string &id)
{
    // Price 10.5 times quantity 2 gives 21, the amount paid in cash. The id doubles as the invoice
    // number, which lets invoicesOf tell orders apart, and 04:45 UTC is 10:15 in the morning in
    // the zone of these tests.
    return {{"_id", id},
            {"orderItems", Json::array({{{"price", 10.5},
                                         {"quantity", 2},
                                         {"product", productfixtures::item("p1", "Tea")}}})},
            {"modeOfPayment", Json::array({{{"mode", "Cash"}, {"amount", 21}}})},
            {"invoiceNum", id},
            {"createdAt", "2024-03-05T04:45:00.000Z"}};
}

Json expense(const std::string &id)
{
    return {{"_id", id}, {"header", "Rent"}, {"amount", 250}, {"date", "2024-03-05T04:45:00.000Z"}};
}

// Midnight in the device's zone at the time of the call, so initTestCase must have set the zone
// first.
QDateTime localMidnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

/** The invoice numbers of an order report's lines (each test order has one line). */
QStringList invoicesOf(const ReportsView &view)
{
    QStringList invoices;
    // Blank rows separate groups of lines and carry no invoice. Counting lines() directly would
    // give three for two orders of the same minute.
    for (const ReportLine &line : view.rows->lines())
        if (!line.isBlank())
            invoices.append(line.invoiceNo);
    return invoices;
}

/** The number of rows a view holds, whatever its kind. */
qsizetype rowsOf(const ReportsView &view)
{
    // The optional lists decide how to count: expense and stock reports carry records, the rest
    // are counted by invoice, which works because a test order has one line.
    if (view.expenses)
        return view.expenses->size();
    return view.products ? view.products->size() : invoicesOf(view).size();
}

} // namespace

/** Report requests and the report state holder, against a scripted backend. */
class TestReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void queryForm_data();
    void queryForm();
    void namesOfKinds();
    void stockAsksWithoutDates();
    void rowsByKind_data();
    void rowsByKind();
    void failuresStayLoading_data();
    void failuresStayLoading();
    void latestRequestWins();
    void largeListsReadInBatches();
    void currentDate_data();
    void currentDate();

    void kindsActAsOneChoice();
    void viewChecks_data();
    void viewChecks();
    void viewAsksThePinForOtherDays_data();
    void viewAsksThePinForOtherDays();
    void viewWhileLoadingIsIgnored();

private:
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestReport::initTestCase()
{
    // The query form depends on the device's zone: India, UTC+5:30.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read TZ again. The check below stops the run at once if the platform did
    // not follow: 5 h 30 min are 19800 seconds.
    tzset();
    QVERIFY(QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTime()) == 19800);
}

void TestReport::init()
{
    // TestApp takes a reference to the backend, so the backend must exist first. Running this
    // before each data row keeps scripted answers and recorded requests out of the next row.
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestReport::cleanup()
{
    // Reverse order of init, so the app is gone before the backend it refers to.
    m_app.reset();
    m_backend.reset();
}

void TestReport::queryForm_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<ReportType>("type");
    QTest::addColumn<QString>("query");

    // The start is local midnight turned into UTC, hence 18:30 on the day before, with a Z: 1
    // March becomes 29 February in the leap year 2024. The end keeps its local day, moved to
    // 23:59:59 and written without a zone mark, so the two ends are not formatted alike.
    QTest::newRow("sales, 1 to 3 March 2024")
        << localMidnight(2024, 3, 1) << localMidnight(2024, 3, 3) << ReportType::sale
        << "start_date=2024-02-29T18:30:00.000Z&end_date=2024-03-03T23:59:59.000&type=sale";
    QTest::newRow("returns, one day: 5 March")
        << localMidnight(2024, 3, 5) << localMidnight(2024, 3, 5) << ReportType::saleReturn
        << "start_date=2024-03-04T18:30:00.000Z&end_date=2024-03-05T23:59:59.000&type=saleReturn";
    QTest::newRow("estimates over the new year")
        << localMidnight(2023, 12, 31) << localMidnight(2024, 1, 1) << ReportType::estimate
        << "start_date=2023-12-30T18:30:00.000Z&end_date=2024-01-01T23:59:59.000&type=estimate";
}

void TestReport::queryForm()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(ReportType, type);
    QFETCH(QString, query);
    // Sales and returns read "sales" and estimates read "estimates", so this one answer suits the
    // whole table; the test looks at the request alone.
    m_backend->onJson("GET", kReport, 200,
                      {{"sales", Json::array()}, {"estimates", Json::array()}});

    ReportInput input;
    input.start_date = start;
    input.end_date = end;
    input.type = type;
    QCoro::waitFor(ReportService().getAllReport(input));

    const auto sent = m_backend->requests("GET", kReport);
    QCOMPARE(sent.size(), size_t(1));
    // Decoded before comparing, so it does not matter which characters, such as the colons of a
    // time, were percent-encoded.
    QCOMPARE(QUrl::fromPercentEncoding(QByteArray::fromStdString(sent.at(0).query)), query);
}

void TestReport::namesOfKinds()
{
    // The short and the qualified name must both lead back to the same kind; the table route, for
    // one, carries the qualified form.
    for (const ReportType type : reporttype::all()) {
        QCOMPARE(reporttype::fromName(reporttype::name(type)), type);
        QCOMPARE(reporttype::fromName(reporttype::qualifiedName(type)), type);
    }
    QCOMPARE(reporttype::qualifiedName(ReportType::saleReturn),
             QStringLiteral("ReportType.saleReturn"));
    // A bare prefix names no kind, and neither does "sales", which is the key of a list in the
    // answer.
    QCOMPARE(reporttype::fromName(QStringLiteral("ReportType.")), std::nullopt);
    QCOMPARE(reporttype::fromName(QStringLiteral("sales")), std::nullopt);
}

void TestReport::stockAsksWithoutDates()
{
    m_backend->onJson("GET", kReport, 200, {{"inventories", Json::array()}});
    ReportCubit cubit;
    ReportInput input;
    input.type = ReportType::stock;
    input.start_date = localMidnight(2024, 3, 1); // the stock report ignores dates
    QVERIFY(QCoro::waitFor(cubit.getReport(input)));
    // Stock is asked for as type=report, not under its own name. Comparing the whole target also
    // shows that the start date set above was left out.
    QCOMPARE(m_backend->lastRequest().target, std::string("/api/v1/report?type=report"));
}

void TestReport::rowsByKind_data()
{
    QTest::addColumn<ReportType>("type");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rows");

    // Gives the answer as text, because the column is a QString; rowsByKind parses it again.
    // Setting the kind's list last replaces the decoy when the key is "sales", so "other" remains
    // for purchases, estimates and expenses.
    const auto answer = [](const char *key, const Json &list) {
        // Every answer also carries the other kinds' keys: only the kind's own counts.
        Json body = {{"sales", Json::array({order("other")})},
                     {"purchase", Json::array()},
                     {"expense", Json::array()}};
        body[key] = list;
        return jsonfixtures::dump(body);
    };
    QTest::newRow("sales") << ReportType::sale
                           << answer("sales", Json::array({order("s1"), order("s2")})) << 2;
    QTest::newRow("returns read \"sales\"")
        << ReportType::saleReturn << answer("sales", Json::array({order("r1")})) << 1;
    QTest::newRow("purchases") << ReportType::purchase
                               << answer("purchase", Json::array({order("b1")})) << 1;
    QTest::newRow("estimates") << ReportType::estimate
                               << answer("estimates", Json::array({order("e1")})) << 1;
    QTest::newRow("expenses") << ReportType::expense
                              << answer("expense", Json::array({expense("x1"), expense("x2")}))
                              << 2;
    QTest::newRow("stock")
        << ReportType::stock
        << jsonfixtures::dump({{"inventories", Json::array({productfixtures::item("p1", "Tea"),
                                                            productfixtures::item("p2", "Rice"),
                                                            productfixtures::item("p3", "Dal")})}})
        << 3;
    QTest::newRow("an empty list is an empty report")
        << ReportType::purchase << answer("purchase", Json::array()) << 0;
}

void TestReport::rowsByKind()
{
    QFETCH(ReportType, type);
    QFETCH(QString, answer);
    QFETCH(int, rows);
    m_backend->onJson("GET", kReport, 200, parse(answer));

    ReportCubit cubit;
    QList<ReportCubit::Kind> kinds;
    // Records the kind at each signal, so a missing Loading step or an extra change in between
    // fails the comparison below, even if the final state is right.
    connect(&cubit, &ReportCubit::stateChanged, this, [&] { kinds.append(cubit.kind()); });
    ReportInput input;
    input.start_date = localMidnight(2024, 3, 5);
    input.end_date = localMidnight(2024, 3, 5);
    input.type = type;
    QVERIFY(QCoro::waitFor(cubit.getReport(input)));

    QCOMPARE(kinds,
             (QList<ReportCubit::Kind>{ReportCubit::Kind::Loading, ReportCubit::Kind::View}));
    const auto &view = std::get<ReportsView>(cubit.state());
    QCOMPARE(view.type, type);
    QCOMPARE(rowsOf(view), rows);
    // The kind's own list, in the order sent; records only for expenses and stock.
    QVERIFY(view.rows);
    QCOMPARE(view.rows->kind(), type);
    QCOMPARE(view.expenses.has_value(), type == ReportType::expense);
    QCOMPARE(view.products.has_value(), type == ReportType::stock);
    // Where "other" is still in the answer under "sales", its absence here shows that the rows
    // came from the kind's own list. Expenses and stock have no invoices to search.
    if (!view.expenses && !view.products && rows > 0)
        QVERIFY(!invoicesOf(view).contains(QStringLiteral("other")));
    if (view.products)
        QCOMPARE(view.products->at(2)->name, std::optional<QString>(QStringLiteral("Dal")));
}

void TestReport::failuresStayLoading_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("unreadable");

    // The last column tells two failures apart: a status of 500 leaves unreadable() empty, while a
    // 200 whose content cannot serve as a report fills it.
    QTest::newRow("server error") << 500 << R"({"message": "Database busy"})" << false;
    QTest::newRow("the kind's list missing") << 200 << R"({"purchase": []})" << true;
    QTest::newRow("not a list") << 200 << R"({"sales": {"_id": "s1"}})" << true;
    QTest::newRow("an entry that does not decode")
        << 200 << R"({"sales": [{"_id": "s1"}]})" << true;
}

void TestReport::failuresStayLoading()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(bool, unreadable);
    m_backend->onJson("GET", kReport, status, parse(answer));

    ReportCubit cubit;
    ReportInput input;
    input.start_date = localMidnight(2024, 3, 5);
    input.end_date = localMidnight(2024, 3, 5);
    input.type = ReportType::sale;
    // The false result is what marks the failure, since the state stays at Loading just as during
    // a running request.
    QVERIFY(!QCoro::waitFor(cubit.getReport(input)));
    QCOMPARE(cubit.kind(), ReportCubit::Kind::Loading);
    QCOMPARE(!cubit.unreadable().isEmpty(), unreadable);

    // No kind: Loading and no request.
    m_backend->clearRequests();
    QVERIFY(!QCoro::waitFor(cubit.getReport(ReportInput{})));
    QCOMPARE(cubit.kind(), ReportCubit::Kind::Loading);
    QVERIFY(m_backend->requests().empty());
}

void TestReport::latestRequestWins()
{
    // The sales report is asked first and answers last; the purchase report
    // asked meanwhile is what shows, and stays.
    auto held = std::make_shared<HeldAnswer>();
    // A failed check returns from the function at once; the guard then still releases the handler
    // waiting in the held answer. The shared pointer keeps that object alive for guard and handler
    // alike.
    const auto releaseAtEnd = qScopeGuard([held] { held->release(); });
    // Both requests get the same body with both lists, so the outcome depends on the kind asked
    // for and on when the answer arrives.
    m_backend->onHandler("GET", kReport, [held](const FakeBackend::Request &) {
        held->waitIfFirst();
        return Reply::json(200, {{"sales", Json::array({order("s1")})},
                                 {"purchase", Json::array({order("b1"), order("b2")})}});
    });

    ReportCubit cubit;
    ReportInput sales;
    sales.start_date = localMidnight(2024, 3, 5);
    sales.end_date = localMidnight(2024, 3, 5);
    sales.type = ReportType::sale;
    // Not awaited here: a QCoro task starts running at once, so the request goes out while the
    // test carries on. Waiting for one arrival makes sure that the sales request is the held one
    // before purchases are asked.
    auto first = cubit.getReport(sales);
    QTRY_COMPARE(held->arrivals.load(), 1);

    ReportInput purchases = sales;
    purchases.type = ReportType::purchase;
    QVERIFY(QCoro::waitFor(cubit.getReport(purchases)));
    QCOMPARE(std::get<ReportsView>(cubit.state()).type, ReportType::purchase);

    held->release();
    // The overtaken request reports false although its answer arrived and was readable, and it
    // must leave the state alone: the two purchase rows remain.
    QVERIFY(!QCoro::waitFor(std::move(first)));
    const auto &view = std::get<ReportsView>(cubit.state());
    QCOMPARE(view.type, ReportType::purchase);
    QCOMPARE(rowsOf(view), 2);
}

void TestReport::largeListsReadInBatches()
{
    // Batches of 7 orders, read side by side while the answer arrives.
    const ScopedValue batch(reportdecoder::entriesPerBatch, std::size_t(7));
    Json list = Json::array();
    // Fifty good orders fill seven batches of 7 and leave one for the eighth, where the broken
    // entry joins it as number 51. The number in the message must therefore count through the
    // whole list, not within a batch.
    for (int i = 0; i < 50; ++i)
        list.push_back(order("s" + std::to_string(i)));
    list.push_back({{"_id", "broken"}});
    // Queued answers are used in turn: first the list with the broken entry, then the same list
    // without it.
    m_backend->queueJson("GET", kReport, 200, {{"sales", list}});
    list.erase(list.size() - 1);
    m_backend->queueJson("GET", kReport, 200, {{"sales", list}});

    ReportCubit cubit;
    ReportInput input;
    input.start_date = localMidnight(2024, 3, 5);
    input.end_date = localMidnight(2024, 3, 5);
    input.type = ReportType::sale;
    // A bad entry anywhere fails the whole report (its totals would be wrong).
    QVERIFY(!QCoro::waitFor(cubit.getReport(input)));
    QVERIFY(cubit.unreadable().contains(QStringLiteral("Entry 51")));
    QVERIFY(QCoro::waitFor(cubit.getReport(input)));
    const auto &view = std::get<ReportsView>(cubit.state());
    // Compared as a sequence, s0 to s49, because batches read side by side must still be joined in
    // the order sent.
    QStringList expected;
    for (int i = 0; i < 50; ++i)
        expected.append(QStringLiteral("s%1").arg(i));
    QCOMPARE(invoicesOf(view), expected);
    QCOMPARE(cubit.unreadable(), QString());
}

void TestReport::currentDate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("date"); // empty: nothing

    QTest::newRow("the server's date") << 200 << R"({"date": "2024-03-05T10:15:00.000Z"})"
                                       << "2024-03-05T10:15:00.000Z";
    QTest::newRow("no date") << 200 << R"({"day": "2024-03-05"})"
                             << "";
    QTest::newRow("failed") << 503 << R"({"message": "down"})"
                            << "";
}

void TestReport::currentDate()
{
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, date);
    m_backend->onJson("GET", "/api/v1/current-date", status, parse(answer));
    const auto read = QCoro::waitFor(ReportService().getCurrentDate());
    // A missing date and a failed request both end as no value. This check maps that to an empty
    // text, as in the table, and the next makes sure it was really absent and not an empty date.
    QCOMPARE(read.value_or(QString()), date);
    QCOMPARE(read.has_value(), !date.isEmpty());
}

void TestReport::kindsActAsOneChoice()
{
    ReportsPage page;
    // The position of a title is the index that toggleReport takes: 0 is the sale report, 4 the
    // stock report. The numbers in the tables below rely on this order.
    QCOMPARE(ReportsPage::reportTitles(),
             (QStringList{"Sale Report", "Sale Return Report", "Purchase Report", "Expense Report",
                          "Stock Report", "Estimate Report"}));
    QCOMPARE(page.reportIndex(), -1);
    page.toggleReport(0);
    QCOMPARE(page.input().type, ReportType::sale);
    page.toggleReport(4);
    QCOMPARE(page.reportIndex(), 4);
    QCOMPARE(page.input().type, ReportType::stock);
    page.toggleReport(4); // the ticked box again: no kind
    QCOMPARE(page.reportIndex(), -1);
    QCOMPARE(page.input().type, std::nullopt);
    page.toggleReport(1);
    QCOMPARE(page.input().type, ReportType::saleReturn);
}

void TestReport::viewChecks_data()
{
    QTest::addColumn<int>("kind"); // -1: none ticked
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("end");
    QTest::addColumn<QString>("startError");
    QTest::addColumn<QString>("endError");
    QTest::addColumn<QStringList>("snacks");

    // A missing date puts an error on its field and shows no snack; a missing kind shows a snack
    // and leaves the fields without errors. The first two rows have a kind ticked (0 sale, 3
    // expense), so the date checks alone are at work.
    QTest::newRow("no dates") << 0 << false << false << ReportsPage::selectStart
                              << ReportsPage::selectEnd << QStringList{};
    QTest::newRow("no end date") << 3 << true << false << "" << ReportsPage::selectEnd
                                 << QStringList{};
    QTest::newRow("nothing ticked, both dates") << -1 << true << true << ""
                                                << "" << QStringList{ReportsPage::selectType};
}

void TestReport::viewChecks()
{
    QFETCH(int, kind);
    QFETCH(bool, start);
    QFETCH(bool, end);
    QFETCH(QString, startError);
    QFETCH(QString, endError);
    QFETCH(QStringList, snacks);

    ReportsPage page;
    if (kind >= 0)
        page.toggleReport(kind);
    if (start)
        page.setStartDate(QDate(2024, 3, 1));
    if (end)
        page.setEndDate(QDate(2024, 3, 3));
    QVERIFY(!QCoro::waitFor(page.view()));
    QCOMPARE(page.startDateError(), startError);
    QCOMPARE(page.endDateError(), endError);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), snacks);
    // These checks come before any network use: not even the server's date has been asked for.
    QVERIFY(m_backend->requests().empty());
}

void TestReport::viewAsksThePinForOtherDays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("startDaysAgo"); // -1: no date
    QTest::addColumn<int>("endDaysAgo");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<QString>("opened"); // the table's kind; empty: no table

    const int stock = 4;
    // With the lock on, a PIN is asked unless the chosen days are just today: 1 and 0 days ago
    // prompts, 0 and 0 does not, and stock without dates prompts too.
    QTest::newRow("today's sales, lock on: no PIN")
        << 0 << 0 << 0 << true << "right" << false << "ReportType.sale";
    QTest::newRow("yesterday to today, lock on: PIN")
        << 0 << 1 << 0 << true << "right" << true << "ReportType.sale";
    QTest::newRow("yesterday to today, PIN cancelled: nothing sent")
        << 0 << 1 << 0 << true << "close" << true << "";
    QTest::newRow("yesterday to today, wrong PIN: nothing sent")
        << 0 << 1 << 0 << true << "wrong" << true << "";
    QTest::newRow("other days, lock off: no PIN")
        << 2 << 5 << 3 << false << "right" << false << "ReportType.purchase";
    QTest::newRow("stock without dates, lock on: PIN")
        << stock << -1 << -1 << true << "right" << true << "ReportType.stock";
}

void TestReport::viewAsksThePinForOtherDays()
{
    QFETCH(int, kind);
    QFETCH(int, startDaysAgo);
    QFETCH(int, endDaysAgo);
    QFETCH(bool, locked);
    QFETCH(QString, answer);
    QFETCH(bool, prompted);
    QFETCH(QString, opened);

    // The server's today is the device's today here.
    const QDate today = QDate::currentDate();
    // Written with the offset +05:30, so the server's day is the device's day in the zone set by
    // initTestCase.
    m_backend->onJson("GET", "/api/v1/current-date", 200,
                      {{"date", today.toString(Qt::ISODate).toStdString() + "T10:15:00+05:30"}});
    m_backend->onJson("GET", kReport, 200,
                      {{"sales", Json::array({order("s1")})},
                       {"purchase", Json::array({order("b1"), order("b2")})},
                       {"inventories", Json::array({productfixtures::item("p1", "Tea")})}});
    // The connection of the sheet counter ends with this object; its lambda refers to a local
    // variable and must not outlive the call.
    QObject context;
    answerPinPrompts(*m_backend, m_app->navigator(), &context, locked, answer);
    int prompts = 0;
    connect(&m_app->navigator(), &Navigator::sheetRequested, &context, [&prompts] { ++prompts; });

    ReportsPage page;
    page.toggleReport(kind);
    if (startDaysAgo >= 0)
        page.setStartDate(today.addDays(-startDaysAgo));
    if (endDaysAgo >= 0)
        page.setEndDate(today.addDays(-endDaysAgo));
    const bool shown = QCoro::waitFor(page.view());

    QCOMPARE(prompts > 0, prompted);
    QCOMPARE(shown, !opened.isEmpty());
    // The report is requested exactly when a table opens, so a cancelled or wrong PIN stops the
    // view before the report request and not after it.
    QCOMPARE(m_backend->requests("GET", kReport).empty(), opened.isEmpty());
    if (opened.isEmpty())
        return;
    QCOMPARE(m_app->navigator().currentRoute(), Routes::reportTable);
    const auto argument = m_app->navigator().entries().back().argument.value<tableArg>();
    QCOMPARE(argument.reportKind, opened);
    const ReportType type = *reporttype::fromName(opened);
    QCOMPARE(argument.products.has_value(), type == ReportType::stock);
    QVERIFY(!argument.orders); // order reports carry their prepared rows only
    QVERIFY(argument.prepared);
    QCOMPARE(argument.prepared->kind(), type);
    QVERIFY(!argument.expenses);
    if (type == ReportType::purchase)
        QCOMPARE(argument.prepared->lines().size(), std::size_t(3)); // a blank row, two lines
}

void TestReport::viewWhileLoadingIsIgnored()
{
    auto held = std::make_shared<HeldAnswer>();
    const auto releaseAtEnd = qScopeGuard([held] { held->release(); });
    // With this status no PIN gets in the way, although the chosen days are not the server's
    // today.
    m_backend->on("GET", "/api/v1/pinstatus", Reply::text(200, "false", "application/json"));
    m_backend->onJson("GET", "/api/v1/current-date", 200, {{"date", "2024-03-05T10:15:00Z"}});
    m_backend->onHandler("GET", kReport, [held](const FakeBackend::Request &) {
        held->waitIfFirst();
        return Reply::json(200, {{"sales", Json::array({order("s1")})}});
    });

    ReportsPage page;
    page.toggleReport(0);
    page.setStartDate(QDate(2024, 3, 1));
    page.setEndDate(QDate(2024, 3, 3));
    // Starts the view without waiting for it. The arrival counted next shows that the report
    // request is out and held, so the page is certain to be busy.
    page.viewReport();
    QTRY_COMPARE(held->arrivals.load(), 1);
    QVERIFY(page.busy());
    page.viewReport();    // a second tap while the report loads
    page.toggleReport(2); // and another kind ticked meanwhile
    held->release();
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::reportTable);
    QVERIFY(!page.busy());
    // The second tap must have been dropped and not queued: the first view is done by now and
    // there is still one request.
    QCOMPARE(m_backend->requests("GET", kReport).size(), size_t(1));
    // The rows open under the kind they were asked for.
    QCOMPARE(m_app->navigator().entries().back().argument.value<tableArg>().reportKind,
             QStringLiteral("ReportType.sale"));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
