/*
 * Fetches the shop's online orders and accepts or rejects one of them by id, each with one request
 * whose answer is returned as it came.
 */
#include "onlineorderservices.h"

#include "core/urlencoding.h"

using tavlo::encodePathSegment;

QCoro::Task<ApiResponse> OrderServices::orderHistory()
{
    co_return co_await m_api.getRequest(QStringLiteral("/myorders"));
}

QCoro::Task<ApiResponse> OrderStatus::orderAcceptAll(QString id)
{
    // Although a GET, this changes the order, so it must not serve as a refresh.
    co_return co_await m_api.getRequest(QStringLiteral("/myorders/acceptall/") +
                                        encodePathSegment(id));
}

QCoro::Task<ApiResponse> OrderStatus::orderRejectAll(QString id)
{
    co_return co_await m_api.getRequest(QStringLiteral("/myorders/rejectall/") +
                                        encodePathSegment(id));
}
