/*
 * Drives the product editor page through its public setters and save(), then checks both what the
 * editor shows and what reached the scripted backend. Each test opens an editor on a fresh
 * FakeBackend and TestApp, sets fields or lets a product load, and waits for the outcome. Results
 * are read from three places: the editor's own getters, the requests the backend recorded, and the
 * app's route and snack messages. Canned replies from init() cover the ordinary path; a test that
 * needs another reply registers it before the step that triggers the request.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "fakebackend.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/createproduct.h"
#include "productfixtures.h"
#include "scopedvalue.h"
#include "scriptedcamera.h"
#include "testapp.h"

#include <QSignalSpy>
#include <QTest>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using SnackKind = GlobalServices::SnackKind;

/** Compares JSON values by their text, which a failure prints. */
#define QCOMPARE_JSON(actual, expected)                                                            \
    QCOMPARE(QString::fromStdString(Json(actual).dump()),                                          \
             QString::fromStdString(Json(expected).dump()))

namespace {

/** An item as the backend keeps it, with GST at 18 % and two components. */
Json storedItem(const std::string &id)
{
    // The values set here are the ones the edit and copy tests look for. An edit keeps the
    // barcode, while a copy has to drop both barcode and image. GSTincluded makes the editor load
    // in mode 1. The component quantities are one integer and one fraction, so both number forms
    // pass through loading.
    Json item = productfixtures::gstItem(id, "Tea", 40);
    item["barCode"] = "8901234567890";
    item["image"] = "https://img.example.com/tea.png";
    item["GSTincluded"] = true;
    item["subProducts"] =
        Json::array({{{"name", "Milk"}, {"inventoryId", "m1"}, {"quantity", 2}},
                     {{"name", "Sugar"}, {"inventoryId", "s1"}, {"quantity", 0.5}}});
    return item;
}

} // namespace

/**
 * The product editor's page object against a scripted backend: the GST
 * computation as the fields change, the bodies sent on save, sub-product
 * rows, loading a product to edit or copy, and the checks that stop a save.
 */
class TestCreateProduct : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds these functions as private slots. It calls init() and cleanup() around every
    // test function and every data row, and takes the rows of a test from the slot of the same
    // name ending in _data.
    void init();
    void cleanup();

    void computesAsTyped();
    void switchingModesCarriesTheFigure();
    void bodySent_data();
    void bodySent();
    void subProductRows_data();
    void subProductRows();
    void suggestionsForARow();
    void checksStopTheSave_data();
    void checksStopTheSave();
    void editLoadsAndKeepsTheStock();
    void copyIsANewProduct();
    void failedLoadCloses();
    void refusedSaveKeepsTheForm();
    void missingPictureIsStillSaved();
    void scanFillsTheBarcode_data();
    void scanFillsTheBarcode();

private:
    [[nodiscard]] std::unique_ptr<CreateProduct> openEditor(const CreateProductArgs &args = {});
    [[nodiscard]] Json lastSaveBody(const std::string &method, const std::string &path) const;

    // Declared before m_app, which is built on a reference to it, so the default destruction order
    // also takes the app down first.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

// Builds the backend first because TestApp takes it by reference, then registers the default
// replies. Since this runs again for each data row, request counts and snack messages start from
// nothing and tests can compare exact totals.
void TestCreateProduct::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    // The backend answers with the stored product, its numbers as numbers.
    m_backend->onHandler("POST", "/api/v1/inventory/new", [](const FakeBackend::Request &r) {
        // The id is always n1, which later checks expect in the picture request and in the product
        // handed back. The name is read as a string, so a body without a text name makes the
        // handler throw.
        return Reply::json(
            201, {{"inventory", productfixtures::item("n1", r.json()["name"].get<std::string>())}});
    });
    // The wildcard takes any product id in the path, but the reply echoes the id from the body, so
    // the body must carry it as text.
    m_backend->onHandler("PUT", "/api/v1/update/inventory/*", [](const FakeBackend::Request &r) {
        const Json body = r.json();
        return Reply::json(200,
                           {{"inventory", productfixtures::item(body["id"].get<std::string>(),
                                                                body["name"].get<std::string>())}});
    });
    m_backend->onJson("POST", "/api/v1/inventory/image", 200, Json::object());
    // By default a product search finds nothing. Tests that look up components replace this reply.
    m_backend->onJson("GET", "/api/v1/inventory/me", 200, {{"inventories", Json::array()}});
}

