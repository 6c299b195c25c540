/*
 * Runs a sale from its opening to its storage as an open bill with a kitchen ticket. startOrder
 * fills the draft and the snapshot m_prevOrder; proceed then goes to the checkout or through
 * insertToDatabase, which asks kitchenChanges for the difference between the two. The ticket is
 * stored before the bill, and m_kotStored, m_billStored and the m_pending pair record how far a
 * save got, so that a repeated "Continue" resumes there. The snapshot moves forward once a ticket
 * is stored, not before.
 */
#include "createsale.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "core/logging.h"
#include "core/textforms.h"
#include "models/routeargs.h"
#include "platform/barcodekeyboardlistener.h"
#include "platform/preferences.h"
#include "scantoline.h"
#include "services/kotservice.h"
#include "state/billingcubit.h"
#include "state/draftorder.h"

#include <QHash>
#include <QMetaObject>
#include <QSet>

const QString CreateSale::noProductsAddedText = QStringLiteral("No products added !");

namespace {

QString idOf(const Product &product)
{
    return product._id.value_or(QString());
}

/** The lines of two orders hold the same products with the same quantities and discounts. */
bool sameLines(const Order &a, const Order &b)
{
    if (a.orderItems.size() != b.orderItems.size())
        return false;
    // Lines are compared by position, so the same products in another order count as a change.
    for (qsizetype i = 0; i < a.orderItems.size(); ++i) {
        const OrderItemInput &x = *a.orderItems.at(i);
        const OrderItemInput &y = *b.orderItems.at(i);
        // A missing product on either side makes the orders differ, even when it is missing on
        // both.
        if (x.quantity != y.quantity || x.discountAmt != y.discountAmt || !x.product ||
            !y.product || *x.product != *y.product)
            return false;
    }
    return true;
}

} // namespace

CreateSale::CreateSale(QObject *parent)
    : OrderEntryPage(OrderType::sale,
                     Rules{.stockLimit = true,
                           .refuseNegative = false,
                           .maxQuantity = 0,
                           .refuseScannedDuplicate = true,
                           .emptyMessage = noProductsAddedText},
                     parent)
{}

CreateSale::~CreateSale() = default;

void CreateSale::startOrder(const QVariant &argument)
{
    const BillingPageArgs args = BillingPageArgs::orEmpty(argument);
    Order order;
    order.orderItems = args.orderItems;
    order.kotId = args.kotId.value_or(QString());
    order.tableNo = args.hasTable() ? *args.tableNo : QString();
    QString error;
    // A failed load clears the draft, and the snapshot below is then taken from that cleared
    // draft.
    if (!draft()->load(order, &error)) {
        qCWarning(lcPages) << "the bill's lines could not be copied:" << error;
        draft()->clear();
    }
    // What the kitchen has had: a second, independent copy.
    if (auto copy = draft()->toOrder()->copyThroughCopyForm(&error))
        m_prevOrder = std::move(copy);
    else
        qCWarning(lcPages) << "the bill's snapshot could not be made:" << error;
    // A bill that arrives with a kotId is already stored, so its first save updates; without one,
    // ticket and bill are created. This has to be read here, because insertToDatabase later gives
    // a new sale a kotId before anything is stored.
    m_kotStored = m_billStored = !draft()->kotId().isEmpty();

    const Preferences &preferences = locator().get<Preferences>();
    m_skipPendingOrders = preferences.pendingOrders();
    m_barcodeButton = preferences.barcodeButton();

    // Every call creates another listener, and m_listener keeps the newest.
    m_listener = new BarcodeKeyboardListener(
        this, [this](const QString &code) { launch(searchProductByBarcode(code)); });

    // The queued call waits for the event loop, and Qt drops it if the page is destroyed first.
    if (!m_barcodeButton && args.orderItems.isEmpty()) {
        // After the view is shown: the product list opens over the empty sale.
        QMetaObject::invokeMethod(this, &CreateSale::_onAddManually, Qt::QueuedConnection);
    }
}

// The code is taken by value so that the coroutine owns it; a reference to the listener's string
// could dangle after a suspension.
QCoro::Task<> CreateSale::searchProductByBarcode(QString code)
{
    co_await ScanToLine::addCode(std::move(code), draft(), ScanToLine::keyboardRules, this);
}

QCoro::Task<> CreateSale::proceed()
{
    if (m_skipPendingOrders) {
        co_await OrderEntryPage::proceed();
        co_return;
    }
    // On failure the page stays open with its draft, and "Continue" can be pressed again.
    const bool stored = co_await guarded(insertToDatabase());
    if (stored)
        navigator().pushNamed(Routes::billingList, QVariant::fromValue(OrderType::sale));
}

