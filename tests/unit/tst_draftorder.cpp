/*
 * Exercises the draft bill, a list model with a header, and the Billing store that holds a draft
 * for each order kind. Each test makes its own Fixture or Billing, changes a draft through its
 * methods, and checks rows, header and counted signals, because the views follow the draft through
 * those signals. A bill comes in through load and goes out through toOrder; both copy, so the
 * stored bill, the draft and the snapshot can change apart. The Fixture keeps a model tester
 * attached, so broken row signals can fail a test that does not look at them itself.
 */
#include "jsonfixtures.h"
#include "state/billing.h"
#include "state/draftorder.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The views load the C++ types of the core QML module.
Q_IMPORT_QML_PLUGIN(TavloPOS_CorePlugin)
using tavlo::Json;
using namespace jsonfixtures;

/** The bill being made: lines, merging, conversions, roles and totals, the shared store. */
class TestDraftOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addMergesByProductId();
    void mergedQuantityIsRounded();
    void productWithoutIdGetsItsOwnLine();
    void addKeepsItsOwnCopyOfTheProduct();
    void lineChangesAreSignalled();
    void badRowsChangeNothing();
    void loadCopiesThroughTheCopyForm();
    void loadFailureKeepsTheDraft();
    void snapshotIsIndependent();
    void snapshotRoundTripsTheCopyForm();
    void clearGivesAFreshHeader_data();
    void clearGivesAFreshHeader();
    void lineRoles_data();
    void lineRoles();
    void totals_data();
    void totals();
    void qmlSeesTheLines();
    void billingHoldsOneDraftPerKind();
    void removeAllClearsTheDrafts();
};

