/*
 * Drives the home page, the preferences screen and the preferences store against a fake HTTP
 * backend inside a test application, both rebuilt for each test row. A test registers the
 * backend's answers first, then acts on a page, then reads the outcome from the page's state, the
 * navigator's routes, the recorded requests or the snack messages. Pages are built without
 * arguments yet act on that application, so it must exist before them. Work that depends on an
 * answer is awaited with the QTRY macros or QCoro::waitFor; plain openings and logout are checked
 * straight after the call.
 */
#include "app/navigator.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "pages/defaultpreferences.h"
#include "pages/homepage.h"
#include "pages/pinvalidation.h"
#include "pinprompt.h"
#include "platform/preferences.h"
#include "state/billing.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Json = FakeBackend::Json;

namespace {

// Builds the body of a successful /api/v1/me answer, with the user under a "user" key. Without a
// name the businessName key is absent altogether, not empty; the page must still load then and
// show an empty title.
Json userJson(bool withName = true)
{
    Json user = Json::parse(
        R"({"email": "chai@example.com", "address": "MG Road, Pune", "phoneNumber": 9876543210,
                                "_id": "65f1c2a9e4b0a1b2c3d4e5f6", "createdAt": "2024-03-05T08:37:09.123Z",
                                "updatedAt": "2024-03-05T08:37:09.123Z", "__v": 0})");
    if (withName)
        user["businessName"] = "Chai Point";
    return {{"user", user}};
}

} // namespace

/** The home screen's loading, its preference defaults, its openings and logout; the preferences store and screen. */
class TestHome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadsTheShop_data();
    void loadsTheShop();
    void waysOutOfAFailedLoad_data();
    void waysOutOfAFailedLoad();
    void writesFlagDefaultsOnce();
    void openings_data();
    void openings();
    void preferencesBehindPin_data();
    void preferencesBehindPin();
    void logoutLeavesOnlySignIn();

    void preferencesScreen();
    void preferencesRefuseUnknownSizes();
    void pinLockRowOpensSetPin_data();
    void pinLockRowOpensSetPin();

private:
    // Members are destroyed in reverse order, so declaring the backend first lets it outlive the
    // application built on it, the same order that cleanup() uses.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

// QTest calls this before every test row, so cookies, preferences, routes and registered answers
// are set up afresh each time. The backend comes first because the application is constructed from
// it.
void TestHome::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    // A token renewal that succeeds by default. A refused request can then be repeated, which is
    // why the 401 row in loadsTheShop() counts two requests.
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "renewed"}});
}

// The application goes first, while the backend it refers to still exists.
void TestHome::cleanup()
{
    m_app.reset();
    m_backend.reset();
}

// The title is compared only in rows that load; the snack messages are compared in both outcomes,
// so an empty list demands silence.
void TestHome::loadsTheShop_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("snacks");
    QTest::newRow("shop") << 200 << QString::fromStdString(userJson().dump()) << true
                          << "Chai Point" << QStringList{};
    QTest::newRow("no business name")
        << 200 << QString::fromStdString(userJson(false).dump()) << true << "" << QStringList{};
    QTest::newRow("no login") << 401 << R"({"message": "Please login"})" << false << ""
                              << QStringList{"Please login"}; // two refusals, one message
    // The answer arrives with status 200 but its content cannot be used. That counts as a failed
    // load, without a message and without a second request.
    QTest::newRow("user does not decode")
        << 200 << R"({"user": {"email": "a@b.c", "phoneNumber": "98765"}})" << false << ""
        << QStringList{};
    QTest::newRow("no user key") << 200 << R"({"data": {}})" << false << "" << QStringList{};
}

void TestHome::loadsTheShop()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, loaded);
    QFETCH(QString, title);
    QFETCH(QStringList, snacks);
    m_backend->on("GET", "/api/v1/me",
                  FakeBackend::Reply::text(status, body.toStdString(), "application/json"));
    HomePage home;
    // Connected before open(), so no signal sent during the load can be missed.
    QSignalSpy changed(&home, &HomePage::stateChanged);
    home.open();
    if (loaded) {
        QTRY_VERIFY(home.loaded());
        QVERIFY(!home.loadFailed());
        QCOMPARE(home.businessName(), title);
        QCOMPARE(home.email(), QStringLiteral("chai@example.com"));
    } else {
        // The failure is the load's last step: once it shows, nothing else follows.
        QTRY_VERIFY(home.loadFailed());
        // For the rows used here: an unusable 200 is not asked for again, so one request; a 401 is
        // repeated once, so two. A row with another status would need its own expected count.
        QCOMPARE(m_backend->requests("GET", "/api/v1/me").size(), size_t(status == 200 ? 1 : 2));
        QVERIFY(!home.loaded());
        // stateChanged belongs to a successful load and must not be sent on failure.
        QCOMPARE(changed.size(), 0);
    }
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), snacks);
}