void TestCreateProduct::cleanup()
{
    // The app goes first because it was built on the backend. Editors are locals of the test
    // functions, so they are already destroyed when this runs.
    m_app.reset();
    m_backend.reset();
}

// Pushes the editor's route and then creates the page object itself, so the caller owns the editor
// while the navigator holds an entry that closing can pop. The argument is set before open(), and
// a load started there finishes later, so tests that pass an id wait with QTRY_COMPARE.
std::unique_ptr<CreateProduct> TestCreateProduct::openEditor(const CreateProductArgs &args)
{
    m_app->navigator().pushNamed(Routes::createProduct, QVariant::fromValue(args));
    auto editor = std::make_unique<CreateProduct>();
    editor->setRouteArgument(QVariant::fromValue(args));
    editor->open();
    return editor;
}

// Returns the newest matching body, so after two saves in one test it is the second that is
// checked. With no matching request it gives a null JSON value instead of reading the back of an
// empty list.
Json TestCreateProduct::lastSaveBody(const std::string &method, const std::string &path) const
{
    const auto saves = m_backend->requests(method, path);
    return saves.empty() ? Json() : saves.back().json();
}

void TestCreateProduct::computesAsTyped()
{
    auto editor = openEditor();
    editor->setName(QStringLiteral("Soap"));
    // In the mode a new editor starts with, the typed prices include the tax: 118 / 1.18 = 100.00
    // with 18.00 IGST, and 59 / 1.18 = 50.00 with 9.00 tax, of which SGST is half, 4.50.
    editor->setGstEnabled(true);
    editor->setGstRate(QStringLiteral("18"));
    editor->setSellingPrice(QStringLiteral("118"));
    editor->setPurchasePrice(QStringLiteral("59"));
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("100.00"));
    QCOMPARE(editor->basePurchasePrice(), QStringLiteral("50.00"));
    QCOMPARE(editor->form().saleigst, QStringLiteral("18.00"));
    QCOMPARE(editor->form().purchasesgst, QStringLiteral("4.50"));

    // A rate that is not a number leaves what was computed.
    editor->setGstRate(QStringLiteral("18%"));
    // 236 is typed while the rate is unreadable, so the base stays at the 100.00 of the earlier
    // price. Restoring the rate alone must trigger the computation with the new price: 236 / 1.18
    // = 200.00.
    editor->setSellingPrice(QStringLiteral("236"));
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("100.00"));
    editor->setGstRate(QStringLiteral("18"));
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("200.00"));
}

void TestCreateProduct::switchingModesCarriesTheFigure()
{
    auto editor = openEditor();
    editor->setGstEnabled(true);
    editor->setGstRate(QStringLiteral("18"));
    editor->setSellingPrice(QStringLiteral("118"));
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("100.00"));

    // 118 typed as the inclusive price becomes the base price.
    editor->setGstMode(2);
    // The carried figure keeps its typed text, 118 and not 118.00, while computed figures have two
    // decimals. Tax is now added on top: 118 × 0.18 = 21.24, giving 139.24.
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("118"));
    QCOMPARE(editor->sellingPrice(), QStringLiteral("139.24"));
    QCOMPARE(editor->form().saleigst, QStringLiteral("21.24"));
    editor->setBaseSellingPrice(QStringLiteral("100"));
    QCOMPARE(editor->sellingPrice(), QStringLiteral("118.00"));

    // And back: the base figure becomes the inclusive price.
    editor->setGstMode(1);
    QCOMPARE(editor->sellingPrice(), QStringLiteral("100"));
    // 100 / 1.18 = 84.745…, rounded to 84.75, which leaves 15.25 of tax. Half of that is 7.625, so
    // the two parts are 7.63 and 7.62; rounding both the same way would no longer add up to 15.25.
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("84.75"));
    QCOMPARE(editor->form().salecgst, QStringLiteral("7.63"));
    QCOMPARE(editor->form().salesgst, QStringLiteral("7.62"));
}

