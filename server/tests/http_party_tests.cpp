// Parties and their credit ledgers over HTTP: the party form, lists with
// balances, search, the ledger entries and the balance rule, the refusals,
// and the isolation of one shop from another.
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// Runs HTTP requests against a test server and checks the status, JSON fields and balances that
// come back. GoogleTest builds a new fixture for each test, so each one starts with its own server
// object, one shop and a client logged in as its owner. A test creates parties, posts ledger
// entries to them through the helpers, then reads the balance in a separate request, so it checks
// what was stored and not only the reply to the post. The session in the client and the clock in
// the server are the state carried from one step to the next.
class HttpParty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        // The account has to exist before this login, and the credentials must match those given
        // to addShop. A fatal failure in SetUp makes GoogleTest skip the test body, so no test
        // runs without a session.
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    }

    /** Creates a party through the app's form and returns its "_id". */
    std::string addParty(const std::string &name, const std::string &type,
                         const std::string &phone = "9876543210")
    {
        Reply r = api.post(
            "/party/new",
            {{"name", name}, {"id", ""}, {"type", type}, {"phoneNumber", phone}, {"address", ""}});
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        EXPECT_EQ(r.status, 201) << r.raw;
        // Converting the JSON value to std::string throws if the id is missing or not a text, so a
        // refused party ends the test here instead of passing on an empty id.
        return r.body["party"]["_id"];
    }

    /** Posts an entry as the app does; returns the answer. */
    Reply postEntry(const std::string &side, const std::string &partyId, const std::string &mode,
                    const json &amount)
    {
        // The amount is sent both as "amount" and as "total". It is a json value, not a double, so
        // a test can also send a text, null or a boolean. The 2024 date is there on purpose: the
        // customer ledger test expects the stored entry to carry the server's date instead.
        json body = {{"name", nullptr},
                     {"phoneNumber", nullptr},
                     {"_id", partyId},
                     {"type", nullptr},
                     {"createdAt", "2024-03-05T15:04:05.123"},
                     {"modeOfPayment", mode},
                     {"amount", amount},
                     {"total", amount},
                     {"address", nullptr},
                     {"balance", nullptr},
                     {"__v", nullptr}};
        return api.post("/" + side + "/credit-history/" + partyId, body);
    }

    // The list path selects the side: "/party/sale/credit" finds customers,
    // "/party/purchase/credit" suppliers. The result stays json, which compares whole and
    // fractional numbers by value, so a test can expect 1000 or 649.1 alike.
    json balanceOf(const std::string &listPath, const std::string &partyId)
    {
        Reply r = api.get(listPath + "/" + partyId);
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body["data"]["balance"];
    }

    // Takes the key because the credit lists answer under "data" and the search under "allParty".
    // The order of the reply is kept, so comparing the result also checks the sorting.
    std::vector<std::string> names(const Reply &r, const char *key)
    {
        std::vector<std::string> out;
        // The reply is const, and operator[] on a const json must not be given a missing key, so
        // the key is checked first. The recorded failure matters for callers that expect an empty
        // list: without it, an error reply would look like a search with no hits.
        if (!r.body.is_object() || !r.body.contains(key)) {
            ADD_FAILURE() << "no \"" << key << "\" in " << r.status << " " << r.raw;
            return out;
        }
        for (const json &p : r.body[key])
            out.push_back(p["name"]);
        return out;
    }

    TestServer server;
    Shop shop;
    // Initialised from server.port(), so this member must stay declared after the server.
    Api api{server.port()};
};

} // namespace

