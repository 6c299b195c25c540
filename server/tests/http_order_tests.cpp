// Sales, purchases, estimates and sales returns over HTTP, with the bodies
// exactly as the app sends them: stock moves, numbers unique per shop (also
// under concurrent saves), the Idempotency-Key replay, the checks of every
// body, the pending bill a sale closes, the party ledger, and the isolation
// of one shop from another.
#include "support/testserver.h"

#include "store/database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

/** A sale line in the app's sale form. */
json saleLine(const std::string &productId, double quantity, double price = 20)
{
    // Taxes, base prices and the discount are texts, as in the app's form, while price and
    // quantity are set below as numbers. They are fixed samples and do not follow the price
    // argument.
    json line = json::parse(R"({"saleCGST": "0.48", "saleSGST": "0.48",
        "baseSellingPrice": "19.05", "saleIGST": "0.95", "discountAmt": "0",
        "originalbaseSellingPrice": "19.05"})");
    line["price"] = price;
    line["quantity"] = quantity;
    // Just the product's id. The server looks the product up and puts a copy of it into the stored
    // line.
    line["product"] = productId;
    return line;
}

/** A sale body in the app's key order: kotId "" and party null unless given. */
json saleBody(const std::string &invoiceNum, const std::vector<json> &lines,
              const json &payments = json::parse(R"([{"mode": "Cash", "amount": 40.0}])"),
              const json &party = nullptr, const std::string &kotId = "")
{
    // The conversion json(lines) makes an array for any number of lines, also for one, where
    // braces could be ambiguous. The default payment of 40.0 does not follow the lines: a test
    // that cares about the amounts has to pass its own payments.
    return json{{"kotId", kotId},     {"orderItems", json(lines)}, {"modeOfPayment", payments},
                {"party", party},     {"invoiceNum", invoiceNum},  {"reciverName", ""},
                {"businessName", ""}, {"businessAddress", ""},     {"gst", ""}};
}

// Has no payments, party or kotId. The payments, the party and the invoice number arrive when the
// estimate is converted into a sale.
json estimateBody(const std::string &estimateNum, const std::vector<json> &lines)
{
    return json{{"orderItems", json(lines)},
                {"reciverName", "Asha"},
                {"businessName", "Asha Foods"},
                {"businessAddress", "Pune"},
                {"gst", ""},
                {"estimateNum", estimateNum}};
}

class HttpOrders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept for its id, which the direct database queries and the bodies of sales returns need.
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
        // Tea starts with a stock of 100 at 20, samosa with 10 at 15. The stock figures in the
        // tests below are counted from these.
        tea = api.createProduct(productForm("Tea", "20", "100"));
        samosa = api.createProduct(productForm("Samosa", "15", "10"));
    }

    // Reads the stock through the API as a double, since lines may have part quantities: samosa
    // goes from 10 to 8.5 in one test. A failed read is recorded here but does not stop the
    // caller.
    double stockOf(const std::string &id)
    {
        Reply r = api.get("/inventory/" + id);
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body["inventory"]["quantity"].get<double>();
    }

    // Returns the number under key as the server reports it. For sales this is the highest number
    // used and not how many sales there are; storedCount gives the rows.
    json count(const char *path, const char *key)
    {
        Reply r = api.get(path);
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body[key];
    }

    std::string addParty(const std::string &name, const std::string &type)
    {
        Reply r = api.post("/party/new", {{"name", name},
                                          {"id", ""},
                                          {"type", type},
                                          {"phoneNumber", "9876543210"},
                                          {"address", ""}});
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body["party"]["_id"];
    }

    /** Orders of a kind stored for the shop, read from the database. */
    std::int64_t storedCount(const char *kind)
    {
        // Goes past the API to the orders table, where the kinds share one table and are told
        // apart by the kind column. This shows that a refused request left no row behind.
        return server.db().read([&](Connection &c) {
            return c
                .query("SELECT COUNT(*) FROM orders WHERE shop_id = ? AND kind = ?",
                       {shop.id, std::string(kind)})[0]
                .integer(0);
        });
    }

    // The settings have to be changed before the server starts, so they go in through the
    // constructor. The thread count of 24 leaves room for the 16 cashiers who save at the same
    // time.
    TestServer server{[](Settings &s) {
        // The concurrent cases open many connections from 127.0.0.1.
        s.threads = 24;
        // Every client thread has an Api of its own, so up to 16 cashiers and the fixture's client
        // may be connected from the one address at once.
        s.maxConnectionsPerAddress = 48;
        // Room for a body of 501 lines.
        s.maxImageBytes = 512 * 1024;
    }};
    // Declared before api and filled in SetUp; api in turn needs server to be built first, because
    // it takes the port from it.
    Shop shop;
    Api api{server.port()};
    std::string tea;
    std::string samosa;
};

} // namespace

