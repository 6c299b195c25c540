// Domain records and pure helpers: decimal texts, dates, the product form,
// settings, JSON text, the statement cache, the order record of the reports.
#include "core/jsonwriter.h"
#include "core/settings.h"
#include "core/textnum.h"
#include "core/utf8.h"
#include "domain/order.h"
#include "domain/product.h"
#include "store/statementcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace tavlo;
using nlohmann::json;

// The table lists accepted spellings first, then refused ones, and one loop checks both kinds. An
// empty expected value means that the text must be refused, which is different from a parsed 0.
TEST(UnitTextNum, ParsesPlainDecimalTextsOnly)
{
    struct Case
    {
        const char *text;
        std::optional<double> expected;
    };
    // The parser is stricter than the C library's number reading, which would take "1e3", "nan",
    // "inf" and "0x10". Blanks around the number, a leading sign, leading zeros and a missing
    // digit on one side of the point are allowed, but at least one digit must be there: ".5" and
    // "5." pass, "." and "-" do not.
    const Case cases[] = {
        {"120", 120.0},
        {"99.5", 99.5},
        {" 7 ", 7.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"+3", 3.0},
        {"-2.25", -2.25},
        {"0", 0.0},
        {"00012.50", 12.5},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"1,200", std::nullopt},
        {"1e3", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"12abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"0x10", std::nullopt},
        {"₹100", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto got = parseDecimalText(c.text);
        // This must stop the test on a mismatch: if only the parser returned a value, the
        // comparison below would read an empty optional.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

TEST(UnitTextNum, DatesAndTimes)
{
    // The milliseconds are written with three digits even when they are zero.
    EXPECT_EQ(isoTimeUtc(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(isoTimeUtc(1709647629123), "2024-03-05T14:07:09.123Z");
    // The second argument counts days from the moment's UTC date. From 5 March, 26 days reach 31
    // March and the other 4 reach 4 April.
    EXPECT_EQ(utcDatePlusDays(1709647629123, 0), "2024-03-05");
    EXPECT_EQ(utcDatePlusDays(1709647629123, 30),
              "2024-04-04"); // across a month end in a leap year

    // The result is the date as written, with no shift between zones: 18:30Z on 31 March is
    // already 1 April in India, yet the answer stays 31 March. What follows the date is still
    // checked, so 24:00, an offset of "+5:30" with one hour digit, or trailing letters refuse the
    // whole text, while second 60 passes.
    const std::pair<const char *, std::optional<std::string>> dates[] = {
        {"2025-03-31T18:30:00.000Z", "2025-03-31"},
        {"2025-03-31", "2025-03-31"},
        {"2025-03-31 10:00:00", "2025-03-31"},
        {"2024-02-29", "2024-02-29"},
        {"2025-02-29", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-3-31", std::nullopt},
        {"31-03-2025", std::nullopt},
        {"2025-03-31X", std::nullopt},
        {"", std::nullopt},
        {"2025-03-31T18:30", "2025-03-31"},
        {"2025-03-31T18:30:00+05:30", "2025-03-31"},
        {"2025-03-31T23:59:60.123456Z", "2025-03-31"},
        {"9999-12-31Tjunk", std::nullopt},
        {"2025-03-31T", std::nullopt},
        {"2025-03-31T24:00", std::nullopt},
        {"2025-03-31T18:30:00.000Zjunk", std::nullopt},
        {"2025-03-31T18:30:00+5:30", std::nullopt},
    };
    for (const auto &[text, expected] : dates) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseIsoDate(text), expected);
    }
    // Digits only: neither a sign nor a unit letter is taken.
    EXPECT_EQ(parseWholeNumber("30"), 30);
    EXPECT_EQ(parseWholeNumber("-1"), std::nullopt);
    EXPECT_EQ(parseWholeNumber("7d"), std::nullopt);
}

// Three accepted forms come first: full, sparse, and one with negative zeros. Then single bad
// values are put into the sparse form, which is known to parse by that point.
TEST(UnitProductForm, ReadsTheAppsFormAndRefusesWhatDoesNotParse)
{
    // The body the product editor sends with GST details.
    json full = json::parse(R"({
        "name": "Tea", "purchasePrice": "59", "sellingPrice": "118", "barCode": "890100",
        "quantity": "12.5", "hsn": "0902", "id": null, "expiryDate": "2025-03-31T18:30:00.000Z",
        "GSTRate": "18", "saleSGST": "9.00", "saleCGST": "9.00", "saleIGST": "18.00",
        "purchaseSGST": "4.50", "purchaseCGST": "4.50", "purchaseIGST": "9.00", "condition": true,
        "baseSellingPrice": "100.00", "basePurchasePrice": "50.00", "sellerName": "null",
        "available": true, "GSTincluded": true, "batchNumber": "B1", "mrp": "120",
        "subProducts": [{"name": "Leaf", "inventoryId": "0123456789abcdef01234567", "quantity": 2}]
    })");
    ProductFields f = parseProductForm(full);
    EXPECT_EQ(f.name, "Tea");
    EXPECT_DOUBLE_EQ(f.sellingPrice, 118);
    EXPECT_DOUBLE_EQ(f.purchasePrice, 59);
    EXPECT_DOUBLE_EQ(f.quantity, 12.5);
    EXPECT_EQ(f.mrp, 120.0);
    // The time and zone the app sends are cut off and only the date is kept.
    EXPECT_EQ(f.expiryDate, "2025-03-31");
    // GST values stay texts, so "9.00" keeps its zeros. They are held by position: slot 0 is
    // GSTRate and slot 8, the last one checked, is basePurchasePrice. Changing the order would put
    // values under the wrong keys.
    EXPECT_EQ(f.gst[0], "18");
    EXPECT_EQ(f.gst[1], "9.00");
    EXPECT_EQ(f.gst[8], "50.00");
    EXPECT_EQ(f.sellerName, "null") << "a text is kept as sent";
    EXPECT_EQ(f.gstIncluded, true);
    // The list is held as JSON text, so it has to be parsed before a quantity can be read. The
    // comparison is by value, so 2 and 2.0 both match.
    EXPECT_EQ(json::parse(f.subProducts)[0]["quantity"], 2.0);

    // The form without GST details: empty MRP, no purchase price, null quantity.
    json plain = {{"name", "Salt"}, {"sellingPrice", "28"},   {"quantity", nullptr},
                  {"mrp", ""},      {"subProducts", nullptr}, {"available", true}};
    // An absent purchase price and a null quantity both become 0, while an empty MRP becomes no
    // value at all. The selling price has no such fallback: the table below expects an empty one
    // to be refused.
    ProductFields p = parseProductForm(plain);
    EXPECT_DOUBLE_EQ(p.purchasePrice, 0);
    EXPECT_DOUBLE_EQ(p.quantity, 0);
    EXPECT_FALSE(p.mrp.has_value());
    EXPECT_FALSE(p.gst[0].has_value());
    // A null list is stored as an empty one, so the stored text can be parsed as a list in either
    // case.
    EXPECT_EQ(p.subProducts, "[]");

    // A negative zero is stored as zero, not as -0 (which reads back as "-0.0").
    ProductFields zero = parseProductForm({{"name", "Z"},
                                           {"sellingPrice", "-0"},
                                           {"purchasePrice", -0.0},
                                           {"subProducts", {{{"name", "x"}, {"quantity", -0.0}}}}});
    // The sign bit is tested because -0.0 equals 0.0, so an ordinary comparison would pass with
    // the wrong sign. The inputs cover a text, a JSON number and a number inside a sub-product.
    EXPECT_FALSE(std::signbit(zero.sellingPrice));
    EXPECT_FALSE(std::signbit(zero.purchasePrice));
    // The written text is compared for the same reason: it would read "-0.0" if the sign had been
    // kept.
    EXPECT_EQ(json::parse(zero.subProducts)[0]["quantity"].dump(), "0.0");

    // JSON numbers are accepted where texts are expected.
    EXPECT_DOUBLE_EQ(parseProductForm({{"name", "N"}, {"sellingPrice", 120}}).sellingPrice, 120);

    // One row is one replaced key, the value it gets and a part of the message expected for it.
    struct Bad
    {
        const char *key;
        json value;
        const char *message;
    };
    // The rows separate a wrong JSON kind ("must be a number"), a text that does not parse ("is
    // not a number") and a number out of range. A sub-product's quantity has to be a JSON number,
    // so "2" is refused there though the product's own quantity may be a text. 1e308 is still a
    // finite double, so it takes a size limit to refuse it.
    const Bad bad[] = {
        {"sellingPrice", "abc", "Selling price is not a number"},
        {"sellingPrice", "1,200", "Selling price is not a number"},
        {"sellingPrice", "", "Selling price is required"},
        {"sellingPrice", "-5", "cannot be negative"},
        {"sellingPrice", true, "Selling price must be a number"},
        {"purchasePrice", "12abc", "Purchase price is not a number"},
        {"quantity", "ten", "Quantity is not a number"},
        {"quantity", json::array(), "Quantity must be a number"},
        {"mrp", "1e5", "MRP is not a number"},
        {"name", 5, "\"name\" must be a text"},
        {"name", "  ", "Product name is required"},
        {"expiryDate", "31/03/2025", "Expiry date"},
        {"available", "yes", "\"available\" must be true or false"},
        {"subProducts", "none", "\"subProducts\" must be a list"},
        {"subProducts", json::array({{{"name", "x"}, {"quantity", "2"}}}),
         "quantity\" must be a number"},
        {"GSTRate", json::object(), "\"GSTRate\" must be a text or a number"},
        {"expiryDate", "9999-12-31Tjunk", "Expiry date"},
        {"subProducts", json::array({{{"name", "x"}, {"quantity", -5}}}),
         "A sub-product's quantity cannot be negative"},
        {"subProducts", json::array({{{"name", "x"}, {"quantity", 1e308}}}),
         "A sub-product's quantity is too large"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.key + std::string(" = ") + b.value.dump());
        // Each row starts from a new copy of the valid form, so the replaced key is the only
        // possible reason for the refusal.
        json body = plain;
        body[b.key] = b.value;
        try {
            (void)parseProductForm(body);
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << "accepted";
        } catch (const BadRequest &e) {
            // Only a part of the message has to match, so the wording around it may change without
            // breaking the row.
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

// The fields come from the form parser, so this follows values from the app's texts through the
// record to the JSON sent back.
TEST(UnitProductForm, ProductJsonHasTheKeysAndKindsTheAppDecodes)
{
    Product p;
    p.id = "0123456789abcdef01234567";
    p.shopId = "76543210fedcba9876543210";
    p.fields = parseProductForm(json{{"name", "Tea"},
                                     {"sellingPrice", "118"},
                                     {"quantity", "3"},
                                     {"mrp", "120"},
                                     {"GSTRate", "18"},
                                     {"saleIGST", "18.00"},
                                     {"expiryDate", "2025-03-31"}});
    p.imageUrl = "/api/v1/images/abcdefabcdefabcdefabcdef";
    p.createdAt = 1709647629123;
    p.updatedAt = p.createdAt;
    p.version = 2;
    auto j = productJson(p, "http://127.0.0.1:8787");
    // Prices and quantity arrived as texts but must leave as JSON numbers, while the GST values
    // below leave as the texts they came as.
    EXPECT_TRUE(j["quantity"].is_number());
    EXPECT_TRUE(j["sellingPrice"].is_number());
    EXPECT_TRUE(j["mrp"].is_number());
    EXPECT_TRUE(j["__v"].is_number_integer());
    EXPECT_EQ(j["createdAt"], "2024-03-05T14:07:09.123Z");
    EXPECT_EQ(j["GSTRate"], "18");
    EXPECT_EQ(j["saleIGST"], "18.00");
    EXPECT_FALSE(j.contains("saleCGST")) << "absent GST texts stay absent";
    // Only the first ten characters are compared, which leaves open whether a time follows the
    // date.
    EXPECT_EQ(j["expiryDate"].get<std::string>().substr(0, 10), "2025-03-31");
    // The record holds a path without a host; the base address given to productJson is put in
    // front of it.
    EXPECT_EQ(j["image"], "http://127.0.0.1:8787/api/v1/images/abcdefabcdefabcdefabcdef");
    EXPECT_TRUE(j["subProducts"].is_array());
    EXPECT_EQ(j["user"], p.shopId);
}

// The three sources overlap on purpose: threads is set in all of them (3, 5, 4), port in the file
// and the environment, listen in the file alone. Each result therefore shows which source won.
TEST(UnitSettings, OptionsOverEnvironmentOverConfigFile)
{
    const auto file = std::filesystem::temp_directory_path() / "tavlopos-settings-test.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before parseSettings opens it. The text also covers blanks around names and values, a
    // commented line and a name with an empty value.
    std::ofstream(file) << "  port = 1111 \nthreads=3\n# listen = 10.0.0.1\nlisten = 127.0.0.2\n"
                           "max-failures =\n";
    ::setenv("TAVLOPOS_PORT", "2222", 1);
    ::setenv("TAVLOPOS_THREADS", "5", 1);
    std::vector<std::string> rest;
    // The variables are set before this call and cleared right after it, because the environment
    // belongs to the whole process and would reach later tests.
    const Settings s = parseSettings({"--threads", "4", "--config", file.string(), "--x"}, rest);
    ::unsetenv("TAVLOPOS_PORT");
    ::unsetenv("TAVLOPOS_THREADS");
    std::filesystem::remove(file);
    EXPECT_EQ(s.port, 2222) << "the environment over the file";
    EXPECT_EQ(s.threads, 4) << "an option over both";
    EXPECT_EQ(s.listen, "127.0.0.2") << "the file over the default";
    // Compared with a default-constructed Settings rather than a number, so the default can change
    // without touching this test.
    EXPECT_EQ(s.maxFailures, Settings{}.maxFailures) << "an empty value keeps the default";
    EXPECT_EQ(rest, std::vector<std::string>{"--x"}) << "--config is taken, not passed on";
}

TEST(UnitSettings, PostgresConnectionsFollowTheWorkersUnlessGiven)
{
    Settings s;
    s.threads = 32;
    // 32 workers and 2 more make 34; no connection count has been given yet.
    EXPECT_EQ(s.postgresConnections(), 34) << "by default one per worker, and two more";
    s.databaseConnections = 4;
    EXPECT_EQ(s.postgresConnections(), 4) << "a given number wins";
    // An empty text from problem() means the settings can be used; otherwise it names the option
    // at fault, as the last check expects.
    EXPECT_TRUE(s.problem().empty());
    s.databaseConnections = -1;
    EXPECT_NE(s.problem().find("--database-connections"), std::string::npos);
}

TEST(UnitText, Utf8IsCheckedAndCountedInCharacters)
{
    // The invalid texts are spelled as byte escapes because a source file in UTF-8 cannot hold
    // them. The last one is given its length, since a string built from the bare literal would end
    // at the NUL.
    const std::pair<std::string, bool> texts[] = {
        {"चाय पत्ती 250g", true},
        {"ÇAY", true},
        {"\xF0\x9F\x8D\xB5", true},      // an emoji, four bytes
        {"\xFF\xFE", false},             // never in UTF-8
        {"ab\xC3", false},               // cut short
        {"\xC0\xAF", false},             // overlong '/'
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {std::string("a\0b", 3), false}, // NUL
    };
    for (const auto &[text, clean] : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isCleanText(text), clean);
    }
    // Code points are counted, not bytes or visible letters: one Devanagari letter is 1 though it
    // takes three bytes, and the same letter with a vowel sign is 2 though it is drawn as one.
    EXPECT_EQ(characterCount("च"), 1u);
    EXPECT_EQ(characterCount("चा"), 2u);
    EXPECT_EQ(characterCount("ÇA"), 2u);
    // The samples rule out simple shortcuts. Ā and its small letter are U+0100 and U+0101, but Ĺ
    // is the odd U+0139 with its small letter at U+013A, and Ÿ maps back to U+00FF in another
    // block. Devanagari has no case and stays as it is.
    EXPECT_EQ(foldedCase("ÇAY Ÿ Ā Ĺ ΣΑ ЧАЙ Tea चाय"), "çay ÿ ā ĺ σα чай tea चाय");
}

TEST(UnitJsonWriter, WritesTextThatReadsBackAsWritten)
{
    struct Case
    {
        std::string text;
        const char *written; // the JSON string, quotes included
    };
    const Case cases[] = {
        {"Tea 250g", R"("Tea 250g")"},
        {"चाय पत्ती", "\"चाय पत्ती\""},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"a\nb\tc\r\b\f", R"("a\nb\tc\r\b\f")"},
        {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
        {"\xFF"
         "ok",
         "\"\xEF\xBF\xBDok\""},                                       // not UTF-8
        {"cut \xE0\xA4", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},         // a character cut short
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // an overlong "/"
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // > U+10FFFF
        {"\xF0\x9F\x8D\xB5", "\"\xF0\x9F\x8D\xB5\""}, // four bytes: a teacup
    };
    for (const Case &c : cases) {
        std::string out;
        appendJsonText(out, c.text);
        EXPECT_EQ(out, c.written) << c.text;
        // With exceptions switched off, bad JSON yields a discarded value instead of a throw, so
        // the next check can fail with the written text in its message.
        auto back = json::parse(out, nullptr, false);
        ASSERT_TRUE(back.is_string()) << out;
        // A repaired text cannot read back as it was, so it is left out here. The NUL text is let
        // in separately: isCleanText refuses it, yet its escape keeps it whole.
        if (isCleanText(c.text) || c.text.find('\0') != std::string::npos) {
            EXPECT_EQ(back.get<std::string>(), c.text);
        }
    }
}

// The calls are chained and never mention commas, so the expected text shows that the writer
// places them itself: between members and elements, but not after a key or an opening bracket.
TEST(UnitJsonWriter, PlacesCommasAndWritesNumbersAsRealsOrNull)
{
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    w.key("list").beginArray();
    w.beginObject().key("a").number(118).key("b").number(8.5).endObject();
    w.beginObject().endObject();
    // JSON has no NaN or infinity, so both are written as null and the list keeps its length. Here
    // -0.0 keeps its sign; the product form is what removes it.
    w.number(-0.0).number(1e20).number(std::nan("")).number(INFINITY);
    w.endArray();
    w.key("n").integer(-42).key("t").boolean(true).key("f").boolean(false).key("z").null();
    // The text is inserted unchanged, so the caller must pass valid JSON.
    w.key("raw").raw("[1,2]");
    w.endObject();
    EXPECT_EQ(out, R"({"list":[{"a":118.0,"b":8.5},{},-0.0,1e+20,null,null],)"
                   R"("n":-42,"t":true,"f":false,"z":null,"raw":[1,2]})");
    auto back = json::parse(out);
    // This depends on 118 being written as "118.0"; a bare 118 would read back as an integer.
    EXPECT_TRUE(back["list"][0]["a"].is_number_float()) << "a price stays a real number";
    EXPECT_TRUE(back["n"].is_number_integer());
}

TEST(UnitStatementCache, KeepsIdleStatementsAndDropsTheLeastRecentlyUsed)
{
    // Plain integers stand in for statement handles, and the callback notes each one the cache
    // gives up, in order.
    std::vector<int> dropped;
    const auto drop = [&dropped](int h) {
        dropped.push_back(h);
    };
    // Room for two idle statements. A statement that has been taken is out of the cache until it
    // is put back.
    StatementCache<int> cache(2);
    EXPECT_FALSE(cache.take("a")) << "nothing prepared yet";
    cache.put("a", 1, drop);
    cache.put("b", 2, drop);
    ASSERT_EQ(cache.take("a"), 1);
    EXPECT_FALSE(cache.take("a")) << "a statement in use is not handed out twice";
    cache.put("a", 1, drop); // now the most recently used
    // The cache holds b, then a as the more recent, so a third statement pushes out b with handle
    // 2.
    cache.put("c", 3, drop);
    EXPECT_EQ(dropped, std::vector<int>{2}) << "the least recently used goes";
    EXPECT_FALSE(cache.take("b"));

    // A nested run of the same text prepared its own; the second one back goes.
    ASSERT_EQ(cache.take("c"), 3);
    // With c taken, only a is left. Handle 4 goes in under c, and then 3 finds that text already
    // there, so 3 itself is dropped and a stays.
    cache.put("c", 4, drop);
    cache.put("c", 3, drop);
    EXPECT_EQ(dropped, (std::vector<int>{2, 3}));
    EXPECT_EQ(cache.take("c"), 4);

    // Only a is still inside, so handle 1 is dropped. Handle 4 was taken just before and belongs
    // to its taker, so clear must not drop it.
    cache.clear(drop);
    EXPECT_EQ(dropped, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(cache.size(), 0u);
}

// The replacement is checked as exact text, so key order and spacing outside the replaced values
// must come through unchanged.
TEST(UnitOrderRecord, ReportsPutThePartyAndTheShopInPlaceOfTheirIds)
{
    const std::string asha = R"({"_id":"p1","name":"Asha"})";
    // A null pointer means that the party is unknown, and the record then keeps the id. The text
    // pointed to lives in the test, so it outlasts the call.
    const auto party = [&](std::string_view id) -> const std::string * {
        return id == "p1" ? &asha : nullptr;
    };
    const std::string user = R"({"_id":"s1","taxFile":"quarterly"})";
    struct Case
    {
        const char *what;
        const char *record;
        const char *expected;
    };
    // Only keys at the top level count. The fourth row has the same keys inside an order line, and
    // a text with escaped quotes and a final escaped backslash, which a plain search for "user"
    // would get wrong. The last row needs the old object skipped as a whole, past its nested list
    // and braces.
    const Case cases[] = {
        {"party and user replaced", R"({"_id":"o1","party":"p1","total":20,"user":"s1"})",
         R"({"_id":"o1","party":{"_id":"p1","name":"Asha"},"total":20,"user":{"_id":"s1","taxFile":"quarterly"}})"},
        {"no party stays null", R"({"party":null,"user":"s1"})",
         R"({"party":null,"user":{"_id":"s1","taxFile":"quarterly"}})"},
        {"an unknown party stays its id", R"({"party":"p9","user":"s1"})",
         R"({"party":"p9","user":{"_id":"s1","taxFile":"quarterly"}})"},
        {"keys inside lines and texts are left alone",
         R"({"orderItems":[{"product":{"user":"s1","party":"p1"}}],"reciverName":"\"user\":\"x\", \\","party":"p1","user":"s1","__v":0})",
         R"({"orderItems":[{"product":{"user":"s1","party":"p1"}}],"reciverName":"\"user\":\"x\", \\","party":{"_id":"p1","name":"Asha"},"user":{"_id":"s1","taxFile":"quarterly"},"__v":0})"},
        {"spaces between the tokens", R"({ "party" : "p1" , "user" : "s1" })",
         R"({ "party" : {"_id":"p1","name":"Asha"} , "user" : {"_id":"s1","taxFile":"quarterly"} })"},
        {"a user that is an object already", R"({"user":{"_id":"old","n":[1,{"a":2}]},"x":1})",
         R"({"user":{"_id":"s1","taxFile":"quarterly"},"x":1})"},
    };
    for (const Case &c : cases) {
        const std::string out = reportRecord(c.record, party, user);
        EXPECT_EQ(out, c.expected) << c.what;
        // A separate check that the result is valid JSON, as the comparison above would also
        // accept a mistake copied into the expected text.
        EXPECT_TRUE(json::accept(out)) << c.what;
    }
}
