// Inventory over HTTP: the product form, paging, search, barcode, expiry,
// pictures, and the isolation of one shop from another.
#include "support/testserver.h"

#include "core/utf8.h"
#include "services/accountservice.h"
#include "services/inventoryservice.h"
#include "services/secrethasher.h"
#include "store/keywordindex.h"
#include "store/productrepository.h"
#include "store/stockrepository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;
using nlohmann::json;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own server,
// one shop and one logged-in client, and no product written by one test is seen by the next.
class HttpInventory : public ::testing::Test
{
protected:
    // A failed assertion here is fatal and GoogleTest then skips the test body, so a broken login
    // shows up once instead of as a row of 401 answers. After it, api holds the owner's token and
    // the tests send requests at once.
    void SetUp() override
    {
        shop = server.addShop("owner@shop.example", "s3cret-pass", "Sharma Stores");
        ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status, 200);
    }

    // Gives the product names in the order of the answer, so callers can check sorting as well as
    // content. A body without the key records a failure as well as returning an empty list;
    // otherwise a test that expects no products would pass on an error answer.
    std::vector<std::string> names(const Reply &r, const char *key = "inventories")
    {
        std::vector<std::string> out;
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
    // Members are initialised in the order they are declared, and this one asks the server for its
    // port, so it has to stay below server.
    Api api{server.port()};
};

// The eight bytes that open a PNG file, then 100 filler bytes: 108 bytes in all. It is not a
// picture that can be drawn, but it is enough for the upload to take it as image/png, and it stays
// below the 4096 byte limit used in the picture test.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'p');

} // namespace

// Follows one product through its whole life. The answer to the creation is kept as the reference
// p, and the later answers are compared with it or with the edit that was sent.
TEST_F(HttpInventory, CreateReadUpdateDeleteWithTheAppsForm)
{
    // Amounts travel as text, as the form's input fields hold them, and unused fields come as null
    // or an empty text. The figures agree with each other: 100.00 plus 18 % is 118, of which 18.00
    // is tax, and 50.00 plus 18 % is 59, of which 9.00 is tax.
    json form = json::parse(R"({
        "name": "Tea 250g", "purchasePrice": "59", "sellingPrice": "118", "barCode": "8901030865237",
        "quantity": "12.5", "hsn": "0902", "id": null, "expiryDate": "2025-03-31T18:30:00.000Z",
        "GSTRate": "18", "saleSGST": "9.00", "saleCGST": "9.00", "saleIGST": "18.00",
        "purchaseSGST": "4.50", "purchaseCGST": "4.50", "purchaseIGST": "9.00", "condition": true,
        "baseSellingPrice": "100.00", "basePurchasePrice": "50.00", "sellerName": "Wagh Traders",
        "available": true, "GSTincluded": true, "batchNumber": "B7", "mrp": "",
        "subProducts": []
    })");
    Reply created = api.post("/inventory/new", form);
    ASSERT_EQ(created.status, 201) << created.raw;
    // A reference into created.body and not a copy, so created has to stay alive and unchanged for
    // as long as p is compared with later answers.
    const json &p = created.body["inventory"];
    std::string id = p["_id"];
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(p["name"], "Tea 250g");
    // Prices and quantity are sent as text but come back as JSON numbers, while the GST fields
    // further down come back as the text that was sent. Both forms are part of the contract with
    // the app.
    EXPECT_EQ(p["sellingPrice"], 118.0);
    EXPECT_EQ(p["purchasePrice"], 59.0);
    EXPECT_TRUE(p["quantity"].is_number());
    EXPECT_EQ(p["quantity"], 12.5);
    EXPECT_FALSE(p.contains("mrp")) << "an empty MRP means none";
    EXPECT_EQ(p["barCode"], "8901030865237");
    EXPECT_EQ(p["user"], shop.id);
    EXPECT_EQ(p["__v"], 0);
    // An exact match to the millisecond works because the server takes its time from the test
    // clock, which stands at this instant until a test advances it.
    EXPECT_EQ(p["createdAt"], "2025-06-01T00:00:00.000Z");
    // The first pair names its type because the element type of the list cannot be deduced from
    // bare braces; the other entries then convert to it.
    for (const auto &[key, value] : {std::pair{"GSTRate", "18"},
                                     {"saleSGST", "9.00"},
                                     {"saleCGST", "9.00"},
                                     {"saleIGST", "18.00"},
                                     {"baseSellingPrice", "100.00"},
                                     {"purchaseSGST", "4.50"},
                                     {"purchaseCGST", "4.50"},
                                     {"purchaseIGST", "9.00"},
                                     {"basePurchasePrice", "50.00"}})
        EXPECT_EQ(p[key], value) << key << " comes back as the text sent";
    // The calendar date is compared and the time of day is left open, so this test does not fix
    // how the server writes the rest of the value.
    EXPECT_EQ(p["expiryDate"].get<std::string>().substr(0, 10), "2025-03-31");
    EXPECT_EQ(p["sellerName"], "Wagh Traders");
    EXPECT_EQ(p["batchNumber"], "B7");
    EXPECT_TRUE(p["subProducts"].is_array());

    Reply byId = api.get("/inventory/" + id);
    ASSERT_EQ(byId.status, 200);
    // Compares the whole object, so a field that the creation answer has and the look-up lacks, or
    // the reverse, fails here without being listed by name.
    EXPECT_EQ(byId.body["inventory"], p);

    // The editor sends the whole form again, now without GST details.
    json edit = productForm("Tea 500g", "220.50", "3");
    // This form has no GST fields and no barcode. An update replaces the stored product with what
    // the form holds, which is why both are expected to be gone afterwards; the quantity is the
    // exception, tested in UpdateWithoutQuantityKeepsTheStock.
    edit["id"] = id;
    edit["mrp"] = "230";
    // Moves the clock by one second, so that an update which wrote createdAt anew would give a
    // different text than the creation did.
    server.advance(1000);
    Reply updated = api.put("/update/inventory/" + id, edit);
    ASSERT_EQ(updated.status, 200) << updated.raw;
    const json &u = updated.body["inventory"];
    EXPECT_EQ(u["_id"], id);
    EXPECT_EQ(u["sellingPrice"], 220.5);
    EXPECT_EQ(u["quantity"], 3.0);
    EXPECT_EQ(u["mrp"], 230.0);
    // The version starts at 0 and one successful update makes it 1. Other tests rely on this count
    // to show that a refused update wrote nothing.
    EXPECT_EQ(u["__v"], 1);
    EXPECT_EQ(u["createdAt"], p["createdAt"]);
    EXPECT_FALSE(u.contains("GSTRate"));
    EXPECT_FALSE(u.contains("barCode"));

    // A deleted product answers like one that never existed: reading, deleting again and updating
    // all give 404, and the update does not bring it back.
    EXPECT_EQ(api.del("/del/inventory/" + id).status, 200);
    EXPECT_EQ(api.get("/inventory/" + id).status, 404);
    EXPECT_EQ(api.del("/del/inventory/" + id).status, 404);
    EXPECT_EQ(api.put("/update/inventory/" + id, edit).status, 404);
}

// The first page and search answers are written from the rows' cells, a
// product by id from its record: each product must read the same in all.
TEST_F(HttpInventory, ListsWriteEachProductAsItsOwnAnswerDoes)
{
    // The name holds quotes and Devanagari letters, so a list written straight from the cells has
    // to escape JSON and pass UTF-8 through as the record's writer does. The false flags, the
    // fractional price and the nested subProducts cover values that two writers could easily
    // render differently.
    json full = json::parse(R"({
        "name": "Chai \"Special\" चाय", "purchasePrice": "59", "sellingPrice": "118.25",
        "barCode": "8901030865237", "quantity": "2.5", "hsn": "0902", "mrp": "130",
        "expiryDate": "2025-03-31T18:30:00.000Z", "GSTRate": "18", "saleSGST": "9.00",
        "saleCGST": "9.00", "saleIGST": "18.00", "purchaseSGST": "4.50", "purchaseCGST": "4.50",
        "purchaseIGST": "9.00", "baseSellingPrice": "100.00", "basePurchasePrice": "50.00",
        "sellerName": "Wagh Traders", "available": false, "GSTincluded": false,
        "batchNumber": "B7", "unit": "kg",
        "subProducts": [{"name": "Cup", "inventoryId": "x1", "quantity": 2}]
    })");
    // Elements in braces are evaluated from left to right, so the full product is the older one.
    // The plain product leaves most fields out, which checks that both writers also agree on what
    // is absent.
    std::vector<std::string> ids = {api.createProduct(full),
                                    api.createProduct(productForm("Chai plain"))};
    ASSERT_EQ(
        api.upload({{"inventoryId", ids[0], "", ""}, {"image", kPng, "a.png", "image/png"}}).status,
        200);
    // Covers the first page, a keyword of four letters, one of two letters and a later page, as
    // these may be answered in different ways. With the newest first, page 2 of size 1 holds the
    // full product.
    for (const char *path : {"/inventory/me?page=1&limit=20", "/inventory/me?keyword=chai",
                             "/inventory/me?keyword=ch", "/inventory/me?page=2&limit=1"}) {
        Reply list = api.get(path);
        ASSERT_EQ(list.status, 200) << path;
        // Without this check an empty list would skip the inner loop and the path would pass with
        // nothing compared.
        ASSERT_FALSE(list.body["inventories"].empty()) << path;
        for (const json &p : list.body["inventories"]) {
            Reply own = api.get("/inventory/" + p["_id"].get<std::string>());
            EXPECT_EQ(p, own.body["inventory"]) << path;
        }
    }
    // Equality alone would also hold if the list and the single answer left out the same field, so
    // a few values that were sent are checked on the answer itself.
    Reply own = api.get("/inventory/" + ids[0]);
    EXPECT_EQ(own.body["inventory"]["subProducts"][0]["name"], "Cup");
    EXPECT_EQ(own.body["inventory"]["GSTincluded"], false);
    EXPECT_EQ(own.body["inventory"]["image"].get<std::string>().rfind("http", 0), 0u);
}

