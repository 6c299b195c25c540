#pragma once

#include "models/user.h"
#include "net/apiv1service.h"

#include <QCoroTask>
#include <QString>

#include <optional>

/**
 * Sign-in, sign-out and the password change. Stateless; the login itself is
 * the "token" cookie in the backend client's cookie jar.
 */
class AuthService
{
public:
    AuthService() = default;
    explicit AuthService(ApiV1Service api) : m_api(api) {}

    /** What a sign-in came to. */
    struct SignInResult
    {
        /** The signed-in shop; nothing when the sign-in failed. */
        std::optional<User> user;
        /** The server could not be reached (no answer, a time-out). */
        bool unreachable = false;
    };

    /**
     * POST "/login" with {"email", "password"}. A failed request, a status
     * above 300, an answer without a "token" or with a "user" that does not
     * decode (User::fromMap) is a failure, and the cookie jar stays as it was:
     * the current login is kept. Otherwise the new login cookie replaces it.
     */
    QCoro::Task<SignInResult> signIn(QString email, QString password);

    /** signIn() reduced to its user. */
    QCoro::Task<std::optional<User>> signInRequest(QString email, QString password);

    /** Stores the answer's "token" text as the login cookie; false when there is none. */
    bool saveCookie(const ApiResponse &response);

    /**
     * POST "/logout" with the login cookie, not awaited, then deletes every
     * cookie of the jar.
     */
    void signOut();
    /** The same as signOut(). */
    void clearCookies();

    enum class PasswordChange {
        Changed,    ///< the backend accepted the change
        NotChanged, ///< the backend answered with a status above 300
        Failed,     ///< the request failed (the error interceptor showed the server's message)
    };

    /**
     * PUT "/password/update" with {"oldPassword", "newPassword",
     * "confirmPassword"}, all texts.
     */
    QCoro::Task<PasswordChange> PasswordChangeRequest(QString oldPassword, QString newPassword,
                                                      QString confirmPassword);

private:
    ApiV1Service m_api;
};
