// Kitchen order tickets and pending bills over HTTP, with the app's bodies
// and its percent-encoded date-time kotIds: the log kept in append order,
// the key replay, the checks, the paths' case, and shop isolation.
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// Holds a space and two colons, which a path segment cannot carry as they are: in kKotSegment the
// space is %20 and both colons are %3A. JSON bodies take this plain form and paths take the other,
// so the two constants must change together.
const std::string kKotId = "2024-03-05 14:07:09.123";
// The kotId as one path segment, as the app encodes it.
const std::string kKotSegment = "2024-03-05%2014%3A07%3A09.123";

// The quantity is a double, so a whole number still goes out with a decimal point, 2.0 rather than
// 2. The time is free text to this helper: some tests pass a full date-time, others just "t1".
json line(const std::string &name, double quantity, const std::string &at)
{
    return {{"name", name}, {"quantity", quantity}, {"createdAt", at}};
}

/** A pending bill in the app's copy form, with one line of a whole product. */
json billBody(const std::string &kotId, const std::string &tableNo, double quantity = 2.0)
{
    // Parsed from JSON text so that the kinds of value stay as written: 100.0 is a decimal,
    // barCode is a JSON null, and sellerName is the four-letter text "null". The quantity argument
    // does not reach this copy; it sets the quantity of the order line.
    const json product = json::parse(R"({"name": "Tea", "sellingPrice": 20.0, "barCode": null,
        "image": null, "quantity": 100.0, "user": "u", "hsn": null, "_id": "p1",
        "purchasePrice": 0.0, "createdAt": "2025-06-01 00:00:00.000Z", "__v": 0,
        "sellerName": "null", "batchNumber": null, "quantityToBeSold": 2.0})");
    return json{{"id", nullptr},
                {"kotId", kotId},
                {"orderItems", json::array({{{"price", 20.0},
                                             {"quantity", quantity},
                                             {"product", product},
                                             {"saleCGST", "0"},
                                             {"saleSGST", "0"},
                                             {"baseSellingPrice", "0"},
                                             {"saleIGST", "0"},
                                             {"discountAmt", "0"},
                                             {"originalbaseSellingPrice", "0.0"}}})},
                {"modeOfPayment", json::array()},
                {"party", nullptr},
                {"reciverName", ""},
                {"businessName", ""},
                {"businessAddress", ""},
                {"gst", ""},
                {"tableNo", tableNo}};
}

// GoogleTest builds a new fixture object for every test, so each one starts with its own server,
// one shop and a logged-in client. Nothing stored by one test can be seen by the next.
class HttpKot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.addShop("owner@shop.example", "s3cret-pass", "Chai Corner");
        // A fatal failure in SetUp keeps the test body from running, so a broken login shows up
        // once here instead of as a row of misleading statuses.
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    }

    TestServer server;
    // Reads the port from server, so it must stay declared after it: members are initialised in
    // the order of their declaration.
    Api api{server.port()};
};

} // namespace

TEST_F(HttpKot, TheLogKeepsTheOrderOfItsAppends)
{
    // Two line objects in braces make a JSON array. With a single element the braces may just copy
    // that element, depending on the compiler, which is why one-line lists elsewhere are written
    // with json::array.
    Reply created = api.post("/kot/new", {{"kotId", kKotId},
                                          {"item",
                                           {line("Tea", 2.0, "2024-03-05 14:07:09.200"),
                                            line("Samosa", 1.0, "2024-03-05 14:07:09.201")}}});
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_EQ(created.body["kot"]["kotId"], kKotId);

    // A correction is a new line with a negative quantity, not an edit. Samosa gets 1.0 and then
    // -1.0, and both must still be in the log when it is read.
    Reply appended =
        api.put("/kot/" + kKotSegment, {{"item",
                                         {line("Samosa", -1.0, "2024-03-05 14:20:00.000"),
                                          line("Tea", 1.0, "2024-03-05 14:20:00.001")}}});
    ASSERT_EQ(appended.status, 200) << appended.raw;
    ASSERT_EQ(api.put("/kot/" + kKotSegment, {{"item", json::array()}}).status, 200)
        << "a recording without change appends nothing";
    // A line with quantity 0.0 is still recorded. The log now holds 2 + 2 + 0 + 1 = 5 lines.
    ASSERT_EQ(api.put("/kot/" + kKotSegment,
                      {{"item", json::array({line("Printed", 0.0, "2024-03-05 14:21:00.000")})}})
                  .status,
              200);

    Reply read = api.get("/kot/" + kKotSegment);
    ASSERT_EQ(read.status, 200) << read.raw;
    const json &items = read.body["kot"]["item"];
    // Fatal, because the loop below indexes up to items[4], and reading past the end of a const
    // JSON array is undefined.
    ASSERT_EQ(items.size(), 5u);
    const std::vector<std::pair<std::string, double>> expected = {
        {"Tea", 2.0}, {"Samosa", 1.0}, {"Samosa", -1.0}, {"Tea", 1.0}, {"Printed", 0.0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i]["name"], expected[i].first) << i;
        EXPECT_EQ(items[i]["quantity"], expected[i].second) << i;
    }
    EXPECT_EQ(items[2]["createdAt"], "2024-03-05 14:20:00.000") << "the app's time text, kept";
    // Looks at the raw text, since the JSON comparison treats 2 and 2.0 as equal and could not
    // tell whether the decimal point was sent.
    EXPECT_NE(read.raw.find(R"("quantity":2.0)"), std::string::npos) << "quantities as decimals";

    // Creating a ticket again is refused even with no lines to add, and an append to an unknown
    // kotId answers 404 instead of creating the ticket.
    EXPECT_EQ(api.post("/kot/new", {{"kotId", kKotId}, {"item", json::array()}}).status, 409);
    EXPECT_EQ(api.put("/kot/other", {{"item", json::array()}}).status, 404);
    EXPECT_EQ(api.get("/kot/other").status, 404);
}

