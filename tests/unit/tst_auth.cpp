/*
 * Drives sign-in, the saved account list, switching between accounts and changing a password from
 * end to end. init() builds a backend, an application aimed at it and a credential storage, which
 * the code under test finds through the locator. A test scripts the backend's answers, calls a
 * cubit, service or page as the user interface would, and then waits for the coroutine or polls
 * until the result shows. It compares what is left behind: request bodies, the token cookie, the
 * stored accounts, the route stack and the messages shown.
 */
#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/locator.h"
#include "fakebackend.h"
#include "memorysecurestorage.h"
#include "models/user.h"
#include "net/apiv1service.h"
#include "net/httpclient.h"
#include "net/logincookie.h"
#include "net/persistentcookiejar.h"
#include "pages/changepassword.h"
#include "pages/signinpage.h"
#include "pages/switchaccountpage.h"
#include "services/accountstore.h"
#include "services/authservice.h"
#include "state/authcubit.h"
#include "state/billing.h"
#include "testapp.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using Kind = GlobalServices::SnackKind;

/**
 * Sign-in, saved accounts, the account switch and the password change, against
 * the fake backend, with the credential storage in memory (the keyring itself
 * is tested in tst_securestorage).
 */
class TestAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() and cleanup() around each test and around each data row, so no row sees
    // the cookies, accounts or requests of the one before.
    void init();
    void cleanup();

    void signInStoresCookieAndAccount();
    void signInRequestDecodesUser();
    void signInFails_data();
    void signInFails();
    void signingInTwiceKeepsOneAccount();
    void closedScreenStillSavesAccount();
    void accountListSkipsKeysWithoutAt();
    void accountListKeepsStoreOrder();
    void signInWithoutKeyring();
    void signInPageSuccessOpensHomeAlone();
    void signInPageErrorEmptiesForm();
    void signInPageOfflineKeepsForm();
    void forgotPasswordRoute();
    void signOutClearsEveryCookie();

    void switchAccount_data();
    void switchAccount();
    void switchAccountWithoutKeyring();
    void emailsDifferingOnlyByCase();
    void removeSavedAccount();
    void addAccountOpensSignInAlone();

    void changePasswordChecks_data();
    void changePasswordChecks();
    void changePasswordFailureKeepsScreen();
    void changePasswordUpdatesSavedAccount_data();
    void changePasswordUpdatesSavedAccount();
    void changePasswordLeavesOtherAccounts();
    void changePasswordEmailField();
    void passwordsNeverLogged();

private:
    /** The answer of a good "/login". */
    static Reply loginOk(const std::string &token = "t-1", Json user = {});
    // The helpers stand outside the slots section because QtTest would run a private slot without
    // arguments as a test.
    static Json validUser();
    void waitForKind(AuthCubit &cubit, AuthCubit::Kind kind);

    // Declared before the application that refers to it, so it would also be destroyed after it.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    // Shared with the locator. The tests keep their own pointer to preset entries, make the
    // storage unreachable and read its counters of reads and writes.
    std::shared_ptr<MemorySecureStorage> m_storage;
};

Json TestAuth::validUser()
{
    // The phone number is larger than 32 bits can hold and dlNum is null;
    // signInRequestDecodesUser() relies on both.
    return Json::parse(R"({
        "email": "shop@example.com", "password": "hashed", "address": "MG Road, Pune",
        "role": "admin", "businessName": "Sharma Stores", "businessType": "Retail",
        "phoneNumber": 9876543210, "_id": "u1", "createdAt": "2024-01-05T10:00:00.000Z",
        "updatedAt": "2024-03-05T10:00:00.000Z", "__v": 0, "taxFile": "regular",
        "GstIN": "27ABCDE1234F1Z5", "dlNum": null})");
}

// A null user, which is what the default argument gives, is replaced by validUser(), so callers
// that only care about the token can leave it out.
Reply TestAuth::loginOk(const std::string &token, Json user)
{
    return Reply::json(
        200, {{"success", true}, {"token", token}, {"user", user.is_null() ? validUser() : user}});
}

// The order matters: the application takes the backend by reference, and the storage is registered
// once the application is there, as is done again wherever a test builds a new one.
void TestAuth::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    m_storage = std::make_shared<MemorySecureStorage>();
    locator().registerInstance<SecureStorage>(m_storage);
    ApiV1Service().initCookiesManager();
}

// The application goes first because it was built on a reference to the backend.
void TestAuth::cleanup()
{
    m_app.reset();
    m_backend.reset();
    m_storage.reset();
}

// For page handlers that return nothing to wait on. The macro runs the event loop until the kind
// matches. If it times out, it records the failure and returns from this helper only, so the
// calling test goes on.
void TestAuth::waitForKind(AuthCubit &cubit, AuthCubit::Kind kind)
{
    QTRY_COMPARE(cubit.kind(), kind);
}

namespace {

// Asks the cookie jar what it would send to the backend's origin, and returns the value of the
// "token" cookie, or an empty string when there is none.
QString storedToken(HttpClient &client)
{
    QUrl root = client.origin();
    // Cookies are matched by path as well as by host, so the request URL is given an explicit root
    // path.
    root.setPath(QStringLiteral("/"));
    for (const QNetworkCookie &cookie : client.cookieJar().loadForRequest(root)) {
        if (cookie.name() == "token")
            return QString::fromUtf8(cookie.value());
    }
    return {};
}

// Reads the list afresh through a new AccountStore, so it shows what was stored and not what a
// page or cubit remembers. An unreachable storage gives an empty list as well; a test that must
// tell the two apart looks at Listing::available.
QStringList savedEmails()
{
    QStringList emails;
    for (const SavedAccount &account : QCoro::waitFor(AccountStore().accounts()).accounts)
        emails.append(account.email);
    return emails;
}

QString savedPassword(const QString &email)
{
    for (const SavedAccount &account : QCoro::waitFor(AccountStore().accounts()).accounts) {
        if (account.email == email)
            return account.password;
    }
    return {};
}

} // namespace

