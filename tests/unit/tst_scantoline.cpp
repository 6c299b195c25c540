/*
 * Runs the functions that turn a scanned or typed code into an order line, with a scripted camera
 * and a scripted HTTP backend in place of the real ones. Before each test a new backend and app
 * are built and the fake camera and haptics are put into the locator, where the code under test
 * finds them. A test scripts the lookup's reply, lets the coroutine finish in QCoro::waitFor, then
 * checks the result's kind, the draft's lines, the snack messages and the requests sent. Two tests
 * keep a coroutine pending on purpose, with a delayed reply, to check overlapping lookups and a
 * screen destroyed in between.
 */
#include "app/navigator.h"
#include "core/locator.h"
#include "core/textforms.h"
#include "fakebackend.h"
#include "models/ordertype.h"
#include "net/apiv1service.h"
#include "pages/scantoline.h"
#include "platform/camerascanner.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "productfixtures.h"
#include "scriptedcamera.h"
#include "state/billing.h"
#include "state/draftorder.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

#include <memory>
#include <stdexcept>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using Kind = ScanResult::Kind;

// QTest::addColumn and QFETCH carry values in QVariant, so both enum types must be known to the
// meta-type system. The macro has to stand at global scope and before the first use as a column
// type.
Q_DECLARE_METATYPE(ScanResult::Kind)
Q_DECLARE_METATYPE(ScaleLabelFormat::Value)

namespace {

// The trailing star lets one scripted reply answer whatever code a test sends. The exact code is
// therefore checked separately, on the recorded request.
const std::string kLookup = "/api/v1/inventory/barcode/*";

} // namespace

/** Scanned codes becoming lines, against a scripted backend. */
class TestScanToLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and, where there is a _data
    // function, around each of its rows, so no draft, message or request carries over from one row
    // to the next.
    void init();
    void cleanup();

    void cameraScan_data();
    void cameraScan();
    void codeIsOnePathSegment_data();
    void codeIsOnePathSegment();
    void backendMessageIsNotRepeated();
    void keyboardRules();
    void twoQuickScansOfANewProductGiveOneLine();
    void screenClosedDuringLookupChangesNothing();
    void scaleLabels_data();
    void scaleLabels();

private:
    [[nodiscard]] bool loaderOpen() const;
    [[nodiscard]] QList<FakeBackend::Request> lookups() const;

    // Declared ahead of m_app, which is built on a reference to it, so that implicit destruction
    // also takes the app down first.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    std::shared_ptr<ScriptedCameraScanner> m_camera;
    std::shared_ptr<RecordingHaptics> m_haptics;
    // Borrowed from Billing, not owned. It is fetched again in init because each test has its own
    // app.
    DraftOrder *m_draft = nullptr;
};

void TestScanToLine::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    m_camera = std::make_shared<ScriptedCameraScanner>();
    // Registered under the interface type, which is what the code under test asks the locator for.
    // The test keeps its own shared pointer to script the fake and read its counters.
    locator().registerInstance<CameraScanner>(m_camera);
    m_haptics = std::make_shared<RecordingHaptics>();
    locator().registerInstance<Haptics>(m_haptics);
    m_draft = locator().get<Billing>().draft(OrderType::estimate);
}

// The app goes first: it was built with a reference to the backend and must not outlive it.
void TestScanToLine::cleanup()
{
    m_app.reset();
    m_backend.reset();
}

// Searches the whole navigator stack and not just its top, so a loader left underneath another
// route is found too.
bool TestScanToLine::loaderOpen() const
{
    const auto &entries = m_app->navigator().entries();
    return std::any_of(entries.begin(), entries.end(), [](const auto &entry) {
        return entry.routeName == QLatin1String("loader");
    });
}

// Collects the barcode lookups in the order they were sent, leaving out other requests the app may
// make. It covers everything since init, or since the last clearRequests.
QList<FakeBackend::Request> TestScanToLine::lookups() const
{
    QList<FakeBackend::Request> found;
    for (const auto &request : m_backend->requests()) {
        if (request.path.starts_with("/api/v1/inventory/barcode/"))
            found.append(request);
    }
    return found;
}