TEST_F(HttpOrders, ASaleLowersTheStockAndIsReadBackByItsNumber)
{
    EXPECT_EQ(count("/salesNum", "numSales"), 0);
    Reply saved =
        api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 2.0), saleLine(samosa, 1.5, 15)}));
    ASSERT_EQ(saved.status, 201) << saved.raw;
    const json &sale = saved.body["salesOrder"];
    EXPECT_EQ(sale["invoiceNum"], "1");
    EXPECT_EQ(sale["kotId"], "");
    EXPECT_EQ(sale["party"], nullptr);
    // 2 x 20 for the tea and 1.5 x 15 for the samosa give 62.5. The payment of 40.0 does not enter
    // into the total.
    EXPECT_EQ(sale["total"], 62.5);
    EXPECT_EQ(sale["createdAt"], "2025-06-01T00:00:00.000Z");
    ASSERT_EQ(sale["orderItems"].size(), 2u);
    const json &line = sale["orderItems"][0];
    EXPECT_EQ(line["product"]["_id"], tea) << "the line keeps its product's copy";
    EXPECT_EQ(line["product"]["name"], "Tea");
    EXPECT_EQ(line["quantity"], 2.0);
    EXPECT_EQ(line["discountAmt"], "0") << "texts stay texts";
    EXPECT_EQ(line["originalbaseSellingPrice"], "19.05");
    ASSERT_EQ(sale["modeOfPayment"].size(), 1u);
    EXPECT_EQ(sale["modeOfPayment"][0]["mode"], "Cash");
    EXPECT_EQ(sale["modeOfPayment"][0]["amount"], 40.0);
    EXPECT_TRUE(sale["modeOfPayment"][0]["_id"].is_string()) << "each payment gets its own id";

    // 100 - 2 = 98, and 10 - 1.5 = 8.5 on the next line.
    EXPECT_EQ(stockOf(tea), 98);
    EXPECT_EQ(stockOf(samosa), 8.5);
    EXPECT_EQ(count("/salesNum", "numSales"), 1);

    Reply read = api.get("/salesOrder/1");
    ASSERT_EQ(read.status, 200) << read.raw;
    // The whole object is compared, so what the save answered, ids and copied products included,
    // is what was stored.
    EXPECT_EQ(read.body["salesOrder"], sale);
    EXPECT_EQ(api.get("/salesOrder/2").status, 404);
    // Text that is no number is answered as a sale that does not exist, not as a bad request.
    EXPECT_EQ(api.get("/salesOrder/abc").status, 404);
}

TEST_F(HttpOrders, EveryPaymentCarriesItsOwnId)
{
    // Two alike payments stay two; an id the app already holds is kept.
    const json payments = json::parse(R"([{"mode": "Cash", "amount": 20.0},
                                          {"mode": "Cash", "amount": 20.0},
                                          {"mode": "UPI", "amount": 15.0, "_id": "app-made-1"}])");
    Reply saved = api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 2)}, payments));
    ASSERT_EQ(saved.status, 201) << saved.raw;
    const json &stored = saved.body["salesOrder"]["modeOfPayment"];
    ASSERT_EQ(stored.size(), 3u);
    std::set<std::string> ids;
    // A set drops duplicates, so 3 entries mean 3 different ids. A payment without an id would
    // throw at at() and fail the test.
    for (const json &p : stored)
        ids.insert(p.at("_id").get<std::string>());
    EXPECT_EQ(ids.size(), 3u) << stored;
    EXPECT_EQ(stored[2]["_id"], "app-made-1");
    EXPECT_EQ(stored[0]["amount"], 20.0);
    EXPECT_EQ(api.get("/salesOrder/1").body["salesOrder"]["modeOfPayment"], stored)
        << "read back with the same ids";

    // A purchase, a return and a converted estimate get theirs too.
    Reply purchase = api.post(
        "/purchaseOrder/new",
        json{{"orderItems",
              json::array({{{"price", 12}, {"discount", 0}, {"quantity", 1}, {"product", tea}}})},
             {"modeOfPayment", json::parse(R"([{"mode": "Cash", "amount": 12}])")},
             {"party", nullptr},
             {"invoiceNum", "1"}});
    ASSERT_EQ(purchase.status, 201) << purchase.raw;
    EXPECT_TRUE(purchase.body["purchaseOrder"]["modeOfPayment"][0]["_id"].is_string());
    Reply estimate = api.post("/estimate/new", estimateBody("1", {saleLine(tea, 1)}));
    ASSERT_EQ(estimate.status, 201) << estimate.raw;
    Reply converted =
        api.post("/estimate/" + estimate.body["estimate"]["_id"].get<std::string>(),
                 {{"modeOfPayment", json::parse(R"([{"mode": "UPI", "amount": 20}])")},
                  {"invoiceNum", "2"},
                  {"party", nullptr}});
    ASSERT_EQ(converted.status, 201) << converted.raw;
    EXPECT_TRUE(converted.body["salesOrder"]["modeOfPayment"][0]["_id"].is_string());
    // The converted sale's payment has an id that none of the first sale's payments use.
    EXPECT_EQ(ids.count(converted.body["salesOrder"]["modeOfPayment"][0]["_id"]), 0u);
}

