/*
 * Runs the application's API client against a fake HTTP server on loopback and checks what goes
 * over the wire, what comes back as a response, and which snackbars appear. A typical test scripts
 * an answer on the backend, waits for a coroutine request with QCoro::waitFor, then inspects the
 * response, the last recorded request and the recorded snackbars. Services built without an
 * argument work through the client of the current TestApp, while the connect time-out and refusal
 * tests build a client of their own. Slots ending in _data supply the rows for the slot of the
 * same name.
 */
#include "core/urlencoding.h"
#include "fakebackend.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "net/persistentcookiejar.h"
#include "testapp.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Json = FakeBackend::Json;
using namespace std::chrono_literals;

/** The backend client against a real HTTP server: requests, errors, cookies, time-outs. */
class TestApiV1Service : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so scripted
    // answers and recorded snackbars do not carry over from one row to the next.
    void init();
    void cleanup();

    void errorAnswerShowsOneRedSnackbar_data();
    void errorAnswerShowsOneRedSnackbar();
    void chainInstalledAtStart();
    void initTwiceLeavesOneChain();
    void successAnswers_data();
    void successAnswers();
    void rawBodies();

    void requestForms();
    void queryEncoding_data();
    void queryEncoding();
    void encodedSegmentStaysOneSegment();
    void multipartForm();

    void cookieGoesWithNextRequest();
    void cookieSurvivesNewClient();
    void cookieFilesAreOwnerOnly();
    void cookiesStayWithTheirOrigin();
    void cookieJarLivesInTheDataDirectory();
    void cookieJarMovesFromTheOldPlace_data();
    void cookieJarMovesFromTheOldPlace();

    void connectTimeout();
    void receiveTimeout();
    void refusedConnection();
    void unreachableSaidOncePerUserAction_data();
    void unreachableSaidOncePerUserAction();

private:
    // Declared before the application so that it is destroyed after it. The cleanup slot keeps the
    // same order: the client goes before the server it talks to.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestApiV1Service::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
}

void TestApiV1Service::cleanup()
{
    m_app.reset();
    m_backend.reset();
}

// The rows show when an error body leads to a snackbar: it must be a JSON object whose "message"
// is a text. The status makes no difference, as 400, 404 and 500 all show their message. A missing
// message, an object in its place, a list, an HTML page, an empty body and cut-off JSON show
// nothing.
void TestApiV1Service::errorAnswerShowsOneRedSnackbar_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QStringList>("snacks");
    const QString json = QStringLiteral("application/json");
    QTest::newRow("404 with message")
        << 404 << R"({"message": "Product not found"})" << json << QStringList{"Product not found"};
    QTest::newRow("400 with message and more")
        << 400 << R"({"message": "Invalid pin", "code": 7})" << json << QStringList{"Invalid pin"};
    QTest::newRow("500 with message")
        << 500 << R"({"message": "Server error"})" << json << QStringList{"Server error"};
    QTest::newRow("no message") << 404 << R"({"error": "nope"})" << json << QStringList{};
    QTest::newRow("message not a text")
        << 400 << R"({"message": {"text": "x"}})" << json << QStringList{};
    // Here "message" is an element of a list and not a key, so there is no text to show.
    QTest::newRow("a list") << 400 << R"(["message"])" << json << QStringList{};
    QTest::newRow("html page") << 502 << "<html><body>Bad gateway</body></html>"
                               << QStringLiteral("text/html") << QStringList{};
    QTest::newRow("empty body") << 503 << "" << QStringLiteral("text/plain") << QStringList{};
    // The string is never closed, so parsing fails although the content type says JSON.
    QTest::newRow("broken json") << 500 << R"({"message": "cut)" << json << QStringList{};
}

