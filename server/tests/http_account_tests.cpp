// Accounts over HTTP: version, login, the token cookie and its renewal,
// attempt limits, password changes, malformed bodies.
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

constexpr const char *kEmail = "owner@shop.example";
constexpr const char *kPassword = "s3cret-pass";

bool isIso8601(const json &v)
{
    if (!v.is_string())
        return false;
    auto s = v.get<std::string>();
    return s.size() == 24 && s[4] == '-' && s[10] == 'T' && s.back() == 'Z';
}

} // namespace

TEST(HttpAccounts, VersionComesFromTheSetting)
{
    TestServer defaults;
    const json expected = {{"data", {{"version", TAVLOPOS_VERSION}}}};
    EXPECT_EQ(Api(defaults.port()).get("/version/latest/tavloPos").body, expected);
    TestServer newer([](Settings &s) { s.latestVersion = "1.0.2"; });
    EXPECT_EQ(Api(newer.port()).get("/version/latest/tavloPos").body["data"]["version"], "1.0.2");
}

TEST(HttpAccounts, LoginAnswersTokenAndUserAndSetsTheCookie)
{
    TestServer server;
    Shop shop = server.addShop(kEmail, kPassword, "Sharma Stores");
    Api api(server.port());

    Reply r = api.login("  Owner@Shop.Example ", kPassword); // e-mail case and blanks do not matter
    ASSERT_EQ(r.status, 200) << r.raw;
    ASSERT_TRUE(r.body["token"].is_string());
    const json &user = r.body["user"];
    EXPECT_EQ(user["_id"], shop.id);
    EXPECT_EQ(user["email"], kEmail);
    EXPECT_EQ(user["businessName"], "Sharma Stores");
    EXPECT_TRUE(user["phoneNumber"].is_number_integer());
    EXPECT_TRUE(isIso8601(user["createdAt"])) << user.dump();
    EXPECT_TRUE(isIso8601(user["updatedAt"]));
    EXPECT_TRUE(user["__v"].is_number_integer());
    EXPECT_FALSE(user.contains("password"));
    EXPECT_EQ(r.raw.find("argon2"), std::string::npos) << "no hash leaves the server";

    auto cookie = r.headers.find("Set-Cookie");
    ASSERT_NE(cookie, r.headers.end());
    EXPECT_EQ(cookie->second.rfind("token=" + r.body["token"].get<std::string>() + ";", 0), 0u)
        << cookie->second;
    EXPECT_NE(cookie->second.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie->second.find("Path=/"), std::string::npos);

    Reply me = api.get("/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["user"]["_id"], shop.id);

    // Only digests and hashes are stored.
    auto lease = server.db().acquire();
    for (const Row &row : lease->query("SELECT digest FROM tokens"))
        EXPECT_NE(row.text(0), api.token);
    auto stored = lease->query("SELECT password_hash FROM shops WHERE id = ?", {shop.id});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text(0).rfind("$argon2id$", 0), 0u);
}

TEST(HttpAccounts, WrongCredentialsAndMissingLoginAre401)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api api(server.port());
    for (auto [email, password] :
         {std::pair{kEmail, "wrong-password"}, std::pair{"nobody@shop.example", kPassword}}) {
        Reply r = api.login(email, password);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.message(), "Invalid e-mail or password")
            << "unknown e-mail and wrong password look the same";
    }
    EXPECT_EQ(api.get("/me").status, 401) << "no cookie";
    api.token = "not-a-real-token";
    Reply bad = api.get("/me");
    EXPECT_EQ(bad.status, 401);
    EXPECT_FALSE(bad.message().empty());
}

