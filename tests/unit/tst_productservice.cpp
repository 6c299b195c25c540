/*
 * Sends ProductService calls to a FakeBackend with scripted replies, then checks both the request
 * that arrived and the result handed back. Every test gets a new backend and app; it registers its
 * replies first, runs the coroutine to its end with QCoro::waitFor, and then reads the recorded
 * requests. Lookups, saves and deletes put ids and barcodes with reserved characters into the
 * path, so the exact escaped target matters. The list decoder is also tested on its own, with
 * responses built by hand.
 */
#include "fakebackend.h"
#include "productfixtures.h"
#include "services/productservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;

/** The inventory requests against a scripted backend: exact targets, bodies and decoding. */
class TestProductService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() and cleanup() around every test function and every data row, so replies
    // and recorded requests do not leak from one row into the next.
    void init();
    void cleanup();

    void getProductsPage_data();
    void getProductsPage();
    void lookupPaths_data();
    void lookupPaths();
    void lookupRefused();
    void save_data();
    void save();
    void deletePath();
    void productsOf_data();
    void productsOf();

private:
    // Declared before m_app, which is built on a reference to it: members are destroyed in reverse
    // order, so the app goes first even if cleanup() has not run.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestProductService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
}

void TestProductService::cleanup()
{
    // The app was given a reference to the backend and has to go before it.
    m_app.reset();
    m_backend.reset();
}

void TestProductService::getProductsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");
    QTest::newRow("page 1") << 1 << 20;
    QTest::newRow("page 7, last and short") << 7 << 3;
    // A page past the end is a successful, empty result, not a failure: the list must be present
    // with size 0.
    QTest::newRow("past the end: empty list") << 9 << 0;
}

void TestProductService::getProductsPage()
{
    QFETCH(int, page);
    QFETCH(int, count);
    // The reply is the same whatever page is asked for, so page and limit are proved only by the
    // target comparison below.
    m_backend->onJson("GET", "/api/v1/inventory/me", 200,
                      {{"inventories", productfixtures::page(1, count)}});

    const ApiResponse response = QCoro::waitFor(ProductService().getProducts(page));
    QCOMPARE(m_backend->lastRequest().target,
             "/api/v1/inventory/me?page=" + std::to_string(page) + "&limit=20");
    const auto products = ProductService::productsOf(response, "inventories");
    // QVERIFY leaves the function on failure, so the dereferences below it are not reached without
    // a list.
    QVERIFY(products);
    QCOMPARE(products->size(), count);
}

void TestProductService::lookupPaths_data()
{
    QTest::addColumn<bool>("byBarcode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("target");

    QTest::newRow("id") << false << "65e0a1b2"
                        << "/api/v1/inventory/65e0a1b2";
    // Only the slash needs escaping here. Sent raw, "../me" would climb out of the inventory path
    // and end at /api/v1/me.
    QTest::newRow("id with a slash stays one segment") << false << "../me"
                                                       << "/api/v1/inventory/..%2Fme";
    QTest::newRow("barcode") << true << "8901234567890"
                             << "/api/v1/inventory/barcode/8901234567890";
    // A raw # starts the URL's fragment, which is not sent, and the backend would look up 12.
    QTest::newRow("barcode with # is not cut") << true << "12#34"
                                               << "/api/v1/inventory/barcode/12%2334";
    // A raw ? would turn the rest into a query. In a path the blank has to be %20, since a plus
    // sign there is a literal plus.
    QTest::newRow("barcode with ? and blank") << true << "A 1?x=2"
                                              << "/api/v1/inventory/barcode/A%201%3Fx%3D2";
    // An empty target stands for a lookup that must not reach the backend at all.
    QTest::newRow("a dot segment is never sent") << true << ".."
                                                 << "";
    QTest::newRow("nor a single dot") << false << "."
                                      << "";
}

void TestProductService::lookupPaths()
{
    QFETCH(bool, byBarcode);
    QFETCH(QString, value);
    QFETCH(QString, target);
    // The wildcard answers any id or barcode with the same product, so a wrongly escaped path
    // would still decode; the target comparison is what catches it.
    m_backend->onJson("GET", "/api/v1/inventory/*", 200,
                      {{"inventory", productfixtures::gstItem("65e0a1b2", "Masala Chai")}});

    ProductService service;
    ApiResponse response;
    if (byBarcode)
        response = QCoro::waitFor(service.getProductByBarcode(value));
    else
        response = QCoro::waitFor(service.getProduct(value));

    if (target.isEmpty()) {
        // Qt would turn "%2E%2E" back into ".." and walk up the path.
        QVERIFY(m_backend->requests().empty());
        // The refused lookup comes back as a network failure though nothing was sent, so callers
        // handle it like any other failed request.
        QCOMPARE(response.failure, ApiResponse::Failure::Network);
        return;
    }
    QCOMPARE(QString::fromStdString(m_backend->lastRequest().target), target);
    QString error;
    // The id and the barcode lookup share this decoder, as both answers carry the product under
    // "inventory".
    const auto product = ProductService::productOf(response, &error);
    QVERIFY2(product, qPrintable(error));
    QCOMPARE(product->name, QStringLiteral("Masala Chai"));
    QCOMPARE(product->baseSellingPrice, QStringLiteral("100.00"));
}

void TestProductService::lookupRefused()
{
    m_backend->onJson("GET", "/api/v1/inventory/barcode/*", 404,
                      {{"message", "No product with this barcode"}});
    const ApiResponse response =
        QCoro::waitFor(ProductService().getProductByBarcode(QStringLiteral("404404")));
    // The call still returns a response after a 404. The backend's own message reaches the user as
    // one error snack, and the list comparison below also rules out a second one.
    QVERIFY(response.failed());
    QVERIFY(!ProductService::productOf(response));
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error),
             QStringList{"No product with this barcode"});

    // A 2xx answer without a decodable product is no product either.
    m_backend->onJson("GET", "/api/v1/inventory/barcode/*", 200, {{"inventory", {{"name", 5}}}});
    // The status is 200 but name is a number, so decoding fails, and the error text has to mention
    // the field.
    QString error;
    QVERIFY(!ProductService::productOf(
        QCoro::waitFor(ProductService().getProductByBarcode(QStringLiteral("1"))), &error));
    QVERIFY2(error.contains(QLatin1String("name")), qPrintable(error));
}