void TestScanToLine::cameraScan_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("cameraFails");
    QTest::addColumn<bool>("alreadyInEstimate");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("quantity"); // of the chai line afterwards; 0 when none
    QTest::addColumn<QStringList>("errors");

    // A marker, not a reply body: cameraScan replaces it with the JSON of its chai product. Other
    // answers are sent as they stand.
    const QString found = QStringLiteral("found");
    QTest::newRow("found: a new line of 1")
        << "8901" << false << false << 200 << found << Kind::Added << 1.0 << QStringList{};
    // The estimate starts with 2 and the scan makes it 3 although the stock is 2, so the camera's
    // raise is not held back by stock here.
    QTest::newRow("already present: one more, beyond the stock of 2")
        << "8901" << false << true << 200 << found << Kind::Raised << 3.0 << QStringList{};
    QTest::newRow("not found") << "0000" << false << false << 404 << "{}" << Kind::NotFound << 0.0
                               << QStringList{"Product not found"};
    // A status of 200 is not enough: a null product must end as NotFound with the same message as
    // a 404.
    QTest::newRow("answered without a product")
        << "0000" << false << false << 200 << R"({"inventory": null})" << Kind::NotFound << 0.0
        << QStringList{"Product not found"};
    QTest::newRow("lookup failed without a word from the backend")
        << "8901" << false << false << 500 << "{}" << Kind::Failed << 0.0
        << QStringList{"Product lookup failed, try again"};
    // An empty code stands for a cancelled scan. The status and answer columns are not used in
    // this row or the next, as no request is sent.
    QTest::newRow("cancelled: no request")
        << "" << false << false << 200 << found << Kind::Empty << 0.0 << QStringList{};
    QTest::newRow("camera failed: no request")
        << "8901" << true << false << 200 << found << Kind::Failed << 0.0
        << QStringList{"Camera scan failed"};
}

void TestScanToLine::cameraScan()
{
    QFETCH(QString, code);
    QFETCH(bool, cameraFails);
    QFETCH(bool, alreadyInEstimate);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(Kind, kind);
    QFETCH(double, quantity);
    QFETCH(QStringList, errors);

    const Json chai = productfixtures::gstItem("p1", "Masala Chai", 2);
    if (alreadyInEstimate) {
        // The draft is given its line before the scan, 2 units with a discount of 30.00 on row 0.
        // The scan then has to scale that discount: 30.00 / 2 = 15.00 a unit, so 45.00 on 3 units.
        m_draft->addProduct(*Product::fromMap(chai), 2);
        m_draft->setDiscount(0, QStringLiteral("30.00"));
    }
    m_backend->on("GET", kLookup,
                  answer == QLatin1String("found")
                      ? Reply::json(status, Json{{"inventory", chai}})
                      : Reply::text(status, answer.toStdString(), "application/json"));
    m_camera->code = code;
    m_camera->fails = cameraFails;

    // Stands in for the page that started the scan. It outlives the whole call, so none of these
    // rows can end as Abandoned.
    QObject screen;
    const ScanResult result = QCoro::waitFor(ScanToLine::scanWithCamera(m_draft, &screen));

    QCOMPARE(result.kind, kind);
    QCOMPARE(m_camera->calls, 1);
    // The fake noted this while it was being called. The loader has to be open during the scan and
    // gone afterwards, also in the failing rows.
    QVERIFY(m_camera->loaderWasOpen);
    QVERIFY2(!loaderOpen(), "the loader must close whatever happened");
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error), errors);
    // The success haptic belongs to reading a code, not to finding a product: "0000" ends as
    // NotFound and still counts one success and one lookup.
    const bool lookedUp = !code.isEmpty() && !cameraFails;
    QCOMPARE(lookups().size(), lookedUp ? 1 : 0);
    QCOMPARE(m_haptics->successes, lookedUp ? 1 : 0);

    const int row = m_draft->rowOfProduct(QStringLiteral("p1"));
    // Without a line the row is -1, so the checks below, which read the line, must not be reached.
    if (quantity == 0) {
        QCOMPARE(row, -1);
        QCOMPARE(m_draft->count(), 0);
        return;
    }
    QCOMPARE(result.row, row);
    QCOMPARE(m_draft->count(), 1);
    QCOMPARE(m_draft->line(row).quantity, quantity);
    // The discount is the whole line's: 30.00 on two units is 15.00 a unit.
    QCOMPARE(m_draft->line(row).discountAmt,
             alreadyInEstimate ? tavlo::fixed2(15 * quantity) : QStringLiteral("0"));
    QCOMPARE(m_draft->line(row).price, 0.0);
}