TEST_F(HttpOrders, EachKindMovesTheStockItsWay)
{
    // A purchase: exactly the four keys, purchase prices, stock raised.
    Reply purchase = api.post(
        "/purchaseOrder/new",
        json{{"orderItems",
              json::array({{{"price", 12}, {"discount", 0}, {"quantity", 50}, {"product", tea}}})},
             {"modeOfPayment", json::parse(R"([{"mode": "Cash", "amount": 600}])")},
             {"party", nullptr},
             {"invoiceNum", "1"}});
    ASSERT_EQ(purchase.status, 201) << purchase.raw;
    // 50 x 12 = 600, and the stock of tea goes from 100 to 150. The product's selling price of 20
    // plays no part.
    EXPECT_EQ(purchase.body["purchaseOrder"]["total"], 600);
    EXPECT_EQ(stockOf(tea), 150);
    EXPECT_EQ(count("/purchasesNum", "numPurchases"), 1);
    EXPECT_EQ(count("/salesNum", "numSales"), 0) << "each kind counts its own numbers";

    // An estimate changes nothing in the stock.
    Reply estimate = api.post("/estimate/new", estimateBody("1", {saleLine(tea, 5)}));
    ASSERT_EQ(estimate.status, 201) << estimate.raw;
    EXPECT_EQ(estimate.body["estimate"]["estimateNum"], "1");
    EXPECT_EQ(estimate.body["estimate"]["reciverName"], "Asha");
    // Still 150, the level after the purchase, although the estimate has 5 teas in it.
    EXPECT_EQ(stockOf(tea), 150);
    EXPECT_EQ(count("/estimatesNum", "numEstimates"), 1);

    // A sales return raises it; returns are numbered by a time stamp and a
    // repeated stamp is no refusal.
    auto salesReturn = [&](const char *stamp) {
        return api.post("/salesOrder/return",
                        json{{"orderItems", json::array({{{"price", 20},
                                                          {"quantity", 2.0},
                                                          {"product", samosa},
                                                          {"_id", "657442744ee866a10928da95"}}})},
                             {"modeOfPayment", json::parse(R"([{"mode": "", "amount": 40.0}])")},
                             {"party", nullptr},
                             {"invoiceNum", stamp},
                             {"reciverName", ""},
                             {"businessName", ""},
                             {"businessAddress", ""},
                             {"createdAt", "2025-06-01 10:15:30.250"},
                             {"gst", ""},
                             {"user", shop.id},
                             {"total", 40.5}});
    };
    Reply returned = salesReturn("01062025101530");
    ASSERT_EQ(returned.status, 201) << returned.raw;
    EXPECT_EQ(returned.body["salesReturn"]["invoiceNum"], "01062025101530");
    // The total is kept as the terminal sent it: the line alone gives 2 x 20 = 40, but the body
    // says 40.5.
    EXPECT_EQ(returned.body["salesReturn"]["total"], 40.5);
    // The shop's zone is 5:30 ahead of UTC, so 10:15:30.250 becomes 04:45:30.250. The clock of the
    // server plays no part in this time.
    EXPECT_EQ(returned.body["salesReturn"]["createdAt"], "2025-06-01T04:45:30.250Z")
        << "the terminal's local time, read in the shop's zone";
    EXPECT_EQ(salesReturn("01062025101530").status, 201);
    // The two returns with the same stamp are both stored, and each gives back 2: 10 + 2 + 2 = 14.
    EXPECT_EQ(stockOf(samosa), 14);
    EXPECT_EQ(count("/salesNum", "numSales"), 0) << "returns are not sales";
}

TEST_F(HttpOrders, AUsedNumberIsRefusedAndTheCountIsTheHighestUsed)
{
    ASSERT_EQ(api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 1)})).status, 201);
    Reply again = api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 3)}));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.message(), "Invoice number already used, please save again");
    EXPECT_EQ(stockOf(tea), 99) << "the refused sale moved nothing";
    // Numbers are compared by value and not as text, so leading zeros do not make a new number.
    EXPECT_EQ(api.post("/salesOrder/new", saleBody("01", {saleLine(tea, 1)})).status, 409)
        << "\"01\" is number 1";

    // A gap: the count is the highest number used, so count + 1 is free.
    ASSERT_EQ(api.post("/salesOrder/new", saleBody("5", {saleLine(tea, 1)})).status, 201);
    EXPECT_EQ(count("/salesNum", "numSales"), 5);
    // A number inside the gap can still be used. The count stays at 5, so the next cashier is
    // still offered 6.
    ASSERT_EQ(api.post("/salesOrder/new", saleBody("3", {saleLine(tea, 1)})).status, 201);
    EXPECT_EQ(count("/salesNum", "numSales"), 5);

    // Estimates have their own series: 1 is free here although a sale already has it.
    ASSERT_EQ(api.post("/estimate/new", estimateBody("1", {saleLine(tea, 1)})).status, 201);
    Reply estimate = api.post("/estimate/new", estimateBody("1", {saleLine(tea, 1)}));
    EXPECT_EQ(estimate.status, 409);
    EXPECT_EQ(estimate.message(), "Estimate number already used, please save again");
    EXPECT_EQ(storedCount("estimate"), 1);
}