void TestAuth::signInStoresCookieAndAccount()
{
    m_backend->on("POST", "/api/v1/login", loginOk("fresh-token"));
    AuthCubit cubit;
    QCOMPARE(cubit.kind(), AuthCubit::Kind::Initial);
    QList<AuthCubit::Kind> seen;
    // Connected after the Initial check, so the list holds just the changes that signIn() causes:
    // Loading, then the outcome.
    connect(&cubit, &AuthCubit::stateChanged, this, [&] { seen.append(cubit.kind()); });

    QCoro::waitFor(cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("s3cret-pass")));

    // The parentheses around the braced list keep the macro from taking its commas as argument
    // separators.
    QCOMPARE(seen,
             (QList<AuthCubit::Kind>{AuthCubit::Kind::Loading, AuthCubit::Kind::SignInSucces}));
    QVERIFY(std::holds_alternative<SignInSucces>(cubit.state()));
    const auto requests = m_backend->requests("POST", "/api/v1/login");
    QCOMPARE(requests.size(), size_t(1));
    // Compared as text, so the order of the keys and the absence of spaces count too.
    QCOMPARE(requests.front().body,
             std::string(R"({"email":"shop@example.com","password":"s3cret-pass"})"));
    QCOMPARE(storedToken(m_app->client()), QStringLiteral("fresh-token"));
    QCOMPARE(savedEmails(), QStringList{QStringLiteral("shop@example.com")});
    QCOMPARE(savedPassword(QStringLiteral("shop@example.com")), QStringLiteral("s3cret-pass"));
    QVERIFY(m_app->snacks().isEmpty());
}

void TestAuth::signInRequestDecodesUser()
{
    m_backend->on("POST", "/api/v1/login", loginOk("t-9"));
    const std::optional<User> user = QCoro::waitFor(
        AuthService().signInRequest(QStringLiteral("shop@example.com"), QStringLiteral("pw")));
    QVERIFY(user);
    QCOMPARE(user->email, std::optional<QString>(QStringLiteral("shop@example.com")));
    QCOMPARE(user->businessName, std::optional<QString>(QStringLiteral("Sharma Stores")));
    // 9876543210 is beyond the 32-bit limit of 4294967295, so the field has to be a qint64 to keep
    // the number whole.
    QCOMPARE(user->phoneNumber, std::optional<qint64>(9876543210));
    QCOMPARE(user->GstIN, QStringLiteral("27ABCDE1234F1Z5"));
    // GstIN and dlNum are plain strings and not optionals; a JSON null arrives as the four letters
    // "null".
    QCOMPARE(user->dlNum, QStringLiteral("null"));
    // The cookie is there although no cubit took part, so storing the token belongs to the
    // service.
    QCOMPARE(storedToken(m_app->client()), QStringLiteral("t-9"));
    // Signing in is the cubit's business: the service alone saves no account.
    QCOMPARE(m_storage->writes, 0);
}

void TestAuth::signInFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // A sign-in that fails stores no login, also when the server sent a token
    // with a user this client cannot read.
    QTest::addColumn<bool>("cookieStored");
    // Empty where the sign-in must end in the Error state without an error message on screen.
    QTest::addColumn<QStringList>("errorSnacks");

    QTest::newRow("wrong credentials")
        << 401 << QByteArray(R"({"message": "Invalid email or password"})") << false
        << QStringList{QStringLiteral("Invalid email or password")};
    // With no "message" in the answer there is no text to show, and none is made up.
    QTest::newRow("error without message") << 500 << QByteArray("{}") << false << QStringList{};
    // The number is sent as a string while both dates are good, so the type of this one field
    // makes the user unreadable.
    QTest::newRow("phone number as text")
        << 200 << QByteArray(R"({"token": "t-2", "user": {"phoneNumber": "98765",
            "createdAt": "2024-01-05T10:00:00Z", "updatedAt": "2024-01-05T10:00:00Z"}})")
        << false << QStringList{};
    QTest::newRow("no createdAt")
        << 200
        << QByteArray(
               R"({"token": "t-2", "user": {"email": "a@b.in", "updatedAt": "2024-01-05T10:00:00Z"}})")
        << false << QStringList{};
    // Both dates are present here, but "soon" cannot be parsed, which has to count as a failure
    // just like an absent date.
    QTest::newRow("updatedAt not a date")
        << 200
        << QByteArray(
               R"({"token": "t-2", "user": {"createdAt": "2024-01-05T10:00:00Z", "updatedAt": "soon"}})")
        << false << QStringList{};
    QTest::newRow("no user") << 200 << QByteArray(R"({"token": "t-2"})") << false << QStringList{};
    QTest::newRow("no token") << 200 << QByteArray(R"({"user": {}})") << false << QStringList{};
}

