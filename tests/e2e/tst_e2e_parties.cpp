/*
 * Runs the party editor, the ledger page and the party list against one live server process that
 * the whole run shares. Before each test a fresh app is pointed at that server and signed in, and
 * it is dropped afterwards, while the shop and its parties stay on the server. A test creates a
 * party, opens its ledger by the returned id, posts amounts and compares the displayed balance
 * after each step. The supplier test then reads the same balance from the list and tries to delete
 * the party.
 */
#include "app/navigator.h"
#include "app/routes.h"
#include "fakebackend.h"
#include "models/partyargs.h"
#include "net/apiv1service.h"
#include "net/logincookie.h"
#include "pages/createpartypage.h"
#include "pages/partycreditpage.h"
#include "pages/partylistpage.h"
#include "serverprocess.h"
#include "services/authservice.h"
#include "testapp.h"

#include <QCoroTask>
#include <QTest>

namespace {

const QString kEmail = QStringLiteral("owner@kiranastore.in");
const QString kPassword = QStringLiteral("atta-dal-chawal-24");

} // namespace

/** Parties and their ledgers as a shop owner uses them, against a real tavlopos-server. */
class TestE2eParties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void customerLedger();
    void supplierLedgerAndTheList();

private:
    /** Creates a party through the editor; its id. */
    QString createParty(PartyKind kind, const QString &name, const QString &phone);
    std::unique_ptr<PartyCreditPage> openLedger(const QString &id, const QString &name,
                                                int kindIndex);
    bool post(PartyCreditPage &page, bool received, const QString &amount);

    ServerProcess m_server;
    FakeBackend m_unused; // TestApp wants a backend; its origin is replaced by the server's
    // Built from m_unused and declared after it, so it is destroyed first even if cleanup() did
    // not run.
    std::unique_ptr<TestApp> m_app;
};

void TestE2eParties::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    QVERIFY(m_server.addShop(kEmail, kPassword, QStringLiteral("Kirana Store")));
}

void TestE2eParties::init()
{
    m_app = std::make_unique<TestApp>(m_unused);
    // The origin has to be replaced before the sign-in below, or the request would go to the fake
    // backend, which does not have this shop.
    m_app->config().backendOrigin = m_server.origin();
    ApiV1Service().initCookiesManager();
    QVERIFY(QCoro::waitFor(AuthService().signInRequest(kEmail, kPassword)).has_value());
}

void TestE2eParties::cleanup()
{
    m_app.reset();
}

// Pushes the route to get a pending result, then drives a separately built editor with the same
// arguments. Returns an empty string if the save fails, no party comes back or the party has no
// id, so callers check for empty before using it.
QString TestE2eParties::createParty(PartyKind kind, const QString &name, const QString &phone)
{
    auto closed = m_app->navigator().pushNamedForResult(
        Routes::createParty, QVariant::fromValue(CreatePartyArguments::newParty(kind)));
    CreatePartyPage editor;
    editor.setArguments(QVariant::fromValue(CreatePartyArguments::newParty(kind)));
    editor.open();
    editor.setName(name);
    editor.setPhoneNumber(phone);
    if (!QCoro::waitFor(editor.saveTask()))
        return {};
    // Waited for only after a successful save: the early return above keeps a failed save from
    // waiting on a result that may not come.
    const auto party = CreatePartyPage::savedParty(QCoro::waitFor(std::move(closed)));
    return party ? party->_id.value_or(QString()) : QString();
}

// Returns as soon as the page is opened, so callers wait for Ready before they read or post. The
// kindIndex is 0 for a customer and 1 for a supplier; the phone number is fixed and differs from
// the one the party was created with.
std::unique_ptr<PartyCreditPage> TestE2eParties::openLedger(const QString &id, const QString &name,
                                                            int kindIndex)
{
    auto page = std::make_unique<PartyCreditPage>();
    page->setArguments(QVariant::fromValue(ScreenArguments{id, name, "9876543210", kindIndex}));
    page->open();
    return page;
}

// The open call picks the direction of the entry and comes before the amount is set. The result is
// that of the confirm step, false when the amount is refused, which the customer test relies on
// for -5.
bool TestE2eParties::post(PartyCreditPage &page, bool received, const QString &amount)
{
    if (received)
        page.openReceived();
    else
        page.openGiven();
    page.setAmountText(amount);
    return QCoro::waitFor(page.confirmAddTask());
}

