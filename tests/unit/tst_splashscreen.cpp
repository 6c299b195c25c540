/*
 * Drives SplashScreen against a fake HTTP backend and checks the phase it reaches, the routes left
 * open and the messages shown. A typical case builds the backend, then the app on top of it,
 * registers the answer to the version query, and only then creates the splash and calls start().
 * Answers arrive through the event loop, so phases are awaited with the QTRY macros. Two cases
 * begin with no server and bring one up later on the same port. Waiting times come from Delays and
 * are replaced through ScopedValue, to keep a run short or a timer out of the way.
 */
#include "app/navigator.h"
#include "core/delays.h"
#include "fakebackend.h"
#include "net/httpclient.h"
#include "net/logincookie.h"
#include "pages/splashscreen.h"
#include "scopedvalue.h"
#include "testapp.h"

#include <QSignalSpy>
#include <QTest>

using Json = FakeBackend::Json;
using namespace std::chrono_literals;

/** The splash screen: the version gate and the login check that picks home or sign-in. */
class TestSplashScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcome_data();
    void outcome();
    void waitsBeforeRedirect();
    void updateOpensProductPage_data();
    void updateOpensProductPage();
    void versionFailureShowsTheServersMessage();
    void offlineStartMovesOnWhenTheServerAppears();
    void retryAsksAtOnce();
    void unknownRouteOpensFreshSplash();

private:
    // Applies to every case for as long as the test object lives; waitsBeforeRedirect() puts a
    // longer value over it.
    const ScopedValue<std::chrono::milliseconds> m_shortWait{Delays::splashRedirect, 20ms};
};

void TestSplashScreen::outcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("cookieStored");
    QTest::addColumn<SplashScreen::Phase>("phase");
    // The whole stack of open routes, not just the top one: "/home" alone means the splash was
    // replaced, and "/" alone means it is still showing.
    QTest::addColumn<QStringList>("routes");

    // The rows take 1.0.1 as the app's own version. Only this answer with status 200 lets the
    // splash go on, and only then does the stored login choose between home and sign-in.
    const QString same = QStringLiteral(R"({"data": {"version": "1.0.1"}})");
    QTest::newRow("same version, logged in")
        << 200 << same << true << SplashScreen::Phase::Done << QStringList{"/home"};
    QTest::newRow("same version, no login")
        << 200 << same << false << SplashScreen::Phase::Done << QStringList{"/sign-in"};
    QTest::newRow("newer version") << 200 << R"({"data": {"version": "1.0.2"}})" << true
                                   << SplashScreen::Phase::UpdateAvailable << QStringList{"/"};
    // An older version on the server asks for an update too: the rule is "different", not
    // "greater".
    QTest::newRow("older version") << 200 << R"({"data": {"version": "1.0.0"}})" << false
                                   << SplashScreen::Phase::UpdateAvailable << QStringList{"/"};
    // The blank after 1.0.1 is enough to make the versions differ, so the text is neither trimmed
    // nor split into numbers.
    QTest::newRow("version compared as text")
        << 200 << R"({"data": {"version": "1.0.1 "}})" << false
        << SplashScreen::Phase::UpdateAvailable << QStringList{"/"};
    // From here on the answer is unusable in some way. Each such row ends in Idle on the splash,
    // even with a login stored.
    QTest::newRow("server error") << 500 << R"({"error": "down"})" << true
                                  << SplashScreen::Phase::Idle << QStringList{"/"};
    QTest::newRow("no data") << 200 << R"({"version": "1.0.1"})" << true
                             << SplashScreen::Phase::Idle << QStringList{"/"};
    QTest::newRow("version not a text") << 200 << R"({"data": {"version": 101}})" << true
                                        << SplashScreen::Phase::Idle << QStringList{"/"};
    // The body is sent as application/json although it is HTML, so the content type cannot warn
    // the splash and the parser has to cope.
    QTest::newRow("not json") << 200 << "<html>maintenance</html>" << true
                              << SplashScreen::Phase::Idle << QStringList{"/"};
    // The body is the one that succeeds with 200, so only the status can make this row fail.
    QTest::newRow("201 is not 200")
        << 201 << same << true << SplashScreen::Phase::Idle << QStringList{"/"};
}

void TestSplashScreen::outcome()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, cookieStored);
    QFETCH(SplashScreen::Phase, phase);
    QFETCH(QStringList, routes);

    FakeBackend backend;
    TestApp app(backend);
    // The answer has to be registered before start(), which sends the query. The login is stored
    // before it as well, because the query already carries the cookie.
    backend.on("GET", "/api/v1/version/latest/tavloPos",
               FakeBackend::Reply::text(status, body.toStdString(), "application/json"));
    if (cookieStored)
        saveLoginCookie(app.client(), QStringLiteral("stored-token"));

    SplashScreen splash;
    splash.start();
    QTRY_COMPARE(splash.phase(), phase);
    // Compared at once, without waiting: by the time the phase is reached, the navigation must
    // have happened.
    QCOMPARE(app.navigator().routeNames(), routes);
    QCOMPARE(splash.updateAvailable(), phase == SplashScreen::Phase::UpdateAvailable);
    // The client's cookie chain is in place from the start: the version query
    // carries the stored login like every other request.
    QCOMPARE(backend.requests().front().hasCookie("token"), cookieStored);
}