void TestAuth::signInFails()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, cookieStored);
    QFETCH(QStringList, errorSnacks);

    // The body is parsed before it is handed over, so each row must hold valid JSON even where its
    // content is unusable.
    m_backend->onJson("POST", "/api/v1/login", status, Json::parse(body.toStdString()));
    AuthCubit cubit;
    QCoro::waitFor(cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("wrong-pass")));

    QCOMPARE(cubit.kind(), AuthCubit::Kind::Error);
    QVERIFY(std::holds_alternative<AuthError>(cubit.state()));
    QCOMPARE(hasLoginCookie(m_app->client()), cookieStored);
    // Counts writes instead of only listing accounts: a failed sign-in must not touch the storage
    // at all, not even to write back the same content.
    QCOMPARE(m_storage->writes, 0);
    QVERIFY(savedEmails().isEmpty());
    QCOMPARE(m_app->snackMessages(Kind::Error), errorSnacks);
}

// The second sign-in with the same email replaces the password in place. The other account is
// there to show that its position and its password are left alone.
void TestAuth::signingInTwiceKeepsOneAccount()
{
    m_backend->on("POST", "/api/v1/login", loginOk());
    AuthCubit cubit;
    QCoro::waitFor(cubit.signIn(QStringLiteral("first@example.com"), QStringLiteral("one-pass")));
    QCoro::waitFor(cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("old-pass")));
    QCoro::waitFor(cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("new-pass")));

    QCOMPARE(savedEmails(), (QStringList{QStringLiteral("first@example.com"),
                                         QStringLiteral("shop@example.com")}));
    QCOMPARE(savedPassword(QStringLiteral("shop@example.com")), QStringLiteral("new-pass"));
    QCOMPARE(savedPassword(QStringLiteral("first@example.com")), QStringLiteral("one-pass"));
}

void TestAuth::closedScreenStillSavesAccount()
{
    // The delay of 200 ms keeps the request open long enough for the cubit to be deleted before
    // the answer comes.
    m_backend->on("POST", "/api/v1/login", loginOk().after(std::chrono::milliseconds(200)));
    auto *cubit = new AuthCubit;
    // A QCoro task starts at the call and runs on when the returned object is dropped. What
    // signIn() does after the answer, storing the cookie and the account, must therefore not
    // depend on the cubit still being there.
    cubit->signIn(QStringLiteral("shop@example.com"), QStringLiteral("s3cret-pass"));
    delete cubit; // the screen closed while the request was in flight
    // There is no task left to wait for, so the storage is polled until the account turns up.
    QTRY_COMPARE(savedEmails(), QStringList{QStringLiteral("shop@example.com")});
    QVERIFY(hasLoginCookie(m_app->client()));
}

void TestAuth::accountListSkipsKeysWithoutAt()
{
    // The accounts are one JSON object under a single storage key, with the email as key and the
    // password as value. Keys without an "@" belong to something else and are not listed.
    m_storage->entries.insert(
        QString::fromLatin1(AccountStore::storageKey),
        QStringLiteral(
            R"({"theme": "dark", "a@b.in": "pw-1", "counter-2": "x", "c@d.in": "pw-2"})"));
    QCOMPARE(savedEmails(), (QStringList{QStringLiteral("a@b.in"), QStringLiteral("c@d.in")}));

    // Saving keeps the other entries as they were.
    QVERIFY(QCoro::waitFor(
        AccountStore().saveAccount(QStringLiteral("e@f.in"), QStringLiteral("pw-3"))));
    const Json stored = Json::parse(
        m_storage->entries.value(QString::fromLatin1(AccountStore::storageKey)).toStdString());
    // Json keeps the order of the keys, so this also checks that the new account is added at the
    // end and nothing before it moves.
    QCOMPARE(
        QString::fromStdString(stored.dump()),
        QStringLiteral(
            R"({"theme":"dark","a@b.in":"pw-1","counter-2":"x","c@d.in":"pw-2","e@f.in":"pw-3"})"));
}

void TestAuth::accountListKeepsStoreOrder()
{
    AccountStore store;
    // Neither alphabetical nor reversed, so a list that got sorted on the way would put amy first
    // and fail.
    for (const char *email : {"zed@example.com", "amy@example.com", "mid@example.com"})
        QVERIFY(
            QCoro::waitFor(store.saveAccount(QString::fromLatin1(email), QStringLiteral("pw"))));
    // Saving zed again must change the password without moving the entry to the end.
    QVERIFY(QCoro::waitFor(
        store.saveAccount(QStringLiteral("zed@example.com"), QStringLiteral("pw2"))));
    QCOMPARE(savedEmails(),
             (QStringList{QStringLiteral("zed@example.com"), QStringLiteral("amy@example.com"),
                          QStringLiteral("mid@example.com")}));
}

void TestAuth::signInWithoutKeyring()
{
    // Only the saving of the account is lost when the storage cannot be reached: the sign-in
    // itself still succeeds and its cookie is kept.
    m_storage->reachable = false;
    m_backend->on("POST", "/api/v1/login", loginOk());
    AuthCubit cubit;
    QCoro::waitFor(cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("s3cret-pass")));
    QCOMPARE(cubit.kind(), AuthCubit::Kind::SignInSucces);
    QVERIFY(hasLoginCookie(m_app->client()));
    const AccountStore::Listing listing = QCoro::waitFor(AccountStore().accounts());
    // The flag is what sets a storage that cannot be read apart from one without accounts, as the
    // list is empty in both cases.
    QVERIFY(!listing.available);
    QVERIFY(listing.accounts.isEmpty());
}

