/*
 * Drives the product list's page object directly, without any QML, by calling the handlers that
 * its grid and cards would call. Each test scripts the inventory endpoint, opens the screen on a
 * pushed route, lets the event loop run through the QTRY macros until the answer is in, and then
 * reads the model's roles, the snack messages and the recorded requests. The pushed route matters
 * because the screen hands its picks back by popping itself, and the editor's result comes back to
 * it the same way. Replies can be scripted again in the middle of a test, which is how the
 * backend's data changes while the screen is open.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/pinvalidation.h"
#include "pages/searchproductlistscreen.h"
#include "productfixtures.h"
#include "testapp.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Json = FakeBackend::Json;
using Reply = FakeBackend::Reply;
using SnackKind = GlobalServices::SnackKind;

namespace {

/** One role of one row of a list model, by the role's QML name. */
QVariant roleValue(const QAbstractItemModel &model, int row, const QByteArray &name)
{
    // roleNames maps numbers to names, so the number is found by a reverse search. A name the
    // model does not have becomes role -1, which is none of its named roles, so names must be
    // spelled exactly as in QML.
    const auto roles = model.roleNames();
    return model.data(model.index(row, 0), roles.key(name, -1));
}

/** An order line of `quantity` of the product `id`, as an entry screen hands it over. */
std::shared_ptr<OrderItemInput> orderLine(const QString &id, double quantity)
{
    // The amount goes both on the line and on its product, and the id goes on the product, which
    // is where a listed product can be matched with it.
    auto line = std::make_shared<OrderItemInput>();
    line->quantity = quantity;
    line->product = std::make_shared<Product>();
    line->product->_id = id;
    line->product->quantityToBeSold = quantity;
    return line;
}

} // namespace

/**
 * The product list's page object against a scripted backend: paging, keyword
 * search (only the latest answer shown), the expiry filter, picking products
 * for an entry screen, and the card menu behind the PIN lock.
 */
class TestSearchProductListScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pagesOfTwenty();
    void failedPageIsAskedAgain();
    void searchReplacesTheList();
    void lateSearchAnswerIsDropped();
    void expiryFilter_data();
    void expiryFilter();
    void laterPageKeepsPicks();
    void refusalShowsAndKeepsThePick();
    void browsingPicksNothing();
    void continueReturnsThePicks();
    void editedProductIsShown();
    void newProductReloadsTheList();
    void deleteCard_data();
    void deleteCard();

private:
    /** The inventory: `total` products "p1".. in pages of 20. */
    void serveInventory(int total);
    [[nodiscard]] std::unique_ptr<SearchProductListScreen>
    openScreen(const ProductListPageArgs &args = {});
    [[nodiscard]] int rowOf(const SearchProductListScreen &screen, const QString &id) const;

    // Declared ahead of m_app so that the app, which refers to it, is destroyed first if cleanup
    // has not done so.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
};

void TestSearchProductListScreen::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_app = std::make_unique<TestApp>(*m_backend);
    ApiV1Service().initCookiesManager();
    // The PIN lock is off unless a test says otherwise. deleteCard scripts this path again for its
    // locked row, and the later reply replaces this one.
    m_backend->onJson("GET", "/api/v1/pinstatus", 200, {{"status", false}});
    m_backend->onJson("GET", "/api/v1/get-token", 200, {{"token", "renewed"}});
}

void TestSearchProductListScreen::cleanup()
{
    // Same order as the member destructors would follow: the app refers to the backend and has to
    // go before it.
    m_app.reset();
    m_backend.reset();
}

void TestSearchProductListScreen::serveInventory(int total)
{
    // The handler runs long after this function has returned, so total is captured by value.
    // Calling serveInventory again replaces the handler, which newProductReloadsTheList uses to
    // make the inventory grow.
    m_backend->onHandler("GET", "/api/v1/inventory/me", [total](const FakeBackend::Request &r) {
        const QString keyword = productfixtures::queryValue(r, QStringLiteral("keyword"));
        // A keyword search ignores both total and page: it yields the same two products, s1 and
        // s2, named after the keyword.
        if (!keyword.isEmpty()) {
            Json found = Json::array();
            found.push_back(productfixtures::item("s1", keyword.toStdString() + " 1kg"));
            found.push_back(productfixtures::item("s2", keyword.toStdString() + " 5kg"));
            return Reply::json(200, {{"inventories", found}});
        }
        const int page = productfixtures::queryValue(r, QStringLiteral("page")).toInt();
        // With a total of 30, page 2 starts at 21 and holds 30 - 21 + 1 = 10 products. Page 3
        // would start at 41 and give -10, which the clamp turns into an empty page.
        const int first = (page - 1) * 20 + 1;
        const int count = std::clamp(total - first + 1, 0, 20);
        return Reply::json(200, {{"inventories", productfixtures::page(first, count)}});
    });
}

