// Reports over HTTP: expenses and orders of a period (the start in UTC, the
// end in the shop's time), the stock, large answers written out in chunks
// (cut off when the database fails midway), the shop's date, refused
// requests, and one shop never seeing another's entries.
#include "support/testserver.h"

#include "store/database.h"
#include "store/orderrepository.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// Fixture giving each test its own server with one shop and a client signed in as that shop. The
// helpers below take the client as a parameter, so a test can use them for a second shop too.
class HttpReports : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may take for granted
    // that api holds a valid login.
    void SetUp() override
    {
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    }

    // The date goes to the server exactly as written, with or without a trailing Z, because the
    // tests depend on that difference. The ASSERT leaves this helper only: the calling test goes
    // on after a failed save.
    void addExpense(Api &who, const std::string &header, const std::string &date)
    {
        Reply r =
            who.post("/add/expense", json{{"header", header}, {"amount", "10.50"}, {"date", date}});
        ASSERT_EQ(r.status, 201) << r.raw;
    }

    /** The headers of the expense report of 1 to 3 March 2024, asked as the app asks it in India. */
    std::vector<std::string> marchReport(Api &who)
    {
        // The two ends are written differently. The start carries a Z: 29 February 18:30 UTC is 1
        // March 00:00 in India. The end has no zone and is read in the shop's time, so it means 3
        // March 23:59:59 there. The colons are percent-encoded as %3A.
        Reply r = who.get("/report?start_date=2024-02-29T18%3A30%3A00.000Z"
                          "&end_date=2024-03-03T23%3A59%3A59.000&type=expense");
        EXPECT_EQ(r.status, 200) << r.raw;
        std::vector<std::string> out;
        for (const json &e : r.body["expense"])
            out.push_back(e["header"]);
        return out;
    }

    /** Moves the server's clock forward to a UTC time in ms and signs in again. */
    void moveTo(std::int64_t utcMs, Api &who, const std::string &login, const std::string &secret)
    {
        // The clock can only be moved forward, so callers must visit their moments in ascending
        // order. The current moment itself is accepted and advances the clock by 0.
        ASSERT_GE(utcMs, server.now());
        server.advance(utcMs - server.now());
        // Signing in after the jump gives the client a token issued at the new time, so what
        // follows doesn't depend on an old token outlasting a jump of hours or days.
        ASSERT_EQ(who.login(login, secret).status, 200);
    }

    // Must stay declared before api, whose initializer asks it for the port: members are built in
    // the order of declaration and destroyed in reverse, so the server also outlives its client.
    TestServer server;
    Shop shop;
    Api api{server.port()};
};

/** A sale, purchase, estimate or sales return body for one line of `product`. */
json orderBody(const std::string &kind, const std::string &number, const std::string &product,
               const std::string &shopId, const std::string &localTime, const json &party = nullptr)
{
    // One unit at 20 makes an order of 20, which the two payments of 10 below add up to exactly,
    // as does the total that a return states.
    const json line = {{"price", 20}, {"quantity", 1.0}, {"product", product}};
    // Two alike payments: the report must still tell them apart.
    const json payments = json::parse(R"([{"mode": "Cash", "amount": 10.0},
                                          {"mode": "Cash", "amount": 10.0}])");
    if (kind == "sale")
        return {{"kotId", ""},        {"orderItems", {line}},  {"modeOfPayment", payments},
                {"party", party},     {"invoiceNum", number},  {"reciverName", ""},
                {"businessName", ""}, {"businessAddress", ""}, {"gst", ""}};
    if (kind == "purchase")
        return {{"orderItems", {line}},
                {"modeOfPayment", payments},
                {"party", party},
                {"invoiceNum", number}};
    if (kind == "estimate")
        return {{"orderItems", {line}},
                {"reciverName", "Asha"},
                {"businessName", ""},
                {"businessAddress", ""},
                {"gst", ""},
                {"estimateNum", number}};
    // Whatever kind wasn't matched above is built as a sales return. This is the one body that
    // uses shopId and localTime: a return names its shop and its own time, while the other kinds
    // carry neither. The party argument is ignored here.
    json returned = {{"orderItems", {line}},
                     {"modeOfPayment", json::parse(R"([{"mode": "", "amount": 10.0},
                                                       {"mode": "", "amount": 10.0}])")},
                     {"party", nullptr},
                     {"invoiceNum", number},
                     {"reciverName", ""},
                     {"businessName", ""},
                     {"businessAddress", ""},
                     {"createdAt", localTime},
                     {"gst", ""},
                     {"user", shopId},
                     {"total", 20}};
    return returned;
}