// Exactly one way out is offered per row: trying again for an unreachable or failing server,
// signing in again when the login itself is refused.
void TestHome::waysOutOfAFailedLoad_data()
{
    QTest::addColumn<int>("status"); // 0: no answer in time
    QTest::addColumn<bool>("canRetry");
    QTest::addColumn<bool>("canSignInAgain");
    QTest::newRow("server unreachable") << 0 << true << false;
    QTest::newRow("login refused") << 401 << false << true;
    QTest::newRow("server error") << 500 << true << false;
}

void TestHome::waysOutOfAFailedLoad()
{
    QFETCH(int, status);
    QFETCH(bool, canRetry);
    QFETCH(bool, canSignInAgain);
    using namespace std::chrono_literals;
    if (status == 0) {
        // With limits of 5 s and 100 ms, an answer held back for 10 s is too late, and the test
        // reaches the failure without waiting for it.
        m_app->client().setTimeouts(5s, 100ms);
        m_backend->on("GET", "/api/v1/me", FakeBackend::Reply::json(200, userJson()).after(10s));
        // The renewal is held back too, so the default answer from init() cannot make the server
        // look reachable.
        m_backend->on("GET", "/api/v1/get-token",
                      FakeBackend::Reply::json(200, {{"token", "t"}}).after(10s));
    } else {
        m_backend->onJson("GET", "/api/v1/me", status, {{"message", "No"}});
    }
    HomePage home;
    home.open();
    QTRY_VERIFY(home.loadFailed());
    QCOMPARE(home.canRetry(), canRetry);
    QCOMPARE(home.canSignInAgain(), canSignInAgain);
    // The screen says it in place; a server that cannot be reached adds no snackbar.
    if (status == 0)
        QVERIFY(m_app->snacks().isEmpty());

    // Once the server answers again, "Retry" loads the shop.
    m_backend->reset();
    // Both answers are registered after the reset, including the token that init() had supplied.
    // They carry no delay, because in the unreachable row the short limits still apply to this
    // client.
    m_backend->onJson("GET", "/api/v1/me", 200, userJson());
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "renewed"}});
    // Called in the 401 row as well, where canRetry is false: the flag governs what the screen
    // offers, while retry() itself still loads.
    home.retry();
    QTRY_VERIFY(home.loaded());
    QVERIFY(!home.loadFailed());
    QCOMPARE(home.businessName(), QStringLiteral("Chai Point"));
}

// The home page stores its flag defaults when it is opened, and must not overwrite a value that is
// already stored.
void TestHome::writesFlagDefaultsOnce()
{
    auto &prefs = locator().get<Preferences>();
    QVERIFY(!prefs.contains(Preferences::shareButtonKey));
    {
        // The page is gone at the closing brace and no event loop has run in between, so the
        // defaults must be written synchronously, without waiting for the shop to load.
        HomePage home;
        home.open();
    }
    // contains() tells a stored default from one that a getter merely falls back to.
    QVERIFY(prefs.contains(Preferences::shareButtonKey));
    QCOMPARE(prefs.shareButton(), false);
    QCOMPARE(prefs.barcodeButton(), true);
    QCOMPARE(prefs.pendingOrders(), false);
    // The two sizes get no default and stay absent until one is chosen.
    QVERIFY(!prefs.contains(Preferences::defaultBillKey));
    QVERIFY(!prefs.contains(Preferences::kotSizeKey));

    // Both values are the opposite of their defaults, so a second round of writing defaults would
    // turn them back and be noticed below.
    prefs.setBarcodeButton(false);
    prefs.setPendingOrders(true);
    HomePage again;
    again.open();
    QCOMPARE(prefs.barcodeButton(), false);
    QCOMPARE(prefs.pendingOrders(), true);
}

