/*
 * Drives the grid of pending bills and the actions on its tiles. List loads and deletes go through
 * m_cubit, whose state changes arrive in onCubitState; the coroutines that await them then read
 * the cubit's kind or m_accepted to learn the outcome. m_bills is what is drawn and may lose a
 * tile early, while m_loaded keeps the last answer so the tile can be put back. Kitchen ticket
 * prints started from the dialog run on their own and outlast it.
 */
#include "billinglistscreen.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/locator.h"
#include "core/logging.h"
#include "models/ordertotals.h"
#include "models/routeargs.h"
#include "pinvalidation.h"
#include "platform/preferences.h"
#include "services/billingservice.h"

#include <QPointer>

using tavlo::documents::KotPrintResult;
using tavlo::documents::RollWidth;

const QString BillingListScreen::refreshed = QStringLiteral("Bills Refreshed");
const QString BillingListScreen::notRefreshed = QStringLiteral("Bills could not be refreshed");

namespace {

/** The table as the print dialog's field shows it: "" for "-1", "null", "" or none. */
QString tableText(const std::optional<QString> &tableNo)
{
    if (!tableNo || *tableNo == QLatin1String("-1") || tavlo::isNullText(*tableNo))
        return {};
    return *tableNo;
}

// Arguments are taken by value because the coroutine suspends for the account and again for the
// print, when references to the caller's strings might be gone.
QCoro::Task<KotPrintResult> printBillKot(ApiV1Service api, QString kotId, QString tableNo,
                                         RollWidth width)
{
    using namespace tavlo::documents;
    KotInput input;
    input.tableNo = std::move(tableNo);
    input.account = co_await kotAccount(api);
    co_return co_await printKot(KOTService(api), DocumentDelivery::fromApplication(),
                                std::move(input), std::move(kotId), width);
}

/** Prints from the dialog without holding it up; the page hears the end when it is still open. */
QCoro::Task<> printInBackground(QPointer<BillingListScreen> page, ApiV1Service api, QString kotId,
                                QString tableNo, RollWidth width)
{
    const KotPrintResult result =
        co_await printBillKot(api, std::move(kotId), std::move(tableNo), width);
    // QPointer turns null when the page is destroyed during the print, so the result is then
    // dropped.
    if (page)
        Q_EMIT page->kotPrinted(result.delivery.delivered, result.marked);
}

} // namespace

int PendingBillsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_bills.size());
}

