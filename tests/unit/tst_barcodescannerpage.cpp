/*
 * Plays a camera scan from both ends without a view: the test starts a CameraScanner coroutine,
 * which puts its sheet on the navigator, then builds a BarcodeScannerPage by hand and feeds or
 * ends it. The two objects are not handed to each other here, yet the page's result is what the
 * waiting coroutine returns. A code read, a cancel and the page's destruction must each end the
 * wait and close the sheet. Tests that use both start the scan before they make the page.
 */
#include "app/navigator.h"
#include "barcodeimages.h"
#include "fakebackend.h"
#include "platform/barcodescannerpage.h"
#include "platform/camerascanner.h"
#include "testapp.h"

#include <QCameraDevice>
#include <QCoroTask>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

#include <memory>

/** The camera scanner's page object and the call that waits for it, without the view. */
class TestBarcodeScannerPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstCodeReadEndsTheScan();
    void noCameraSaysSoAndCancelGivesEmpty();
    void pageTakenDownGivesEmpty();
    void noScreenNoScan();

private:
    [[nodiscard]] bool scannerOpen() const;

    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestBarcodeScannerPage::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
}

void TestBarcodeScannerPage::cleanup()
{
    // The app was built on a reference to the backend, so it has to go first; the other order
    // would leave it with a dangling reference while it is torn down.
    m_app.reset();
    m_backend.reset();
}

bool TestBarcodeScannerPage::scannerOpen() const
{
    const auto &entries = m_app->navigator().entries();
    return std::any_of(entries.begin(), entries.end(), [](const Navigator::Entry &entry) {
        return entry.routeName == CameraScanner::sheetName;
    });
}

void TestBarcodeScannerPage::firstCodeReadEndsTheScan()
{
    CameraScanner scanner;
    QCoro::Task<QString> scan = scanner.scanBarcode();
    // Checked without turning the event loop: the task runs as soon as it is called, so the sheet
    // has to be open by the time scanBarcode() first suspends.
    QVERIFY(scannerOpen());

    BarcodeScannerPage page;
    QSignalSpy finished(&page, &BarcodeScannerPage::finished);
    page.start();
    QImage blank(320, 240, QImage::Format_Grayscale8);
    blank.fill(200);
    const QImage code = barcodeimages::drawn(ZXing::BarcodeFormat::EAN13, "8901030865275");
    page.offerFrame(blank);
    QTRY_VERIFY(!page.isDecoding());
    QCoreApplication::processEvents(); // the watcher's answer for the blank frame
    QCOMPARE(finished.size(), 0);      // nothing on it: the scan goes on
    QVERIFY(scannerOpen());

    page.offerFrame(code);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toString(), QStringLiteral("8901030865275"));

    QCOMPARE(QCoro::waitFor(std::move(scan)), QStringLiteral("8901030865275"));
    QVERIFY(!scannerOpen());
    QVERIFY(page.isFinished());
    page.cancel(); // after the end nothing changes
    QCOMPARE(finished.size(), 1);
}

void TestBarcodeScannerPage::noCameraSaysSoAndCancelGivesEmpty()
{
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    CameraScanner scanner;
    QCoro::Task<QString> scan = scanner.scanBarcode();
    BarcodeScannerPage page;
    page.start();
    QVERIFY(!page.cameraAvailable());
    QCOMPARE(page.errorText(), BarcodeScannerPage::noCameraText);
    QCOMPARE(page.cancelText(), QStringLiteral("Cancel"));
    QCOMPARE(page.lineColor(), QColor(QStringLiteral("#000000")));

    page.cancel();
    QCOMPARE(QCoro::waitFor(std::move(scan)), QString());
    QVERIFY(!scannerOpen());
}

void TestBarcodeScannerPage::pageTakenDownGivesEmpty()
{
    CameraScanner scanner;
    QCoro::Task<QString> scan = scanner.scanBarcode();
    {
        // The page's destructor at the closing brace is what ends this scan: no code and no
        // cancel() come before it.
        BarcodeScannerPage page;
        page.start();
    }
    QCOMPARE(QCoro::waitFor(std::move(scan)), QString());
    QVERIFY(!scannerOpen());
}

void TestBarcodeScannerPage::noScreenNoScan()
{
    // With no screen left there is nothing to put the sheet on, so the call must answer empty by
    // itself instead of waiting for a page that cannot come.
    m_app->navigator().pop();
    QVERIFY(!m_app->navigator().hasScreen());
    QCOMPARE(QCoro::waitFor(CameraScanner().scanBarcode()), QString());
}

QTEST_MAIN(TestBarcodeScannerPage)
#include "tst_barcodescannerpage.moc"
