/*
 * Keeps the drawer's count of waiting orders current. Opening, a repeating timer and the return
 * from the inbox all run the same refresh(), which passes the loaded orders to the feed's
 * announcement and signals a change only when the number differs.
 */
#include "onlineorderbadge.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "state/onlineorderfeed.h"

OnlineOrderBadge::OnlineOrderBadge(QObject *parent) : PageObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { launch(refresh()); });
}

OnlineOrderBadge::~OnlineOrderBadge() = default;

void OnlineOrderBadge::opened()
{
    launch(refresh());
    m_timer.start(Delays::onlineOrdersRefresh);
}

void OnlineOrderBadge::openInbox()
{
    launch(openInboxTask());
}

QCoro::Task<> OnlineOrderBadge::openInboxTask()
{
    co_await guarded(navigator().pushNamedForResult(Routes::onlineOrders));
    co_await refresh();
}

QCoro::Task<> OnlineOrderBadge::refresh()
{
    const quint64 load = ++m_loads;
    const auto orders = co_await guarded(OnlineOrderFeed::load(ApiV1Service().silent()));
    // A newer refresh has raised the counter meanwhile, or this load failed; the count already
    // shown stays.
    if (load != m_loads || !orders)
        co_return;
    OnlineOrderFeed::announce(*orders);
    const auto count = static_cast<int>(OnlineOrderFeed::pendingIds(*orders).size());
    if (count == m_pendingCount)
        co_return;
    m_pendingCount = count;
    Q_EMIT pendingCountChanged();
}