std::unique_ptr<SearchProductListScreen>
TestSearchProductListScreen::openScreen(const ProductListPageArgs &args)
{
    // The route is pushed first so that the screen has an entry of its own to pop. The arguments
    // are handed over twice because the test builds the page object itself.
    m_app->navigator().pushNamed(Routes::searchProductList, QVariant::fromValue(args));
    auto screen = std::make_unique<SearchProductListScreen>();
    screen->setRouteArgument(QVariant::fromValue(args));
    // Starts the first load but does not wait for it; callers wait with a QTRY macro before they
    // touch the rows. The caller owns the screen, which is therefore gone before cleanup destroys
    // the app.
    screen->open();
    return screen;
}

// Gives the first row with this id, or -1 when it is not listed.
int TestSearchProductListScreen::rowOf(const SearchProductListScreen &screen,
                                       const QString &id) const
{
    const auto &model = screen.model();
    for (int row = 0; row < model.rowCount(); ++row)
        if (roleValue(model, row, "productId").toString() == id)
            return row;
    return -1;
}

void TestSearchProductListScreen::pagesOfTwenty()
{
    // Page 2 repeats the last product of page 1 (a product added meanwhile moved it).
    m_backend->onHandler("GET", "/api/v1/inventory/me", [](const FakeBackend::Request &r) {
        const int page = productfixtures::queryValue(r, QStringLiteral("page")).toInt();
        // The pages hold p1 to p20, p20 to p39 and p40 to p42. With the repeated p20 left out, the
        // row counts are 20, 39 and 42.
        Json items = page == 1   ? productfixtures::page(1, 20)
                     : page == 2 ? productfixtures::page(20, 20)
                                 : productfixtures::page(40, 3);
        return Reply::json(200, {{"inventories", items}});
    });
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 20);
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/me?page=1&limit=20");
    QCOMPARE(roleValue(screen->model(), 0, "name").toString(), QStringLiteral("Item 1"));
    QCOMPARE(roleValue(screen->model(), 0, "availableText").toString(), QStringLiteral("10.000"));
    QCOMPARE(roleValue(screen->model(), 0, "netPriceText").toString(), QStringLiteral("₹ 100.0"));

    screen->_scrollListener();
    // The flag must be up as soon as the handler returns, before the event loop runs, because it
    // is what holds back the second call.
    QVERIFY(screen->isLoading());
    screen->_scrollListener(); // a second end-of-grid while the page is on its way: nothing
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->model().rowCount(), 39); // "p20" is listed once
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/me?page=2&limit=20");

    // Page 2 added 19 rows but contained 20 products, and page 3 is still asked for. The end of
    // the list has to be judged by the length of the answer, not by the number of new rows.
    screen->_scrollListener();
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->model().rowCount(), 42);
    QCOMPARE(roleValue(screen->model(), 41, "productId").toString(), QStringLiteral("p42"));
    // A short page was the last: the end of the grid asks for nothing more.
    screen->_scrollListener();
    QVERIFY(!screen->isLoading());
    // One request for each page: neither the call during loading nor the one after the short page
    // sent another.
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/me").size(), 3u);
}

void TestSearchProductListScreen::failedPageIsAskedAgain()
{
    serveInventory(60);
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 20);
    // A queued reply is used up by one request and takes precedence over the handler, which
    // answers again from the next request on.
    m_backend->queueJson("GET", "/api/v1/inventory/me", 500, {{"message", "Database is busy"}});
    screen->_scrollListener();
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->model().rowCount(), 20);
    QCOMPARE(m_app->snackMessages(SnackKind::Error), QStringList{"Database is busy"});

    screen->_scrollListener();
    QTRY_COMPARE(screen->model().rowCount(), 40);
    // The failure must not advance the page counter, or the retry would ask for page 3 and p21 to
    // p40 would be missing.
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/me?page=2&limit=20");
}

