// The shops' clock (dates read and written in their zone) and the expense form.
#include "core/localtime.h"
#include "core/settings.h"
#include "domain/expense.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavlo;
using nlohmann::json;

namespace {

// 2024-03-05T08:37:09.123456Z, in microseconds.
constexpr std::int64_t kMarchFifthUtc = 1709627829123456;

} // namespace

// All accepted rows are one moment or a known distance before it, so each expected value shows
// which part of the text was left out.
TEST(UnitLocalTime, ReadsDatesInTheShopsZoneUnlessTheyCarryOne)
{
    const LocalTime india("Asia/Kolkata");
    struct Case
    {
        const char *text;
        std::optional<std::int64_t> micros;
    };
    // 14:07:09 in India less 5:30 is 08:37:09 UTC. A short fraction is filled with zeros on the
    // right, so ".123" is 123000 microseconds, 456 less than the full one. A date alone means
    // midnight in India, 50829 seconds and the fraction earlier; the LL there keeps that product
    // from overflowing an int. Unlike the decimal parser, this one refuses a leading blank.
    const Case cases[] = {
        // Without a zone: India's time (UTC+5:30), as the app sends it.
        {"2024-03-05T14:07:09.123456", kMarchFifthUtc},
        {"2024-03-05 14:07:09.123456", kMarchFifthUtc},
        {"2024-03-05T14:07:09.1234569", kMarchFifthUtc}, // digits beyond microseconds are cut
        {"2024-03-05T14:07:09.123", kMarchFifthUtc - 456},
        {"2024-03-05T14:07:09", kMarchFifthUtc - 123456},
        {"2024-03-05T14:07", kMarchFifthUtc - 9123456},
        {"2024-03-05", kMarchFifthUtc - (14 * 3600 + 7 * 60 + 9) * 1000000LL - 123456},
        // With one: that moment, wherever it was written.
        {"2024-03-05T08:37:09.123456Z", kMarchFifthUtc},
        {"2024-03-05T14:07:09.123456+05:30", kMarchFifthUtc},
        {"2024-03-05T14:07:09.123456+0530", kMarchFifthUtc},
        {"2024-03-05T03:37:09.123456-05", kMarchFifthUtc},
        // Not dates.
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-03-05T24:00", std::nullopt},
        {"2024-03-05T14", std::nullopt},
        {"2024-03-05T14:07:09.", std::nullopt},
        {"2024-03-05T14:07:09Z!", std::nullopt},
        {"2024-03-05T14:07:09+5", std::nullopt},
        {"2024-3-5", std::nullopt},
        {" 2024-03-05", std::nullopt},
    };
    // Comparing the optionals covers both sides at once: an empty one equals only another empty
    // one.
    for (const Case &c : cases)
        EXPECT_EQ(india.parse(c.text), c.micros) << c.text;
}

TEST(UnitLocalTime, WritesTheShopsTimeWithoutZoneAndReadsItBack)
{
    const LocalTime india("Asia/Kolkata");
    EXPECT_EQ(india.format(kMarchFifthUtc), "2024-03-05T14:07:09.123456");
    // Three fraction digits are written when the moment falls on a whole millisecond, six when it
    // does not.
    EXPECT_EQ(india.format(kMarchFifthUtc - 456), "2024-03-05T14:07:09.123");
    EXPECT_EQ(india.format(0), "1970-01-01T05:30:00.000");
    // Both fraction lengths and the epoch must survive the round trip without losing a
    // microsecond.
    for (std::int64_t t : {kMarchFifthUtc, kMarchFifthUtc - 456, std::int64_t{0}})
        EXPECT_EQ(india.parse(india.format(t)), t);

    // Late evening in India is the next day in UTC+5:30 and the same day in UTC.
    EXPECT_EQ(india.format(*india.parse("2024-03-31T23:30:00Z")), "2024-04-01T05:00:00.000");
    // Midnight in India on 1 April is 18:30 UTC on 31 March. dayStart takes a date alone, so the
    // next check refuses one with a time, even midnight.
    EXPECT_EQ(india.dayStart("2024-04-01"), india.parse("2024-03-31T18:30:00Z"));
    EXPECT_FALSE(india.dayStart("2024-04-01T00:00"));
}

TEST(UnitLocalTime, ClockChangesAndUnknownZones)
{
    const LocalTime newYork("America/New_York");
    // 02:30 on 10 March 2024 never happened there: it counts as the change itself (07:00 UTC).
    EXPECT_EQ(newYork.parse("2024-03-10T02:30"), newYork.parse("2024-03-10T07:00Z"));
    // 01:30 on 3 November 2024 happened twice: the first one (EDT, 05:30 UTC).
    EXPECT_EQ(newYork.parse("2024-11-03T01:30"), newYork.parse("2024-11-03T05:30Z"));

    // An unknown zone throws from the constructor, while Settings reports it as a text from
    // problem() that names the zone.
    EXPECT_THROW(LocalTime("Mars/Olympus_Mons"), std::invalid_argument);
    Settings s;
    EXPECT_EQ(s.timeZone, "Asia/Kolkata");
    EXPECT_EQ(s.problem(), "");
    s.timeZone = "Mars/Olympus_Mons";
    EXPECT_NE(s.problem().find("Mars/Olympus_Mons"), std::string::npos);
}

