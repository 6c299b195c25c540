/*
 * Runs the client's services and two inventory page objects against a real server over HTTP. The
 * server and its one shop are set up once and keep their data from test to test, while the app is
 * rebuilt around each test, so a test that needs a login calls signIn() itself. Coroutines are
 * awaited with QCoro::waitFor, and page state that changes later is polled with the QTRY macros.
 * The order of the slots matters: productRoundTrip expects its product to be the only one in the
 * shop, so inventoryScreens, which stores more, comes after it.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "core/urlencoding.h"
#include "fakebackend.h"
#include "models/product.h"
#include "models/productforminput.h"
#include "models/user.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "pages/createproduct.h"
#include "pages/searchproductlistscreen.h"
#include "serverprocess.h"
#include "services/authservice.h"
#include "services/pinservice.h"
#include "services/userservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

using Json = tavlo::Json;

namespace {

const QString kEmail = QStringLiteral("owner@chaipoint.in");
const QString kPassword = QStringLiteral("masala-chai-2024");

} // namespace

/** The client's services against a real tavlopos-server. */
class TestE2eClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void wrongPasswordIsRefused();
    void signInLoadsTheShop();
    void versionGate();
    void pinLifeCycle();
    void productRoundTrip();
    void inventoryScreens();

private:
    void signIn();

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced by the server's
    // Declared after the server and the backend it is built on, so it would also be destroyed
    // before them.
    std::unique_ptr<TestApp> m_app;
};

void TestE2eClient::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Chai Point")));
}

void TestE2eClient::init()
{
    // TestApp starts out with the fake backend, so the origin has to be replaced before anything
    // uses the client.
    m_app = std::make_unique<TestApp>(m_unused);
    m_app->config().backendOrigin = m_server.origin();
    // The client is built lazily: it picks up the server's origin now.
    ApiV1Service().initCookiesManager();
    // Stops the test here if the client was built with another origin; the requests would then
    // miss the real server.
    QCOMPARE(ApiV1Service().client().origin(), m_server.origin());
}

void TestE2eClient::cleanup()
{
    m_app.reset();
}

// A failing check in this helper returns from the helper only, by default: the failure is
// recorded, but the calling test goes on.
void TestE2eClient::signIn()
{
    const auto user = QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword));
    QVERIFY(user.has_value());
    QVERIFY(hasLoginCookie(m_app->client()));
}

void TestE2eClient::wrongPasswordIsRefused()
{
    const auto user =
        QCoro::waitFor(AuthService().signInRequest(kEmail, QStringLiteral("not-the-password")));
    QVERIFY(!user.has_value());
    // The app is new for this test, so a cookie found here could only come from the refused
    // attempt.
    QVERIFY(!hasLoginCookie(m_app->client()));
    // The server's own message reaches the user once.
    QCOMPARE(m_app->snackMessages(GlobalServices::SnackKind::Error).size(), 1);
}

void TestE2eClient::signInLoadsTheShop()
{
    signIn();
    const ApiResponse me = QCoro::waitFor(UserService().me());
    QVERIFY2(me.isSuccess(), qPrintable(me.errorText));
    QString error;
    const auto user = User::fromMap(me.body["user"], &error);
    QVERIFY2(user.has_value(), qPrintable(error));
    QCOMPARE(user->email.value_or(QString()), kEmail);
    QCOMPARE(user->businessName.value_or(QString()), QStringLiteral("Chai Point"));
    // This class gives addShop() no phone number, so the expected value is one that setting up the
    // shop supplies.
    QCOMPARE(user->phoneNumber.value_or(0), 9876543210LL);
    QVERIFY(!me.body["user"].contains("password"));

    // Signing out forgets the login: the next load of the user fails.
    AuthService().signOut();
    QVERIFY(!QCoro::waitFor(UserService().me()).isSuccess());
}

// There is no signIn() here: the version has to be readable before anyone has logged in.
void TestE2eClient::versionGate()
{
    const ApiResponse response =
        QCoro::waitFor(ApiV1Service().getRequest(QStringLiteral("/version/latest/tavloPos")));
    QCOMPARE(response.status(), 200);
    QCOMPARE(response.body["data"]["version"].get<std::string>(), std::string("1.0.1"));
}