void TestSearchProductListScreen::searchReplacesTheList()
{
    // One full page and one of 10, so there is something left to page through once the search is
    // cleared.
    serveInventory(30);
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 20);

    // "&" and "#" travel inside the keyword.
    screen->setSearchText(QStringLiteral("Dal & Rice #2"));
    QTRY_COMPARE(screen->model().rowCount(), 2);
    const auto request = m_backend->lastRequest();
    QCOMPARE(productfixtures::queryValue(request, QStringLiteral("keyword")),
             QStringLiteral("Dal & Rice #2"));
    // A search is sent without a page number, which fits its being treated as one complete answer
    // below.
    QVERIFY(request.query.find("page=") == std::string::npos);
    QCOMPARE(roleValue(screen->model(), 0, "name").toString(), QStringLiteral("Dal & Rice #2 1kg"));
    // A search result is complete: the end of the grid appends nothing.
    screen->_scrollListener();
    QVERIFY(!screen->isLoading());

    // Clearing the box shows the inventory from its first page again.
    screen->setSearchText(QString());
    QTRY_COMPARE(screen->model().rowCount(), 20);
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/me?page=1&limit=20");
    // Paging has to work again after a search: the second page brings 10 more rows, 20 + 10 = 30.
    screen->_scrollListener();
    QTRY_COMPARE(screen->model().rowCount(), 30);
}

void TestSearchProductListScreen::lateSearchAnswerIsDropped()
{
    using namespace std::chrono_literals;
    serveInventory(20);
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 20);

    // "sugarx" is typed, then the "x" is taken back; the answer for "sugarx"
    // (nothing found) arrives after the one for "sugar".
    m_backend->onHandler("GET", "/api/v1/inventory/me", [](const FakeBackend::Request &r) {
        if (productfixtures::queryValue(r, QStringLiteral("keyword")) == QLatin1String("sugarx"))
            return Reply::json(200, {{"inventories", Json::array()}}).after(300ms);
        return Reply::json(
            200, {{"inventories", Json::array({productfixtures::item("s1", "sugar 1kg")})}});
    });
    // A dropped answer leaves no trace in the screen, so the test counts finished replies at the
    // network manager instead. The spy must exist before the searches begin, or it could miss one.
    auto *nam = m_app->client().findChild<QNetworkAccessManager *>();
    QVERIFY(nam);
    QSignalSpy answered(nam, &QNetworkAccessManager::finished);
    screen->setSearchText(QStringLiteral("sugarx"));
    screen->setSearchText(QStringLiteral("sugar"));
    // Both answers have been handled once both replies have finished.
    QTRY_COMPARE(answered.size(), 2);
    // One request for the opening page and one for each text: both searches really went out, so
    // the late answer did have something to overwrite.
    QCOMPARE(m_backend->requests("GET", "/api/v1/inventory/me").size(), 3u);
    // Had the late, empty answer been applied, the list would have 0 rows.
    QCOMPARE(screen->model().rowCount(), 1);
    QCOMPARE(roleValue(screen->model(), 0, "name").toString(), QStringLiteral("sugar 1kg"));
}

void TestSearchProductListScreen::expiryFilter_data()
{
    QTest::addColumn<int>("expiring");
    QTest::addColumn<QStringList>("snacks");
    QTest::newRow("two expiring") << 2 << QStringList{};
    // The comparison is exact, so the blank at the start of the message counts. An empty result is
    // reported as an error message, although the request itself succeeded.
    QTest::newRow("none expiring")
        << 0 << QStringList{" No items expiring within the specified days."};
}