void TestAuth::signInPageSuccessOpensHomeAlone()
{
    m_backend->on("POST", "/api/v1/login", loginOk());
    // The stack is now "/" and "/sign-in". Success must replace both, so that going back from home
    // does not lead to the sign-in form.
    m_app->navigator().pushNamed(QStringLiteral("/sign-in"));
    SignInPage page;
    page.setEmail(QStringLiteral("shop@example.com"));
    page.setPassword(QStringLiteral("s3cret-pass"));
    page.setRememberMe(false); // the mark does not matter: the account is saved anyway
    QSignalSpy loading(&page, &SignInPage::loadingChanged);
    page._onTapLogin();
    // Checked before the event loop runs again: the page must be loading as soon as the handler
    // returns, not just when the request goes out.
    QVERIFY(page.loading());
    QTRY_COMPARE(m_app->navigator().routeNames(), QStringList{QStringLiteral("/home")});
    QCOMPARE(savedEmails(), QStringList{QStringLiteral("shop@example.com")});
    QVERIFY(!page.loading());
    // At least one change to loading and one back; the exact number is left open.
    QVERIFY(loading.size() >= 2);
}

void TestAuth::signInPageErrorEmptiesForm()
{
    m_backend->onJson("POST", "/api/v1/login", 400, {{"message", "User not found"}});
    SignInPage page;
    // No checks: empty values are sent as they are.
    page._onTapLogin();
    waitForKind(*page.cubit(), AuthCubit::Kind::Error);
    QCOMPARE(m_backend->lastRequest().body, std::string(R"({"email":"","password":""})"));

    page.setEmail(QStringLiteral("shop@example.com"));
    page.setPassword(QStringLiteral("wrong-pass"));
    page._onTapLogin();
    // The cubit was in the Error state before this tap too, so the kind alone would not prove a
    // second attempt. The request count shows that it reached the backend, and the loading flag
    // that its answer was dealt with.
    QTRY_COMPARE(m_backend->requests("POST", "/api/v1/login").size(), size_t(2));
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.cubit()->kind(), AuthCubit::Kind::Error);
    // A refusal by the server clears both fields, whereas signInPageOfflineKeepsForm() expects
    // them to stay when no answer came.
    QCOMPARE(page.email(), QString());
    QCOMPARE(page.password(), QString());
    QCOMPARE(m_app->navigator().routeNames(), QStringList{QStringLiteral("/")});
    // The second refusal came while the first message still showed: said once.
    QCOMPARE(m_app->snackMessages(Kind::Error), QStringList{QStringLiteral("User not found")});
    // The password that was typed must not turn up in a message of any kind, not just in the
    // errors.
    for (const Snack &snack : m_app->snacks())
        QVERIFY(!snack.message.contains(QStringLiteral("wrong-pass")));
}

void TestAuth::signInPageOfflineKeepsForm()
{
    // The old application is destroyed before the new one is built. With the assignment alone,
    // both would exist for a moment and the old destructor would run after the new set-up.
    m_app.reset();
    m_app = TestApp::withServerDown();
    // The storage is registered again for the new application, the same object as before, so
    // m_storage still sees what the page does.
    locator().registerInstance<SecureStorage>(m_storage);

    SignInPage page;
    page.setEmail(QStringLiteral("shop@example.com"));
    page.setPassword(QStringLiteral("s3cret-pass"));
    page._onTapLogin();
    waitForKind(*page.cubit(), AuthCubit::Kind::Error);
    // This flag tells a server that gave no answer from one that refused the sign-in, which is the
    // difference between keeping and emptying the form.
    QVERIFY(std::get<AuthError>(page.cubit()->state()).unreachable);
    QCOMPARE(page.email(), QStringLiteral("shop@example.com"));
    QCOMPARE(page.password(), QStringLiteral("s3cret-pass"));
    QCOMPARE(m_app->snackMessages(Kind::Error),
             QStringList{"Cannot reach the server. Check the connection and try again."});
    QCOMPARE(m_app->navigator().routeNames(), QStringList{QStringLiteral("/")});
    QCOMPARE(m_storage->writes, 0);
}

void TestAuth::forgotPasswordRoute()
{
    SignInPage page;
    // The spy has to exist before the tap, because it records only signals sent after its
    // creation.
    QSignalSpy pushes(&m_app->navigator(), &Navigator::pushRequested);
    page._onTapForgotPassword();
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("/forgotPassword"));
    // A page of its own (no longer a fresh splash screen), above sign-in.
    QCOMPARE(pushes.size(), 1);
    // The first argument of the signal is the URL of the page; comparing just the file name leaves
    // its directory free to change.
    QCOMPARE(pushes.first().at(0).toUrl().fileName(), QStringLiteral("ForgotPasswordPage.qml"));
}