// Each case spoils one field of an otherwise valid form and sends it both as a new product and as
// an update, since both routes have to apply the same checks.
TEST_F(HttpInventory, FormTextsThatDoNotParseAre400AndStoreNothing)
{
    struct Case
    {
        const char *key;
        json value;
        const char *message;
    };
    // The expected message tells which check refused the value. The text "1e400" fails on its
    // exponent and "is not a number", while 1e300 sent as a JSON number passes the format and
    // fails on its size. Twenty digits are well formed but too large, and a GST rate of 180 is
    // refused though it is a plain number.
    const Case cases[] = {
        {"sellingPrice", "12O", "Selling price is not a number"},
        {"sellingPrice", "1,499", "Selling price is not a number"},
        {"sellingPrice", nullptr, "Selling price is required"},
        {"purchasePrice", "abc", "Purchase price is not a number"},
        {"quantity", "5 kg", "Quantity is not a number"},
        {"quantity", "-3", "Quantity cannot be negative"},
        {"mrp", "₹120", "MRP is not a number"},
        // Nothing absurd is stored: no exponent, NaN, infinity or 20-digit amount.
        {"sellingPrice", "1e5", "Selling price is not a number"},
        {"sellingPrice", "NaN", "Selling price is not a number"},
        {"purchasePrice", "inf", "Purchase price is not a number"},
        {"sellingPrice", "12345678901234567890", "Selling price is too large"},
        {"quantity", "1e400", "Quantity is not a number"},
        {"quantity", 1e300, "Quantity is too large"},
        {"GSTRate", "abc", "\"GSTRate\" is not a number"},
        {"GSTRate", "nan", "\"GSTRate\" is not a number"},
        {"GSTRate", "180", "\"GSTRate\" is too large"},
        {"GSTRate", "-5", "\"GSTRate\" cannot be negative"},
        {"saleIGST", "1e3", "\"saleIGST\" is not a number"},
        {"basePurchasePrice", "99999999999999999999", "\"basePurchasePrice\" is too large"},
        {"expiryDate", "tomorrow", "Expiry date must be an ISO-8601 date"},
        {"name", nullptr, "Product name is required"},
    };
    // This product is the target of the refused updates. Its name in the list and its version 0 at
    // the end are the proof that nothing was written.
    std::string id = api.createProduct(productForm("Existing"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        json form = productForm("Broken");
        // A nullptr value puts a JSON null under the key and does not remove the key, so those
        // cases show that null counts as missing for a required field.
        form[c.key] = c.value;
        Reply r = api.post("/inventory/new", form);
        EXPECT_EQ(r.status, 400);
        EXPECT_NE(r.message().find(c.message), std::string::npos) << r.raw;
        Reply u = api.put("/update/inventory/" + id, form);
        EXPECT_EQ(u.status, 400);
    }
    // The one remaining name shows that none of the refused creations left a row behind, which the
    // 400 status alone would not prove.
    Reply list = api.get("/inventory/me?page=1&limit=20");
    EXPECT_EQ(names(list), std::vector<std::string>{"Existing"});
    EXPECT_EQ(api.get("/inventory/" + id).body["inventory"]["__v"], 0)
        << "refused updates changed nothing";
}

// The quantity is the one field whose absence in an update means "leave it as it is". If a missing
// quantity were stored as 0 or as the value the editor had loaded, a price change would undo sales
// made in the meantime.
TEST_F(HttpInventory, UpdateWithoutQuantityKeepsTheStock)
{
    std::string id = api.createProduct(productForm("Rice 1kg", "60", "40"));
    // Sales made while the editor was open lowered the stock...
    json sold = productForm("Rice 1kg", "60", "37");
    ASSERT_EQ(api.put("/update/inventory/" + id, sold).status, 200);

    // ...and the editor saves a new price without a quantity: the stock stays 37.
    json edit = productForm("Rice 1kg", "64");
    edit.erase("quantity");
    edit["id"] = id;
    Reply priced = api.put("/update/inventory/" + id, edit);
    ASSERT_EQ(priced.status, 200) << priced.raw;
    EXPECT_EQ(priced.body["inventory"]["sellingPrice"], 64.0);
    EXPECT_EQ(priced.body["inventory"]["quantity"], 37.0);

    // A null quantity counts as none too; a given one is stored.
    edit["quantity"] = nullptr;
    EXPECT_EQ(api.put("/update/inventory/" + id, edit).body["inventory"]["quantity"], 37.0);
    edit["quantity"] = "50";
    EXPECT_EQ(api.put("/update/inventory/" + id, edit).body["inventory"]["quantity"], 50.0);

    // A new product without a quantity has no stock.
    json fresh = productForm("Salt");
    // The missing quantity has a second meaning here: there is no earlier stock to keep, so a
    // creation stores 0 instead of refusing the form.
    fresh.erase("quantity");
    Reply created = api.post("/inventory/new", fresh);
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_EQ(created.body["inventory"]["quantity"], 0.0);
}

// The reverse of the quantity rule: for GST fields a missing key means "remove". Keeping the old
// values would leave a product taxed after the switch was turned off.
TEST_F(HttpInventory, GstCanBeTakenOffAProduct)
{
    json form = productForm("Soap", "118");
    form["GSTRate"] = "18";
    form["saleIGST"] = "18.00";
    form["baseSellingPrice"] = "100.00";
    form["condition"] = true;
    std::string id = api.createProduct(form);
    // Shows that the rate was really stored; otherwise its absence after the update would prove
    // nothing.
    EXPECT_EQ(api.get("/inventory/" + id).body["inventory"]["GSTRate"], "18");

    // The editor's form with the GST switch off carries no GST key.
    json plain = productForm("Soap", "118");
    plain["id"] = id;
    Reply updated = api.put("/update/inventory/" + id, plain);
    ASSERT_EQ(updated.status, 200) << updated.raw;
    EXPECT_FALSE(updated.body["inventory"].contains("GSTRate"));
    EXPECT_FALSE(updated.body["inventory"].contains("saleIGST"));
}

TEST_F(HttpInventory, PagesAreNewestFirstWithoutGapsOrRepeats)
{
    std::vector<ProductFields> all;
    // The products are added in one call and may share a creation time, so the expected order,
    // "Item 44" before "Item 43", has to come from the order of insertion.
    for (int i = 0; i < 45; ++i) {
        ProductFields f;
        f.name = "Item " + std::to_string(i);
        f.sellingPrice = i;
        all.push_back(f);
    }
    server.addProducts(shop.id, all);

    // Collects the ids over all pages. insert reports false for an id that is already there, which
    // catches repeats; together with the count of 45 at the end this also rules out gaps.
    std::set<std::string> seen;
    std::vector<std::size_t> sizes;
    // With 45 products and 20 a page the sizes are 20, 20 and 5, and page 4 lies past the end: it
    // answers 200 with an empty list and not an error.
    for (int page = 1; page <= 4; ++page) {
        Reply r = api.get("/inventory/me?page=" + std::to_string(page) + "&limit=20");
        ASSERT_EQ(r.status, 200);
        sizes.push_back(r.body["inventories"].size());
        for (const json &p : r.body["inventories"])
            EXPECT_TRUE(seen.insert(p["_id"]).second) << "listed twice: " << p["name"];
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5, 0}));
    EXPECT_EQ(seen.size(), 45u);
    EXPECT_EQ(names(api.get("/inventory/me?page=1&limit=2")),
              (std::vector<std::string>{"Item 44", "Item 43"}));
    EXPECT_EQ(api.get("/inventory/me").body["inventories"].size(), 20u)
        << "page 1 of 20 by default";

    // Limits from 1 to 100 are allowed, so 101 is the first refused value above. An empty limit is
    // refused too, unlike an empty keyword, which simply pages.
    for (const char *query :
         {"page=0", "page=-1", "page=abc", "limit=0", "limit=101", "limit=2.5", "page=1&limit="}) {
        SCOPED_TRACE(query);
        Reply r = api.get(std::string("/inventory/me?") + query);
        EXPECT_EQ(r.status, 400);
        EXPECT_FALSE(r.message().empty());
    }
}

// Compares pages with the whole list after each kind of change. A server that remembers where a
// page starts has to notice insertions and deletions before that point, or a page would skip or
// repeat a product.
TEST_F(HttpInventory, PagesStayExactWhileProductsComeAndGo)
{
    std::vector<ProductFields> all;
    for (int i = 0; i < 45; ++i) {
        ProductFields f;
        f.name = "Item " + std::to_string(i);
        all.push_back(f);
    }
    server.addProducts(shop.id, all);
    // Uses EXPECT and not ASSERT because a fatal assertion returns without a value and does not
    // compile in a lambda that returns a list.
    auto ids = [&](const std::string &query) {
        std::vector<std::string> out;
        Reply r = api.get("/inventory/me?" + query);
        EXPECT_EQ(r.status, 200) << r.raw;
        for (const json &p : r.body["inventories"])
            out.push_back(p["_id"]);
        return out;
    };
    // What page k of 10 must be: a slice of the whole list, read in one go.
    auto expectPagesMatchTheWholeList = [&](const char *when) {
        SCOPED_TRACE(when);
        std::vector<std::string> whole = ids("page=1&limit=100");
        for (int page = 1; page <= 6; ++page) {
            // Both ends are held to the size of the list, so the iterators never pass its end. For
            // 45 products page 5 is the slice from 40 to 45, and page 6 runs from 45 to 45 and is
            // expected to be empty.
            std::size_t from = std::min(whole.size(), static_cast<std::size_t>((page - 1) * 10));
            std::size_t to = std::min(whole.size(), from + 10);
            std::vector<std::string> expected(whole.begin() + static_cast<long>(from),
                                              whole.begin() + static_cast<long>(to));
            EXPECT_EQ(ids("page=" + std::to_string(page) + "&limit=10"), expected)
                << "page " << page;
            // The second request for the same page also checks an answer that rests on something
            // the server kept from the first.
            EXPECT_EQ(ids("page=" + std::to_string(page) + "&limit=10"), expected)
                << "page " << page << " again";
        }
    };
    expectPagesMatchTheWholeList("at first");
    server.advance(1000);
    api.createProduct(productForm("Newest"));
    expectPagesMatchTheWholeList("after a product was added");
    auto pageTwo = ids("page=2&limit=10");
    ASSERT_EQ(pageTwo.size(), 10u);
    // A product in the middle of page 2 is taken so that its removal moves every later product up
    // by one: what was first on page 3 becomes the last of page 2.
    std::string onPageTwo = pageTwo[3];
    ASSERT_EQ(api.del("/del/inventory/" + onPageTwo).status, 200);
    expectPagesMatchTheWholeList("after a product was deleted");
    auto pageThree = ids("page=3&limit=10");
    ASSERT_FALSE(pageThree.empty());
    ASSERT_EQ(api.put("/update/inventory/" + pageThree[0], productForm("Renamed")).status, 200);
    expectPagesMatchTheWholeList("after a product was changed");

    // A second server instance on the same database adds and deletes.
    auto otherDb = server.openSecondDatabase();
    // This service writes to the same data through its own database object and without a request
    // to the server, so the server can learn of the change only from the database.
    InventoryService other(*otherDb, server.settings());
    server.advance(1000);
    ProductFields f;
    f.name = "From another instance";
    (void)other.create(shop.id, f);
    expectPagesMatchTheWholeList("after another instance added a product");
    // After the additions and the deletion there are 46 products, so page 4 is full. Its last
    // product is removed, which pulls the first one of page 5 forward.
    auto pageFour = ids("page=4&limit=10");
    ASSERT_EQ(pageFour.size(), 10u);
    ASSERT_TRUE(other.remove(shop.id, pageFour[9]));
    expectPagesMatchTheWholeList("after another instance deleted a product");
}