void TestSearchProductListScreen::expiryFilter()
{
    QFETCH(int, expiring);
    QFETCH(QStringList, snacks);
    serveInventory(20);
    // The user's id ends up in the expiry request's path. It contains a blank and a slash so that
    // missing encoding would show in the target.
    m_backend->onJson("GET", "/api/v1/me", 200,
                      {{"user", {{"_id", "shop 1/a"}, {"email", "chai@example.com"}}}});
    // This pattern also covers /inventory/me, yet the reply scripted for that exact path still
    // serves the list, both on opening and after the filter is cleared.
    m_backend->onJson("GET", "/api/v1/inventory/*", 200,
                      {{"expiringItems", productfixtures::page(100, expiring)}});
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 20);

    screen->getData(15);
    // The mode and the filter's text change at once, before the answer arrives.
    QCOMPARE(screen->searchMode(), QStringLiteral("expiry"));
    QCOMPARE(screen->filterText(), QStringLiteral("Expiring within 15 days"));
    // Waits for the flag and not for the row count, because a count of 0 would not tell an empty
    // answer from a list that is still loading.
    QTRY_VERIFY(!screen->model().loading());
    QCOMPARE(screen->model().rowCount(), expiring);
    // The shop's id is one path segment.
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/shop%201%2Fa/expiring/15");
    QCOMPARE(m_app->snackMessages(SnackKind::Error), snacks);

    // The filter can be cleared: the whole inventory again.
    screen->clearExpiryFilter();
    QCOMPARE(screen->filterText(), QString());
    QTRY_COMPARE(screen->model().rowCount(), 20);
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/me?page=1&limit=20");
}

void TestSearchProductListScreen::laterPageKeepsPicks()
{
    // The order already holds 2 of p3; every page lists p3 again.
    m_backend->onHandler("GET", "/api/v1/inventory/me", [](const FakeBackend::Request &r) {
        const int page = productfixtures::queryValue(r, QStringLiteral("page")).toInt();
        // Page 1 holds p1 to p20 and page 2 holds p40 to p59, each followed by p3 once more.
        // Without the repeats that makes 20 rows and then 40.
        Json items = productfixtures::page(page == 1 ? 1 : 20 * page, 20);
        items.push_back(productfixtures::item("p3", "Item 3"));
        return Reply::json(200, {{"inventories", items}});
    });
    ProductListPageArgs args;
    args.isSelecting = true;
    args.orderType = OrderType::sale;
    args.orderItems = {orderLine(QStringLiteral("p3"), 2)};
    auto screen = openScreen(args);
    QTRY_VERIFY(screen->model().rowCount() > 0);
    const int row = rowOf(*screen, QStringLiteral("p3"));
    // Every card starts unpicked, also one already in the order.
    QCOMPARE(roleValue(screen->model(), row, "picked").toDouble(), 0.0);

    screen->_onTapCard(row);
    // A typed quantity replaces the picked one: the tap made it 1 and typing 3 makes it 3, not 4.
    screen->_onQuantityTyped(row, 3);
    QCOMPARE(roleValue(screen->model(), row, "pickedText").toString(), QStringLiteral("3.0"));
    screen->_scrollListener();
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->model().rowCount(), 40);
    QCOMPARE(roleValue(screen->model(), row, "picked").toDouble(), 3.0);
    QCOMPARE(screen->selection().products().size(), 1);
    QCOMPARE(screen->selection().products().front()->quantityToBeSold.value_or(0), 3.0);
    // The picked entry is the listed object itself.
    QCOMPARE(screen->selection().products().front().get(), screen->model().at(row).get());
}

void TestSearchProductListScreen::refusalShowsAndKeepsThePick()
{
    // The last number is the stock: 5 of p1 and none of p2. With 3 of p1 already in the order, 2
    // more can be picked.
    m_backend->onJson("GET", "/api/v1/inventory/me", 200,
                      {{"inventories", Json::array({productfixtures::item("p1", "Tea", 5),
                                                    productfixtures::item("p2", "Salt", 0)})}});
    ProductListPageArgs args;
    args.isSelecting = true;
    args.orderType = OrderType::sale;
    args.orderItems = {orderLine(QStringLiteral("p1"), 3)};
    auto screen = openScreen(args);
    QTRY_COMPARE(screen->model().rowCount(), 2);

    screen->_onTapCard(1); // no stock
    QCOMPARE(m_app->snackMessages(SnackKind::Info), QStringList{"Item not available"});
    QCOMPARE(screen->pickedCount(), 0);

    screen->_onTapCard(0);
    QCOMPARE(roleValue(screen->model(), 0, "isPicked").toBool(), true);
    screen->_onQuantityTyped(0, 3); // 3 + 3 in the order > 5 in stock
    // A refused quantity leaves the pick at the 1 set by the tap; it is not cut down to what would
    // still fit. The extra parentheses stop the comma inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(m_app->snackMessages(SnackKind::Info),
             (QStringList{"Item not available", "Quantity not available"}));
    QCOMPARE(roleValue(screen->model(), 0, "picked").toDouble(), 1.0);
    // Reaching the stock exactly is allowed: 3 in the order and 2 picked make 5.
    screen->_onIncrease(0);
    QCOMPARE(roleValue(screen->model(), 0, "picked").toDouble(), 2.0);
    screen->_onIncrease(0); // 3 + 3 > 5
    QCOMPARE(m_app->snackMessages(SnackKind::Info).size(), 3);
    QCOMPARE(roleValue(screen->model(), 0, "picked").toDouble(), 2.0);

    // Typing 0 takes the product out; the badge goes.
    screen->_onQuantityTyped(0, 0);
    QCOMPARE(roleValue(screen->model(), 0, "isPicked").toBool(), false);
    QCOMPARE(screen->pickedCount(), 0);
}

