/*
 * Loads the user and keeps the login cookie fresh. me() returns a user only after getNewToken has
 * stored a new token, in the first round or in the retry.
 */
#include "userservice.h"

#include "core/logging.h"
#include "net/logincookie.h"

QCoro::Task<ApiResponse> UserService::getNewToken()
{
    ApiResponse response = co_await m_api.getRequest(QStringLiteral("/get-token"));
    if (!response.isSuccess())
        co_return response;
    const auto &body = response.body;
    // A successful status alone is not enough: without a string token the present cookie is left
    // untouched.
    if (!body.is_object() || !body.contains("token") || !body["token"].is_string())
        co_return response.asBadBody(QStringLiteral("no token in the answer"));
    saveLoginCookie(m_api.client(), QString::fromStdString(body["token"].get<std::string>()));
    co_return response;
}

QCoro::Task<ApiResponse> UserService::me()
{
    ApiResponse first = co_await m_api.getRequest(QStringLiteral("/me"));
    if (first.isSuccess()) {
        const ApiResponse renewed = co_await getNewToken();
        if (renewed.isSuccess())
            co_return first;
    }
    // Reached also when "/me" worked but the renewal failed; that path makes four calls: user,
    // token, token, user.
    qCDebug(lcServices) << "loading the user failed once; renewing the login and retrying";
    const ApiResponse renewed = co_await getNewToken();
    if (!renewed.isSuccess())
        co_return renewed;
    co_return co_await m_api.getRequest(QStringLiteral("/me"));
}
