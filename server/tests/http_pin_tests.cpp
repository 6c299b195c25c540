// The PIN over HTTP: its life cycle, its form, and the limit on wrong PINs.
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

constexpr const char *kEmail = "owner@shop.example";
constexpr const char *kPassword = "s3cret-pass";

} // namespace

TEST(HttpPin, PinLifeCycle)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api api(server.port());
    ASSERT_EQ(api.login(kEmail, kPassword).status, 200);

    EXPECT_EQ(api.get("/pinstatus").body, json::parse(R"({"status":false})"));
    EXPECT_EQ(api.post("/verifypin", {{"pin", 12345}}).status, 400) << "no PIN yet";
    EXPECT_EQ(api.post("/editpin", {{"oldPin", 1}, {"newPin", 2}}).status, 400);

    // 012345 travels as 12345.
    ASSERT_EQ(api.post("/getpin", {{"pin", 12345}}).status, 200);
    {
        auto lease = server.db().acquire();
        std::string stored = lease->query("SELECT pin_hash FROM shops")[0].text(0);
        EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << "the PIN is stored hashed";
    }
    EXPECT_EQ(api.get("/pinstatus").body["status"], true);
    EXPECT_EQ(api.post("/getpin", {{"pin", 111111}}).status, 409)
        << "a second first PIN is refused";
    EXPECT_EQ(api.post("/verifypin", {{"pin", 12345}}).body, json::parse(R"({"success":true})"));
    Reply wrong = api.post("/verifypin", {{"pin", 54321}});
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(wrong.body["success"], false);

    EXPECT_EQ(api.post("/editpin", {{"newPin", 222222}, {"oldPin", 99999}}).status, 400);
    ASSERT_EQ(api.post("/editpin", {{"newPin", 222222}, {"oldPin", 12345}}).status, 200);
    EXPECT_EQ(api.post("/verifypin", {{"pin", 12345}}).body["success"], false);
    EXPECT_EQ(api.post("/verifypin", {{"pin", 222222}}).body["success"], true);

    EXPECT_EQ(api.post("/deletepin", {{"pin", 12345}}).status, 400);
    EXPECT_EQ(api.get("/pinstatus").body["status"], true);
    ASSERT_EQ(api.post("/deletepin", {{"pin", 222222}}).status, 200);
    EXPECT_EQ(api.get("/pinstatus").body["status"], false);
    ASSERT_EQ(api.post("/getpin", {{"pin", 0}}).status, 200)
        << "a PIN can be set again after deletion";

    // A PIN is a JSON whole number of at most six digits.
    for (const json &pin :
         {json("123456"), json(1234567), json(-1), json(12.5), json(nullptr), json(true)}) {
        SCOPED_TRACE(pin.dump());
        EXPECT_EQ(api.post("/verifypin", {{"pin", pin}}).status, 400);
    }
    EXPECT_EQ(api.post("/verifypin", json::object()).status, 400);
}

// Wrong PINs from one device used to refuse the right PIN on every device
// of the shop.
TEST(HttpPin, WrongPinsSlowTheDeviceThatTriesThem)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api api(server.port()), otherDevice(server.port());
    ASSERT_EQ(api.login(kEmail, kPassword).status, 200);
    ASSERT_EQ(otherDevice.login(kEmail, kPassword).status, 200);
    ASSERT_EQ(api.post("/getpin", {{"pin", 246810}}).status, 200);

    EXPECT_EQ(api.post("/verifypin", {{"pin", 1}}).body["success"], false);
    EXPECT_EQ(api.post("/editpin", {{"newPin", 2}, {"oldPin", 1}}).status, 400);
    EXPECT_EQ(api.post("/deletepin", {{"pin", 1}}).status, 400);
    // Three wrong PINs over the three endpoints: this login waits, whatever it tries.
    EXPECT_EQ(api.post("/verifypin", {{"pin", 246810}}).status, 429);
    EXPECT_EQ(api.post("/deletepin", {{"pin", 246810}}).status, 429);
    EXPECT_EQ(api.get("/pinstatus").body["status"], true) << "the PIN survived";
    EXPECT_EQ(otherDevice.post("/verifypin", {{"pin", 246810}}).body["success"], true)
        << "the shop's other devices are not refused";

    // A renewed token is the same device: still waiting.
    Reply renewed = api.get("/get-token");
    ASSERT_EQ(renewed.status, 200);
    api.token = renewed.body["token"];
    EXPECT_EQ(api.post("/verifypin", {{"pin", 246810}}).status, 429);

    server.advance(1'000);
    EXPECT_EQ(api.post("/verifypin", {{"pin", 246810}}).body["success"], true);
}

// Each new login starts with fresh tries; over all of them the shop gets
// ten times the tries of one login, then every login waits.
TEST(HttpPin, SigningInAgainDoesNotGiveEndlessTries)
{
    TestServer server; // 3 free failures per login: 30 per shop
    server.addShop(kEmail, kPassword);
    Api owner(server.port());
    ASSERT_EQ(owner.login(kEmail, kPassword).status, 200);
    ASSERT_EQ(owner.post("/getpin", {{"pin", 246810}}).status, 200);
    for (int login = 0; login < 10; ++login) {
        Api guesser(server.port());
        ASSERT_EQ(guesser.login(kEmail, kPassword).status, 200);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(guesser.post("/verifypin", {{"pin", 100000 + 3 * login + i}}).body["success"],
                      false);
    }
    Reply refused = owner.post("/verifypin", {{"pin", 246810}});
    EXPECT_EQ(refused.status, 429) << "every login of the shop waits now";
    EXPECT_NE(refused.headers.find("Retry-After"), refused.headers.end());
    server.advance(1'000);
    EXPECT_EQ(owner.post("/verifypin", {{"pin", 246810}}).body["success"], true)
        << "for a moment only";
}
