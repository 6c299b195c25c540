/*
 * Turns operations on pending bills into backend requests. Creating and replacing a bill differ
 * only in method and path, so both go through save(), which encodes the bill, prepares the retry
 * headers, sends the request and settles the keys with the answer. Listing and deleting carry no
 * body and hand back the API's task directly.
 */
#include "billingservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"

QCoro::Task<ApiResponse> BillingService::getAllBillingOrder()
{
    return m_api.getRequest(QStringLiteral("/billingOrder/all"));
}

QCoro::Task<ApiResponse> BillingService::createBillingOrder(Order bill,
                                                            std::shared_ptr<SaveKeys> keys)
{
    return save("POST", QStringLiteral("/billingorder/new"), std::move(bill), std::move(keys));
}

QCoro::Task<ApiResponse> BillingService::updateBillingOrder(Order bill,
                                                            std::shared_ptr<SaveKeys> keys)
{
    QString path =
        QStringLiteral("/billingorder/") + tavlo::encodePathSegment(bill.kotId.value_or(QString()));
    return save("PUT", std::move(path), std::move(bill), std::move(keys));
}

QCoro::Task<ApiResponse> BillingService::deleteBillingOrder(QString kotId)
{
    return m_api.deleteRequest(QStringLiteral("/billingOrder/") + tavlo::encodePathSegment(kotId));
}

QCoro::Task<ApiResponse> BillingService::save(QByteArray method, QString path, Order bill,
                                              std::shared_ptr<SaveKeys> keys)
{
    QString error;
    auto body = bill.toMapForCopy(&error);
    // A bill that cannot be encoded ends here, before headers are prepared, so the keys are
    // untouched and the caller gets a notSent answer holding the reason.
    if (!body) {
        qCWarning(lcServices) << "pending bill not sent:" << error;
        co_return ApiResponse::notSent(error);
    }
    // Has to run before the request, because the body is read here and moved away when it is sent.
    auto headers =
        SaveKeys::headersFor(keys, QString::fromLatin1(method) + QLatin1Char(' ') + path, *body);
    ApiResponse response;
    if (method == "POST")
        response = co_await m_api.postRequest(path, std::move(*body), std::nullopt, headers);
    else
        response = co_await m_api.putRequest(path, std::move(*body), headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}