// Checks which products a keyword finds and not their order. The keyword is searched as plain text
// in names and barcodes, whatever meaning its characters have in SQL patterns or in a full-text
// query.
TEST_F(HttpInventory, KeywordSearchMatchesNameAndBarcode)
{
    struct Item
    {
        const char *name;
        const char *barcode;
    };
    // The data makes a wrong pattern visible. If _ were a wildcard, "TOWEL_" would also find the
    // barcode TOWELX01; if % were one, "100%" would also find "Amul Butter 100g".
    for (Item it :
         {Item{"Amul Butter 100g", "8901262010016"}, Item{"Amul Taaza Milk", "8901262150118"},
          Item{"Tata Salt", "8904043901015"}, Item{"100% Cotton Towel", "TOWEL_01"},
          Item{"Paper Towel", "TOWELX01"}, Item{"12\" Pizza Box", "PIZZA-12"}}) {
        json form = productForm(it.name);
        form["barCode"] = it.barcode;
        api.createProduct(form);
    }
    // The keyword is percent-encoded because blanks, quotes and % would otherwise change the
    // address. The names are sorted so that the expected lists do not depend on the order of
    // insertion.
    auto search = [&](const std::string &keyword) {
        Reply r = api.get("/inventory/me?keyword=" + httplib::detail::encode_query_param(keyword));
        EXPECT_EQ(r.status, 200);
        auto n = names(r);
        std::sort(n.begin(), n.end());
        return n;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(search("amul"), (V{"Amul Butter 100g", "Amul Taaza Milk"})) << "case does not matter";
    EXPECT_EQ(search("SALT"), (V{"Tata Salt"}));
    EXPECT_EQ(search("2620100"), (V{"Amul Butter 100g"})) << "part of a barcode";
    EXPECT_EQ(search("100%"), (V{"100% Cotton Towel"})) << "% is a literal character";
    EXPECT_EQ(search("TOWEL_"), (V{"100% Cotton Towel"})) << "_ is a literal character";
    EXPECT_EQ(search("12\" pizza"), (V{"12\" Pizza Box"})) << "a quote is a plain character";
    EXPECT_EQ(search("ta"), (V{"Amul Taaza Milk", "Tata Salt"}))
        << "keywords shorter than three letters";
    EXPECT_EQ(search("ghee"), V{});
    EXPECT_EQ(api.get("/inventory/me?keyword=").body["inventories"].size(), 6u)
        << "an empty keyword pages";
}

// The keyword's length was counted in bytes: a one- or two-character
// keyword in an Indian script (three bytes a character) went to the trigram
// index, which needs three characters, and found nothing.
TEST_F(HttpInventory, ShortKeywordsInAnyScriptAreFound)
{
    for (const char *name : {"चाय पत्ती 250g", "ÇAY Bardağı", "Tata Salt", "ਦੁੱਧ 1L"})
        api.createProduct(productForm(name));
    auto search = [&](const std::string &keyword) {
        Reply r = api.get("/inventory/me?keyword=" + httplib::detail::encode_query_param(keyword));
        EXPECT_EQ(r.status, 200) << r.raw;
        auto n = names(r);
        std::sort(n.begin(), n.end());
        return n;
    };
    using V = std::vector<std::string>;
    // The keywords run from one to five characters, some of them vowel signs or joiners that are
    // characters of their own. The last one shows as a single letter but is two characters and six
    // bytes.
    for (const char *keyword : {"च", "चा", "चाय", "पत्ती", "त्"})
        EXPECT_EQ(search(keyword), V{"चाय पत्ती 250g"}) << keyword;
    for (const char *keyword : {"ÇA", "ça", "ÇAY", "ğ", "ğı", "Ğ"})
        EXPECT_EQ(search(keyword), V{"ÇAY Bardağı"}) << keyword;
    EXPECT_EQ(search("ਦ"), V{"ਦੁੱਧ 1L"});
    EXPECT_EQ(search("1l"), V{"ਦੁੱਧ 1L"});
    EXPECT_EQ(search("छ"), V{});
    // The order here is that of bytes, as std::sort compares them: "T" is one byte below 0x80,
    // while "Ç" starts with 0xC3 and so comes last.
    EXPECT_EQ(search("a"), (V{"Tata Salt", "ÇAY Bardağı"}));
    // "Bardağı" is not expected: ğ is a letter of its own and must not be folded to g.
    EXPECT_EQ(search("g"), V{"चाय पत्ती 250g"}) << "the last character";
    EXPECT_EQ(search("0g"), V{"चाय पत्ती 250g"});

    // Short keywords follow renames and deletions.
    std::string id = api.createProduct(productForm("Xylo Pen"));
    EXPECT_EQ(search("xy"), V{"Xylo Pen"});
    json renamed = productForm("Zeta Pen");
    renamed["barCode"] = "QX-9";
    ASSERT_EQ(api.put("/update/inventory/" + id, renamed).status, 200);
    EXPECT_EQ(search("xy"), V{});
    EXPECT_EQ(search("ze"), V{"Zeta Pen"});
    EXPECT_EQ(search("qx"), V{"Zeta Pen"}) << "the barcode too";
    ASSERT_EQ(api.del("/del/inventory/" + id).status, 200);
    EXPECT_EQ(search("ze"), V{});

    // Longer keywords in a script with case match the other case as the
    // database's trigram index matches it: the in-memory index (SQLite)
    // folds fewer scripts, so such a keyword is answered without it, while
    // a keyword in a script without case still uses it.
    for (const char *name : {"ԱԲԳ tea", "ａｂｃ soap"})
        api.createProduct(productForm(name));
    // keyword is what is searched, found the one product expected, and fromIndex whether the
    // in-memory index should have been used for it. The result has to be right in either case.
    struct Case
    {
        const char *keyword;
        const char *found;
        bool fromIndex;
    };
    for (Case c : {Case{"աբգ", "ԱԲԳ tea", false}, Case{"ԱԲԳ", "ԱԲԳ tea", false},
                   Case{"աբգ t", "ԱԲԳ tea", false}, Case{"ＡＢＣ", "ａｂｃ soap", false},
                   Case{"ａＢｃ s", "ａｂｃ soap", false}, Case{"चाय", "चाय पत्ती 250g", true},
                   Case{"पत्ती 2", "चाय पत्ती 250g", true}, Case{"BARDAĞ", "ÇAY Bardağı", true}}) {
        EXPECT_EQ(search(c.keyword), V{c.found}) << c.keyword;
        if (testRun().backend != Backend::Sqlite)
            continue;
        // A new, empty index is made for every case and handed to the search. If the search uses
        // it, it fills it with the shop's products, so a size above 0 afterwards tells that the
        // index was consulted.
        KeywordIndex index;
        std::vector<std::string> found;
        auto lease = server.db().acquire();
        ProductRepository(*lease).search(
            shop.id, c.keyword, 50, [&found](const ProductView &p) { found.emplace_back(p.name); },
            &index);
        EXPECT_EQ(found, V{c.found}) << c.keyword;
        EXPECT_EQ(index.size() > 0, c.fromIndex) << c.keyword << ": whether the index answered";
    }
}

// A keyword of three or more characters, its answer written from the rows'
// cells: what reading every name and barcode would give — newest first, at
// most the limit, this shop only — also when matches are sparse among many
// products that hold every piece of the keyword but not the keyword, and
// after renames and deletions.
TEST_F(HttpInventory, LongKeywordsFindWhatReadingEveryNameFinds)
{
    // Oldest first; every filler holds each trigram of "abcde" but not "abcde".
    std::vector<ProductFields> all;
    constexpr int kFillers = 300;
    // The trigrams of "abcde" are abc, bcd and cde, and "abcx bcdx cde" has all three without
    // holding the word. The word itself is in products 10, 160 and 290 by name and in 200 by
    // barcode, so four rows must be picked from 300 candidates.
    for (int i = 0; i < kFillers; ++i) {
        ProductFields f;
        f.name = "abcx bcdx cde " + std::to_string(i);
        if (i == 10 || i == 160)
            f.name = "Abcde Oldish " + std::to_string(i);
        if (i == 200)
            f.barCode = "ABCDE-" + std::to_string(i);
        if (i == 290)
            f.name = "ÇAY abcDE " + std::to_string(i);
        all.push_back(f);
    }
    InventoryService inventory(server.db(), server.settings());
    inventory.createMany(shop.id, all);
    Shop rival = server.addShop("rival@shop.example", "rival-pass", "Rival");
    // The rival gets copies of three matching products and one filler, so a search that ignored
    // the shop would return additional rows.
    inventory.createMany(rival.id, {all[10], all[160], all[290], all[0]});

    auto search = [&](const std::string &keyword) {
        Reply r = api.get("/inventory/me?keyword=" + httplib::detail::encode_query_param(keyword));
        EXPECT_EQ(r.status, 200) << r.raw;
        for (const json &p : r.body["inventories"])
            EXPECT_EQ(p["user"], shop.id) << keyword << ": another shop's product";
        return names(r);
    };
    // What reading every product gives (ASCII keyword, case ignored).
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    // The reference walks the list backwards, as it is stored oldest first, and stops at the
    // limit. The keyword has to be passed in lower case, since only the product texts are lowered
    // here.
    auto expected = [&](const std::string &keyword, std::size_t limit = 50) {
        std::vector<std::string> out;
        for (auto it = all.rbegin(); it != all.rend() && out.size() < limit; ++it)
            if (lower(it->name).find(keyword) != std::string::npos ||
                lower(it->barCode.value_or("")).find(keyword) != std::string::npos)
                out.push_back(it->name);
        return out;
    };
    using V = std::vector<std::string>;
    // Checks the test data itself before it serves as a reference: a mistake in the names above
    // fails here and not as a puzzling difference between two searches.
    ASSERT_EQ(expected("abcde").size(), 4u);
    EXPECT_EQ(search("abcde"), expected("abcde")) << "sparse among many: newest first";
    EXPECT_EQ(search("ABCDE"), expected("abcde"));
    // Products 10, 160 and 290 do not carry the filler name, so 297 match. The 50 newest are 299
    // down to 249 without 290.
    EXPECT_EQ(search("abcx"), expected("abcx")) << "the 50 newest of hundreds";
    EXPECT_EQ(search("bcdx cde 10"), expected("bcdx cde 10"));
    // The match is in the barcode while the answer lists the product by its name, which is still
    // that of a filler.
    EXPECT_EQ(search("e-200"), V{all[200].name}) << "in a barcode";
    EXPECT_EQ(search("çay"), V{all[290].name});
    EXPECT_EQ(search("oldish"), (V{all[160].name, all[10].name}));
    EXPECT_EQ(search("abcdf"), V{});

    // Renamed, deleted, and a rename that makes a match.
    auto idOf = [&](const std::string &name) {
        Reply r = api.get("/inventory/me?keyword=" + httplib::detail::encode_query_param(name));
        for (const json &p : r.body["inventories"])
            if (p["name"] == name)
                return p["_id"].get<std::string>();
        ADD_FAILURE() << "no product named " << name;
        return std::string();
    };
    // All three ids are looked up before the first write, as the products can no longer be found
    // by these names once they are renamed or deleted.
    const std::string renamed = idOf(all[160].name), removed = idOf(all[10].name),
                      joined = idOf(all[299].name);
    ASSERT_EQ(api.put("/update/inventory/" + renamed, productForm("Plain 160")).status, 200);
    ASSERT_EQ(api.del("/del/inventory/" + removed).status, 200);
    ASSERT_EQ(api.put("/update/inventory/" + joined, productForm("New abcde 299")).status, 200);
    // A rename keeps a product's place: 299 comes first because it was inserted last, not because
    // it was changed last.
    EXPECT_EQ(search("abcde"), (V{"New abcde 299", all[290].name, all[200].name}));
    EXPECT_EQ(search("oldish"), V{});
    EXPECT_EQ(search("plain 1"), V{"Plain 160"});
}

namespace {

// What reading every product of the shop gives for a keyword, in the order
// of the search (newest first by insertion), at most limit.
std::vector<std::string> everyNameHolding(Database &db, const std::string &shopId,
                                          const std::string &keyword, std::size_t limit = 50)
{
    // The reference for the search tests on SQLite: it reads the rows directly and folds keyword
    // and texts with the same foldedCase, so it needs no index. After limit names the loop goes on
    // without adding any.
    const std::string k = foldedCase(keyword);
    std::vector<std::string> out;
    auto lease = db.acquire();
    for (const Row &r : lease->query(
             "SELECT name, barcode FROM products WHERE shop_id = ? ORDER BY seq DESC", {shopId}))
        if (out.size() < limit && (foldedCase(r.text(0)).find(k) != std::string::npos ||
                                   foldedCase(r.text(1)).find(k) != std::string::npos))
            out.push_back(r.text(0));
    return out;
}

ProductFields named(const std::string &name)
{
    ProductFields f;
    f.name = name;
    return f;
}

std::vector<std::string> searched(InventoryService &inventory, const std::string &shopId,
                                  const std::string &keyword, std::int64_t limit = 50)
{
    // Asks a service object directly, without HTTP. This is how the tests search through the
    // second instance, which has no server of its own.
    std::vector<std::string> out;
    inventory.search(shopId, keyword, limit,
                     [&out](const ProductView &p) { out.emplace_back(p.name); });
    return out;
}

} // namespace

// Keywords of three or more characters are answered from an index in the
// server's memory (SQLite). Every kind of write, made through this server or
// through a second pool on the same file (as another process makes it, with
// an index of its own), is seen by both on the very next search: names,
// barcodes, deletions, another shop's products, in order and within the limit.
TEST_F(HttpInventory, KeywordSearchFollowsEveryWriteFromEitherInstance)
{
    auto otherDb = server.openSecondDatabase();
    InventoryService other(*otherDb, server.settings());
    Shop rival = server.addShop("rival@shop.example", "rival-pass", "Rival");
    const std::vector<std::string> words = {"Abcd", "bcde", "ÇAYcı", "चाय", "Tea", "xbcd"};
    // Several words share the pieces bcd and cde, so candidates overlap. "ea x" matches only
    // across the blank between "Tea" and "xbcd", and "cd 1" only where a word ending in cd is
    // followed by a number starting with 1.
    const std::vector<std::string> keywords = {"abcd", "bcd", "çay",  "ÇAYC", "चाय",
                                               "ea x", "tea", "bcde", "cd 1"};
    // The generator has a fixed seed, so it yields the same numbers on each run and a failure can
    // be repeated. The trace printed with a failure names the step, the write, the keyword and the
    // limit.
    std::mt19937 rng(7);
    auto pick = [&rng](std::size_t n) {
        return static_cast<std::size_t>(rng() % n);
    };
    auto fields = [&] {
        ProductFields f;
        f.name = words[pick(words.size())] + " " + words[pick(words.size())] + " " +
                 std::to_string(pick(100));
        if (pick(3) == 0)
            f.barCode = "B-" + words[pick(words.size())] + std::to_string(pick(10));
        return f;
    };
    // Turns the same fields into the app's form, so writes through HTTP and through the other
    // instance differ in their route and not in their data.
    auto form = [](const ProductFields &f) {
        json out = productForm(f.name);
        if (f.barCode)
            out["barCode"] = *f.barCode;
        return out;
    };
    std::vector<std::string> ids;
    for (int step = 0; step < 120; ++step) {
        const ProductFields f = fields();
        std::string what;
        // While there is no product yet the step is always a creation, because the other cases
        // pick from ids and pick(0) would divide by zero. pick(7) gives 0 to 6, and 6 takes the
        // default branch.
        switch (ids.empty() ? 0 : pick(7)) {
        case 0:
        case 1:
            what = "created here";
            ids.push_back(api.createProduct(form(f)));
            break;
        case 2:
            what = "created by the other instance";
            ids.push_back(other.create(shop.id, f).id);
            break;
        case 3: {
            what = "renamed here";
            ASSERT_EQ(api.put("/update/inventory/" + ids[pick(ids.size())], form(f)).status, 200);
            break;
        }
        case 4:
            what = "renamed by the other instance";
            ASSERT_TRUE(other.update(shop.id, ids[pick(ids.size())], f));
            break;
        case 5: {
            // The position is drawn once and used for both the deletion and the erase below.
            // Drawing it twice would leave a deleted id in the list, and a later rename of it
            // would fail.
            const std::size_t at = pick(ids.size());
            what = "deleted";
            if (pick(2) == 0)
                ASSERT_EQ(api.del("/del/inventory/" + ids[at]).status, 200);
            else
                ASSERT_TRUE(other.remove(shop.id, ids[at]));
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        }
        default:
            // Its id is not recorded, as it belongs to the rival. The searches that follow must
            // give the same answer as without this write.
            what = "created in another shop";
            (void)other.create(rival.id, f);
            break;
        }
        // The clock moves in about one step of four, so many products share a creation time and
        // their order has to follow from the insertion sequence.
        if (pick(4) == 0)
            server.advance(1);
        for (int k = 0; k < 2; ++k) {
            const std::string &keyword = keywords[pick(keywords.size())];
            const std::size_t limit = pick(2) == 0 ? 5 : 50;
            SCOPED_TRACE("step " + std::to_string(step) + ", " + what + ", keyword " + keyword +
                         ", limit " + std::to_string(limit));
            // The reference is read after the write and before both searches, with no other thread
            // writing, so the three have to agree exactly. A limit of 5 cuts off many answers and
            // checks which matches are dropped.
            const auto want = everyNameHolding(server.db(), shop.id, keyword, limit);
            Reply r = api.get("/inventory/me?limit=" + std::to_string(limit) +
                              "&keyword=" + httplib::detail::encode_query_param(keyword));
            ASSERT_EQ(r.status, 200) << r.raw;
            EXPECT_EQ(names(r), want) << "this server";
            EXPECT_EQ(searched(other, shop.id, keyword, static_cast<std::int64_t>(limit)), want)
                << "the other instance";
        }
    }
}

// Searches made while another instance writes: every answer holds only
// products that match, and once the writes end, exactly what reading every
// product gives.
TEST_F(HttpInventory, KeywordSearchesDuringWritesStayRight)
{
    std::vector<ProductFields> all;
    for (int i = 0; i < 200; ++i) {
        ProductFields f;
        f.name = (i % 2 ? "Abcd plain " : "Other plain ") + std::to_string(i);
        all.push_back(f);
    }
    InventoryService here(server.db(), server.settings());
    here.createMany(shop.id, all);
    auto otherDb = server.openSecondDatabase();
    InventoryService other(*otherDb, server.settings());
    std::vector<std::string> ids;
    // The ids are collected before any thread starts and the vector is not changed afterwards, so
    // the writer can read it without a lock.
    here.forEach(shop.id, [&ids](const Product &p) {
        ids.push_back(p.id);
        return true;
    });

    std::atomic<bool> writing{true};
    // The writer adds new products or renames one of the first 200, giving a name that matches or
    // one that does not. Matches therefore appear and disappear while the readers search.
    std::thread writer([&] {
        std::mt19937 rng(11);
        for (int i = 0; i < 150; ++i) {
            ProductFields f;
            f.name = (rng() % 2 ? "Abcd moved " : "Gone moved ") + std::to_string(i);
            const std::string &id = ids[rng() % ids.size()];
            if (rng() % 3 == 0)
                (void)other.create(shop.id, f);
            else
                (void)other.update(shop.id, id, f);
        }
        writing = false;
    });
    std::vector<std::string> wrong;
    std::mutex wrongMutex;
    auto reader = [&] {
        // The right list is unknown while writes go on, so the readers check what holds at any
        // moment: each name contains the keyword and there are at most 20. What they find wrong is
        // gathered under the mutex and checked by the main thread after the joins.
        while (writing) {
            std::int64_t count = 0;
            here.search(shop.id, "abcd", 20, [&](const ProductView &p) {
                ++count;
                if (foldedCase(p.name).find("abcd") == std::string::npos) {
                    std::lock_guard lock(wrongMutex);
                    wrong.emplace_back(p.name);
                }
            });
            if (count > 20) {
                std::lock_guard lock(wrongMutex);
                wrong.push_back("more than the limit");
            }
        }
    };
    // Two readers share one service and so run searches against each other as well as against the
    // writer.
    std::thread r1(reader), r2(reader);
    // The writer is joined first because it clears the flag on which the readers' loops depend;
    // each reader then finishes its current search and returns.
    writer.join();
    r1.join();
    r2.join();
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // With the writes over, both instances must match the full reading at three limits. An index
    // that missed a change during the race would still be wrong here.
    for (std::size_t limit : {20u, 50u, 100u}) {
        EXPECT_EQ(searched(here, shop.id, "abcd", static_cast<std::int64_t>(limit)),
                  everyNameHolding(server.db(), shop.id, "abcd", limit));
        EXPECT_EQ(searched(other, shop.id, "abcd", static_cast<std::int64_t>(limit)),
                  everyNameHolding(server.db(), shop.id, "abcd", limit));
    }
}

// The index answers a keyword only where its folding agrees with that of
// the SQLite linked here (FTS5's trigram tokenizer), checked for every
// character up to U+1FFFF (beyond it no script has case): for a character
// of a keyword the index answers, every character the index folds together
// with it FTS5 does too, and every further one FTS5 folds with it is a sign
// (the Kelvin sign beside k ...) that the index leaves to FTS5 itself.
TEST_F(HttpInventory, KeywordIndexAnswersOnlyWhereItFoldsAsFts5Does)
{
    if (testRun().backend != Backend::Sqlite)
        GTEST_SKIP() << "the in-memory index serves SQLite";
    auto c = server.db().acquire();
    // Each character is stored three times in a row, which makes exactly one trigram, under a row
    // id equal to its code point. The vocabulary table then tells how FTS5 folded it. 131071 is
    // U+1FFFF, and 55296 to 57343 are the surrogates, which are not characters.
    c->script("CREATE VIRTUAL TABLE temp.folds USING fts5(x, tokenize='trigram');"
              "CREATE VIRTUAL TABLE temp.folds_terms USING fts5vocab(temp, folds, 'instance');"
              "WITH RECURSIVE n(cp) AS (SELECT 1 UNION ALL SELECT cp + 1 FROM n WHERE cp < 131071)"
              " INSERT INTO temp.folds(rowid, x) SELECT cp, char(cp, cp, cp) FROM n"
              " WHERE cp NOT BETWEEN 55296 AND 57343;");
    struct Character
    {
        std::string name; // U+XXXX
        std::string text;
        std::int64_t fts5; // FTS5's folded code point
        std::string index; // foldedCase()
    };
    std::vector<Character> all;
    // Both maps lead from a folded form to the positions in all of the characters that share it,
    // so the groups of the two foldings can be compared without testing every pair.
    std::map<std::int64_t, std::vector<std::size_t>> byFts5;
    std::map<std::string, std::vector<std::size_t>> byIndex;
    // doc is the row id and so the original code point; unicode(term) gives the first character of
    // the folded trigram, which stands for all three.
    c->eachInPlace(
        "SELECT printf('U+%04X', doc), char(doc), unicode(term) FROM temp.folds_terms "
        "ORDER BY doc",
        {}, [&](const Cells &row) {
            Character ch{std::string(row.text(0)), std::string(row.text(1)), row.integer(2), {}};
            ch.index = foldedCase(ch.text);
            // The position is taken from the size before the character is appended, so it is the
            // place the character is about to get.
            byFts5[ch.fts5].push_back(all.size());
            byIndex[ch.index].push_back(all.size());
            all.push_back(std::move(ch));
            return true;
        });
    // Temporary tables last as long as their connection, and this one goes back to the pool, so
    // they are dropped by hand.
    c->script("DROP TABLE temp.folds_terms; DROP TABLE temp.folds;");
    // 131071 code points less 2048 surrogates are 129023 rows. The check makes sure that most of
    // them came back, since an empty list would let the loops below pass.
    ASSERT_GT(all.size(), 120000u);
    std::vector<std::string> wrong;
    for (const Character &ch : all) {
        if (!KeywordIndex::answers(ch.text))
            continue;
        // What the index treats as equal, FTS5 must treat as equal too, or the index would return
        // a product that the database's own search does not.
        for (std::size_t other : byIndex[ch.index])
            if (all[other].fts5 != ch.fts5)
                wrong.push_back(ch.name + " matches " + all[other].name +
                                " in the index, not in FTS5");
        // The other direction allows one exception: a character that FTS5 folds with this one but
        // for which the index gives no answers itself. For k that is the Kelvin sign, so the pair
        // is not reported.
        for (std::size_t other : byFts5[ch.fts5])
            if (all[other].index != ch.index && KeywordIndex::answers(all[other].text))
                wrong.push_back(ch.name + " matches " + all[other].name +
                                " in FTS5, not in the index");
    }
    if (wrong.size() > 20)
        wrong.resize(20);
    EXPECT_EQ(wrong, std::vector<std::string>{}) << "(at most 20 shown)";
}

// On PostgreSQL the index holds names and barcodes as the database lowers
// them: it finds what ILIKE finds, letters that fold in surprising ways
// included, whether or not the index is used.
TEST_F(HttpInventory, PostgresIndexFindsWhatIlikeFinds)
{
    if (testRun().backend != Backend::Postgres)
        GTEST_SKIP()
            << "SQLite's index folds as FTS5 does (KeywordIndexAnswersOnlyWhereItFoldsAsFts5Does)";
    // Letters whose cases do not pair up simply: the dotted capital I, the Kelvin sign, ß, sigma
    // with its final form, full-width letters, and the digraph with its upper, title and lower
    // case. Two names hold % and _ as plain characters.
    const std::vector<std::string> productNames = {
        "İstanbul Çay", "KELVIN \u212Aettle", "Straße Salt",    "ΣΟΦΙΑ Tea",
        "σοφια tea",    "ｆｕｌｌ width",     "\u01C5 digraph", "Ǆ DIGRAPH",
        "ǆ digraph",    "चाय पत्ती 250g",      "Plain kettle",   "50% off",
        "under_score"};
    std::vector<ProductFields> all;
    for (const auto &n : productNames)
        all.push_back(named(n));
    server.addProducts(shop.id, all);
    // Where a keyword finds nothing, that is a result too. No name contains "e_s", but with _ as a
    // wildcard "Straße Salt" would match through "e S".
    const std::vector<std::string> keywords = {
        "ist", "İst", "i\u0307st", "kel", "KETTLE", "\u212Aet", "strasse", "STRAßE", "σοφ", "ΣΟΦ",
        "ια ", "ｆｕｌ", "ＦＵＬ", "\u01C5 d", "ǆ d", "Ǆ D", "चाय", "% o", "r_s", "e_s",
        // One or two characters: every product holding them, newest first.
        "i", "İ", "k", "\u212A", "ß", "SS", "ς", "Σ", "ｆ", "Ｆ", "ǆ", "\u01C5", "च", "चा", "ती",
        "%", "_", "0", "0g", "e", "ea", "zq"};
    auto lease = server.db().acquire();
    for (const std::string &keyword : keywords) {
        SCOPED_TRACE(keyword);
        std::vector<std::string> want;
        // The query escapes the keyword for ILIKE: "r_s" becomes the pattern %r\_s%. The backslash
        // has to be replaced first, as otherwise the ones added before % and _ would be doubled
        // and the wildcards would work again.
        for (const Row &r : lease->query(
                 "WITH k(p) AS (SELECT '%' || replace(replace(replace(?, '\\', '\\\\'), '%', "
                 "'\\%'), '_', '\\_') || '%') SELECT name FROM products, k WHERE shop_id = ? AND "
                 "(name ILIKE k.p OR barcode ILIKE k.p) ORDER BY seq DESC",
                 {keyword, shop.id}))
            want.push_back(r.text(0));
        for (int again = 0; again < 2; ++again) { // the same answer when the index is held
            Reply r =
                api.get("/inventory/me?keyword=" + httplib::detail::encode_query_param(keyword));
            ASSERT_EQ(r.status, 200) << r.raw;
            EXPECT_EQ(names(r), want);
        }
    }
}

// A transaction that was running when the index read its snapshot and
// commits after a later one: its changes are found on the next search
// (transaction ids do not grow in commit order).
TEST_F(HttpInventory, PostgresIndexFollowsTransactionsCommittedOutOfOrder)
{
    if (testRun().backend != Backend::Postgres)
        GTEST_SKIP() << "SQLite numbers its changes in commit order";
    server.addProducts(shop.id, {named("abcd one"), named("plain two")});
    auto search = [&] {
        Reply r = api.get("/inventory/me?keyword=abcd");
        EXPECT_EQ(r.status, 200) << r.raw;
        return names(r);
    };
    using Names = std::vector<std::string>;
    // This first search makes the index read its snapshot, before the slow transaction starts.
    // Without it the index would be built later and the order of commits would not matter.
    EXPECT_EQ(search(), Names({"abcd one"}));
    auto slow = server.db().acquire();
    slow->begin();
    // The update gives the slow transaction its id now, before the creation below gets a higher
    // one. An index that remembered just the highest id it had seen would later pass over this
    // change.
    ASSERT_EQ(slow->exec("UPDATE products SET name = 'abcd two', quantity = 7 WHERE shop_id = ? "
                         "AND name = 'plain two'",
                         {shop.id}),
              1);
    const std::string later = api.createProduct(productForm("abcd three"));
    // Asked twice: once to take in the new product, and once with nothing changed. The renamed
    // product must stay out both times, as its transaction is still open.
    EXPECT_EQ(search(), Names({"abcd three", "abcd one"}));
    EXPECT_EQ(search(), Names({"abcd three", "abcd one"}));
    slow->commit();
    // The renamed product now appears between the other two, at the place of its insertion and not
    // of its commit.
    EXPECT_EQ(search(), Names({"abcd three", "abcd two", "abcd one"}));
    Reply r = api.get("/inventory/me?keyword=two");
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.body["inventories"].size(), 1u);
    // The quantity was changed by the same late transaction, so this checks that the product's
    // text is fresh and not just its name.
    EXPECT_EQ(r.body["inventories"][0]["quantity"], 7.0);
    slow->begin();
    // The same order of events with a deletion that is rolled back: the product must stay in the
    // answer while the transaction is open and after it ended without effect.
    slow->exec("DELETE FROM products WHERE shop_id = ? AND name = 'abcd one'", {shop.id});
    ASSERT_EQ(api.del("/del/inventory/" + later).status, 200);
    EXPECT_EQ(search(), Names({"abcd two", "abcd one"}));
    slow->rollback();
    EXPECT_EQ(search(), Names({"abcd two", "abcd one"}));
}