TEST_F(HttpParty, CreateUpdateDeleteWithTheAppsForm)
{
    Reply created = api.post("/party/new", json::parse(R"({"name": "  Ravi Kumar ", "id": "",
        "type": "customer", "phoneNumber": "9876543210", "address": "12 MG Road, Pune"})"));
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_EQ(created.body["message"], "Party created");
    const json &p = created.body["party"];
    const std::string id = p["_id"];
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(p["name"], "Ravi Kumar") << "blanks around the name are dropped";
    EXPECT_EQ(p["phoneNumber"], "9876543210");
    EXPECT_EQ(p["type"], "customer");
    EXPECT_EQ(p["address"], "12 MG Road, Pune");
    EXPECT_EQ(p["balance"], 0);
    // Matches to the millisecond, which works only because the test server runs on a set clock and
    // not on real time.
    EXPECT_EQ(p["createdAt"], "2025-06-01T00:00:00.000Z");
    EXPECT_EQ(p["__v"], 0);

    // The party is picked by the id in the path; the "id" of "x" in the form has no effect. The
    // null address removes the stored one, so the key is absent from the reply, and "__v" goes
    // from 0 to 1.
    Reply updated = api.put("/update/party/" + id, json::parse(R"({"name": "Ravi K", "id": "x",
        "type": "customer", "phoneNumber": 9822012345, "address": null})"));
    ASSERT_EQ(updated.status, 200) << updated.raw;
    EXPECT_EQ(updated.body["party"]["name"], "Ravi K");
    EXPECT_EQ(updated.body["party"]["phoneNumber"], "9822012345")
        << "a number is kept as its digits";
    EXPECT_FALSE(updated.body["party"].contains("address"));
    EXPECT_EQ(updated.body["party"]["__v"], 1);
    EXPECT_EQ(api.put("/update/party/aaaaaaaaaaaaaaaaaaaaaaaa", json::parse(R"({"name": "X",
        "type": "customer", "phoneNumber": "9876543210"})"))
                  .status,
              404);

    ASSERT_EQ(api.del("/del/party/" + id).status, 200);
    // The second delete shows that the first one took effect: the id is now unknown, to this path
    // and to the ledger list alike.
    EXPECT_EQ(api.del("/del/party/" + id).status, 404);
    EXPECT_EQ(api.get("/party/sale/credit/" + id).status, 404);
}

TEST_F(HttpParty, TheFormIsChecked)
{
    const json good = json::parse(R"({"name": "Ravi", "id": "", "type": "supplier",
        "phoneNumber": "9876543210", "address": ""})");
    struct Case
    {
        const char *set;
        const char *message;
    };
    // Each case spoils one field. "98765" has five digits, one too few; a dash or a minus sign is
    // not a digit, so -9876543210 is refused although the update test sends a positive number and
    // has it accepted.
    for (const Case &c : {
             Case{R"({"name": "  "})", "Party name is required"},
             Case{R"({"name": null})", "Party name is required"},
             Case{R"({"name": 12})", "Party name is required"},
             Case{R"({"phoneNumber": "98765"})", "Phone number must be 6 to 15 digits"},
             Case{R"({"phoneNumber": "98765-43210"})", "Phone number must be 6 to 15 digits"},
             Case{R"({"phoneNumber": null})", "Phone number must be 6 to 15 digits"},
             Case{R"({"phoneNumber": -9876543210})", "Phone number must be 6 to 15 digits"},
             Case{R"({"type": "vendor"})", "Type must be \"customer\" or \"supplier\""},
             Case{R"({"type": null})", "Type must be \"customer\" or \"supplier\""},
             Case{R"({"address": 5})", "\"address\" must be a text"},
         }) {
        json body = good;
        // update() overwrites only the keys named in the case and body is a fresh copy each time,
        // so the rest of the form stays valid and the 400 can only come from the changed field.
        body.update(json::parse(c.set));
        SCOPED_TRACE(body.dump());
        Reply r = api.post("/party/new", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.message(), c.message);
    }
    json longName = good;
    longName["name"] = std::string(201, 'a');
    EXPECT_EQ(api.post("/party/new", longName).status, 400);
    longName["name"] = std::string(200, 'a');
    EXPECT_EQ(api.post("/party/new", longName).status, 201) << "200 characters are fine";
    // postRaw sends the text as it stands, which allows a body that breaks off in the middle.
    EXPECT_EQ(api.postRaw("/party/new", "{\"name\": ").status, 400);
    // The one supplier is the party with the 200-character name. The valid form has the type
    // "supplier", so a refused form stored by mistake with that type would raise this count.
    EXPECT_EQ(api.get("/party/purchase/credit").body["data"].size(), 1u) << "nothing half-stored";
}