namespace {

// The extra JSON is laid over the base object, so a key given there replaces the default. An empty
// id leaves _id out altogether, and JSON that cannot be decoded gives a default Product.
Product product(const QString &id, const QString &extra = QStringLiteral("{}"))
{
    Json json =
        parse(QStringLiteral(R"({"name": "Item", "sellingPrice": 10, "purchasePrice": 8,)"
                             R"( "quantity": 50, "createdAt": "2024-01-15T11:45:00.000Z"})"));
    if (!id.isEmpty())
        json["_id"] = id.toStdString();
    json.update(parse(extra));
    auto decoded = Product::fromMap(json);
    return decoded.value_or(Product());
}

/** A product with GST as the discount dialog leaves it (18 %, taxable 90 per unit). */
const char *const kDiscountedChai =
    R"({"name": "Chai", "GSTRate": "18", "baseSellingPrice": "90", "saleIGST": "16.20",)"
    R"( "saleCGST": "8.10", "saleSGST": "8.10", "sellingPrice": 106.2})";

/** A draft checked by the model tester for the whole test. */
struct Fixture
{
    explicit Fixture(OrderType type = OrderType::sale)
        : draft(type), tester(&draft, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {}
    // Declared before the tester because members are built in this order and destroyed in reverse:
    // the tester takes the draft's address and must not outlive it.
    DraftOrder draft;
    QAbstractItemModelTester tester;
};

QVariant role(const DraftOrder &draft, int row, DraftOrder::Role role)
{
    return draft.data(draft.index(row), role);
}

/** A stored open bill: two lines (a GST product and a plain one), kotId, table and receiver. */
Order storedBill()
{
    // Each call builds new lines and products, so a test can change its bill without affecting
    // another test.
    Order order;
    order.kotId = QStringLiteral("2024-03-05 14:07:09.123");
    order.tableNo = QStringLiteral("4");
    order._id = QStringLiteral("o1");
    order.reciverName = QStringLiteral("Ravi");
    order.modeOfPayment.push_back(parse(QStringLiteral(R"({"mode": "Cash", "amount": 100})")));
    auto chai = std::make_shared<OrderItemInput>();
    chai->product = std::make_shared<Product>(product("p1", QString::fromLatin1(kDiscountedChai)));
    chai->quantity = 2;
    chai->discountAmt = QStringLiteral("20.00");
    // On both lines quantityToBeSold equals the quantity, which is also what load leaves in the
    // draft. The round trip test needs this to get equal maps.
    chai->product->quantityToBeSold = 2;
    auto biscuit = std::make_shared<OrderItemInput>();
    biscuit->product = std::make_shared<Product>(product("p2"));
    biscuit->quantity = 1.5;
    biscuit->product->quantityToBeSold = 1.5;
    order.orderItems = {chai, biscuit};
    return order;
}

} // namespace

void TestDraftOrder::addMergesByProductId()
{
    Fixture f;
    QSignalSpy inserted(&f.draft, &QAbstractItemModel::rowsInserted);
    QSignalSpy dataChanged(&f.draft, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&f.draft, &DraftOrder::changed);
    QSignalSpy countChanged(&f.draft, &DraftOrder::countChanged);

    // The return value is the row where the product ended up: 0 and 1 for the new lines, and 0
    // again for the merge.
    QCOMPARE(f.draft.addProduct(product("a"), 2), 0);
    QCOMPARE(f.draft.addProduct(product("b"), 1), 1);
    // The discount belongs to the whole line, so a merge has to scale it: 5.00 on 2 units is 2.50
    // each, which makes 10.00 on 4.
    f.draft.setDiscount(0, QStringLiteral("5.00"));
    QCOMPARE(f.draft.addProduct(product("a"), 2), 0);

    QCOMPARE(f.draft.count(), 2);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(countChanged.size(), 2);
    QCOMPARE(dataChanged.size(), 2); // the discount, then the merge
    QCOMPARE(dataChanged.last().at(0).value<QModelIndex>().row(), 0);
    // Each of the four calls signals once: two inserts, the discount and the merge.
    QCOMPARE(changed.size(), 4);
    QCOMPARE(role(f.draft, 0, DraftOrder::ProductIdRole).toString(), QStringLiteral("a"));
    QCOMPARE(role(f.draft, 1, DraftOrder::ProductIdRole).toString(), QStringLiteral("b"));
    QCOMPARE(f.draft.line(0).quantity, 4.0);
    QCOMPARE(f.draft.line(0).product->quantityToBeSold, 4.0);
    QCOMPARE(f.draft.line(0).discountAmt, QStringLiteral("10.00")); // the same discount per unit
    QCOMPARE(f.draft.line(1).discountAmt, QStringLiteral("0"));
    // Adding leaves the line's own price at 0; a loaded line gets it from the product through the
    // copy form.
    QCOMPARE(f.draft.line(1).price, 0.0);
    QCOMPARE(f.draft.rowOfProduct(QStringLiteral("b")), 1);
    QCOMPARE(f.draft.rowOfProduct(QStringLiteral("c")), -1);
}

void TestDraftOrder::mergedQuantityIsRounded()
{
    Fixture f;
    f.draft.addProduct(product("a"), 0.1);
    f.draft.addProduct(product("a"), 0.2);
    QCOMPARE(f.draft.line(0).quantity, 0.3); // 0.1 + 0.2 is 0.30000000000000004
    // QCOMPARE accepts doubles that are nearly equal, so the text is the check that can show
    // leftover digits.
    QCOMPARE(role(f.draft, 0, DraftOrder::QuantityTextRole).toString(), QStringLiteral("0.3"));
}

void TestDraftOrder::productWithoutIdGetsItsOwnLine()
{
    Fixture f;
    // Two missing ids do not count as a match, so these products stay apart although they are
    // otherwise equal.
    f.draft.addProduct(product(QString()), 1);
    f.draft.addProduct(product(QString()), 1);
    QCOMPARE(f.draft.count(), 2);
}

void TestDraftOrder::addKeepsItsOwnCopyOfTheProduct()
{
    Fixture f;
    Product picked = product("a");
    f.draft.addProduct(picked, 3);
    picked.name = QStringLiteral("Changed later");
    QCOMPARE(role(f.draft, 0, DraftOrder::NameRole).toString(), QStringLiteral("Item"));
    // Adding sets quantityToBeSold on the draft's copy only; the caller's product stays unset.
    QVERIFY(!picked.quantityToBeSold);
}

void TestDraftOrder::lineChangesAreSignalled()
{
    Fixture f;
    f.draft.addProduct(product("a"), 1);
    f.draft.addProduct(product("b"), 1);
    f.draft.addProduct(product("c"), 1);
    QSignalSpy dataChanged(&f.draft, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&f.draft, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&f.draft, &DraftOrder::changed);

    QVERIFY(f.draft.setQuantity(1, 2.5));
    QCOMPARE(f.draft.line(1).product->quantityToBeSold, 2.5);
    // The callback writes straight into the line. Bringing quantityToBeSold in step and signalling
    // the row is left to editLine, so the callback does neither.
    QVERIFY(f.draft.editLine(2, [](OrderItemInput &line) {
        line.quantity = 7;
        line.product->baseSellingPrice = QStringLiteral("9.0");
    }));
    QCOMPARE(f.draft.line(2).product->quantityToBeSold, 7.0); // follows the quantity
    QCOMPARE(role(f.draft, 2, DraftOrder::BaseSellingPriceRole).toString(), QStringLiteral("9.0"));
    QCOMPARE(dataChanged.size(), 2);
    QCOMPARE(dataChanged.at(1).at(0).value<QModelIndex>().row(), 2);

    QVERIFY(f.draft.removeLine(0));
    QCOMPARE(removed.size(), 1);
    // Argument 1 of rowsRemoved is the first removed row; argument 0 is the parent index.
    QCOMPARE(removed.first().at(1).toInt(), 0);
    QCOMPARE(f.draft.count(), 2);
    // The lines after the removed one move up, so a row number kept from before now means another
    // line.
    QCOMPARE(role(f.draft, 0, DraftOrder::ProductIdRole).toString(), QStringLiteral("b"));
    // One signal for each of the three edits: setQuantity, editLine and removeLine.
    QCOMPARE(changed.size(), 3);

    // A header change is seen too.
    QSignalSpy table(&f.draft, &DraftOrder::tableNoChanged);
    f.draft.setTableNo(QStringLiteral("7"));
    // Setting the value that is already there sends no second signal.
    f.draft.setTableNo(QStringLiteral("7"));
    QCOMPARE(table.size(), 1);
    QCOMPARE(f.draft.header().tableNo, QStringLiteral("7"));
}

void TestDraftOrder::badRowsChangeNothing()
{
    Fixture f;
    f.draft.addProduct(product("a"), 1);
    QSignalSpy changed(&f.draft, &DraftOrder::changed);
    // With one line in the draft, row 1 is just past the end, -1 lies before the start and 5 is
    // far outside. Each edit answers false and sends no signal.
    QVERIFY(!f.draft.setQuantity(1, 2));
    QVERIFY(!f.draft.setDiscount(-1, QStringLiteral("1")));
    QVERIFY(!f.draft.editLine(5, [](OrderItemInput &) {}));
    QVERIFY(!f.draft.removeLine(1));
    QVERIFY(!f.draft.data(f.draft.index(1), DraftOrder::NameRole).isValid());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.draft.line(0).quantity, 1.0);
}