void TestCreateProduct::bodySent_data()
{
    QTest::addColumn<bool>("gst");
    QTest::addColumn<QString>("mrp");
    QTest::addColumn<QString>("hsn");
    QTest::addColumn<QString>("expected"); // the keys that matter, as JSON

    // A blank HSN is sent as null but a blank MRP as an empty string, and spaces alone count as
    // blank in both. Prices travel as the text typed, not as numbers.
    QTest::newRow("GST off: no GST keys, blank MRP and HSN")
        << false << "  "
        << " "
        << R"({"name":"Soap","purchasePrice":"59","sellingPrice":"118","hsn":null,"mrp":"","available":true})";
    // The purchase side follows from 59 at 18 %: base 50.00, IGST 9.00, and 4.50 each for SGST and
    // CGST. The condition and GSTincluded keys are sent as booleans, the amounts as text.
    QTest::newRow("GST on, included")
        << true << "125"
        << "3401"
        << R"({"sellingPrice":"118","hsn":"3401","GSTRate":"18","saleSGST":"9.00","saleCGST":"9.00",
              "saleIGST":"18.00","purchaseSGST":"4.50","purchaseCGST":"4.50","purchaseIGST":"9.00",
              "condition":true,"baseSellingPrice":"100.00","basePurchasePrice":"50.00",
              "GSTincluded":true,"mrp":"125"})";
}

void TestCreateProduct::bodySent()
{
    QFETCH(bool, gst);
    QFETCH(QString, mrp);
    QFETCH(QString, hsn);
    QFETCH(QString, expected);
    auto editor = openEditor();
    editor->setName(QStringLiteral("Soap"));
    editor->setSellingPrice(QStringLiteral("118"));
    editor->setPurchasePrice(QStringLiteral("59"));
    editor->setMrp(mrp);
    editor->setHsn(hsn);
    // Switched on and off again: the product is still stored without GST.
    editor->setGstEnabled(true);
    editor->setGstRate(QStringLiteral("18"));
    editor->setGstEnabled(gst);
    QVERIFY(QCoro::waitFor(editor->save()));

    const Json body = lastSaveBody("POST", "/api/v1/inventory/new");
    const Json want = Json::parse(expected.toStdString());
    // The expected object is a subset: keys it does not name are not compared here. The key is
    // tested for presence before it is read, because body is const and indexing a const JSON
    // object needs an existing key.
    for (const auto &[key, value] : want.items())
        QVERIFY2(body.contains(key) && body[key] == value,
                 qPrintable(QString::fromStdString(key + " in " + body.dump())));
    // These keys have to be absent when GST is off, not merely empty, which the subset comparison
    // above would not notice.
    for (const char *key : {"GSTRate", "saleIGST", "condition", "GSTincluded"})
        QCOMPARE(body.contains(key), gst);
    QVERIFY(!body.contains("quantity")); // no stock typed
    QCOMPARE_JSON(body["subProducts"], Json::array());
    // The picture step follows with only the product's id.
    const auto images = m_backend->requests("POST", "/api/v1/inventory/image");
    // The id comes from the reply to the first request, so the picture request can be built only
    // after the product is stored. A single part means that no picture part is sent when none was
    // chosen.
    QCOMPARE(images.size(), 1u);
    QCOMPARE(images.front().parts.size(), 1u);
    QCOMPARE(images.front().parts.at("inventoryId").content, "n1");
}

