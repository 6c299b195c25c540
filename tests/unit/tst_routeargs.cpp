/*
 * Checks that the records passed between screens survive being packed in a QVariant and taken out
 * again. An argument is filled on the sender's side, wrapped with fromValue(), read back with
 * value() or orEmpty(), and the two ends are compared. The records are copied on the way, but the
 * orders, lines and products in them are held by shared pointers, so both ends go on working with
 * the same objects. Several tests also pin the defaults of a record that was not filled.
 */
#include "models/routeargs.h"

#include <QTest>
#include <QVariant>

class TestRouteArgs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void billingTable_data();
    void billingTable();
    void billingArgumentMayBeAbsent();
    void createProductMode_data();
    void createProductMode();
    void checkoutWritesIntoTheCallersOrder();
    void linesTravelShared();
    void estimateOrderTravelsShared();
    void selectionTravelsBack();
    void orderTypeTravels();
};

namespace {

// Makes a new product and a new line on each call and writes the quantity into both. Two lines
// therefore share nothing, which gives the pointer comparisons in the tests their meaning.
std::shared_ptr<OrderItemInput> newLine(const QString &productId, double quantity)
{
    auto product = std::make_shared<Product>();
    product->_id = productId;
    product->quantityToBeSold = quantity;
    auto line = std::make_shared<OrderItemInput>();
    line->product = product;
    line->quantity = quantity;
    return line;
}

} // namespace

void TestRouteArgs::billingTable_data()
{
    QTest::addColumn<QVariant>("tableNo"); // an invalid QVariant: unset
    QTest::addColumn<bool>("hasTable");
    QTest::newRow("unset") << QVariant() << false;
    // The text null counts as no table, just as an unset value does, while -1 counts as a table.
    QTest::newRow("the text null") << QVariant(QStringLiteral("null")) << false;
    QTest::newRow("table 4") << QVariant(QStringLiteral("4")) << true;
    QTest::newRow("table -1 is kept as given") << QVariant(QStringLiteral("-1")) << true;
}

void TestRouteArgs::billingTable()
{
    QFETCH(QVariant, tableNo);
    QFETCH(bool, hasTable);
    BillingPageArgs args;
    // An invalid QVariant leaves the field untouched, which keeps unset apart from an empty text.
    if (tableNo.isValid())
        args.tableNo = tableNo.toString();
    QCOMPARE(args.hasTable(), hasTable);
}

void TestRouteArgs::billingArgumentMayBeAbsent()
{
    // orEmpty() turns an invalid QVariant into a default record, so a screen opened without an
    // argument needs no special case.
    const BillingPageArgs absent = BillingPageArgs::orEmpty(QVariant());
    QVERIFY(absent.orderItems.isEmpty());
    QVERIFY(!absent.kotId);
    QVERIFY(!absent.tableNo);
    QVERIFY(!absent.hasTable());

    BillingPageArgs bill;
    bill.orderItems = {newLine(QStringLiteral("p1"), 2)};
    bill.kotId = QStringLiteral("2024-03-05 14:07:09.123");
    bill.tableNo = QStringLiteral("4");
    const BillingPageArgs received = BillingPageArgs::orEmpty(QVariant::fromValue(bill));
    QCOMPARE(received.kotId, bill.kotId);
    QCOMPARE(received.tableNo, bill.tableNo);
    QCOMPARE(received.orderItems, bill.orderItems); // the same line objects

    // Some other argument is not a billing record.
    QVERIFY(BillingPageArgs::orEmpty(QVariant(QStringLiteral("x"))).orderItems.isEmpty());
}

void TestRouteArgs::createProductMode_data()
{
    QTest::addColumn<QString>("id"); // "" for unset
    QTest::addColumn<bool>("isCopy");
    QTest::addColumn<int>("mode");
    // Without an id the mode is NewProduct whatever the flag says; the flag chooses between edit
    // and copy once there is an id.
    QTest::newRow("no id") << "" << false << int(CreateProductArgs::Mode::NewProduct);
    QTest::newRow("no id, copy flag ignored")
        << "" << true << int(CreateProductArgs::Mode::NewProduct);
    QTest::newRow("id: edit") << "p1" << false << int(CreateProductArgs::Mode::EditProduct);
    QTest::newRow("id and copy") << "p1" << true << int(CreateProductArgs::Mode::CopyProduct);
}

void TestRouteArgs::createProductMode()
{
    QFETCH(QString, id);
    QFETCH(bool, isCopy);
    QFETCH(int, mode);
    CreateProductArgs args;
    if (!id.isEmpty())
        args.id = id;
    args.isCopy = isCopy;
    const auto travelled = QVariant::fromValue(args).value<CreateProductArgs>();
    QCOMPARE(int(travelled.mode()), mode);
    // The flag itself must come through unchanged, even in the row where mode() ignores it.
    QCOMPARE(travelled.isCopy, isCopy);

    const CreateProductArgs empty;
    QVERIFY(!empty.isCopy);
    QCOMPARE(empty.mode(), CreateProductArgs::Mode::NewProduct);
}