TEST_F(HttpKot, ARetriedAppendIsAppendedOnce)
{
    ASSERT_EQ(
        api.post("/kot/new", {{"kotId", kKotId}, {"item", json::array({line("Tea", 1.0, "t1")})}})
            .status,
        201);
    // Set after the ticket is created, so the key belongs to the append and its retry alone.
    api.saveKey = "append-1";
    Reply first = api.put("/kot/" + kKotSegment, {{"item", json::array({line("Tea", 1.0, "t2")})}});
    ASSERT_EQ(first.status, 200);
    // The retry remakes the line times; the key stands for the same append.
    Reply retry = api.put("/kot/" + kKotSegment, {{"item", json::array({line("Tea", 1.0, "t3")})}});
    // The retry carries the time "t3" where the first sent "t2". Equal bytes therefore show that
    // the stored answer came back and the second body was not processed.
    EXPECT_EQ(retry.raw, first.raw);
    api.saveKey.clear();
    // One line from the creation and one from the append make 2; a retry that was carried out
    // again would make 3.
    EXPECT_EQ(api.get("/kot/" + kKotSegment).body["kot"]["item"].size(), 2u);
}

TEST_F(HttpKot, TicketBodiesAreChecked)
{
    struct Case
    {
        json body;
        const char *field;
    };
    // Each body breaks one rule, and the expected name is the path to the faulty value, counted
    // from zero: a bad quantity in the second line is item[1].quantity.
    const std::vector<Case> cases = {
        {{{"item", json::array()}}, "kotId"},
        {{{"kotId", ""}, {"item", json::array()}}, "kotId"},
        {{{"kotId", kKotId}}, "item"},
        {{{"kotId", kKotId}, {"item", json::array({{{"quantity", 1.0}, {"createdAt", "t"}}})}},
         "item[0].name"},
        {{{"kotId", kKotId},
          {"item",
           {line("Tea", 1.0, "t"), {{"name", "Tea"}, {"quantity", "2"}, {"createdAt", "t"}}}}},
         "item[1].quantity"},
        {{{"kotId", kKotId}, {"item", json::array({{{"name", "Tea"}, {"quantity", 1.0}}})}},
         "item[0].createdAt"},
    };
    for (const Case &c : cases) {
        Reply r = api.post("/kot/new", c.body);
        EXPECT_EQ(r.status, 400) << c.body.dump() << " " << r.raw;
        // The quotation marks are part of the search. Without them "item" would also be found in a
        // message about item[0].name, and the wrong complaint would pass.
        EXPECT_NE(r.message().find(std::string("\"") + c.field + "\""), std::string::npos)
            << r.message();
    }
    // Several refused bodies used this kotId, one of them with a good first line, so a 404 shows
    // that no ticket and no part of one was kept.
    EXPECT_EQ(api.get("/kot/" + kKotSegment).status, 404) << "nothing stored";
}