TEST_F(HttpParty, ListsAreByTypeAndNameWithBalances)
{
    // Added first but expected last, so the order of creation cannot pass for the order by name.
    const std::string zoya = addParty("zoya", "customer");
    addParty("Amit", "customer");
    addParty("Bharat Traders", "supplier");
    addParty("Meena", "customer");

    Reply customers = api.get("/party/sale/credit");
    ASSERT_EQ(customers.status, 200);
    EXPECT_EQ(names(customers, "data"), (std::vector<std::string>{"Amit", "Meena", "zoya"}));
    for (const json &p : customers.body["data"])
        EXPECT_EQ(p["balance"], 0);
    EXPECT_EQ(names(api.get("/party/purchase/credit"), "data"),
              std::vector<std::string>{"Bharat Traders"});

    // The two entries leave zoya at 1000 - 250.5 = 749.5, while the customers without entries must
    // stay at 0.
    ASSERT_EQ(postEntry("sales", zoya, "Credit", 1000).status, 201);
    ASSERT_EQ(postEntry("sales", zoya, "Settle", 250.5).status, 201);
    for (const json &p : api.get("/party/sale/credit").body["data"])
        EXPECT_EQ(p["balance"], p["_id"] == zoya ? json(749.5) : json(0)) << p.dump();

    // A customer is not found through the supplier endpoints, and the other way round.
    EXPECT_EQ(api.get("/party/purchase/credit/" + zoya).status, 404);
    EXPECT_EQ(api.get("/purchase/credit-history/" + zoya).status, 404);
    EXPECT_EQ(postEntry("purchase", zoya, "Credit", 10).status, 404);
}

TEST_F(HttpParty, SearchByNameOrPhoneOfOneType)
{
    addParty("Ravi Kumar", "customer", "9876543210");
    addParty("Ravina Stores", "supplier", "9822000000");
    addParty("Kumar & Sons", "customer", "9123456789");
    addParty("100% Cotton", "customer", "9000000001");

    // The query goes into the URL unchanged, so callers write special characters already
    // percent-encoded.
    auto search = [&](const std::string &query) {
        return names(api.get("/party/search?" + query), "allParty");
    };
    EXPECT_EQ(search("searchQuery=ravi&limit=10&type=customer"),
              std::vector<std::string>{"Ravi Kumar"});
    EXPECT_EQ(search("searchQuery=RAVI&limit=10&type=supplier"),
              std::vector<std::string>{"Ravina Stores"});
    EXPECT_EQ(search("searchQuery=kumar&limit=10&type=customer"),
              (std::vector<std::string>{"Kumar & Sons", "Ravi Kumar"}));
    // The limit is applied after sorting: of the two matches, the first by name is kept.
    EXPECT_EQ(search("searchQuery=kumar&limit=1&type=customer"),
              std::vector<std::string>{"Kumar & Sons"});
    // The digits sit in the middle of 9123456789, so a match need not begin at the start of the
    // number.
    EXPECT_EQ(search("searchQuery=34567&limit=10&type=customer"),
              std::vector<std::string>{"Kumar & Sons"})
        << "the phone number is searched too";
    // "%25" decodes to a percent sign. Taken as a wild card it would match all three customers;
    // taken literally it matches one.
    EXPECT_EQ(search("searchQuery=%25&limit=10&type=customer"),
              std::vector<std::string>{"100% Cotton"})
        << "a wild card matches itself";
    EXPECT_EQ(search("searchQuery=_&limit=10&type=customer"), std::vector<std::string>{});
    // "%20" is a single blank. Several names contain one, yet a blank query finds nobody.
    EXPECT_EQ(search("searchQuery=%20&limit=10&type=customer"), std::vector<std::string>{});
    EXPECT_EQ(search("searchQuery=ravi&type=customer"), std::vector<std::string>{"Ravi Kumar"})
        << "the limit is optional";

    EXPECT_EQ(api.get("/party/search?searchQuery=ravi&limit=10").status, 400) << "no type";
    EXPECT_EQ(api.get("/party/search?searchQuery=ravi&limit=0&type=customer").status, 400);
    EXPECT_EQ(api.get("/party/search?searchQuery=ravi&limit=51&type=customer").status, 400);
    // No limit is sent here, and it is optional, so the refusal comes from the 201 characters of
    // the query.
    EXPECT_EQ(
        api.get("/party/search?searchQuery=" + std::string(201, 'a') + "&type=customer").status,
        400);
}

