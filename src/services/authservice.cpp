#include "authservice.h"

#include "core/datetime.h"
#include "core/logging.h"
#include "net/httpclient.h"
#include "net/logincookie.h"
#include "net/persistentcookiejar.h"

namespace {

/** The checks of the user record's decoding: key types and the two required dates. */
bool decodesAsUser(const tavlo::Json &user)
{
    if (!user.is_object())
        return false;
    const auto textOrNull = [&](const char *key) {
        const auto it = user.find(key);
        return it == user.end() || it->is_null() || it->is_string();
    };
    const auto integerOrNull = [&](const char *key) {
        const auto it = user.find(key);
        return it == user.end() || it->is_null() || it->is_number_integer();
    };
    const auto isoDate = [&](const char *key) {
        const auto it = user.find(key);
        return it != user.end() && it->is_string()
               && tavlo::DateTime::parse(QString::fromStdString(it->get<std::string>())).has_value();
    };
    return textOrNull("email") && textOrNull("password") && textOrNull("businessName")
           && textOrNull("businessType") && integerOrNull("phoneNumber") && textOrNull("_id")
           && isoDate("createdAt") && isoDate("updatedAt") && integerOrNull("__v") && textOrNull("taxFile");
}

} // namespace

QCoro::Task<std::optional<tavlo::Json>> AuthService::signInRequest(QString email, QString password)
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
    if (!answer.is_object() || !answer.contains("user") || !decodesAsUser(answer["user"])) {
        qCInfo(lcServices) << "sign-in answer with a user that does not decode";
        co_return std::nullopt;
    }
    co_return answer["user"];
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
    const ApiResponse response = co_await m_api.putRequest(QStringLiteral("/password/update"), body);
    if (response.failed())
        co_return PasswordChange::Failed;
    co_return response.status() <= 300 ? PasswordChange::Changed : PasswordChange::NotChanged;
}