// One kind of order as the tests need it: how to save it, how to ask for its report and where to
// find it in both answers. The type also serves as the kind given to orderBody.
struct OrderKindCase
{
    const char *type;   // the report's type
    const char *path;   // where it is saved
    const char *key;    // the list of the report
    const char *saved;  // the record in the save answer
    const char *number; // "invoiceNum" or "estimateNum"
};

// Sales and sales returns share the report key "sales", so the key doesn't tell them apart; the
// requested type does. A return mixed into the sale report would show up as an extra number in the
// list.
const OrderKindCase kOrderKinds[] = {
    {"sale", "/salesOrder/new", "sales", "salesOrder", "invoiceNum"},
    {"purchase", "/purchaseOrder/new", "purchase", "purchaseOrder", "invoiceNum"},
    {"estimate", "/estimate/new", "estimates", "estimate", "estimateNum"},
    {"saleReturn", "/salesOrder/return", "sales", "salesReturn", "invoiceNum"},
};

/** 2025-06-01T00:00:00Z, where the test clock starts, in ms. */
constexpr std::int64_t kJune1Utc = 1748736000000;
// These units are in milliseconds, like the test clock. India's offset made from them is
// 19,800,000 ms.
constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
/** India is 5:30 ahead of UTC. */
constexpr std::int64_t kIndia = 5 * kHour + 30 * kMinute;

/** The 2 to 3 June 2025 in India, asked as the app asks it. */
const char *const kJune2To3 =
    "start_date=2025-06-01T18%3A30%3A00.000Z&end_date=2025-06-03T23%3A59%3A59.000";

} // namespace

// Entries are placed just inside and just outside both ends of the period. "Last second" lies at
// 23:59:59.750, after the stated end of 23:59:59.000, and must still be listed: the end covers its
// whole second. "Before" is one millisecond too early, "After" falls on the next midnight.
TEST_F(HttpReports, ExpensesOfThePeriodInTheShopsTime)
{
    addExpense(api, "Before", "2024-02-29T23:59:59.999");
    addExpense(api, "First moment", "2024-03-01T00:00:00.000");
    addExpense(api, "UTC evening of the 2nd is the 3rd in India", "2024-03-02T20:00:00.000Z");
    addExpense(api, "Last second", "2024-03-03T23:59:59.750");
    addExpense(api, "After", "2024-03-04T00:00:00.000");
    EXPECT_EQ(marchReport(api),
              (std::vector<std::string>{
                  "First moment", "UTC evening of the 2nd is the 3rd in India", "Last second"}));

    // The entries read as the expense list writes them, in the shop's time.
    Reply r = api.get("/report?start_date=2024-03-02T18:30:00Z&end_date=2024-03-03T05:00:00"
                      "&type=expense");
    // Stops the test before the entries are indexed. The period is 3 March from 00:00 to 05:00 in
    // India, which holds just the entry sent as 20:00 UTC on the 2nd: 20:00 plus 5:30 is 01:30 on
    // the 3rd.
    ASSERT_EQ(r.status, 200) << r.raw;
    ASSERT_EQ(r.body["expense"].size(), 1u);
    EXPECT_EQ(r.body["expense"][0]["date"], "2024-03-03T01:30:00.000");
    // The amount was sent as the text "10.50" and comes back as a number.
    EXPECT_EQ(r.body["expense"][0]["amount"], 10.5);
}

