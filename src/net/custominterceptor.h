#pragma once

#include "interceptor.h"

#include <functional>

/**
 * The error path of the chain: a failed request whose answer is a JSON object
 * with a "message" text shows that text in a red snackbar; a request started by
 * the user that got no answer at all (no connection, a time-out) shows
 * `unreachableMessage`. The failure then goes on, unchanged, to the caller.
 */
class CustomInterceptor final : public Interceptor
{
public:
    using ShowError = std::function<void(const QString &)>;

    static constexpr const char *unreachableMessage =
        "Cannot reach the server. Check the connection and try again.";

    explicit CustomInterceptor(ShowError showError) : m_showError(std::move(showError)) {}

    void onError(const QNetworkReply *reply, ApiResponse &response) override;

private:
    ShowError m_showError;
};
