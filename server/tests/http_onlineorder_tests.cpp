// Online orders over HTTP: the intake with its per-shop key, the inbox list,
// accepting and rejecting, and the isolation of one shop from another.
#include "services/onlineorderservice.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// Each test gets a fresh server with one shop, two products and an intake key. Orders come in
// through intake with the key alone, while api acts as the logged-in shop that reads and decides
// them.
class HttpOnlineOrders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
        // Issued through the service on the server's own database. The plain key has to be kept
        // here, since the database holds just a digest of it.
        key = OnlineOrderService(server.db(), server.settings()).issueIntakeKey(shop.id);
        atta = api.createProduct(productForm("Chakki Atta 5kg", "245", "40"));
        salt = api.createProduct(productForm("Iodised Salt 1kg", "28", "120"));
    }

    /** POST /consumer/orders with an intake key ("" sends none). */
    Reply intake(const json &body, const std::string &withKey)
    {
        // A client of its own instead of api, so that the request carries no login and the answer
        // depends on the key header alone.
        httplib::Client client("127.0.0.1", server.port());
        httplib::Headers headers;
        // An empty key leaves the header out altogether, which is a different request from one
        // with an empty header.
        if (!withKey.empty())
            headers.emplace("X-Intake-Key", withKey);
        auto r = client.Post("/api/v1/consumer/orders", headers, body.dump(), "application/json");
        Reply out;
        // Without an answer the result tests false and must not be dereferenced. The untouched
        // Reply goes back, and the caller's status check reports the failure.
        if (!r)
            return out;
        out.status = r->status;
        out.raw = r->body;
        // With exceptions switched off, a body that is not JSON gives a discarded value instead of
        // throwing, so raw can still be shown in the failure message.
        out.body = json::parse(r->body, nullptr, false);
        return out;
    }

    // Gives the same value on each call, so a test can compare the address in a stored order with
    // a second call of it.
    static json address()
    {
        // The phone number is a JSON number and too large for 32 bits, hence the LL; the pin code
        // is text.
        return json{{"name", "Ananya Rao"},
                    {"phoneNumber", 9845012345LL},
                    {"streetAddress", "44 3rd Cross, Indiranagar"},
                    {"city", "Bengaluru"},
                    {"pinCode", "560038"},
                    {"landmark", "Near the water tank"}};
    }

    json order(std::vector<std::pair<std::string, int>> lines)
    {
        // Starts as an array, so that an order without lines would send [] and not null. No price
        // is sent with a line: the server takes it from the inventory.
        json items = json::array();
        for (const auto &[product, quantity] : lines)
            items.push_back({{"productId", product}, {"quantity", quantity}});
        return json{{"consumer", "c-17"}, {"addresses", address()}, {"items", items}};
    }

    // Sends with the first shop's key from SetUp. After a refusal the answer has no order id, and
    // turning the missing value into a string throws, which ends the test.
    std::string place(std::vector<std::pair<std::string, int>> lines)
    {
        Reply r = intake(order(std::move(lines)), key);
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body["order"]["_id"];
    }

    TestServer server;
    Shop shop;
    Api api{server.port()};
    std::string key;
    std::string atta;
    std::string salt;
};

} // namespace

TEST_F(HttpOnlineOrders, AnOrderHandedInIsListedPricedFromTheInventoryNewestLast)
{
    const std::string first = place({{atta, 2}, {salt, 1}});
    // The step is in milliseconds, so the second order is one minute younger and the list order
    // can be checked by time.
    server.advance(60000);
    const std::string second = place({{salt, 3}});

    Reply list = api.get("/myorders");
    ASSERT_EQ(list.status, 200) << list.raw;
    ASSERT_TRUE(list.body.is_array());
    ASSERT_EQ(list.body.size(), 2u);
    EXPECT_EQ(list.body[0]["_id"], first);
    EXPECT_EQ(list.body[1]["_id"], second) << "the latest last";

    const json &o = list.body[0];
    EXPECT_EQ(o["consumer"], "c-17");
    EXPECT_EQ(o["addresses"], address());
    // The shop's local time with its offset: the first ten characters are the shop's day.
    EXPECT_EQ(o["createdAt"], "2025-06-01T05:30:00.000+05:30");
    EXPECT_EQ(o["__v"], 0);
    ASSERT_EQ(o["items"].size(), 2u);
    const json &item = o["items"][0];
    EXPECT_EQ(item["productId"], atta);
    EXPECT_EQ(item["productName"], "Chakki Atta 5kg");
    // Checked apart from the value, because the JSON comparison would accept 245.0 as equal to
    // 245. The product form gave the price as the text "245".
    EXPECT_TRUE(item["productPrice"].is_number_integer());
    EXPECT_EQ(item["productPrice"], 245);
    EXPECT_EQ(item["quantity"], 2);
    EXPECT_EQ(item["status"], "pending");
    EXPECT_EQ(item["sellerId"], shop.id);
    EXPECT_EQ(item["sellerName"], "Sharma Stores");
    EXPECT_EQ(item["_id"].get<std::string>().size(), 24u);
    EXPECT_EQ(o["items"][1]["productName"], "Iodised Salt 1kg");
}

