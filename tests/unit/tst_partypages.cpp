/*
 * Drives PartyListPage and CreatePartyPage against a fake HTTP backend and checks what they send,
 * show and navigate to. init() builds a new backend, an app on top of it and standing replies; a
 * test then adds or overrides replies before it acts on a page. Actions run either as plain calls
 * whose effect is polled with QTRY macros, or as coroutine tasks run to their end by
 * QCoro::waitFor, after which requests can be counted at once. The typing delay is global state,
 * so init() saves it and cleanup() puts it back.
 */
#include "app/navigator.h"
#include "core/delays.h"
#include "fakebackend.h"
#include "models/partyargs.h"
#include "net/apiv1service.h"
#include "pages/createpartypage.h"
#include "pages/partylistpage.h"
#include "pages/pinvalidation.h"
#include "pinprompt.h"
#include "state/pagedlistmodel.h"
#include "testapp.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

/** The party screen and the party editor, driven through their page objects. */
class TestPartyPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and, for data-driven tests,
    // around each row, so no requests, routes or messages carry over between rows.
    void init();
    void cleanup();

    void loadsBothTabs();
    void failedLoadOffersRetry();
    void searchSuggestions_data();
    void searchSuggestions();
    void choosingASuggestionOpensTheLedger();
    void addAndEditOpenTheEditor();
    void deleteBehindPin_data();
    void deleteBehindPin();
    void refusedDeleteKeepsTheLists();

    void editorChecks_data();
    void editorChecks();
    void editorCreatesAndUpdates_data();
    void editorCreatesAndUpdates();
    void doubleSaveCreatesOneParty();
    void failedSaveKeepsTheEditor();

private:
    // Declared before m_app because the app is built on a reference to this backend; members are
    // destroyed in reverse order, so the app goes first here too.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    // The typing delay found before the test, kept so that cleanup() can restore it.
    std::chrono::milliseconds m_typeAhead{};
};

namespace {

// Builds one party as the server would send it. The type stays "customer" and there is no address,
// even for parties served in the supplier list, so a supplier kind seen in a test does not come
// from this JSON.
Json party(const std::string &id, const std::string &name, double balance)
{
    return {{"_id", id},
            {"name", name},
            {"phoneNumber", "9876543210"},
            {"type", "customer"},
            {"createdAt", "2024-02-01T08:00:00.000Z"},
            {"balance", balance},
            {"__v", 0}};
}

// Wraps parties in a success reply. The key differs by endpoint: the two credit lists use "data",
// the search uses "allParty".
Json list(const char *key, std::initializer_list<Json> parties)
{
    return {{"success", true}, {key, Json(parties)}};
}

// Turns the recorded requests into short "METHOD /path" strings in the order they arrived, so a
// test can compare both the set and the sequence of calls.
QStringList paths(const FakeBackend &backend)
{
    QStringList out;
    for (const auto &request : backend.requests())
        out.append(QString::fromStdString(request.method + " " + request.target)
                       .remove(QStringLiteral("/api/v1")));
    return out;
}

} // namespace

void TestPartyPages::init()
{
    // The old value has to be read before the next line overwrites it. 20 ms keeps the search
    // tests quick while still leaving a pause to detect.
    m_typeAhead = Delays::typeAhead;
    Delays::typeAhead = std::chrono::milliseconds(20);
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    // Standing replies, served again on every reload. One customer has a zero balance and the
    // other a negative one, so both sides of the in-advance check have a row.
    m_backend->onJson("GET", "/api/v1/party/sale/credit", 200,
                      list("data", {party("c1", "Amit", 0), party("c2", "Zoya", -150.5)}));
    m_backend->onJson("GET", "/api/v1/party/purchase/credit", 200,
                      list("data", {party("s1", "Bharat Traders", 120)}));
    // The PIN lock is off unless a test sets up prompt answers, so edits and deletes go ahead
    // without a prompt.
    m_backend->on("GET", "/api/v1/pinstatus", Reply::text(200, "false", "application/json"));
}

void TestPartyPages::cleanup()
{
    // The app goes first because it was given a reference to the backend and must not outlive it.
    m_app.reset();
    m_backend.reset();
    Delays::typeAhead = m_typeAhead;
}