// Takes the shop from no PIN through set, verify, change and delete back to no PIN, which leaves
// the shared shop as it was found.
void TestE2eClient::pinLifeCycle()
{
    signIn();
    PinService pins;
    // Comparing with a filled optional also fails on an empty result, which a plain test for false
    // would let through.
    QCOMPARE(QCoro::waitFor(pins.pinStatus()), std::optional<bool>(false));
    QVERIFY(QCoro::waitFor(pins.setPin(QStringLiteral("012345"))));
    QCOMPARE(QCoro::waitFor(pins.pinStatus()), std::optional<bool>(true));
    QCOMPARE(QCoro::waitFor(pins.verifyPin(QStringLiteral("012345"))), std::optional<bool>(true));
    const auto wrong = QCoro::waitFor(pins.verifyPin(QStringLiteral("999999")));
    // A wrong PIN may come back as false or as an empty optional; value_or accepts both and
    // rejects only true.
    QVERIFY(!wrong.value_or(false));
    QVERIFY(QCoro::waitFor(pins.changePin(QStringLiteral("012345"), QStringLiteral("246810"))));
    QCOMPARE(QCoro::waitFor(pins.verifyPin(QStringLiteral("246810"))), std::optional<bool>(true));
    QVERIFY(QCoro::waitFor(pins.deletePin(QStringLiteral("246810"))));
    QCOMPARE(QCoro::waitFor(pins.pinStatus()), std::optional<bool>(false));
}

void TestE2eClient::productRoundTrip()
{
    signIn();
    // The amounts agree with a price that includes 5 % GST: 120 / 1.05 = 114.29 before tax,
    // leaving 5.71 of IGST, or 2.86 each for CGST and SGST.
    const Json form = Json::parse(R"({
        "name": "Masala Chai 250g", "purchasePrice": "95", "sellingPrice": "120", "barCode": "8901234567890",
        "quantity": "24", "GSTRate": "5", "saleCGST": "2.86", "saleIGST": "5.71", "saleSGST": "2.86",
        "hsn": "0902", "mrp": "130", "baseSellingPrice": "114.29", "unit": "pcs", "GSTincluded": true,
        "subProducts": []
    })");
    QString formError;
    const auto input = ProductFormInput::fromMap(form, &formError);
    QVERIFY2(input.has_value(), qPrintable(formError));
    // Sends what the typed form writes out again, not the JSON above, so a field lost in fromMap
    // or toMap would be missing from the request.
    const ApiResponse created = QCoro::waitFor(
        ApiV1Service().postRequest(QStringLiteral("/inventory/new"), input->toMap()));
    QVERIFY2(created.isSuccess(), qPrintable(QString::fromUtf8(created.rawBody)));

    const ApiResponse page =
        QCoro::waitFor(ApiV1Service().getRequest(QStringLiteral("/inventory/me?page=1&limit=20")));
    QVERIFY(page.isSuccess());
    // Holds only while no earlier test has stored a product in this shop.
    QCOMPARE(page.body["inventories"].size(), size_t(1));
    QString error;
    const auto product = Product::fromMap(page.body["inventories"][0], &error);
    QVERIFY2(product.has_value(), qPrintable(error));
    QCOMPARE(product->name.value_or(QString()), QStringLiteral("Masala Chai 250g"));

    const ApiResponse byBarcode = QCoro::waitFor(
        ApiV1Service().getRequest(QStringLiteral("/inventory/barcode/") +
                                  tavlo::encodePathSegment(QStringLiteral("8901234567890"))));
    QVERIFY(byBarcode.isSuccess());
    QVERIFY(Product::fromMap(byBarcode.body["inventory"]).has_value());

    // A typed "1/../x" stays one path segment: not found, nothing else reached.
    const ApiResponse odd = QCoro::waitFor(
        ApiV1Service().getRequest(QStringLiteral("/inventory/barcode/") +
                                  tavlo::encodePathSegment(QStringLiteral("1/../x"))));
    QCOMPARE(odd.status(), 404);
}

