/*
 * Shows a report as a grid and runs the actions offered around it. setArguments() turns the route
 * argument into m_rows, and redraw() derives the visible grid from those rows and m_filters, so
 * the filters never alter the rows themselves. One m_dialog value says which dialog is open, and
 * the menu, filter and lookup functions move it. The order lookups and the export are coroutines:
 * the lookups hold the page's busy state, while the export keeps its own m_exporting flag and
 * progress counter.
 */
#include "reporttable.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "core/logging.h"
#include "documents/reportexport.h"
#include "kothistorysheet.h"
#include "models/partyargs.h"
#include "models/routeargs.h"
#include "platform/sharesheet.h"
#include "services/estimateservice.h"
#include "services/partyservice.h"
#include "services/salesservice.h"

#include <algorithm>

using tavlo::documents::ReportExportOutput;

const QString ReportTable::kotIdMissing = QStringLiteral("kot id not available");
const QString ReportTable::selectMode = QStringLiteral("Please select a payment mode");
const QString ReportTable::exportFailed = QStringLiteral("The spreadsheet could not be saved");
const QString ReportTable::unreadableOrder = QStringLiteral("The order could not be read");

namespace {

const QString kKotHistory = QStringLiteral("Kot history");
const QString kEdit = QStringLiteral("Edit");
const QString kFilter = QStringLiteral("Filter");
const QString kShare = QStringLiteral("Share");

/** Columns are measured on this many rows from the top (and the last row, the totals). */
constexpr int kMeasuredRows = 200;
/** A column never asks for more characters than this; longer texts are cut. */
constexpr int kWidestColumn = 60;
/** Exports of at least this many rows show their progress. */
constexpr int kLargeExport = 2000;

/** The order under `key` of a successful answer; nothing when it is not one. */
std::shared_ptr<Order> orderUnder(const ApiResponse &response, const char *key)
{
    // A body without the key gives null silently; an order that is there but cannot be parsed is
    // logged as well. Callers show the same message for both.
    if (!response.body.is_object() || !response.body.contains(key))
        return nullptr;
    QString error;
    auto order = Order::fromMap(response.body[key], &error);
    if (!order) {
        qCWarning(lcPages) << "order under" << key << "not read:" << error;
        return nullptr;
    }
    return std::make_shared<Order>(std::move(*order));
}

} // namespace

// --- ReportTableModel ------------------------------------------------------

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_grid.cell(index.row(), index.column());
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_grid.titles.value(section);
    // Rows are labelled from 1, so row 0 shows as 1.
    return section + 1;
}

QHash<int, QByteArray> ReportTableModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}};
}

void ReportTableModel::setGrid(ReportGrid grid)
{
    // The grid is replaced between the two reset calls so that views drop their old indexes. The
    // measuring below must read m_grid, as the parameter has been moved from.
    beginResetModel();
    m_grid = std::move(grid);
    endResetModel();

    QList<int> chars(m_grid.columnCount(), 0);
    const auto measure = [&](int row) {
        for (int column = 0; column < m_grid.columnCount(); ++column)
            chars[column] =
                std::max(chars[column], static_cast<int>(m_grid.cell(row, column).size()));
    };
    // The titles set the starting widths, so a column is at least as wide as its heading, up to
    // the cap.
    for (int column = 0; column < m_grid.columnCount(); ++column)
        chars[column] = static_cast<int>(m_grid.titles[column].size());
    // In a report of 5000 rows this measures rows 0 to 199, and the step after it adds row 4999.
    // Long reports thus cost no more to measure than short ones, but a longer text in between does
    // not widen its column.
    for (int row = 0; row < std::min(kMeasuredRows, m_grid.rowCount()); ++row)
        measure(row);
    if (m_grid.rowCount() > 0)
        measure(m_grid.rowCount() - 1);
    // Applied last, to titles and cells alike: a title of 8 characters over a longest measured
    // cell of 75 gives 60.
    for (int &c : chars)
        c = std::min(c, kWidestColumn);
    if (chars != m_columnChars) {
        m_columnChars = chars;
        Q_EMIT columnCharsChanged();
    }
}

// --- ReportTable -------------------------------------------------------------

ReportTable::ReportTable(QObject *parent) : ReportTable(ApiV1Service(), parent) {}

