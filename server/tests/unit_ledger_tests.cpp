// The ledger's money rules on their own: entry amounts, the balance rule, the JSON amounts.
#include "domain/ledger.h"

#include <gtest/gtest.h>

using namespace tavlo;
using nlohmann::json;

TEST(UnitLedger, EntryAmountsArePaise)
{
    // The text goes through the JSON parser, so integers, decimals, exponents and wrong types
    // reach entryAmountPaise just as a parsed document would hold them.
    auto paise = [](const char *text) {
        return entryAmountPaise(json{{"amount", json::parse(text)}}, "amount");
    };
    EXPECT_EQ(paise("250"), 25000);
    EXPECT_EQ(paise("250.0"), 25000);
    EXPECT_EQ(paise("0.29"), 29) << "0.29 * 100 is 28.999...: rounded, not cut";
    EXPECT_EQ(paise("350.9"), 35090);
    EXPECT_EQ(paise("999999999.99"), 99999999999);
    EXPECT_EQ(paise("1000000000"), 100000000000);
    // Refused are zero, negative amounts, parts of a paisa (10.005 would be 1000.5 paise),
    // anything that is not a number, and 1000000000.01, one paisa above the largest amount
    // accepted above.
    for (const char *bad : {"0", "0.0", "-1", "10.005", "0.001", "1e-5", "1e300", "1000000000.01",
                            "\"12\"", "null", "true", "[1]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(paise(bad), BadRequest);
    }
    EXPECT_THROW((void)entryAmountPaise(json::object(), "total"), BadRequest);
}

TEST(UnitLedger, BalanceRule)
{
    // A customer: sales on credit + credit given - payments received.
    EXPECT_EQ(balancePaise(LedgerSide::Sales, {20000, 5000, 30000}), -5000);
    // Nothing paid yet, so the whole 20000 is still owed.
    EXPECT_EQ(balancePaise(LedgerSide::Sales, {20000, 0, 0}), 20000);
    // A supplier: purchases on credit - payments made + money back.
    EXPECT_EQ(balancePaise(LedgerSide::Purchases, {20000, 5000, 1000}), 16000);
    // A payment with no purchase gives 0 - 5000 + 0: the balance may go below zero and is not cut
    // off there.
    EXPECT_EQ(balancePaise(LedgerSide::Purchases, {0, 5000, 0}), -5000);
}

TEST(UnitLedger, AmountsInJson)
{
    // Whole rupees must print without a decimal part, "500" and not "500.0".
    EXPECT_EQ(rupees(50000).dump(), "500");
    EXPECT_EQ(rupees(35090).dump(), "350.9");
    EXPECT_EQ(rupees(-5090).dump(), "-50.9");
    EXPECT_EQ(rupees(1).dump(), "0.01");

    LedgerEntry e;
    e.id = "e1";
    e.partyId = "p1";
    e.mode = EntryMode::Settle;
    e.amountPaise = 25050;
    // Comparing the dumped text fixes the order of the keys as well as their values. The entry
    // sets no times, so both print as the epoch.
    EXPECT_EQ(entryJson(e).dump(),
              R"({"_id":"e1","orderItems":[],"modeOfPayment":[{"mode":"Settle","amount":250.5}],)"
              R"("total":250.5,"party":"p1","createdAt":"1970-01-01T00:00:00.000Z",)"
              R"("updatedAt":"1970-01-01T00:00:00.000Z","__v":0})");
}
