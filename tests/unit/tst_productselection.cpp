/*
 * Drives a ProductSelection through scripted card gestures and checks what it holds afterwards and
 * which notice it returns. Each row of the gesture table fixes an order type, the stock, the
 * quantity already in the caller's order and a list of steps. The runner replays the steps on one
 * product and compares the final pick and the notice of the last step. The remaining tests cover a
 * selection that does not pick, the identity and order of the picked objects, and how adopt()
 * merges a later copy of a product with an existing pick.
 */
#include "state/productselection.h"

#include <QTest>

using Notice = ProductSelection::Notice;

/**
 * The selection rules of the product list: stock against the caller's order,
 * purchase limits, and the gestures of a card (tap, "+", "−", a typed quantity).
 */
class TestProductSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gestures_data();
    void gestures();
    void browsingPicksNothing();
    void pickedEntriesAreTheListedObjects();
    void laterPageKeepsPicks();
};

namespace {

// The id doubles as the name. quantityToBeSold is left untouched here, so a value found there
// later was put there by the selection or by line().
std::shared_ptr<Product> product(const QString &id, double stock)
{
    auto p = std::make_shared<Product>();
    p->_id = id;
    p->name = id;
    p->quantity = stock;
    return p;
}

/** An order line of `quantity` of the product `id`. */
std::shared_ptr<OrderItemInput> line(const QString &id, double quantity)
{
    auto l = std::make_shared<OrderItemInput>();
    l->quantity = quantity;
    // The order's own product gets stock 0, unlike the card's. A limit read from this object
    // instead of the tapped one would break rows such as "typed 2 with 5 in stock".
    l->product = product(id, 0);
    l->product->quantityToBeSold = quantity;
    return l;
}

} // namespace