// Saves five orders of each kind around a two-day period, then compares each report with the
// records the saves answered. Sales, purchases and estimates get their time from the server's
// clock, so the clock is moved for them; returns bring their own time and need no clock change.
TEST_F(HttpReports, OrdersOfEachKindInThePeriodOldestFirst)
{
    const std::string tea = api.createProduct(productForm("Tea", "20", "1000"));
    const std::string otherId =
        server.addShop("other@shop.example", "0ther-pass", "Other Stores").id;
    Api other{server.port()};
    ASSERT_EQ(other.login("other@shop.example", "0ther-pass").status, 200);
    const std::string othersTea = other.createProduct(productForm("Tea", "20", "1000"));

    // Moments in India's time (ms after 1 June 00:00 there) with the number
    // each kind's order saved then carries; the period is 2 and 3 June.
    struct Moment
    {
        std::int64_t local;
        const char *number;
        // Must name the same moment as local, since the same expected list is used for all kinds:
        // kDay + 10 * kMinute is 2 June 00:10.
        const char *returnedAt; // a return carries its own time
        bool inPeriod;
    };
    // Numbers 1 and 5 lie just outside: the last millisecond of 1 June and the first of 4 June.
    // Number 4, at 23:59:59.500, is half a second past the stated end but within its last second,
    // so it counts. The rows must stay in ascending order because moveTo refuses to go back.
    const Moment moments[] = {
        {kDay - 1, "1", "2025-06-01 23:59:59.999", false},
        {kDay + 10 * kMinute, "2", "2025-06-02 00:10:00.000", true},
        {2 * kDay + 12 * kHour, "3", "2025-06-03 12:00:00.000", true},
        {3 * kDay - 500, "4", "2025-06-03 23:59:59.500", true},
        {3 * kDay, "5", "2025-06-04 00:00:00.000", false},
    };
    // Orders of "3" name a party: the report carries the party itself.
    std::map<std::string, std::pair<std::string, std::string>> parties; // kind → id, name
    for (const auto &[kind, type, name] :
         {std::tuple{"sale", "customer", "Asha"}, std::tuple{"purchase", "supplier", "Kiran"}}) {
        Reply r = api.post("/party/new", {{"name", name},
                                          {"id", ""},
                                          {"type", type},
                                          {"phoneNumber", "9876543210"},
                                          {"address", ""}});
        ASSERT_EQ(r.status, 201) << r.raw;
        parties[kind] = {r.body["party"]["_id"], name};
    }
    std::map<std::string, std::map<std::string, json>> saved; // kind → number → record
    for (const Moment &m : moments) {
        // The clock constant is midnight in UTC, so taking off India's 5:30 gives midnight of 1
        // June in India, from which local counts. The first moment becomes 1 June 18:29:59.999
        // UTC, which is later than the clock's start, as moveTo requires.
        moveTo(kJune1Utc - kIndia + m.local, api, "owner@shop.example", "s3cret-pass");
        for (const OrderKindCase &k : kOrderKinds) {
            if (std::string(k.type) == "saleReturn")
                continue; // saved below, out of time order
            const auto party = parties.find(k.type);
            // Just the sale and the purchase numbered 3 send a party id. The others send null, so
            // the comparison covers orders with and without a party.
            const bool named = party != parties.end() && std::string(m.number) == "3";
            Reply r = api.post(k.path, orderBody(k.type, m.number, tea, shop.id, "",
                                                 named ? json(party->second.first) : json()));
            ASSERT_EQ(r.status, 201) << k.type << ' ' << r.raw;
            saved[k.type][m.number] = r.body[k.saved];
        }
        // The other shop saves its sale at the same moment and under the same number as this
        // shop's, so neither time nor number could keep the two apart in a report. It signs in
        // anew because the clock has moved since its last login.
        if (m.inPeriod && std::string(m.number) == "2") {
            ASSERT_EQ(other.login("other@shop.example", "0ther-pass").status, 200);
            Reply theirs =
                other.post("/salesOrder/new", orderBody("sale", "2", othersTea, otherId, ""));
            ASSERT_EQ(theirs.status, 201) << theirs.raw;
        }
    }
    // Returns are kept at the time the terminal gives, saved here newest first.
    for (auto m = std::rbegin(moments); m != std::rend(moments); ++m) {
        Reply r = api.post("/salesOrder/return",
                           orderBody("saleReturn", m->number, tea, shop.id, m->returnedAt));
        ASSERT_EQ(r.status, 201) << r.raw;
        saved["saleReturn"][m->number] = r.body["salesReturn"];
    }
    // The other shop's orders of the same days stay out of this shop's reports.
    ASSERT_EQ(other.login("other@shop.example", "0ther-pass").status, 200);
    ASSERT_EQ(other
                  .post("/salesOrder/return",
                        orderBody("saleReturn", "2", othersTea, otherId, "2025-06-02 09:00:00.000"))
                  .status,
              201);

    const json user = api.get("/me").body["user"];
    ASSERT_TRUE(user.is_object());
    for (const OrderKindCase &k : kOrderKinds) {
        SCOPED_TRACE(k.type);
        Reply r = api.get(std::string("/report?") + kJune2To3 + "&type=" + k.type);
        ASSERT_EQ(r.status, 200) << r.raw;
        ASSERT_TRUE(r.body.contains(k.key)) << r.raw;
        EXPECT_EQ(r.body.size(), 1u) << "the list alone";
        std::vector<std::string> numbers;
        std::set<std::string> paymentIds;
        std::size_t payments = 0;
        for (const json &order : r.body[k.key]) {
            const std::string number = order[k.number];
            numbers.push_back(number);
            // The record as the save answered it, with the shop as "user"
            // and the party itself in place of its id.
            json expected = saved[k.type][number];
            // The save answer and the report differ in this field and, for a named party, in
            // "party". Both are replaced in the expected record so that the comparison below can
            // demand equality of all the remaining fields.
            expected["user"] = user;
            if (const auto party = parties.find(k.type); party != parties.end() && number == "3") {
                // The party's id and name are checked here first, because the next step copies the
                // reported party into the expected record, after which comparing the two proves
                // nothing about it.
                EXPECT_EQ(order["party"]["_id"], party->second.first);
                EXPECT_EQ(order["party"]["name"], party->second.second);
                expected["party"] = order["party"];
            }
            EXPECT_EQ(order, expected);
            // Estimates have no payments, so a missing list counts as an empty one.
            for (const json &p : order.value("modeOfPayment", json::array())) {
                ++payments;
                // A payment without an id enters the set as an empty string, which is looked for
                // below. Repeated ids collapse in the set, leaving it smaller than the count:
                // three orders with two payments each must give 6 and 6.
                paymentIds.insert(p.value("_id", std::string()));
            }
        }
        EXPECT_EQ(numbers, (std::vector<std::string>{"2", "3", "4"}));
        EXPECT_EQ(paymentIds.size(), payments) << "every payment has its own id";
        EXPECT_EQ(paymentIds.count(""), 0u);
        EXPECT_EQ(payments, std::string(k.type) == "estimate" ? 0u : 6u);

        // The other shop sees its own orders alone.
        Reply theirs = other.get(std::string("/report?") + kJune2To3 + "&type=" + k.type);
        ASSERT_EQ(theirs.status, 200) << theirs.raw;
        // The other shop saved one sale and one return inside the period, and no purchase or
        // estimate.
        const bool hasOne = std::string(k.type) == "sale" || std::string(k.type) == "saleReturn";
        EXPECT_EQ(theirs.body[k.key].size(), hasOne ? 1u : 0u);
    }

    // One day: the first order of 2 June alone.
    Reply day = api.get("/report?start_date=2025-06-01T18:30:00Z&end_date=2025-06-02T05:00:00"
                        "&type=sale");
    ASSERT_EQ(day.status, 200) << day.raw;
    ASSERT_EQ(day.body["sales"].size(), 1u);
    // Number 2 was saved at 00:10 on 2 June in India, which is 18:40 UTC on the day before. Unlike
    // the dates of expenses, this time is reported in UTC.
    EXPECT_EQ(day.body["sales"][0]["createdAt"], "2025-06-01T18:40:00.000Z");
}