void TestPartyPages::loadsBothTabs()
{
    PartyListPage page;
    // Attached before open(), so the model's own signals and indexes are checked while the load
    // fills it, not just afterwards.
    QAbstractItemModelTester customersTester(page.customers());
    // The page already reports Loading before open() is called, so there is no separate idle state
    // to handle.
    QCOMPARE(page.status(), PartyListPage::Status::Loading);
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    // Order matters in this comparison: the customer list is requested before the supplier list.
    QCOMPARE(paths(*m_backend),
             (QStringList{"GET /party/sale/credit", "GET /party/purchase/credit"}));
    QCOMPARE(page.customers()->count(), 2);
    QCOMPARE(page.suppliers()->count(), 1);
    const QModelIndex zoya = page.customers()->index(1);
    QCOMPARE(zoya.data(PartyListModel::NameRole).toString(), QStringLiteral("Zoya"));
    // The expected text has a leading space, the sign after the currency symbol and two decimals:
    // -150.5 becomes " ₹ -150.50".
    QCOMPARE(zoya.data(PartyListModel::BalanceTextRole).toString(), QStringLiteral(" ₹ -150.50"));
    // A negative balance counts as in advance; Amit's balance of exactly 0 does not.
    QVERIFY(zoya.data(PartyListModel::InAdvanceRole).toBool());
    QVERIFY(!page.customers()->index(0).data(PartyListModel::InAdvanceRole).toBool());
}

void TestPartyPages::failedLoadOffersRetry()
{
    // A queued reply is used up once and takes precedence over the standing 200 from init(), so
    // the first supplier load fails and the retry succeeds without more setup.
    m_backend->queueJson("GET", "/api/v1/party/purchase/credit", 500, {{"message", "Down"}});
    PartyListPage page;
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Failed);
    QCOMPARE(page.loadError(), QStringLiteral("Error fetching parties"));
    // A failed load shows two messages in this order: the server's own, then the page's general
    // one.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             (QStringList{"Down", "Error fetching parties"}));
    page.retry();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    QCOMPARE(page.suppliers()->count(), 1);
}

void TestPartyPages::searchSuggestions_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::string>("query"); // "": nothing is sent

    // Each tab searches its own kind: tab 0 sends type=customer, tab 1 type=supplier. The rows
    // that follow hold numbers or blanks and expect no request, even with a sign or surrounding
    // spaces.
    QTest::newRow("letters, customers")
        << 0 << "ra" << std::string("searchQuery=ra&limit=10&type=customer");
    QTest::newRow("letters, suppliers")
        << 1 << "Bha" << std::string("searchQuery=Bha&limit=10&type=supplier");
    QTest::newRow("a phone number") << 0 << "9876543210" << std::string();
    QTest::newRow("a number with blanks around") << 0 << " 42 " << std::string();
    QTest::newRow("a signed number") << 0 << "-42" << std::string();
    QTest::newRow("blanks") << 0 << "   " << std::string();
}

void TestPartyPages::searchSuggestions()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(std::string, query);
    m_backend->onJson("GET", "/api/v1/party/search", 200,
                      list("allParty", {party("c9", "Ravi", 10), party("c8", "Rahul", 0)}));
    PartyListPage page;
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    // Drops the two list requests of the initial load, so the counts below cover the search alone.
    m_backend->clearRequests();
    page.setSelectedTab(tab);

    // Only the text that stands when typing pauses is searched.
    QSignalSpy loading(page.suggestions(), &PagedListModelBase::loadingChanged);
    // Two edits in quick succession, such as "r" and then "ra", restart the pause. The wait below
    // also needs two signals, because loading() is still false before the delay runs out and would
    // end the wait too early.
    page.searchEdited(typed.left(1));
    page.searchEdited(typed);
    // The search ran once it started and ended loading.
    QTRY_VERIFY(loading.size() >= 2 && !page.suggestions()->loading());
    // One start and one end. If the first letter had been searched as well, there would be four
    // signals.
    QCOMPARE(loading.size(), 2);
    // Numbers and blanks still go through one loading cycle, but end with no rows and no request.
    if (query.empty()) {
        QCOMPARE(page.suggestions()->rowCount(), 0);
        QCOMPARE(m_backend->requests().size(), size_t(0));
        return;
    }
    QCOMPARE(m_backend->requests().size(), size_t(1));
    QCOMPARE(m_backend->lastRequest().query, query);
    QTRY_COMPARE(page.suggestions()->rowCount(), 2);
    // Rows keep the server's order: Ravi was sent before Rahul and is not sorted behind it.
    QCOMPARE(page.suggestions()->index(0, 0).data(Qt::UserRole + 1).toString(),
             QStringLiteral("Ravi"));
}