void TestApiV1Service::errorAnswerShowsOneRedSnackbar()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, contentType);
    QFETCH(QStringList, snacks);
    m_backend->on("GET", "/api/v1/thing",
                  FakeBackend::Reply::text(status, body.toStdString(), contentType.toStdString()));

    ApiV1Service api;
    api.initCookiesManager();
    const ApiResponse response = QCoro::waitFor(api.getRequest(QStringLiteral("/thing")));

    QVERIFY(response.failed());
    // Http stands for an answer that did arrive, with an error status; the time-out and refusal
    // tests below expect other kinds.
    QCOMPARE(response.failure, ApiResponse::Failure::Http);
    QCOMPARE(response.status(), status);
    QVERIFY(!response.isSuccess());
    // The first check covers the red snackbars and the second the total, so an extra one of
    // another kind would fail the test too.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), snacks);
    QCOMPARE(m_app->snacks().size(), snacks.size());
}

// Sends a request without calling initCookiesManager first. The stored token must still go out and
// the error message must still be shown.
void TestApiV1Service::chainInstalledAtStart()
{
    // No screen opened the jar: the client came with its chain.
    saveLoginCookie(m_app->client(), QStringLiteral("stored"));
    m_backend->onJson("GET", "/api/v1/version/latest/tavloPos", 500, {{"message", "down"}});
    const ApiResponse response =
        QCoro::waitFor(ApiV1Service().getRequest(QStringLiteral("/version/latest/tavloPos")));
    QVERIFY(response.failed());
    QCOMPARE(m_app->client().interceptors().size(), size_t(2));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), QStringList{"down"});
    QCOMPARE(m_backend->lastRequest().cookies.at("token"), std::string("stored"));
}

void TestApiV1Service::initTwiceLeavesOneChain()
{
    m_backend->onJson("GET", "/api/v1/x", 404, {{"message", "Not here"}});
    ApiV1Service api;
    api.initCookiesManager();
    api.initCookiesManager();
    // Two is also the count in chainInstalledAtStart, where initCookiesManager is not called at
    // all. The calls must therefore add nothing to a chain that is already there.
    QCOMPARE(api.client().interceptors().size(), size_t(2));
    QVERIFY(QCoro::waitFor(api.getRequest(QStringLiteral("/x"))).failed());
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), QStringList{"Not here"});
}

// Takes a successful and a failing route through the raw mode, with and without a sink, and the
// decoded mode in between. The decoded request shows that rawBodies() gives a changed service and
// leaves the one it is called on as it was.
void TestApiV1Service::rawBodies()
{
    // A successful answer stays bytes; a failed one is still read for its message.
    m_backend->onJson("GET", "/api/v1/big", 200, {{"sales", FakeBackend::Json::array({1, 2})}});
    m_backend->onJson("GET", "/api/v1/broken", 503, {{"message", "Database busy"}});
    ApiV1Service api;
    api.initCookiesManager();
    const ApiResponse big = QCoro::waitFor(api.rawBodies().getRequest(QStringLiteral("/big")));
    QVERIFY(big.isSuccess());
    // A null body shows that the bytes were not parsed; they are found in rawBody instead.
    QVERIFY(big.body.is_null());
    QCOMPARE(big.rawBody, QByteArray(R"({"sales":[1,2]})"));
    const ApiResponse broken =
        QCoro::waitFor(api.rawBodies().getRequest(QStringLiteral("/broken")));
    QVERIFY(!broken.isSuccess());
    QCOMPARE(broken.body["message"].get<std::string>(), std::string("Database busy"));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{QStringLiteral("Database busy")});
    // The client itself decodes as before.
    const ApiResponse decoded = QCoro::waitFor(api.getRequest(QStringLiteral("/big")));
    QCOMPARE(decoded.body["sales"].size(), size_t(2));

    // With a sink, a successful answer goes there as it arrives and is not
    // kept; a failed one is decoded.
    FakeBackend::Json many = FakeBackend::Json::array();
    // The body comes to about 269 kB: 88,890 digits, plus nine other characters for each of the
    // 20,000 entries. The sink appends what it gets, so the check below holds however the body is
    // split.
    for (int i = 0; i < 20000; ++i)
        many.push_back("entry " + std::to_string(i));
    const FakeBackend::Json large = {{"sales", many}};
    m_backend->onJson("GET", "/api/v1/large", 200, large);
    QByteArray sunk;
    HttpClient::BodySink sink;
    // The buffer is captured by reference, so it must outlive every request made with this sink.
    sink.take = [&sunk](QByteArray piece) {
        sunk += piece;
    };
    const ApiResponse streamed =
        QCoro::waitFor(api.rawBodies(sink).getRequest(QStringLiteral("/large")));
    QVERIFY(streamed.isSuccess());
    QVERIFY(streamed.rawBody.isEmpty());
    QVERIFY(FakeBackend::Json::parse(sunk.toStdString()) == large);
    // Emptied so that the next check can tell whether any of the error body went to the sink.
    sunk.clear();
    const ApiResponse refused =
        QCoro::waitFor(api.rawBodies(sink).getRequest(QStringLiteral("/broken")));
    QVERIFY(!refused.isSuccess());
    QVERIFY(sunk.isEmpty());
    QCOMPARE(refused.body["message"].get<std::string>(), std::string("Database busy"));
}