// The index answers only for the snapshot it holds: a read transaction
// older than its last change gets no answer (its caller then asks the
// database), never the newer one. A shop searched last gives way when the
// index holds too many products.
TEST_F(HttpInventory, KeywordIndexAnswersOnlyForTheSnapshotItHolds)
{
    if (testRun().backend != Backend::Sqlite)
        GTEST_SKIP() << "the in-memory index serves SQLite";
    server.addProducts(shop.id, {named("abcd one"), named("abcd two"), named("plain three")});
    Shop rival = server.addShop("rival@shop.example", "rival-pass", "Rival");
    server.addProducts(rival.id, {named("abcd rival")});
    KeywordIndex index(4);
    // Two connections are held at once so that each can have its own read transaction, one from
    // before the rename and one from after it.
    auto older = server.db().acquire();
    auto newer = server.db().acquire();
    // Gives the sequence numbers of the matches, or nothing when the index declines to answer for
    // the connection's snapshot. That is different from an empty list, which would mean that no
    // product matches.
    auto found = [&index](Connection &c,
                          const std::string &shopId) -> std::optional<std::vector<std::int64_t>> {
        if (auto f = index.find(c, shopId, "abcd", 50))
            return f->seqs;
        return std::nullopt;
    };
    // In SQLite a plain BEGIN takes no snapshot yet; the first read does, which happens within the
    // search on the next line. From then on this connection keeps seeing the data from before the
    // rename.
    older->exec("BEGIN");
    auto first = found(*older, shop.id);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 2u);

    // Renamed through another pool while the older snapshot is open.
    auto otherDb = server.openSecondDatabase();
    InventoryService other(*otherDb, server.settings());
    std::string plain;
    other.forEach(shop.id, [&plain](const Product &p) {
        if (p.fields.name == "plain three")
            plain = p.id;
        return true;
    });
    ASSERT_TRUE(other.update(shop.id, plain, named("abcd three")));

    // This transaction starts after the rename, so its search moves the index forward to three
    // matches. The older connection is asked again afterwards, while its first snapshot is still
    // open.
    newer->exec("BEGIN");
    auto second = found(*newer, shop.id);
    newer->exec("COMMIT");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->size(), 3u) << "a write of another pool seen on the next search";
    // Reading the list from its end must give rising numbers, which means that the list itself
    // falls from the newest product to the oldest.
    EXPECT_TRUE(std::is_sorted(second->rbegin(), second->rend())) << "newest first";
    EXPECT_FALSE(found(*older, shop.id).has_value()) << "the index is newer than the snapshot";
    older->exec("COMMIT");

    // Products' texts are kept for the change number they were read at,
    // and only while the index holds that number.
    const std::string origin = "http://one.example";
    // Asks for one product's text within a transaction of its own. The result is null both when
    // the index gives no answer and when it holds no text for the product, and in either case the
    // caller has to read the row.
    auto texts = [&](std::int64_t seq) {
        newer->exec("BEGIN");
        auto f = index.textsOf(*newer, shop.id, {seq}, origin);
        newer->exec("COMMIT");
        return f ? f->texts.at(0) : nullptr;
    };
    // The newest match is the product that was renamed to "abcd three", since a rename keeps its
    // number. The last step of this part changes that very product and expects its text to be
    // gone.
    const std::int64_t seq = second->front();
    newer->exec("BEGIN");
    const std::int64_t atSecond = index.find(*newer, shop.id, "abcd", 50, &origin)->version;
    newer->exec("COMMIT");
    // A text labelled with the change number before the current one must be dropped. Such a late
    // keep comes from a thread that read the row before a write and hands it in afterwards.
    index.keep(shop.id, atSecond - 1, origin, {{seq, "{\"older\":true}"}});
    EXPECT_EQ(texts(seq), nullptr) << "read in an older snapshot";
    index.keep(shop.id, atSecond, origin, {{seq, "{\"now\":true}"}});
    ASSERT_NE(texts(seq), nullptr);
    EXPECT_EQ(*texts(seq), "{\"now\":true}");
    newer->exec("BEGIN");
    // Texts are held per origin because they can contain picture addresses, which begin with the
    // address the client used.
    EXPECT_EQ(index.textsOf(*newer, shop.id, {seq}, "http://two.example")->texts.at(0), nullptr)
        << "kept for another origin";
    newer->exec("COMMIT");
    ASSERT_TRUE(other.update(shop.id, plain, named("abcd four")));
    EXPECT_EQ(texts(seq), nullptr) << "the product changed since";

    older->exec("BEGIN");
    auto rivals = found(*older, rival.id);
    older->exec("COMMIT");
    ASSERT_TRUE(rivals.has_value());
    EXPECT_EQ(rivals->size(), 1u) << "another shop's products only";
    EXPECT_LE(index.size(), 4u) << "the shop searched before gave way";
    newer->exec("BEGIN");
    // The product is called "abcd four" by now and still matches, so the same three numbers in the
    // same order are expected, although the texts behind them changed.
    auto again = found(*newer, shop.id);
    newer->exec("COMMIT");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *second) << "read again in full";
}

