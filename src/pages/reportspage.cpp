/*
 * Collects the report choice and dates in one ReportInput and turns them into an opened report
 * table. The setters write into that input and signal their changes; viewReport() starts view(),
 * which holds the busy state through its checks and awaited requests. Each of those steps can end
 * the run early, leaving the page as it is. The loaded rows come out of the cubit's state and
 * travel to the table as a route argument.
 */
#include "reportspage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/logging.h"
#include "models/routeargs.h"
#include "pinvalidation.h"
#include "services/pinservice.h"
#include "services/reportservice.h"

#include <utility>

const QString ReportsPage::selectType = QStringLiteral("Please select a report type");
const QString ReportsPage::selectStart = QStringLiteral("Please select start date");
const QString ReportsPage::selectEnd = QStringLiteral("Please select end date");
const QString ReportsPage::unreadable = QStringLiteral("The report could not be read");

namespace {

QString titleOf(ReportType type)
{
    switch (type) {
    case ReportType::sale:
        return QStringLiteral("Sale Report");
    case ReportType::saleReturn:
        return QStringLiteral("Sale Return Report");
    case ReportType::purchase:
        return QStringLiteral("Purchase Report");
    case ReportType::expense:
        return QStringLiteral("Expense Report");
    case ReportType::stock:
        return QStringLiteral("Stock Report");
    case ReportType::estimate:
        return QStringLiteral("Estimate Report");
    }
    return {};
}

/** A picked day's year-month-day text. */
QString dayText(const std::optional<QDateTime> &date)
{
    return date ? date->date().toString(Qt::ISODate) : QString();
}

} // namespace

ReportsPage::ReportsPage(QObject *parent) : PageObject(parent) {}

ReportsPage::~ReportsPage() = default;

QStringList ReportsPage::reportTitles()
{
    QStringList titles;
    for (const ReportType type : reporttype::all())
        titles.append(titleOf(type));
    return titles;
}

int ReportsPage::reportIndex() const
{
    // The index is a position in reporttype::all(), the same list reportTitles() walks, so both
    // must keep using that order.
    return m_input.type ? static_cast<int>(reporttype::all().indexOf(*m_input.type)) : -1;
}

void ReportsPage::toggleReport(int index)
{
    const QList<ReportType> kinds = reporttype::all();
    if (index < 0 || index >= kinds.size())
        return;
    // An empty choice compares unequal to every kind, so the first tap always sets one; tapping
    // the same box twice ends at none, index -1.
    if (m_input.type == kinds[index])
        m_input.type.reset();
    else
        m_input.type = kinds[index];
    Q_EMIT reportIndexChanged();
}

QDate ReportsPage::startDate() const
{
    return m_input.start_date ? m_input.start_date->date() : QDate();
}

void ReportsPage::setStartDate(const QDate &date)
{
    // A value that is not a date arrives here as an invalid QDate and leaves the earlier pick and
    // its error in place.
    if (!date.isValid())
        return;
    m_input.start_date = QDateTime(date, QTime(0, 0));
    Q_EMIT datesChanged();
    // exchange() empties the error and returns the old text, so the signal goes out only when a
    // message was really showing.
    if (!std::exchange(m_startDateError, QString()).isEmpty())
        Q_EMIT errorsChanged();
}

QDate ReportsPage::endDate() const
{
    return m_input.end_date ? m_input.end_date->date() : QDate();
}

void ReportsPage::setEndDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_input.end_date = QDateTime(date, QTime(0, 0));
    Q_EMIT datesChanged();
    if (!std::exchange(m_endDateError, QString()).isEmpty())
        Q_EMIT errorsChanged();
}

QVariant ReportsPage::startDateValue() const
{
    return m_input.start_date ? QVariant(m_input.start_date->date()) : QVariant();
}

QVariant ReportsPage::endDateValue() const
{
    return m_input.end_date ? QVariant(m_input.end_date->date()) : QVariant();
}

void ReportsPage::viewReport()
{
    if (busy())
        return;
    // The page is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while parameters are kept in the coroutine's frame. The wrapper also drops the
    // bool that view() returns.
    launch([](ReportsPage *page) -> QCoro::Task<> {
        co_await page->view();
    }(this));
}

QCoro::Task<std::optional<bool>> ReportsPage::isTodaysReport()
{
    const auto serverDate = co_await guarded(ReportService().getCurrentDate());
    if (!serverDate)
        co_return std::nullopt;
    // The first ten characters are the day in year-month-day form, so "2024-05-01T10:30:00"
    // becomes "2024-05-01" and compares directly with dayText().
    const QString today = serverDate->left(10);
    // A date not picked gives an empty text and so never equals today. A stock report without
    // dates therefore counts as not today's and asks for the PIN when the lock is on.
    co_return dayText(m_input.start_date) == today &&dayText(m_input.end_date) == today;
}

QCoro::Task<bool> ReportsPage::view()
{
    if (busy())
        co_return false;
    const BusyScope busy(this);

    // With no kind chosen this is true as well, so missing dates are reported before the missing
    // kind.
    const bool needsDates = m_input.type != ReportType::stock;
    // Both errors are worked out before either is acted on, so two missing dates are marked
    // together; a date picked since the last try clears its message.
    m_startDateError = needsDates && !m_input.start_date ? selectStart : QString();
    m_endDateError = needsDates && !m_input.end_date ? selectEnd : QString();
    Q_EMIT errorsChanged();
    if (!m_startDateError.isEmpty() || !m_endDateError.isEmpty())
        co_return false;
    if (!m_input.type) {
        globals().errorSnackBar(selectType);
        co_return false;
    }

    const std::optional<bool> locked = co_await guarded(PinService().pinStatus());
    if (!locked)
        co_return false;
    const std::optional<bool> today = co_await guarded(isTodaysReport());
    if (!today)
        co_return false;
    if (*locked && !*today) {
        const std::optional<bool> unlocked = co_await guarded(PinValidation::showPinDialog());
        // Covers both a wrong PIN (false) and a closed prompt (nothing).
        if (unlocked != true)
            co_return false;
    }

    // A copy, because the boxes and dates can change m_input while the request is awaited.
    const ReportInput asked = m_input;
    const bool shown = co_await guarded(m_cubit.getReport(asked));
    if (!shown) {
        // Only an answer that arrived but could not be read gets a message here.
        if (!m_cubit.unreadable().isEmpty())
            globals().errorSnackBar(unreadable);
        co_return false;
    }
    // Reached only after getReport() returned true; std::get throws if the state holds anything
    // other than a ReportsView.
    const auto &rows = std::get<ReportsView>(m_cubit.state());
    tableArg argument;
    argument.expenses = rows.expenses;
    argument.products = rows.products;
    // The kind comes from the loaded rows, not from m_input, which may have changed by now.
    argument.reportKind = reporttype::qualifiedName(rows.type);
    // With prepared rows set, the table takes them as they are instead of building them again from
    // the two lists.
    argument.prepared = rows.rows;
    navigator().pushNamed(Routes::reportTable, QVariant::fromValue(argument));
    co_return true;
}