// Asks the database how it would run the report's query, without running it, so the bounds 0 and 1
// needn't match any order.
TEST_F(HttpReports, OrdersOfAPeriodAreReadThroughTheShopsIndex)
{
    std::string plan;
    // SET LOCAL lasts until the transaction ends, so the planner setting doesn't stay behind on
    // the connection.
    server.db().transaction([&](Connection &c) {
        const bool postgres = c.dialect() == Dialect::Postgres;
        if (postgres)
            c.exec("SET LOCAL enable_seqscan = off"); // an empty table would be scanned anyway
        const auto rows = c.query((postgres ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") +
                                      OrderRepository::periodQuery(),
                                  {shop.id, std::string("sale"), std::int64_t{0}, std::int64_t{1}});
        // Postgres returns the plan as a single text column. SQLite puts its description in the
        // fourth column, after three numbers.
        for (const Row &row : rows)
            plan += row.text(postgres ? 0 : 3) + "\n";
    });
    EXPECT_NE(plan.find("orders_period"), std::string::npos) << plan;
    // The checks name the wording of both databases: "SCAN orders" and "TEMP B-TREE" are SQLite's,
    // "Seq Scan" and "Sort" are Postgres's.
    EXPECT_EQ(plan.find("SCAN orders"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "read in order, not sorted: " << plan;
    EXPECT_EQ(plan.find("Sort"), std::string::npos) << "read in order, not sorted: " << plan;
}

TEST_F(HttpReports, ADatabaseFailureWhileStreamingCutsTheAnswer)
{
    if (testRun().backend != Backend::Postgres)
        GTEST_SKIP() << "needs a database session that can be ended from outside";
    // About 16 MB of sales: far more than the sockets buffer, so the query is
    // still running when the first chunk arrives.
    server.db().transaction([&](Connection &c) {
        // The orders go in through the repository in one transaction, which avoids 4000 requests.
        // Each receiver name of 4000 characters supplies the bulk.
        OrderRepository orders(c);
        for (int i = 0; i < 4000; ++i) {
            OrderForm form;
            form.numberText = std::to_string(i + 1);
            form.number = i + 1;
            form.receiver["reciverName"] = std::string(4000, 'x');
            orders.insert(makeOrder(form, "order" + std::to_string(i), shop.id, server.now(),
                                    server.now(), 0));
        }
    });

    httplib::Client client("127.0.0.1", server.port());
    std::string got;
    // -1 means that no attempt was made yet. The first chunk sets it to the number of sessions
    // ended, so later chunks don't try again.
    std::int64_t ended = -1;
    auto result = client.Get(
        "/api/v1/report?start_date=2025-05-31T18:30:00.000Z&end_date=2025-06-01T23:59:59.000"
        "&type=sale",
        httplib::Headers{{"Cookie", "token=" + api.token}},
        [&](const char *data, std::size_t size) {
            got.append(data, size);
            if (ended < 0)
                ended = server.db().read([](Connection &c) {
                    // The row count is the number of sessions matched. The filter leaves out the
                    // session asking and finds the report by the opening text of its query, so a
                    // change to that text makes this 0 and fails the check below.
                    return static_cast<std::int64_t>(
                        c.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                " WHERE datname = current_database() AND pid <> pg_backend_pid()"
                                " AND state = 'active'"
                                " AND query LIKE 'SELECT record_json FROM orders%'")
                            .size());
                });
            // Returning false would make the client itself cancel the download, and the failed
            // result below would then say nothing about the server.
            return true;
        });
    EXPECT_EQ(ended, 1) << "the report's query was running";
    EXPECT_FALSE(result) << "the answer ends without its last chunk";
    EXPECT_GT(got.size(), 0u);
    EXPECT_FALSE(json::accept(got)) << "never a shorter list that looks complete";

    // The server goes on: the next request gets the whole report.
    Reply again = api.get("/report?start_date=2025-05-31T18:30:00.000Z"
                          "&end_date=2025-06-01T23:59:59.000&type=sale");
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["sales"].size(), 4000u);
}

TEST_F(HttpReports, AnotherShopSeesOnlyItsOwn)
{
    server.addShop("other@shop.example", "0ther-pass", "Other Stores");
    Api other{server.port()};
    ASSERT_EQ(other.login("other@shop.example", "0ther-pass").status, 200);
    addExpense(api, "Ours", "2024-03-02T10:00:00");
    addExpense(other, "Theirs", "2024-03-02T10:00:00");
    // This shop gets a product so that the other shop's empty stock shows separation and not
    // merely an empty database.
    ProductFields tea;
    tea.name = "Tea";
    server.addProducts(shop.id, {tea});

    EXPECT_EQ(marchReport(api), std::vector<std::string>{"Ours"});
    EXPECT_EQ(marchReport(other), std::vector<std::string>{"Theirs"});
    EXPECT_EQ(other.get("/report?type=report").body["inventories"].size(), 0u);
}

TEST_F(HttpReports, StockIsEveryProductNewestFirst)
{
    std::vector<ProductFields> all;
    for (const char *name : {"Tea", "Sugar", "Milk"}) {
        ProductFields p;
        p.name = name;
        p.quantity = 3;
        p.sellingPrice = 10.5;
        all.push_back(p);
    }
    server.addProducts(shop.id, all);
    Reply r = api.get("/report?type=report");
    ASSERT_EQ(r.status, 200) << r.raw;
    std::vector<std::string> names;
    for (const json &p : r.body["inventories"])
        names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Milk", "Sugar", "Tea"}));
    EXPECT_EQ(r.body["inventories"][0]["quantity"], 3);
    EXPECT_EQ(r.body["inventories"][0]["sellingPrice"], 10.5);
}

// Each product's quantity is its index, so with the newest first the list must run from 2999 down
// to 0. Checking both ends and the size shows that no part was lost between chunks.
TEST_F(HttpReports, LargeReportsAreSentInChunks)
{
    std::vector<ProductFields> all(3000);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i].name = "Product with a rather long name to fill the chunks " + std::to_string(i);
        all[i].quantity = static_cast<double>(i);
    }
    server.addProducts(shop.id, all);
    Reply r = api.get("/report?type=report");
    ASSERT_EQ(r.status, 200);
    EXPECT_GT(r.raw.size(), 200u * 1024) << "more than a few chunks";
    EXPECT_EQ(r.body["inventories"].size(), all.size());
    EXPECT_EQ(r.body["inventories"][0]["quantity"], 2999);
    EXPECT_EQ(r.body["inventories"][2999]["quantity"], 0);
    // Not one body of known length: written while it was read.
    bool chunked = false;
    for (const auto &[name, value] : r.headers)
        chunked = chunked || (name == "Transfer-Encoding" && value == "chunked");
    EXPECT_TRUE(chunked);
}

