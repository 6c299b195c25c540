// Reports over HTTP: expenses of a period (the start in UTC, the end in the
// shop's time), the stock, large answers written out in chunks, the shop's
// date, refused requests, and one shop never seeing another's entries.
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

class HttpReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    }

    void addExpense(Api &who, const std::string &header, const std::string &date)
    {
        Reply r =
            who.post("/add/expense", json{{"header", header}, {"amount", "10.50"}, {"date", date}});
        ASSERT_EQ(r.status, 201) << r.raw;
    }

    /** The headers of the expense report of 1 to 3 March 2024, asked as the app asks it in India. */
    std::vector<std::string> marchReport(Api &who)
    {
        Reply r = who.get("/report?start_date=2024-02-29T18%3A30%3A00.000Z"
                          "&end_date=2024-03-03T23%3A59%3A59.000&type=expense");
        EXPECT_EQ(r.status, 200) << r.raw;
        std::vector<std::string> out;
        for (const json &e : r.body["expense"])
            out.push_back(e["header"]);
        return out;
    }

    TestServer server;
    Shop shop;
    Api api{server.port()};
};

} // namespace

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
    ASSERT_EQ(r.status, 200) << r.raw;
    ASSERT_EQ(r.body["expense"].size(), 1u);
    EXPECT_EQ(r.body["expense"][0]["date"], "2024-03-03T01:30:00.000");
    EXPECT_EQ(r.body["expense"][0]["amount"], 10.5);
}

TEST_F(HttpReports, AnotherShopSeesOnlyItsOwn)
{
    server.addShop("other@shop.example", "0ther-pass", "Other Stores");
    Api other{server.port()};
    ASSERT_EQ(other.login("other@shop.example", "0ther-pass").status, 200);
    addExpense(api, "Ours", "2024-03-02T10:00:00");
    addExpense(other, "Theirs", "2024-03-02T10:00:00");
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

TEST_F(HttpReports, RefusedRequests)
{
    struct Case
    {
        const char *target;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"/report?type=expense&end_date=2024-03-03T23:59:59", 400, "start_date is required"},
        {"/report?type=expense&start_date=2024-03-01&end_date=the+third", 400,
         "end_date must be an ISO-8601 date-time"},
        {"/report?type=expense&start_date=2024-03-03&end_date=2024-03-01T23:59:59", 400,
         "The period ends before it starts"},
        {"/report?type=stock", 400, "Unknown report type"},
        {"/report", 400, "Unknown report type"},
        {"/report?type=sale&start_date=2024-03-01&end_date=2024-03-03", 501,
         "This server does not keep orders yet, so it has no sale report"},
    };
    for (const Case &c : cases) {
        Reply r = api.get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.message(), c.message) << c.target;
    }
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
    ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    EXPECT_EQ(api.get("/current-date").body["date"], "2025-06-02T00:30:00.000");
}