ReportTable::ReportTable(ApiV1Service api, QObject *parent) : PageObject(parent), m_api(api)
{
    m_typeAhead.setSingleShot(true);
    // The text is read when the timer fires, not when it was started, so the search uses the
    // latest typing.
    connect(&m_typeAhead, &QTimer::timeout, this, [this] { launch(suggestParties(m_partyText)); });
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        // There is no counter before the first export, and a report without rows would divide by
        // zero.
        if (!m_rowsWritten || m_rowsToWrite <= 0)
            return;
        // 1500 of 6000 rows gives 0.25. The cast keeps the division from being done in whole
        // numbers, and the cap holds the value at 1 if the counter runs past the row count.
        m_exportProgress = std::min(1.0, double(m_rowsWritten->load()) / m_rowsToWrite);
        Q_EMIT exportProgressChanged();
    });
}

ReportTable::~ReportTable() = default;

void ReportTable::setArguments(const QVariant &arguments)
{
    m_arguments = arguments;
    // Emptied first, so an argument of another type shows an empty report rather than the previous
    // one.
    m_rows = ReportRows();
    if (arguments.canConvert<tableArg>()) {
        const auto argument = arguments.value<tableArg>();
        m_rows = argument.prepared ? *argument.prepared : ReportRows::fromArgument(argument);
    }
    // Set directly, not through setFilters(), which would skip the redraw when no filter was
    // active; here the rows are new and the grid must be rebuilt in any case.
    m_filters = {};
    redraw();
    Q_EMIT reportChanged();
    Q_EMIT filtersChanged();
}

QStringList ReportTable::menuEntries() const
{
    // A sale gets all four entries, an estimate Edit and Share, a purchase or sale return Filter
    // and Share, and the other kinds Share alone.
    QStringList entries;
    if (kind() == ReportType::sale)
        entries.append(kKotHistory);
    if (kind() == ReportType::sale || kind() == ReportType::estimate)
        entries.append(kEdit);
    if (kind() == ReportType::sale || kind() == ReportType::purchase ||
        kind() == ReportType::saleReturn)
        entries.append(kFilter);
    entries.append(kShare);
    return entries;
}

QStringList ReportTable::paymentModes()
{
    return {QStringLiteral("Cash"), QStringLiteral("Bank Transfer"), QStringLiteral("UPI"),
            QStringLiteral("Credit")};
}

QString ReportTable::goToTitle() const
{
    return kind() == ReportType::estimate ? QStringLiteral("Go to Estimate")
                                          : QStringLiteral("Go to Sale");
}

QString ReportTable::goToLabel() const
{
    return kind() == ReportType::estimate ? QStringLiteral("Enter Estimate no")
                                          : QStringLiteral("Enter Invoice no");
}

void ReportTable::setDialog(Dialog dialog)
{
    assign(m_dialog, dialog, &ReportTable::dialogChanged);
}

void ReportTable::setFilters(ReportFilters filters)
{
    // Compared before the move below, which may leave the parameter's texts empty.
    const bool changed = filters.party != m_filters.party || filters.mode != m_filters.mode;
    m_filters = std::move(filters);
    if (!changed)
        return;
    Q_EMIT filtersChanged();
    // The grid is rebuilt only for a real change, since each rebuild resets the model and with it
    // the views.
    redraw();
}

void ReportTable::redraw()
{
    m_model.setGrid(m_rows.grid(m_filters, ReportTarget::screen));
}

void ReportTable::chooseMenuEntry(const QString &entry)
{
    // Refuses entries the present kind does not offer. It also lets the last branch below stand
    // for Share without testing for it.
    if (!menuEntries().contains(entry))
        return;
    if (entry == kKotHistory)
        setDialog(Dialog::KotHistory);
    else if (entry == kEdit)
        setDialog(Dialog::GoTo);
    else if (entry == kFilter)
        setDialog(Dialog::FilterType);
    else
        share();
}

void ReportTable::closeDialog()
{
    setDialog(Dialog::None);
}

void ReportTable::chooseFilterType(const QString &type)
{
    // A choice that arrives after the type dialog has closed must not open another one.
    if (m_dialog != Dialog::FilterType)
        return;
    if (type == QLatin1String("Party")) {
        setDialog(Dialog::Party);
    } else if (type == QLatin1String("Payment Mode") && offersPaymentMode()) {
        // The dialog starts without a mode, and the table shows what that means:
        // the whole report (or the party's rows) until a mode is chosen.
        setFilters({m_filters.party, QString()});
        setDialog(Dialog::PaymentMode);
    }
}

