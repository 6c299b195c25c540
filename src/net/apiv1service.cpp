/*
 * Gives services the HTTP verbs and hands each call to the shared HttpClient::send with the
 * reporting mode this copy was set to. The verb methods are not coroutines themselves: send takes
 * its arguments by value, so a temporary such as background() may be gone before the answer
 * arrives. initCookiesManager installs the chain that later requests run through.
 */
#include "apiv1service.h"

#include "cookieinterceptor.h"
#include "core/locator.h"
#include "custominterceptor.h"
#include "persistentcookiejar.h"

ApiV1Service::ApiV1Service() : m_client(&locator().get<HttpClient>()) {}

QCoro::Task<ApiResponse> ApiV1Service::getRequest(QString path, QueryParams query)
{
    // Only GET passes the body mode and sink on; the other verbs use send's defaults, so
    // rawBodies() has no effect on them.
    return m_client->send("GET", std::move(path), std::move(query), std::nullopt, std::nullopt, {},
                          m_reporting, m_bodyMode, m_sink);
}

QCoro::Task<ApiResponse> ApiV1Service::postRequest(QString path, std::optional<tavlo::Json> data,
                                                   std::optional<FormData> formData,
                                                   RequestHeaders headers)
{
    // A form wins over JSON: when both are given, data is dropped.
    if (formData)
        return m_client->send("POST", std::move(path), {}, std::nullopt, std::move(formData),
                              std::move(headers), m_reporting);
    return m_client->send("POST", std::move(path), {}, std::move(data), std::nullopt,
                          std::move(headers), m_reporting);
}

QCoro::Task<ApiResponse> ApiV1Service::putRequest(QString path, tavlo::Json data,
                                                  RequestHeaders headers)
{
    return m_client->send("PUT", std::move(path), {}, std::move(data), std::nullopt,
                          std::move(headers), m_reporting);
}

QCoro::Task<ApiResponse> ApiV1Service::deleteRequest(QString path)
{
    return m_client->send("DELETE", std::move(path), {}, std::nullopt, std::nullopt, {},
                          m_reporting);
}

PersistentCookieJar &ApiV1Service::getCookieJar()
{
    return m_client->cookieJar();
}

PersistentCookieJar &ApiV1Service::initCookiesManager()
{
    m_client->clearInterceptors();
    auto &jar = getCookieJar();
    jar.reload();
    // Interceptors run in the order added, so a failed answer's cookies are stored before its
    // message is shown.
    m_client->addInterceptor(std::make_shared<CookieInterceptor>(jar));
    m_client->addInterceptor(std::make_shared<CustomInterceptor>(m_client->options().showError));
    return jar;
}
