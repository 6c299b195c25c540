#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "savekeys.h"

#include <memory>

/**
 * Estimates (quotations) on the backend: new, replaced, converted into a sale,
 * the estimates count and an estimate by number.
 */
class EstimateService
{
public:
    EstimateService() = default;
    explicit EstimateService(ApiV1Service api) : m_api(api) {}

    /**
     * POST "/estimate/new": "orderItems" (sale form), "reciverName",
     * "businessName", "businessAddress", "gst", "estimateNum" = `estimateNum`.
     * The answer's "estimate" is the stored estimate.
     */
    QCoro::Task<ApiResponse> createEstimateOrder(Order order, QString estimateNum,
                                                 std::shared_ptr<SaveKeys> keys = {});

    /** PUT "/estimate/{order._id}" with the same keys and the order's own "estimateNum". */
    QCoro::Task<ApiResponse> updateEstimateOrder(Order order, std::shared_ptr<SaveKeys> keys = {});

    /**
     * POST "/estimate/{order._id}": "modeOfPayment", "invoiceNum", "party". The
     * answer's "salesOrder" is the sale made from the estimate; an estimate is
     * converted once (409 afterwards).
     */
    QCoro::Task<ApiResponse> convertEstimateToSales(Order order, QString invoiceNum,
                                                    std::shared_ptr<SaveKeys> keys = {});

    /** GET "/estimatesNum"; callers read "numEstimates". */
    QCoro::Task<ApiResponse> getNumberOfEstimates();

    /** GET "/estimate/{estimateNum}"; callers read "estimate", an order. */
    QCoro::Task<ApiResponse> getEstimate(QString estimateNum);

private:
    ApiV1Service m_api;
};