TEST(HttpAccounts, TokensExpireAndGetTokenRenewsThem)
{
    TestServer server; // tokens live one hour here
    server.addShop(kEmail, kPassword);
    Api first(server.port());
    ASSERT_EQ(first.login(kEmail, kPassword).status, 200);

    server.advance(50 * 60'000);
    Reply renewed = first.get("/get-token");
    ASSERT_EQ(renewed.status, 200);
    ASSERT_TRUE(renewed.body["token"].is_string());
    EXPECT_NE(renewed.body["token"], first.token);
    EXPECT_NE(renewed.headers.find("Set-Cookie"), renewed.headers.end());
    Api second(server.port());
    second.token = renewed.body["token"];

    // The replaced token passes for five more minutes (requests on their way).
    server.advance(4 * 60'000 + 59'000);
    EXPECT_EQ(first.get("/me").status, 200);
    server.advance(1'000);
    EXPECT_EQ(first.get("/me").status, 401) << "the replaced token has ended";
    EXPECT_EQ(first.get("/get-token").status, 401) << "an ended token cannot be renewed";
    EXPECT_EQ(second.get("/me").status, 200) << "the renewed token lives on";

    server.advance(55 * 60'000); // the renewed token's hour is over
    EXPECT_EQ(second.get("/me").status, 401) << "tokens expire";

    // A token also works as a bearer token (for tools).
    Api third(server.port());
    ASSERT_EQ(third.login(kEmail, kPassword).status, 200);
    httplib::Client raw("127.0.0.1", server.port());
    auto r = raw.Get("/api/v1/me", {{"Authorization", "Bearer " + third.token}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST(HttpAccounts, RepeatedWrongPasswordsAreAnswered429ForAWhile)
{
    TestServer server; // 3 failures, 60 s lockout
    server.addShop(kEmail, kPassword);
    server.addShop("other@shop.example", kPassword);
    Api api(server.port());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(api.login(kEmail, "wrong").status, 401);
    Reply locked = api.login(kEmail, kPassword);
    EXPECT_EQ(locked.status, 429) << "even the right password waits";
    EXPECT_FALSE(locked.message().empty());
    EXPECT_NE(locked.headers.find("Retry-After"), locked.headers.end());
    EXPECT_EQ(api.login("other@shop.example", kPassword).status, 200)
        << "other accounts are not locked";

    server.advance(59'000);
    EXPECT_EQ(api.login(kEmail, kPassword).status, 429);
    server.advance(1'000);
    EXPECT_EQ(api.login(kEmail, kPassword).status, 200);
}

TEST(HttpAccounts, PasswordUpdate)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api api(server.port());
    ASSERT_EQ(api.login(kEmail, kPassword).status, 200);
    Api otherDevice(server.port());
    ASSERT_EQ(otherDevice.login(kEmail, kPassword).status, 200);

    struct Case
    {
        const char *oldPassword, *newPassword, *confirm;
        const char *message;
    };
    const Case refused[] = {
        {"not-it", "new-password", "new-password", "The current password is not correct"},
        {kPassword, "short", "short", "Password should have minimum 8 character"},
        {kPassword, "new-password", "new-passw0rd", "Password not matched"},
    };
    for (const Case &c : refused) {
        Reply r = api.put("/password/update", {{"oldPassword", c.oldPassword},
                                               {"newPassword", c.newPassword},
                                               {"confirmPassword", c.confirm}});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.message(), c.message);
    }
    Reply ok = api.put(
        "/password/update",
        {{"oldPassword", kPassword}, {"newPassword", "12345678"}, {"confirmPassword", "12345678"}});
    EXPECT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(api.get("/me").status, 200) << "the device that changed it stays signed in";
    EXPECT_EQ(otherDevice.get("/me").status, 401) << "other devices sign in again";
    Api other(server.port());
    EXPECT_EQ(other.login(kEmail, kPassword).status, 401);
    EXPECT_EQ(other.login(kEmail, "12345678").status, 200);
}

TEST(HttpAccounts, MalformedBodiesAre400WithAMessage)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api api(server.port());
    ASSERT_EQ(api.login(kEmail, kPassword).status, 200);
    const char *bodies[] = {"{",  "{\"email\": }", "not json",  "", "[1,2]", "\"text\"",
                            "42", "null",          "{\"a\":1}}"};
    const char *paths[] = {"/login",   "/verifypin", "/getpin",
                           "/editpin", "/deletepin", "/inventory/new"};
    for (const char *path : paths) {
        for (const char *body : bodies) {
            SCOPED_TRACE(std::string(path) + " <- " + body);
            Reply r = api.postRaw(path, body);
            EXPECT_EQ(r.status, 400);
            EXPECT_FALSE(r.message().empty()) << r.raw;
        }
    }
    Reply put = api.putRaw("/password/update", "{oops");
    EXPECT_EQ(put.status, 400);
    EXPECT_EQ(put.message(), "Malformed JSON body");

    Reply unknown = api.get("/no/such/route");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.message(), "Not found");
    EXPECT_EQ(api.get("/me").status, 200) << "the server is still up";
}