void TestDraftOrder::loadCopiesThroughTheCopyForm()
{
    Fixture f;
    f.draft.addProduct(product("old"), 1);
    const Order bill = storedBill();
    // The bill is const, but its products are reached through shared pointers and can still be
    // written.
    bill.orderItems[0]->product->quantityToBeSold = 1; // a KOT difference stored with the bill
    QSignalSpy reset(&f.draft, &QAbstractItemModel::modelReset);
    QSignalSpy kotId(&f.draft, &DraftOrder::kotIdChanged);
    QSignalSpy changed(&f.draft, &DraftOrder::changed);

    QString error;
    QVERIFY2(f.draft.load(bill, &error), qPrintable(error));

    // The bill arrives as one model reset with a single changed signal, not line by line, so a
    // view does not see a half-filled draft.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(kotId.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(f.draft.count(), 2);
    QCOMPARE(f.draft.kotId(), QStringLiteral("2024-03-05 14:07:09.123"));
    QCOMPARE(f.draft.tableNo(), QStringLiteral("4"));
    QCOMPARE(f.draft.header().reciverName, QStringLiteral("Ravi"));
    QCOMPARE(f.draft.header().modeOfPayment.size(), size_t(1));
    // The header holds no lines of its own. They stay in the draft's list and are joined with the
    // header again in toOrder.
    QVERIFY(f.draft.header().orderItems.isEmpty());
    QCOMPARE(f.draft.line(0).quantity, 2.0);
    // The stored 1 gives way to the line's quantity of 2, the same rule as for a product that was
    // just added.
    QCOMPARE(f.draft.line(0).product->quantityToBeSold, 2.0);
    QCOMPARE(f.draft.line(0).discountAmt, QStringLiteral("20.00"));
    // The copy form rewrites the line's own price and tax texts from the product.
    QCOMPARE(f.draft.line(0).price, 106.2);
    QCOMPARE(f.draft.line(1).saleIGST, QStringLiteral("0"));

    // The caller's bill is not touched by later edits.
    f.draft.setQuantity(0, 5);
    // This edit goes through the product pointer, so the checks below also cover the copying of
    // products and not only of lines.
    f.draft.editLine(1, [](OrderItemInput &line) { line.product->name = QStringLiteral("X"); });
    QCOMPARE(bill.orderItems[0]->quantity, 2.0);
    QCOMPARE(bill.orderItems[0]->product->quantityToBeSold, 1.0);
    QCOMPARE(bill.orderItems[1]->product->name, QStringLiteral("Item"));
}