void TestScanToLine::codeIsOnePathSegment_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("target");
    // The second column is the percent-encoded request target. An unencoded "#" would begin a URL
    // fragment, which is not sent, so "12#34" would look up "12"; an unencoded "/" would split the
    // code into two segments.
    QTest::newRow("EAN-13") << "8901030865275"
                            << "/api/v1/inventory/barcode/8901030865275";
    QTest::newRow("# does not cut the code") << "12#34"
                                             << "/api/v1/inventory/barcode/12%2334";
    QTest::newRow("a slash stays inside") << "AB/12"
                                          << "/api/v1/inventory/barcode/AB%2F12";
    QTest::newRow("a query stays inside") << "7?x=1"
                                          << "/api/v1/inventory/barcode/7%3Fx%3D1";
    QTest::newRow("a camera code keeps its blanks") << "SKU 42"
                                                    << "/api/v1/inventory/barcode/SKU%2042";
}

void TestScanToLine::codeIsOnePathSegment()
{
    QFETCH(QString, code);
    QFETCH(QString, target);
    m_backend->onJson("GET", kLookup, 200, {{"inventory", productfixtures::item("p1", "Bread")}});
    // The camera's rules are needed here because the keyboard's drop blanks, and "SKU 42" must
    // arrive as "SKU%2042".
    const ScanResult result =
        QCoro::waitFor(ScanToLine::addCode(code, m_draft, ScanToLine::cameraRules, nullptr));
    QCOMPARE(result.kind, Kind::Added);
    QCOMPARE(lookups().size(), 1);
    // Compares the raw target, since the encoding itself is what is being tested.
    QCOMPARE(QString::fromStdString(lookups().front().target), target);
}

void TestScanToLine::backendMessageIsNotRepeated()
{
    // The backend says why itself (shown by the client): no second message.
    m_backend->onJson("GET", kLookup, 404, {{"message", "No product with this barcode"}});
    // The "404" here is just a barcode; the NotFound comes from the status of the scripted reply.
    const ScanResult result = QCoro::waitFor(
        ScanToLine::addCode(QStringLiteral("404"), m_draft, ScanToLine::cameraRules, nullptr));
    QCOMPARE(result.kind, Kind::NotFound);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"No product with this barcode"});
}