// The action column holds method names that openings() invokes by text, so they must match the
// invokable methods of HomePage exactly. Routes are compared literally, and some have no leading
// slash.
void TestHome::openings_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("route");
    QTest::newRow("Products") << "openProducts"
                              << "/search-product-list-screen";
    QTest::newRow("Party") << "openParty"
                           << "/party_list";
    QTest::newRow("Expense") << "openExpense"
                             << "/expense";
    QTest::newRow("Reports") << "openReports"
                             << "/reports_page";
    QTest::newRow("Purchase") << "openPurchase"
                              << "/create_purchase";
    QTest::newRow("Sale") << "openSale"
                          << "/create_sale";
    QTest::newRow("Sale, long press") << "openSaleReturn"
                                      << "/create_sale_return";
    QTest::newRow("shop row") << "openSwitchAccount"
                              << "Switch_Account";
    QTest::newRow("Estimates") << "openEstimates"
                               << "/create_estimate";
    QTest::newRow("About") << "openAbout"
                           << "about";
}

void TestHome::openings()
{
    QFETCH(QString, action);
    QFETCH(QString, route);
    HomePage home;
    // invokeMethod returns false when no such method exists, so a misspelt or renamed action fails
    // here. Page and test share a thread, so the call has finished when it returns and the route
    // can be read at once.
    QVERIFY(QMetaObject::invokeMethod(&home, action.toLatin1().constData()));
    QCOMPARE(m_app->navigator().currentRoute(), route);
    const QVariant argument = m_app->navigator().entries().back().argument;
    if (route == QLatin1String("/search-product-list-screen")) {
        const auto args = argument.value<ProductListPageArgs>();
        QCOMPARE(args.isSelecting, false);
        QCOMPARE(args.orderType, OrderType::none);
        QVERIFY(args.orderItems.empty());
    } else if (route == QLatin1String("/create_sale")) {
        const auto args = argument.value<BillingPageArgs>();
        QVERIFY(args.orderItems.empty());
        QVERIFY(!args.kotId.has_value());
        QVERIFY(!args.tableNo.has_value());
    } else if (route == QLatin1String("/create_estimate")) {
        const auto args = argument.value<EstimateBillingPageArgs>();
        // Checked before the lines below dereference it.
        QVERIFY(args.estimateOrder);
        QVERIFY(args.estimateOrder->orderItems.empty());
        // A new estimate carries the table number "-1" explicitly; an unset one would turn into an
        // empty string and fail.
        QCOMPARE(args.estimateOrder->tableNo.value_or(QString()), QStringLiteral("-1"));
        QCOMPARE(args.isEdit, false);
    } else if (route == QLatin1String("Switch_Account")) {
        // The shop in use, so that the list marks it ("" before the shop loaded).
        QCOMPARE(argument.toString(), QString());
    } else {
        // The remaining routes open with no argument at all, which is an invalid QVariant and not
        // an empty string or object.
        QVERIFY(!argument.isValid());
    }
}

// The answer matters only while the lock is on. Closing the prompt must have the same effect as a
// wrong PIN.
void TestHome::preferencesBehindPin_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("lock off") << false << "" << true;
    QTest::newRow("right pin") << true << "right" << true;
    QTest::newRow("wrong pin") << true << "wrong" << false;
    QTest::newRow("prompt closed") << true << "close" << false;
}

void TestHome::preferencesBehindPin()
{
    QFETCH(bool, locked);
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    // Set up before the task starts, since the wait below lasts until the prompt has been dealt
    // with.
    answerPinPrompts(*m_backend, m_app->navigator(), this, locked, answer);
    HomePage home;
    QCoro::waitFor(home.openPreferencesTask());
    QCOMPARE(m_app->navigator().routeNames().contains(QStringLiteral("default-preferences")),
             opens);
    // A refusal also has to leave no prompt behind: only the root route remains.
    if (!opens)
        QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
}

void TestHome::logoutLeavesOnlySignIn()
{
    saveLoginCookie(m_app->client(), QStringLiteral("secret"));
    // Two routes are put on the stack first, so the single "/sign-in" entry expected afterwards
    // shows that logout clears the stack and does not just push on top of it.
    m_app->navigator().pushReplacementNamed(QStringLiteral("/home"));
    m_app->navigator().pushNamed(QStringLiteral("/create_sale"));
    // This test adds no bills, so it is the signal count, more than isEmpty(), that shows logout
    // reaching the billing state.
    QSignalSpy billsEmptied(&locator().get<Billing>(), &Billing::changed);
    HomePage home;
    home.logout();
    QCOMPARE(m_app->navigator().routeNames(), QStringList{"/sign-in"});
    QVERIFY(!hasLoginCookie(m_app->client()));
    QCOMPARE(billsEmptied.size(), 1);
    QVERIFY(locator().get<Billing>().isEmpty());
}