void TestDraftOrder::loadFailureKeepsTheDraft()
{
    Fixture f;
    f.draft.addProduct(product("a"), 1);
    f.draft.setKotId(QStringLiteral("k1"));
    Order bill = storedBill();
    // The first line is good and the second is not, so a load that filled the draft as it went
    // would be caught here with a changed draft.
    bill.orderItems[1]->discountAmt = QStringLiteral("ten");
    QSignalSpy changed(&f.draft, &DraftOrder::changed);

    QString error;
    QVERIFY(!f.draft.load(bill, &error));
    QVERIFY(error.contains(QStringLiteral("discountAmt")));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(f.draft.count(), 1);
    QCOMPARE(f.draft.kotId(), QStringLiteral("k1"));

    // The second refusal, now with the product gone as well, must leave the old line in place too.
    bill.orderItems[1]->product.reset();
    QVERIFY(!f.draft.load(bill, &error));
    QCOMPARE(f.draft.count(), 1);
}

void TestDraftOrder::snapshotIsIndependent()
{
    Fixture f;
    f.draft.addProduct(product("a"), 2);
    f.draft.setKotId(QStringLiteral("k1"));
    // The snapshot joins the header with copies of the lines. The copy reaches down to the
    // products, so the price written below does not get back into the draft.
    const auto order = f.draft.toOrder();
    QCOMPARE(order->kotId, QStringLiteral("k1"));
    QCOMPARE(order->orderItems.size(), 1);

    // The checkout writes into the snapshot; the draft does not change...
    order->orderItems[0]->quantity = 9;
    order->orderItems[0]->product->sellingPrice = 1;
    order->reciverName = QStringLiteral("Meena");
    QCOMPARE(f.draft.line(0).quantity, 2.0);
    QCOMPARE(f.draft.line(0).product->sellingPrice, 10.0);
    QVERIFY(!f.draft.header().reciverName);
    // ...and later edits of the draft leave the sent snapshot alone.
    f.draft.setQuantity(0, 3);
    QCOMPARE(order->orderItems[0]->quantity, 9.0);
}

void TestDraftOrder::snapshotRoundTripsTheCopyForm()
{
    Fixture f;
    const Order bill = storedBill();
    QVERIFY(f.draft.load(bill));
    // Both sides go through the same copy form and are compared as text, so a value of the stored
    // bill that load or toOrder drops shows up as a difference.
    const auto sent = f.draft.toOrder()->toMapForCopy();
    const auto expected = bill.toMapForCopy();
    QVERIFY(sent && expected);
    QCOMPARE(dump(*sent), dump(*expected));
}

void TestDraftOrder::clearGivesAFreshHeader_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<QString>("tableNo");
    QTest::addColumn<QString>("backendId");
    // A sale starts with an empty table number and the other kinds with -1. A sales return also
    // starts with the id 0.
    QTest::newRow("sale") << OrderType::sale << ""
                          << "";
    QTest::newRow("purchase") << OrderType::purchase << "-1"
                              << "";
    QTest::newRow("estimate") << OrderType::estimate << "-1"
                              << "";
    QTest::newRow("sales return") << OrderType::saleReturn << "-1"
                                  << "0";
}