void TestAuth::signOutClearsEveryCookie()
{
    // The backend is told to end the login, with the cookie it had; the
    // cookies go at once, whatever the backend answers.
    m_backend->onJson("POST", "/api/v1/logout", 503, {{"message", "Down for maintenance"}});
    saveLoginCookie(m_app->client(), QStringLiteral("t-old"));
    QVERIFY(hasLoginCookie(m_app->client()));
    // Nothing is waited for here: the cookie must be gone when signOut() returns, while the
    // request to the backend is still on its way.
    AuthService().signOut();
    QVERIFY(!hasLoginCookie(m_app->client()));
    QTRY_COMPARE(m_backend->requests("POST", "/api/v1/logout").size(), size_t(1));
    // The request carries the old token although the jar is already empty, so the cookie must be
    // taken for the request before the jar is cleared.
    QCOMPARE(m_backend->requests("POST", "/api/v1/logout").front().cookies.at("token"), "t-old");
    QTRY_COMPARE(m_app->snacks().size(), 1); // the failed answer arrived
    // Checked a second time because the 503 has now been handled, and a failed logout must not
    // bring the login back.
    QVERIFY(!hasLoginCookie(m_app->client()));

    saveLoginCookie(m_app->client(), QStringLiteral("t-other"));
    // clearCookies() does the same as signOut() in both respects: the cookie goes at once and the
    // backend gets a logout request with the token.
    AuthService().clearCookies();
    QVERIFY(!hasLoginCookie(m_app->client()));
    QTRY_COMPARE(m_backend->requests("POST", "/api/v1/logout").size(), size_t(2));
    QCOMPARE(m_backend->requests("POST", "/api/v1/logout").back().cookies.at("token"), "t-other");
}

void TestAuth::switchAccount_data()
{
    QTest::addColumn<int>("loginStatus"); // 0: the server cannot be reached
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("message");

    QTest::newRow("saved password valid") << 200 << true << QString();
    QTest::newRow("saved password no longer valid")
        << 401 << false << QStringLiteral("Invalid email or password");
    QTest::newRow("server down") << 0 << false
                                 << QStringLiteral("Cannot reach the server. Check the "
                                                   "connection and try again.");
}

void TestAuth::switchAccount()
{
    QFETCH(int, loginStatus);
    QFETCH(bool, signedIn);
    QFETCH(QString, message);

    if (loginStatus == 0) {
        // The application's client aimed where nothing listens.
        m_app.reset();
        m_app = TestApp::withServerDown();
        locator().registerInstance<SecureStorage>(m_storage);
    } else if (loginStatus == 200) {
        m_backend->on("POST", "/api/v1/login", loginOk("t-second"));
    } else {
        m_backend->onJson("POST", "/api/v1/login", loginStatus,
                          {{"message", "Invalid email or password"}});
    }
    // Saved straight through the store and not by signing in, so the switch itself causes the only
    // login request that is counted below.
    QVERIFY(QCoro::waitFor(
        AccountStore().saveAccount(QStringLiteral("first@example.com"), QStringLiteral("pw-1"))));
    QVERIFY(QCoro::waitFor(
        AccountStore().saveAccount(QStringLiteral("second@example.com"), QStringLiteral("pw-2"))));
    saveLoginCookie(m_app->client(), QStringLiteral("t-first"));
    m_app->navigator().pushNamed(QStringLiteral("/home"));
    m_app->navigator().pushNamed(QStringLiteral("Switch_Account"));

    SwitchAccountPage page;
    // Differs from the saved email in case and has a trailing space. The page must still recognise
    // it as the account at index 0.
    page.setCurrentEmail(QStringLiteral("First@Example.com "));
    // No QML engine creates the page here, so the test makes the call that would normally come
    // once the component is complete.
    page.componentComplete();
    QTRY_VERIFY(page.loaded());
    QVERIFY(page.accountsAvailable());
    QCOMPARE(page.accounts(), (QStringList{QStringLiteral("first@example.com"),
                                           QStringLiteral("second@example.com")}));
    QCOMPARE(page.currentIndex(), 0);

    // Billing is fetched from the locator only now because the server-down row has replaced the
    // application. The spy must be in place before the tap to catch the change.
    QSignalSpy billingEmptied(&locator().get<Billing>(), &Billing::changed);
    page._onTapAccount(1);
    QVERIFY(page.switching());
    // The current login stays while the new sign-in is under way.
    QCOMPARE(storedToken(m_app->client()), QStringLiteral("t-first"));
    // The switch is over, whether it worked or not, once the flag drops; everything below compares
    // the final state.
    QTRY_VERIFY(!page.switching());

    if (signedIn) {
        QCOMPARE(m_app->navigator().routeNames(), QStringList{QStringLiteral("/home")});
        QCOMPARE(storedToken(m_app->client()), QStringLiteral("t-second"));
        // The bills belong to the account that was left, so a successful switch empties them, with
        // a single signal; a failed one leaves them untouched.
        QCOMPARE(billingEmptied.size(), 1);
        QVERIFY(m_app->snacks().isEmpty());
    } else {
        // Nothing lost: same login, same bills, same screen; the reason is said once.
        QCOMPARE(m_app->navigator().routeNames(),
                 (QStringList{QStringLiteral("/"), QStringLiteral("/home"),
                              QStringLiteral("Switch_Account")}));
        QCOMPARE(storedToken(m_app->client()), QStringLiteral("t-first"));
        QCOMPARE(billingEmptied.size(), 0);
        QCOMPARE(m_app->snackMessages(Kind::Error), QStringList{message});
    }
    QCOMPARE(page.cubit()->kind(),
             signedIn ? AuthCubit::Kind::SignInSucces : AuthCubit::Kind::Error);
    // In the server-down row the client does not point at the fake backend, so there are no
    // requests to look at.
    if (loginStatus != 0) {
        const auto logins = m_backend->requests("POST", "/api/v1/login");
        QCOMPARE(logins.size(), size_t(1));
        QCOMPARE(logins.front().body,
                 std::string(R"({"email":"second@example.com","password":"pw-2"})"));
    }
    // The accounts stay as they were.
    QCOMPARE(savedEmails(), (QStringList{QStringLiteral("first@example.com"),
                                         QStringLiteral("second@example.com")}));
    QCOMPARE(savedPassword(QStringLiteral("second@example.com")), QStringLiteral("pw-2"));
}