// Terminals searching and paging while another instance records sales: no
// answer shows a product's quantity older than a sale committed before the
// request was sent, whatever the kept lists and texts hold (the texts are
// kept and dropped by threads racing each other).
TEST_F(HttpInventory, ListsDuringSalesNeverShowAQuantityOlderThanTheLastSale)
{
    std::vector<std::string> ids;
    // The first product starts with a quantity of 0, so that later its quantity is simply the
    // number of moves that were committed.
    for (const char *name : {"Race tea", "Race rice", "Race dal"})
        ids.push_back(api.createProduct(productForm(name, "10", "0")));
    auto otherDb = server.openSecondDatabase();
    std::atomic<int> sold{0}, answered{0};
    std::atomic<bool> done{false};
    std::thread seller([&] {
        // At least 150 sales, and on until the terminals have had 600 answers.
        for (int i = 1; i <= 5000 && (i <= 150 || answered < 600); ++i) {
            otherDb->transaction([&](Connection &c) {
                StockRepository(c).move(shop.id, {{ids[0], 1.0}}, server.now());
            });
            // Stored after the transaction has returned, so the counter never runs ahead of what
            // is committed. Setting it earlier would report fresh answers as stale.
            sold = i;
        }
        done = true;
    });
    const std::vector<std::string> paths = {
        "/inventory/me?keyword=race", "/inventory/me?keyword=ra", "/inventory/me?page=1&limit=20",
        "/inventory/me?keyword=RACE"};
    std::atomic<int> stale{0};
    std::vector<std::thread> terminals;
    for (int t = 0; t < 4; ++t)
        terminals.emplace_back([&, t] {
            // Every thread has a client of its own and takes over the token, so no further login
            // is needed and no client is shared between threads.
            Api terminal(server.port());
            terminal.token = api.token;
            // Each thread starts at a different path, so the four kinds of list are asked at the
            // same time and not in step.
            for (std::size_t i = static_cast<std::size_t>(t); !done; ++i) {
                // The counter is read before the request is sent. A higher quantity in the answer
                // is fine, because sales go on meanwhile; a lower one means that an outdated text
                // was served. With 40 read here, an answer of 39 is stale.
                const int before = sold;
                const Reply r = terminal.get(paths[i % paths.size()]);
                if (r.status != 200)
                    continue;
                for (const json &p : r.body["inventories"])
                    if (p["_id"] == ids[0] && p["quantity"].get<double>() < before)
                        ++stale;
                ++answered;
            }
        });
    seller.join();
    for (auto &t : terminals)
        t.join();
    EXPECT_EQ(stale, 0) << "of " << answered << " answers";
    // Without any answer the count of stale ones would be zero as well, so this shows that
    // something was compared.
    EXPECT_GT(answered, 0);
    for (const std::string &path : paths) {
        const Reply r = api.get(path);
        ASSERT_EQ(r.status, 200);
        for (const json &p : r.body["inventories"]) {
            if (p["_id"] == ids[0]) {
                // When the sales are over, the answers must show exactly the last count on each
                // path; a text kept during the race and never dropped would fail here.
                EXPECT_EQ(p["quantity"].get<double>(), sold.load()) << path;
            }
        }
    }
}

