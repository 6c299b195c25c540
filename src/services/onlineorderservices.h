#pragma once

#include "net/apiv1service.h"

/**
 * The shop's online orders on the backend. The answer is a JSON array of
 * orders (see OnlineOrder).
 */
class OrderServices
{
public:
    OrderServices() = default;
    explicit OrderServices(ApiV1Service api) : m_api(api) {}

    /** GET "/myorders": the shop's online orders, the latest last. */
    QCoro::Task<ApiResponse> orderHistory();

private:
    ApiV1Service m_api;
};

/**
 * Accepting and rejecting one online order. Both answer the shop's orders as
 * "/myorders" does.
 */
class OrderStatus
{
public:
    OrderStatus() = default;
    explicit OrderStatus(ApiV1Service api) : m_api(api) {}

    /** GET "/myorders/acceptall/{id}": the order's items become "confirmed". */
    QCoro::Task<ApiResponse> orderAcceptAll(QString id);
    /** GET "/myorders/rejectall/{id}": the order's items become "rejected". */
    QCoro::Task<ApiResponse> orderRejectAll(QString id);

private:
    ApiV1Service m_api;
};
