#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "savekeys.h"

#include <memory>

/** Sales returns on the backend. */
class SalesReturnService
{
public:
    SalesReturnService() = default;
    explicit SalesReturnService(ApiV1Service api) : m_api(api) {}

    /**
     * Loads the signed-in account (UserService::me), then POST
     * "/salesOrder/return" with the return body (tavlo::bodies::salesReturn):
     * "user" is the account's "_id", "createdAt" the local time of sending,
     * "total" `totalText` as a number. A failed account load is the result and
     * nothing is sent. The Idempotency-Key leaves out "invoiceNum" and
     * "createdAt", which a retry makes anew.
     */
    QCoro::Task<ApiResponse> createSalesReturnOrder(Order order, QString invoiceNum,
                                                    QString totalText,
                                                    std::shared_ptr<SaveKeys> keys = {});

private:
    ApiV1Service m_api;
};