// Three bodies: the full one, the smallest accepted one, and one with the word null sent as text.
TEST(UnitExpenseForm, TakesTheAppsBody)
{
    const LocalTime india("Asia/Kolkata");
    const ExpenseForm form = parseExpenseForm(
        json::parse(R"({"header": "Shop rent", "description": null, "modeOfPayment": "Cash",
                        "amount": "040.50", "id": null, "date": "2024-03-05T14:07:09.123456"})"),
        india);
    EXPECT_EQ(form.fields.header, "Shop rent");
    // 40.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(form.fields.amount, 40.5) << "the typed text is stored as a number";
    EXPECT_FALSE(form.fields.description);
    EXPECT_EQ(form.fields.modeOfPayment, "Cash");
    EXPECT_EQ(form.spentAtUs, kMarchFifthUtc);

    // The amount is the only key an expense needs, and it may be a JSON number as well as a text.
    const ExpenseForm bare = parseExpenseForm(json::parse(R"({"amount": 250})"), india);
    EXPECT_EQ(bare.fields.amount, 250.0);
    EXPECT_FALSE(bare.fields.header);
    EXPECT_FALSE(bare.spentAtUs) << "no date: the service dates it";

    const ExpenseForm nullTexts = parseExpenseForm(
        json::parse(R"({"amount": "1", "description": "null", "modeOfPayment": "null"})"), india);
    // This differs from the product form, which keeps a seller name of "null" as sent.
    EXPECT_FALSE(nullTexts.fields.description) << "the text null stands for no value";
    EXPECT_FALSE(nullTexts.fields.modeOfPayment);
}

TEST(UnitExpenseForm, RefusesWhatIsNoExpense)
{
    const LocalTime india("Asia/Kolkata");
    struct Case
    {
        const char *body;
        const char *message;
    };
    // These messages are compared whole, including the quoted input. A missing, null or blank
    // amount gives the same message, while "-5" and the 14-digit amount parse as numbers first and
    // are then refused for their range.
    const Case cases[] = {
        {R"({"header": "Tea"})", "Amount is required"},
        {R"({"amount": null})", "Amount is required"},
        {R"({"amount": "  "})", "Amount is required"},
        {R"({"amount": "12a"})", "Amount is not a number: \"12a\""},
        {R"({"amount": "1,200"})", "Amount is not a number: \"1,200\""},
        {R"({"amount": true})", "Amount must be a number"},
        {R"({"amount": "-5"})", "Amount cannot be negative"},
        {R"({"amount": "10000000000000"})", "Amount is too large"},
        {R"({"amount": "5", "header": 7})", "Header must be a text"},
        {R"({"amount": "5", "modeOfPayment": ["Cash"]})", "Mode of payment must be a text"},
        {R"({"amount": "5", "date": "last Tuesday"})", "Date must be an ISO-8601 date-time"},
        {R"({"amount": "5", "date": 1709627829})", "Date must be an ISO-8601 date-time text"},
        {R"([1])", "The body must be a JSON object"},
    };
    // The body is added to each failure message, since no trace is set to tell the rows apart.
    for (const Case &c : cases) {
        try {
            (void)parseExpenseForm(json::parse(c.body), india);
            ADD_FAILURE() << "accepted " << c.body;
        } catch (const BadRequest &e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.body;
        }
    }
    // The text is valid apart from its length, so the length alone must cause the refusal.
    const std::string longText(1001, 'x');
    EXPECT_THROW(parseExpenseForm(json{{"amount", "1"}, {"description", longText}}, india),
                 BadRequest);
}

// One record is written twice, first with a whole amount and no texts, then with a fraction and a
// description.
TEST(UnitExpenseForm, JsonAsTheAppReadsIt)
{
    const LocalTime india("Asia/Kolkata");
    Expense e;
    e.id = "65e6c0a1b2c3d4e5f6a7b8c9";
    e.shopId = "shop1";
    e.fields.amount = 2500;
    e.spentAtUs = kMarchFifthUtc;
    // These are milliseconds, whereas spentAtUs is in microseconds; both name the same moment,
    // here without the last three digits.
    e.createdAt = e.updatedAt = 1709627829123;
    auto j = expenseJson(e, india);
    EXPECT_TRUE(j["amount"].is_number_integer()) << "a whole amount reads back as typed";
    EXPECT_EQ(j["amount"], 2500);
    // The expense's date is written in the shop's zone with no zone mark, but createdAt in UTC
    // with a Z, so one moment appears as 14:07 and as 08:37.
    EXPECT_EQ(j["date"], "2024-03-05T14:07:09.123456");
    EXPECT_EQ(j["createdAt"], "2024-03-05T08:37:09.123Z");
    EXPECT_FALSE(j.contains("header") || j.contains("description") || j.contains("modeOfPayment"))
        << "absent texts stay absent";
    e.fields.amount = 12.5;
    e.fields.description = "Tea for staff";
    j = expenseJson(e, india);
    // Only a fraction makes the amount a real number in the JSON; 2500 above came out as an
    // integer from the same field.
    EXPECT_TRUE(j["amount"].is_number_float());
    EXPECT_EQ(j["amount"], 12.5);
    EXPECT_EQ(j["description"], "Tea for staff");
}