void TestAuth::emailsDifferingOnlyByCase()
{
    m_backend->on("POST", "/api/v1/login", loginOk());
    AuthCubit cubit;
    QVERIFY(QCoro::waitFor(cubit.signIn(QStringLiteral("other@example.com"), QStringLiteral("o"))));
    QVERIFY(
        QCoro::waitFor(cubit.signIn(QStringLiteral("demo@example.com"), QStringLiteral("one"))));
    QVERIFY(
        QCoro::waitFor(cubit.signIn(QStringLiteral(" DEMO@Example.com "), QStringLiteral("two"))));
    // One account, at its first place, with the latest spelling and password.
    QCOMPARE(savedEmails(), (QStringList{QStringLiteral("other@example.com"),
                                         QStringLiteral("DEMO@Example.com")}));
    QCOMPARE(savedPassword(QStringLiteral("DEMO@Example.com")), QStringLiteral("two"));

    // A store written twice over by an older version lists the shop once, and
    // the next save leaves one entry.
    m_storage->entries.insert(
        QString::fromLatin1(AccountStore::storageKey),
        QStringLiteral(R"({"demo@x.in": "a", "b@x.in": "b", "DEMO@X.IN": "c"})"));
    QCOMPARE(savedEmails(), (QStringList{QStringLiteral("demo@x.in"), QStringLiteral("b@x.in")}));
    QVERIFY(QCoro::waitFor(
        AccountStore().saveAccount(QStringLiteral("Demo@x.in"), QStringLiteral("d"))));
    // The new spelling takes the place of the first match and the later duplicate is dropped, so
    // three stored entries become two.
    QCOMPARE(m_storage->entries.value(QString::fromLatin1(AccountStore::storageKey)),
             QStringLiteral(R"({"Demo@x.in":"d","b@x.in":"b"})"));
}

void TestAuth::removeSavedAccount()
{
    AccountStore store;
    for (const char *email : {"a@x.in", "b@x.in", "c@x.in"})
        QVERIFY(
            QCoro::waitFor(store.saveAccount(QString::fromLatin1(email), QStringLiteral("pw"))));
    SwitchAccountPage page;
    page.setCurrentEmail(QStringLiteral("c@x.in"));
    page.componentComplete();
    QTRY_VERIFY(page.loaded());
    QCOMPARE(page.currentIndex(), 2);

    // Created after the list has loaded, so it counts only the removals, with one signal for each.
    QSignalSpy changed(&page, &SwitchAccountPage::accountsChanged);
    page._onRemoveAccount(1);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(page.accounts(), (QStringList{QStringLiteral("a@x.in"), QStringLiteral("c@x.in")}));
    // With b gone, c moves from index 2 to 1, and the index of the current account has to follow
    // it.
    QCOMPARE(page.currentIndex(), 1);
    QCOMPARE(savedEmails(), (QStringList{QStringLiteral("a@x.in"), QStringLiteral("c@x.in")}));
    // The account in use can be forgotten too; its login stays.
    page._onRemoveAccount(1);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(page.accounts(), QStringList{QStringLiteral("a@x.in")});
    // No entry matches the current account any more, which the page reports as -1.
    QCOMPARE(page.currentIndex(), -1);
    // Removing an email that is not saved returns false, and, as the next check shows, without any
    // message to the user.
    QVERIFY(!QCoro::waitFor(store.removeAccount(QStringLiteral("nobody@x.in"))));
    QVERIFY(m_app->snacks().isEmpty());
}

void TestAuth::switchAccountWithoutKeyring()
{
    m_storage->reachable = false;
    SwitchAccountPage page;
    page.componentComplete();
    // loaded() means that the attempt to read the list is over, not that it worked. An unreachable
    // storage must get there too, or the page would wait forever.
    QTRY_VERIFY(page.loaded());
    QVERIFY(!page.accountsAvailable());
    QVERIFY(page.accounts().isEmpty());
    page._onTapAccount(0); // nothing to tap: nothing happens
    QCOMPARE(m_app->navigator().routeNames(), QStringList{QStringLiteral("/")});
}

// Asking for another account only puts the sign-in page on top of the stack. The stack is cleared
// later, when that sign-in succeeds, as in signInPageSuccessOpensHomeAlone().
void TestAuth::addAccountOpensSignInAlone()
{
    saveLoginCookie(m_app->client(), QStringLiteral("t-first"));
    m_app->navigator().pushNamed(QStringLiteral("/home"));
    m_app->navigator().pushNamed(QStringLiteral("Switch_Account"));
    SwitchAccountPage page;
    page._onTapAddAccount();
    // Above the list, so that its back arrow returns there.
    QCOMPARE(m_app->navigator().routeNames(),
             (QStringList{QStringLiteral("/"), QStringLiteral("/home"),
                          QStringLiteral("Switch_Account"), QStringLiteral("/sign-in")}));
    // The current login stays until the next sign-in replaces it.
    QVERIFY(hasLoginCookie(m_app->client()));
}

