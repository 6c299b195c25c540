/*
 * Keeps the login token as a cookie in the client's jar, filed under the backend origin.
 */
#include "logincookie.h"

#include "httpclient.h"
#include "persistentcookiejar.h"

#include <QNetworkCookie>

void saveLoginCookie(HttpClient &client, const QString &token)
{
    QNetworkCookie cookie(QByteArrayLiteral("token"), token.toUtf8());
    cookie.setPath(QStringLiteral("/"));
    client.cookieJar().saveFromResponse(client.origin(), {cookie});
}

bool hasLoginCookie(HttpClient &client)
{
    // Asked at "/", cookies limited to a deeper path do not count.
    QUrl root = client.origin();
    root.setPath(QStringLiteral("/"));
    return !client.cookieJar().loadForRequest(root).isEmpty();
}
