#pragma once

#include "interceptor.h"

class PersistentCookieJar;

/**
 * Attaches the jar's cookies for a request's origin to every request and stores
 * the cookies that answers set, successful or not.
 */
class CookieInterceptor final : public Interceptor
{
public:
    explicit CookieInterceptor(PersistentCookieJar &jar) : m_jar(jar) {}

    void onRequest(QNetworkRequest &request) override;
    void onResponse(const QNetworkReply &reply, ApiResponse &response) override;
    void onError(const QNetworkReply *reply, ApiResponse &response) override;

private:
    void store(const QNetworkReply &reply);

    PersistentCookieJar &m_jar;
};
