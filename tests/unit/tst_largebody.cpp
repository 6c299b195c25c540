/*
 * Serves canned answers from a fake backend and checks how the HTTP client decodes them on both
 * sides of a size threshold. init() builds a new backend and app for each run; a test then sets
 * the threshold, installs a WorkerHookScope to observe worker parses, and sends its request. The
 * last two tests also use the hook to hold the worker on a semaphore, which gives them a known
 * moment in the middle of a decode at which to act.
 */
#include "fakebackend.h"
#include "net/bodydecoder.h"
#include "net/httpclient.h"
#include "testapp.h"

#include <QCoroTask>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>

using Json = FakeBackend::Json;

namespace {

/** The threshold of these tests: smaller than the default, so that the bodies stay small. */
constexpr qsizetype kThreshold = 64 * 1024;

/** A report-like answer of about `rows` x 100 bytes. */
std::string reportBody(int rows)
{
    Json list = Json::array();
    for (int i = 0; i < rows; ++i)
        list.push_back({{"invoiceNum", std::to_string(i)},
                        {"party", "Kumar Stores"},
                        {"total", 118.5 + i},
                        {"quantity", i},
                        {"createdAt", "2024-03-05T08:37:09.123Z"}});
    // Written by dump(), so that decodesAsOnTheGuiThread() can dump the parsed answer again and
    // compare it with the sent text.
    return Json{{"success", true}, {"report", list}}.dump();
}

/** Records the threads of worker parses while it is installed. */
struct WorkerHookScope
{
    explicit WorkerHookScope(std::function<void()> extra = {})
    {
        // The thread and the count are recorded before the extra step runs, so they are already
        // set while that step blocks the worker. The lambda holds this, which is why the scope
        // cannot be copied and its destructor clears the hook.
        BodyDecoder::setWorkerHook([this, extra = std::move(extra)] {
            offGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            ++calls;
            if (extra)
                extra();
        });
    }
    ~WorkerHookScope() { BodyDecoder::setWorkerHook({}); }
    WorkerHookScope(const WorkerHookScope &) = delete;
    WorkerHookScope &operator=(const WorkerHookScope &) = delete;

    // Atomic because the hook writes on the worker thread while the test reads on its own.
    std::atomic<int> calls{0};
    std::atomic<bool> offGuiThread{false};
};

} // namespace

/** Large answer bodies are parsed on a worker thread, with the same result as small ones. */
class TestLargeBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void decodesAsOnTheGuiThread_data();
    void decodesAsOnTheGuiThread();
    void thresholdIsInjectable();
    void eventLoopRunsWhileDecoding();
    void clientClosedWhileDecoding();

private:
    // Blocks the test, but keeps the event loop running, until the answer is there. Paths leave
    // out the /api/v1 prefix that the backend routes carry.
    ApiResponse get(const QString &path)
    {
        return QCoro::waitFor(m_app->client().send("GET", path, {}, std::nullopt));
    }

    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestLargeBody::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
}

void TestLargeBody::cleanup()
{
    // The app was built on a reference to the backend, so it goes first.
    m_app.reset();
    m_backend.reset();
}

void TestLargeBody::decodesAsOnTheGuiThread_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Whether the body exceeds kThreshold, 65536 bytes, and one worker parse is therefore
    // expected. The large text, for example, has 70 * 1024 = 71680 bytes.
    QTest::addColumn<bool>("large");

    const std::string report = reportBody(1000); // about 100 KB
    QTest::newRow("large report") << 200 << QByteArray::fromStdString(report) << true;
    QTest::newRow("large error answer")
        << 500
        << QByteArray::fromStdString(
               Json{{"message", "Report too big"}, {"detail", std::string(70000, 'x')}}.dump())
        << true;
    QTest::newRow("large text") << 200 << QByteArray(70 * 1024, 'a') << true;
    // Cutting the last two characters removes the closing brace: the body stays large but no
    // longer parses.
    QTest::newRow("large broken json")
        << 200 << QByteArray::fromStdString(report.substr(0, report.size() - 2)) << true;
    QTest::newRow("small report") << 200 << QByteArray::fromStdString(reportBody(3)) << false;
    QTest::newRow("small text") << 200 << QByteArray("OK") << false;
    QTest::newRow("empty") << 204 << QByteArray() << false;
}