void TestCreateProduct::subProductRows_data()
{
    QTest::addColumn<QStringList>("rows"); // "name=quantity"
    QTest::addColumn<QString>("sent");     // the subProducts sent as JSON, "" when nothing is sent
    QTest::addColumn<QStringList>("errors");

    // The search also returns "Sugar free", which must not be picked. The quantity is written 2.0
    // because QCOMPARE_JSON compares dumped text, where an integer 2 would differ from the
    // floating-point value sent.
    QTest::newRow("exact name only")
        << QStringList{"Sugar=2"} << R"([{"name":"Sugar","inventoryId":"s1","quantity":2.0}])"
        << QStringList{""};
    // The row text "=" splits into an empty name and an empty quantity. Such a row is skipped in
    // the body yet still has its own entry, without an error, in the list of row errors.
    QTest::newRow("an empty row adds nothing")
        << QStringList{"=", "Sugar=0.5"}
        << R"([{"name":"Sugar","inventoryId":"s1","quantity":0.5}])" << QStringList{"", ""};
    // One bad row stops the whole save, and the message belongs to that row; the good row before
    // it stays without an error.
    QTest::newRow("no product of that name") << QStringList{"Sugar=1", "Salt=1"} << ""
                                             << QStringList{"", "No product is named \"Salt\""};
    QTest::newRow("quantity not a number")
        << QStringList{"Sugar=two"} << "" << QStringList{"Quantity is not a number"};
    QTest::newRow("quantity above 99999")
        << QStringList{"Sugar=100000"} << "" << QStringList{"Maximum value is 99999"};
    QTest::newRow("comma in the quantity")
        << QStringList{"Sugar=1,5"} << "" << QStringList{"(,) character are not allowed"};
}

void TestCreateProduct::subProductRows()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, sent);
    QFETCH(QStringList, errors);
    // Answers by keyword, so "Salt" finds nothing while "Sugar" finds two products. Names typed
    // into rows without choosing a suggestion are resolved to ids through this search during
    // save().
    m_backend->onHandler("GET", "/api/v1/inventory/me", [](const FakeBackend::Request &r) {
        Json found = Json::array();
        if (productfixtures::queryValue(r, QStringLiteral("keyword")) == QLatin1String("Sugar")) {
            found.push_back(productfixtures::item("s1", "Sugar"));
            found.push_back(productfixtures::item("s2", "Sugar free"));
        }
        return Reply::json(200, {{"inventories", found}});
    });
    auto editor = openEditor();
    editor->setName(QStringLiteral("Tea"));
    editor->setSellingPrice(QStringLiteral("20"));
    for (int i = 0; i < rows.size(); ++i) {
        // Every row needs an equals sign, since the part after it is read without a check. Rows
        // are added one at a time, so i is the index of the row just appended.
        const QStringList parts = rows.at(i).split(QLatin1Char('='));
        editor->addSubProductRow();
        editor->subProductNameEdited(i, parts.at(0));
        editor->subProductQuantityEdited(i, parts.at(1));
    }
    const bool saved = QCoro::waitFor(editor->save());
    QCOMPARE(saved, !sent.isEmpty());
    QStringList shown;
    for (const auto &row : editor->subProducts()->rows())
        shown.append(row.error);
    QCOMPARE(shown, errors);
    const auto posts = m_backend->requests("POST", "/api/v1/inventory/new");
    // Besides proving that a refused save sends nothing, this guards posts.front() below: a failed
    // comparison leaves the function before the list is read.
    QCOMPARE(posts.size(), sent.isEmpty() ? 0u : 1u);
    if (!sent.isEmpty())
        QCOMPARE_JSON(posts.front().json()["subProducts"], Json::parse(sent.toStdString()));
    else
        QCOMPARE(m_app->snackMessages(SnackKind::Error), QStringList{"Check the sub-products"});
}

