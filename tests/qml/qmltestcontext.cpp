/*
 * Lets QML tests drive and inspect the application. Calls that script answers or read back
 * requests go to a fake HTTP backend; the others act on the TestApp built over that backend or on
 * services found through locator(). The argument builders turn plain values and JSON text into
 * typed structs and wrap them in a QVariant. One context serves many tests, so state carries over
 * until reset() is called.
 */
#include "qmltestcontext.h"

#include "app/navigator.h"
#include "core/locator.h"
#include "models/partyargs.h"
#include "models/routeargs.h"
#include "net/httpclient.h"
#include "net/persistentcookiejar.h"
#include "platform/camerascanner.h"
#include "platform/preferences.h"

// m_backend is declared before m_app, so it exists when TestApp receives the reference and is
// destroyed after it. Reordering the members would break both.
QmlTestContext::QmlTestContext(QObject *parent)
    : QObject(parent), m_backend(std::make_unique<FakeBackend>()),
      m_app(std::make_unique<TestApp>(*m_backend))
{}

QmlTestContext::~QmlTestContext() = default;

QString QmlTestContext::origin() const
{
    return m_backend->origin().toString();
}

void QmlTestContext::reset()
{
    // The process-wide objects stay (the QML engine holds on to them); their state is emptied.
    m_backend->reset();
    m_app->client().cookieJar().deleteAll();
    m_app->navigator().pushNamedAndRemoveAll(QStringLiteral("/"));
    m_app->clearSnacks();
    m_app->urlLauncher().launched.clear();
    locator().get<Preferences>().clear();
    // Nothing answers there: screens asking the network time use the device clock at once.
    m_app->config().timeServer = QStringLiteral("127.0.0.1:9");
}

void QmlTestContext::onJson(const QString &method, const QString &path, int status,
                            const QString &body)
{
    // The body is parsed here and sent as the JSON's own serialisation, so spacing in the given
    // text is lost.
    m_backend->onJson(method.toStdString(), path.toStdString(), status,
                      FakeBackend::Json::parse(body.toStdString()));
}

void QmlTestContext::queueJson(const QString &method, const QString &path, int status,
                               const QString &body)
{
    m_backend->queueJson(method.toStdString(), path.toStdString(), status,
                         FakeBackend::Json::parse(body.toStdString()));
}

// Compares the path literally and without its query: a request to /items?page=2 counts under
// /items. Requests that got no scripted answer count too.
int QmlTestContext::requestCount(const QString &method, const QString &path) const
{
    return static_cast<int>(m_backend->requests(method.toStdString(), path.toStdString()).size());
}

QString QmlTestContext::lastBody(const QString &method, const QString &path) const
{
    const auto matching = m_backend->requests(method.toStdString(), path.toStdString());
    return matching.empty() ? QString() : QString::fromStdString(matching.back().body);
}

QStringList QmlTestContext::snackMessages() const
{
    QStringList messages;
    for (const Snack &snack : m_app->snacks())
        messages.append(snack.message);
    return messages;
}

QStringList QmlTestContext::routes() const
{
    return m_app->navigator().routeNames();
}

QStringList QmlTestContext::launchedUrls() const
{
    QStringList urls;
    for (const QUrl &url : m_app->urlLauncher().launched)
        urls.append(url.toString());
    return urls;
}

void QmlTestContext::startCameraScan()
{
    // The old result is cleared and announced before the scan starts, so a scanner that answers at
    // once cannot have its result overwritten.
    m_lastScan.clear();
    m_scanFinished = false;
    Q_EMIT scanChanged();
    runCameraScan(); // runs on; the context outlives every test
}

QCoro::Task<> QmlTestContext::runCameraScan()
{
    const QString code = co_await locator().get<CameraScanner>().scanBarcode();
    // Both values are set before the one signal that announces them. An empty code still sets
    // m_scanFinished, which tells a cancelled scan from a running one.
    m_lastScan = code;
    m_scanFinished = true;
    Q_EMIT scanChanged();
}

QVariant QmlTestContext::productListArgs(bool isSelecting, const QString &orderType) const
{
    ProductListPageArgs args;
    args.isSelecting = isSelecting;
    // "sale" becomes "OrderType.sale" before decoding; text that does not decode gives
    // OrderType::none.
    args.orderType =
        orderTypeFromText(QStringLiteral("OrderType.") + orderType).value_or(OrderType::none);
    return QVariant::fromValue(args);
}

namespace {

OrderItemList linesFrom(const QString &linesJson)
{
    OrderItemList lines;
    for (const auto &entry : FakeBackend::Json::parse(linesJson.toStdString())) {
        auto line = std::make_shared<OrderItemInput>();
        // Each line gets its own Product, so the quantity written to it below stays with that line
        // even when two entries name the same item.
        line->product = std::make_shared<Product>(*Product::fromMap(entry.at("item")));
        line->quantity = entry.at("quantity").get<double>();
        line->discountAmt = QString::fromStdString(entry.value("discount", std::string("0")));
        line->price = entry.value("price", 0.0);
        // Repeated on the product because popWithPicked() hands over products alone. An entry with
        // quantity 3 and no discount or price gives quantity 3, discountAmt "0", price 0 and
        // quantityToBeSold 3.
        line->product->quantityToBeSold = line->quantity;
        lines.append(line);
    }
    return lines;
}

} // namespace