TEST_F(HttpKot, PendingBillsAreListedReplacedAndDeletedByKotId)
{
    Reply created = api.post("/billingorder/new", billBody(kKotId, "4"));
    ASSERT_EQ(created.status, 201) << created.raw;
    const json &bill = created.body["billingOrder"];
    EXPECT_EQ(bill["kotId"], kKotId);
    EXPECT_EQ(bill["tableNo"], "4");
    EXPECT_EQ(bill["orderItems"][0]["product"]["name"], "Tea") << "the whole product comes back";
    // Moves the server's clock by a millisecond, so the second bill is later than the first and
    // the "oldest first" check below does not rest on equal times.
    server.advance(1);
    ASSERT_EQ(api.post("/billingorder/new", billBody("2024-03-05 15:00:00.000", "-1")).status, 201);
    EXPECT_EQ(api.post("/billingorder/new", billBody(kKotId, "4")).status, 409);

    server.advance(1000);
    Reply replaced = api.put("/billingorder/" + kKotSegment, billBody(kKotId, "4", 3.0));
    ASSERT_EQ(replaced.status, 200) << replaced.raw;
    EXPECT_EQ(replaced.body["billingOrder"]["orderItems"][0]["quantity"], 3.0);
    EXPECT_EQ(replaced.body["billingOrder"]["__v"], 1);
    // The kotId in the body must match the one in the path. The next check sends "unknown" in both
    // places, so its 404 can come only from the missing bill and not from a mismatch.
    EXPECT_EQ(api.put("/billingorder/" + kKotSegment, billBody("another", "4")).status, 400);
    EXPECT_EQ(api.put("/billingorder/unknown", billBody("unknown", "4")).status, 404);

    Reply all = api.get("/billingOrder/all");
    ASSERT_EQ(all.status, 200);
    ASSERT_EQ(all.body["allBillingOrder"].size(), 2u);
    EXPECT_EQ(all.body["allBillingOrder"][0]["kotId"], kKotId) << "oldest first";
    // The replaced bill is still in first place although it was saved after the second one was
    // created: the order follows creation, not the last change.
    EXPECT_EQ(all.body["allBillingOrder"][0]["orderItems"][0]["quantity"], 3.0);

    // The paths' case is the app's: list and delete "billingOrder", save "billingorder".
    EXPECT_EQ(api.get("/billingorder/all").status, 404);
    EXPECT_EQ(api.post("/billingOrder/new", billBody("x", "1")).status, 404);

    ASSERT_EQ(api.del("/billingOrder/" + kKotSegment).status, 200);
    EXPECT_EQ(api.get("/billingOrder/all").body["allBillingOrder"].size(), 1u);
    // A replace does not bring a deleted bill back.
    EXPECT_EQ(api.put("/billingorder/" + kKotSegment, billBody(kKotId, "4")).status, 404);
}

TEST_F(HttpKot, BillBodiesAreCheckedAndRetriesReplayed)
{
    json noKot = billBody(kKotId, "1");
    noKot.erase("kotId");
    json badLine = billBody(kKotId, "1");
    badLine["orderItems"][0]["quantity"] = -2;
    json noProduct = billBody(kKotId, "1");
    // A pending bill needs the whole product object in its line; a bare id, which a sale accepts,
    // is refused here.
    noProduct["orderItems"][0]["product"] = "p1";
    for (const auto &[body, field] :
         std::vector<std::pair<json, const char *>>{{noKot, "kotId"},
                                                    {badLine, "orderItems[0].quantity"},
                                                    {noProduct, "orderItems[0].product"}}) {
        Reply r = api.post("/billingorder/new", body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_NE(r.message().find(std::string("\"") + field + "\""), std::string::npos)
            << r.message();
    }

    // Without a key, a second post of the same kotId is a 409, as the test above shows. With the
    // key the repeated post gets the first answer back.
    api.saveKey = "bill-key";
    Reply first = api.post("/billingorder/new", billBody(kKotId, "1"));
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(api.post("/billingorder/new", billBody(kKotId, "1")).raw, first.raw)
        << "a lost answer's retry is answered, not refused";
}

TEST_F(HttpKot, AnotherShopSeesNoTicketOrBill)
{
    ASSERT_EQ(
        api.post("/kot/new", {{"kotId", kKotId}, {"item", json::array({line("Tea", 1.0, "t")})}})
            .status,
        201);
    ASSERT_EQ(api.post("/billingorder/new", billBody(kKotId, "1")).status, 201);
    server.addShop("other@shop.example", "s3cret-pass");
    Api other(server.port());
    ASSERT_EQ(other.login("other@shop.example", "s3cret-pass").status, 200);
    EXPECT_EQ(other.get("/kot/" + kKotSegment).status, 404);
    EXPECT_EQ(
        other.put("/kot/" + kKotSegment, {{"item", json::array({line("Tea", 5.0, "t")})}}).status,
        404);
    // Compared with an empty array rather than by size, so an answer without the list would fail
    // too.
    EXPECT_EQ(other.get("/billingOrder/all").body["allBillingOrder"], json::array());
    EXPECT_EQ(other.put("/billingorder/" + kKotSegment, billBody(kKotId, "9")).status, 404);
    // The delete answers 200 even though this shop has no such bill, so the status says nothing
    // about what was removed. The count read by the first shop afterwards is the real check.
    ASSERT_EQ(other.del("/billingOrder/" + kKotSegment).status, 200);
    EXPECT_EQ(api.get("/billingOrder/all").body["allBillingOrder"].size(), 1u)
        << "their delete touched nothing of ours";
    // The same kotId is free in another shop.
    EXPECT_EQ(other.post("/kot/new", {{"kotId", kKotId}, {"item", json::array()}}).status, 201);
}