TEST_F(HttpOnlineOrders, AcceptAndRejectSetTheItemsAndAnswerTheList)
{
    // The clock is not moved between the two orders, so the indexes 0 and 1 used below rest on the
    // list keeping the intake order for equal times.
    const std::string one = place({{atta, 1}, {salt, 2}});
    const std::string two = place({{salt, 1}});

    Reply accepted = api.get("/myorders/acceptall/" + one);
    ASSERT_EQ(accepted.status, 200) << accepted.raw;
    ASSERT_EQ(accepted.body.size(), 2u);
    for (const json &item : accepted.body[0]["items"])
        EXPECT_EQ(item["status"], "confirmed");
    // The version goes from 0 to 1 for the whole decision, although two items changed their
    // status.
    EXPECT_EQ(accepted.body[0]["__v"], 1);
    EXPECT_EQ(accepted.body[1]["items"][0]["status"], "pending") << "the other order is untouched";

    Reply rejected = api.get("/myorders/rejectall/" + two);
    ASSERT_EQ(rejected.status, 200) << rejected.raw;
    EXPECT_EQ(rejected.body[1]["items"][0]["status"], "rejected");

    // A decided order stays decided: a second terminal's late tap is refused.
    Reply again = api.get("/myorders/rejectall/" + one);
    EXPECT_EQ(again.status, 409) << again.raw;
    EXPECT_FALSE(again.message().empty());
    // The refused second decision must not have changed anything, so the status is read again from
    // the list.
    EXPECT_EQ(api.get("/myorders").body[0]["items"][0]["status"], "confirmed");

    EXPECT_EQ(api.get("/myorders/acceptall/ffffffffffffffffffffffff").status, 404);
}

