#pragma once

#include "core/textforms.h"

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * What a backend request returns: its status code and its decoded body, or the
 * failure that ended it. A status outside 200-299 is a failure of the request
 * (kind Http) and still carries the status and body of the answer.
 */
struct ApiResponse
{
    enum class Failure {
        None,           ///< a 2xx answer
        Http,           ///< an answer with a status outside 200-299
        ConnectTimeout, ///< no connection within the connect time-out
        ReceiveTimeout, ///< no data within the receive time-out
        Network,        ///< refused, reset, DNS, TLS, ...
        BadBody,        ///< a 2xx answer without what the caller needs
        NotSent,        ///< the request could not be built; nothing was sent
    };

    std::optional<int> statusCode;
    /** The body decoded from JSON; null when there was none or it was not JSON. */
    tavlo::Json body;
    bool bodyIsJson = false;
    QByteArray rawBody;
    Failure failure = Failure::None;
    QString errorText;

    [[nodiscard]] bool failed() const { return failure != Failure::None; }
    /** The status code, 400 when the answer had none. */
    [[nodiscard]] int status() const { return statusCode.value_or(400); }
    /** The success test of the callers: not failed and a status of at most 300. */
    [[nodiscard]] bool isSuccess() const { return !failed() && status() <= 300; }
    /** This answer turned into a failure of the caller: a key it needs is missing. */
    [[nodiscard]] ApiResponse asBadBody(const QString &why) const
    {
        ApiResponse copy = *this;
        copy.failure = Failure::BadBody;
        copy.errorText = why;
        return copy;
    }
    /** A request that was never sent: its body could not be built. */
    [[nodiscard]] static ApiResponse notSent(const QString &why)
    {
        ApiResponse response;
        response.failure = Failure::NotSent;
        response.errorText = why;
        return response;
    }
    [[nodiscard]] bool isTimeout() const
    {
        return failure == Failure::ConnectTimeout || failure == Failure::ReceiveTimeout;
    }
    /** No answer came: no connection, a time-out, or the connection broke. */
    [[nodiscard]] bool isUnreachable() const
    {
        return failure == Failure::ConnectTimeout || failure == Failure::ReceiveTimeout ||
               failure == Failure::Network;
    }
    /** The "message" text of an object body, if it has one. */
    [[nodiscard]] std::optional<QString> message() const
    {
        if (!body.is_object())
            return std::nullopt;
        const auto it = body.find("message");
        if (it == body.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    }
};