void TestCreateProduct::suggestionsForARow()
{
    // Cuts the typing pause to 10 ms while this test runs. It is declared before the editor, so it
    // is still in place when the editor is destroyed.
    const ScopedValue shortPause(Delays::typeAhead, std::chrono::milliseconds(10));
    m_backend->onJson("GET", "/api/v1/inventory/me", 200,
                      {{"inventories", Json::array({productfixtures::item("s1", "Sugar"),
                                                    productfixtures::item("s2", "Sugar free")})}});
    auto editor = openEditor();
    editor->addSubProductRow();
    editor->addSubProductRow();
    // A number gives no suggestions, and nothing is asked.
    editor->subProductNameEdited(1, QStringLiteral(" 12 "));
    editor->subProductNameEdited(1, QStringLiteral("Sug"));
    // The search starts after the typing pause and its reply arrives through the event loop, so
    // the result has to be waited for. Row 1 is edited rather than row 0 to show that the
    // suggestions remember their row.
    QTRY_COMPARE(editor->suggestions(), (QStringList{"Sugar", "Sugar free"}));
    QCOMPARE(editor->suggestionRow(), 1);
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/me").size(), 1u);
    QCOMPARE(productfixtures::queryValue(m_backend->lastRequest(), QStringLiteral("keyword")),
             QStringLiteral("Sug"));

    // The argument is a position in the suggestion list, not a row: 1 picks "Sugar free", which
    // goes into the row given by suggestionRow(). Choosing also clears the list and sets that row
    // back to -1.
    editor->chooseSuggestion(1);
    QCOMPARE(editor->subProducts()->rows().at(1).name, QStringLiteral("Sugar free"));
    QCOMPARE(editor->suggestions(), QStringList{});
    QCOMPARE(editor->suggestionRow(), -1);

    // The chosen product is the component; its name is not looked up again.
    editor->setSellingPrice(QStringLiteral("20"));
    // The quantity is set while the chosen row is still at index 1. Removing row 0 then shifts it
    // to index 0, and the product id must move along with it.
    editor->subProductQuantityEdited(1, QStringLiteral("1"));
    editor->removeSubProductRow(0);
    // Forgets the search made for the suggestions, so the count of zero after the save concerns
    // the save alone.
    m_backend->clearRequests();
    QVERIFY(QCoro::waitFor(editor->save()));
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/me").size(), 0u);
    QCOMPARE_JSON(lastSaveBody("POST", "/api/v1/inventory/new")["subProducts"],
                  Json::parse(R"([{"name":"Sugar free","inventoryId":"s2","quantity":1.0}])"));
}

void TestCreateProduct::checksStopTheSave_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // An empty message column means the save must succeed; any other text is the one error
    // expected. The field column holds a property name of the editor.
    QTest::newRow("selling price empty") << "sellingPrice"
                                         << ""
                                         << "Please enter selling price";
    QTest::newRow("selling price with a comma") << "sellingPrice"
                                                << "1,000"
                                                << "(,) characters are not allowed";
    // 1e400 lies beyond the range of a double, about 1.8e308, so it is reported as not a number.
    // The 20 digits of the next row do fit a double and are refused for their size instead.
    QTest::newRow("selling price 1e400") << "sellingPrice"
                                         << "1e400"
                                         << "Price is not a number";
    QTest::newRow("selling price of 20 digits") << "sellingPrice"
                                                << "12345678901234567890"
                                                << "Price is too large";
    QTest::newRow("selling price negative") << "sellingPrice"
                                            << "-5"
                                            << "Price can't be negative";
    // Number parsers commonly accept the word nan, so a successful conversion is not enough to let
    // a price through.
    QTest::newRow("purchase price nan") << "purchasePrice"
                                        << "nan"
                                        << "Purchase price is not a number";
    QTest::newRow("purchase price with a comma") << "purchasePrice"
                                                 << "5,0"
                                                 << "(,) characters are not allowed";
    QTest::newRow("quantity 100000") << "quantity"
                                     << "100000"
                                     << "Maximum value is 99999";
    QTest::newRow("quantity with a comma") << "quantity"
                                           << "1,000"
                                           << "(,) characters are not allowed";
    // The limit is inclusive: 99999 is saved, while 100000 above is refused.
    QTest::newRow("quantity 99999 is taken") << "quantity"
                                             << "99999"
                                             << "";
    QTest::newRow("MRP not a number") << "mrp"
                                      << "₹120"
                                      << "MRP is not a number";
    QTest::newRow("GST rate empty") << "gstRate"
                                    << ""
                                    << "Enter Rate";
    QTest::newRow("GST rate 180") << "gstRate"
                                  << "180"
                                  << "Enter a rate from 0 to 100";
}