TEST_F(HttpOrders, ARepeatedKeyReplaysTheFirstAnswerAndStoresNothing)
{
    // The key names one save, not one body. As long as the server remembers it, a sale sent with
    // it gets the first answer whatever the body says.
    api.saveKey = "3f1c8a52-5d0e-4f7b-9a63-2c1e7b9d0a11";
    Reply first = api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 2)}));
    ASSERT_EQ(first.status, 201) << first.raw;
    server.advance(5000);
    // The cashier saves again after reading the count again: another number.
    Reply again = api.post("/salesOrder/new", saleBody("2", {saleLine(tea, 2)}));
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.raw, first.raw) << "the first answer, byte for byte";
    EXPECT_EQ(again.body["salesOrder"]["invoiceNum"], "1");
    // One sale of 2 teas, 100 - 2 = 98. A second sale would have left 96.
    EXPECT_EQ(stockOf(tea), 98);
    EXPECT_EQ(storedCount("sale"), 1);

    // The same key on another request is refused rather than answered wrongly.
    Reply other = api.post(
        "/purchaseOrder/new",
        json{{"orderItems",
              json::array({{{"price", 12}, {"discount", 0}, {"quantity", 1}, {"product", tea}}})},
             {"modeOfPayment", json::array()},
             {"party", nullptr},
             {"invoiceNum", "1"}});
    // The key was first used for a sale, so a purchase may not use it. Answering with the stored
    // sale would tell the terminal that its purchase was saved.
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(storedCount("purchase"), 0);

    // A failed save is not remembered: the next try with its key saves.
    api.saveKey = "b2d4e6f8-0000-4000-8000-000000000002";
    // Number 1 is taken by the first sale, so this new key's first use fails. If the 409 were
    // remembered, the next try with the same key would get it again instead of saving under number
    // 2.
    EXPECT_EQ(api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 1)})).status, 409);
    Reply retried = api.post("/salesOrder/new", saleBody("2", {saleLine(tea, 1)}));
    ASSERT_EQ(retried.status, 201) << retried.raw;
    EXPECT_EQ(retried.body["salesOrder"]["invoiceNum"], "2");

    // Kept for a day at least; gone after the keeping time.
    api.saveKey = "3f1c8a52-5d0e-4f7b-9a63-2c1e7b9d0a11";
    // A full day on top of the 5 seconds above, and the first answer is still replayed. The new
    // login keeps the check independent of how long the old token lasts.
    server.advance(24LL * 3600 * 1000);
    ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    EXPECT_EQ(api.post("/salesOrder/new", saleBody("3", {saleLine(tea, 2)})).raw, first.raw);
    // 49 hours and 5 seconds after the first save the key is forgotten, so the same request is
    // carried out. Number 3 is free because the request a day earlier was only a replay.
    server.advance(25LL * 3600 * 1000);
    ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    Reply later = api.post("/salesOrder/new", saleBody("3", {saleLine(tea, 2)}));
    ASSERT_EQ(later.status, 201);
    EXPECT_EQ(later.body["salesOrder"]["invoiceNum"], "3");

    api.saveKey = "not a key!";
    // Spaces and an exclamation mark are not accepted in a key. The request is refused with a
    // message that names the header, instead of being saved without protection against a repeat.
    Reply malformed = api.post("/salesOrder/new", saleBody("9", {saleLine(tea, 1)}));
    EXPECT_EQ(malformed.status, 400);
    EXPECT_NE(malformed.message().find("Idempotency-Key"), std::string::npos);
}

TEST_F(HttpOrders, ConcurrentSavesOfOneNumberOrOneKeyStoreOneSale)
{
    constexpr int kClients = 8;
    // Sends the same kind of request from 8 threads as close together as possible and returns the
    // replies in the order of the clients. The caller's function gets its own client and its
    // index.
    auto race = [&](const std::function<Reply(Api &, int)> &send) {
        std::vector<Reply> replies(kClients);
        std::vector<std::unique_ptr<Api>> apis;
        // Each thread has its own client, and they share the fixture's token, so no logins are
        // needed before the race.
        for (int i = 0; i < kClients; ++i) {
            apis.push_back(std::make_unique<Api>(server.port()));
            apis.back()->token = api.token;
        }
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        // The index is captured by value, because the loop variable changes while the threads run;
        // the other locals are captured by reference and live until the join.
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&, i] {
                // A simple start line: each thread reports itself and waits until all 8 are there,
                // so that the requests overlap instead of running one after another.
                ++ready;
                while (ready.load() < kClients)
                    std::this_thread::yield();
                // Each thread writes to its own slot of a vector that already has its full size,
                // so no lock is needed. The replies are read after the join.
                replies[i] = send(*apis[i], i);
            });
        for (auto &t : threads)
            t.join();
        return replies;
    };

    auto oneNumber = race(
        [&](Api &a, int) { return a.post("/salesOrder/new", saleBody("7", {saleLine(tea, 1)})); });
    int saved = 0;
    for (const Reply &r : oneNumber) {
        // One client wins with 201. The other seven must get the message about the used number, so
        // another kind of failure, such as a lock error, fails the test.
        if (r.status == 201)
            ++saved;
        else
            EXPECT_EQ(r.message(), "Invoice number already used, please save again") << r.raw;
    }
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(stockOf(tea), 99);

    // The clients ask for the numbers 20 to 27 but share one key. Whichever is carried out first
    // decides the answer, and the other seven get the same bytes with status 201.
    auto oneKey = race([&](Api &a, int i) {
        a.saveKey = "same-order-key";
        return a.post("/salesOrder/new", saleBody(std::to_string(20 + i), {saleLine(tea, 1)}));
    });
    for (const Reply &r : oneKey) {
        EXPECT_EQ(r.status, 201) << r.raw;
        EXPECT_EQ(r.raw, oneKey[0].raw);
    }
    // One sale from the race for number 7 and one from the race for the key, each with 1 tea: 2
    // rows, and 100 - 2 = 98.
    EXPECT_EQ(storedCount("sale"), 2);
    EXPECT_EQ(stockOf(tea), 98);
}

