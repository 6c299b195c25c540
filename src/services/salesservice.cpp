/*
 * Sends sale requests through the backend client and hands the answers back undecoded. Saving
 * depends on its order: the body is encoded, its key is looked up, the request is sent, and the
 * answer then settles the key.
 */
#include "salesservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"
#include "orderbodies.h"

QCoro::Task<ApiResponse> SalesService::createSalesOrder(Order order, QString invoiceNum,
                                                        std::shared_ptr<SaveKeys> keys)
{
    const QString path = QStringLiteral("/salesOrder/new");
    QString error;
    auto body = tavlo::bodies::salesOrder(order, invoiceNum, &error);
    if (!body) {
        qCWarning(lcServices) << "sale not sent:" << error;
        co_return ApiResponse::notSent(error);
    }
    // The key is digested from the body, so this has to run before the body is moved into the
    // request.
    auto headers =
        SaveKeys::headersFor(keys, QStringLiteral("POST ") + path, *body, {"invoiceNum"});
    const ApiResponse response =
        co_await m_api.postRequest(path, std::move(*body), std::nullopt, headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> SalesService::getNumberOfSales()
{
    return m_api.getRequest(QStringLiteral("/salesNum"));
}

QCoro::Task<ApiResponse> SalesService::getSingleSaleOrder(QString invoiceNum)
{
    return m_api.getRequest(QStringLiteral("/salesOrder/") + tavlo::encodePathSegment(invoiceNum));
}