void TestCreateProduct::checksStopTheSave()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    auto editor = openEditor();
    editor->setName(QStringLiteral("Soap"));
    editor->setSellingPrice(QStringLiteral("118"));
    // The rate is tested with GST switched on, the state in which a rate is required. Every other
    // row leaves GST off, so an empty rate does not add a second error there.
    if (field == QLatin1String("gstRate"))
        editor->setGstEnabled(true);
    // setProperty() returns false for a name the class does not declare as a property, so a
    // misspelt field in the data fails here rather than leaving the form unchanged.
    QVERIFY(editor->setProperty(field.toLatin1(), text));

    const bool saved = QCoro::waitFor(editor->save());
    QCOMPARE(saved, message.isEmpty());
    const QStringList shown{editor->sellingPriceError(), editor->purchasePriceError(),
                            editor->quantityError(),     editor->mrpError(),
                            editor->gstRateError(),      editor->baseSellingPriceError()};
    // Joining the errors of all these fields checks two things at once: the expected message
    // appears, and no other field reports anything.
    QCOMPARE(shown.join(QString()), message);
    QCOMPARE(m_backend->requests("POST", "/api/v1/inventory/new").size(),
             message.isEmpty() ? 1u : 0u);
}

void TestCreateProduct::editLoadsAndKeepsTheStock()
{
    m_backend->onJson("GET", "/api/v1/inventory/e1", 200, {{"inventory", storedItem("e1")}});
    CreateProductArgs args;
    args.id = QStringLiteral("e1");
    auto editor = openEditor(args);
    // The name changes once the reply has been applied, so the checks after this wait can compare
    // the loaded fields directly.
    QTRY_COMPARE(editor->name(), QStringLiteral("Tea"));
    QVERIFY(!editor->loading());
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/e1").size(), 1u);
    QVERIFY(editor->gstEnabled());
    QCOMPARE(editor->gstMode(), 1);
    QCOMPARE(editor->gstRate(), QStringLiteral("18"));
    // Loaded numbers turn into text with at least one decimal, so the stock of 40 reads 40.0 and
    // the component quantity 2 reads 2.0. Figures computed by the editor keep two decimals, as in
    // 100.00.
    QCOMPARE(editor->sellingPrice(), QStringLiteral("118.0"));
    QCOMPARE(editor->baseSellingPrice(), QStringLiteral("100.00"));
    QCOMPARE(editor->quantity(), QStringLiteral("40.0"));
    QCOMPARE(editor->barCode(), QStringLiteral("8901234567890"));
    QCOMPARE(editor->subProducts()->count(), 2);
    QCOMPARE(editor->subProducts()->rows().at(0).quantity, QStringLiteral("2.0"));

    // Saved with a new price: no stock in the body (sales meanwhile stay counted);
    // the components keep their ids without a search.
    editor->setSellingPrice(QStringLiteral("120"));
    QVERIFY(QCoro::waitFor(editor->save()));
    Json body = lastSaveBody("PUT", "/api/v1/update/inventory/e1");
    QVERIFY(!body.contains("quantity"));
    QCOMPARE_JSON(body["sellingPrice"], "120");
    QCOMPARE_JSON(body["id"], "e1");
    // Index 1 is the second stored component, so the order of the rows survives loading and
    // saving. Unlike prices, its quantity is sent as a number.
    QCOMPARE_JSON(body["subProducts"][1],
                  Json::parse(R"({"name":"Sugar","inventoryId":"s1","quantity":0.5})"));
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/me").size(), 0u);

    // A stock typed by the user is sent.
    auto again = openEditor(args);
    QTRY_COMPARE(again->name(), QStringLiteral("Tea"));
    // Typing is what makes the difference: the first editor showed 40.0 and left the stock out,
    // while this one sends 45 because the field was set.
    again->setQuantity(QStringLiteral("45"));
    QVERIFY(QCoro::waitFor(again->save()));
    QCOMPARE_JSON(lastSaveBody("PUT", "/api/v1/update/inventory/e1")["quantity"], "45");
}

