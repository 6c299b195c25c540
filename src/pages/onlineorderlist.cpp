/*
 * Keeps the loaded orders in one full list and derives the visible cards from it. Loads and accept
 * or reject decisions change the full list, filters only select from it, and both go through
 * showFiltered() to rebuild the cards. Two counters settle overlaps: a load notes both before it
 * waits and drops its answer when either has moved.
 */
#include "onlineorderlist.h"

#include "app/globalservices.h"
#include "core/delays.h"
#include "services/onlineorderservices.h"
#include "state/onlineorderfeed.h"

#include <optional>

OnlineOrderList::OnlineOrderList(QObject *parent) : PageObject(parent)
{
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        // A load the user waits for, or an accept, is under way: the next tick asks.
        if (!busy())
            launch(refreshQuietly());
    });
}

OnlineOrderList::~OnlineOrderList() = default;

void OnlineOrderList::opened()
{
    launch(getOrderHistory());
    m_refreshTimer.start(Delays::onlineOrdersRefresh);
}

QStringList OnlineOrderList::statusChoices()
{
    return {all,
            QStringLiteral("PENDING"),
            QStringLiteral("CONFIRMED"),
            QStringLiteral("ON THE WAY"),
            QStringLiteral("DELIVERED"),
            QStringLiteral("COMPLETED"),
            QStringLiteral("RETURNED"),
            QStringLiteral("REJECTED")};
}

QString OnlineOrderList::startText() const
{
    return m_startDate.isValid() ? m_startDate.toString(QStringLiteral("yyyy-MM-dd"))
                                 : startPlaceholder;
}

QString OnlineOrderList::endText() const
{
    return m_endDate.isValid() ? m_endDate.toString(QStringLiteral("yyyy-MM-dd")) : endPlaceholder;
}

void OnlineOrderList::filterData(const QString &status)
{
    // An unknown status leaves the current filter and cards as they are.
    if (!statusChoices().contains(status))
        return;
    m_statusFilter = status;
    if (status == all) {
        m_dateRowVisible = true;
        m_filter = Filter::None;
        Q_EMIT filterChanged();
        // The orders already in memory appear unfiltered at once; the new load replaces them when
        // it succeeds.
        showFiltered();
        launch(getOrderHistory());
        return;
    }
    // Hiding the date row does not clear the picked days, so a later pick of one day applies the
    // period straight away.
    m_dateRowVisible = status != QLatin1String("PENDING") && status != QLatin1String("CONFIRMED");
    m_filter = Filter::Status;
    Q_EMIT filterChanged();
    showFiltered();
}

void OnlineOrderList::pickStartDate(QDate date)
{
    if (!date.isValid())
        return;
    m_startDate = date;
    Q_EMIT filterChanged();
    dateFilterData();
}

void OnlineOrderList::pickEndDate(QDate date)
{
    if (!date.isValid())
        return;
    m_endDate = date;
    Q_EMIT filterChanged();
    dateFilterData();
}

void OnlineOrderList::dateFilterData()
{
    // With one day picked the cards keep their previous filter; the second pick switches to the
    // period.
    if (!m_startDate.isValid() || !m_endDate.isValid())
        return;
    m_filter = Filter::Dates;
    showFiltered();
}

void OnlineOrderList::showFiltered()
{
    QList<OnlineOrder> shown;
    switch (m_filter) {
    case Filter::None:
        shown = m_allOrders;
        break;
    case Filter::Status: {
        // The choices are in capitals but the comparison is made in lower case: "ON THE WAY" looks
        // for "on the way".
        const QString wanted = m_statusFilter.toLower();
        for (const OnlineOrder &order : m_allOrders)
            if (order.status() == wanted)
                shown.append(order);
        break;
    }
    case Filter::Dates:
        for (const OnlineOrder &order : m_allOrders) {
            const QDate day = order.day();
            // Both ends count: from 2024-03-01 to 2024-03-05 keeps orders of either day. An order
            // without a valid day is left out, and a start after the end matches nothing.
            if (day.isValid() && day >= m_startDate && day <= m_endDate)
                shown.append(order);
        }
        break;
    }
    m_shown.setOrders(std::move(shown));
}

void OnlineOrderList::setLoadFailed(bool failed)
{
    if (m_loadFailed == failed)
        return;
    m_loadFailed = failed;
    Q_EMIT loadFailedChanged();
}

QString OnlineOrderList::idAt(int position) const
{
    // The position refers to the filtered cards, not to m_allOrders. Outside the range the id is
    // empty, which decide() ignores.
    const auto &shown = m_shown.orders();
    if (position < 0 || position >= shown.size())
        return {};
    return shown.at(position)._id.value_or(QString());
}

void OnlineOrderList::orderAccept(int position)
{
    // The position becomes an id before the task first waits, because a refresh may rebuild the
    // cards in the meantime.
    launch(decide(idAt(position), true));
}

void OnlineOrderList::orderReject(int position)
{
    launch(decide(idAt(position), false));
}

void OnlineOrderList::refresh()
{
    launch(getOrderHistory());
}

QCoro::Task<> OnlineOrderList::getOrderHistory()
{
    co_await load(false);
}

QCoro::Task<> OnlineOrderList::refreshQuietly()
{
    co_await load(true);
}

QCoro::Task<> OnlineOrderList::load(bool quiet)
{
    const quint64 loadNumber = ++m_loads;
    const quint64 decisions = m_decisions;
    // Filled only for a load the user waits for; the scope then lasts until the coroutine ends, on
    // its early exits too.
    std::optional<BusyScope> busy;
    if (!quiet)
        busy.emplace(this);
    const ApiV1Service api = quiet ? ApiV1Service().silent() : ApiV1Service();
    auto orders = co_await guarded(OnlineOrderFeed::load(api));
    // A later load shows its own list; an accept or reject since may not be in this one.
    if (loadNumber != m_loads || decisions != m_decisions)
        co_return;
    // A quiet failure changes neither the cards nor the failure flag, while a success of either
    // kind clears the flag.
    if (!orders) {
        if (!quiet)
            setLoadFailed(true);
        co_return;
    }
    setLoadFailed(false);
    m_allOrders = std::move(*orders);
    showFiltered();
    OnlineOrderFeed::announce(m_allOrders);
}

QCoro::Task<> OnlineOrderList::decide(QString id, bool accept)
{
    if (id.isEmpty())
        co_return;
    const BusyScope busy(this);
    // Raised before the request is sent, so a load already waiting drops its answer even if the
    // decision then fails.
    ++m_decisions;
    ApiResponse response;
    if (accept)
        response = co_await guarded(OrderStatus().orderAcceptAll(id));
    else
        response = co_await guarded(OrderStatus().orderRejectAll(id));
    if (!response.isSuccess()) {
        // The backend client has said why, unless the answer carried no message.
        if (!response.message() && !response.isUnreachable())
            globals().errorSnackBar(accept ? QStringLiteral("The order could not be accepted")
                                           : QStringLiteral("The order could not be rejected"));
        co_return;
    }
    const QString status = accept ? QStringLiteral("confirmed") : QStringLiteral("rejected");
    // The status is set in memory without a new load. Filtering again then takes a confirmed order
    // out of the "PENDING" cards, while it stays in the full list.
    for (OnlineOrder &order : m_allOrders)
        if (order._id == id)
            order.setStatus(status);
    showFiltered();
}