// All four rows are sent as application/json, yet only two expect bodyIsJson. The flag therefore
// follows what the body holds and not its header: an empty body and a bare OK are successes
// without JSON.
void TestApiV1Service::successAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("isJson");
    QTest::newRow("200 json") << 200 << R"({"data": [1, 2]})" << true;
    QTest::newRow("201 json") << 201 << R"({"_id": "abc"})" << true;
    QTest::newRow("204 empty") << 204 << "" << false;
    QTest::newRow("200 not json") << 200 << "OK" << false;
}

void TestApiV1Service::successAnswers()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, isJson);
    m_backend->on("GET", "/api/v1/ok",
                  FakeBackend::Reply::text(status, body.toStdString(), "application/json"));
    ApiV1Service api;
    api.initCookiesManager();
    const ApiResponse response = QCoro::waitFor(api.getRequest(QStringLiteral("/ok")));
    QVERIFY(!response.failed());
    QVERIFY(response.isSuccess());
    QCOMPARE(response.status(), status);
    QCOMPARE(response.bodyIsJson, isJson);
    // Both sides go through dump(), so the spacing in the row's text does not matter, and QCOMPARE
    // can print the two strings when they differ.
    if (isJson)
        QCOMPARE(QString::fromStdString(response.body.dump()),
                 QString::fromStdString(Json::parse(body.toStdString()).dump()));
    QVERIFY(m_app->snacks().isEmpty());
}

// The answers do not matter here. The test reads what the backend recorded: method, target, body
// bytes and content type.
void TestApiV1Service::requestForms()
{
    ApiV1Service api;
    api.initCookiesManager();
    Json body = Json::object();
    body["name"] = "Tea";
    body["quantity"] = 2;
    body["mrp"] = 10.0;
    body["gst"] = "5";

    QVERIFY(
        QCoro::waitFor(api.postRequest(QStringLiteral("/p"), body)).failed()); // unscripted: 404
    auto post = m_backend->lastRequest();
    QCOMPARE(post.method, std::string("POST"));
    QCOMPARE(post.target, std::string("/api/v1/p"));
    // The bytes must match exactly: keys in the order they were added, 2 as an integer, 10.0 with
    // its fraction, and "5" still a text. Sorting the keys would put gst first.
    QCOMPARE(post.body, std::string(R"({"name":"Tea","quantity":2,"mrp":10.0,"gst":"5"})"));
    QCOMPARE(post.header("content-type"), std::string("application/json"));

    // With b ahead of a, a body with sorted keys would fail the comparison.
    QCoro::waitFor(api.putRequest(QStringLiteral("/q/1"), Json{{"b", 1}, {"a", 2}}));
    auto put = m_backend->lastRequest();
    QCOMPARE(put.method, std::string("PUT"));
    QCOMPARE(put.body, std::string(R"({"b":1,"a":2})"));

    QCoro::waitFor(api.deleteRequest(QStringLiteral("/r/1")));
    auto del = m_backend->lastRequest();
    QCOMPARE(del.method, std::string("DELETE"));
    QCOMPARE(del.target, std::string("/api/v1/r/1"));
    QVERIFY(del.body.empty());

    // Without a body argument the POST carries no bytes at all, neither {} nor null.
    QCoro::waitFor(api.postRequest(QStringLiteral("/empty")));
    QVERIFY(m_backend->lastRequest().body.empty());
}