void TestProductSelection::gestures_data()
{
    // QTest checks the type of each value against its column, so the rows write 5.0 and not 5 for
    // a double.
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("inOrder");    // the caller's order already holds this many
    QTest::addColumn<QStringList>("steps"); // tap, +, -, or "=x" for a typed quantity
    // Counts only what the selection holds; the quantity already in the order is not part of it.
    QTest::addColumn<double>("picked");
    QTest::addColumn<QString>("lastNotice"); // "" when the last step showed nothing

    const auto sale = OrderType::sale;
    const auto purchase = OrderType::purchase;
    const auto estimate = OrderType::estimate;
    const auto saleReturn = OrderType::saleReturn;

    QTest::newRow("tap picks one") << sale << 5.0 << 0.0 << QStringList{"tap"} << 1.0 << "";
    QTest::newRow("second tap drops it")
        << sale << 5.0 << 0.0 << QStringList{"tap", "tap"} << 0.0 << "";
    QTest::newRow("tap above 1 does nothing")
        << sale << 5.0 << 0.0 << QStringList{"tap", "+", "tap"} << 2.0 << "";
    QTest::newRow("sale: stock 0 cannot be picked")
        << sale << 0.0 << 0.0 << QStringList{"tap"} << 0.0 << "Item not available";
    // A tap asks for one whole unit, and 0.5 does not cover it.
    QTest::newRow("sale: stock 0.5 cannot be picked")
        << sale << 0.5 << 0.0 << QStringList{"tap"} << 0.0 << "Item not available";
    QTest::newRow("sale: all of the stock already in the order")
        << sale << 3.0 << 3.0 << QStringList{"tap"} << 0.0 << "Item not available";
    QTest::newRow("estimate: stock 0 is picked")
        << estimate << 0.0 << 0.0 << QStringList{"tap"} << 1.0 << "";
    QTest::newRow("sales return: stock 0 is picked")
        << saleReturn << 0.0 << 0.0 << QStringList{"tap"} << 1.0 << "";
    // 5 in stock less 3 in the order leaves 2: the tap takes one, the first "+" the second, and
    // the last "+" is refused with the pick still at 2.
    QTest::newRow("sale: + up to the stock left")
        << sale << 5.0 << 3.0 << QStringList{"tap", "+", "+"} << 2.0 << "Item not available";
    // An estimate may start from stock 0, as the row above shows, yet "+" still stops at the
    // stock, here 2.
    QTest::newRow("estimate: + up to the stock")
        << estimate << 2.0 << 0.0 << QStringList{"tap", "+", "+"} << 2.0 << "Item not available";
    QTest::newRow("sales return: + has no stock test")
        << saleReturn << 0.0 << 0.0 << QStringList{"tap", "+", "+"} << 3.0 << "";
    // 999 is accepted when typed, and only the "+" that would make it 1000 is refused. The next
    // row shows that typing goes past this limit.
    QTest::newRow("purchase: + stops at 999")
        << purchase << 0.0 << 0.0 << QStringList{"tap", "=999", "+"} << 999.0
        << "Total quantity can't exceed 999";
    QTest::newRow("purchase: 5000 typed is taken")
        << purchase << 10.0 << 0.0 << QStringList{"tap", "=5000"} << 5000.0 << "";
    // The order counts towards the limit: 50000 + 50000 = 100000 is above 99999, so the pick stays
    // at the 1 from the tap.
    QTest::newRow("purchase: typed total above 99999 refused")
        << purchase << 10.0 << 50000.0 << QStringList{"tap", "=50000"} << 1.0
        << "Total quantity can't exceed 99999";
    // For a purchase the stock on hand counts too: 99999 + 1 would pass the limit, so even the
    // first unit is refused.
    QTest::newRow("purchase: stock of 99999 cannot be picked")
        << purchase << 99999.0 << 0.0 << QStringList{"tap"} << 0.0
        << "Total quantity can't exceed 99999";
    // 3 in the order plus 3 typed is 6, more than the 5 in stock, so the 1 from the tap stays.
    // Typing 2 makes exactly 5 and passes in the next row.
    QTest::newRow("sale: typed 3 with 5 in stock and 3 in the order")
        << sale << 5.0 << 3.0 << QStringList{"tap", "=3"} << 1.0 << "Quantity not available";
    QTest::newRow("sale: typed 2 with 5 in stock and 3 in the order")
        << sale << 5.0 << 3.0 << QStringList{"tap", "=2"} << 2.0 << "";
    QTest::newRow("typed 0 drops the product")
        << sale << 5.0 << 0.0 << QStringList{"tap", "=0"} << 0.0 << "";
    QTest::newRow("typed decimal")
        << sale << 5.0 << 0.0 << QStringList{"tap", "=2.5", "-"} << 1.5 << "";
    QTest::newRow("- at 1 drops it") << sale << 5.0 << 0.0 << QStringList{"tap", "-"} << 0.0 << "";
    // 0.5 less 1 would be negative; the product leaves the selection instead of keeping a quantity
    // below zero.
    QTest::newRow("- at 0.5 drops it")
        << sale << 5.0 << 0.0 << QStringList{"tap", "=0.5", "-"} << 0.0 << "";
    QTest::newRow("typing does not pick") << sale << 5.0 << 0.0 << QStringList{"=2"} << 0.0 << "";
    QTest::newRow("+ does not pick") << estimate << 5.0 << 0.0 << QStringList{"+"} << 0.0 << "";
}

