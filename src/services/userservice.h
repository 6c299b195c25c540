#pragma once

#include "net/apiv1service.h"

/**
 * The current user and the renewal of the login cookie. Every load of the
 * current user also renews the cookie.
 */
class UserService
{
public:
    UserService() = default;
    explicit UserService(ApiV1Service api) : m_api(api) {}

    /**
     * GET "/me", then renews the token. When either fails it renews the token
     * and asks "/me" once more; a failure of that second attempt is the result.
     * Callers read the user under "user".
     */
    QCoro::Task<ApiResponse> me();

    /** GET "/get-token"; a 2xx answer's "token" replaces the login cookie. */
    QCoro::Task<ApiResponse> getNewToken();

private:
    ApiV1Service m_api;
};
