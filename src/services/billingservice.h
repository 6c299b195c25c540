#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "savekeys.h"

#include <memory>

/**
 * Pending bills (open table bills) on the backend, keyed by their "kotId".
 * The paths differ in case: "/billingOrder/" to list and delete,
 * "/billingorder/" to create and replace.
 */
class BillingService
{
public:
    BillingService() = default;
    explicit BillingService(ApiV1Service api) : m_api(api) {}

    /** GET "/billingOrder/all"; callers read "allBillingOrder", a list of orders. */
    QCoro::Task<ApiResponse> getAllBillingOrder();

    /** POST "/billingorder/new" with the bill in copy form (Order::toMapForCopy). */
    QCoro::Task<ApiResponse> createBillingOrder(Order bill, std::shared_ptr<SaveKeys> keys = {});

    /** PUT "/billingorder/{kotId}" with the bill in copy form. */
    QCoro::Task<ApiResponse> updateBillingOrder(Order bill, std::shared_ptr<SaveKeys> keys = {});

    /** DELETE "/billingOrder/{kotId}". */
    QCoro::Task<ApiResponse> deleteBillingOrder(QString kotId);

private:
    QCoro::Task<ApiResponse> save(QByteArray method, QString path, Order bill,
                                  std::shared_ptr<SaveKeys> keys);

    ApiV1Service m_api;
};