void TestProductSelection::gestures()
{
    QFETCH(OrderType, type);
    QFETCH(double, stock);
    QFETCH(double, inOrder);
    QFETCH(QStringList, steps);
    QFETCH(double, picked);
    QFETCH(QString, lastNotice);

    OrderItemList order;
    // A row with 0 starts from an empty order, not from a line of quantity 0.
    if (inOrder > 0)
        order.append(line(QStringLiteral("p1"), inOrder));
    ProductSelection selection(true, type, order);
    // Shares only the id with the product in the order line, so the order's quantity has to be
    // found by id and not by pointer.
    const auto p = product(QStringLiteral("p1"), stock);

    std::optional<Notice> notice;
    // Steps other than the three named ones are read as typed quantities: "=2.5" loses its first
    // character and becomes 2.5. Text that is no number would turn into 0 and act like a typed 0.
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("tap"))
            notice = selection.tap(p);
        else if (step == QLatin1String("+"))
            notice = selection.increase(p);
        else if (step == QLatin1String("-")) {
            selection.decrease(p);
            // Without the reset, a refusal from an earlier step would pass for the notice of this
            // one.
            notice.reset();
        } else
            notice = selection.setQuantity(p, step.mid(1).toDouble());
    }
    QCOMPARE(selection.picked(QStringLiteral("p1")), picked);
    QCOMPARE(notice ? notice->text : QString(), lastNotice);
    // One product is in play, so a pick of 0 must mean an empty selection, not an entry left
    // behind with quantity 0.
    QCOMPARE(selection.isEmpty(), picked == 0);
    // An unset quantity becomes -1, which matches no expected pick and fails the comparison.
    if (picked > 0)
        QCOMPARE(p->quantityToBeSold.value_or(-1), picked);
    // The caller's order is read, never changed.
    if (inOrder > 0)
        QCOMPARE(order.front()->quantity, inOrder);
}

void TestProductSelection::browsingPicksNothing()
{
    ProductSelection selection(false, OrderType::none, {});
    const auto p = product(QStringLiteral("p1"), 5);
    // Both gestures are ignored without a notice, although 5 are in stock.
    QVERIFY(!selection.tap(p));
    QVERIFY(!selection.increase(p));
    QVERIFY(selection.isEmpty());
}

void TestProductSelection::pickedEntriesAreTheListedObjects()
{
    ProductSelection selection(true, OrderType::sale, {});
    const auto a = product(QStringLiteral("a"), 5);
    const auto b = product(QStringLiteral("b"), 5);
    selection.tap(b);
    selection.tap(a);
    selection.increase(a);
    QCOMPARE(selection.products().size(), 2);
    // Entries keep the order of the taps, b before a, and are the same objects the caller passed
    // in, hence the pointer comparison.
    QCOMPARE(selection.products().at(0).get(), b.get());
    QCOMPARE(selection.products().at(1).get(), a.get());
    QCOMPARE(a->quantityToBeSold, 2.0);

    // A fresh copy of a picked product (a search answer, a product edited meanwhile)
    // updates the picked object and is replaced by it; the pick stays.
    auto fresh = product(QStringLiteral("a"), 7);
    fresh->sellingPrice = 120;
    const auto adopted = selection.adopt(fresh);
    // The caller has to go on with the returned object: it is a, not the fresh copy, so changes to
    // the card and to the pick meet in one place.
    QCOMPARE(adopted.get(), a.get());
    QCOMPARE(a->sellingPrice, 120.0);
    QCOMPARE(a->quantity, 7.0);
    // The fresh copy brings no quantity of its own, and adopting it must not wipe the 2 set by the
    // tap and the "+".
    QCOMPARE(a->quantityToBeSold, 2.0);
}

void TestProductSelection::laterPageKeepsPicks()
{
    // The order has A x 2; A is picked here and set to 3; a later answer lists A
    // again: the pick stays 3. B, in the order but not picked, takes the order's quantity.
    ProductSelection selection(true, OrderType::estimate,
                               {line(QStringLiteral("A"), 2), line(QStringLiteral("B"), 4)});
    const auto a = product(QStringLiteral("A"), 10);
    selection.tap(a);
    // No notice means the typed quantity was accepted.
    QVERIFY(!selection.setQuantity(a, 3));
    const auto again = selection.adopt(product(QStringLiteral("A"), 10));
    QCOMPARE(again->quantityToBeSold, 3.0);
    QCOMPARE(selection.picked(QStringLiteral("A")), 3.0);

    const auto b = selection.adopt(product(QStringLiteral("B"), 10));
    // The card shows the order's 4 while the pick stays 0: adopting a listed product fills in its
    // quantity but does not select it.
    QCOMPARE(b->quantityToBeSold, 4.0);
    QCOMPARE(selection.picked(QStringLiteral("B")), 0.0);
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProductSelection)
#include "tst_productselection.moc"
