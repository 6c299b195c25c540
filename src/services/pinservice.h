#pragma once

#include "net/apiv1service.h"

#include <QString>

#include <optional>

/**
 * The six-digit PIN kept by the backend. A PIN travels as a JSON integer: the
 * digits read as one whole number, so "012345" is sent as 12345.
 */
class PinService
{
public:
    PinService() = default;
    explicit PinService(ApiV1Service api) : m_api(api) {}

    /** The digits as the number sent; nothing when the text is not 1 to 6 digits. */
    [[nodiscard]] static std::optional<qint64> pinNumber(const QString &digits);

    /** GET "/pinstatus": the bare boolean body, or its "status". Nothing when that failed. */
    QCoro::Task<std::optional<bool>> pinStatus();
    /** POST "/verifypin" {"pin"}: the answer's "success". Nothing when that failed. */
    QCoro::Task<std::optional<bool>> verifyPin(QString pin);
    /** POST "/getpin" {"pin"}: sets the first PIN. True when the backend took it. */
    QCoro::Task<bool> setPin(QString pin);
    /** POST "/editpin" {"newPin", "oldPin"}. True when the backend took it. */
    QCoro::Task<bool> changePin(QString oldPin, QString newPin);
    /** POST "/deletepin" {"pin"}. True when the backend took it. */
    QCoro::Task<bool> deletePin(QString pin);

private:
    QCoro::Task<bool> post(QString path, tavlo::Json body);

    ApiV1Service m_api;
};