void TestCreateProduct::copyIsANewProduct()
{
    m_backend->onJson("GET", "/api/v1/inventory/e1", 200, {{"inventory", storedItem("e1")}});
    CreateProductArgs args;
    args.id = QStringLiteral("e1");
    args.isCopy = true;
    auto editor = openEditor(args);
    // The suffix is part of the name that is saved, not just a label. Barcode and picture are
    // reset so that the new product does not share them with e1.
    QTRY_COMPARE(editor->name(), QStringLiteral("Tea (copy)"));
    QCOMPARE(editor->barCode(), QString());
    QCOMPARE(editor->imageUrl(), QStringLiteral("qrc:/assets/images/image_placeholder.png"));
    QVERIFY(QCoro::waitFor(editor->save()));
    const Json body = lastSaveBody("POST", "/api/v1/inventory/new");
    QCOMPARE_JSON(body["name"], "Tea (copy)");
    // The id is sent as null and the request is a POST, so the backend creates a product and e1
    // receives no PUT. The empty barcode, by contrast, is left out of the body altogether.
    QCOMPARE_JSON(body["id"], nullptr);
    QVERIFY(!body.contains("barCode"));
    QCOMPARE_JSON(body["quantity"], "40.0"); // a copy starts with the stock shown
    QCOMPARE(m_backend->requests("PUT", "/api/v1/update/inventory/e1").size(), 0u);
}

void TestCreateProduct::failedLoadCloses()
{
    m_backend->onJson("GET", "/api/v1/inventory/e1", 404, {{"message", "Product not found"}});
    CreateProductArgs args;
    args.id = QStringLiteral("e1");
    auto editor = openEditor(args);
    // The route pushed by openEditor() is popped again, which leaves the root. The editor object
    // itself belongs to the test, so its loading flag can still be read afterwards.
    QTRY_COMPARE(m_app->navigator().currentRoute(), QStringLiteral("/"));
    QCOMPARE(m_app->snackMessages(SnackKind::Error), QStringList{"Product not found"});
    QVERIFY(!editor->loading());
}

void TestCreateProduct::refusedSaveKeepsTheForm()
{
    m_backend->onJson("POST", "/api/v1/inventory/new", 400, {{"message", "Name is taken"}});
    auto editor = openEditor();
    editor->setName(QStringLiteral("Soap"));
    editor->setSellingPrice(QStringLiteral("118"));
    QVERIFY(!QCoro::waitFor(editor->save()));
    // The route must stay and the typed text must remain, so the user can correct the name and
    // save again. Without a stored product there is no id, hence no picture request.
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createProduct);
    QCOMPARE(m_app->snackMessages(SnackKind::Error), QStringList{"Name is taken"});
    QCOMPARE(editor->name(), QStringLiteral("Soap"));
    QCOMPARE(editor->sellingPrice(), QStringLiteral("118"));
    QCOMPARE(m_backend->requests("POST", "/api/v1/inventory/image").size(), 0u);
}