void TestRouteArgs::checkoutWritesIntoTheCallersOrder()
{
    auto order = std::make_shared<Order>();
    order->kotId = QStringLiteral("");
    order->orderItems = {newLine(QStringLiteral("p1"), 1)};

    CheckoutPageArgs args;
    args.orderType = OrderType::sale;
    args.order = order;
    QVERIFY(!args.editable); // entry screens leave it unset
    const QVariant argument = QVariant::fromValue(args);

    // The checkout screen's side.
    const auto received = argument.value<CheckoutPageArgs>();
    QCOMPARE(received.orderType, OrderType::sale);
    // received is const, but that covers the pointer and not the Order behind it, so these writes
    // reach the caller's order.
    received.order->modeOfPayment = {tavlo::Json::parse(R"({"mode": "Cash", "amount": 10})")};
    received.order->reciverName = QStringLiteral("Ravi");
    // party has to hold a Party before its _id can be set.
    received.order->party = Party();
    received.order->party->_id = QStringLiteral("pa1");

    // The entry screen sees what the checkout wrote.
    QCOMPARE(order->modeOfPayment.size(), size_t(1));
    QCOMPARE(order->reciverName, QStringLiteral("Ravi"));
    QVERIFY(order->partyId() == tavlo::Json("pa1"));

    // The sales report's go-to action: a saved sale, not editable.
    CheckoutPageArgs saved;
    saved.order = order;
    // An explicit false is a state of its own beside true and unset, and it must not turn into
    // unset on the way.
    saved.editable = false;
    QCOMPARE(QVariant::fromValue(saved).value<CheckoutPageArgs>().editable, false);
}

void TestRouteArgs::linesTravelShared()
{
    OrderItemList lines = {newLine(QStringLiteral("p1"), 2), newLine(QStringLiteral("p2"), 1)};
    ProductListPageArgs args;
    args.isSelecting = true;
    args.orderType = OrderType::purchase;
    args.orderItems = lines;
    const auto received = QVariant::fromValue(args).value<ProductListPageArgs>();
    QVERIFY(received.isSelecting);
    QCOMPARE(received.orderType, OrderType::purchase);
    QCOMPARE(received.orderItems.size(), 2);
    // The list is copied but its elements are pointers; equal addresses show that no line was
    // cloned.
    QCOMPARE(received.orderItems[0].get(), lines[0].get());

    // A change to a shared line shows on both sides.
    received.orderItems[1]->quantity = 5;
    QCOMPARE(lines[1]->quantity, 5.0);

    // A record left at its defaults means plain browsing: no selecting, no order type and no
    // lines.
    const ProductListPageArgs browsing;
    QVERIFY(!browsing.isSelecting);
    QCOMPARE(browsing.orderType, OrderType::none);
    QVERIFY(browsing.orderItems.isEmpty());
}

void TestRouteArgs::estimateOrderTravelsShared()
{
    auto estimate = std::make_shared<Order>();
    estimate->tableNo = QStringLiteral("-1");
    EstimateBillingPageArgs args;
    args.estimateOrder = estimate;
    const auto received = QVariant::fromValue(args).value<EstimateBillingPageArgs>();
    QVERIFY(!received.isEdit);
    QCOMPARE(received.estimateOrder.get(), estimate.get());
    // The list is a member of the shared Order, so a line added at this end, and not just a
    // changed one, appears in the caller's order.
    received.estimateOrder->orderItems.append(newLine(QStringLiteral("p1"), 1));
    QCOMPARE(estimate->orderItems.size(), 1);

    // An order pointer travels alone too (the pending-bill store holds these).
    const auto pointer = QVariant::fromValue(estimate).value<std::shared_ptr<Order>>();
    QCOMPARE(pointer.get(), estimate.get());
}

// Here the list travels bare, with no record around it, and the product that arrives is still the
// same object.
void TestRouteArgs::selectionTravelsBack()
{
    auto tea = std::make_shared<Product>();
    tea->_id = QStringLiteral("p1");
    tea->quantityToBeSold = 3;
    const ProductList picked = {tea};
    const auto received = QVariant::fromValue(picked).value<ProductList>();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].get(), tea.get());
}

void TestRouteArgs::orderTypeTravels()
{
    const QVariant argument = QVariant::fromValue(OrderType::saleReturn);
    // Checked first because value() gives a default value, without any error, when the stored type
    // does not fit.
    QVERIFY(argument.canConvert<OrderType>());
    QCOMPARE(argument.value<OrderType>(), OrderType::saleReturn);
}

// Nothing here needs a window, so the main function that sets up just a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestRouteArgs)
#include "tst_routeargs.moc"
