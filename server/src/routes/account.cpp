// Accounts: the app's version check, sign-in and sign-out, the token and its
// renewal, password changes.
#include "domain/shop.h"
#include "http/body.h"
#include "http/router.h"
#include "http/signin.h"

namespace tavlo {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

void accountRoutes(Router &router)
{
    AccountService &accounts = router.context().accounts;

    router.get(
        "/version/latest/tavloPos",
        [](Call &c) {
            c.send(200, ojson{{"data", {{"version", c.settings().latestVersion}}}});
        },
        Router::Access::Public);

    router.post(
        "/login",
        [&accounts](Call &c) {
            json body = c.body();
            std::string email = requiredText(body, "email", 320);
            std::string password = requiredText(body, "password");
            SignedIn in = accounts.login(email, password, c.clientAddress());
            setTokenCookie(c.res, in.token, c.settings());
            c.send(
                200,
                ojson{{"message", "Logged in"}, {"token", in.token}, {"user", userJson(in.shop)}});
        },
        Router::Access::Public);

    router.get("/me", [](Call &c) { c.send(200, ojson{{"user", userJson(c.shop())}}); });

    router.get("/get-token", [&accounts](Call &c) {
        std::string token = accounts.renewToken(c.session());
        setTokenCookie(c.res, token, c.settings());
        c.send(200, ojson{{"token", token}});
    });

    // Ends the login the request's token belongs to, whatever state it is in:
    // signing out never fails. No cookie is set: an app that signs in again
    // at once must not have its new login cookie cleared by this answer.
    router.post(
        "/logout",
        [&accounts](Call &c) {
            accounts.signOut(requestToken(c.req));
            c.send(200, ojson{{"message", "Signed out"}});
        },
        Router::Access::Public);

    router.put("/password/update", [&accounts](Call &c) {
        json body = c.body();
        std::string oldPassword = requiredText(body, "oldPassword");
        std::string newPassword = requiredText(body, "newPassword");
        std::string confirm = requiredText(body, "confirmPassword");
        accounts.changePassword(c.session(), oldPassword, newPassword, confirm, c.clientAddress());
        c.send(200, ojson{{"message", "Password changed"}});
    });
}

} // namespace tavlo