void TestPartyPages::choosingASuggestionOpensTheLedger()
{
    m_backend->onJson("GET", "/api/v1/party/search", 200,
                      list("allParty", {party("c9", "Ravi", 10)}));
    PartyListPage page;
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    page.setSelectedTab(1);
    page.searchEdited(QStringLiteral("rav"));
    QTRY_COMPARE(page.suggestions()->rowCount(), 1);
    // Created after the typing, so it counts just the change from "rav" to "Ravi" made by the
    // choice.
    QSignalSpy text(&page, &PartyListPage::searchTextChanged);
    page.chooseSuggestion(0);
    QCOMPARE(page.searchText(), QStringLiteral("Ravi"));
    QCOMPARE(text.size(), 1);
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("/party_credit"));
    const auto args = m_app->navigator().entries().back().argument.value<ScreenArguments>();
    // The ledger receives the party's id, name and phone, and a last value of 1 that matches the
    // selected tab.
    QCOMPARE(args, (ScreenArguments{"c9", "Ravi", "9876543210", 1}));
}

void TestPartyPages::addAndEditOpenTheEditor()
{
    PartyListPage page;
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);

    // The add button opens a new party of the selected tab's kind; a save reloads.
    page.setSelectedTab(1);
    // This call returns while the editor is still open; the page then waits for the editor's
    // result in the background.
    page.addParty();
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("/create_party"));
    QCOMPARE(m_app->navigator().entries().back().argument.value<CreatePartyArguments>(),
             CreatePartyArguments::newParty(PartyKind::supplier));
    m_backend->clearRequests();
    Party saved;
    saved._id = QStringLiteral("s2");
    // Popping with a Party stands in for a successful save. The waiting page reacts by requesting
    // both lists again, hence two requests.
    m_app->navigator().pop(QVariant::fromValue(saved));
    QTRY_COMPARE(m_backend->requests().size(), size_t(2));

    // Leaving the editor without saving reloads nothing.
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    // Cleared after the page is Ready again, so a late request from the reload above cannot be
    // counted against the next step.
    m_backend->clearRequests();
    // The task form is used because the test must know when the page has finished reacting. A
    // count of zero would prove little while the page could still be about to send something.
    auto adding = page.addPartyTask();
    m_app->navigator().pop();
    QCoro::waitFor(std::move(adding));
    QCOMPARE(m_backend->requests().size(), size_t(0));

    // Edit (lock off): the party's values and the tab's kind; the menu closes after the editor.
    QSignalSpy menuDone(&page, &PartyListPage::partyMenuDone);
    // The arguments are tab and row: tab 0, row 1 is Zoya. Her address arrives empty because the
    // listed JSON has none.
    page.editParty(0, 1);
    QTRY_COMPARE(m_app->navigator().currentRoute(), QStringLiteral("/create_party"));
    QCOMPARE(m_app->navigator().entries().back().argument.value<CreatePartyArguments>(),
             (CreatePartyArguments{"c2", "Zoya", "9876543210", "", "customer"}));
    // The menu must still be open while the editor is shown; it is done once the editor has been
    // popped.
    QCOMPARE(menuDone.size(), 0);
    m_app->navigator().pop();
    QTRY_COMPARE(menuDone.size(), 1);
}

void TestPartyPages::deleteBehindPin_data()
{
    QTest::addColumn<QString>("answer"); // "": the lock is off
    QTest::addColumn<bool>("deletes");
    QTest::newRow("lock off") << "" << true;
    QTest::newRow("right pin") << "right" << true;
    QTest::newRow("wrong pin") << "wrong" << false;
    QTest::newRow("prompt closed") << "close" << false;
}

void TestPartyPages::deleteBehindPin()
{
    QFETCH(QString, answer);
    QFETCH(bool, deletes);
    // With an empty answer the lock-off reply from init() stays in force. Otherwise the answers
    // must be in place before the delete, which waits for the prompt.
    if (!answer.isEmpty())
        answerPinPrompts(*m_backend, m_app->navigator(), this, true, answer);
    m_backend->onJson("DELETE", "/api/v1/del/party/s1", 200, {{"message", "Party deleted"}});
    PartyListPage page;
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    QSignalSpy menuDone(&page, &PartyListPage::partyMenuDone);
    m_backend->clearRequests();

    // Tab 1, row 0 is the supplier s1. The task ends after the PIN step, the delete and the
    // sending of the reload, so the counts below need no polling.
    QCoro::waitFor(page.deletePartyTask(1, 0));
    QCOMPARE(m_backend->requests("DELETE", "/api/v1/del/party/s1").size(), deletes ? 1u : 0u);
    QCOMPARE(menuDone.size(), deletes ? 1 : 0); // an unconfirmed PIN leaves the menu open
    // The fake backend still lists s1 after the delete, so the reload is proved by its request and
    // not by a missing row.
    if (deletes)
        QCOMPARE(m_backend->requests("GET", "/api/v1/party/purchase/credit").size(), size_t(1));
}