void TestSplashScreen::waitsBeforeRedirect()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", "/api/v1/version/latest/tavloPos", 200,
                   {{"data", {{"version", "1.0.1"}}}});
    // With the 20 ms of m_shortWait the Waiting phase could be over before the polling below sees
    // it.
    const ScopedValue longerWait(Delays::splashRedirect, 300ms);
    SplashScreen splash;
    splash.start();
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::Waiting);
    // The clock starts when Waiting is noticed, a little after it began. That is why the check
    // below asks for 250 ms and not the full 300.
    QElapsedTimer timer;
    timer.start();
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::Done);
    QVERIFY(timer.elapsed() >= 250);
    // No login was stored, so the way leads to sign-in.
    QCOMPARE(app.navigator().routeNames(), QStringList{"/sign-in"});
    // One chain of two links, installed when the client was built.
    QCOMPARE(app.client().interceptors().size(), size_t(2));
}

void TestSplashScreen::updateOpensProductPage_data()
{
    QTest::addColumn<bool>("canLaunch");
    QTest::newRow("browser available") << true;
    QTest::newRow("nothing can open it") << false;
}

void TestSplashScreen::updateOpensProductPage()
{
    QFETCH(bool, canLaunch);
    FakeBackend backend;
    TestApp app(backend);
    app.config().productPage = QUrl(QStringLiteral("https://tavlopos.example/download"));
    app.urlLauncher().canLaunchResult = canLaunch;
    backend.onJson("GET", "/api/v1/version/latest/tavloPos", 200,
                   {{"data", {{"version", "2.0.0"}}}});
    SplashScreen splash;
    splash.start();
    QTRY_VERIFY(splash.updateAvailable());
    splash.openProductPage();
    // The launcher is asked about the page in both rows, but opens it only when it can: asked
    // holds one URL each time, launched holds one or none.
    QCOMPARE(app.urlLauncher().asked, QList<QUrl>{app.config().productPage});
    QCOMPARE(app.urlLauncher().launched.size(), canLaunch ? 1 : 0);
    // Even when nothing can open the page, no message is shown.
    QVERIFY(app.snacks().isEmpty());
    QVERIFY(splash.updateAvailable()); // the prompt stays
}

void TestSplashScreen::versionFailureShowsTheServersMessage()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", "/api/v1/version/latest/tavloPos", 503, {{"message", "Maintenance"}});
    SplashScreen splash;
    splash.start();
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::Idle);
    // The text comes from the "message" field of the 503 body and is shown as it stands, once.
    QCOMPARE(app.snackMessages(GlobalServices::SnackKind::Error), QStringList{"Maintenance"});
}

void TestSplashScreen::offlineStartMovesOnWhenTheServerAppears()
{
    // Nothing listens where the backend should be.
    int port = 0;
    // Fills in the port the app will call, so that a FakeBackend can later be started on exactly
    // that port.
    const auto app = TestApp::withServerDown(&port);
    const ScopedValue quickRetry(Delays::splashRetry, 50ms);

    SplashScreen splash;
    // Set up before start(), so the first check is counted too.
    QSignalSpy checks(&splash, &SplashScreen::checkingChanged);
    splash.start();
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::Unreachable);
    QVERIFY(splash.unreachable());
    QCOMPARE(splash.serverAddress(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    // It keeps asking by itself, and says nothing in a snackbar.
    QTRY_VERIFY(checks.size() >= 6);
    // Failed retries must not move the splash out of Unreachable.
    QCOMPARE(splash.phase(), SplashScreen::Phase::Unreachable);
    QVERIFY(app->snacks().isEmpty());

    // The server comes up: the splash moves on without a tap.
    FakeBackend later(port);
    later.onJson("GET", "/api/v1/version/latest/tavloPos", 200, {{"data", {{"version", "1.0.1"}}}});
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::Done);
    // The phase rules are the same as for a server that was up from the start: equal version and
    // no login give sign-in.
    QCOMPARE(app->navigator().routeNames(), QStringList{"/sign-in"});
    QVERIFY(app->snacks().isEmpty());
}

void TestSplashScreen::retryAsksAtOnce()
{
    int port = 0;
    const auto app = TestApp::withServerDown(&port);
    // The automatic retry would come much later than the test runs.
    const ScopedValue slowRetry(Delays::splashRetry, 600s);

    SplashScreen splash;
    splash.start();
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::Unreachable);
    // Unreachable may be showing while a check is still running, and a retry during a check is
    // ignored. The first check therefore has to be over before the tap below.
    QTRY_VERIFY(!splash.checking());

    FakeBackend later(port);
    // A differing version ends in UpdateAvailable, which stays on the splash.
    later.onJson("GET", "/api/v1/version/latest/tavloPos", 200, {{"data", {{"version", "9.9.9"}}}});
    splash.retry();
    // The flag must be up as soon as retry() returns, since it is what makes the second tap below
    // harmless.
    QVERIFY(splash.checking());
    splash.retry(); // a second tap while the first retry runs asks nothing more
    // Once an answer arrives, the version rule is the usual one.
    QTRY_COMPARE(splash.phase(), SplashScreen::Phase::UpdateAvailable);
    // Two taps, one request. The automatic retry cannot add another, as it is ten minutes away.
    QCOMPARE(later.requests().size(), size_t(1));
}

void TestSplashScreen::unknownRouteOpensFreshSplash()
{
    FakeBackend backend;
    TestApp app(backend);
    QSignalSpy pushes(&app.navigator(), &Navigator::pushRequested);
    app.navigator().pushNamed(QStringLiteral("/forgot-password"));
    QCOMPARE(pushes.size(), 1);
    // The signal carries the page's URL first and its properties second. A route the navigator
    // does not know must lead to the splash page, with a matching screenName.
    QCOMPARE(pushes.first().at(0).toUrl().fileName(), QStringLiteral("SplashScreen.qml"));
    QCOMPARE(pushes.first().at(1).toMap().value(QStringLiteral("screenName")).toString(),
             QStringLiteral("SplashScreen"));
}

QTEST_GUILESS_MAIN(TestSplashScreen)
#include "tst_splashscreen.moc"