std::pair<QList<Item>, std::shared_ptr<Order>>
CreateSale::kitchenChanges(const tavlo::DateTime &now) const
{
    std::shared_ptr<Order> bill = draft()->toOrder();
    auto item = [&now](const Product &product, double quantity) {
        return Item{product.name.value_or(QString()), quantity, now};
    };
    // The quantity of each product the kitchen has: its last line.
    QHash<QString, double> sent;
    for (const auto &line : std::as_const(m_prevOrder->orderItems))
        if (line && line->product && line->product->_id)
            sent.insert(*line->product->_id, line->quantity);

    QList<Item> decreases;
    ProductList toKitchen;
    QSet<QString> billed;
    for (const auto &line : std::as_const(bill->orderItems)) {
        Product &product = *line->product;
        product.quantityToBeSold = line->quantity;
        const QString id = idOf(product);
        if (!id.isEmpty())
            billed.insert(id);
        // A product without an id cannot be matched with the snapshot, so it goes to the kitchen
        // with its full quantity, like a new one.
        if (id.isEmpty() || !sent.contains(id)) {
            toKitchen.append(line->product);
            continue;
        }
        // With 3 sent and 5 now, diff is 2 and the kitchen gets 2 more; with 5 sent and 3 now, it
        // gets -2. An unchanged quantity gives 0 and no item. Rounding removes binary noise such
        // as 0.3 - 0.1 = 0.19999999999999998.
        const double diff = tavlo::roundToDecimalPlaces(line->quantity - sent.value(id));
        if (diff > 0) {
            product.quantityToBeSold = diff;
            toKitchen.append(line->product);
        } else if (diff < 0) {
            decreases.append(item(product, diff));
        }
    }
    // Products that have left the bill are cancelled with their whole former quantity: a deleted
    // line of 4 becomes -4.
    QList<Item> removed;
    for (const auto &line : std::as_const(m_prevOrder->orderItems)) {
        if (line && line->product && !billed.contains(idOf(*line->product)))
            removed.append(item(*line->product, -line->quantity));
    }
    QList<Item> increases;
    for (const auto &[product, quantity] : CountNoOfitemIsList(toKitchen))
        increases.append(item(*product, quantity));
    return {decreases + removed + increases, bill};
}

QCoro::Task<bool> CreateSale::insertToDatabase()
{
    const BusyScope busy(this);
    const tavlo::DateTime now = tavlo::DateTime::now();
    // The id is made from the current time once and kept in the draft, so a retry after a failure
    // uses the same id.
    if (draft()->kotId().isEmpty())
        draft()->setKotId(now.toText());
    const QString kotId = draft()->kotId();
    const std::shared_ptr<Order> lines = draft()->toOrder();

    std::shared_ptr<Order> bill;
    // Reached with a pending bill when the last ticket was stored but its bill was not. Sending
    // the ticket again would tell the kitchen the same change twice.
    if (m_pendingBill && sameLines(*lines, *m_pendingLines)) {
        // The kitchen has this change already; only the bill is missing.
        bill = m_pendingBill;
    } else {
        auto changes = kitchenChanges(now);
        bill = std::move(changes.second);
        Kot ticket;
        ticket.kotId = kotId;
        ticket.item = std::move(changes.first);
        KOTService kots;
        ApiResponse answer;
        if (m_kotStored)
            answer = co_await guarded(kots.updateKot(std::move(ticket), m_keys));
        else
            answer = co_await guarded(kots.createKot(std::move(ticket), m_keys));
        if (!answer.isSuccess())
            co_return false;
        // Recorded before the bill is tried: if the bill fails, the next ticket is an update,
        // measured against what the kitchen has now been told.
        m_kotStored = true;
        m_prevOrder = lines;
        m_pendingBill = bill;
        m_pendingLines = lines;
    }

    BillingCubit billing(m_keys);
    ApiResponse answer;
    if (m_billStored)
        answer = co_await guarded(billing.updateBillingOrder(*bill));
    else
        answer = co_await guarded(billing.createBillingOrder(*bill));
    if (!answer.isSuccess())
        co_return false;
    // From here the bill counts as open, and with nothing pending the next save works out a new
    // ticket.
    m_billStored = true;
    m_pendingBill.reset();
    m_pendingLines.reset();
    co_return true;
}
