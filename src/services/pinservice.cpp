/*
 * Checks, sets, changes and deletes the PIN through the backend, turning typed digits into a
 * number before a request is built. The four operations that take a PIN stop when pinNumber
 * refuses the text. Setting, changing and deleting share post, which reduces the answer to success
 * or not; status and verification read a boolean from the body and keep an unknown result apart
 * from false.
 */
#include "pinservice.h"

#include "core/logging.h"

#include <QRegularExpression>

std::optional<qint64> PinService::pinNumber(const QString &digits)
{
    // The pattern carries the check, since toLongLong alone would also take a sign such as "-12".
    // "42" and "000042" both give 42, while "" and "1234567" give nothing. Six digits keep the
    // value at 999999 or below, so the conversion cannot overflow.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{1,6}$"));
    if (!sixDigits.match(digits).hasMatch())
        return std::nullopt;
    return digits.toLongLong();
}

QCoro::Task<std::optional<bool>> PinService::pinStatus()
{
    const ApiResponse response = co_await m_api.getRequest(QStringLiteral("/pinstatus"));
    if (!response.isSuccess())
        co_return std::nullopt;
    const auto &body = response.body;
    if (body.is_boolean())
        co_return body.get<bool>();
    if (body.is_object() && body.contains("status") && body["status"].is_boolean())
        co_return body["status"].get<bool>();
    qCWarning(lcServices) << "pin status: unexpected answer";
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> PinService::verifyPin(QString pin)
{
    const auto number = pinNumber(pin);
    if (!number)
        co_return false; // not six digits: it cannot be the PIN, and nothing is sent
    tavlo::Json body = tavlo::Json::object();
    body["pin"] = *number;
    const ApiResponse response = co_await m_api.postRequest(QStringLiteral("/verifypin"), body);
    if (!response.isSuccess())
        co_return std::nullopt;
    if (response.body.is_object() && response.body.contains("success") &&
        response.body["success"].is_boolean())
        co_return response.body["success"].get<bool>();
    // An answer without a boolean "success" is no verdict, so it is kept apart from the false of a
    // wrong PIN.
    co_return std::nullopt;
}

QCoro::Task<bool> PinService::post(QString path, tavlo::Json body)
{
    const ApiResponse response = co_await m_api.postRequest(path, body);
    co_return response.isSuccess();
}

QCoro::Task<bool> PinService::setPin(QString pin)
{
    const auto number = pinNumber(pin);
    if (!number)
        co_return false;
    tavlo::Json body = tavlo::Json::object();
    body["pin"] = *number;
    co_return co_await post(QStringLiteral("/getpin"), body);
}

QCoro::Task<bool> PinService::changePin(QString oldPin, QString newPin)
{
    // Both texts are checked before the body is built; one bad PIN sends nothing and returns the
    // same false as a failed request.
    const auto oldNumber = pinNumber(oldPin);
    const auto newNumber = pinNumber(newPin);
    if (!oldNumber || !newNumber)
        co_return false;
    tavlo::Json body = tavlo::Json::object();
    body["newPin"] = *newNumber;
    body["oldPin"] = *oldNumber;
    co_return co_await post(QStringLiteral("/editpin"), body);
}

QCoro::Task<bool> PinService::deletePin(QString pin)
{
    const auto number = pinNumber(pin);
    if (!number)
        co_return false;
    tavlo::Json body = tavlo::Json::object();
    body["pin"] = *number;
    co_return co_await post(QStringLiteral("/deletepin"), body);
}
