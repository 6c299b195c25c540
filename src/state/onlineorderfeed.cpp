/*
 * Turns the backend's order history into a newest-first list and passes the ids of the waiting
 * orders to the chime. Nothing is stored here: a caller keeps the list that load gives and hands
 * it to announce itself.
 */
#include "onlineorderfeed.h"

#include "core/locator.h"
#include "core/logging.h"
#include "platform/orderchime.h"
#include "services/onlineorderservices.h"

#include <algorithm>

namespace OnlineOrderFeed {

QCoro::Task<std::optional<QList<OnlineOrder>>> load(ApiV1Service api)
{
    const ApiResponse response = co_await OrderServices(api).orderHistory();
    if (!response.isSuccess())
        co_return std::nullopt;
    QString error;
    auto orders = onlineOrdersFromList(response.body, &error);
    if (!orders) {
        qCWarning(lcState) << "online orders: the answer does not decode:" << error;
        co_return std::nullopt;
    }
    std::reverse(orders->begin(), orders->end());
    co_return orders;
}

QStringList pendingIds(const QList<OnlineOrder> &orders)
{
    QStringList ids;
    for (const OnlineOrder &order : orders)
        if (order.status() == pending)
            ids.append(order._id.value_or(QString()));
    return ids;
}

void announce(const QList<OnlineOrder> &orders)
{
    // Without a registered chime the announcement is skipped silently.
    if (locator().isRegistered<OrderChime>())
        locator().get<OrderChime>().announce(pendingIds(orders));
}

} // namespace OnlineOrderFeed