void TestE2eParties::customerLedger()
{
    const QString id = createParty(PartyKind::customer, QStringLiteral("Ravi Kumar"),
                                   QStringLiteral("9822012345"));
    QVERIFY(!id.isEmpty());
    auto ledger = openLedger(id, QStringLiteral("Ravi Kumar"), 0);
    QTRY_COMPARE(ledger->status(), PartyCreditPage::Status::Ready);
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("₹ 0.00"));
    QVERIFY(!ledger->canRemind());

    // Credit given raises what the customer owes; a payment received lowers it.
    QVERIFY(post(*ledger, false, QStringLiteral("1000")));
    QCOMPARE(ledger->balanceLabel(), QStringLiteral("Balance Due"));
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("₹ 1000.00"));
    QVERIFY(ledger->canRemind());
    QVERIFY(post(*ledger, true, QStringLiteral("350.90")));
    // 1000 given less 350.90 received leaves 649.10 due.
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("₹ 649.10"));
    QCOMPARE(ledger->entries()->count(), 2);
    // Row 0 is the newest entry, here the payment. Its text keeps a leading space and drops the
    // trailing zero, unlike the balance.
    QVERIFY(ledger->entries()->index(0).data(LedgerEntriesModel::ReceivedRole).toBool());
    QCOMPARE(ledger->entries()->index(0).data(LedgerEntriesModel::AmountTextRole).toString(),
             QStringLiteral(" ₹ 350.9"));

    // A refused amount sends nothing; the server would refuse it too.
    QVERIFY(!post(*ledger, true, QStringLiteral("-5")));
    QCOMPARE(ledger->entries()->count(), 2);

    // Paying more than owed leaves an advance; changing the payment brings it back.
    QVERIFY(post(*ledger, true, QStringLiteral("700")));
    QCOMPARE(ledger->balanceLabel(), QStringLiteral("Balance Advance"));
    // 649.10 less 700 is -50.90; the label carries the sign, and an advance is shown without minus
    // or rupee sign.
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("50.90"));
    QVERIFY(!ledger->canRemind());
    // Row 0 is the payment of 700. The edit has to be open before its amount is replaced; with 600
    // the balance is 649.10 - 600 = 49.10.
    QCoro::waitFor(ledger->editEntryTask(0));
    ledger->setEditAmountText(QStringLiteral("600"));
    QVERIFY(QCoro::waitFor(ledger->confirmEditTask()));
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("₹ 49.10"));
    // Deleting the edited payment leaves the first two entries, so the balance is 649.10 again.
    QCoro::waitFor(ledger->deleteEntryTask(0));
    QTRY_COMPARE(ledger->entries()->count(), 2);
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("₹ 649.10"));
}

void TestE2eParties::supplierLedgerAndTheList()
{
    const QString id = createParty(PartyKind::supplier, QStringLiteral("Bharat Traders"),
                                   QStringLiteral("9000011111"));
    QVERIFY(!id.isEmpty());
    auto ledger = openLedger(id, QStringLiteral("Bharat Traders"), 1);
    QTRY_COMPARE(ledger->status(), PartyCreditPage::Status::Ready);
    // Paid to the supplier ahead of any purchase: an advance; money back lowers it.
    QVERIFY(post(*ledger, false, QStringLiteral("500")));
    QVERIFY(post(*ledger, true, QStringLiteral("120.50")));
    QCOMPARE(ledger->balanceLabel(), QStringLiteral("Balance Advance"));
    // 500 paid less 120.50 returned is 379.50 in advance.
    QCOMPARE(ledger->balanceAmount(), QStringLiteral("379.50"));
    QVERIFY(!ledger->canRemind()); // never a "please pay" to a supplier

    PartyListPage list;
    list.open();
    QTRY_COMPARE(list.status(), PartyListPage::Status::Ready);
    // The party is looked up by id, not by position; -1 remains if no row matches and fails the
    // check below.
    int row = -1;
    for (int i = 0; i < list.suppliers()->count(); ++i)
        if (list.suppliers()->index(i).data(PartyListModel::PartyIdRole).toString() == id)
            row = i;
    QVERIFY(row >= 0);
    const QModelIndex supplier = list.suppliers()->index(row);
    QCOMPARE(supplier.data(PartyListModel::BalanceTextRole).toString(),
             QStringLiteral(" ₹ -379.50"));
    QVERIFY(supplier.data(PartyListModel::InAdvanceRole).toBool());

    // A party with entries is kept.
    QCoro::waitFor(list.deletePartyTask(1, row));
    QVERIFY(
        m_app->snackMessages(GlobalServices::SnackKind::Error)
            .contains("This party has sales, purchases or ledger entries: it cannot be deleted"));
    QCOMPARE(list.status(), PartyListPage::Status::Ready);
}

QTEST_MAIN(TestE2eParties)
#include "tst_e2e_parties.moc"
