// Accounts over HTTP: version, login, the token cookie and its renewal,
// attempt limits, password changes, malformed bodies.
#include "services/accountservice.h"
#include "services/secrethasher.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// Each test starts its own server and talks to it through Api clients, each standing for one
// device with its own token and, where limits matter, its own loopback address. login() leaves the
// new token in the client for later requests; a renewed token is put there by hand, which lets a
// test keep the old one as well. Time is moved with server.advance() in milliseconds, so expiry
// and waits are checked to the second without sleeping, while the race test uses real threads and
// real time.
constexpr const char *kEmail = "owner@shop.example";
constexpr const char *kPassword = "s3cret-pass";

// Checks the shape only: "2024-01-31T10:20:30.123Z" has 24 characters, with a dash at index 4, T
// at 10 and Z at the end. The length makes the milliseconds compulsory; the digits are not looked
// at.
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
    // rfind with position 0 tests for a prefix: the header must start with the same token that the
    // body carries, ended by a semicolon.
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
    // The first pair has only the password wrong, the second only the e-mail. The same status and
    // text for both keep the answer from telling which e-mails have an account.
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

    // In minutes after the sign-in: the first token would last to 60, but the renewal at 50 cuts
    // it to 55. The steps below reach 54:59, where it still passes, and 55:00, where it does not,
    // so a token is valid only before its expiry instant.
    server.advance(50 * 60'000);
    Reply renewed = first.get("/get-token");
    ASSERT_EQ(renewed.status, 200);
    ASSERT_TRUE(renewed.body["token"].is_string());
    EXPECT_NE(renewed.body["token"], first.token);
    EXPECT_NE(renewed.headers.find("Set-Cookie"), renewed.headers.end());
    // first keeps the replaced token and second takes the new one, so both can be tried at the
    // same moment.
    Api second(server.port());
    second.token = renewed.body["token"];

    // The replaced token passes for five more minutes (requests on their way).
    server.advance(4 * 60'000 + 59'000);
    EXPECT_EQ(first.get("/me").status, 200);
    server.advance(1'000);
    EXPECT_EQ(first.get("/me").status, 401) << "the replaced token has ended";
    EXPECT_EQ(first.get("/get-token").status, 401) << "an ended token cannot be renewed";
    EXPECT_EQ(second.get("/me").status, 200) << "the renewed token lives on";

    // The renewed token was issued at minute 50 and lasts to 110; 55 more minutes reach exactly
    // that instant.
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

// Five wrong passwords from anyone used to lock the owner out for 15
// minutes; now the guesser's address waits, ever longer, and the owner's
// terminals are not slowed at all.
TEST(HttpAccounts, WrongPasswordsSlowTheGuesserNotTheOwner)
{
    TestServer server; // 3 free failures, waits up to 60 s
    server.addShop(kEmail, kPassword);
    server.addShop("other@shop.example", kPassword);
    Api guesser(server.port(), "127.0.0.2"), owner(server.port(), "127.0.0.1");
    // The third failure starts a wait of 1 second, so the fourth try is refused although its
    // password is right.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guesser.login(kEmail, "wrong").status, 401);
    Reply waits = guesser.login(kEmail, kPassword);
    EXPECT_EQ(waits.status, 429) << "even the right password waits";
    EXPECT_EQ(waits.message(), "Too many attempts. Try again in 1 second.");
    auto retryAfter = [](const Reply &r) {
        auto it = r.headers.find("Retry-After");
        return it == r.headers.end() ? std::string() : it->second;
    };
    EXPECT_EQ(retryAfter(waits), "1");
    // Failures count for an account and an address together. Neither this success nor the
    // guesser's next one on another account clears the guesser's count here, as the loop below
    // goes on with 2 seconds.
    EXPECT_EQ(owner.login(kEmail, kPassword).status, 200) << "the owner's terminal is not shut out";
    EXPECT_EQ(guesser.login("other@shop.example", kPassword).status, 200)
        << "the guesser's other accounts are not slowed";

    // Each further failure doubles the wait, up to the longest.
    std::vector<std::string> waitsSeen;
    // Each round waits out the longest delay, adds one failure and reads the new wait from a
    // refused try. The wait is 2 to the power of the failures minus 3: the fourth failure gives 2,
    // the eighth 32, and the ninth would give 64 but is held at 60. Refused tries must not count
    // as failures, or the values would rise faster.
    for (int i = 0; i < 8; ++i) {
        server.advance(60'000);
        EXPECT_EQ(guesser.login(kEmail, "wrong").status, 401);
        waitsSeen.push_back(retryAfter(guesser.login(kEmail, kPassword)));
    }
    EXPECT_EQ(waitsSeen, (std::vector<std::string>{"2", "4", "8", "16", "32", "60", "60", "60"}));
    server.advance(60'000);
    EXPECT_EQ(guesser.login(kEmail, kPassword).status, 200) << "and a success clears the count";
    // After the reset one failure is within the free ones again, so the right password passes at
    // once.
    EXPECT_EQ(guesser.login(kEmail, "wrong").status, 401);
    EXPECT_EQ(guesser.login(kEmail, kPassword).status, 200);
}

// One address trying made-up e-mails was never refused (and computed a
// memory-hard hash for every try).
TEST(HttpAccounts, OneAddressGuessingAcrossAccountsIsRefused)
{
    // The limit is set so that ten tries reach it. Each try uses a new e-mail, so no account
    // gathers more than one failure and the count per address is what refuses the eleventh.
    TestServer server([](Settings &s) { s.maxFailuresPerAddress = 10; });
    server.addShop(kEmail, kPassword);
    Api sprayer(server.port(), "127.0.0.3");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sprayer.login("made-up" + std::to_string(i) + "@shop.example", "x").status, 401);
    Reply refused = sprayer.login("made-up-more@shop.example", "x");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(sprayer.login(kEmail, kPassword).status, 429) << "any account, from that address";
    EXPECT_EQ(Api(server.port(), "127.0.0.1").login(kEmail, kPassword).status, 200)
        << "other addresses are not refused";
}

// Many addresses guessing one account slow it down, for addresses that have
// not signed in to it lately only.
TEST(HttpAccounts, AnAccountGuessedFromManyAddressesSlowsStrangersOnly)
{
    TestServer server; // 3 free failures per account and address: 30 per account
    server.addShop(kEmail, kPassword);
    Api owner(server.port(), "127.0.0.1");
    // The owner has to sign in before the guessing starts: this success is what makes the address
    // known for the account.
    ASSERT_EQ(owner.login(kEmail, kPassword).status, 200);
    // Thirty addresses with one failure each stay within their own free failures, so the refusal
    // that follows comes from the account's total.
    for (int i = 0; i < 30; ++i) {
        Api guesser(server.port(), ("127.0.1." + std::to_string(i + 1)).c_str());
        EXPECT_EQ(guesser.login(kEmail, "wrong").status, 401);
    }
    EXPECT_EQ(Api(server.port(), "127.0.2.1").login(kEmail, kPassword).status, 429)
        << "a new address waits";
    EXPECT_EQ(owner.login(kEmail, kPassword).status, 200) << "the owner's address does not";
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
    // Each case breaks one rule, so its message has one possible cause. The password must stay as
    // it was, since the change below still gives kPassword as the old one.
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
    // A password change gives the shop a new token generation, and only the token that made the
    // change is carried over to it (see TokenRepository::keepOnly).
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
    // Some of these are not JSON, such as the last with its surplus brace; others are valid JSON
    // but no object, such as [1,2], 42 and null. Both kinds must give 400 on each path, in 9 times
    // 6 or 54 requests.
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

TEST(HttpAccounts, SignOutEndsTheLoginOnTheServer)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api device(server.port()), otherDevice(server.port());
    ASSERT_EQ(device.login(kEmail, kPassword).status, 200);
    ASSERT_EQ(otherDevice.login(kEmail, kPassword).status, 200);
    // The renewal continues the same login, and the first token is still within its five minutes
    // afterwards. Both would pass without the sign-out, so the two 401 answers show that the whole
    // login ended and not just one token.
    const std::string first = device.token;
    Reply renewed = device.get("/get-token");
    ASSERT_EQ(renewed.status, 200);
    device.token = renewed.body["token"];

    Reply out = device.post("/logout", json::object());
    EXPECT_EQ(out.status, 200) << out.raw;
    EXPECT_FALSE(out.message().empty());
    EXPECT_EQ(out.headers.count("Set-Cookie"), 0u)
        << "an answer arriving after a new sign-in must not clear its cookie";
    EXPECT_EQ(device.get("/me").status, 401) << "the token has ended";
    device.token = first;
    EXPECT_EQ(device.get("/me").status, 401) << "so has the token it was renewed from";
    EXPECT_EQ(otherDevice.get("/me").status, 200) << "other logins stay";

    // Signing out never fails: again, with an unknown token, or with none.
    EXPECT_EQ(device.post("/logout", json::object()).status, 200);
    device.token = "not-a-real-token";
    EXPECT_EQ(device.post("/logout", json::object()).status, 200);
    EXPECT_EQ(Api(server.port()).post("/logout", json::object()).status, 200);
}

// Renewals racing a password change, with real concurrent clients: whichever
// order the requests and transactions end in, no token of the other devices
// may answer afterwards. The change is made in the app and, as the command
// set-password does, through a second connection pool on the same database.
TEST(HttpAccounts, APasswordChangeEndsLoginsRenewingAtThatMoment)
{
    using namespace std::chrono_literals;
    constexpr int kDevices = 8;
    // There are as many hash slots as devices and more threads than devices, so that sign-ins and
    // renewals can overlap instead of waiting in line.
    TestServer server([](Settings &s) {
        s.threads = kDevices + 8;
        s.hashSlots = kDevices;
    });
    auto otherDb = server.openSecondDatabase();
    SecretHasher commandLineHasher(server.settings().hashCost, {});
    AccountService commandLine(*otherDb, commandLineHasher, server.settings());
    // Polls every millisecond up to the limit and asks once more at the end, so a condition met at
    // the last moment still counts.
    auto until = [](const std::function<bool()> &done, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return done();
    };

    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Even trials change the password in the app, odd ones through the second pool. Each trial
        // has a shop of its own, so tokens and failures of an earlier one play no part.
        const bool inTheApp = trial % 2 == 0;
        const std::string email = "race" + std::to_string(trial) + "@shop.example";
        server.addShop(email, "old-password");
        Api changer(server.port());
        ASSERT_EQ(changer.login(email, "old-password").status, 200);

        std::atomic<int> renewals{0}, finished{0};
        std::atomic<bool> stop{false};
        // One list per device, written by its own thread alone and read after the joins, so it
        // needs no lock. Replaced tokens stay in it, as they too must be refused later.
        std::vector<std::vector<std::string>> held(kDevices);
        std::vector<std::thread> devices;
        for (int d = 0; d < kDevices; ++d)
            devices.emplace_back([&, d] {
                auto &mine = held[static_cast<std::size_t>(d)];
                // Each device on its own address, as the shop's terminals are.
                const std::string address = "127.0.4." + std::to_string(d + 1);
                Api device(server.port(), address.c_str());
                if (device.login(email, "old-password").status == 200) {
                    mine.push_back(device.token);
                    while (!stop) {
                        Reply r = device.get("/get-token");
                        if (r.status != 200)
                            break; // signed out by the change
                        device.token = r.body["token"];
                        mine.push_back(device.token);
                        ++renewals;
                    }
                }
                ++finished;
            });
        // Waits until renewals are in full flow before the change: 16 of them plus 0 to 6
        // depending on the trial, so 21 in trial 5. The shift lets the change fall at different
        // moments of the renewals.
        ASSERT_TRUE(until([&] { return renewals >= 2 * kDevices + trial % 7; }, 20s));

        if (inTheApp) {
            Reply changed = changer.put("/password/update", {{"oldPassword", "old-password"},
                                                             {"newPassword", "new-password"},
                                                             {"confirmPassword", "new-password"}});
            EXPECT_EQ(changed.status, 200) << changed.raw;
        } else {
            commandLine.setPassword(email, "new-password");
        }
        // Every renewing device is turned away by itself; one still renewing
        // holds a login that survived the change.
        EXPECT_TRUE(until([&] { return finished == kDevices; }, 10s))
            << "a device kept renewing after the change";
        // Stops a device that is still renewing, so that join() returns even when the check above
        // has failed.
        stop = true;
        for (auto &t : devices)
            t.join();

        std::size_t tokens = 0, survivors = 0;
        for (const auto &list : held)
            for (const std::string &token : list) {
                Api device(server.port());
                device.token = token;
                survivors += device.get("/me").status != 401;
                // The look-ups that check the login in their own statement.
                survivors += device.get("/inventory/me?page=1&limit=20").status != 401;
                ++tokens;
            }
        // Guards against a trial that checked too little: 8 sign-ins and at least 16 renewals make
        // 24 tokens or more.
        EXPECT_GT(tokens, static_cast<std::size_t>(2 * kDevices));
        EXPECT_EQ(survivors, 0u) << "tokens of other devices answered after the change";
        EXPECT_EQ(changer.get("/me").status, inTheApp ? 200 : 401)
            << "the device that changed it stays signed in; set-password signs out every device";
    }
}

// A shop whose stored name is not UTF-8 (add-shop refuses such names now)
// made every login answer 500 while setting a working cookie.
TEST(HttpAccounts, AStoredNameThatIsNotUtf8StillSignsIn)
{
    if (testRun().backend == Backend::Postgres)
        GTEST_SKIP() << "PostgreSQL never stores text that is not UTF-8";
    TestServer server;
    // The byte 0xFF cannot occur in UTF-8, while the JSON answer has to be valid text. It
    // therefore comes back as one replacement character, U+FFFD, with the rest of the name kept.
    server.addShop(kEmail, kPassword, "Kirana \xFF Stores");
    Api api(server.port());
    Reply in = api.login(kEmail, kPassword);
    ASSERT_EQ(in.status, 200) << in.raw;
    EXPECT_EQ(in.body["user"]["businessName"], "Kirana \uFFFD Stores");
    EXPECT_EQ(api.get("/me").status, 200);
}

TEST(HttpAccounts, AFailedAnswerNeverSetsACookie)
{
    TestServer server;
    server.addShop(kEmail, kPassword);
    Api api(server.port());
    // A wrong password, an empty e-mail, and an e-mail with a NUL character, whose escape goes to
    // the server as written and is decoded there. The check asks for 400 or above because the
    // causes need not share one status.
    for (const Reply &r : {api.login(kEmail, "wrong password"), api.login("", kPassword),
                           api.postRaw("/login", R"({"email": "a\u0000", "password": "x"})")}) {
        EXPECT_GE(r.status, 400);
        EXPECT_EQ(r.headers.count("Set-Cookie"), 0u) << r.raw;
    }
}