Q_DECLARE_METATYPE(std::vector<Reply>)

void TestProductService::save_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<Reply>("saveReply");
    QTest::addColumn<Reply>("pictureReply");
    QTest::addColumn<bool>("saved");
    // True only when the product was saved but its picture step did not succeed; a refused save
    // leaves it false.
    QTest::addColumn<bool>("pictureMissing");
    QTest::addColumn<int>("pictureRequests");

    // The id in this reply is what the picture step needs; the row that replies with only a
    // message has none.
    const Reply created = Reply::json(201, {{"inventory", productfixtures::item("new1", "Tea")}});
    const Reply pictureOk = Reply::json(200, {{"message", "No picture received"}});
    const Reply pictureFails = Reply::json(500, {{"message", "disk full"}});
    const Reply refused = Reply::json(400, {{"message", "\"name\" is required"}});

    QTest::newRow("create") << false << created << pictureOk << true << false << 1;
    QTest::newRow("update") << true << created << pictureOk << true << false << 1;
    // A 500 from the second request must not turn the save into a failure, or a user who tries
    // again could create the product twice.
    QTest::newRow("picture step fails: still saved")
        << false << created << pictureFails << true << true << 1;
    // There is no id to send, so the picture step is skipped, yet the product counts as saved and
    // its picture as missing.
    QTest::newRow("saved without an id: no picture step")
        << false << Reply::json(200, {{"message", "ok"}}) << pictureOk << true << true << 0;
    QTest::newRow("refused: nothing saved, no picture step")
        << false << refused << pictureOk << false << false << 0;
    QTest::newRow("update refused") << true << refused << pictureOk << false << false << 0;
}