void TestCreateProduct::missingPictureIsStillSaved()
{
    // Replaces the good reply from init(), so the product is stored and only the second step
    // fails. save() still returns true, the page closes, and the message is of the Info kind
    // rather than an error.
    m_backend->onJson("POST", "/api/v1/inventory/image", 500, Json::object());
    QVariant result;
    // The value the closing page hands back is available through this signal, so the connection is
    // made before the editor is opened. It must hold the product the backend returned,
    // recognisable by n1.
    connect(&m_app->navigator(), &Navigator::entryRemoved, this,
            [&result](int, const QVariant &popped) { result = popped; });
    auto editor = openEditor();
    editor->setName(QStringLiteral("Soap"));
    editor->setSellingPrice(QStringLiteral("118"));
    QVERIFY(QCoro::waitFor(editor->save()));
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("/"));
    QCOMPARE(m_app->snackMessages(SnackKind::Info), QStringList{CreateProduct::pictureMissing});
    const auto saved = result.value<std::shared_ptr<Product>>();
    QVERIFY(saved);
    QCOMPARE(saved->_id.value_or(QString()), QStringLiteral("n1"));
}

// The moc output is included because the Q_OBJECT class is defined in a .cpp. Test functions may
// still be defined below this point: what makes them run is their slot declaration in the class.
QTEST_MAIN(TestCreateProduct)
#include "tst_createproduct.moc"

void TestCreateProduct::scanFillsTheBarcode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("cameraFails");
    QTest::addColumn<QString>("barCode");
    QTest::addColumn<int>("buzzes");
    QTest::addColumn<QStringList>("errors");

    // An empty code without a failure stands for a cancelled scan. Only a code actually read gives
    // a buzz, and only a failing camera gives an error message.
    QTest::newRow("a code read replaces the typed one")
        << "8901234567890" << false << "8901234567890" << 1 << QStringList{};
    QTest::newRow("cancelled: the typed code stays")
        << "" << false << "typed" << 0 << QStringList{};
    QTest::newRow("camera failed: said, the typed code stays")
        << "" << true << "typed" << 0 << QStringList{"Camera scan failed"};
}

void TestCreateProduct::scanFillsTheBarcode()
{
    QFETCH(QString, code);
    QFETCH(bool, cameraFails);
    QFETCH(QString, barCode);
    QFETCH(int, buzzes);
    QFETCH(QStringList, errors);

    auto camera = std::make_shared<ScriptedCameraScanner>();
    camera->code = code;
    camera->fails = cameraFails;
    locator().registerInstance<CameraScanner>(camera);
    auto haptics = std::make_shared<RecordingHaptics>();
    locator().registerInstance<Haptics>(haptics);

    const auto editor = openEditor();
    QVERIFY(editor->canScan());
    editor->setBarCode(QStringLiteral("typed"));
    editor->scanBarcode();

    // scanBarcode() is not awaited, so the test first waits until the camera was asked once and
    // then for the text it leaves in the field.
    QTRY_COMPARE(camera->calls, 1);
    QTRY_COMPARE(editor->barCode(), barCode);
    QCOMPARE(haptics->successes, buzzes);
    QTRY_COMPARE(m_app->snackMessages(SnackKind::Error), errors);

    // The scanned code is what the save sends.
    editor->setName(QStringLiteral("Tea"));
    editor->setSellingPrice(QStringLiteral("40"));
    // Uses the tap handler instead of save(), with no result to wait on, so the next line waits
    // for the request. Reading barCode with a null default makes a missing key fail the comparison
    // instead of throwing.
    editor->_onTapSave();
    QTRY_VERIFY(!m_backend->requests("POST", "/api/v1/inventory/new").empty());
    QCOMPARE_JSON(lastSaveBody("POST", "/api/v1/inventory/new").value("barCode", Json()),
                  Json(barCode.toStdString()));
}