void TestLargeBody::decodesAsOnTheGuiThread()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, large);
    // Plain text rows are served as application/json too, so the content type alone cannot tell
    // which bodies are JSON.
    m_backend->on("GET", "/api/v1/report",
                  FakeBackend::Reply::text(status, body.toStdString(), "application/json"));

    // Parsed where the answer is handled: a threshold no body reaches.
    m_app->client().setLargeBodyThreshold(std::numeric_limits<qsizetype>::max());
    // This reference answer is fetched before the hook is installed, so the hook counts only the
    // second request.
    const ApiResponse onGui = get(QStringLiteral("/report"));

    m_app->client().setLargeBodyThreshold(kThreshold);
    WorkerHookScope hook;
    const ApiResponse response = get(QStringLiteral("/report"));

    // For small rows the hook does not run, and offGuiThread keeps its initial false.
    QCOMPARE(hook.calls.load(), large ? 1 : 0);
    QCOMPARE(hook.offGuiThread.load(), large);
    QCOMPARE(response.rawBody, body);
    QCOMPARE(response.bodyIsJson, onGui.bodyIsJson);
    QVERIFY(response.body == onGui.body);
    QCOMPARE(response.failed(), onGui.failed());
    QCOMPARE(response.failure, onGui.failure);
    QCOMPARE(response.status(), status);
    QCOMPARE(response.message(), onGui.message());
    if (response.bodyIsJson)
        QCOMPARE(response.body.dump(), body.toStdString());
    else
        QVERIFY(response.body.is_null());
}

void TestLargeBody::thresholdIsInjectable()
{
    QCOMPARE(HttpClient::Options().largeBodyThreshold, BodyDecoder::kDefaultThreshold);
    m_backend->on("GET", "/api/v1/report",
                  FakeBackend::Reply::text(200, reportBody(20), "application/json"));
    WorkerHookScope hook;
    // 20 rows make about 2 KB: parsed without the worker at the app's initial threshold, and on
    // the worker once the limit is 1024.
    QVERIFY(get(QStringLiteral("/report")).bodyIsJson);
    QCOMPARE(hook.calls.load(), 0);

    m_app->client().setLargeBodyThreshold(1024);
    const ApiResponse response = get(QStringLiteral("/report"));
    QCOMPARE(hook.calls.load(), 1);
    QVERIFY(response.bodyIsJson);
    QCOMPARE(response.body["report"].size(), size_t(20));
}

void TestLargeBody::eventLoopRunsWhileDecoding()
{
    m_backend->on("GET", "/api/v1/report",
                  FakeBackend::Reply::text(200, reportBody(1000), "application/json"));
    m_backend->onJson("GET", "/api/v1/me", 200, {{"user", {{"_id", "u1"}}}});
    m_app->client().setLargeBodyThreshold(kThreshold);

    // The worker parse waits until the test lets it go.
    QSemaphore entered;
    QSemaphore go;
    // Declared after the semaphores it captures by reference, so it is destroyed, and the hook
    // cleared, before they are.
    WorkerHookScope hook([&] {
        entered.release();
        // The limit of 20 seconds lets the worker go on even if the test fails before it reaches
        // go.release().
        go.tryAcquire(1, 20000);
    });
    std::optional<ApiResponse> report;
    // Connected instead of awaited, because the test has to carry on while this request is
    // pending.
    QCoro::connect(m_app->client().send("GET", QStringLiteral("/report"), {}, std::nullopt), this,
                   [&report](ApiResponse response) { report = std::move(response); });
    QTRY_VERIFY(entered.available() == 1);

    // The report is still being decoded: timers fire and other requests finish.
    bool timerFired = false;
    QTimer::singleShot(0, this, [&timerFired] { timerFired = true; });
    QTRY_VERIFY(timerFired);
    // This small body stays below kThreshold, so it does not run into the blocked hook.
    const ApiResponse me = get(QStringLiteral("/me"));
    QVERIFY(me.isSuccess());
    QVERIFY(!report);

    go.release();
    QTRY_VERIFY(report.has_value());
    QVERIFY(report->bodyIsJson);
    QCOMPARE(report->body["report"].size(), size_t(1000));
}

void TestLargeBody::clientClosedWhileDecoding()
{
    m_backend->on("GET", "/api/v1/report",
                  FakeBackend::Reply::text(200, reportBody(1000), "application/json"));
    QSemaphore entered;
    QSemaphore go;
    WorkerHookScope hook([&] {
        entered.release();
        go.tryAcquire(1, 20000);
    });
    // The test destroys its client midway, so it makes one of its own and leaves the app's client
    // alone.
    HttpClient::Options options;
    options.origin = m_backend->origin();
    options.cookieDirectory = m_app->cookieDirectory();
    options.largeBodyThreshold = kThreshold;
    auto client = std::make_unique<HttpClient>(options);
    std::optional<ApiResponse> report;
    QCoro::connect(client->send("GET", QStringLiteral("/report"), {}, std::nullopt), this,
                   [&report](ApiResponse response) { report = std::move(response); });
    QTRY_VERIFY(entered.available() == 1);

    // Destroyed while the worker still waits in the hook; releasing go first would let the decode
    // finish before the client is gone.
    client.reset(); // the reply goes with it
    go.release();
    QTRY_VERIFY(report.has_value());
    // The pending request still completes: it reports a network failure, yet carries the body that
    // the worker parsed.
    QCOMPARE(report->failure, ApiResponse::Failure::Network);
    QVERIFY(report->bodyIsJson);
}

QTEST_MAIN(TestLargeBody)
#include "tst_largebody.moc"