void TestAuth::changePasswordChecks_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("errorSnack");
    QTest::addColumn<bool>("sent");

    // Both rules are broken here, and a single message is expected: the length is checked before
    // the match, and the first failure ends the checks.
    QTest::newRow("7 characters, not matching: length first")
        << "abcdefg"
        << "zzzzzzz"
        << "Password should have minimum 8 character" << false;
    QTest::newRow("7 characters, matching") << "abcdefg"
                                            << "abcdefg"
                                            << "Password should have minimum 8 character" << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "Password should have minimum 8 character" << false;
    // The key symbol lies outside the 16-bit range and takes two QString units, so the text has
    // size 8 but only 7 characters. The length must be counted in code points; size() would let it
    // pass.
    QTest::newRow("7 characters beyond the BMP")
        << "\U0001F511abcdef"
        << "\U0001F511abcdef"
        << "Password should have minimum 8 character" << false;
    QTest::newRow("8 characters, not matching") << "abcdefgh"
                                                << "abcdefgX"
                                                << "Password not matched" << false;
    // Exactly at the limit: eight characters are enough.
    QTest::newRow("8 characters, matching") << "abcdefgh"
                                            << "abcdefgh"
                                            << "" << true;
    QTest::newRow("longer, matching") << "a much longer pass"
                                      << "a much longer pass"
                                      << "" << true;
}

void TestAuth::changePasswordChecks()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, errorSnack);
    QFETCH(bool, sent);

    // Set up for the refused rows too. If a bad password were sent all the same, the request would
    // be recorded and the count below would show it.
    m_backend->onJson("PUT", "/api/v1/password/update", 200, {{"success", true}});
    m_app->navigator().pushNamed(QStringLiteral("changepassword"));
    ChangePassword page;
    page.setCurrentPassword(QStringLiteral("old-password"));
    page.setNewPassword(newPassword);
    page.setConfirmPassword(confirmation);
    QCoro::waitFor(page.change());

    const auto requests = m_backend->requests("PUT", "/api/v1/password/update");
    if (!sent) {
        // The checks run before anything is sent, so a refused password leaves no request and the
        // page stays open with one message.
        QCOMPARE(requests.size(), size_t(0));
        QCOMPARE(m_app->snackMessages(Kind::Error), QStringList{errorSnack});
        QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("changepassword"));
        return;
    }
    QCOMPARE(requests.size(), size_t(1));
    const Json expected = {{"oldPassword", "old-password"},
                           {"newPassword", newPassword.toStdString()},
                           {"confirmPassword", confirmation.toStdString()}};
    // Compared as text, so the three fields must come in the order in which they are listed above.
    QCOMPARE(requests.front().body, expected.dump());
    QCOMPARE(m_app->snackMessages(Kind::Success),
             QStringList{QStringLiteral("Password Changed sucessfully")});
    QVERIFY(m_app->snackMessages(Kind::Error).isEmpty());
    // Success closes the page, which takes the stack back to the root route.
    QCOMPARE(m_app->navigator().routeNames(), QStringList{QStringLiteral("/")});
}

void TestAuth::changePasswordFailureKeepsScreen()
{
    m_backend->onJson("PUT", "/api/v1/password/update", 400,
                      {{"message", "Old password is incorrect"}});
    m_app->navigator().pushNamed(QStringLiteral("changepassword"));
    ChangePassword page;
    page.setCurrentPassword(QStringLiteral("not-the-old-one"));
    page.setNewPassword(QStringLiteral("abcdefgh"));
    page.setConfirmPassword(QStringLiteral("abcdefgh"));
    QCoro::waitFor(page.change());
    QCOMPARE(m_app->snackMessages(Kind::Error),
             QStringList{QStringLiteral("Old password is incorrect")});
    QVERIFY(m_app->snackMessages(Kind::Success).isEmpty());
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("changepassword"));
    // The busy flag must drop after a failure too, since the page stays open for another try.
    QVERIFY(!page.busy());
}

void TestAuth::changePasswordUpdatesSavedAccount_data()
{
    QTest::addColumn<QString>("userEmail");
    // The password expected in the storage afterwards. The account was saved with "old-password"
    // at sign-in.
    QTest::addColumn<QString>("saved");
    QTest::newRow("same spelling") << "shop@example.com"
                                   << "new-password";
    QTest::newRow("other case") << "Shop@Example.com"
                                << "new-password";
    // Without a user the page cannot tell whose password was changed, so the saved one is left as
    // it is even though the server accepted the change.
    QTest::newRow("no user given") << ""
                                   << "old-password";
}

void TestAuth::changePasswordUpdatesSavedAccount()
{
    QFETCH(QString, userEmail);
    QFETCH(QString, saved);
    m_backend->on("POST", "/api/v1/login", loginOk());
    m_backend->onJson("PUT", "/api/v1/password/update", 200, {{"success", true}});
    AuthCubit cubit;
    QCoro::waitFor(
        cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("old-password")));

    m_app->navigator().pushNamed(QStringLiteral("changepassword"));
    ChangePassword page;
    // For the empty row setUser() is not called at all, which is not the same as giving it a user
    // without an email.
    if (!userEmail.isEmpty())
        page.setUser(QVariantMap{{QStringLiteral("email"), userEmail}});
    page.setCurrentPassword(QStringLiteral("old-password"));
    page.setNewPassword(QStringLiteral("new-password"));
    page.setConfirmPassword(QStringLiteral("new-password"));
    QCoro::waitFor(page.change());
    QCOMPARE(m_app->snackMessages(Kind::Success).size(), 1);
    // Polled, so the store may be updated after change() has finished.
    QTRY_COMPARE(savedPassword(QStringLiteral("shop@example.com")), saved);
    QCOMPARE(savedEmails(), QStringList{QStringLiteral("shop@example.com")});
}