// Checks the screen's starting values, then that changes made through it and through the shared
// store both show up in a new screen. No home page is opened beforehand, so the first values do
// not depend on the defaults it writes.
void TestHome::preferencesScreen()
{
    {
        DefaultPreferences screen;
        screen.load();
        // A fresh installation: off, on, off, and no sizes.
        QCOMPARE(screen.shareButton(), false);
        QCOMPARE(screen.barcodeButton(), true);
        QCOMPARE(screen.pendingOrders(), false);
        // The screen presents a size that is not set as an empty string, while the store reports
        // it as an empty optional.
        QCOMPARE(screen.defaultBill(), QString());
        QCOMPARE(screen.kotSize(), QString());
        QCOMPARE(screen.billSizes(), (QStringList{"57mm", "80mm", "A4"}));
        QCOMPARE(screen.kotSizes(), (QStringList{"57mm", "80mm"}));
        screen.setDefaultBill(QStringLiteral("A4"));
        screen.setShareButton(true);
    }
    // Written at once: a second store over the same file sees it, and so does the screen reopened.
    locator().get<Preferences>().setKotSize(
        QStringLiteral("80mm")); // as the pending-bills screen does
    // A new object with nothing remembered from the first screen, so what it shows after load()
    // comes from the store.
    DefaultPreferences reopened;
    reopened.load();
    QCOMPARE(reopened.defaultBill(), QStringLiteral("A4"));
    QCOMPARE(reopened.shareButton(), true);
    QCOMPARE(reopened.kotSize(), QStringLiteral("80mm"));
}

void TestHome::preferencesRefuseUnknownSizes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.ini"));
    // A store on a temporary file of its own, separate from the one that the pages share.
    Preferences prefs(file);
    prefs.setDefaultBill(QStringLiteral("A5"));
    prefs.setKotSize(QStringLiteral("A4")); // no A4 KOTs
    // A refused size leaves the setting unset; no nearby permitted size takes its place.
    QVERIFY(!prefs.defaultBill());
    QVERIFY(!prefs.kotSize());
    prefs.setDefaultBill(QStringLiteral("57mm"));
    // Read through a second object on the same path while the first is still alive, so saving must
    // not depend on the first one being destroyed.
    QCOMPARE(Preferences(file).defaultBill().value_or(QString()), QStringLiteral("57mm"));
}

// An empty status stands for a backend error. In the other rows the argument is the PIN status
// handed on to the set-PIN screen: true to change a PIN, false to create one.
void TestHome::pinLockRowOpensSetPin_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariant>("argument"); // invalid: nothing opens
    QTest::newRow("pin set: change mode") << "true" << QVariant(true);
    QTest::newRow("no pin: set mode") << "false" << QVariant(false);
    QTest::newRow("status fails") << "" << QVariant();
}

void TestHome::pinLockRowOpensSetPin()
{
    QFETCH(QString, status);
    QFETCH(QVariant, argument);
    if (status.isEmpty())
        m_backend->onJson("GET", "/api/v1/pinstatus", 500, Json::object());
    else
        m_backend->on("GET", "/api/v1/pinstatus",
                      FakeBackend::Reply::text(200, status.toStdString(), "application/json"));
    DefaultPreferences screen;
    // The operation lasts until the set-PIN screen closes.
    auto opening = screen.openPinLockTask();
    // When the status request fails the task ends by itself, so it can be awaited directly, and
    // the root route must be the only one left.
    if (!argument.isValid()) {
        QCoro::waitFor(opening);
        QCOMPARE(m_app->navigator().routeNames(), QStringList{"/"});
        return;
    }
    // Polled, because the screen opens only after the status answer has arrived. Awaiting the task
    // here instead would hang, as nothing would close the screen.
    QTRY_COMPARE(m_app->navigator().currentRoute(), QStringLiteral("set-pin"));
    QCOMPARE(m_app->navigator().entries().back().argument, argument);
    m_app->navigator().pop();
    // Closing the screen must let the task finish; waiting for it also keeps the local screen
    // object alive until the coroutine is done with it.
    QCoro::waitFor(opening);
}

// The pages are exercised through their properties and methods alone, so a core application is
// enough and no display is needed.
QTEST_GUILESS_MAIN(TestHome)
#include "tst_home.moc"