void TestPartyPages::refusedDeleteKeepsTheLists()
{
    m_backend->onJson(
        "DELETE", "/api/v1/del/party/c1", 409,
        {{"message", "This party has sales, purchases or ledger entries: it cannot be deleted"}});
    PartyListPage page;
    page.open();
    QTRY_COMPARE(page.status(), PartyListPage::Status::Ready);
    QCoro::waitFor(page.deletePartyTask(0, 0));
    // As with a failed load, the server's reason comes first and the page's general message
    // second.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             (QStringList{"This party has sales, purchases or ledger entries: it cannot be deleted",
                          "Error deleting party"}));
    // A refused delete is not a load failure: the page stays Ready and offers its rows, not a
    // retry.
    QCOMPARE(page.status(), PartyListPage::Status::Ready);
    QCOMPARE(page.customers()->count(), 2);
}

void TestPartyPages::editorChecks_data()
{
    // An empty error column means that the field is accepted; a save is expected when both are
    // empty.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("phoneError");

    QTest::newRow("three characters, ten digits") << "Ram"
                                                  << "9876543210"
                                                  << ""
                                                  << "";
    QTest::newRow("two characters") << "Ra"
                                    << "9876543210"
                                    << "Minimum 3 character"
                                    << "";
    // Four characters as typed, but one once the blanks at the ends are gone, so the minimum of
    // three is missed.
    QTest::newRow("blanks do not count") << " R  "
                                         << "9876543210"
                                         << "Minimum 3 character"
                                         << "";
    QTest::newRow("nine digits") << "Ravi"
                                 << "987654321"
                                 << ""
                                 << "Minimum 10-digit";
    // "98765432101" is cut to "9876543210", which is valid, so no error is expected.
    QTest::newRow("an eleventh digit is not taken") << "Ravi"
                                                    << "98765432101"
                                                    << ""
                                                    << "";
    // Ten characters including the space, so the length passes and the digit check alone rejects
    // it.
    QTest::newRow("not digits") << "Ravi"
                                << "98765 4321"
                                << ""
                                << "Digits only";
    // Both fields are checked in one save, so the user sees both errors together. An empty phone
    // is reported as too short, not as non-digits.
    QTest::newRow("both") << ""
                          << ""
                          << "Minimum 3 character"
                          << "Minimum 10-digit";
}

void TestPartyPages::editorChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, nameError);
    QFETCH(QString, phoneError);
    // This reply carries no party, yet the save still counts as successful.
    m_backend->onJson("POST", "/api/v1/party/new", 201, {{"success", true}});
    CreatePartyPage page;
    page.setArguments(QVariant::fromValue(CreatePartyArguments::newParty(PartyKind::customer)));
    page.open();
    page.setName(name);
    page.setPhoneNumber(phone);
    // The cut happens in the setter, before any save: 11 characters give 10, while 9 stay 9.
    QCOMPARE(page.phoneNumber().size(), qMin(phone.size(), qsizetype(10)));
    const bool saved = QCoro::waitFor(page.saveTask());
    QCOMPARE(page.nameError(), nameError);
    QCOMPARE(page.phoneError(), phoneError);
    QCOMPARE(saved, nameError.isEmpty() && phoneError.isEmpty());
    // Rejected input must never reach the server.
    QCOMPARE(m_backend->requests("POST", "/api/v1/party/new").size(), saved ? 1u : 0u);
}

void TestPartyPages::editorCreatesAndUpdates_data()
{
    QTest::addColumn<CreatePartyArguments>("args");
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::string>("method");
    QTest::addColumn<std::string>("target");
    QTest::addColumn<std::string>("body");

    // The bodies are compared as exact text, so key order counts. A new party is sent with an
    // empty id, by POST.
    QTest::newRow("new supplier")
        << CreatePartyArguments::newParty(PartyKind::supplier) << "Create supplier part"
        << std::string("POST") << std::string("/api/v1/party/new")
        << std::string(
               R"({"name":"Bharat Traders","id":"","type":"supplier","phoneNumber":"9822012345","address":"Pune"})");
    // A filled id switches the save to PUT with the id in the path; the title still begins with
    // "Create".
    QTest::newRow("an existing customer")
        << CreatePartyArguments{"c1", "Amit", "9876543210", "", "customer"}
        << "Create customer part" << std::string("PUT") << std::string("/api/v1/update/party/c1")
        << std::string(
               R"({"name":"Bharat Traders","id":"c1","type":"customer","phoneNumber":"9822012345","address":"Pune"})");
}