void TestE2eClient::inventoryScreens()
{
    signIn();
    Navigator &navigator = m_app->navigator();
    // Does the view's part: pushes the route, then gives the page object the same arguments and
    // opens it. The caller owns the editor.
    const auto editorFor = [&navigator](const CreateProductArgs &args) {
        navigator.pushNamed(Routes::createProduct, QVariant::fromValue(args));
        auto editor = std::make_unique<CreateProduct>();
        editor->setRouteArgument(QVariant::fromValue(args));
        editor->open();
        return editor;
    };
    // Gives each row as "name=price". Sorting makes the comparison independent of the order of the
    // rows; a space sorts before '=', so "#1 (copy)=120" comes before "#1=120".
    const auto listed = [](const SearchProductListScreen &list) {
        QStringList names;
        for (const auto &product : list.model().records())
            names.append(product->name.value_or(QString()) + QLatin1Char('=') +
                         QString::number(product->sellingPrice));
        names.sort();
        return names;
    };

    // Create, with GST included at 18 %.
    auto editor = editorFor({});
    editor->setName(QStringLiteral("Ginger Tea & Co #1"));
    editor->setSellingPrice(QStringLiteral("118"));
    editor->setQuantity(QStringLiteral("12"));
    editor->setGstEnabled(true);
    editor->setGstRate(QStringLiteral("18"));
    QVERIFY(QCoro::waitFor(editor->save()));

    navigator.pushNamed(Routes::searchProductList);
    SearchProductListScreen list;
    list.open();
    list.setSearchText(QStringLiteral("Ginger Tea & Co"));
    QTRY_COMPARE(listed(list), QStringList{"Ginger Tea & Co #1=118"});
    // Kept for the rest of the test: it opens the editor twice, finds the row to delete and proves
    // the product gone.
    const QString id = list.model().at(0)->_id.value_or(QString());
    // The price of 118 includes the tax: 118 / 1.18 = 100, so 18.00 of it is IGST.
    QCOMPARE(list.model().at(0)->saleIGST, QStringLiteral("18.00"));
    QCOMPARE(list.model().at(0)->quantity, 12.0);

    // Edit the price: the stock stays as the server has it.
    CreateProductArgs edit;
    edit.id = id;
    editor = editorFor(edit);
    // The editor loads the product after open() has returned. A price typed before that could be
    // overwritten by the load.
    QTRY_COMPARE(editor->name(), QStringLiteral("Ginger Tea & Co #1"));
    editor->setSellingPrice(QStringLiteral("120"));
    QVERIFY(QCoro::waitFor(editor->save()));

    // Copy it.
    CreateProductArgs copy = edit;
    // The copy is opened with the original's id; the flag makes the editor add "(copy)" to the
    // name and save a second product.
    copy.isCopy = true;
    editor = editorFor(copy);
    QTRY_COMPARE(editor->name(), QStringLiteral("Ginger Tea & Co #1 (copy)"));
    QVERIFY(QCoro::waitFor(editor->save()));

    list.setSearchText(QStringLiteral("Ginger"));
    QTRY_COMPARE(listed(list),
                 (QStringList{"Ginger Tea & Co #1 (copy)=120", "Ginger Tea & Co #1=120"}));

    // Delete the original from the list.
    int row = 0;
    // The loop has no end check of its own: the comparison above has just shown that the original
    // is among the rows.
    while (list.model().at(row)->_id != id)
        ++row;
    list._onDelete(row);
    QTRY_COMPARE(listed(list), QStringList{"Ginger Tea & Co #1 (copy)=120"});
    list.setSearchText(QStringLiteral("Ginger Tea"));
    QTRY_VERIFY(!list.model().loading());
    QCOMPARE(listed(list), QStringList{"Ginger Tea & Co #1 (copy)=120"});
    // Asks the server by id, because a row missing from the list does not by itself show that the
    // product was deleted.
    const ApiResponse gone = QCoro::waitFor(
        ApiV1Service().getRequest(QStringLiteral("/inventory/") + tavlo::encodePathSegment(id)));
    QCOMPARE(gone.status(), 404);
}

QTEST_GUILESS_MAIN(TestE2eClient)
#include "tst_e2e_client.moc"
