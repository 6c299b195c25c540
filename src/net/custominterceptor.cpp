#include "custominterceptor.h"

void CustomInterceptor::onError(const QNetworkReply *reply, ApiResponse &response)
{
    Q_UNUSED(reply)
    if (const auto message = response.message(); message && m_showError)
        m_showError(*message);
}
