/*
 * Moves cookies between the persistent jar and the HTTP traffic: read before a request is sent,
 * written back from its answer, failed or not.
 */
#include "cookieinterceptor.h"

#include "persistentcookiejar.h"

#include <QNetworkCookie>
#include <QNetworkReply>

void CookieInterceptor::onRequest(QNetworkRequest &request)
{
    const auto cookies = m_jar.loadForRequest(request.url());
    if (!cookies.isEmpty())
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
}

void CookieInterceptor::onResponse(const QNetworkReply &reply, ApiResponse &response)
{
    Q_UNUSED(response)
    store(reply);
}

void CookieInterceptor::onError(const QNetworkReply *reply, ApiResponse &response)
{
    // The reply is null when the client refused the request before sending it; there are no
    // headers to store then.
    Q_UNUSED(response)
    if (reply)
        store(*reply);
}

void CookieInterceptor::store(const QNetworkReply &reply)
{
    // Every Set-Cookie line of the answer (Qt folds them into one header value).
    QList<QNetworkCookie> cookies;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        if (name.compare("set-cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Two cookies arrive as one value, a=1 and b=2 with a newline between them, and give two
        // entries.
        for (const QByteArray &line : value.split('\n'))
            cookies.append(QNetworkCookie::parseCookies(line));
    }
    if (!cookies.isEmpty())
        m_jar.saveFromResponse(reply.url(), cookies);
}