QVariant PendingBillsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and child indexes, which is what makes the unchecked at()
    // below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Order &bill = *m_bills.at(index.row());
    switch (role) {
    case KotIdRole:
        return bill.kotId.value_or(QString());
    case HasTableRole:
        return !tableText(bill.tableNo).isEmpty();
    case TableNoRole:
        return tableText(bill.tableNo);
    default:
        break;
    }
    // Reached only for roles the first switch did not answer, so the id and table are served
    // without adding up the order's lines. The totals are worked out anew on each such call.
    const OrderTotals totals = OrderTotals::of(bill.orderItems, OrderType::sale);
    switch (role) {
    case SubTotalRole:
        return totals.totalbasePriceText();
    case TaxRole:
        return totals.totalgstPriceText();
    case DiscountRole:
        return totals.totalDiscountText();
    case GrandTotalRole:
        return totals.totalPriceText();
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingBillsModel::roleNames() const
{
    return {{KotIdRole, "kotId"},          {HasTableRole, "hasTable"}, {TableNoRole, "tableNo"},
            {SubTotalRole, "subTotal"},    {TaxRole, "tax"},           {DiscountRole, "discount"},
            {GrandTotalRole, "grandTotal"}};
}

void PendingBillsModel::setBills(QList<std::shared_ptr<Order>> bills)
{
    // Compared before the move, which replaces the old list. Going from 3 bills to 3 others resets
    // the rows but sends no countChanged.
    const bool countChanges = bills.size() != m_bills.size();
    beginResetModel();
    m_bills = std::move(bills);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

std::shared_ptr<Order> PendingBillsModel::find(const QString &kotId) const
{
    for (const auto &bill : m_bills) {
        // kotId is optional: a bill without one matches nothing, not even "", although its tile
        // reports "" as its id.
        if (bill->kotId == kotId)
            return bill;
    }
    return nullptr;
}

void PendingBillsModel::remove(const QString &kotId)
{
    for (int row = 0; row < m_bills.size(); ++row) {
        if (m_bills.at(row)->kotId == kotId) {
            // The row must be taken out between the begin and end calls, so that views stay in
            // step with the list.
            beginRemoveRows({}, row, row);
            m_bills.removeAt(row);
            endRemoveRows();
            Q_EMIT countChanged();
            return;
        }
    }
}

BillingListScreen::BillingListScreen(QObject *parent) : BillingListScreen(ApiV1Service(), parent) {}

BillingListScreen::BillingListScreen(ApiV1Service api, QObject *parent)
    : PageObject(parent), m_api(api), m_cubit(api, nullptr)
{
    connect(&m_cubit, &BillingCubit::stateChanged, this, &BillingListScreen::onCubitState);
}

BillingListScreen::~BillingListScreen() = default;

void BillingListScreen::opened()
{
    refreshPage();
}

void BillingListScreen::onCubitState()
{
    switch (m_cubit.kind()) {
    case BillingCubit::Kind::Loading:
        setStatus(Status::Loading);
        break;
    case BillingCubit::Kind::ListRender:
        // Two lists over the same Order objects: removing a tile from m_bills leaves m_loaded
        // complete.
        m_loaded = m_cubit.bills();
        m_bills.setBills(m_loaded);
        setStatus(Status::Ready);
        break;
    case BillingCubit::Kind::Success:
        // Counted before the reload starts, because the reload moves the cubit on from Success.
        // deleteBillTask compares this counter instead of the cubit's kind.
        ++m_accepted;
        refreshPage();
        break;
    case BillingCubit::Kind::Initial:
    // The status is left alone here; a delete that ends in an error is handled by deleteBillTask,
    // which shows the list again.
    case BillingCubit::Kind::Error:
        break;
    }
}

void BillingListScreen::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void BillingListScreen::showLoadedList()
{
    m_bills.setBills(m_loaded);
    setStatus(Status::Ready);
}

void BillingListScreen::refreshPage()
{
    // The page is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, whereas captures would vanish with the temporary lambda at the first suspension.
    launch([](BillingListScreen *page) -> QCoro::Task<> {
        co_await page->load();
    }(this));
}

QCoro::Task<bool> BillingListScreen::load()
{
    // Loads can overlap, and only the last to end may report failure. With two under way, a first
    // failure brings the count from 2 to 1 and the progress indicator stays for the second.
    ++m_loads;
    co_await guarded(m_cubit.getBillingOrders());
    --m_loads;
    const bool arrived = m_cubit.kind() == BillingCubit::Kind::ListRender;
    // The list request failed (the client said why): offer a retry instead of spinning on.
    if (!arrived && m_loads == 0 && m_cubit.kind() == BillingCubit::Kind::Loading)
        setStatus(Status::Failed);
    co_return arrived;
}

void BillingListScreen::_onRefresh()
{
    launch([](BillingListScreen *page) -> QCoro::Task<> {
        co_await page->refresh();
    }(this));
}

QCoro::Task<bool> BillingListScreen::refresh()
{
    const bool arrived = co_await guarded(load());
    if (arrived)
        globals().successSnackBar(refreshed);
    else
        globals().errorSnackBar(notRefreshed);
    co_return arrived;
}

void BillingListScreen::openCheckout(const QString &kotId)
{
    const auto bill = m_bills.find(kotId);
    // A kotId that is not in the grid, for instance after a reload dropped the bill, ends the
    // action without a message.
    if (!bill)
        return;
    CheckoutPageArgs args;
    args.orderType = OrderType::sale;
    args.order = bill;
    navigator().pushNamed(Routes::checkout, QVariant::fromValue(args));
}

void BillingListScreen::edit(const QString &kotId)
{
    launch(editTask(kotId));
}

QCoro::Task<> BillingListScreen::editTask(QString kotId)
{
    const auto bill = m_bills.find(kotId);
    if (!bill)
        co_return;
    BillingPageArgs args;
    args.orderItems = bill->orderItems;
    args.kotId = bill->kotId;
    args.tableNo = bill->tableNo;
    // Resumes when the sale screen hands back its result; the value is ignored and the list
    // reloads whatever it was.
    co_await guarded(navigator().pushNamedForResult(Routes::createSale, QVariant::fromValue(args)));
    // The bill may have changed there.
    refreshPage();
}

void BillingListScreen::deleteBill(const QString &kotId)
{
    launch([](BillingListScreen *page, QString bill) -> QCoro::Task<> {
        co_await page->deleteBillTask(std::move(bill));
    }(this, kotId));
}

QCoro::Task<bool> BillingListScreen::deleteBillTask(QString kotId)
{
    if (!m_bills.find(kotId))
        co_return false;
    // The tile goes before the PIN is asked. m_loaded still holds the bill, so a refused PIN or a
    // failed request can bring it back through showLoadedList().
    m_bills.remove(kotId);
    const bool unlocked = co_await guarded(PinValidation::guard());
    if (!unlocked) {
        showLoadedList();
        co_return false;
    }
    // With 4 accepted writes before the request, 5 afterwards means that the backend took the
    // delete. onCubitState has by then started the reload, so the old list must not be drawn over
    // it.
    const int acceptedBefore = m_accepted;
    co_await guarded(m_cubit.deleteBillingOrder(kotId));
    if (m_accepted != acceptedBefore)
        co_return true; // the list is loading again
    // Refused, timed out or no network: the bill is still there; the client said why.
    showLoadedList();
    co_return false;
}

void BillingListScreen::redraw()
{
    // While a load is under way or has failed, drawing the old list would also switch the status
    // to Ready and hide that.
    if (m_status == Status::Ready)
        showLoadedList();
}

void BillingListScreen::goBack()
{
    navigator().pushNamedAndRemoveAll(Routes::home);
}

void BillingListScreen::_showNewDialog(const QString &kotId)
{
    const auto bill = m_bills.find(kotId);
    if (!bill)
        return;
    // The dialog counts as open while m_kotBill is set. All three fields are filled before the one
    // signal their properties share, so bindings read a consistent set.
    m_kotBill = bill;
    m_kotTableNo = tableText(bill->tableNo);
    m_kotSizeChoices = !locator().get<Preferences>().kotSize().has_value();
    Q_EMIT kotDialogChanged();
}

void BillingListScreen::setKotTableNo(const QString &text)
{
    assign(m_kotTableNo, text, &BillingListScreen::kotDialogChanged);
}

void BillingListScreen::closeKotDialog()
{
    if (!m_kotBill)
        return;
    // Table text and size choice stay behind; _showNewDialog sets both again for the next bill.
    m_kotBill.reset();
    Q_EMIT kotDialogChanged();
}

void BillingListScreen::chooseKotSize(const QString &entry)
{
    // The 58 mm roll prints 57 mm wide: that is the size stored.
    QString size = entry == QLatin1String("58mm") ? QStringLiteral("57mm") : entry;
    // Any other entry is dropped here, before it can be stored as the preferred size.
    if (size != QLatin1String("57mm") && size != QLatin1String("80mm"))
        return;
    launch([](BillingListScreen *page, QString chosen) -> QCoro::Task<> {
        co_await page->printFromDialog(std::move(chosen));
    }(this, std::move(size)));
}

void BillingListScreen::submitKotDialog()
{
    launch([](BillingListScreen *page) -> QCoro::Task<> {
        co_await page->printFromDialog(std::nullopt);
    }(this));
}

QCoro::Task<bool> BillingListScreen::printFromDialog(std::optional<QString> size)
{
    // The busy check keeps a second Enter from printing the ticket twice while the first run is
    // still updating the table.
    if (!m_kotBill || busy())
        co_return false;
    const BusyScope busy(this);
    // Local copies, because the dialog can be closed or its text changed while the update below is
    // awaited.
    const auto bill = m_kotBill;
    const QString kotId = bill->kotId.value_or(QString());
    const QString tableNo = m_kotTableNo.trimmed();

    Preferences &preferences = locator().get<Preferences>();
    // A size passed in comes from the dialog's buttons and is stored for next time; otherwise the
    // stored one applies. With neither, no print starts, but the table is still updated and the
    // dialog closes.
    if (size)
        preferences.setKotSize(*size);
    else
        size = preferences.kotSize();
    // Launched, not awaited: the table update and the closing of the dialog do not wait for the
    // printer, and the outcome arrives as kotPrinted.
    if (size == QLatin1String("57mm"))
        launch(printInBackground(this, m_api, kotId, tableNo, RollWidth::mm57));
    else if (size == QLatin1String("80mm"))
        launch(printInBackground(this, m_api, kotId, tableNo, RollWidth::mm80));

    // Compared with the text the dialog showed, not the stored value: a bill with table "-1"
    // showed "", so an untouched field sends nothing, while "5" sends an update.
    if (tableNo != tableText(bill->tableNo))
        co_await guarded(updateTableNo(kotId, tableNo));
    closeKotDialog();
    refreshPage();
    co_return true;
}

QCoro::Task<> BillingListScreen::updateTableNo(QString kotId, QString tableNo)
{
    // Asks the service directly instead of the cubit, so the grid and status stay put during the
    // update; printFromDialog reloads the list afterwards.
    BillingService service(m_api);
    const ApiResponse list = co_await guarded(service.getAllBillingOrder());
    if (!list.isSuccess())
        co_return; // the client said why
    const tavlo::Json &body = list.body;
    if (!body.is_object() || !body.contains("allBillingOrder") ||
        !body["allBillingOrder"].is_array()) {
        qCWarning(lcPages) << "pending bills answer without \"allBillingOrder\"";
        co_return;
    }
    for (const auto &element : body["allBillingOrder"]) {
        auto fresh = Order::fromMap(element);
        // Entries that cannot be read as an order are passed over, and the first one with the
        // wanted id ends the search.
        if (!fresh || fresh->kotId != kotId)
            continue;
        fresh->tableNo = tableNo;
        co_await guarded(service.updateBillingOrder(std::move(*fresh)));
        co_return;
    }
    // Reached only when no entry matched: the bill was paid or deleted elsewhere since the list
    // was loaded.
    globals().infoSnackBar(QStringLiteral("This bill is no longer pending"));
}

QCoro::Task<KotPrintResult> BillingListScreen::_view80mmPdf(QString kotId, QString tableNo)
{
    // Hands on the print's task without awaiting it; the task holds its own copies and does not
    // use the page.
    return printBillKot(m_api, std::move(kotId), std::move(tableNo), RollWidth::mm80);
}

QCoro::Task<KotPrintResult> BillingListScreen::_view57mmPdf(QString kotId, QString tableNo)
{
    return printBillKot(m_api, std::move(kotId), std::move(tableNo), RollWidth::mm57);
}
