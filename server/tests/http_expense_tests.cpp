// Expenses over HTTP: the list, one entry, the app's create and update
// bodies, deletion, and the isolation of one shop from another.
#include "core/localtime.h"
#include "store/expenserepository.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// Each test gets a new fixture, and so its own server, one shop and a client signed in as that
// shop's owner. The session opened in SetUp is what lets later calls through `api` pass without
// credentials. A failed login there is fatal, so the test body does not run against a signed-out
// client.
class HttpExpenses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    }

    /** The body the app sends: the amount as typed, nulls for what is absent. */
    static json form(const std::string &header, const std::string &amount,
                     const json &date = nullptr, const json &description = nullptr)
    {
        // The amount travels as a JSON string and absent values as explicit nulls: form("Tea",
        // "40") sends "amount": "40" and "date": null, not a body without a date key.
        return json{{"header", header},        {"description", description},
                    {"modeOfPayment", "Cash"}, {"amount", amount},
                    {"id", nullptr},           {"date", date}};
    }

    // Returns the new entry's id. The status check cannot be an ASSERT, which needs a void
    // function; after a failed create the missing id does not convert to a string, and the
    // exception ends the test.
    std::string create(const std::string &header, const std::string &amount, const json &date)
    {
        Reply r = api.post("/add/expense", form(header, amount, date));
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body["expense"]["_id"];
    }

    // Keeps the order of the reply, which the sorting test relies on. Every listed entry must have
    // a header. The cast is sound because the clients passed in are not const objects themselves.
    std::vector<std::string> headers(const Api &who)
    {
        Reply r = const_cast<Api &>(who).get("/expense/all");
        std::vector<std::string> out;
        EXPECT_EQ(r.status, 200) << r.raw;
        for (const json &e : r.body["allExpense"])
            out.push_back(e["header"]);
        return out;
    }

    // Declared before `api`, whose initializer asks it for the port; destruction runs in reverse,
    // so the client goes first.
    TestServer server;
    Shop shop;
    Api api{server.port()};
};

} // namespace

TEST_F(HttpExpenses, CreateReadUpdateDeleteWithTheAppsBodies)
{
    Reply created =
        api.post("/add/expense", form("Shop rent", "2500", "2024-03-05T14:07:09.123456", "March"));
    ASSERT_EQ(created.status, 201) << created.raw;
    // A reference into `created`, which must stay unchanged while the later comparisons use it.
    const json &e = created.body["expense"];
    const std::string id = e["_id"];
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(e["header"], "Shop rent");
    EXPECT_TRUE(e["amount"].is_number()) << "the typed text is stored as a number";
    EXPECT_EQ(e["amount"], 2500);
    EXPECT_EQ(e["description"], "March");
    EXPECT_EQ(e["modeOfPayment"], "Cash");
    EXPECT_EQ(e["date"], "2024-03-05T14:07:09.123456") << "written back as it was sent";
    EXPECT_EQ(e["createdAt"], "2025-06-01T00:00:00.000Z");
    EXPECT_EQ(e["user"], shop.id);

    Reply one = api.get("/expense/" + id);
    ASSERT_EQ(one.status, 200) << one.raw;
    // Compares the whole object, so creating and reading must render every field alike.
    EXPECT_EQ(one.body["expense"], e);

    // An edit that sends no date keeps the stored one; a description set to null goes.
    server.advance(60000);
    // This body holds null for both date and description, yet the two are treated differently. The
    // clock moved 60,000 ms, hence 00:01:00 in updatedAt.
    Reply updated = api.put("/update/expense/" + id, form("Shop rent, March", "2600.75"));
    ASSERT_EQ(updated.status, 200) << updated.raw;
    EXPECT_EQ(updated.body["expense"]["amount"], 2600.75);
    EXPECT_EQ(updated.body["expense"]["date"], "2024-03-05T14:07:09.123456");
    EXPECT_FALSE(updated.body["expense"].contains("description"));
    EXPECT_EQ(updated.body["expense"]["updatedAt"], "2025-06-01T00:01:00.000Z");

    // An edit that sends its date moves the entry to it.
    updated = api.put("/update/expense/" + id, form("Shop rent, March", "2600.75", "2024-03-01"));
    ASSERT_EQ(updated.status, 200) << updated.raw;
    // A bare day becomes its midnight, written with three decimals, while the six decimals sent
    // earlier were kept.
    EXPECT_EQ(updated.body["expense"]["date"], "2024-03-01T00:00:00.000");
    EXPECT_EQ(api.get("/expense/" + id).body["expense"], updated.body["expense"]);

    Reply deleted = api.del("/del/expense/" + id);
    EXPECT_EQ(deleted.status, 200) << deleted.raw;
    EXPECT_EQ(api.get("/expense/" + id).status, 404);
    EXPECT_EQ(api.del("/del/expense/" + id).status, 404);
    EXPECT_TRUE(headers(api).empty());
}

TEST_F(HttpExpenses, ListIsLatestDateFirst)
{
    EXPECT_TRUE(headers(api).empty());
    // Created out of date order, so neither insertion order nor its reverse gives the expected
    // list. The two entries of 5 March show that the time of day counts too.
    create("Tea", "40", "2024-03-05T09:00:00.000");
    create("Rent", "2500", "2024-03-06T09:00:00.000");
    create("Wages", "8000", "2024-02-29T18:00:00.000");
    create("Late tea", "40", "2024-03-05T23:59:59.999");
    EXPECT_EQ(headers(api), (std::vector<std::string>{"Rent", "Late tea", "Tea", "Wages"}));
}