TEST_F(HttpReports, AnswersGoOutUncompressedWhateverTheClientAccepts)
{
    const std::string tea = api.createProduct(productForm("Tea", "20", "1000"));
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(
            api.post("/salesOrder/new", orderBody("sale", std::to_string(i), tea, shop.id, ""))
                .status,
            201);

    httplib::Client client("127.0.0.1", server.port());
    // Without this the client would unpack a compressed body by itself, and the parse below would
    // succeed either way.
    client.set_decompress(false);
    const std::string today =
        "start_date=2025-05-31T18%3A30%3A00.000Z&end_date=2025-06-01T23%3A59%3A59.000";
    // Covers the stock report, an order report and the ordinary paged product list.
    for (const std::string &path :
         {std::string("/report?type=report"), "/report?type=sale&" + today,
          std::string("/inventory/me?page=1&limit=20")}) {
        for (const char *accepted : {"br", "gzip, deflate, br", "gzip"}) {
            SCOPED_TRACE(path + " accepting " + accepted);
            const auto r = client.Get(("/api/v1" + path).c_str(), {{"Cookie", "token=" + api.token},
                                                                   {"Accept-Encoding", accepted}});
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            EXPECT_FALSE(r->has_header("Content-Encoding"))
                << r->get_header_value("Content-Encoding");
            // With exceptions turned off, a body that isn't JSON, such as compressed bytes, yields
            // a discarded value and fails the check instead of throwing.
            const json body = json::parse(r->body, nullptr, false);
            ASSERT_FALSE(body.is_discarded());
            if (path.find("type=sale") != std::string::npos) {
                EXPECT_EQ(body["sales"].size(), 20u);
            }
        }
    }
}

