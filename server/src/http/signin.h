#pragma once

#include "services/accountservice.h"

#include <httplib.h>

#include <string>

namespace tavlo {

/** The login token a request carries: the "token" cookie, else an "Authorization: Bearer" header. */
[[nodiscard]] std::string requestToken(const httplib::Request &req);

/** The sign-in guard: the request's session, or HttpError 401. */
[[nodiscard]] Session requireSession(const httplib::Request &req, AccountService &accounts);

/**
 * requireSession() for a token already taken from the request, together with
 * a read of its shop in the same statement (AccountService::sessionWith).
 */
[[nodiscard]] SessionRows requireSessionWith(const std::string &token, AccountService &accounts,
                                             const ShopRead &read);
/** requireSessionWith(), the read's rows handed to fn where their cells are. */
[[nodiscard]] Session requireSessionWith(const std::string &token, AccountService &accounts,
                                         const ShopRead &read, const ShopReadCells &fn);

/** requireSession() for a token already taken from the request, then fn (AccountService::sessionThen). */
[[nodiscard]] Session
requireSessionThen(const std::string &token, AccountService &accounts,
                   const std::function<void(Connection &, const Session &)> &fn);

/** Sets the "token" cookie (HttpOnly, SameSite=Lax, Secure with https) for the token's lifetime. */
void setTokenCookie(httplib::Response &res, const std::string &token, const Settings &settings);

} // namespace tavlo