TEST_F(HttpExpenses, WithoutDateDatedNowInTheShopsTime)
{
    // Here the keys are left out altogether, where form() would send nulls.
    Reply r = api.post("/add/expense", json{{"amount", "10"}});
    ASSERT_EQ(r.status, 201) << r.raw;
    // The test clock stands at 2025-06-01T00:00:00Z: 05:30 in India.
    EXPECT_EQ(r.body["expense"]["date"], "2025-06-01T05:30:00.000");
    EXPECT_FALSE(r.body["expense"].contains("header"));
}

TEST_F(HttpExpenses, RefusedBodiesStoreNothing)
{
    struct Case
    {
        json body;
        const char *message;
    };
    const Case cases[] = {
        {form("Tea", "forty"), "Amount is not a number: \"forty\""},
        {form("Tea", ""), "Amount is required"},
        {form("Tea", "-40"), "Amount cannot be negative"},
        {form("Tea", "40", "the fifth"), "Date must be an ISO-8601 date-time"},
    };
    for (const Case &c : cases) {
        Reply r = api.post("/add/expense", c.body);
        EXPECT_EQ(r.status, 400) << c.body.dump();
        EXPECT_EQ(r.message(), c.message);
    }
    EXPECT_EQ(api.postRaw("/add/expense", "{not json").status, 400);
    EXPECT_TRUE(headers(api).empty());

    const std::string id = create("Tea", "40", "2024-03-05T09:00:00");
    // The last character is the letter O, not a zero: a parser that stopped at the first bad
    // character would store 4.
    Reply r = api.put("/update/expense/" + id, form("Tea", "4O"));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(api.get("/expense/" + id).body["expense"]["amount"], 40) << "unchanged";
}

TEST_F(HttpExpenses, EachShopSeesOnlyItsOwn)
{
    const std::string id = create("Rent", "2500", "2024-03-05T09:00:00");
    server.addShop("other@shop.example", "other-pass", "Other Stores");
    Api other(server.port());
    ASSERT_EQ(other.login("other@shop.example", "other-pass").status, 200);

    EXPECT_TRUE(headers(other).empty());
    // The same 404 as for an id that does not exist, so the reply does not reveal that another
    // shop has this entry.
    EXPECT_EQ(other.get("/expense/" + id).status, 404);
    EXPECT_EQ(other.put("/update/expense/" + id, form("Mine now", "1")).status, 404);
    EXPECT_EQ(other.del("/del/expense/" + id).status, 404);
    // Read back as the owner, to show that neither the update nor the deletion took effect.
    EXPECT_EQ(api.get("/expense/" + id).body["expense"]["header"], "Rent");

    Api signedOut(server.port());
    EXPECT_EQ(signedOut.get("/expense/all").status, 401);
    EXPECT_EQ(signedOut.post("/add/expense", form("Tea", "40")).status, 401);
    EXPECT_EQ(api.get("/expense/unknown").status, 404);
    EXPECT_EQ(api.put("/update/expense/unknown", form("Tea", "1")).status, 404);
}

TEST_F(HttpExpenses, APeriodIsOneRangeOfTheDateIndex)
{
    // Must match the zone in which the server reads the shop's dates, or the month's edges would
    // shift against the stored entries.
    const LocalTime india("Asia/Kolkata");
    create("Before", "1", "2024-02-29T23:59:59.999999");
    create("First", "2", "2024-03-01T00:00:00");
    create("Last", "3", "2024-03-31T23:59:59.999999");
    create("After", "4", "2024-04-01T00:00:00");
    Shop other = server.addShop("other@shop.example", "other-pass", "Other Stores");
    // Dated mid-March, so only the shop condition can keep this entry out of the result.
    server.db().transaction([&](Connection &c) {
        Expense foreign;
        foreign.id = "0000000000000000000000f1";
        foreign.shopId = other.id;
        foreign.spentAtUs = *india.parse("2024-03-15T12:00:00");
        ExpenseRepository(c).insert(foreign);
    });

    std::vector<std::string> march;
    server.db().read([&](Connection &c) {
        // The end is exclusive: "First" lies exactly on the start and is included, "After" lies
        // exactly on the end and is not, and "Last" is one microsecond before it.
        ExpenseRepository(c).forEachInPeriod(shop.id, *india.dayStart("2024-03-01"),
                                             *india.dayStart("2024-04-01"), [&](const Expense &e) {
                                                 march.push_back(*e.fields.header);
                                                 return true;
                                             });
    });
    EXPECT_EQ(march, (std::vector<std::string>{"First", "Last"}));

    // The statement reads the range of the shop's index, not the table.
    std::string plan;
    // SET LOCAL lasts only until the transaction ends, so it has to share one with the EXPLAIN.
    server.db().transaction([&](Connection &c) {
        const bool postgres = c.dialect() == Dialect::Postgres;
        if (postgres)
            c.exec("SET LOCAL enable_seqscan = off"); // a handful of rows would be scanned anyway
        // The statement is only planned, so the bounds 0 and 1 need not match any row.
        const auto rows = c.query((postgres ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") +
                                      ExpenseRepository::periodQuery(),
                                  {shop.id, std::int64_t{0}, std::int64_t{1}});
        // Postgres returns the plan as its only column; SQLite puts the readable detail in the
        // fourth.
        for (const Row &row : rows)
            plan += row.text(postgres ? 0 : 3) + "\n";
    });
    EXPECT_NE(plan.find("expenses_period"), std::string::npos) << plan;
    // The index name alone is not enough: SQLite also names the index when it walks all of it, as
    // "SCAN expenses USING INDEX", whereas a range lookup reads "SEARCH".
    EXPECT_EQ(plan.find("SCAN expenses"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
}