TEST_F(HttpOrders, SixteenCashiersSaveEightHundredSales)
{
    // Each cashier reads the count and saves count + 1; a 409 sends them
    // back to read the count again, as the app's cashier would.
    constexpr int kCashiers = 16;
    constexpr int kSales = 50;
    // 800 sales with 2 rice each use 1600 of the 5000. The tea starts at just 100 and is sold 800
    // times.
    const std::string rice = api.createProduct(productForm("Rice", "50", "5000"));
    std::atomic<int> conflicts{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCashiers; ++t)
        threads.emplace_back([&, t] {
            Api cashier(server.port());
            cashier.token = api.token;
            for (int n = 0; n < kSales; ++n) {
                // One key for each sale, kept through its retries. That works because a 409 is not
                // remembered, so the same key may try again with another number.
                cashier.saveKey = "cashier-" + std::to_string(t) + "-sale-" + std::to_string(n);
                // Lines in both product orders: stock rows are still locked in one order.
                const std::vector<json> lines =
                    t % 2 ? std::vector<json>{saleLine(tea, 1), saleLine(rice, 2)}
                          : std::vector<json>{saleLine(rice, 2), saleLine(tea, 1)};
                // Ends with a 201, or with a failure after an unexpected status or too many
                // conflicts. The limit keeps a number that never becomes free from hanging the
                // test.
                for (int attempt = 0;; ++attempt) {
                    Reply c = cashier.get("/salesNum");
                    // Two cashiers may read the same count and try the same number. The server
                    // accepts one of them, and the other comes back here through the 409.
                    const std::string number = std::to_string(c.body["numSales"].get<int>() + 1);
                    Reply r = cashier.post("/salesOrder/new", saleBody(number, lines));
                    if (r.status == 201)
                        break;
                    if (r.status != 409 || attempt > 200) {
                        // The return leaves this thread's lambda, not the test. The counter
                        // carries the failure to the main thread, which checks it after the join.
                        ++failures;
                        ADD_FAILURE() << r.status << " " << r.raw;
                        return;
                    }
                    ++conflicts;
                }
            }
        });
    for (auto &t : threads)
        t.join();
    // Stops here if a cashier gave up, since the totals below hold only when all 800 sales were
    // saved.
    ASSERT_EQ(failures.load(), 0);

    auto numbers = server.db().read([&](Connection &c) {
        return c.query("SELECT COUNT(*), COUNT(DISTINCT number), MIN(number), MAX(number)"
                       " FROM orders WHERE shop_id = ? AND kind = 'sale'",
                       {shop.id})[0];
    });
    // 800 rows, 800 different numbers, the lowest 1 and the highest 800: together this proves that
    // the series has no gap and no duplicate.
    EXPECT_EQ(numbers.integer(0), kCashiers * kSales);
    EXPECT_EQ(numbers.integer(1), kCashiers * kSales) << "no number used twice";
    EXPECT_EQ(numbers.integer(2), 1);
    EXPECT_EQ(numbers.integer(3), kCashiers * kSales) << "and none skipped";
    EXPECT_EQ(count("/salesNum", "numSales"), kCashiers * kSales);
    // 100 - 800 = -700: a sale is not refused for lack of stock, and the level goes below zero.
    // The exact figure also shows that no update was lost between the threads.
    EXPECT_EQ(stockOf(tea), 100 - kCashiers * kSales);
    EXPECT_EQ(stockOf(rice), 5000 - 2 * kCashiers * kSales);
    // Written to the test report for information. The number of conflicts depends on the timing,
    // so nothing is expected of it.
    RecordProperty("conflicts", conflicts.load());
}

TEST_F(HttpOrders, EveryBodyIsCheckedAndNothingIsHalfStored)
{
    // Called on the spot, so that the second shop's client is gone again and only the product's id
    // remains. That product exists, which makes this case different from the made-up id.
    const std::string otherShopProduct = [&] {
        server.addShop("other@shop.example", "s3cret-pass");
        Api other(server.port());
        other.login("other@shop.example", "s3cret-pass");
        return other.createProduct(productForm("Coffee"));
    }();
    struct Case
    {
        const char *what;
        std::function<void(json &)> change;
        const char *field;
    };
    // Each change puts one fault into a good sale of two lines, and the field is the path the
    // message has to name. Some of the changes hold references to locals and the fixture, so they
    // must be used within this test.
    const std::vector<Case> cases = {
        {"negative quantity", [](json &b) { b["orderItems"][1]["quantity"] = -1; },
         "orderItems[1].quantity"},
        {"quantity as text", [](json &b) { b["orderItems"][0]["quantity"] = "2"; },
         "orderItems[0].quantity"},
        {"price not a number", [](json &b) { b["orderItems"][0]["price"] = "abc"; },
         "orderItems[0].price"},
        {"huge price", [](json &b) { b["orderItems"][0]["price"] = 1e300; }, "orderItems[0].price"},
        {"unknown product",
         [](json &b) { b["orderItems"][1]["product"] = "000000000000000000000000"; },
         "orderItems[1].product"},
        {"another shop's product",
         [&](json &b) { b["orderItems"][1]["product"] = otherShopProduct; },
         "orderItems[1].product"},
        {"no product", [](json &b) { b["orderItems"][0].erase("product"); },
         "orderItems[0].product"},
        {"discount not a number", [](json &b) { b["orderItems"][0]["discountAmt"] = "ten"; },
         "orderItems[0].discountAmt"},
        {"no lines", [](json &b) { b["orderItems"] = json::array(); }, "orderItems"},
        {"too many lines",
         [&](json &b) { b["orderItems"] = json(std::vector<json>(501, saleLine(tea, 1))); },
         "orderItems"},
        {"unknown payment mode", [](json &b) { b["modeOfPayment"][0]["mode"] = "Cheque"; },
         "modeOfPayment[0].mode"},
        {"negative amount", [](json &b) { b["modeOfPayment"][0]["amount"] = -5; },
         "modeOfPayment[0].amount"},
        {"amount text not a number", [](json &b) { b["modeOfPayment"][0]["amount"] = "5,00"; },
         "modeOfPayment[0].amount"},
        {"payment id a number", [](json &b) { b["modeOfPayment"][0]["_id"] = 7; },
         "modeOfPayment[0]._id"},
        {"payment id empty", [](json &b) { b["modeOfPayment"][0]["_id"] = ""; },
         "modeOfPayment[0]._id"},
        {"payment id too long",
         [](json &b) { b["modeOfPayment"][0]["_id"] = std::string(65, 'a'); },
         "modeOfPayment[0]._id"},
        {"payment id repeated",
         [](json &b) {
             // Both payments bring an id of their own and the ids are equal. The second one is
             // reported, as the first was still unique when it came.
             b["modeOfPayment"] = json::parse(R"([{"mode": "Cash", "amount": 10, "_id": "p1"},
                                                  {"mode": "UPI", "amount": 30, "_id": "p1"}])");
         },
         "modeOfPayment[1]._id"},
        {"unknown party", [](json &b) { b["party"] = "000000000000000000000000"; }, "party"},
        {"number as a JSON number", [](json &b) { b["invoiceNum"] = 9; }, "invoiceNum"},
        {"number zero", [](json &b) { b["invoiceNum"] = "0"; }, "invoiceNum"},
        {"number not whole", [](json &b) { b["invoiceNum"] = "4.5"; }, "invoiceNum"},
        {"kotId a number", [](json &b) { b["kotId"] = 5; }, "kotId"},
        {"receiver a number", [](json &b) { b["reciverName"] = 5; }, "reciverName"},
    };
    for (const Case &c : cases) {
        // A fresh sale for each case, with two lines, so that faults can be placed in the second
        // one after a good first.
        json body = saleBody("9", {saleLine(tea, 2), saleLine(samosa, 1, 15)});
        c.change(body);
        Reply r = api.post("/salesOrder/new", body);
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.raw;
        // The field is searched together with its quotation marks, so that "orderItems" does not
        // match a message about orderItems[0].price.
        EXPECT_NE(r.message().find(std::string("\"") + c.field + "\""), std::string::npos)
            << c.what << ": " << r.message();
    }
    EXPECT_EQ(storedCount("sale"), 0);
    // In some cases the first line was good and the second was not. A full stock of tea shows that
    // no line is booked before the whole body has been checked.
    EXPECT_EQ(stockOf(tea), 100);
    EXPECT_EQ(stockOf(samosa), 10);
    EXPECT_EQ(count("/salesNum", "numSales"), 0);

    // The value kinds the app's forms send are all accepted.
    json body = saleBody("9", {saleLine(tea, 2)}, json::parse(R"([{"mode": "Cash", "amount": "0"},
                                         {"mode": "UPI", "amount": 40}])"),
                         nullptr, "");
    // A text with the rounding tail of a floating-point result still counts as a number, and on
    // the next line the text "null" is accepted as a tax value.
    body["orderItems"][0]["discountAmt"] = "12.600000000000001";
    body["orderItems"][0]["saleCGST"] = "null";
    // Number 9 was sent with every refused body above and is still free.
    EXPECT_EQ(api.post("/salesOrder/new", body).status, 201);
}

