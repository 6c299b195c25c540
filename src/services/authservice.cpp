#include "authservice.h"

#include "core/logging.h"
#include "net/httpclient.h"
#include "net/logincookie.h"
#include "net/persistentcookiejar.h"

QCoro::Task<std::optional<User>> AuthService::signInRequest(QString email, QString password)
{
    tavlo::Json body = tavlo::Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const ApiResponse response = co_await m_api.postRequest(QStringLiteral("/login"), body);
    if (!response.isSuccess()) {
        qCInfo(lcServices) << "sign-in refused, status" << response.status();
        co_return std::nullopt;
    }
    if (!saveCookie(response)) {
        qCInfo(lcServices) << "sign-in answer without a token";
        co_return std::nullopt;
    }
    const auto &answer = response.body;
    QString error;
    std::optional<User> user = answer.is_object() && answer.contains("user")
                                   ? User::fromMap(answer["user"], &error)
                                   : std::nullopt;
    if (!user)
        qCInfo(lcServices) << "sign-in answer with a user that does not decode:" << error;
    co_return user;
}

bool AuthService::saveCookie(const ApiResponse &response)
{
    const auto &body = response.body;
    if (!body.is_object() || !body.contains("token") || !body["token"].is_string())
        return false;
    saveLoginCookie(m_api.client(), QString::fromStdString(body["token"].get<std::string>()));
    return true;
}

void AuthService::signOut()
{
    m_api.client().cookieJar().deleteAll();
}

void AuthService::clearCookies()
{
    signOut();
}

QCoro::Task<AuthService::PasswordChange> AuthService::PasswordChangeRequest(QString oldPassword,
                                                                            QString newPassword,
                                                                            QString confirmPassword)
{
    tavlo::Json body = tavlo::Json::object();
    body["oldPassword"] = oldPassword.toStdString();
    body["newPassword"] = newPassword.toStdString();
    body["confirmPassword"] = confirmPassword.toStdString();
    const ApiResponse response =
        co_await m_api.putRequest(QStringLiteral("/password/update"), body);
    if (response.failed())
        co_return PasswordChange::Failed;
    co_return response.status() <= 300 ? PasswordChange::Changed : PasswordChange::NotChanged;
}