void TestDraftOrder::clearGivesAFreshHeader()
{
    QFETCH(OrderType, type);
    QFETCH(QString, tableNo);
    QFETCH(QString, backendId);
    Fixture f(type);
    // A new draft has the same table number as a cleared one. Loading then puts in table 4, id o1
    // and a kotId, so the checks after clear see values that really had to be reset.
    QCOMPARE(f.draft.tableNo(), tableNo);
    QVERIFY(f.draft.load(storedBill()));
    QSignalSpy removed(&f.draft, &QAbstractItemModel::rowsRemoved);
    QSignalSpy countChanged(&f.draft, &DraftOrder::countChanged);
    QSignalSpy kotId(&f.draft, &DraftOrder::kotIdChanged);

    f.draft.clear();

    // Both lines go in a single removal, not one signal per row.
    QCOMPARE(removed.size(), 1);
    QCOMPARE(countChanged.size(), 1);
    QCOMPARE(kotId.size(), 1);
    QVERIFY(f.draft.isEmpty());
    QCOMPARE(f.draft.kotId(), QString());
    QCOMPARE(f.draft.tableNo(), tableNo);
    // An absent id and an empty one count alike here.
    QCOMPARE(f.draft.header()._id.value_or(QString()), backendId);
    QVERIFY(!f.draft.header().reciverName);
    QVERIFY(f.draft.header().modeOfPayment.empty());
}

void TestDraftOrder::lineRoles_data()
{
    QTest::addColumn<OrderType>("type");
    QTest::addColumn<QString>("productJson");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<QString>("taxText");
    QTest::addColumn<QString>("itemTotalText");
    QTest::addColumn<QString>("gstRateText");

    // Taxable 90 x 2 = 180 plus the line discount 20 shows 200.00; 106.2 x 2 = 212.40.
    QTest::newRow("sale with GST") << OrderType::sale << kDiscountedChai << 2.0 << "20.00"
                                   << "200.00"
                                   << "32.4"
                                   << "212.40"
                                   << "18";
    // With no line discount the amount is the taxable 2 x 90 = 180.00, and the tax is 2 x 16.20 =
    // 32.4.
    QTest::newRow("estimate with GST") << OrderType::estimate << kDiscountedChai << 2.0 << "0"
                                       << "180.00"
                                       << "32.4"
                                       << "212.40"
                                       << "18";
    // The discount is added to the amount without GST too: 3 x 12.50 + 1.50 = 39.00, while the
    // item total stays at 37.50.
    QTest::newRow("sale without GST")
        << OrderType::sale << R"({"sellingPrice": 12.5})" << 3.0 << "1.50"
        << "39.00"
        << "0.0"
        << "37.50"
        << "0";
    // Purchases read the purchase fields: 1.5 x 100 = 150.0, 1.5 x 5 = 7.5 and 1.5 x 105 = 157.50.
    // The amount text has one decimal here, where the sale rows have two.
    QTest::newRow("purchase with GST")
        << OrderType::purchase
        << R"({"GSTRate": "5", "purchasePrice": 105, "basePurchasePrice": "100.00",)"
           R"( "purchaseIGST": "5.00"})"
        << 1.5 << "0"
        << "150.0"
        << "7.5"
        << "157.50"
        << "5";
    // The zero price overrides the stored base price and tax, so all amounts are 0, but the rate
    // text still shows 5.
    QTest::newRow("purchase at price 0 counts no GST")
        << OrderType::purchase
        << R"({"GSTRate": "5", "purchasePrice": 0, "basePurchasePrice": "100.00",)"
           R"( "purchaseIGST": "5.00"})"
        << 2.0 << "0"
        << "0.0"
        << "0.0"
        << "0.00"
        << "5";
    QTest::newRow("purchase without GST")
        << OrderType::purchase << R"({"purchasePrice": 8.25})" << 4.0 << "0"
        << "33.0"
        << "0.0"
        << "33.00"
        << "0";
}