void TestPartyPages::editorCreatesAndUpdates()
{
    QFETCH(CreatePartyArguments, args);
    QFETCH(QString, title);
    QFETCH(std::string, method);
    QFETCH(std::string, target);
    QFETCH(std::string, body);
    // The id n1 differs from the edited c1, so the last check can tell the server's party from the
    // one passed in.
    Json stored = party("n1", "Bharat Traders", 0);
    m_backend->onJson(method, target, method == "POST" ? 201 : 200, {{"party", stored}});
    CreatePartyPage page;
    page.setArguments(QVariant::fromValue(args));
    page.open();
    QCOMPARE(page.title(), title);
    QCOMPARE(page.name(), args.name);
    page.setName(QStringLiteral("Bharat Traders"));
    page.setPhoneNumber(QStringLiteral("9822012345"));
    // The blanks are trimmed on the way out: the expected body holds "Pune".
    page.setAddress(QStringLiteral(" Pune "));

    // The route must be pushed before saving, because a successful save closes the current route
    // and hands its result to this waiting task.
    auto result = m_app->navigator().pushNamedForResult(QStringLiteral("/create_party"));
    QVERIFY(QCoro::waitFor(page.saveTask()));
    QCOMPARE(m_backend->lastRequest().method, method);
    QCOMPARE(m_backend->lastRequest().body, body);
    // The message is the same for an update as for a new party.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Success),
             QStringList{"Party created"});
    // The editor closed with the stored party, for whoever awaits it.
    const auto saved = CreatePartyPage::savedParty(QCoro::waitFor(std::move(result)));
    QVERIFY(saved);
    QCOMPARE(saved->_id, QStringLiteral("n1"));
}

void TestPartyPages::doubleSaveCreatesOneParty()
{
    // The delay of 100 ms keeps the first request unanswered while the further saves below are
    // made.
    m_backend->on("POST", "/api/v1/party/new",
                  Reply::json(201, {{"success", true}}).after(std::chrono::milliseconds(100)));
    m_app->navigator().pushNamed(QStringLiteral("/create_party"));
    CreatePartyPage page;
    page.setArguments(QVariant::fromValue(CreatePartyArguments::newParty(PartyKind::customer)));
    page.open();
    page.setName(QStringLiteral("Ravi"));
    page.setPhoneNumber(QStringLiteral("9876543210"));
    // save() returns without waiting for the reply, but busy() is already true; that flag marks
    // the span in which further saves are ignored.
    page.save();
    QVERIFY(page.busy());
    page.save();
    page.save();
    QTRY_VERIFY(!page.busy());
    QCOMPARE(m_backend->requests("POST", "/api/v1/party/new").size(), size_t(1));
    // Back at the root: the editor was closed by the one save that ran.
    QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
}

void TestPartyPages::failedSaveKeepsTheEditor()
{
    m_backend->onJson("POST", "/api/v1/party/new", 500, Json::object()); // no message
    m_app->navigator().pushNamed(QStringLiteral("/create_party"));
    CreatePartyPage page;
    page.setArguments(QVariant::fromValue(CreatePartyArguments::newParty(PartyKind::customer)));
    page.open();
    page.setName(QStringLiteral("Ravi"));
    page.setPhoneNumber(QStringLiteral("9876543210"));
    // The task reports the failure as false. The route and the typed name must survive it, so the
    // user can try again without retyping.
    QVERIFY(!QCoro::waitFor(page.saveTask()));
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("/create_party"));
    QCOMPARE(page.name(), QStringLiteral("Ravi"));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"Error creating party"});

    // With the server's own message, that message alone is shown.
    m_app->clearSnacks();
    // Registering the same method and path again replaces the 500 reply for the next save.
    m_backend->onJson("POST", "/api/v1/party/new", 400,
                      {{"message", "Phone number must be 6 to 15 digits"}});
    QVERIFY(!QCoro::waitFor(page.saveTask()));
    // Unlike a failed load or delete, a failed save does not add its general message after the
    // server's; that text is a fallback for replies without one.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"Phone number must be 6 to 15 digits"});
}

// Supplies main() with a Qt application and runs the slots above. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPartyPages)
#include "tst_partypages.moc"