TEST_F(HttpParty, CustomerLedgerEntriesAndBalance)
{
    const std::string id = addParty("Ravi", "customer");
    Reply given = postEntry("sales", id, "Credit", 1000);
    ASSERT_EQ(given.status, 201) << given.raw;
    const json &entry = given.body["data"];
    EXPECT_EQ(entry["orderItems"], json::array());
    // The mode is posted as a plain text but comes back as a list holding one object with the mode
    // and its amount.
    EXPECT_EQ(entry["modeOfPayment"], json::parse(R"([{"mode": "Credit", "amount": 1000}])"));
    EXPECT_EQ(entry["total"], 1000);
    EXPECT_EQ(entry["party"], id);
    EXPECT_EQ(entry["createdAt"], "2025-06-01T00:00:00.000Z") << "dated by the server's clock";
    EXPECT_EQ(balanceOf("/party/sale/credit", id), 1000);

    // The clock is moved between entries so that their dates differ; with equal dates "newest
    // first" would have no definite order to check.
    server.advance(60'000);
    ASSERT_EQ(postEntry("sales", id, "Settle", 350.9).status, 201);
    // 1000 - 350.9 = 649.1. The comparison is exact, so a sum that drifts by a tiny binary
    // fraction fails.
    EXPECT_EQ(balanceOf("/party/sale/credit", id), 649.1);
    server.advance(60'000);
    const std::string settle = postEntry("sales", id, "Settle", 700).body["data"]["_id"];
    EXPECT_EQ(balanceOf("/party/sale/credit", id), -50.9) << "paid more than owed: an advance";

    Reply history = api.get("/sales/credit-history/" + id);
    ASSERT_EQ(history.status, 200);
    ASSERT_EQ(history.body["data"].size(), 3u);
    EXPECT_EQ(history.body["data"][0]["_id"], settle) << "newest first";
    EXPECT_EQ(history.body["data"][1]["total"], 350.9);
    EXPECT_EQ(history.body["data"][2]["total"], 1000);

    // Changing and deleting an entry moves the balance with it.
    Reply changed = api.put("/upd/salesOrder/" + settle, {{"total", 600}});
    ASSERT_EQ(changed.status, 200) << changed.raw;
    EXPECT_EQ(changed.body["data"]["total"], 600);
    EXPECT_EQ(changed.body["data"]["modeOfPayment"][0]["mode"], "Settle");
    EXPECT_EQ(changed.body["data"]["__v"], 1);
    // Only the total was sent, and the entry is still a "Settle", so the balance becomes 1000 -
    // 350.9 - 600 = 49.1. Deleting the entry then brings back 649.1.
    EXPECT_EQ(balanceOf("/party/sale/credit", id), 49.1);
    ASSERT_EQ(api.del("/salesOrder/" + settle).status, 200);
    EXPECT_EQ(balanceOf("/party/sale/credit", id), 649.1);
    EXPECT_EQ(api.del("/salesOrder/" + settle).status, 404);
    EXPECT_EQ(api.put("/upd/salesOrder/" + settle, {{"total", 1}}).status, 404);
    EXPECT_EQ(api.get("/sales/credit-history/" + id).body["data"].size(), 2u);
}

TEST_F(HttpParty, SupplierLedgerRunsTheOtherWay)
{
    // What the shop owes a supplier: purchases on credit, less what it paid
    // them ("Given"), plus what they paid back ("Received").
    const std::string id = addParty("Bharat Traders", "supplier");
    // The signs are the reverse of a customer's: "Credit" lowers the balance and "Settle" raises
    // it. With no purchases, the entries alone give -500, then -500 + 250 = -250.
    ASSERT_EQ(postEntry("purchase", id, "Credit", 500).status, 201);
    EXPECT_EQ(balanceOf("/party/purchase/credit", id), -500) << "paid ahead: an advance";
    const std::string received = postEntry("purchase", id, "Settle", 250).body["data"]["_id"];
    EXPECT_EQ(balanceOf("/party/purchase/credit", id), -250);
    EXPECT_EQ(api.get("/purchase/credit-history/" + id).body["data"].size(), 2u);

    // A supplier's entry is not reached through the sales paths.
    EXPECT_EQ(api.put("/upd/salesOrder/" + received, {{"total", 1}}).status, 404);
    EXPECT_EQ(api.del("/salesOrder/" + received).status, 404);
    // This succeeds only if the refused delete through the sales path left the entry in place. The
    // new total gives -500 + 100.25 = -399.75.
    ASSERT_EQ(api.put("/upd/purchaseOrder/" + received, {{"total", 100.25}}).status, 200);
    EXPECT_EQ(balanceOf("/party/purchase/credit", id), -399.75);
    ASSERT_EQ(api.del("/purchaseOrder/" + received).status, 200);
    EXPECT_EQ(balanceOf("/party/purchase/credit", id), -500);
}

TEST_F(HttpParty, EntryAmountsAreCheckedAsMoney)
{
    const std::string id = addParty("Ravi", "customer");
    // Covers zero, negative amounts, more than two decimals, values that are not numbers, and
    // amounts above 1000000000. 1000000000.01 has valid decimals, so it is refused for its size
    // alone.
    for (const json &amount :
         {json(0), json(-500), json(10.005), json(0.001), json("250"), json(nullptr), json(true),
          json(1e300), json(1000000000.01), json(1000000001)}) {
        SCOPED_TRACE(amount.dump());
        Reply r = postEntry("sales", id, "Credit", amount);
        EXPECT_EQ(r.status, 400);
        // postEntry puts the same bad value in "total" too, so this pins down which field the
        // message names.
        EXPECT_NE(r.message().find("\"amount\""), std::string::npos) << r.message();
    }
    // NaN and Infinity are not JSON: the body does not parse.
    EXPECT_EQ(
        api.postRaw("/sales/credit-history/" + id, R"({"modeOfPayment": "Credit", "amount": NaN})")
            .status,
        400);
    // The amount is valid here, so the mode causes the refusal; "settle" shows that case matters.
    // The body is built by hand because postEntry takes the mode as a string and could not send
    // null.
    for (const json &mode : {json("Cash"), json(nullptr), json("settle")}) {
        json body = {{"modeOfPayment", mode}, {"amount", 10}};
        EXPECT_EQ(api.post("/sales/credit-history/" + id, body).status, 400) << mode.dump();
    }
    EXPECT_EQ(api.get("/sales/credit-history/" + id).body["data"], json::array())
        << "nothing refused was stored";

    EXPECT_EQ(postEntry("sales", id, "Credit", 1000000000).status, 201) << "the largest amount";
    // 0.29 * 100 is slightly below 29 in binary floating point, so a check for whole cents without
    // a tolerance would wrongly refuse this amount.
    EXPECT_EQ(postEntry("sales", id, "Credit", 0.29).status, 201);
    const std::string entry = postEntry("sales", id, "Credit", 5).body["data"]["_id"];
    // A changed total must pass the same kind of check as a new amount. The entry exists, so the
    // answer is 400 and not 404.
    for (const json &total : {json(0), json(-1), json(1.234), json("5")})
        EXPECT_EQ(api.put("/upd/salesOrder/" + entry, {{"total", total}}).status, 400)
            << total.dump();
    // The total is required: an empty change is refused, not accepted as doing nothing.
    EXPECT_EQ(api.put("/upd/salesOrder/" + entry, json::object()).status, 400);
    EXPECT_EQ(postEntry("sales", "aaaaaaaaaaaaaaaaaaaaaaaa", "Credit", 5).status, 404);
}

TEST_F(HttpParty, APartyWithEntriesIsKept)
{
    const std::string id = addParty("Ravi", "customer");
    const std::string entry = postEntry("sales", id, "Credit", 100).body["data"]["_id"];

    Reply refused = api.del("/del/party/" + id);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.message(),
              "This party has sales, purchases or ledger entries: it cannot be deleted");
    EXPECT_EQ(api.get("/sales/credit-history/" + id).body["data"].size(), 1u);

    // Its type cannot change either (its entries would change sides); its name can.
    json form = {{"name", "Ravi"}, {"type", "supplier"}, {"phoneNumber", "9876543210"}};
    // The name and phone number are those already stored, so the 409 is due to the type alone. The
    // same form is then reused with the type put back.
    EXPECT_EQ(api.put("/update/party/" + id, form).status, 409);
    form["type"] = "customer";
    form["name"] = "Ravi Kumar";
    EXPECT_EQ(api.put("/update/party/" + id, form).status, 200);

    // The entry has to go first. The party is held by the entries it has now, not by having had
    // some.
    ASSERT_EQ(api.del("/salesOrder/" + entry).status, 200);
    EXPECT_EQ(api.del("/del/party/" + id).status, 200) << "without entries it can go";
}

TEST_F(HttpParty, AnotherShopSeesNothing)
{
    const std::string id = addParty("Ravi", "customer");
    const std::string entry = postEntry("sales", id, "Credit", 100).body["data"]["_id"];

    server.addShop("other@shop.example", "s3cret-pass", "Other");
    // A second client with its own login on the same server, so both shops are served from the
    // same running instance.
    Api other(server.port());
    ASSERT_EQ(other.login("other@shop.example", "s3cret-pass").status, 200);
    EXPECT_EQ(other.get("/party/sale/credit").body["data"], json::array());
    // The answer is 404, the same as for an id that does not exist, rather than a refusal that
    // would confirm the party is there.
    EXPECT_EQ(other.get("/party/sale/credit/" + id).status, 404);
    EXPECT_EQ(other.get("/party/search?searchQuery=ravi&type=customer").body["allParty"],
              json::array());
    EXPECT_EQ(other.get("/sales/credit-history/" + id).status, 404);
    // A valid entry, so that the 404 below comes from the party belonging to another shop and not
    // from the checks on mode and amount.
    json entryBody = {{"modeOfPayment", "Settle"}, {"amount", 100}};
    EXPECT_EQ(other.post("/sales/credit-history/" + id, entryBody).status, 404);
    EXPECT_EQ(other.put("/upd/salesOrder/" + entry, {{"total", 1}}).status, 404);
    EXPECT_EQ(other.del("/salesOrder/" + entry).status, 404);
    EXPECT_EQ(other
                  .put("/update/party/" + id,
                       {{"name", "Mine"}, {"type", "customer"}, {"phoneNumber", "9876543210"}})
                  .status,
              404);
    EXPECT_EQ(other.del("/del/party/" + id).status, 404);
    // Each attempt would leave a trace here: the stored "Settle" would give 0, the changed total
    // 1.
    EXPECT_EQ(balanceOf("/party/sale/credit", id), 100) << "nothing changed for the owner";

    // This client never logs in, so it gets 401 even for a party that exists and a valid entry.
    Api anonymous(server.port());
    EXPECT_EQ(anonymous.get("/party/sale/credit").status, 401);
    EXPECT_EQ(anonymous.post("/sales/credit-history/" + id, entryBody).status, 401);
}