void TestApiV1Service::queryEncoding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("pairs"); // key, value, key, value ...
    QTest::addColumn<QString>("target");
    QTest::newRow("caller-written query unchanged")
        << "/inventory/me?page=2&limit=20" << QStringList{}
        << "/api/v1/inventory/me?page=2&limit=20";
    // A bare & would end the value on the server's side, so it goes out as %26, and the percent
    // sign itself as %25. Blanks become %20 and not a plus sign.
    QTest::newRow("parameters encoded")
        << "/party/search" << QStringList{"keyword", "Ram & Sons 50%"}
        << "/api/v1/party/search?keyword=Ram%20%26%20Sons%2050%25";
    QTest::newRow("several in order")
        << "/report" << QStringList{"type", "sale", "from", "2024-03-01"}
        << "/api/v1/report?type=sale&from=2024-03-01";
    // The path already holds a question mark, so the added parameter is joined with & instead of a
    // second question mark.
    QTest::newRow("added to a written query")
        << "/report?type=report" << QStringList{"page", "1"} << "/api/v1/report?type=report&page=1";
    // The word has three code points of three UTF-8 bytes each, which makes nine escapes: E0 A4
    // 9A, E0 A4 BE and E0 A4 AF.
    QTest::newRow("unicode value") << "/inventory/me" << QStringList{"keyword", "चाय"}
                                   << "/api/v1/inventory/me?keyword=%E0%A4%9A%E0%A4%BE%E0%A4%AF";
}

void TestApiV1Service::queryEncoding()
{
    QFETCH(QString, path);
    QFETCH(QStringList, pairs);
    QFETCH(QString, target);
    QueryParams query;
    // Goes two entries at a time and stops when a value would be missing, so a lone last key would
    // be left out.
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        query.append({pairs.at(i), pairs.at(i + 1)});
    QCoro::waitFor(ApiV1Service().getRequest(path, query));
    QCOMPARE(QString::fromStdString(m_backend->lastRequest().target), target);
}

// The value has to be encoded before it is joined to the path. With bare slashes,
// /inventory/1/../x would be several segments and could be resolved to /inventory/x, which is a
// different resource.
void TestApiV1Service::encodedSegmentStaysOneSegment()
{
    // A typed "1/../x" or a kotId with blanks and colons must stay one segment.
    QCoro::waitFor(ApiV1Service().getRequest(QStringLiteral("/inventory/") +
                                             tavlo::encodePathSegment(QStringLiteral("1/../x"))));
    QCOMPARE(m_backend->lastRequest().target, std::string("/api/v1/inventory/1%2F..%2Fx"));
    // Blanks become %20 and colons %3A, while digits, hyphens and the dot go out unchanged.
    QCoro::waitFor(ApiV1Service().getRequest(
        QStringLiteral("/kot/") +
        tavlo::encodePathSegment(QStringLiteral("2024-03-05 14:07:09.123"))));
    QCOMPARE(m_backend->lastRequest().target,
             std::string("/api/v1/kot/2024-03-05%2014%3A07%3A09.123"));
}

