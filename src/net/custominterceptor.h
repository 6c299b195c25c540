#pragma once

#include "interceptor.h"

#include <functional>

/**
 * The error path of the chain: a failed request whose answer is a JSON object
 * with a "message" text shows that text in a red snackbar. The failure then
 * goes on, unchanged, to the caller.
 */
class CustomInterceptor final : public Interceptor
{
public:
    using ShowError = std::function<void(const QString &)>;

    explicit CustomInterceptor(ShowError showError) : m_showError(std::move(showError)) {}

    void onError(const QNetworkReply *reply, ApiResponse &response) override;

private:
    ShowError m_showError;
};
