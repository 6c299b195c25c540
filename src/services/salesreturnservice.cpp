/*
 * Saves a sales return in two requests: the account is fetched first for the user id that the
 * return's body carries, then the return is posted. Three things end the call early, with an
 * answer that tells why: a failed account request, an account without a text id, or a body that
 * cannot be built. Only a posted return reaches settle.
 */
#include "salesreturnservice.h"

#include "core/logging.h"
#include "orderbodies.h"
#include "userservice.h"

QCoro::Task<ApiResponse> SalesReturnService::createSalesReturnOrder(Order order, QString invoiceNum,
                                                                    QString totalText,
                                                                    std::shared_ptr<SaveKeys> keys)
{
    // Copied: the service object need not outlive the first await.
    ApiV1Service api = m_api;
    UserService users(api);
    const ApiResponse account = co_await users.me();
    if (!account.isSuccess())
        co_return account;
    const tavlo::Json &accountBody = account.body;
    if (!accountBody.is_object() || !accountBody.contains("user") ||
        !accountBody["user"].is_object() || !accountBody["user"].contains("_id") ||
        !accountBody["user"]["_id"].is_string())
        co_return account.asBadBody(QStringLiteral("no user id in the account"));
    const tavlo::Json userId = accountBody["user"]["_id"];

    const QString path = QStringLiteral("/salesOrder/return");
    QString error;
    auto body = tavlo::bodies::salesReturn(order, invoiceNum, totalText, userId,
                                           tavlo::DateTime::now(), &error);
    if (!body) {
        qCWarning(lcServices) << "sales return not sent:" << error;
        co_return ApiResponse::notSent(error);
    }
    // The body is read here before the post moves it away. Its "createdAt" is the clock's time, so
    // two attempts at one return differ in it.
    auto headers = SaveKeys::headersFor(keys, QStringLiteral("POST ") + path, *body,
                                        {"invoiceNum", "createdAt"});
    const ApiResponse response =
        co_await api.postRequest(path, std::move(*body), std::nullopt, headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}
