/*
 * Runs the user service against a fake backend and checks both its answer and the requests it
 * made. Loading the user takes two calls, /me and /get-token, and succeeds only when both have
 * worked. Login cookies are shared between service objects: one set through one instance is sent
 * by another. Each test therefore builds the backend, then the app, then sets up the cookies
 * before its first request.
 */
#include "fakebackend.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "services/userservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

// Lets a list of replies be a column of a test table, which stores its values as Qt metatypes.
Q_DECLARE_METATYPE(std::vector<Reply>)

/** Loading the current user, and the renewal of the login cookie that goes with it. */
class TestUserService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void meRetries_data();
    void meRetries();
    void newTokenReplacesCookie();
    void newTokenWithoutTokenFails();
};

namespace {

const Json kUser = Json::parse(R"({"user": {"_id": "u1", "email": "shop@example.com"}})");

Reply user(int status = 200)
{
    return Reply::json(status, status == 200 ? kUser : Json{{"message", "Unauthorised"}});
}

// The value matters for status 200 alone; other statuses answer with a message and no token.
Reply token(int status, const std::string &value = "fresh")
{
    return status == 200 ? Reply::json(200, {{"token", value}})
                         : Reply::json(status, {{"message", "No token"}});
}

} // namespace

// The sequences spell out the retry rule. After the first pair, a failed renewal is tried once
// more, and a second failure ends the load. Otherwise /me is sent again if either call had failed,
// even when its first answer was good: replies 200, 500, 200, 200 give /me, /get-token,
// /get-token, /me.
void TestUserService::meRetries_data()
{
    QTest::addColumn<std::vector<Reply>>("meReplies");
    QTest::addColumn<std::vector<Reply>>("tokenReplies");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("sequence");

    QTest::newRow("both answer") << std::vector{user()} << std::vector{token(200)} << true
                                 << QStringList{"/me", "/get-token"};
    QTest::newRow("expired login renews and retries once")
        << std::vector{user(401), user()} << std::vector{token(200)} << true
        << QStringList{"/me", "/get-token", "/me"};
    QTest::newRow("renewal fails twice: fails though /me answered")
        << std::vector{user()} << std::vector{token(500), token(500)} << false
        << QStringList{"/me", "/get-token", "/get-token"};
    QTest::newRow("renewal fails once, then both answer")
        << std::vector{user(), user()} << std::vector{token(500), token(200)} << true
        << QStringList{"/me", "/get-token", "/get-token", "/me"};
    QTest::newRow("second /me fails too")
        << std::vector{user(401), user(401)} << std::vector{token(200)} << false
        << QStringList{"/me", "/get-token", "/me"};
    // Status 200 is not enough: without a token in the body the renewal is repeated and then given
    // up, just as with two 500s.
    QTest::newRow("token answer without token counts as failure")
        << std::vector{user()}
        << std::vector{Reply::json(200, Json::object()), Reply::json(200, Json::object())} << false
        << QStringList{"/me", "/get-token", "/get-token"};
}

void TestUserService::meRetries()
{
    QFETCH(std::vector<Reply>, meReplies);
    QFETCH(std::vector<Reply>, tokenReplies);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, sequence);

    FakeBackend backend;
    TestApp app(backend);
    // Every row queues exactly as many replies per path as its sequence has requests to that path.
    for (const auto &reply : meReplies)
        backend.queue("GET", "/api/v1/me", reply);
    for (const auto &reply : tokenReplies)
        backend.queue("GET", "/api/v1/get-token", reply);
    ApiV1Service().initCookiesManager();

    const ApiResponse response = QCoro::waitFor(UserService().me());
    QCOMPARE(response.isSuccess(), succeeds);
    if (succeeds)
        QCOMPARE(response.body["user"]["_id"].get<std::string>(), std::string("u1"));

    // Comparing the whole list catches a surplus request or a changed order, which the result
    // alone would not show.
    QStringList made;
    for (const auto &request : backend.requests())
        made.append(QString::fromStdString(request.path).remove(QStringLiteral("/api/v1")));
    QCOMPARE(made, sequence);
}

void TestUserService::newTokenReplacesCookie()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.on("POST", "/api/v1/login", Reply::json(200, Json::object()).setCookie("token", "old"));
    backend.on("GET", "/api/v1/get-token", token(200, "renewed"));
    backend.on("GET", "/api/v1/me", user());
    ApiV1Service api;
    api.initCookiesManager();
    // The login answer plants the cookie "old", giving the renewal something to replace.
    QVERIFY(QCoro::waitFor(api.postRequest(QStringLiteral("/login"), Json::object())).isSuccess());

    QVERIFY(QCoro::waitFor(UserService().me()).isSuccess());
    // The renewal went with the old cookie; the next request carries the new one, and only it.
    QCOMPARE(backend.requests("GET", "/api/v1/get-token").back().cookies.at("token"),
             std::string("old"));
    // Sent just to record which cookies go out after the renewal; its answer is not looked at.
    QCoro::waitFor(api.getRequest(QStringLiteral("/me")));
    QCOMPARE(backend.lastRequest().cookies.at("token"), std::string("renewed"));
    QCOMPARE(backend.lastRequest().cookies.size(), size_t(1));
}

void TestUserService::newTokenWithoutTokenFails()
{
    FakeBackend backend;
    TestApp app(backend);
    // The key is present but holds a number, so the body is valid JSON and still counts as a bad
    // one.
    backend.onJson("GET", "/api/v1/get-token", 200, {{"token", 42}});
    ApiV1Service().initCookiesManager();
    // Calls the renewal directly, since the kind of failure is what matters here.
    const ApiResponse response = QCoro::waitFor(UserService().getNewToken());
    QCOMPARE(response.failure, ApiResponse::Failure::BadBody);
    // No login ran in this test, so a cookie found now could only have come from the rejected
    // answer.
    QVERIFY(!hasLoginCookie(ApiV1Service().client()));
}

QTEST_GUILESS_MAIN(TestUserService)
#include "tst_userservice.moc"