// The products' texts the index keeps stay within their bound, all shops
// together: a shop that would go beyond it starts again with what it is asked
// now, and a shop given up frees what it held.
TEST_F(HttpInventory, KeptProductTextsStayWithinTheirBound)
{
    if (testRun().backend != Backend::Sqlite)
        GTEST_SKIP() << "the in-memory index serves SQLite";
    std::vector<ProductFields> products;
    for (int i = 0; i < 30; ++i)
        products.push_back(named("abcd " + std::to_string(i)));
    server.addProducts(shop.id, products);
    Shop rival = server.addShop("rival@shop.example", "rival-pass", "Rival");
    server.addProducts(rival.id, products);
    constexpr std::size_t kBound = 2000;
    // Room for 100 products holds both shops of 30, so no shop is given up in this part and the
    // bound on texts alone is at work.
    KeywordIndex index(100, kBound);
    auto lease = server.db().acquire();
    const std::string origin = "http://one.example";
    // A search comes first because it loads the shop into the index and gives the change number
    // under which texts may be kept. Then 30 texts of 300 bytes are offered, 9000 bytes against a
    // bound of 2000.
    auto keepAll = [&](const std::string &shopId) {
        lease->exec("BEGIN");
        const auto found = index.find(*lease, shopId, "abcd", 50, &origin);
        lease->exec("COMMIT");
        std::vector<std::pair<std::int64_t, std::string>> texts;
        for (std::int64_t seq : found->seqs)
            texts.emplace_back(seq, std::string(300, 'x'));
        index.keep(shopId, found->version, origin, std::move(texts));
    };
    auto held = [&](const std::string &shopId) {
        lease->exec("BEGIN");
        const auto found = index.find(*lease, shopId, "abcd", 50, &origin);
        lease->exec("COMMIT");
        return std::count_if(found->texts.begin(), found->texts.end(),
                             [](const auto &t) { return t != nullptr; });
    };
    keepAll(shop.id);
    EXPECT_LE(index.textBytes(), kBound);
    // Six texts are 1800 bytes and a seventh would make 2100, so the shop starts again after every
    // six. Thirty texts are five such rounds, and the last six remain.
    EXPECT_EQ(held(shop.id), 6) << "the last texts asked for, after starting again";
    keepAll(rival.id);
    EXPECT_LE(index.textBytes(), kBound);
    // The first shop still holds 1800 bytes, so even one text of the rival would pass the bound. A
    // shop makes room by dropping its own texts, not those of another.
    EXPECT_EQ(held(shop.id), 6) << "the other shop's texts fill the bound";
    EXPECT_EQ(held(rival.id), 0);

    // The first shop given up for the rival's products: its texts go with it.
    KeywordIndex small(30, kBound);
    lease->exec("BEGIN");
    auto found = small.find(*lease, shop.id, "abcd", 50, &origin);
    lease->exec("COMMIT");
    // One text of 500 bytes gives a count that is easy to follow: 500 while the shop is held and 0
    // once it was given up. A count that stayed at 500 would use up the bound for good.
    small.keep(shop.id, found->version, origin, {{found->seqs[0], std::string(500, 'x')}});
    EXPECT_EQ(small.textBytes(), 500u);
    lease->exec("BEGIN");
    (void)small.find(*lease, rival.id, "abcd", 50, &origin);
    lease->exec("COMMIT");
    EXPECT_EQ(small.textBytes(), 0u);
}

// Text that is not UTF-8, or holds a NUL, reached the database and the
// answer and came back as 500.
TEST_F(HttpInventory, TextThatIsNotUtf8Is400)
{
    api.createProduct(productForm("Tea"));
    // In turn: bytes that cannot occur in UTF-8, a two-byte character cut off after its first
    // byte, a slash written in an overlong form and an encoded NUL, then the same kinds in path
    // segments and at last in the name of a parameter.
    for (const char *path :
         {"/inventory/me?keyword=%FF%FE", "/inventory/me?keyword=ab%C3",
          "/inventory/me?keyword=%C0%AF", "/inventory/me?keyword=a%00b", "/inventory/%FF%FE",
          "/inventory/barcode/ab%C3", "/inventory/barcode/a%00b", "/inventory/me?page=1&%FF=1"}) {
        SCOPED_TRACE(path);
        Reply r = api.get(path);
        EXPECT_EQ(r.status, 400) << r.raw;
        EXPECT_EQ(r.message(), "The address holds characters that are not valid text");
    }
    // In the raw string the escape stays as it is written, so the body is valid text and the NUL
    // appears only when the server decodes the JSON. A check of the raw bytes alone would not find
    // it.
    Reply nul = api.postRaw("/inventory/new", R"({"name": "Tea\u0000Leaf", "sellingPrice": "10"})");
    EXPECT_EQ(nul.status, 400) << nul.raw;
    EXPECT_EQ(nul.message(), "A text of the body holds a NUL character");
    // Sent as raw text because the JSON library refuses to write a string that is not valid UTF-8,
    // so the request could not be built from a json object.
    Reply raw = api.postRaw("/inventory/new", "{\"name\": \"Tea \xFF\", \"sellingPrice\": \"10\"}");
    EXPECT_EQ(raw.status, 400) << raw.raw;
    EXPECT_EQ(names(api.get("/inventory/me?page=1")), std::vector<std::string>{"Tea"});
}