// Accepting is a plain GET, which a browser would also send when a page elsewhere links to it,
// with the login cookie attached. The server has to tell such a request from the app's own.
TEST_F(HttpOnlineOrders, AcceptFollowedFromAnotherSiteIsRefused)
{
    const std::string one = place({{atta, 1}});
    httplib::Client browser("127.0.0.1", server.port());
    // The cookie holds a valid token, so the 403 comes from the cross-site header and not from a
    // missing login, which would be a 401.
    auto r = browser.Get("/api/v1/myorders/acceptall/" + one,
                         {{"Cookie", "token=" + api.token}, {"Sec-Fetch-Site", "cross-site"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(api.get("/myorders").body[0]["items"][0]["status"], "pending");
}

TEST_F(HttpOnlineOrders, TheIntakeNeedsTheShopsCurrentKey)
{
    EXPECT_EQ(intake(order({{atta, 1}}), "").status, 401);
    EXPECT_EQ(intake(order({{atta, 1}}), "tik_not-a-key").status, 401);
    // A valid key with one more character is refused too: the whole key has to match, not just its
    // beginning.
    EXPECT_EQ(intake(order({{atta, 1}}), key + "x").status, 401);

    // The key is kept only as a digest.
    auto stored =
        server.db().read([](Connection &c) { return c.query("SELECT digest FROM intake_keys"); });
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].text(0), key);
    // Skips the first four characters, the length of "tik_", and checks that the rest of the key
    // does not appear anywhere in the stored text.
    EXPECT_EQ(stored[0].text(0).find(key.substr(4)), std::string::npos);

    // A new key ends the old one.
    const std::string renewed =
        OnlineOrderService(server.db(), server.settings()).issueIntakeKey(shop.id);
    EXPECT_NE(renewed, key);
    // From here on the fixture's key is out of date, so place() could no longer be used in this
    // test.
    EXPECT_EQ(intake(order({{atta, 1}}), key).status, 401);
    EXPECT_EQ(intake(order({{atta, 1}}), renewed).status, 201);

    // The inbox itself needs a login.
    Api stranger(server.port());
    EXPECT_EQ(stranger.get("/myorders").status, 401);
}

TEST_F(HttpOnlineOrders, OneShopNeverSeesAnothersOrders)
{
    Shop other = server.addShop("other@shop.example", "0ther-pass", "Other Store");
    Api otherApi(server.port());
    ASSERT_EQ(otherApi.login("other@shop.example", "0ther-pass").status, 200);
    const std::string otherKey =
        OnlineOrderService(server.db(), server.settings()).issueIntakeKey(other.id);
    const std::string otherTea = otherApi.createProduct(productForm("Leaf Tea 250g", "140"));

    // Each key hands orders only to its own shop, priced from that shop's inventory.
    Reply refused = intake(order({{otherTea, 1}}), key);
    // Another shop's product is answered like an unknown one, as a fault in items[0].productId.
    EXPECT_EQ(refused.status, 400) << refused.raw;
    EXPECT_NE(refused.message().find("items[0].productId"), std::string::npos) << refused.message();
    const std::string mine = place({{atta, 1}});
    Reply theirs = intake(order({{otherTea, 2}}), otherKey);
    ASSERT_EQ(theirs.status, 201) << theirs.raw;

    ASSERT_EQ(api.get("/myorders").body.size(), 1u);
    ASSERT_EQ(otherApi.get("/myorders").body.size(), 1u);
    EXPECT_EQ(otherApi.get("/myorders").body[0]["items"][0]["sellerName"], "Other Store");
    // The answer is 404, the same as for an order that does not exist, and the order read by its
    // own shop on the next line is still pending.
    EXPECT_EQ(otherApi.get("/myorders/acceptall/" + mine).status, 404);
    EXPECT_EQ(api.get("/myorders").body[0]["items"][0]["status"], "pending");
}

TEST_F(HttpOnlineOrders, AnIncomingOrderIsCheckedFieldByField)
{
    struct Case
    {
        const char *name;
        std::function<void(json &)> change;
        const char *field; // the message names it
    };
    // Each change is made to a good order, so the expected field is the one thing wrong with it.
    // Changes to items[1] need the second line that the loop puts into the body.
    const Case cases[] = {
        {"no address", [](json &b) { b.erase("addresses"); }, "addresses"},
        {"no name", [](json &b) { b["addresses"].erase("name"); }, "addresses.name"},
        {"blank name", [](json &b) { b["addresses"]["name"] = "  "; }, "addresses.name"},
        {"phone as text", [](json &b) { b["addresses"]["phoneNumber"] = "98450"; },
         "addresses.phoneNumber"},
        {"no street", [](json &b) { b["addresses"].erase("streetAddress"); },
         "addresses.streetAddress"},
        {"city a number", [](json &b) { b["addresses"]["city"] = 5; }, "addresses.city"},
        {"unknown address key", [](json &b) { b["addresses"]["coupon"] = "FREE"; },
         "addresses.coupon"},
        {"no items", [](json &b) { b["items"] = json::array(); }, "items"},
        {"items not a list", [](json &b) { b["items"] = "atta"; }, "items"},
        {"no product id", [](json &b) { b["items"][1].erase("productId"); }, "items[1].productId"},
        {"unknown product",
         [](json &b) { b["items"][1]["productId"] = "ffffffffffffffffffffffff"; },
         "items[1].productId"},
        {"quantity zero", [](json &b) { b["items"][0]["quantity"] = 0; }, "items[0].quantity"},
        {"quantity decimal", [](json &b) { b["items"][0]["quantity"] = 1.5; }, "items[0].quantity"},
        {"quantity text", [](json &b) { b["items"][0]["quantity"] = "2"; }, "items[0].quantity"},
        {"consumer a number", [](json &b) { b["consumer"] = 17; }, "consumer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one case's fault is not carried into the next.
        json body = order({{atta, 1}, {salt, 2}});
        c.change(body);
        Reply r = intake(body, key);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_NE(r.message().find(c.field), std::string::npos) << r.message();
    }
    EXPECT_TRUE(api.get("/myorders").body.empty()) << "nothing refused was stored";

    // A product the shop took off sale is not ordered either.
    json offSale = productForm("Chakki Atta 5kg", "245", "40");
    // The update sends the full product form with this one flag added. The same order line was
    // accepted in the tests above, so the refusal comes from the flag.
    offSale["available"] = false;
    ASSERT_EQ(api.put("/update/inventory/" + atta, offSale).status, 200);
    Reply r = intake(order({{atta, 1}}), key);
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_NE(r.message().find("items[0].productId"), std::string::npos) << r.message();
}
