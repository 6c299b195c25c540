#pragma once

#include "httpclient.h"

class PersistentCookieJar;

/**
 * The backend client every service talks through. Instances are stateless and
 * cheap; all of them share the process's one HttpClient (from the locator).
 * Each request returns the answer's status and decoded body; a status outside
 * 200-299 comes back as a failed ApiResponse after the error interceptor ran.
 */
class ApiV1Service
{
public:
    ApiV1Service();
    explicit ApiV1Service(HttpClient &client) : m_client(&client) {}

    /**
     * The same client for requests nobody is waiting for (polling, a load whose
     * screen shows its own failure): a server that cannot be reached is not
     * reported in a snackbar. A server's own "message" still is.
     */
    [[nodiscard]] ApiV1Service background() const
    {
        ApiV1Service quiet = *this;
        quiet.m_reporting = HttpClient::Reporting::Background;
        return quiet;
    }

    /** The same client for requests whose failure nobody is told about (automatic refreshes). */
    [[nodiscard]] ApiV1Service silent() const
    {
        ApiV1Service quiet = *this;
        quiet.m_reporting = HttpClient::Reporting::Silent;
        return quiet;
    }

    /**
     * The same client keeping successful answers as bytes only (`rawBody`; `body`
     * stays null), for a caller that parses them itself; with a sink, the bytes
     * go to it as they arrive instead (see HttpClient::BodySink).
     */
    [[nodiscard]] ApiV1Service rawBodies(HttpClient::BodySink sink = {}) const
    {
        ApiV1Service raw = *this;
        raw.m_bodyMode = HttpClient::BodyMode::Raw;
        raw.m_sink = std::move(sink);
        return raw;
    }

    QCoro::Task<ApiResponse> getRequest(QString path, QueryParams query = {});
    QCoro::Task<ApiResponse> postRequest(QString path,
                                         std::optional<tavlo::Json> data = std::nullopt,
                                         std::optional<FormData> formData = std::nullopt,
                                         RequestHeaders headers = {});
    QCoro::Task<ApiResponse> putRequest(QString path, tavlo::Json data,
                                        RequestHeaders headers = {});
    QCoro::Task<ApiResponse> deleteRequest(QString path);

    /** The persistent cookie jar in the temporary directory. */
    PersistentCookieJar &getCookieJar();

    /**
     * Rebuilds the interceptor chain: removes every interceptor, opens the jar,
     * installs the cookie interceptor and then the error interceptor (which shows
     * messages through the client's `showError`). Calling it again leaves one
     * chain. The application does this once, when it builds the client.
     */
    PersistentCookieJar &initCookiesManager();

    [[nodiscard]] HttpClient &client() const { return *m_client; }

private:
    HttpClient *m_client;
    HttpClient::Reporting m_reporting = HttpClient::Reporting::UserStarted;
    HttpClient::BodyMode m_bodyMode = HttpClient::BodyMode::Json;
    HttpClient::BodySink m_sink;
};
