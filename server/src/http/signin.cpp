/*
 * Finds the login token in a request and turns it into a session, or ends the request with
 * HttpError 401. The token is taken from the cookie or the header, AccountService checks it, and
 * an empty result from the service becomes the same "expired" answer in each guard.
 * requireSession() does both steps. The other guards take a token already extracted, so the check
 * can share its work with a read or a callback.
 */
#include "http/signin.h"

#include "http/body.h"
#include "http/error.h"

namespace tavlo {
namespace {

// For "a=1; token=abc" the first part ends at index 3 and the second is trimmed to "token=abc",
// giving "abc". The first cookie of that name wins, even with an empty value.
std::string cookieValue(const httplib::Request &req, const std::string &name)
{
    for (std::size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        std::string header = req.get_header_value("Cookie", i);
        std::size_t pos = 0;
        while (pos < header.size()) {
            std::size_t end = header.find(';', pos);
            if (end == std::string::npos)
                end = header.size();
            std::string part = trimmed(header.substr(pos, end - pos));
            auto eq = part.find('=');
            if (eq != std::string::npos && part.substr(0, eq) == name) {
                std::string v = part.substr(eq + 1);
                // The size test keeps a value that is a single quote character from counting as a
                // quoted pair.
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                    v = v.substr(1, v.size() - 2);
                return v;
            }
            pos = end + 1;
        }
    }
    return {};
}

[[noreturn]] void refuseExpiredLogin()
{
    throw HttpError{401, "Your login has expired. Please log in again"};
}

} // namespace

std::string requestToken(const httplib::Request &req)
{
    std::string token = cookieValue(req, "token");
    if (token.empty()) {
        std::string auth = req.get_header_value("Authorization");
        // Matches at position 0 only and with this exact case; 7 is the length of "Bearer " with
        // its space.
        if (auth.rfind("Bearer ", 0) == 0)
            token = auth.substr(7);
    }
    return token;
}

Session requireSession(const httplib::Request &req, AccountService &accounts)
{
    std::string token = requestToken(req);
    if (token.empty())
        throw HttpError{401, "Please log in"};
    auto session = accounts.session(token);
    if (!session)
        refuseExpiredLogin();
    return std::move(*session);
}

// Passes the token on without the empty check of requireSession(), so an empty one does not get
// the "Please log in" answer here.
SessionRows requireSessionWith(const std::string &token, AccountService &accounts,
                               const ShopRead &read)
{
    auto found = accounts.sessionWith(token, read);
    if (!found)
        refuseExpiredLogin();
    return std::move(*found);
}

Session requireSessionWith(const std::string &token, AccountService &accounts, const ShopRead &read,
                           const ShopReadCells &fn)
{
    auto session = accounts.sessionWith(token, read, fn);
    if (!session)
        refuseExpiredLogin();
    return std::move(*session);
}

Session requireSessionThen(const std::string &token, AccountService &accounts,
                           const std::function<void(Connection &, const Session &)> &fn)
{
    auto session = accounts.sessionThen(token, fn);
    if (!session)
        refuseExpiredLogin();
    return std::move(*session);
}

void setTokenCookie(httplib::Response &res, const std::string &token, const Settings &settings)
{
    // Max-Age counts seconds and the setting milliseconds; the division drops the remainder, so
    // 90500 gives 90.
    std::string cookie = "token=" + token +
                         "; Path=/; Max-Age=" + std::to_string(settings.tokenTtlMs / 1000) +
                         "; HttpOnly; SameSite=Lax";
    if (settings.tls())
        cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
}

} // namespace tavlo