TEST_F(HttpInventory, LookupByBarcode)
{
    json form = productForm("Maggi 70g");
    form["barCode"] = "8901058851830";
    std::string id = api.createProduct(form);
    json odd = productForm("Loose rice");
    odd["barCode"] = "RICE/1 KG"; // a code with a slash and a blank, percent-encoded in the path
    std::string oddId = api.createProduct(odd);

    Reply r = api.get("/inventory/barcode/8901058851830");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["inventory"]["_id"], id);
    // The encoded slash has to be decoded after the route was matched; decoded earlier it would
    // split the code into two path segments and no route would fit.
    EXPECT_EQ(api.get("/inventory/barcode/RICE%2F1%20KG").body["inventory"]["_id"], oddId);
    Reply missing = api.get("/inventory/barcode/0000000000000");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.message().empty());
}

TEST_F(HttpInventory, ExpiringWithinDays)
{
    // Today is 2025-06-01 on the test clock.
    struct Item
    {
        const char *name;
        json expiry;
    };
    // The dates lie on both sides of the tested ranges, and one product has no expiry date at all
    // and must not be listed for any number of days.
    for (Item it :
         {Item{"Yesterday", "2025-05-31T18:30:00.000Z"}, Item{"In three days", "2025-06-04"},
          Item{"In ten days", "2025-06-11T00:00:00.000Z"}, Item{"Next year", "2026-06-01"},
          Item{"Never", nullptr}}) {
        json form = productForm(it.name);
        form["expiryDate"] = it.expiry;
        api.createProduct(form);
    }
    // The shop's id is part of the address although the login already names the shop; the last
    // check of this test shows that a foreign id gives 404.
    auto expiring = [&](const std::string &userId, const std::string &days) {
        return api.get("/inventory/" + userId + "/expiring/" + days);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(expiring(shop.id, "7"), "expiringItems"), (V{"Yesterday", "In three days"}));
    // Ten days from 1 June is 11 June, the date of the third product, so the last day of the range
    // counts. Products already expired are listed as well, even for 0 days.
    EXPECT_EQ(names(expiring(shop.id, "10"), "expiringItems"),
              (V{"Yesterday", "In three days", "In ten days"}));
    EXPECT_EQ(names(expiring(shop.id, "0"), "expiringItems"), V{"Yesterday"});
    // Five days in milliseconds. It is 6 June afterwards, and seven days from there reach 13 June,
    // so the product of 11 June moves into the range without being changed.
    server.advance(5 * 24 * 3600'000LL);
    ASSERT_EQ(api.login("owner@shop.example", "s3cret-pass").status,
              200); // the one-hour token has expired
    EXPECT_EQ(names(expiring(shop.id, "7"), "expiringItems"),
              (V{"Yesterday", "In three days", "In ten days"}));

    for (const char *days : {"-1", "seven", "7.5", "99999999"})
        EXPECT_EQ(expiring(shop.id, days).status, 400) << days;
    EXPECT_EQ(expiring("0123456789abcdef01234567", "7").status, 404) << "another user id";
}

// The upload comes as a multipart form with the product id as one part and the picture as another.
// The order of the steps matters: the refused uploads run while a good picture is in place, so its
// address can show that they did not replace it.
TEST_F(HttpInventory, PictureUploadAndItsLimits)
{
    std::string id = api.createProduct(productForm("Soap"));

    // The app's image step: only the product id, no picture.
    Reply none = api.upload({{"inventoryId", id, "", ""}});
    // A form without a picture succeeds and changes nothing, so the app can send its image step
    // for every product.
    EXPECT_EQ(none.status, 200) << none.raw;
    EXPECT_FALSE(none.body["inventory"].contains("image"));

    Reply ok = api.upload({{"inventoryId", id, "", ""}, {"image", kPng, "soap.png", "image/png"}});
    ASSERT_EQ(ok.status, 200) << ok.raw;
    std::string url = ok.body["inventory"]["image"];
    // The address is built from the host and port the client used, here the local address and the
    // port of this test server.
    std::string prefix = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/images/";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    EXPECT_EQ(api.get("/inventory/" + id).body["inventory"]["image"], url);

    // A client without a token: pictures are served without a login, so an image address works
    // wherever it is shown.
    httplib::Client plain("127.0.0.1", server.port());
    auto served = plain.Get(url.substr(url.find("/api/v1")).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, kPng);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");

    struct Case
    {
        httplib::MultipartFormDataItems items;
        int status;
    };
    // These 5003 bytes start like a JPEG, so the type is accepted and the size is the reason for
    // the refusal.
    const std::string big =
        std::string("\xFF\xD8\xFF", 3) + std::string(5000, 'j'); // limit here: 4096 bytes
    const std::string huge(200 * 1024, 'x');                     // beyond any request limit
    // The fourth case lacks the product id and the fifth names an unknown one. In the third, file
    // name and declared type say PNG while the content is a script, and the upload goes by the
    // content.
    const Case cases[] = {
        {{{"inventoryId", id, "", ""}, {"image", big, "big.jpg", "image/jpeg"}}, 413},
        {{{"inventoryId", id, "", ""}, {"image", huge, "huge.jpg", "image/jpeg"}}, 413},
        {{{"inventoryId", id, "", ""}, {"image", "#!/bin/sh\necho", "x.png", "image/png"}}, 400},
        {{{"image", kPng, "soap.png", "image/png"}}, 400},
        {{{"inventoryId", "0123456789abcdef01234567", "", ""},
          {"image", kPng, "a.png", "image/png"}},
         404},
    };
    for (const Case &c : cases) {
        Reply r = api.upload(c.items);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_FALSE(r.message().empty()) << r.raw;
    }
    EXPECT_EQ(api.post("/inventory/image", {{"inventoryId", id}}).status, 400)
        << "JSON instead of a form";
    EXPECT_EQ(api.get("/inventory/" + id).body["inventory"]["image"], url)
        << "refused uploads changed nothing";

    // Deleting the product removes its picture.
    ASSERT_EQ(api.del("/del/inventory/" + id).status, 200);
    // The same address served the picture before, so a 404 now shows that the stored file went
    // with its product.
    auto gone = plain.Get(url.substr(url.find("/api/v1")).c_str());
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
}

// The rival is refused with 404 and not with a "forbidden" status, the same answer as for an id
// that does not exist, so it cannot tell that the product is there.
TEST_F(HttpInventory, OneShopCannotReadOrChangeAnothersProducts)
{
    // The product has a barcode, an expiry date and a picture, so that each route that could show
    // or change it has something to find.
    json form = productForm("Secret recipe masala", "500", "7");
    form["barCode"] = "SECRET-1";
    form["expiryDate"] = "2025-06-02";
    std::string id = api.createProduct(form);
    ASSERT_EQ(
        api.upload({{"inventoryId", id, "", ""}, {"image", kPng, "a.png", "image/png"}}).status,
        200);
    // The full answer is kept to be compared at the end. It includes the version and the picture
    // address, so even an update that wrote the same values would be noticed.
    Reply before = api.get("/inventory/" + id);

    Shop other = server.addShop("rival@shop.example", "rival-pass", "Rival");
    Api rival(server.port());
    ASSERT_EQ(rival.login("rival@shop.example", "rival-pass").status, 200);
    json edit = productForm("Stolen", "1", "0");

    EXPECT_EQ(rival.get("/inventory/" + id).status, 404);
    EXPECT_EQ(rival.put("/update/inventory/" + id, edit).status, 404);
    EXPECT_EQ(rival.del("/del/inventory/" + id).status, 404);
    EXPECT_EQ(rival.get("/inventory/barcode/SECRET-1").status, 404);
    EXPECT_EQ(rival.get("/inventory/" + shop.id + "/expiring/30").status, 404);
    EXPECT_EQ(
        rival.upload({{"inventoryId", id, "", ""}, {"image", kPng, "b.png", "image/png"}}).status,
        404);
    EXPECT_TRUE(rival.get("/inventory/me?page=1&limit=100").body["inventories"].empty());
    EXPECT_TRUE(rival.get("/inventory/me?keyword=masala").body["inventories"].empty());
    // With its own id the rival gets a valid but empty list, which shows that the 404 above came
    // from the foreign id and not from the route.
    EXPECT_TRUE(rival.get("/inventory/" + other.id + "/expiring/30").body["expiringItems"].empty());

    // The rival's own product is invisible the other way round.
    std::string rivalId = rival.createProduct(productForm("Rival item"));
    EXPECT_EQ(api.get("/inventory/" + rivalId).status, 404);

    Reply after = api.get("/inventory/" + id);
    EXPECT_EQ(after.body, before.body) << "nothing of the first shop changed";
    EXPECT_EQ(api.get("/inventory/me?page=1&limit=100").body["inventories"].size(), 1u);
}

// The requests name an existing product, so a route that forgot the login check would answer with
// success or do its work instead of giving 401.
TEST_F(HttpInventory, EveryInventoryRouteNeedsALogin)
{
    Api anonymous(server.port());
    std::string id = api.createProduct(productForm("Item"));
    // The calls run in the order written. The deletion is among them, and the last line of the
    // test reads the product again to show that it was refused in fact and not only in its status.
    const Reply replies[] = {
        anonymous.get("/inventory/me?page=1&limit=20"),
        anonymous.get("/inventory/me?keyword=item"),
        anonymous.get("/inventory/" + id),
        anonymous.get("/inventory/barcode/123"),
        anonymous.get("/inventory/" + shop.id + "/expiring/7"),
        anonymous.post("/inventory/new", productForm("x")),
        anonymous.put("/update/inventory/" + id, productForm("x")),
        anonymous.del("/del/inventory/" + id),
        anonymous.upload({{"inventoryId", id, "", ""}}),
        anonymous.get("/pinstatus"),
        anonymous.post("/verifypin", {{"pin", 1}}),
        anonymous.get("/get-token"),
    };
    for (const Reply &r : replies) {
        EXPECT_EQ(r.status, 401);
        EXPECT_FALSE(r.message().empty());
    }
    EXPECT_EQ(api.get("/inventory/" + id).status, 200);
}

// The look-ups the till makes most (a product, a barcode, the first page)
// check the login in the same statement as their read where the database
// allows it: an empty answer must still tell a valid login from an ended one,
// and a login ended elsewhere (another instance, the command line, its time)
// must be refused on the very next request.
// The first page and keyword searches asked again and again (on SQLite
// answered from what each connection keeps while the file is unchanged):
// every change to a product, made through this server or through a second
// pool on the same file, is in the very next answer, and no shop, keyword,
// limit or address of the server gets another's answer.
TEST_F(HttpInventory, RepeatedListsShowEveryChangeOnTheNextRequest)
{
    // The clock moves by a millisecond between the three creations, so they have different times
    // as well as different positions.
    const std::string haldi = api.createProduct(productForm("Haldi 100g", "40", "5"));
    server.advance(1);
    (void)api.createProduct(productForm("Halwa mix", "90", "2"));
    server.advance(1);
    const std::string chai = api.createProduct(productForm("Chai patti", "120", "8"));
    const std::vector<std::string> paths = {
        "/inventory/me?page=1&limit=20", "/inventory/me?page=1&limit=2",
        "/inventory/me?keyword=haldi",   "/inventory/me?keyword=hal",
        "/inventory/me?keyword=ha",      "/inventory/me?keyword=hal&limit=1"};
    // One list for each path at the same position. "ha" also matches inside "Chai", so three
    // products are expected there, while "hal" leaves two, and a limit of 1 keeps the newer of
    // them.
    const std::vector<std::vector<std::string>> expected = {
        {"Chai patti", "Halwa mix", "Haldi 100g"},
        {"Chai patti", "Halwa mix"},
        {"Haldi 100g"},
        {"Halwa mix", "Haldi 100g"},
        {"Chai patti", "Halwa mix", "Haldi 100g"},
        {"Halwa mix"}};
    const auto expectLists = [&](const std::vector<std::vector<std::string>> &lists,
                                 const std::string &when) {
        // Each list is asked three times: the first round may have to read the database, and the
        // later ones can be answered from what was kept. A fatal assertion leaves this lambda
        // only, not the test.
        for (int round = 0; round < 3; ++round)
            for (std::size_t i = 0; i < paths.size(); ++i) {
                Reply r = api.get(paths[i]);
                ASSERT_EQ(r.status, 200) << paths[i] << " " << r.raw;
                EXPECT_EQ(names(r), lists[i]) << paths[i] << " " << when << ", round " << round;
            }
    };
    // Gives -1 when the product is not in the list, a value that no comparison below expects, so a
    // missing product fails as a wrong quantity does.
    const auto quantityOf = [&](const std::string &path, const std::string &id) {
        const Reply r = api.get(path);
        for (const json &p : r.body["inventories"])
            if (p["_id"] == id)
                return p["quantity"].get<double>();
        return -1.0;
    };
    expectLists(expected, "at first");

    // Through this server (on SQLite the same connection that keeps the lists).
    ASSERT_EQ(
        api.put("/update/inventory/" + haldi, productForm("Haldi Gold 100g", "40", "5")).status,
        200);
    // The new name still contains "haldi", so each keyword finds the same products as before and
    // just the text changes. Dropping kept lists only when the set of matches changes would not be
    // enough.
    auto renamed = expected;
    for (auto &list : renamed)
        std::replace(list.begin(), list.end(), std::string("Haldi 100g"),
                     std::string("Haldi Gold 100g"));
    expectLists(renamed, "after this server renamed a product");
    // Here no name changes, so an answer kept by its names alone would go on showing 8.
    ASSERT_EQ(api.put("/update/inventory/" + chai, productForm("Chai patti", "120", "3")).status,
              200);
    for (const std::string &path : {paths[0], paths[4], std::string("/inventory/me?keyword=chai")})
        EXPECT_EQ(quantityOf(path, chai), 3.0) << "a change of quantity alone: " << path;

    // Through a second pool on the same file, as another server instance writes.
    auto otherDb = server.openSecondDatabase();
    InventoryService other(*otherDb, server.settings());
    auto fields = [](const std::string &name, double quantity) {
        ProductFields f;
        f.name = name;
        f.sellingPrice = 40;
        f.quantity = quantity;
        return f;
    };
    ASSERT_TRUE(other.update(shop.id, haldi, fields("Haldi 100g", 5)).has_value());
    expectLists(expected, "after another instance renamed it back");
    ASSERT_TRUE(other.update(shop.id, haldi, fields("Haldi 100g", 7)).has_value());
    for (const std::string &path : {paths[2], paths[4]})
        EXPECT_EQ(quantityOf(path, haldi), 7.0)
            << "another instance's change of quantity: " << path;
    {
        // A sale there: the quantity alone is written.
        auto lease = otherDb->acquire();
        // A sale does not pass through the product update but writes the stock on its own: 7 less
        // 2 leaves the 5 expected below.
        StockRepository(*lease).move(shop.id, {{haldi, -2.0}}, server.now());
    }
    for (const std::string &path : {paths[0], paths[2], paths[4]})
        EXPECT_EQ(quantityOf(path, haldi), 5.0) << "another instance's sale: " << path;
    ASSERT_TRUE(other.remove(shop.id, haldi));
    expectLists({{"Chai patti", "Halwa mix"},
                 {"Chai patti", "Halwa mix"},
                 {},
                 {"Halwa mix"},
                 {"Chai patti", "Halwa mix"},
                 {"Halwa mix"}},
                "after another instance deleted it");

    // Another shop asks the same addresses: only its own products.
    server.addShop("rival@shop.example", "rival-pass", "Rival");
    Api rival(server.port());
    ASSERT_EQ(rival.login("rival@shop.example", "rival-pass").status, 200);
    (void)rival.createProduct(productForm("Haldi rival", "10", "1"));
    // The two shops ask the same addresses in turn, twice, so an answer kept under the address
    // alone would reach the wrong shop in one of the rounds.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(names(rival.get(paths[0])), std::vector<std::string>{"Haldi rival"});
        EXPECT_EQ(names(rival.get(paths[2])), std::vector<std::string>{"Haldi rival"});
        EXPECT_EQ(names(api.get(paths[0])), (std::vector<std::string>{"Chai patti", "Halwa mix"}));
        EXPECT_TRUE(names(api.get(paths[2])).empty());
    }

    // Picture addresses name the address the client reached the server at.
    ASSERT_EQ(
        api.upload({{"inventoryId", chai, "", ""}, {"image", kPng, "a.png", "image/png"}}).status,
        200);
    for (const std::string &path : {paths[0], paths[4], std::string("/inventory/me?keyword=chai")})
        EXPECT_TRUE(api.get(path).body["inventories"][0].contains("image"))
            << "a picture added: " << path;
    httplib::Client client("127.0.0.1", server.port());
    // The first host is asked again after the second, so an answer kept for one must neither be
    // given to the other nor be replaced by it.
    for (const char *host : {"one.example:8787", "two.example:8787", "one.example:8787"})
        for (const std::string &path : {paths[0], std::string("/inventory/me?keyword=chai")}) {
            // A plain client is used because the Host header has to be set by hand, and the token
            // is then passed as a cookie.
            auto r = client.Get(("/api/v1" + path).c_str(),
                                {{"Host", host}, {"Cookie", "token=" + api.token}});
            ASSERT_TRUE(r);
            ASSERT_EQ(r->status, 200) << r->body;
            const json first = json::parse(r->body)["inventories"][0];
            EXPECT_EQ(first["image"].get<std::string>().rfind(std::string("http://") + host, 0), 0u)
                << path << " " << host << " " << first["image"];
        }
}