TEST_F(HttpOrders, AProductDeletedMeanwhileDoesNotFailTheSale)
{
    // The id stays known to the server after the deletion, so the sale is not refused as one with
    // an unknown product.
    ASSERT_EQ(api.del("/del/inventory/" + samosa).status, 200);
    Reply saved =
        api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 1), saleLine(samosa, 2, 15)}));
    ASSERT_EQ(saved.status, 201) << saved.raw;
    EXPECT_EQ(saved.body["salesOrder"]["orderItems"][1]["product"]["name"], "Samosa")
        << "the line keeps the deleted product's copy";
    EXPECT_EQ(stockOf(tea), 99);
}

TEST_F(HttpOrders, AnEstimateIsReplacedAndConvertedOnce)
{
    Reply created = api.post("/estimate/new", estimateBody("1", {saleLine(tea, 5)}));
    ASSERT_EQ(created.status, 201) << created.raw;
    const std::string id = created.body["estimate"]["_id"];

    // Moves the clock, so that the unchanged createdAt below proves that the replace kept the
    // first time and did not happen to fall on the same one.
    server.advance(1000);
    Reply replaced =
        api.put("/estimate/" + id, estimateBody("1", {saleLine(tea, 3), saleLine(samosa, 2, 15)}));
    ASSERT_EQ(replaced.status, 200) << replaced.raw;
    EXPECT_EQ(replaced.body["estimate"]["__v"], 1);
    EXPECT_EQ(replaced.body["estimate"]["orderItems"].size(), 2u);
    EXPECT_EQ(replaced.body["estimate"]["createdAt"], created.body["estimate"]["createdAt"]);
    // The number in the body has to be the one the estimate already has; the other fields may
    // change.
    EXPECT_EQ(api.put("/estimate/" + id, estimateBody("2", {saleLine(tea, 3)})).status, 400)
        << "its number stays";
    EXPECT_EQ(
        api.put("/estimate/000000000000000000000000", estimateBody("1", {saleLine(tea, 1)})).status,
        404);
    // Reading goes by the estimate's number, while replacing and converting go by its _id.
    Reply read = api.get("/estimate/1");
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["estimate"], replaced.body["estimate"]);
    EXPECT_EQ(stockOf(tea), 100);

    const std::string customer = addParty("Asha", "customer");
    // Brings what a sale needs and an estimate lacks: payments, an invoice number and a party.
    // Lines and receiver come from the estimate itself.
    const json conversion = {
        {"modeOfPayment", json::parse(R"([{"mode": "Credit", "amount": 90}])")},
        {"invoiceNum", "1"},
        {"party", customer}};
    Reply converted = api.post("/estimate/" + id, conversion);
    ASSERT_EQ(converted.status, 201) << converted.raw;
    const json &sale = converted.body["salesOrder"];
    EXPECT_EQ(sale["invoiceNum"], "1");
    EXPECT_EQ(sale["estimate"], id);
    EXPECT_EQ(sale["party"], customer);
    EXPECT_EQ(sale["reciverName"], "Asha");
    // From the replaced lines, 3 x 20 + 2 x 15 = 90. The first version with 5 teas would have
    // given 100.
    EXPECT_EQ(sale["total"], 90);
    EXPECT_EQ(sale["orderItems"].size(), 2u);
    // 100 - 3 = 97 for tea and 10 - 2 = 8 for samosa; the estimate itself had left both untouched.
    EXPECT_EQ(stockOf(tea), 97) << "converting lowers the stock";
    EXPECT_EQ(stockOf(samosa), 8);
    EXPECT_EQ(count("/salesNum", "numSales"), 1);

    json again = conversion;
    // A free number, so that the 409 can come only from the estimate having been converted and not
    // from number 1 being taken.
    again["invoiceNum"] = "2";
    Reply twice = api.post("/estimate/" + id, again);
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.message(), "Estimate already converted");
    EXPECT_EQ(storedCount("sale"), 1);
    EXPECT_EQ(api.post("/estimate/000000000000000000000000", again).status, 404);
}