QVariant QmlTestContext::billingPageArgs(const QString &linesJson, const QString &kotId,
                                         const QString &tableNo) const
{
    BillingPageArgs args;
    args.orderItems = linesFrom(linesJson);
    if (!kotId.isEmpty())
        args.kotId = kotId;
    if (!tableNo.isEmpty())
        args.tableNo = tableNo;
    return QVariant::fromValue(args);
}

QVariant QmlTestContext::estimateArgs(const QString &linesJson, bool isEdit) const
{
    EstimateBillingPageArgs args;
    args.estimateOrder = std::make_shared<Order>();
    args.estimateOrder->tableNo = QStringLiteral("-1");
    args.estimateOrder->orderItems = linesFrom(linesJson);
    args.isEdit = isEdit;
    return QVariant::fromValue(args);
}

void QmlTestContext::popWithPicked(const QString &pickedJson)
{
    // Keeps only the products of the parsed lines; discount and price are dropped, while the
    // quantity travels as quantityToBeSold.
    ProductList picked;
    for (const auto &line : linesFrom(pickedJson))
        picked.append(line->product);
    m_app->navigator().pop(QVariant::fromValue(picked));
}

void QmlTestContext::setFlagPreference(const QString &key, bool on)
{
    auto &preferences = locator().get<Preferences>();
    if (key == QLatin1String(Preferences::barcodeButtonKey.key))
        preferences.setBarcodeButton(on);
    else if (key == QLatin1String(Preferences::pendingOrdersKey.key))
        preferences.setPendingOrders(on);
    else if (key == QLatin1String(Preferences::shareButtonKey.key))
        preferences.setShareButton(on);
}

QVariant QmlTestContext::reportTableArgs(const QString &kind, const QString &ordersJson,
                                         int copies) const
{
    tableArg args;
    args.reportKind = QStringLiteral("ReportType.") + kind;
    // The kind decides which list is set. For expense and stock it is an empty one, and ordersJson
    // and copies are not used.
    if (kind == QLatin1String("expense")) {
        args.expenses = QList<Expense>();
    } else if (kind == QLatin1String("stock")) {
        args.products = ProductList();
    } else {
        // Parsed without exceptions: malformed text gives a value that is not an array, so the
        // loop is skipped and the order list is empty.
        const auto list = tavlo::Json::parse(ordersJson.toStdString(), nullptr, false);
        QList<std::shared_ptr<Order>> orders;
        // Each pass decodes its own Order objects: two valid entries with copies 3 give six
        // separate orders. Entries that do not decode are left out.
        for (int copy = 0; copy < copies && list.is_array(); ++copy) {
            for (const auto &entry : list) {
                if (auto order = Order::fromMap(entry))
                    orders.append(std::make_shared<Order>(std::move(*order)));
            }
        }
        args.orders = orders;
    }
    return QVariant::fromValue(args);
}

QVariant QmlTestContext::createProductArgs(const QString &id, bool isCopy) const
{
    CreateProductArgs args;
    if (!id.isEmpty())
        args.id = id;
    args.isCopy = isCopy;
    return QVariant::fromValue(args);
}

QString QmlTestContext::screenshotDir() const
{
    return qEnvironmentVariable("TAVLOPOS_SCREENSHOT_DIR");
}

QVariant QmlTestContext::screenArguments(const QString &partyId, const QString &name,
                                         const QString &phoneNumber, int kindIndex) const
{
    return QVariant::fromValue(ScreenArguments{partyId, name, phoneNumber, kindIndex});
}

QVariant QmlTestContext::checkoutArgs(const QString &orderType, const QString &orderJson,
                                      int editable) const
{
    CheckoutPageArgs args;
    args.orderType =
        orderTypeFromText(QStringLiteral("OrderType.") + orderType).value_or(OrderType::sale);
    QString error;
    const auto order = Order::fromMap(FakeBackend::Json::parse(orderJson.toStdString()), &error);
    // A failed decode still gives the page a default Order, but the test runner's message handler
    // counts this warning and the run fails at cleanup.
    if (!order)
        qWarning() << "checkoutArgs: the order does not decode:" << error;
    args.order = std::make_shared<Order>(order.value_or(Order()));
    // A negative value leaves args.editable as it starts; 1 gives true, other values false.
    if (editable >= 0)
        args.editable = editable == 1;
    return QVariant::fromValue(args);
}

void QmlTestContext::setPreference(const QString &key, const QVariant &value) const
{
    // The key decides how the QVariant is read: defaultBill as text, the share button as a bool,
    // where the string "false" counts as false.
    Preferences &preferences = locator().get<Preferences>();
    if (key == QLatin1String("defaultBill"))
        preferences.setDefaultBill(value.toString());
    else if (key == QLatin1String("share-button-preference"))
        preferences.setShareButton(value.toBool());
}

QVariant QmlTestContext::createPartyArguments(const QString &id, const QString &name,
                                              const QString &phoneNumber, const QString &address,
                                              const QString &type) const
{
    return QVariant::fromValue(CreatePartyArguments{id, name, phoneNumber, address, type});
}