TEST_F(HttpReports, RefusedRequests)
{
    struct Case
    {
        const char *target;
        int status;
        const char *message;
    };
    // The type is judged before the dates: an unknown type without dates is refused for its type.
    // "sales" is the key of a list, not a type. In the saleReturn case the start is 4 March 00:00
    // in India, one second after the end, although its text looks earlier; the two can be compared
    // only after conversion to one time.
    const Case cases[] = {
        {"/report?type=expense&end_date=2024-03-03T23:59:59", 400, "start_date is required"},
        {"/report?type=expense&start_date=2024-03-01&end_date=the+third", 400,
         "end_date must be an ISO-8601 date-time"},
        {"/report?type=expense&start_date=2024-03-03&end_date=2024-03-01T23:59:59", 400,
         "The period ends before it starts"},
        {"/report?type=stock", 400, "Unknown report type"},
        {"/report", 400, "Unknown report type"},
        {"/report?type=sale&end_date=2024-03-03T23:59:59", 400, "start_date is required"},
        {"/report?type=purchase&start_date=2024-03-01T00:00:00Z", 400, "end_date is required"},
        {"/report?type=estimate&start_date=yesterday&end_date=2024-03-03T23:59:59", 400,
         "start_date must be an ISO-8601 date-time"},
        {"/report?type=saleReturn&start_date=2024-03-03T18:30:00Z&end_date=2024-03-03T23:59:59",
         400, "The period ends before it starts"},
        {"/report?type=sales&start_date=2024-03-01&end_date=2024-03-03", 400,
         "Unknown report type"},
    };
    for (const Case &c : cases) {
        Reply r = api.get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.message(), c.message) << c.target;
    }
    // This client never signs in, so it has no token to send.
    Api stranger{server.port()};
    EXPECT_EQ(stranger.get("/report?type=report").status, 401);
    EXPECT_EQ(stranger.get("/current-date").status, 401);
}

TEST_F(HttpReports, CurrentDateIsTheShopsDay)
{
    // The test clock stands at 2025-06-01T00:00:00Z: 05:30 in India.
    Reply r = api.get("/current-date");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["date"], "2025-06-01T05:30:00.000");
    server.advance(19 * 3600 * 1000LL); // 00:30 on the 2nd in India, still the 1st in UTC
    // The jump of 19 hours is followed by a new login, as in moveTo, before the date is asked
    // again.
    ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    EXPECT_EQ(api.get("/current-date").body["date"], "2025-06-02T00:30:00.000");
}