void TestSearchProductListScreen::browsingPicksNothing()
{
    serveInventory(3);
    // Opened with default arguments, so isSelecting is not set. Taps and increases are then
    // ignored silently, without a pick and without a message.
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 3);
    screen->_onTapCard(0);
    screen->_onIncrease(0);
    QCOMPARE(screen->pickedCount(), 0);
    QVERIFY(m_app->snacks().isEmpty());
}

void TestSearchProductListScreen::continueReturnsThePicks()
{
    serveInventory(5);
    ProductListPageArgs args;
    args.isSelecting = true;
    // A purchase is not limited by stock, which is why the 5000 typed below is accepted, while the
    // sale in refusalShowsAndKeepsThePick is refused anything above it.
    args.orderType = OrderType::purchase;
    auto screen = openScreen(args);
    QTRY_COMPARE(screen->model().rowCount(), 5);
    QVariant result;
    // The picks leave the screen only as the value its route is popped with, so the test has to
    // listen before it continues.
    connect(&m_app->navigator(), &Navigator::entryRemoved, this,
            [&result](int, const QVariant &popped) { result = popped; });

    // With nothing picked the screen reports an error and stays open.
    screen->_onContinue();
    QCOMPARE(m_app->snackMessages(SnackKind::Error),
             QStringList{"Please select products before continuing"});
    QCOMPARE(m_app->navigator().currentRoute(), Routes::searchProductList);

    // Tapped from the bottom up, because the result must keep the order of the taps: p4 first,
    // then p2, although p2 comes first in the list.
    screen->_onTapCard(3);
    screen->_onTapCard(1);
    screen->_onQuantityTyped(1, 5000);
    screen->_onContinue();
    QCOMPARE(m_app->navigator().currentRoute(), QStringLiteral("/"));
    const auto picked = result.value<ProductList>();
    QCOMPARE(picked.size(), 2);
    QCOMPARE(picked.at(0)->_id.value_or(QString()), QStringLiteral("p4"));
    QCOMPARE(picked.at(0)->quantityToBeSold.value_or(0), 1.0);
    QCOMPARE(picked.at(1)->_id.value_or(QString()), QStringLiteral("p2"));
    QCOMPARE(picked.at(1)->quantityToBeSold.value_or(0), 5000.0);
}

void TestSearchProductListScreen::editedProductIsShown()
{
    serveInventory(3);
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 3);

    screen->_onEdit(1);
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::createProduct);
    // The top entry of the navigator holds the arguments the editor was opened with. Editing
    // passes the product's own id with isCopy unset; copying, further down, passes the source's id
    // with isCopy set.
    const auto args = m_app->navigator().entries().back().argument.value<CreateProductArgs>();
    QCOMPARE(args.id.value_or(QString()), QStringLiteral("p2"));
    QVERIFY(!args.isCopy);

    // The editor saved a new price: the card sells at it at once.
    auto saved = std::make_shared<Product>(*screen->model().at(1));
    saved->sellingPrice = 120;
    m_app->navigator().pop(QVariant::fromValue(saved));
    QTRY_COMPARE(roleValue(screen->model(), 1, "netPriceText").toString(),
                 QStringLiteral("₹ 120.0"));
    QCOMPARE(screen->model().rowCount(), 3);

    screen->_onCopy(2);
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::createProduct);
    const auto copyArgs = m_app->navigator().entries().back().argument.value<CreateProductArgs>();
    QCOMPARE(copyArgs.id.value_or(QString()), QStringLiteral("p3"));
    QVERIFY(copyArgs.isCopy);
    // Popping without a value stands for leaving the editor unsaved; the list has to stay as it
    // is.
    m_app->navigator().pop(); // left without saving
    QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::searchProductList);
    QCOMPARE(screen->model().rowCount(), 3);
}