void TestApiV1Service::multipartForm()
{
    FormData form;
    form.addField(QStringLiteral("inventoryId"), QStringLiteral("65f1c2a9e4b0a1b2c3d4e5f6"));
    form.addFile(QStringLiteral("image"), QStringLiteral("photo.png"), QByteArray("PNGDATA"),
                 QStringLiteral("image/png"));
    // The JSON body is left out with nullopt, so the form alone makes up the request.
    QCoro::waitFor(
        ApiV1Service().postRequest(QStringLiteral("/inventory/image"), std::nullopt, form));
    const auto request = m_backend->lastRequest();
    // Only the start is compared, since the boundary after it is not fixed by this test.
    QVERIFY(request.header("content-type").starts_with("multipart/form-data; boundary="));
    QCOMPARE(request.parts.size(), size_t(2));
    QCOMPARE(request.parts.at("inventoryId").content, std::string("65f1c2a9e4b0a1b2c3d4e5f6"));
    // An empty file name marks a plain field; the image part below has to carry one.
    QVERIFY(request.parts.at("inventoryId").fileName.empty());
    QCOMPARE(request.parts.at("image").fileName, std::string("photo.png"));
    QCOMPARE(request.parts.at("image").contentType, std::string("image/png"));
    QCOMPARE(request.parts.at("image").content, std::string("PNGDATA"));
}

void TestApiV1Service::cookieGoesWithNextRequest()
{
    m_backend->on("POST", "/api/v1/login",
                  FakeBackend::Reply::json(200, {{"ok", true}}).setCookie("token", "t-123"));
    ApiV1Service api;
    api.initCookiesManager();
    QVERIFY(QCoro::waitFor(api.postRequest(QStringLiteral("/login"), Json::object())).isSuccess());
    // The cookie comes with the answer to this login, so the request itself cannot have had it
    // yet.
    QVERIFY(!m_backend->lastRequest().hasCookie("token"));

    QCoro::waitFor(api.getRequest(QStringLiteral("/me")));
    const auto next = m_backend->lastRequest();
    QCOMPARE(next.cookies.at("token"), std::string("t-123"));

    // A cookie set by an error answer is kept too.
    m_backend->on("GET", "/api/v1/fail",
                  FakeBackend::Reply::json(401, Json::object()).setCookie("seen", "1"));
    QCoro::waitFor(api.getRequest(QStringLiteral("/fail")));
    QCoro::waitFor(api.getRequest(QStringLiteral("/me")));
    QCOMPARE(m_backend->lastRequest().cookies.at("seen"), std::string("1"));
}

void TestApiV1Service::cookieSurvivesNewClient()
{
    // Max-Age gives the cookie an hour, far longer than the test runs, so expiry plays no part in
    // the result.
    m_backend->on("POST", "/api/v1/login",
                  FakeBackend::Reply::json(200, Json::object())
                      .setCookie("token", "persisted", "Path=/; Max-Age=3600"));
    // The jar needs a directory that outlasts a TestApp, because one built without a directory
    // keeps its cookies in a temporary folder that is deleted with it.
    QTemporaryDir keep;
    const QString directory = keep.filePath(QStringLiteral("cookies"));
    // The old application must be gone before the new one is built. Assigning directly would
    // construct the new one first, and the destructor of the old one would then reset the registry
    // that the new one had just filled.
    m_app.reset();
    m_app = std::make_unique<TestApp>(*m_backend, directory);
    {
        // The inner scope ends the service before the client under it is torn down.
        ApiV1Service api;
        api.initCookiesManager();
        QVERIFY(
            QCoro::waitFor(api.postRequest(QStringLiteral("/login"), Json::object())).isSuccess());
    }
    // A restart: a new client over the same directory.
    m_app.reset();
    m_app = std::make_unique<TestApp>(*m_backend, directory);
    ApiV1Service api;
    api.initCookiesManager();
    QCoro::waitFor(api.getRequest(QStringLiteral("/me")));
    QCOMPARE(m_backend->lastRequest().cookies.at("token"), std::string("persisted"));

    // Signing out removes it from disk as well.
    api.getCookieJar().deleteAll();
    // Another restart, so that the check below sees what is left on disk and not just a jar
    // emptied in memory.
    m_app.reset();
    m_app = std::make_unique<TestApp>(*m_backend, directory);
    ApiV1Service fresh;
    fresh.initCookiesManager();
    QCoro::waitFor(fresh.getRequest(QStringLiteral("/me")));
    QVERIFY(m_backend->lastRequest().cookies.empty());
}