void ReportTable::removeFilter()
{
    setFilters({});
    setDialog(Dialog::None);
}

void ReportTable::chooseMode(const QString &mode)
{
    // Picking a mode filters the table at once and drops any party filter; chooseParty() does the
    // reverse, so the most recent choice of the two is the one that applies.
    if (!paymentModes().contains(mode))
        return;
    setFilters({QString(), mode});
}

void ReportTable::submitMode()
{
    // The filter is already in force by now, so this only insists that a mode was picked before
    // the dialog closes.
    if (m_filters.mode.isEmpty()) {
        globals().errorSnackBar(selectMode);
        return;
    }
    setDialog(Dialog::None);
}

void ReportTable::setPartyText(const QString &text)
{
    if (!assign(m_partyText, text, &ReportTable::partyTextChanged))
        return;
    // Raised at the keystroke, not when the timer fires, so an answer still on its way is outdated
    // at once and cannot fill the list during the pause.
    ++m_suggestionGeneration;
    m_typeAhead.start(Delays::typeAhead);
}

QCoro::Task<> ReportTable::suggestParties(QString text)
{
    // Each run remembers its own number. If this run is 5 and a keystroke during the await raises
    // the counter to 6, the comparison at the end fails and the answer is dropped.
    const quint64 generation = ++m_suggestionGeneration;
    const QString trimmed = text.trimmed();
    bool whole = false;
    // Only the success flag matters: "12" is a whole number and asks nothing, while "12a" is
    // searched. Both a number and an empty text still reach the end with no names, which clears
    // the list.
    trimmed.toLongLong(&whole);
    QStringList names;
    if (!trimmed.isEmpty() && !whole) {
        // The whole list of the report's side; the typed text does not narrow it.
        PartyService service(m_api);
        std::optional<QList<Party>> parties;
        if (kind() == ReportType::purchase)
            parties = co_await guarded(service.getCreditPurchaseParties());
        else
            parties = co_await guarded(service.getCreditSaleParties());
        // A failed request counts as an empty list, so old suggestions do not stay on screen.
        for (const Party &party : parties.value_or(QList<Party>()))
            names.append(party.name.value_or(QString()));
    }
    if (generation != m_suggestionGeneration)
        co_return; // a later keystroke asks again
    assign(m_partySuggestions, names, &ReportTable::partySuggestionsChanged);
}

void ReportTable::chooseParty(const QString &name)
{
    // Setting the text starts the type-ahead timer, so the stop has to come after it; in the other
    // order, choosing a suggestion would start a new search for its name.
    setPartyText(name);
    m_typeAhead.stop();
    setFilters({name, QString()});
    setDialog(Dialog::None);
}

void ReportTable::clearParty()
{
    // The mode filter survives, unlike in removeFilter(), which clears both.
    setFilters({QString(), m_filters.mode});
    setDialog(Dialog::None);
}

void ReportTable::addParty()
{
    // The report's own side: suppliers for purchases, customers for the rest.
    const PartyKind side =
        kind() == ReportType::purchase ? PartyKind::supplier : PartyKind::customer;
    navigator().pushNamed(Routes::createParty,
                          QVariant::fromValue(CreatePartyArguments::newParty(side)));
}

void ReportTable::setKotInvoiceText(const QString &text)
{
    assign(m_kotInvoiceText, text, &ReportTable::kotInvoiceTextChanged);
}

void ReportTable::setGoToText(const QString &text)
{
    assign(m_goToText, text, &ReportTable::goToTextChanged);
}

void ReportTable::setKotHistory(KotHistorySheet *sheet)
{
    if (m_kotHistory == sheet)
        return;
    m_kotHistory = sheet;
    Q_EMIT kotHistoryChanged();
}

void ReportTable::submitKotHistory()
{
    if (busy())
        return;
    launch(kotHistoryFlow());
}

QCoro::Task<> ReportTable::kotHistoryFlow()
{
    // Held until the coroutine ends, including while the history is shown, so a second submit is
    // ignored for that long.
    const BusyScope busy(this);
    const ApiResponse response =
        co_await guarded(SalesService(m_api).getSingleSaleOrder(m_kotInvoiceText));
    if (!response.isSuccess())
        co_return; // the client has shown why; the dialog stays open
    const std::shared_ptr<Order> sale = orderUnder(response, "salesOrder");
    if (!sale) {
        globals().errorSnackBar(unreadableOrder);
        co_return;
    }
    // The order was found, so the dialog has done its work and closes even when the sale turns out
    // to have no usable kot id.
    setDialog(Dialog::None);
    // The id can be absent, empty, or a text that stands for null; each of them means there is no
    // history to ask for.
    if (!sale->kotId || sale->kotId->isEmpty() || tavlo::isNullText(*sale->kotId)) {
        globals().infoSnackBar(kotIdMissing);
        co_return;
    }
    // Without a sheet set through setKotHistory() the flow ends here with the dialog closed.
    if (m_kotHistory)
        co_await guarded(m_kotHistory->showKotHistory(*sale->kotId));
}

