#include "authservice.h"

#include "core/logging.h"
#include "net/httpclient.h"
#include "net/logincookie.h"
#include "net/persistentcookiejar.h"

QCoro::Task<AuthService::SignInResult> AuthService::signIn(QString email, QString password)
{
    tavlo::Json body = tavlo::Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const ApiResponse response = co_await m_api.postRequest(QStringLiteral("/login"), body);
    SignInResult result;
    if (!response.isSuccess()) {
        qCInfo(lcServices) << "sign-in failed, status" << response.status();
        result.unreachable = response.isUnreachable();
        co_return result;
    }
    const auto &answer = response.body;
    const bool hasToken =
        answer.is_object() && answer.contains("token") && answer["token"].is_string();
    if (!hasToken) {
        qCInfo(lcServices) << "sign-in answer without a token";
        co_return result;
    }
    QString error;
    std::optional<User> user =
        answer.contains("user") ? User::fromMap(answer["user"], &error) : std::nullopt;
    if (!user) {
        // The login that was there stays: it belongs to a shop this client can read.
        qCInfo(lcServices) << "sign-in answer with a user that does not decode:" << error;
        co_return result;
    }
    saveCookie(response);
    result.user = std::move(user);
    co_return result;
}

QCoro::Task<std::optional<User>> AuthService::signInRequest(QString email, QString password)
{
    const SignInResult result = co_await signIn(std::move(email), std::move(password));
    co_return result.user;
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
    // The backend ends the login too, so that a copied token stops working.
    // The request takes the cookie with it as it leaves; its answer is not
    // awaited and an unreachable server is not reported: signing out never
    // fails for the user.
    (void)m_api.background().postRequest(QStringLiteral("/logout"));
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