void TestApiV1Service::cookieFilesAreOwnerOnly()
{
    m_backend->on("POST", "/api/v1/login",
                  FakeBackend::Reply::json(200, Json::object()).setCookie("token", "secret"));
    ApiV1Service api;
    api.initCookiesManager();
    QVERIFY(QCoro::waitFor(api.postRequest(QStringLiteral("/login"), Json::object())).isSuccess());

    const QFileInfo dir(m_app->cookieDirectory());
    // In Qt's permission flags 0x0070 is the group and 0x0007 everyone else, so the mask leaves
    // the owner's bits out of the comparison.
    QCOMPARE(dir.permissions() & 0x0077, QFileDevice::Permissions());
    const auto files = QDir(m_app->cookieDirectory()).entryInfoList(QDir::Files);
    // A single host has set a cookie, and its cookies are expected in a single file.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                            QFileDevice::WriteOther | QFileDevice::WriteGroup),
             QFileDevice::Permissions());
    // The file is named after the host, but never by it.
    QVERIFY(!files.first().fileName().contains(QStringLiteral("127.0.0.1")));
}

void TestApiV1Service::cookiesStayWithTheirOrigin()
{
    PersistentCookieJar &jar = ApiV1Service().getCookieJar();
    // Same name and path as the real login cookie, so the host alone decides whether it may be
    // sent.
    QNetworkCookie other("token", "elsewhere");
    other.setPath(QStringLiteral("/"));
    jar.saveFromResponse(QUrl(QStringLiteral("https://other.example")), {other});
    QCoro::waitFor(ApiV1Service().getRequest(QStringLiteral("/me")));
    QVERIFY(m_backend->lastRequest().cookies.empty());
}

namespace {

QNetworkCookie tokenCookie(const QByteArray &value)
{
    QNetworkCookie cookie("token", value);
    // Set by hand because this cookie does not come from an answer; with "/" it matches every path
    // of its host.
    cookie.setPath(QStringLiteral("/"));
    return cookie;
}

// Opens a new jar over the directory, so the value comes from disk and not from the memory of a
// jar already in use. The result is empty when no token applies to the origin.
QByteArray tokenIn(const QString &directory, const QUrl &origin)
{
    const PersistentCookieJar jar(directory);
    for (const QNetworkCookie &cookie : jar.loadForRequest(origin)) {
        if (cookie.name() == "token")
            return cookie.value();
    }
    return {};
}

} // namespace