void TestScanToLine::keyboardRules()
{
    // A draft of its own, apart from m_draft, which is the estimate.
    DraftOrder *sale = locator().get<Billing>().draft(OrderType::sale);
    m_backend->onJson("GET", kLookup, 200,
                      {{"inventory", productfixtures::item("p1", "Bread", 1)}});

    // Blanks typed among the digits are dropped.
    ScanResult result = QCoro::waitFor(
        ScanToLine::addCode(QStringLiteral(" 89 01\t"), sale, ScanToLine::keyboardRules, nullptr));
    QCOMPARE(result.kind, Kind::Added);
    QCOMPARE(QString::fromStdString(lookups().back().target),
             QStringLiteral("/api/v1/inventory/barcode/8901"));

    // The same product again is refused; its line stays as it was.
    result = QCoro::waitFor(
        ScanToLine::addCode(QStringLiteral("8901"), sale, ScanToLine::keyboardRules, nullptr));
    // This is where the rules differ: a camera scan of a product already in the draft raises its
    // quantity, while a typed code leaves the line alone and only informs.
    QCOMPARE(result.kind, Kind::AlreadyPresent);
    QCOMPARE(sale->count(), 1);
    QCOMPARE(sale->line(0).quantity, 1.0);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Info),
             QStringList{"Product already present"});

    // Enter alone, or only blanks: no request.
    m_backend->clearRequests();
    for (const QString &nothing : {QString(), QStringLiteral("  ")}) {
        result =
            QCoro::waitFor(ScanToLine::addCode(nothing, sale, ScanToLine::keyboardRules, nullptr));
        QCOMPARE(result.kind, Kind::Empty);
    }
    QVERIFY(m_backend->requests().empty());
}

void TestScanToLine::twoQuickScansOfANewProductGiveOneLine()
{
    DraftOrder *sale = locator().get<Billing>().draft(OrderType::sale);
    m_backend->on("GET", kLookup,
                  Reply::json(200, {{"inventory", productfixtures::item("p1", "Bread")}})
                      .after(std::chrono::milliseconds(50)));
    // A QCoro task starts running when it is called, so both lookups are under way before the
    // event loop runs again. With the answers held back for 50 ms, neither call can find the
    // other's line when it starts.
    QCoro::Task<ScanResult> first =
        ScanToLine::addCode(QStringLiteral("8901"), sale, ScanToLine::keyboardRules, nullptr);
    QCoro::Task<ScanResult> second =
        ScanToLine::addCode(QStringLiteral("8901"), sale, ScanToLine::keyboardRules, nullptr);
    // Waiting for the first task runs the event loop for both, so the second may already be
    // finished when its turn comes. The check therefore accepts either order.
    const Kind a = QCoro::waitFor(std::move(first)).kind;
    const Kind b = QCoro::waitFor(std::move(second)).kind;
    // Whichever answer comes first adds the line; the other finds it there.
    QVERIFY((a == Kind::Added && b == Kind::AlreadyPresent) ||
            (a == Kind::AlreadyPresent && b == Kind::Added));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Info),
             QStringList{"Product already present"});
    QCOMPARE(sale->count(), 1);
}

void TestScanToLine::screenClosedDuringLookupChangesNothing()
{
    m_backend->on("GET", kLookup,
                  Reply::json(200, {{"inventory", productfixtures::item("p1", "Bread")}})
                      .after(std::chrono::milliseconds(100)));
    m_camera->code = QStringLiteral("8901");
    // Held by pointer so that the test can destroy it while the scan is still waiting for its
    // answer.
    auto screen = std::make_unique<QObject>();
    QCoro::Task<ScanResult> scan = ScanToLine::scanWithCamera(m_draft, screen.get());
    // The request must have reached the backend before the screen goes; otherwise the test would
    // not cover the time between request and answer. The 100 ms delay keeps that interval open.
    QTRY_COMPARE(lookups().size(), 1);
    screen.reset();
    // The coroutine still has to finish: it reports Abandoned, adds no line and closes its loader.
    QCOMPARE(QCoro::waitFor(std::move(scan)).kind, Kind::Abandoned);
    QCOMPARE(m_draft->count(), 0);
    QVERIFY(!loaderOpen());
}