void TestProductService::save()
{
    QFETCH(bool, update);
    QFETCH(Reply, saveReply);
    QFETCH(Reply, pictureReply);
    QFETCH(bool, saved);
    QFETCH(bool, pictureMissing);
    QFETCH(int, pictureRequests);

    // Create and update are both stubbed in every row, so a call to the wrong one would still get
    // an answer; the method and target checks below tell them apart.
    m_backend->on("POST", "/api/v1/inventory/new", saveReply);
    m_backend->on("PUT", "/api/v1/update/inventory/*", saveReply);
    m_backend->on("POST", "/api/v1/inventory/image", pictureReply);

    ProductFormInput form;
    form.name = QStringLiteral("Tea");
    form.sellingPrice = QStringLiteral("120");
    form.quantity = QStringLiteral("5");
    // The slash has to arrive as %2F, or the id would split into two path segments.
    if (update)
        form.id = QStringLiteral("a/b");

    ProductService service;
    ProductSave result;
    if (update)
        result = QCoro::waitFor(service.updateProduct(form));
    else
        result = QCoro::waitFor(service.createProduct(form));

    QCOMPARE(result.saved, saved);
    QCOMPARE(result.pictureMissing, pictureMissing);
    // Requests are read in order of arrival: the save must come first, the picture after it. This
    // local list also keeps the reference to its first entry valid.
    const auto requests = m_backend->requests();
    QVERIFY(!requests.empty());
    const auto &first = requests.front();
    if (update) {
        QCOMPARE(first.method, std::string("PUT"));
        QCOMPARE(first.target, std::string("/api/v1/update/inventory/a%2Fb"));
    } else {
        QCOMPARE(first.method, std::string("POST"));
        QCOMPARE(first.target, std::string("/api/v1/inventory/new"));
    }
    // Comparing the dumped text shows that the body is exactly the form's own map, with nothing
    // added or left out.
    QCOMPARE(first.json().dump(), form.toMap().dump());
    QCOMPARE(first.header("content-type"), std::string("application/json"));

    const auto pictures = m_backend->requests("POST", "/api/v1/inventory/image");
    QCOMPARE(int(pictures.size()), pictureRequests);
    if (pictureRequests) {
        // Only the id travels: this client sends no picture.
        QCOMPARE(pictures.front().parts.size(), size_t(1));
        QCOMPARE(pictures.front().parts.at("inventoryId").content, std::string("new1"));
        // The id comes from the reply, not from the form: in the update row the form holds a/b,
        // yet the picture request and the result both carry new1.
        QCOMPARE(result.id, QStringLiteral("new1"));
    }
    // The save's own answer is the result, not the picture's.
    QCOMPARE(result.response.status(), saveReply.status);
}

void TestProductService::deletePath()
{
    m_backend->onJson("DELETE", "/api/v1/del/inventory/*", 200, {{"message", "Product deleted"}});
    Product product;
    // The blank and the # must be escaped, giving p%201%23; a raw # would cut the path to another
    // id.
    product._id = QStringLiteral("p 1#");
    QVERIFY(QCoro::waitFor(ProductService().deleteProduct(product)).isSuccess());
    QCOMPARE(m_backend->lastRequest().method, std::string("DELETE"));
    QCOMPARE(m_backend->lastRequest().target, std::string("/api/v1/del/inventory/p%201%23"));
}

void TestProductService::productsOf_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count"); // -1: fails
    QTest::addColumn<QString>("errorPart");

    // A missing key and a null both count as an empty list, so the caller gets a list of size 0
    // and not an error.
    QTest::newRow("missing key: empty") << R"({"message": "none"})" << 0 << "";
    QTest::newRow("null: empty") << R"({"expiringItems": null})" << 0 << "";
    QTest::newRow("two items")
        << R"({"expiringItems": [{"_id": "a", "createdAt": "2024-01-01T00:00:00Z"},
                                 {"_id": "b", "createdAt": "2024-01-01T00:00:00Z"}]})"
        << 2 << "";
    // An object is not taken for an empty list, even when it has no members.
    QTest::newRow("not a list") << R"({"expiringItems": {}})" << -1 << "not a list";
    // One bad item fails the whole list, though the first decodes. The index counts from 0, so the
    // second item is reported as expiringItems[1].
    QTest::newRow("a bad item names its place")
        << R"({"expiringItems": [{"_id": "a", "createdAt": "2024-01-01T00:00:00Z"},
                                 {"_id": "b", "sellingPrice": "abc", "createdAt": "2024-01-01T00:00:00Z"}]})"
        << -1 << "expiringItems[1]";
}

void TestProductService::productsOf()
{
    QFETCH(QString, body);
    QFETCH(int, count);
    QFETCH(QString, errorPart);

    // The response is filled in by hand and no request is made, so only the decoding is under
    // test.
    ApiResponse response;
    response.statusCode = 200;
    response.body = Json::parse(body.toStdString());
    QString error;
    const auto products = ProductService::productsOf(response, "expiringItems", &error);
    if (count < 0) {
        // A failure is the absence of a list, which keeps it apart from an empty one; the reason
        // is in the error text.
        QVERIFY(!products);
        QVERIFY2(error.contains(errorPart), qPrintable(error));
    } else {
        QVERIFY2(products, qPrintable(error));
        QCOMPARE(products->size(), count);
    }
}

QTEST_GUILESS_MAIN(TestProductService)
#include "tst_productservice.moc"