void TestApiV1Service::cookieJarLivesInTheDataDirectory()
{
    // Not in the temporary directory, which the system empties at boot.
    const QString place = PersistentCookieJar::defaultDirectory();
    QVERIFY(place.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    // (The test's own data directory may itself lie under the temporary one.)
    QVERIFY(!place.startsWith(PersistentCookieJar::legacyDirectory()));
    QVERIFY(PersistentCookieJar::legacyDirectory().startsWith(QDir::tempPath()));

    // The client the application builds (no directory given) uses it, and
    // brings along a jar left in the old place.
    QTemporaryDir temp;
    // The old place lies under QDir::tempPath(), which follows TMPDIR on Unix. Pointing it at a
    // folder of this test keeps a jar in the machine's real temporary directory out of play. The
    // guard also runs when a failed check returns early.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTmp); });
    // The default directory is not a temporary one, so an earlier run may have left a jar there. A
    // login found there would win over the old jar and "from-yesterday" would never arrive.
    QDir(place).removeRecursively();
    const QUrl origin = m_backend->origin();
    {
        // The scope closes this jar before the client is built and moves its directory.
        PersistentCookieJar old(PersistentCookieJar::legacyDirectory());
        old.saveFromResponse(origin, {tokenCookie("from-yesterday")});
    }
    HttpClient::Options options;
    options.origin = origin;
    HttpClient client(options);
    QCOMPARE(client.options().cookieDirectory, place);
    QVERIFY(!QFileInfo::exists(PersistentCookieJar::legacyDirectory()));
    // Read back through the client's own directory, which shows that the login was moved along
    // with the files.
    QCOMPARE(tokenIn(client.cookieJar().directory(), origin), QByteArray("from-yesterday"));
    QCOMPARE(QFileInfo(place).permissions() & 0x0077, QFileDevice::Permissions());
    QDir(place).removeRecursively();
}

// An existing login at the new place wins over the old one: with "old" and "new" both present,
// "new" is kept. An old jar reached through a link is not taken over, so nothing is kept in that
// row.
void TestApiV1Service::cookieJarMovesFromTheOldPlace_data()
{
    QTest::addColumn<QByteArray>("oldToken"); // "" : no old jar
    QTest::addColumn<QByteArray>("newToken"); // "" : nothing at the new place yet
    QTest::addColumn<bool>("oldIsSymlink");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("first start after the update")
        << QByteArray("old") << QByteArray() << false << QByteArray("old");
    QTest::newRow("nothing to move") << QByteArray() << QByteArray() << false << QByteArray();
    QTest::newRow("new place already has a login")
        << QByteArray("old") << QByteArray("new") << false << QByteArray("new");
    QTest::newRow("old place is a link: never read")
        << QByteArray("old") << QByteArray() << true << QByteArray();
}

void TestApiV1Service::cookieJarMovesFromTheOldPlace()
{
    QFETCH(QByteArray, oldToken);
    QFETCH(QByteArray, newToken);
    QFETCH(bool, oldIsSymlink);
    QFETCH(QByteArray, kept);
    QTemporaryDir root;
    const QString real = root.filePath(QStringLiteral("real"));
    // The jar is written to the real folder in either case; the link row merely reaches it by
    // another path.
    const QString from = oldIsSymlink ? root.filePath(QStringLiteral("link")) : real;
    // In the first row the parent folder "data" does not exist yet, so the move has to create it
    // as well.
    const QString to = root.filePath(QStringLiteral("data/cookies"));
    const QUrl origin = m_backend->origin();
    if (!oldToken.isEmpty()) {
        PersistentCookieJar old(real);
        old.saveFromResponse(origin, {tokenCookie(oldToken)});
    }
    if (oldIsSymlink)
        QVERIFY(QFile::link(real, from));
    if (!newToken.isEmpty()) {
        PersistentCookieJar current(to);
        current.saveFromResponse(origin, {tokenCookie(newToken)});
    }

    PersistentCookieJar::moveJar(from, to);
    QCOMPARE(tokenIn(to, origin), kept);
    // The files behind the link must still be there, since a linked jar is neither taken over nor
    // emptied. The checks after this block apply to a real old directory only.
    if (oldIsSymlink) {
        QVERIFY(!QDir(real).entryList(QDir::Files).isEmpty());
        return;
    }
    // No login stays behind in the old place.
    QVERIFY(!QFileInfo::exists(from));
    // When there was nothing to move, the list is empty and the loop checks nothing.
    for (const QFileInfo &file : QDir(to).entryInfoList(QDir::Files))
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
}

void TestApiV1Service::connectTimeout()
{
    // Declared before the client, so the port stays held until the client is gone.
    BlackholeListener blackhole;
    HttpClient::Options options;
    options.origin = blackhole.origin();
    options.cookieDirectory = m_app->cookieDirectory();
    // The two limits lie far apart, 200 ms against 10 s, and the check below draws the line at 5
    // s. A call that waited for the receive limit would take twice that and fail.
    options.connectTimeout = 200ms;
    options.receiveTimeout = 10s;
    HttpClient client(options);
    ApiV1Service api(client);
    api.initCookiesManager();

    QElapsedTimer timer;
    timer.start();
    const ApiResponse response = QCoro::waitFor(api.getRequest(QStringLiteral("/me")));
    QCOMPARE(response.failure, ApiResponse::Failure::ConnectTimeout);
    QVERIFY(response.isTimeout());
    QVERIFY2(timer.elapsed() < 5000, "the connect time-out, not the receive one, ended the call");
    // This client is constructed directly and not through Application::makeHttpClient, and it
    // reports the failure in the response alone. The receive time-out test uses the application's
    // client and does expect a message.
    QVERIFY(m_app->snacks().isEmpty());
}

void TestApiV1Service::receiveTimeout()
{
    m_backend->on("GET", "/api/v1/slow", FakeBackend::Reply::json(200, Json::object()).after(5s));
    // The first value limits connecting, the second waiting for the answer. The connection is made
    // at once, then the 200 ms run out long before the server's 5 s delay ends.
    m_app->client().setTimeouts(5s, 200ms);
    ApiV1Service api;
    api.initCookiesManager();
    QElapsedTimer timer;
    timer.start();
    const ApiResponse response = QCoro::waitFor(api.getRequest(QStringLiteral("/slow")));
    QCOMPARE(response.failure, ApiResponse::Failure::ReceiveTimeout);
    QVERIFY(timer.elapsed() >= 180); // coarse timers may fire up to 5 % early
    // Well below the 5 s after which the answer would come, so it was the time-out that ended the
    // call.
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"Cannot reach the server. Check the connection and try again."});
}