void TestAuth::changePasswordLeavesOtherAccounts()
{
    m_backend->onJson("PUT", "/api/v1/password/update", 200, {{"success", true}});
    QVERIFY(QCoro::waitFor(
        AccountStore().saveAccount(QStringLiteral("other@example.com"), QStringLiteral("pw-o"))));
    // Taken after the account above was saved, so any later write stands out.
    const int writes = m_storage->writes;
    m_app->navigator().pushNamed(QStringLiteral("changepassword"));
    ChangePassword page;
    // A shop that never signed in here is not added by a password change.
    page.setUser(QVariantMap{{QStringLiteral("email"), QStringLiteral("shop@example.com")}});
    page.setCurrentPassword(QStringLiteral("old-password"));
    page.setNewPassword(QStringLiteral("new-password"));
    page.setConfirmPassword(QStringLiteral("new-password"));
    QCoro::waitFor(page.change());
    QCOMPARE(m_app->snackMessages(Kind::Success).size(), 1);
    // There is no write to wait for, as none is expected. The read count shows that the store has
    // been consulted, and only then does an unchanged write count prove anything.
    QTRY_VERIFY(m_storage->reads > 1);
    QCOMPARE(m_storage->writes, writes);
    QCOMPARE(savedEmails(), QStringList{QStringLiteral("other@example.com")});
}

void TestAuth::changePasswordEmailField()
{
    ChangePassword page;
    QVERIFY(!page.emailReadOnly());
    QCOMPARE(page.email(), QString());
    page.setUser(QVariantMap{{QStringLiteral("email"), QStringLiteral("shop@example.com")}});
    QVERIFY(page.emailReadOnly());
    QCOMPARE(page.email(), QStringLiteral("shop@example.com"));
    // An empty variant takes the user away again: the email is cleared and the field can be edited
    // as at the start.
    page.setUser(QVariant());
    QVERIFY(!page.emailReadOnly());
    QCOMPARE(page.email(), QString());

    // The route argument of the home screen: a User.
    const std::optional<User> user = User::fromMap(validUser());
    QVERIFY(user);
    // setUser() accepts a User as well as a map with an "email" key, and both must lead to the
    // same field.
    page.setUser(QVariant::fromValue(*user));
    QVERIFY(page.emailReadOnly());
    QCOMPARE(page.email(), QStringLiteral("shop@example.com"));
}

namespace {

// A Qt message handler is a plain function pointer and cannot capture anything, so the collected
// lines and the handler to pass them on to are globals.
QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged.append(message);
    // Passing each message on keeps the normal log output, and QtTest's own handling of messages,
    // working during the test.
    g_previousHandler(type, context, message);
}

} // namespace

void TestAuth::passwordsNeverLogged()
{
    // Switches on all levels of the application's categories, so debug lines that are normally
    // silent are searched too.
    QLoggingCategory::setFilterRules(QStringLiteral("tavlopos.*=true"));
    g_logged.clear();
    g_previousHandler = qInstallMessageHandler(collect);
    // The check macros return from the function when they fail; the guard puts back the handler
    // and the rules on that path as well, so later tests are not affected.
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
    });

    // The queued answers are used up first, in order: the first sign-in succeeds and the second
    // gets the 401. After that the standing answer from on() serves the third.
    m_backend->queue("POST", "/api/v1/login", loginOk());
    m_backend->queueJson("POST", "/api/v1/login", 401, {{"message", "Invalid email or password"}});
    m_backend->on("POST", "/api/v1/login", loginOk());
    m_backend->onJson("PUT", "/api/v1/password/update", 400,
                      {{"message", "Old password is incorrect"}});
    AuthCubit cubit;
    QCoro::waitFor(
        cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("Secret-One-1")));
    QCoro::waitFor(
        cubit.signIn(QStringLiteral("shop@example.com"), QStringLiteral("Secret-Two-2")));
    // Makes saving the third account fail, so whatever is logged on that path is covered too.
    m_storage->reachable = false;
    QCoro::waitFor(
        cubit.signIn(QStringLiteral("other@example.com"), QStringLiteral("Secret-Three-3")));
    ChangePassword page;
    page.setCurrentPassword(QStringLiteral("Secret-Four-4"));
    page.setNewPassword(QStringLiteral("Secret-Five-5"));
    page.setConfirmPassword(QStringLiteral("Secret-Five-5"));
    QCoro::waitFor(page.change());
    // Confirms that the third sign-in took the intended path: it succeeded although its account
    // could not be saved.
    QCOMPARE(cubit.kind(), AuthCubit::Kind::SignInSucces);

    // Without any collected lines the loop below would pass without having checked anything.
    QVERIFY(!g_logged.isEmpty());
    // The passwords share the prefix "Secret-", so one search finds any of them, even if it was
    // cut short. as_const keeps the loop from detaching the list.
    for (const QString &line : std::as_const(g_logged))
        QVERIFY2(!line.contains(QStringLiteral("Secret-")), qPrintable(line));
    for (const Snack &snack : m_app->snacks())
        QVERIFY(!snack.message.contains(QStringLiteral("Secret-")));
}

// Runs the tests with a QCoreApplication and no GUI, since the pages are used here as plain
// objects.
QTEST_GUILESS_MAIN(TestAuth)

#include "tst_auth.moc"
