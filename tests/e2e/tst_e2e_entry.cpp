#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "models/routeargs.h"
#include "net/apiv1service.h"
#include "pages/createsale.h"
#include "serverprocess.h"
#include "serverproducts.h"
#include "services/authservice.h"
#include "services/kotservice.h"
#include "state/billingcubit.h"
#include "state/draftorder.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@tablefour.in");
const QString kPassword = QStringLiteral("table-four-2025");

} // namespace

/**
 * The sale screen against a real tavlopos-server: a table's sale stored as a
 * pending bill with its kitchen ticket, opened again from the pending bills,
 * changed, and stored again; the ticket log then holds the first lines and
 * the change.
 */
class TestE2eEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tableSaleEditedSendsTheKitchenTheChange();

private:
    std::shared_ptr<Product> addProduct(const char *name, double price);
    std::unique_ptr<CreateSale> openSale(const BillingPageArgs &args);

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced
    std::unique_ptr<TestApp> m_app;
};

void TestE2eEntry::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Table Four")));
    m_app = std::make_unique<TestApp>(m_unused);
    m_app->config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

std::shared_ptr<Product> TestE2eEntry::addProduct(const char *name, double price)
{
    return addServerProduct(QString::fromUtf8(name), price, 100);
}

std::unique_ptr<CreateSale> TestE2eEntry::openSale(const BillingPageArgs &args)
{
    m_app->navigator().pushNamed(Routes::createSale, QVariant::fromValue(args));
    auto sale = std::make_unique<CreateSale>();
    sale->setRouteArgument(QVariant::fromValue(args));
    sale->open();
    return sale;
}

void TestE2eEntry::tableSaleEditedSendsTheKitchenTheChange()
{
    const auto tea = addProduct("Masala Chai", 20);
    const auto bun = addProduct("Bun Maska", 35);
    const auto cake = addProduct("Plum Cake", 60);
    QVERIFY(tea && bun && cake);

    // A new sale for table 4: two teas and a bun.
    {
        BillingPageArgs args;
        args.tableNo = QStringLiteral("4");
        auto sale = openSale(args);
        sale->draft()->addProduct(*tea, 2);
        sale->draft()->addProduct(*bun, 1);
        QVERIFY(QCoro::waitFor(sale->insertToDatabase()));
    }

    // The pending bills show it; "Edit" opens the sale with its lines, kotId and table.
    BillingCubit bills;
    QCoro::waitFor(bills.getBillingOrders());
    QCOMPARE(bills.bills().size(), 1);
    const std::shared_ptr<Order> bill = bills.bills().at(0);
    const QString kotId = bill->kotId.value_or(QString());
    QVERIFY(tavlo::DateTime::parse(kotId).has_value());
    QCOMPARE(bill->tableNo, QStringLiteral("4"));

    BillingPageArgs args;
    args.orderItems = bill->orderItems;
    args.kotId = kotId;
    args.tableNo = bill->tableNo;
    auto sale = openSale(args);
    QCOMPARE(sale->draft()->count(), 2);
    sale->_onAdd(0);    // a third tea
    sale->_onDelete(1); // no bun
    sale->draft()->addProduct(*cake, 1);
    QVERIFY(QCoro::waitFor(sale->insertToDatabase()));

    // The ticket log: the first lines, then the change (less first, then more).
    const auto kot = QCoro::waitFor(KOTService().loadKot(kotId));
    QVERIFY(kot.has_value());
    QStringList lines;
    for (const Item &item : kot->item)
        lines.append(QStringLiteral("%1 %2").arg(item.name).arg(item.quantity));
    QCOMPARE(lines, (QStringList{"Masala Chai 2", "Bun Maska 1", "Bun Maska -1", "Masala Chai 1",
                                 "Plum Cake 1"}));

    // Still one open bill, now with the tea and the cake.
    QCoro::waitFor(bills.getBillingOrders());
    QCOMPARE(bills.bills().size(), 1);
    const auto stored = bills.bills().at(0);
    QCOMPARE(stored->orderItems.size(), 2);
    QCOMPARE(stored->orderItems.at(0)->quantity, 3.0);
    QCOMPARE(stored->orderItems.at(1)->product->name,
             std::optional<QString>(QStringLiteral("Plum Cake")));
}

QTEST_MAIN(TestE2eEntry)
#include "tst_e2e_entry.moc"
