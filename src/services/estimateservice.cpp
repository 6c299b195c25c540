/*
 * Creates, replaces, converts, counts and fetches estimates. The three writing operations follow
 * one order: build the body, derive the retry headers from it, send, then settle the keys with the
 * answer. An order that lacks a needed id or does not encode is answered with notSent and causes
 * no request. Updating and converting address the estimate by its backend id, fetching by its
 * estimate number.
 */
#include "estimateservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"
#include "orderbodies.h"

namespace {

// Guards the operations that put the id into the path. A missing id, an empty one and one that is
// merely a null text all count as having none.
bool hasBackendId(const Order &order)
{
    return order._id && !order._id->isEmpty() && !tavlo::isNullText(*order._id);
}

QString estimatePath(const Order &order)
{
    return QStringLiteral("/estimate/") + tavlo::encodePathSegment(order._id.value_or(QString()));
}

} // namespace

QCoro::Task<ApiResponse> EstimateService::createEstimateOrder(Order order, QString estimateNum,
                                                              std::shared_ptr<SaveKeys> keys)
{
    const QString path = QStringLiteral("/estimate/new");
    QString error;
    auto body = tavlo::bodies::estimate(order, estimateNum, &error);
    if (!body) {
        qCWarning(lcServices) << "estimate not sent:" << error;
        co_return ApiResponse::notSent(error);
    }
    // Reads the body before it is moved into the request. The estimate number is named separately
    // here, unlike in the update, where it comes from the order itself.
    auto headers =
        SaveKeys::headersFor(keys, QStringLiteral("POST ") + path, *body, {"estimateNum"});
    const ApiResponse response =
        co_await m_api.postRequest(path, std::move(*body), std::nullopt, headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> EstimateService::updateEstimateOrder(Order order,
                                                              std::shared_ptr<SaveKeys> keys)
{
    if (!hasBackendId(order))
        co_return ApiResponse::notSent(QStringLiteral("the estimate has no backend id"));
    const QString path = estimatePath(order);
    QString error;
    auto body = tavlo::bodies::estimate(order, order.estimateNum, &error);
    if (!body) {
        qCWarning(lcServices) << "estimate update not sent:" << error;
        co_return ApiResponse::notSent(error);
    }
    auto headers = SaveKeys::headersFor(keys, QStringLiteral("PUT ") + path, *body);
    const ApiResponse response = co_await m_api.putRequest(path, std::move(*body), headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> EstimateService::convertEstimateToSales(Order order, QString invoiceNum,
                                                                 std::shared_ptr<SaveKeys> keys)
{
    if (!hasBackendId(order))
        co_return ApiResponse::notSent(QStringLiteral("the estimate has no backend id"));
    const QString path = estimatePath(order);
    // The conversion body holds no order lines, so building it cannot fail and needs no error
    // branch.
    tavlo::Json body = tavlo::bodies::estimateConversion(order, invoiceNum);
    // Updating uses the same path with PUT, so the method in this text is what tells the two
    // operations apart.
    auto headers = SaveKeys::headersFor(keys, QStringLiteral("POST ") + path, body, {"invoiceNum"});
    const ApiResponse response =
        co_await m_api.postRequest(path, std::move(body), std::nullopt, headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> EstimateService::getNumberOfEstimates()
{
    return m_api.getRequest(QStringLiteral("/estimatesNum"));
}

QCoro::Task<ApiResponse> EstimateService::getEstimate(QString estimateNum)
{
    return m_api.getRequest(QStringLiteral("/estimate/") + tavlo::encodePathSegment(estimateNum));
}