void ReportTable::submitGoTo()
{
    if (busy())
        return;
    launch(goToFlow());
}

QCoro::Task<> ReportTable::goToFlow()
{
    const BusyScope busy(this);
    // The menu offers Edit for estimates and sales alone, so what follows this branch handles the
    // sale.
    if (kind() == ReportType::estimate) {
        const ApiResponse response =
            co_await guarded(EstimateService(m_api).getEstimate(m_goToText));
        if (!response.isSuccess())
            co_return;
        const std::shared_ptr<Order> estimate = orderUnder(response, "estimate");
        if (!estimate) {
            globals().errorSnackBar(unreadableOrder);
            co_return;
        }
        EstimateBillingPageArgs args;
        args.estimateOrder = estimate;
        // An estimate opens in edit mode, whereas a sale below opens its checkout with editing
        // off.
        args.isEdit = true;
        navigator().pushNamed(Routes::createEstimate, QVariant::fromValue(args));
        co_return;
    }
    const ApiResponse response =
        co_await guarded(SalesService(m_api).getSingleSaleOrder(m_goToText));
    if (!response.isSuccess())
        co_return;
    const std::shared_ptr<Order> sale = orderUnder(response, "salesOrder");
    if (!sale) {
        globals().errorSnackBar(unreadableOrder);
        co_return;
    }
    CheckoutPageArgs args;
    args.orderType = OrderType::sale;
    args.order = sale;
    args.editable = false;
    navigator().pushNamed(Routes::checkout, QVariant::fromValue(args));
}

void ReportTable::setExporting(bool exporting)
{
    assign(m_exporting, exporting, &ReportTable::exportingChanged);
}

void ReportTable::share()
{
    if (m_exporting)
        return;
    // The page goes in as a parameter because a capture would die with the temporary lambda while
    // the export is still running.
    launch([](ReportTable *page) -> QCoro::Task<> {
        co_await page->exportFlow();
    }(this));
}

QCoro::Task<bool> ReportTable::exportFlow()
{
    // Tested again because this coroutine can be started without share(). The flag is set before
    // the first await, so no second export can slip in between.
    if (m_exporting)
        co_return false;
    setExporting(true);
    const ReportExportOutput output = ReportExportOutput::fromApplication();
    const QString path = output.pathFor(kind());
    // The rows on screen: a filtered report never sends the other parties' bills.
    const ReportGrid grid = m_rows.grid(m_filters, ReportTarget::file);
    m_rowsToWrite = grid.rowCount();
    // Each export gets a new counter starting at 0, shared between the page and the writer. It is
    // atomic so that the progress timer can read it while rows are being written.
    m_rowsWritten = std::make_shared<std::atomic<int>>(0);
    m_exportProgress = 0;
    Q_EMIT exportProgressChanged();
    // The timer publishes progress every 100 ms. A report of 1999 rows never starts it and goes
    // straight from 0 to 1.
    if (m_rowsToWrite >= kLargeExport)
        m_progressTimer.start();

    const auto result =
        co_await guarded(tavlo::documents::writeReportWorkbookOnWorker(grid, path, m_rowsWritten));
    // This clean-up comes before the result is looked at, so a failed export also stops the timer
    // and leaves the page ready for another try.
    m_progressTimer.stop();
    m_exportProgress = 1;
    Q_EMIT exportProgressChanged();
    setExporting(false);
    if (!result.ok) {
        globals().errorSnackBar(exportFailed);
        co_return false;
    }
    if (kind() == ReportType::sale)
        globals().infoSnackBar(QStringLiteral("Downloaded at %1").arg(result.path));
    // Where no share target is set, the file simply stays at its path and the export still counts
    // as done.
    if (output.share)
        output.share->shareFile(result.path, QString::fromLatin1(tavlo::documents::kXlsxMimeType));
    co_return true;
}
