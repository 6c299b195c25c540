#pragma once

#include "models/onlineorder.h"
#include "net/apiv1service.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

/**
 * What the inbox and the home screen's badge share: the shop's online
 * orders fetched and decoded newest first, and the announcement of pending
 * ones.
 */
namespace OnlineOrderFeed {

/** The status of an order that waits for the shop. */
inline const QString pending = QStringLiteral("pending");

/**
 * GET "/myorders" through `api`, the list reversed (the backend sends the
 * latest last). Nothing when the request fails or the answer does not decode
 * (logged).
 */
QCoro::Task<std::optional<QList<OnlineOrder>>> load(ApiV1Service api);

/** The ids of the orders whose status is "pending". */
[[nodiscard]] QStringList pendingIds(const QList<OnlineOrder> &orders);

/** Tells the order chime about the pending orders (it sounds once for each new one). */
void announce(const QList<OnlineOrder> &orders);

} // namespace OnlineOrderFeed
