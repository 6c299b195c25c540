#include "custominterceptor.h"

#include "httpclient.h"

void CustomInterceptor::onError(const QNetworkReply *reply, ApiResponse &response)
{
    if (!m_showError || HttpClient::reportingOf(reply) == HttpClient::Reporting::Silent)
        return;
    if (const auto message = response.message()) {
        m_showError(*message);
        return;
    }
    // A request refused before sending (reply is null) is no connection problem.
    if (reply && response.isUnreachable() &&
        HttpClient::reportingOf(reply) == HttpClient::Reporting::UserStarted)
        m_showError(QString::fromLatin1(unreachableMessage));
}