void TestDraftOrder::lineRoles()
{
    QFETCH(OrderType, type);
    QFETCH(QString, productJson);
    QFETCH(double, quantity);
    QFETCH(QString, discount);
    Fixture f(type);
    f.draft.addProduct(product("p", productJson), quantity);
    f.draft.setDiscount(0, discount);

    QTEST(role(f.draft, 0, DraftOrder::AmountTextRole).toString(), "amountText");
    QTEST(role(f.draft, 0, DraftOrder::TaxTextRole).toString(), "taxText");
    QTEST(role(f.draft, 0, DraftOrder::ItemTotalTextRole).toString(), "itemTotalText");
    QTEST(role(f.draft, 0, DraftOrder::GstRateTextRole).toString(), "gstRateText");
    QCOMPARE(role(f.draft, 0, DraftOrder::QuantityRole).toDouble(), quantity);
    QCOMPARE(role(f.draft, 0, DraftOrder::DiscountRole).toString(), discount);
    // 50 is the quantity in the product's base JSON, which must stay apart from the quantity on
    // the line.
    QCOMPARE(role(f.draft, 0, DraftOrder::StockRole).toDouble(), 50.0);
    const auto names = f.draft.roleNames();
    // Delegates find their values by these names, so renaming a role also means changing the
    // views.
    QCOMPARE(names.value(DraftOrder::AmountTextRole), QByteArray("amountText"));
    QCOMPARE(names.value(DraftOrder::ProductIdRole), QByteArray("productId"));
}

void TestDraftOrder::totals_data()
{
    QTest::addColumn<OrderType>("type");
    // For the sale, the sub total is 2 x 100 + 1.5 x 16 = 224.00 and the grand total 2 x 109 + 1.5
    // x 22.7 = 252.05. The grand total comes from the prices, not from sub total plus tax, and the
    // discount is not taken off. For the purchase they are 2 x 75 + 1.5 x 9 = 163.50 and 2 x 80 +
    // 1.5 x 9 = 173.50.
    QTest::addColumn<QStringList>("texts"); // sub total, tax, discount, grand total

    // 2 x 9.00 then 1.5 x 4.76 = 7.14: tax 25.14 (rounded after each line).
    QTest::newRow("sale") << OrderType::sale << QStringList{"224.00", "25.14", "3.50", "252.05"};
    // Purchase prices; the second product has no purchase base price: its price counts.
    QTest::newRow("purchase") << OrderType::purchase
                              << QStringList{"163.50", "10.00", "3.50", "173.50"};
}

void TestDraftOrder::totals()
{
    QFETCH(OrderType, type);
    QFETCH(QStringList, texts);
    Fixture f(type);
    QSignalSpy changed(&f.draft, &DraftOrder::changed);
    f.draft.addProduct(
        product("a", QStringLiteral(R"({"GSTRate": "18", "sellingPrice": 109,)"
                                    R"( "baseSellingPrice": "100", "saleIGST": "9.00",)"
                                    R"( "purchasePrice": 80, "basePurchasePrice": "75",)"
                                    R"( "purchaseIGST": "5.00"})")),
        2);
    f.draft.addProduct(
        product("b", QStringLiteral(R"({"GSTRate": "12", "sellingPrice": 22.7,)"
                                    R"( "baseSellingPrice": "16", "saleIGST": "4.76",)"
                                    R"( "purchasePrice": 9})")),
        1.5);
    f.draft.setDiscount(0, QStringLiteral("2.00"));
    f.draft.setDiscount(1, QStringLiteral("1.50"));
    QCOMPARE(QStringList({f.draft.subTotalText(), f.draft.taxText(), f.draft.discountText(),
                          f.draft.grandTotalText()}),
             texts);
    QCOMPARE(changed.size(), 4); // the totals' NOTIFY
    // OrderTotals works on the lines of a snapshot and must agree with the tax text of the draft.
    const auto totals = OrderTotals::of(f.draft.toOrder()->orderItems, type);
    QCOMPARE(totals.totalgstPriceText(), texts.at(1));
}