TEST_F(HttpInventory, LookUpsCheckTheLoginOnEveryRequest)
{
    const std::string missingId = "0123456789abcdef01234567";
    // The shop has no products yet, so these look-ups find nothing. With a valid login that has to
    // be 200 with an empty list or 404, and not 401, though the database returned no product in
    // either case.
    Reply empty = api.get("/inventory/me?page=1&limit=20");
    ASSERT_EQ(empty.status, 200) << empty.raw;
    EXPECT_TRUE(empty.body["inventories"].empty());
    EXPECT_EQ(api.get("/inventory/barcode/4001").status, 404);
    EXPECT_EQ(api.get("/inventory/" + missingId).status, 404);

    json form = productForm("Haldi 100g", "40", "5");
    form["barCode"] = "4001";
    const std::string id = api.createProduct(form);
    // One path for each kind of look-up that is tested: first page, barcode, id and keyword. The
    // same four are asked after every way in which a login can end.
    const std::string lookUps[] = {"/inventory/me?page=1&limit=20", "/inventory/barcode/4001",
                                   "/inventory/" + id, "/inventory/me?keyword=haldi"};
    for (const std::string &path : lookUps) {
        Reply r = api.get(path);
        EXPECT_EQ(r.status, 200) << path << " " << r.raw;
        EXPECT_NE(r.raw.find("Haldi 100g"), std::string::npos) << path;
    }

    // Another shop's valid login reads none of it.
    server.addShop("rival@shop.example", "rival-pass", "Rival");
    Api rival(server.port());
    ASSERT_EQ(rival.login("rival@shop.example", "rival-pass").status, 200);
    EXPECT_TRUE(rival.get(lookUps[0]).body["inventories"].empty());
    EXPECT_EQ(rival.get(lookUps[1]).status, 404);
    EXPECT_EQ(rival.get(lookUps[2]).status, 404);
    EXPECT_TRUE(rival.get(lookUps[3]).body["inventories"].empty());

    // A second device of the same shop signs out: its very next look-up is
    // refused, while the first device's login still reads.
    Api device(server.port());
    ASSERT_EQ(device.login("owner@shop.example", "s3cret-pass").status, 200);
    for (int round = 0; round < 2; ++round) // lists asked again are kept (SQLite)
        for (const std::string &path : lookUps)
            EXPECT_EQ(device.get(path).status, 200) << path;
    ASSERT_EQ(device.post("/logout", json::object()).status, 200);
    for (const std::string &path : lookUps) {
        // Both the status and the body are checked, so an answer kept from the rounds above cannot
        // slip out beside the refusal.
        Reply r = device.get(path);
        EXPECT_EQ(r.status, 401) << path << " " << r.raw;
        EXPECT_EQ(r.raw.find("Haldi"), std::string::npos) << path;
        EXPECT_EQ(api.get(path).status, 200) << path;
    }

    // A made-up token.
    Api stranger(server.port());
    stranger.token = "not-a-real-token";
    for (const std::string &path : lookUps)
        EXPECT_EQ(stranger.get(path).status, 401) << path;
    // The login is checked before the parameters; the next request sends the same bad page number
    // with a valid login and gets 400.
    EXPECT_EQ(stranger.get("/inventory/me?page=0&limit=20").status, 401)
        << "a refused login comes before a bad page number";
    EXPECT_EQ(api.get("/inventory/me?page=0&limit=20").status, 400);

    // The password replaced through another pool on the same database, as
    // the command line or a second server instance does.
    for (const std::string &path : lookUps)
        EXPECT_EQ(api.get(path).status, 200) << path;
    // The password is changed without a request to the server, so nothing in the server's memory
    // is told about it. The next look-up has to find out from the database that the login has
    // ended.
    auto otherDb = server.openSecondDatabase();
    SecretHasher hasher(server.settings().hashCost, {});
    AccountService commandLine(*otherDb, hasher, server.settings());
    // The token itself has not run out; replacing the password ends the account's existing logins,
    // which is why the look-ups below expect 401.
    commandLine.setPassword("owner@shop.example", "new-s3cret-pass");
    for (const std::string &path : lookUps) {
        Reply r = api.get(path);
        EXPECT_EQ(r.status, 401) << path << " " << r.raw;
        EXPECT_EQ(r.raw.find("Haldi"), std::string::npos) << path;
    }

    // Signed in again; the token then runs out.
    ASSERT_EQ(api.login("owner@shop.example", "new-s3cret-pass").status, 200);
    // Shows that the new token works before the clock is moved, so the refusals that follow are
    // due to its age.
    EXPECT_EQ(api.get(lookUps[2]).status, 200);
    // One millisecond past the token's lifetime, taken from the settings so that the test still
    // holds when that value changes.
    server.advance(server.settings().tokenTtlMs + 1);
    for (const std::string &path : lookUps)
        EXPECT_EQ(api.get(path).status, 401) << path;
}