void TestApiV1Service::refusedConnection()
{
    HttpClient::Options options;
    // The test relies on nothing listening on this port; a service there would lead to another
    // kind of failure.
    options.origin = QUrl(QStringLiteral("http://127.0.0.1:9"));
    options.cookieDirectory = m_app->cookieDirectory();
    HttpClient client(options);
    ApiV1Service api(client);
    api.initCookiesManager();
    const ApiResponse response = QCoro::waitFor(api.getRequest(QStringLiteral("/me")));
    QCOMPARE(response.failure, ApiResponse::Failure::Network);
    // No answer arrived, yet status() gives 400, so code that looks at the status alone still
    // takes its error path.
    QCOMPARE(response.status(), 400);
    QVERIFY(m_app->snacks().isEmpty());
}

// A user's action shows the message once, however many of its requests fail together. Background
// calls show none, whether there is one or three.
void TestApiV1Service::unreachableSaidOncePerUserAction_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("snacks");
    QTest::newRow("a tap, one request") << false << 1 << 1;
    QTest::newRow("a tap, three requests at once") << false << 3 << 1;
    QTest::newRow("background load") << true << 1 << 0;
    QTest::newRow("background polling") << true << 3 << 0;
}

void TestApiV1Service::unreachableSaidOncePerUserAction()
{
    QFETCH(bool, background);
    QFETCH(int, requests);
    QFETCH(int, snacks);
    // The application's own client, aimed where nothing listens.
    m_app.reset();
    // The old application was reset first for the same reason as in cookieSurvivesNewClient: its
    // destructor clears the registry.
    m_app = TestApp::withServerDown();

    const ApiV1Service api = background ? ApiV1Service().background() : ApiV1Service();
    std::vector<QCoro::Task<ApiResponse>> calls;
    // A QCoro task starts running when it is created, so all the requests are under way before the
    // first one is awaited. Awaiting them inside this loop would send them one after another and
    // would not test failures that come together.
    for (int i = 0; i < requests; ++i)
        calls.push_back(ApiV1Service(api).getRequest(QStringLiteral("/pinstatus")));
    for (auto &call : calls) {
        // A task can be moved but not copied, so each is handed over to waitFor.
        const ApiResponse response = QCoro::waitFor(std::move(call));
        QCOMPARE(response.failure, ApiResponse::Failure::Network);
        QVERIFY(response.isUnreachable());
    }
    // This constructor repeats the text the given number of times, so 0 makes the empty list that
    // the background rows expect.
    const QStringList expected(snacks, QStringLiteral("Cannot reach the server. Check the "
                                                      "connection and try again."));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), expected);
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestApiV1Service)
#include "tst_apiv1service.moc"