TEST_F(HttpOrders, ASaleClosesThePendingBillItCameFrom)
{
    const std::string kotId = "2025-06-01 12:30:05.123";
    // The same kotId with the space as %20 and the colons as %3A. It has to be changed together
    // with kotId above.
    const std::string path = "/billingOrder/2025-06-01%2012%3A30%3A05.123";
    Reply bill = api.post("/billingorder/new", {{"id", nullptr},
                                                {"kotId", kotId},
                                                {"orderItems", json::array()},
                                                {"modeOfPayment", json::array()},
                                                {"party", nullptr},
                                                {"reciverName", ""},
                                                {"businessName", ""},
                                                {"businessAddress", ""},
                                                {"gst", ""},
                                                {"tableNo", "4"}});
    ASSERT_EQ(bill.status, 201) << bill.raw;

    // A sale that fails leaves the bill open.
    json refused = saleBody("1", {saleLine(tea, 1)});
    refused["kotId"] = kotId;
    // The kotId is right and the line is wrong, so the request names the bill but fails the check.
    // Closing the bill must be part of a successful save.
    refused["orderItems"][0]["quantity"] = -1;
    EXPECT_EQ(api.post("/salesOrder/new", refused).status, 400);
    EXPECT_EQ(api.get("/billingOrder/all").body["allBillingOrder"].size(), 1u);

    Reply sale = api.post("/salesOrder/new",
                          saleBody("1", {saleLine(tea, 1)}, json::parse(R"([{"mode": "UPI",
                                    "amount": 20.0}])"),
                                   nullptr, kotId));
    ASSERT_EQ(sale.status, 201) << sale.raw;
    EXPECT_EQ(sale.body["salesOrder"]["kotId"], kotId) << "the sale keeps its kotId";
    // The sale removed the bill by itself, through the matching kotId; no delete has been sent
    // yet.
    EXPECT_EQ(api.get("/billingOrder/all").body["allBillingOrder"], json::array());
    // The checkout deletes the bill it turned into a sale: no failure.
    EXPECT_EQ(api.del(path).status, 200);
}

TEST_F(HttpOrders, CreditSalesAndPurchasesMoveThePartyBalances)
{
    const std::string customer = addParty("Ravi", "customer");
    const std::string supplier = addParty("Bharat Traders", "supplier");
    // The sale is paid partly in cash and partly on credit, and the credit amount comes as text.
    // Just the credit part is owed: the balance below is 60.5 and not 100.5.
    Reply sale = api.post(
        "/salesOrder/new",
        saleBody("1", {saleLine(tea, 5)},
                 json::parse(
                     R"([{"mode": "Cash", "amount": 40}, {"mode": "Credit", "amount": "60.50"}])"),
                 customer));
    ASSERT_EQ(sale.status, 201) << sale.raw;
    EXPECT_EQ(api.get("/party/sale/credit/" + customer).body["data"]["balance"], 60.5);
    // Puts the settlement a second after the sale, so that the order of the history does not rest
    // on equal times.
    server.advance(1000);
    ASSERT_EQ(
        api.post("/sales/credit-history/" + customer, {{"modeOfPayment", "Settle"}, {"amount", 50}})
            .status,
        201);
    // 60.5 - 50 = 10.5: a "Settle" entry lowers what the customer owes.
    EXPECT_EQ(api.get("/party/sale/credit/" + customer).body["data"]["balance"], 10.5);
    Reply history = api.get("/sales/credit-history/" + customer);
    ASSERT_EQ(history.body["data"].size(), 2u);
    // The newest entry comes first, so the sale stands behind the settlement that was made after
    // it.
    EXPECT_EQ(history.body["data"][1]["_id"], sale.body["salesOrder"]["_id"]);
    EXPECT_EQ(count("/salesNum", "numSales"), 1) << "ledger entries are not sales";

    // A sale with lines is not changed or deleted through the ledger; its party stays.
    const std::string saleId = sale.body["salesOrder"]["_id"];
    // The ledger's delete and update paths answer 409 for a real sale, and so does deleting the
    // party that it refers to.
    EXPECT_EQ(api.del("/salesOrder/" + saleId).status, 409);
    EXPECT_EQ(api.put("/upd/salesOrder/" + saleId, {{"total", 5}}).status, 409);
    EXPECT_EQ(api.del("/del/party/" + customer).status, 409);

    Reply purchase = api.post(
        "/purchaseOrder/new",
        json{{"orderItems",
              json::array({{{"price", 12}, {"discount", 0}, {"quantity", 10}, {"product", tea}}})},
             {"modeOfPayment", json::parse(R"([{"mode": "Credit", "amount": 120}])")},
             {"party", supplier},
             {"invoiceNum", "1"}});
    ASSERT_EQ(purchase.status, 201) << purchase.raw;
    // 10 x 12 = 120, all on credit. Suppliers have a balance of their own, read through the
    // purchase paths.
    EXPECT_EQ(api.get("/party/purchase/credit/" + supplier).body["data"]["balance"], 120);
    Reply suppliers = api.get("/party/purchase/credit");
    ASSERT_EQ(suppliers.status, 200);
    EXPECT_EQ(suppliers.body["data"][0]["balance"], 120);
}

