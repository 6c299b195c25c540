/*
 * Saves a purchase and fetches the purchase count. A save builds the body first, then its headers,
 * then posts, and finally settles the keys with the same headers and the answer; a body that
 * cannot be built ends the call before any request.
 */
#include "purchaseservice.h"

#include "core/logging.h"
#include "orderbodies.h"

QCoro::Task<ApiResponse> PurchaseService::createPurchaseOrder(Order order, QString invoiceNum,
                                                              std::shared_ptr<SaveKeys> keys)
{
    const QString path = QStringLiteral("/purchaseOrder/new");
    QString error;
    auto body = tavlo::bodies::purchaseOrder(order, invoiceNum, &error);
    if (!body) {
        qCWarning(lcServices) << "purchase not sent:" << error;
        co_return ApiResponse::notSent(error);
    }
    // Made before the post, which moves the body away.
    auto headers =
        SaveKeys::headersFor(keys, QStringLiteral("POST ") + path, *body, {"invoiceNum"});
    const ApiResponse response =
        co_await m_api.postRequest(path, std::move(*body), std::nullopt, headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> PurchaseService::getNumberOfPurchases()
{
    return m_api.getRequest(QStringLiteral("/purchasesNum"));
}