void TestDraftOrder::qmlSeesTheLines()
{
    Fixture f;
    f.draft.addProduct(product("a", QString::fromLatin1(kDiscountedChai)), 2);
    QQmlEngine engine;
    // The import of TavloPOS.Core below is looked up under this resource path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // Instantiator makes one object per row without needing a window. The required properties of
    // the delegate are filled from the roles of the same name, so a missing or renamed role makes
    // the test fail.
    component.setData(R"(
        import QtQml
        import QtQml.Models
        import TavloPOS.Core
        Instantiator {
            required property DraftOrder draft
            readonly property string total: draft.grandTotalText
            readonly property int lines: draft.count
            model: draft
            delegate: QtObject {
                required property string name
                required property string amountText
                required property real quantity
            }
        }
    )",
                      QUrl());
    // A required property has to be set while the object is being created, so the draft is passed
    // in here and not afterwards. The view is declared last and is therefore destroyed before the
    // component, the engine and the draft it uses.
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("draft"), QVariant::fromValue(&f.draft)}}));
    QVERIFY2(view, qPrintable(component.errorString()));
    QCOMPARE(view->property("count").toInt(), 1);
    QCOMPARE(view->property("total").toString(), QStringLiteral("212.40"));

    f.draft.addProduct(product("b"), 1);
    f.draft.setQuantity(0, 3);
    QCOMPARE(view->property("count").toInt(), 2);
    QCOMPARE(view->property("lines").toInt(), 2);
    // 3 x 106.20 + 10 = 328.60, so the binding has followed both the new row and the changed
    // quantity.
    QCOMPARE(view->property("total").toString(), QStringLiteral("328.60"));
    QObject *first = nullptr;
    // The objectAt method is called by name through the meta-object, so the test needs no C++ type
    // for the Instantiator.
    QMetaObject::invokeMethod(view.get(), "objectAt", Q_RETURN_ARG(QObject *, first),
                              Q_ARG(int, 0));
    QVERIFY(first);
    QCOMPARE(first->property("name").toString(), QStringLiteral("Chai"));
    QCOMPARE(first->property("quantity").toDouble(), 3.0);
    // The delegate of row 0 shows the new quantity: 3 x 90 = 270.00, with no discount to add.
    QCOMPARE(first->property("amountText").toString(), QStringLiteral("270.00"));
}

void TestDraftOrder::billingHoldsOneDraftPerKind()
{
    Billing billing;
    // The kind none has no draft, and the result for it is a null pointer.
    QVERIFY(!billing.draft(OrderType::none));
    QList<DraftOrder *> drafts;
    for (const OrderType type :
         {OrderType::sale, OrderType::purchase, OrderType::estimate, OrderType::saleReturn}) {
        DraftOrder *draft = billing.draft(type);
        QVERIFY(draft);
        QCOMPARE(draft->orderType(), type);
        // No two kinds may share a draft, or the lines of a purchase would turn up in a sale.
        QVERIFY(!drafts.contains(draft));
        drafts.append(draft);
    }

    // Two screens holding the sale draft see each other's changes.
    DraftOrder *entryScreen = billing.draft(OrderType::sale);
    // Asking again gives the same draft, so a spy on one pointer sees the product added through
    // the other.
    DraftOrder *checkout = billing.draft(OrderType::sale);
    QSignalSpy seen(checkout, &DraftOrder::changed);
    entryScreen->addProduct(product("a"), 1);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(checkout->count(), 1);
    QVERIFY(billing.draft(OrderType::purchase)->isEmpty());
}

void TestDraftOrder::removeAllClearsTheDrafts()
{
    Billing billing;
    billing.draft(OrderType::sale)->addProduct(product("a"), 1);
    billing.draft(OrderType::sale)->setKotId(QStringLiteral("k1"));
    billing.draft(OrderType::purchase)->addProduct(product("b"), 1);
    QSignalSpy changed(&billing, &Billing::changed);
    // Attached before the clearing, so a signal here shows that the draft which screens already
    // hold is emptied.
    QSignalSpy saleChanged(billing.draft(OrderType::sale), &DraftOrder::changed);

    billing.removeAll();

    // Billing signals once for the whole clearing, although two drafts had lines.
    QCOMPARE(changed.size(), 1);
    // The draft may signal more than once, as both its lines and its kotId change, so only a
    // minimum is checked.
    QVERIFY(saleChanged.size() >= 1);
    QVERIFY(billing.draft(OrderType::sale)->isEmpty());
    QCOMPARE(billing.draft(OrderType::sale)->kotId(), QString());
    QVERIFY(billing.draft(OrderType::purchase)->isEmpty());
}

QTEST_GUILESS_MAIN(TestDraftOrder)
#include "tst_draftorder.moc"