void TestScanToLine::scaleLabels_data()
{
    QTest::addColumn<bool>("labelsOn");
    QTest::addColumn<ScaleLabelFormat::Value>("value");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<double>("sellingPrice");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("lookedUp"); // every lookup's last path segment; "" for none
    QTest::addColumn<double>("quantity");  // of the line afterwards; 0 when none
    QTest::addColumn<QString>("error");

    const auto weight = ScaleLabelFormat::Value::Weight;
    const auto price = ScaleLabelFormat::Value::Price;
    // The label splits into prefix 20, item 01234, value 00750 and check digit 4. The value is in
    // thousandths of a kilogram, so 0.750 kg, and just the item part is looked up.
    QTest::newRow("0.750 kg of an item")
        << true << weight << "20" << 120.0 << QStringList{"2001234007504"} << "01234" << 0.75 << "";
    // Both bags carry the same label, which makes two lookups of 01234 and 0.75 + 0.75 = 1.5 on
    // one line.
    QTest::newRow("a second bag adds its weight")
        << true << weight << "20" << 120.0 << QStringList{"2001234007504", "2001234007504"}
        << "01234" << 1.5 << "";
    // Here the value part 04500 is the amount 45.00, and the weight follows from the product's
    // price: 45.00 / 60.00 = 0.75. With a price of 0 there is nothing to divide by, so the next
    // row ends with an error after its lookup.
    QTest::newRow("price label: 45.00 at 60.00 a kg is 0.75 kg")
        << true << price << "21" << 60.0 << QStringList{"2100042045002"} << "00042" << 0.75 << "";
    QTest::newRow("price label of an item without a price")
        << true << price << "21" << 0.0 << QStringList{"2100042045002"} << "00042" << 0.0
        << ScanToLine::noPriceText;
    // The same label as in the first row, but ending in 5 where the digits before it call for 4.
    // This is found before the lookup, unlike the zero weight below, which is refused after it.
    QTest::newRow("wrong check digit: refused, no request")
        << true << weight << "20" << 120.0 << QStringList{"2001234007505"} << "" << 0.0
        << ScanToLine::wrongCheckDigitText;
    QTest::newRow("a label of no weight")
        << true << weight << "20" << 120.0 << QStringList{"2001234000000"} << "01234" << 0.0
        << ScanToLine::noQuantityText;
    QTest::newRow("preference off: the whole code is a barcode")
        << false << weight << "20" << 120.0 << QStringList{"2001234007504"} << "2001234007504"
        << 1.0 << "";
}

void TestScanToLine::scaleLabels()
{
    QFETCH(bool, labelsOn);
    QFETCH(ScaleLabelFormat::Value, value);
    QFETCH(QString, prefix);
    QFETCH(double, sellingPrice);
    QFETCH(QStringList, codes);
    QFETCH(QString, lookedUp);
    QFETCH(double, quantity);
    QFETCH(QString, error);

    ScaleLabelFormat format;
    format.enabled = labelsOn;
    format.prefix = prefix;
    format.value = value;
    // The format has to be stored before the first code is added. A failed save would otherwise
    // surface as a puzzling quantity further down.
    QVERIFY(locator().get<Preferences>().setScaleLabelFormat(format));
    m_backend->onJson("GET", kLookup, 200,
                      {{"inventory", productfixtures::item("p9", "Tomato", 5, sellingPrice)}});

    // The sale's keyboard rules: a label of an item already billed still adds its weight.
    DraftOrder *sale = locator().get<Billing>().draft(OrderType::sale);
    // The single results are not looked at; the draft, messages and requests are judged once all
    // codes are through.
    for (const QString &code : codes)
        QCoro::waitFor(ScanToLine::addCode(code, sale, ScanToLine::keyboardRules, nullptr));

    const auto requests = lookups();
    QCOMPARE(requests.size(), lookedUp.isEmpty() ? 0 : codes.size());
    for (const auto &request : requests)
        QCOMPARE(QString::fromStdString(request.target),
                 QStringLiteral("/api/v1/inventory/barcode/") + lookedUp);
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             error.isEmpty() ? QStringList{} : QStringList{error});
    if (quantity == 0) {
        QCOMPARE(sale->count(), 0);
        return;
    }
    QCOMPARE(sale->count(), 1);
    QCOMPARE(sale->line(0).quantity, quantity);
}

// Supplies main, with the event loop that the waits above depend on. The moc include after it is
// needed because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestScanToLine)
#include "tst_scantoline.moc"
