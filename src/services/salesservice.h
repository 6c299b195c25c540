#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "savekeys.h"

#include <memory>

/**
 * Sales on the backend: saving a sale, the sales count its invoice number is
 * made from, and a stored sale by invoice number.
 *
 *     SalesService sales;
 *     auto count = co_await sales.getNumberOfSales();          // body["numSales"]
 *     auto saved = co_await sales.createSalesOrder(order, "42", keys);
 *     // saved.body["salesOrder"]["invoiceNum"]: the number it was stored under
 */
class SalesService
{
public:
    SalesService() = default;
    explicit SalesService(ApiV1Service api) : m_api(api) {}

    /**
     * POST "/salesOrder/new" with the sale body (tavlo::bodies::salesOrder) and
     * an Idempotency-Key from `keys` (the number is not part of the key's
     * content: a retry after reading the count again keeps the key). Nothing is
     * sent when a line cannot be encoded (failure NotSent).
     */
    QCoro::Task<ApiResponse> createSalesOrder(Order order, QString invoiceNum,
                                              std::shared_ptr<SaveKeys> keys = {});

    /** GET "/salesNum"; callers read "numSales", the highest invoice number used so far. */
    QCoro::Task<ApiResponse> getNumberOfSales();

    /** GET "/salesOrder/{invoiceNum}"; callers read "salesOrder", an order. */
    QCoro::Task<ApiResponse> getSingleSaleOrder(QString invoiceNum);

private:
    ApiV1Service m_api;
};
