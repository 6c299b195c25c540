#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "savekeys.h"

#include <memory>

/**
 * Purchases on the backend: saving a purchase and the purchases count its
 * invoice number is made from.
 */
class PurchaseService
{
public:
    PurchaseService() = default;
    explicit PurchaseService(ApiV1Service api) : m_api(api) {}

    /**
     * POST "/purchaseOrder/new" with exactly "orderItems" (purchase form),
     * "modeOfPayment", "party", "invoiceNum", and an Idempotency-Key from `keys`.
     * The answer's "purchaseOrder" is the stored purchase.
     */
    QCoro::Task<ApiResponse> createPurchaseOrder(Order order, QString invoiceNum,
                                                 std::shared_ptr<SaveKeys> keys = {});

    /** GET "/purchasesNum"; callers read "numPurchases". */
    QCoro::Task<ApiResponse> getNumberOfPurchases();

private:
    ApiV1Service m_api;
};