TEST_F(HttpOrders, AnotherShopSeesAndTouchesNothing)
{
    ASSERT_EQ(api.post("/salesOrder/new", saleBody("1", {saleLine(tea, 1)})).status, 201);
    Reply estimate = api.post("/estimate/new", estimateBody("1", {saleLine(tea, 1)}));
    ASSERT_EQ(estimate.status, 201);
    const std::string estimateId = estimate.body["estimate"]["_id"];

    server.addShop("other@shop.example", "s3cret-pass");
    Api other(server.port());
    ASSERT_EQ(other.login("other@shop.example", "s3cret-pass").status, 200);
    EXPECT_EQ(other.get("/salesNum").body["numSales"], 0);
    EXPECT_EQ(other.get("/salesOrder/1").status, 404);
    EXPECT_EQ(other.get("/estimate/1").status, 404);
    // The number 1 is free in this shop, so the refusal comes from the product, which belongs to
    // the first shop.
    EXPECT_EQ(other.post("/salesOrder/new", saleBody("1", {saleLine(tea, 1)})).status, 400)
        << "another shop's product";
    EXPECT_EQ(other
                  .post("/estimate/" + estimateId,
                        {{"modeOfPayment", json::array()}, {"invoiceNum", "1"}, {"party", nullptr}})
                  .status,
              404);
    const std::string coffee = other.createProduct(productForm("Coffee"));
    EXPECT_EQ(other.post("/salesOrder/new", saleBody("1", {saleLine(coffee, 1)})).status, 201)
        << "numbers are per shop";
    // Keys are per shop too.
    api.saveKey = other.saveKey = "shared-key";
    ASSERT_EQ(api.post("/salesOrder/new", saleBody("2", {saleLine(tea, 1)})).status, 201);
    Reply theirs = other.post("/salesOrder/new", saleBody("2", {saleLine(coffee, 1)}));
    ASSERT_EQ(theirs.status, 201);
    // The line shows this shop's coffee, so it was not answered with the first shop's stored sale
    // of tea.
    EXPECT_EQ(theirs.body["salesOrder"]["orderItems"][0]["product"]["name"], "Coffee");
    // Two sales of one tea by the first shop, 100 - 2 = 98. The estimate and the other shop's
    // requests did not move this stock.
    EXPECT_EQ(stockOf(tea), 98);
}

TEST_F(HttpOrders, ReturnAndPurchaseBodiesAreChecked)
{
    // A complete return, of which the cases below change one value at a time. It is itself never
    // sent as it stands.
    const json goodReturn = {{"orderItems", json::array({{{"price", 20},
                                                          {"quantity", 1.0},
                                                          {"product", tea},
                                                          {"_id", "657442744ee866a10928da95"}}})},
                             {"modeOfPayment", json::parse(R"([{"mode": "", "amount": 20.0}])")},
                             {"party", nullptr},
                             {"invoiceNum", "01062025101530"},
                             {"reciverName", ""},
                             {"businessName", ""},
                             {"businessAddress", ""},
                             {"createdAt", "2025-06-01 10:15:30.250"},
                             {"gst", ""},
                             {"user", shop.id},
                             {"total", 20}};
    // Each entry is a small patch with one bad value and the field the message has to name. The
    // total must be a JSON number here, so the text "20" is refused.
    const std::vector<std::pair<json, const char *>> returns = {
        {{{"createdAt", "yesterday"}}, "createdAt"},
        {{{"user", "000000000000000000000000"}}, "user"},
        {{{"total", "20"}}, "total"},
        {{{"invoiceNum", ""}}, "invoiceNum"},
    };
    for (const auto &[change, field] : returns) {
        json body = goodReturn;
        // Overwrites the keys found in the patch and keeps the others, so the body differs from
        // the good one in a single value.
        body.update(change);
        Reply r = api.post("/salesOrder/return", body);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_NE(r.message().find(std::string("\"") + field + "\""), std::string::npos)
            << r.message();
    }
    json sale = saleBody("1", {saleLine(tea, 1)});
    // The same empty mode that a return is accepted with in the test of the stock moves.
    sale["modeOfPayment"][0]["mode"] = "";
    EXPECT_EQ(api.post("/salesOrder/new", sale).status, 400) << "only a return pays with mode \"\"";

    Reply purchase = api.post(
        "/purchaseOrder/new",
        json{{"orderItems",
              json::array(
                  {{{"price", 12}, {"discount", 0}, {"quantity", "ten"}, {"product", tea}}})},
             {"modeOfPayment", json::array()},
             {"party", nullptr},
             {"invoiceNum", "1"}});
    EXPECT_EQ(purchase.status, 400);
    // The whole text is compared here, not just the field's name. By its wording zero is still a
    // valid quantity.
    EXPECT_EQ(purchase.message(), "\"orderItems[0].quantity\" must be a number of 0 or more");
    EXPECT_EQ(stockOf(tea), 100);
    // The sum is 0 only if none of the three kinds has a row, as a count cannot be negative.
    EXPECT_EQ(storedCount("return") + storedCount("purchase") + storedCount("sale"), 0);
}