void TestSearchProductListScreen::newProductReloadsTheList()
{
    serveInventory(3);
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 3);
    screen->_onAdd();
    QCOMPARE(m_app->navigator().currentRoute(), Routes::createProduct);
    QCOMPARE(m_app->navigator().entries().back().argument.value<CreateProductArgs>().mode(),
             CreateProductArgs::Mode::NewProduct);

    // Must come before the pop, since the returned product is what makes the screen reload, and
    // the reload has to find four products.
    serveInventory(4);
    // Carries nothing but an id. The new row comes from the backend's first page, as the request
    // checked below shows.
    auto created = std::make_shared<Product>();
    created->_id = QStringLiteral("p4");
    m_app->navigator().pop(QVariant::fromValue(created));
    QTRY_COMPARE(screen->model().rowCount(), 4);
    QCOMPARE(m_backend->lastRequest().target, "/api/v1/inventory/me?page=1&limit=20");
}

void TestSearchProductListScreen::deleteCard_data()
{
    QTest::addColumn<bool>("lockOn");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QStringList>("snacks");
    QTest::newRow("deleted") << false << 200 << 2 << QStringList{};
    // The final count of 3 equals the starting count, so deleteCard also watches the removal
    // itself to see the card go and come back.
    QTest::newRow("refused: the card comes back")
        << false << 403 << 3 << QStringList{"Product is used in a bill"};
    // The status is not used here: once the prompt is closed, no DELETE is sent.
    QTest::newRow("lock on, prompt closed: nothing happens") << true << 200 << 3 << QStringList{};
}

void TestSearchProductListScreen::deleteCard()
{
    QFETCH(bool, lockOn);
    QFETCH(int, status);
    QFETCH(int, rowsAfter);
    QFETCH(QStringList, snacks);
    serveInventory(3);
    m_backend->onJson("GET", "/api/v1/pinstatus", 200, {{"status", lockOn}});
    // The body has the same message for each status, but it may be shown only on refusal; the
    // "deleted" row expects no snack.
    m_backend->onJson("DELETE", "/api/v1/del/inventory/p2", status,
                      {{"message", "Product is used in a bill"}});
    bool prompted = false;
    connect(&m_app->navigator(), &Navigator::sheetRequested, this, [&](const QString &name) {
        if (name != QLatin1String(PinValidation::dialogName))
            return;
        prompted = true;
        // Closes the prompt as a user would who gives no PIN. The zero timer puts this off until
        // the event loop runs again, so the sheet is not closed from inside the signal that
        // announces it.
        QTimer::singleShot(0, this, [] { PinValidation().close(); });
    });
    auto screen = openScreen();
    QTRY_COMPARE(screen->model().rowCount(), 3);
    // Attached after the first load, so it counts only the removal caused by the delete. The row
    // count alone could not show a card that left and came back.
    QSignalSpy removed(&screen->model(), &QAbstractItemModel::rowsRemoved);

    screen->_onDelete(1);
    if (lockOn) {
        QTRY_VERIFY(prompted);
        // Closing the prompt must lead back to the list, with no row taken out in the meantime.
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::searchProductList);
        QCOMPARE(removed.size(), 0);
    } else {
        // The card goes at once, whatever the backend answers.
        QTRY_COMPARE(removed.size(), 1);
        // Waits until the request has reached the backend; before that, the row count could still
        // be the one from the immediate removal and say nothing about the answer.
        QTRY_COMPARE(m_backend->requests("DELETE", "/api/v1/del/inventory/p2").size(), 1u);
    }
    QTRY_COMPARE(screen->model().rowCount(), rowsAfter);
    QTRY_VERIFY(!screen->model().loading());
    QCOMPARE(m_backend->requests("DELETE", "/api/v1/del/inventory/p2").size(), lockOn ? 0u : 1u);
    QCOMPARE(m_app->snackMessages(SnackKind::Error), snacks);
}

// Defines main, so this source and another one with the same macro cannot be linked into a single
// program.
QTEST_MAIN(TestSearchProductListScreen)
#include "tst_searchproductlistscreen.moc"
