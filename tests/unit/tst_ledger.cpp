/*
 * Feeds JSON orders, plain numbers and typed text to the ledger, party and reminder functions and
 * compares the exact texts and flags that come back. A table-driven test is a pair: the _data()
 * method lists the cases, and the method of the same name runs once for each. The tests share no
 * state, so they can run in any order. Throughout, a negative balance is an advance and a positive
 * one is money due.
 */
#include "documents/paymentreminder.h"
#include "jsonfixtures.h"
#include "models/ledger.h"
#include "models/partyargs.h"

#include <QTest>
#include <QUrlQuery>

using namespace jsonfixtures;

/**
 * How the ledger and the party lists read entries and money: bubbles, order,
 * date labels, the balance line with its paise, typed amounts, the reminder.
 */
class TestLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bubble_data();
    void bubble();
    void newestFirst();
    void dateLabel();
    void balanceLine_data();
    void balanceLine();
    void rowBalance_data();
    void rowBalance();
    void amount_data();
    void amount();
    void reminder();
    void reminderNeedsTenDigits_data();
    void reminderNeedsTenDigits();
    void routeArguments();
};

namespace {

// Stops the whole run when a fixture does not decode, since the empty optional must not be
// dereferenced below.
Order entry(const QString &json)
{
    QString error;
    auto order = Order::fromMapForParty(parse(json), &error);
    if (!order)
        qFatal("fixture does not decode: %s", qPrintable(error));
    return *order;
}

} // namespace

void TestLedger::bubble_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("amount");
    // True places the bubble at the left, false at the right, as the row names tell.
    QTest::addColumn<bool>("received");
    // True for the rows with an empty orderItems list, false for the sale, which has an item.
    QTest::addColumn<bool>("pure");

    // Only the Credit payment is shown: 200, not the total of 354.00 nor the 300 in cash. The
    // total is a string here and a number in the next row; both forms must decode.
    QTest::newRow("sale on part credit: the credit part, at the right")
        << R"({"_id": "s1", "orderItems": [{"price": 118, "quantity": 3}], "total": "354.00",)"
           R"( "modeOfPayment": [{"mode": "Cash", "amount": 300}, {"mode": "Credit", "amount": 200}],)"
           R"( "createdAt": "2024-03-05T08:37:09.123Z"})"
        << QStringLiteral(" ₹ 200") << false << false;
    QTest::newRow("settle: the total, at the left")
        << R"({"_id": "e1", "orderItems": [], "total": 500,)"
           R"( "modeOfPayment": [{"mode": "Settle", "amount": 500}], "createdAt": "2024-03-06T09:00:00Z"})"
        << QStringLiteral(" ₹ 500") << true << true;
    // The bubble does not pad decimals: 350.9 stays 350.9, where balanceLine() shows 350.90.
    QTest::newRow("credit given with paise, as it arrived")
        << R"({"_id": "e2", "orderItems": [], "total": 350.9,)"
           R"( "modeOfPayment": [{"mode": "Credit", "amount": 350.9}], "createdAt": "2024-03-06T09:00:00Z"})"
        << QStringLiteral(" ₹ 350.9") << false << true;
    // Without modeOfPayment there is no credit part to show, so the amount comes from the total.
    QTest::newRow("no payments: not received")
        << R"({"_id": "e3", "orderItems": [], "total": "75", "createdAt": "2024-03-06T09:00:00Z"})"
        << QStringLiteral(" ₹ 75") << false << true;
}

void TestLedger::bubble()
{
    QFETCH(QString, json);
    QFETCH(QString, amount);
    QFETCH(bool, received);
    QFETCH(bool, pure);
    const Order order = entry(json);
    const ledger::Bubble bubble = ledger::bubbleFor(order);
    QCOMPARE(bubble.amountText, amount);
    QCOMPARE(bubble.received, received);
    QCOMPARE(ledger::isPureCreditEntry(order), pure);
}

void TestLedger::newestFirst()
{
    // The input is in neither order: merely reversing a, c, b would give b, c, a and fail.
    QList<Order> entries{
        entry(R"({"_id": "a", "orderItems": [], "createdAt": "2024-03-05T10:00:00Z"})"),
        entry(R"({"_id": "c", "orderItems": [], "createdAt": "2024-03-05T10:02:00Z"})"),
        entry(R"({"_id": "b", "orderItems": [], "createdAt": "2024-03-05T10:01:00Z"})")};
    QStringList ids;
    for (const Order &order : ledger::newestFirst(entries))
        ids.append(*order._id);
    QCOMPARE(ids, (QStringList{"c", "b", "a"}));
}

void TestLedger::dateLabel()
{
    // Day, month and hour have no leading zeros and the seconds are dropped: 15:05:09 becomes 3:05
    // PM.
    const tavlo::DateTime afternoon(QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)));
    QCOMPARE(ledger::dateLabel(afternoon), QStringLiteral("5.3.2024 | 3:05 PM"));
    // The hour after midnight is written as 12, not 0.
    const tavlo::DateTime morning(QDateTime(QDate(2024, 12, 25), QTime(0, 7)));
    QCOMPARE(ledger::dateLabel(morning), QStringLiteral("25.12.2024 | 12:07 AM"));
    // A UTC time from the server is shown in local time.
    const tavlo::DateTime utc = *tavlo::DateTime::parse(QStringLiteral("2024-03-05T09:35:00Z"));
    // Comparing with toLocal() instead of a fixed text keeps the check independent of the
    // machine's time zone.
    QCOMPARE(ledger::dateLabel(utc), ledger::dateLabel(utc.toLocal()));
}

void TestLedger::balanceLine_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("advance");

    QTest::newRow("zero") << 0.0 << "Balance Due" << QStringLiteral("₹ 0.00") << false;
    // The label carries the sign, so the amount of an advance has no minus; it has no rupee sign
    // either.
    QTest::newRow("an advance of 0.50") << -0.5 << "Balance Advance"
                                        << "0.50" << true;
    QTest::newRow("an advance of 12.90") << -12.9 << "Balance Advance"
                                         << "12.90" << true;
    QTest::newRow("due keeps its paise")
        << 350.9 << "Balance Due" << QStringLiteral("₹ 350.90") << false;
    // -0.004 shows as 0.00, so it must not be called an advance although it is below zero.
    QTest::newRow("below half a paisa is nothing")
        << -0.004 << "Balance Due" << QStringLiteral("₹ 0.00") << false;
    // 0.125 is exact in binary, so this is a true tie: rounding to the even digit would give 0.12.
    QTest::newRow("half a paisa rounds away from zero")
        << 0.125 << "Balance Due" << QStringLiteral("₹ 0.13") << false;
}

void TestLedger::balanceLine()
{
    QFETCH(double, balance);
    QFETCH(QString, label);
    QFETCH(QString, amount);
    QFETCH(bool, advance);
    const ledger::BalanceLine line = ledger::balanceLine(balance);
    QCOMPARE(line.label, label);
    QCOMPARE(line.amountText, amount);
    QCOMPARE(line.advance, advance);
}

void TestLedger::rowBalance_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("green");

    QTest::newRow("zero is red") << 0.0 << QStringLiteral(" ₹ 0.00") << false;
    QTest::newRow("owing is red") << 120.5 << QStringLiteral(" ₹ 120.50") << false;
    // Unlike balanceLine(), the row text keeps the minus, placed after the rupee sign. Zero does
    // not count as an advance.
    QTest::newRow("an advance is green") << -150.5 << QStringLiteral(" ₹ -150.50") << true;
}

void TestLedger::rowBalance()
{
    QFETCH(double, balance);
    QFETCH(QString, text);
    QFETCH(bool, green);
    QCOMPARE(ledger::rowBalanceText(balance), text);
    QCOMPARE(ledger::rowBalanceInAdvance(balance), green);
}

void TestLedger::amount_data()
{
    QTest::addColumn<QString>("text");
    // Zero can mark a refusal because an amount of 0 is itself refused.
    QTest::addColumn<double>("value"); // 0: refused
    QTest::addColumn<QString>("error");

    QTest::newRow("whole") << "250" << 250.0 << "";
    QTest::newRow("two decimals, blanks around") << " 99.50 " << 99.5 << "";
    QTest::newRow("a point and paise") << ".5" << 0.5 << "";
    QTest::newRow("negative") << "-500" << 0.0 << "Enter an amount such as 250 or 99.50";
    QTest::newRow("zero") << "0" << 0.0 << "Enter an amount above 0";
    QTest::newRow("zero paise") << "0.00" << 0.0 << "Enter an amount above 0";
    QTest::newRow("NaN") << "NaN" << 0.0 << "Enter an amount such as 250 or 99.50";
    QTest::newRow("Infinity") << "Infinity" << 0.0 << "Enter an amount such as 250 or 99.50";
    // A plain conversion to double would read this as 1000, so the form of the text has to be
    // checked as well.
    QTest::newRow("exponent") << "1e3" << 0.0 << "Enter an amount such as 250 or 99.50";
    QTest::newRow("thousands separator")
        << "1,200" << 0.0 << "Enter an amount such as 250 or 99.50";
    // Well-formed as a number, so it gets a message of its own instead of the general one.
    QTest::newRow("three decimals") << "10.005" << 0.0 << "Use at most two decimals";
    // Blanks are trimmed first, so a text of two blanks counts as empty.
    QTest::newRow("empty") << "  " << 0.0 << "Enter an amount";
    QTest::newRow("a lone point") << "." << 0.0 << "Enter an amount such as 250 or 99.50";
    // Two decimals are allowed, so the size is the only ground for refusing this one.
    QTest::newRow("too large") << "1000000000.01" << 0.0 << "The amount is too large";
}

void TestLedger::amount()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, error);
    QString why;
    const auto parsed = ledger::parseAmount(text, &why);
    QCOMPARE(parsed.has_value(), value > 0);
    if (parsed)
        QCOMPARE(*parsed, value);
    // After a successful parse the message is still empty, as the first rows expect.
    QCOMPARE(why, error);
}

void TestLedger::reminder()
{
    const QString text = tavlo::documents::paymentReminderText(QStringLiteral("Chai & Co"), 75.5);
    QCOMPARE(text,
             QStringLiteral("Dear customer, your credit balance with Chai & Co is rupees 75.50. "
                            "Please pay the amount as soon as possible. Thank you for your "
                            "business.\n\n*Powered by TavloPOS*"));
    QVERIFY(tavlo::documents::paymentReminderText(QStringLiteral("X"), -75.5).contains("75.50"));

    const auto link = tavlo::documents::paymentReminderLink(QUrl(QStringLiteral("https://wa.me/")),
                                                            QStringLiteral("9876543210"), text);
    QVERIFY(link);
    // The encoded form is compared, because it shows the escapes that really go into the link.
    const QString encoded = QString::fromLatin1(link->toEncoded());
    // The +91 prefix is added to the bare ten digits, and blanks become %20.
    QVERIFY2(
        encoded.startsWith(QStringLiteral("https://wa.me/+919876543210?text=Dear%20customer%2C")),
        qPrintable(encoded));
    // The ampersand of the business name cannot start another query parameter.
    QVERIFY(encoded.contains(QStringLiteral("Chai%20%26%20Co")));
    // Line breaks become %0A and asterisks %2A, so the layout of the message survives in the link.
    QVERIFY(encoded.contains(QStringLiteral("business.%0A%0A%2APowered%20by%20TavloPOS%2A")));
    // Decoding the parameter must give back the exact message, with nothing cut off at the
    // ampersand.
    QCOMPARE(QUrlQuery(*link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
}

void TestLedger::reminderNeedsTenDigits_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("ok");
    QTest::newRow("ten digits") << "9876543210" << true;
    // Surrounding blanks are trimmed before the digits are counted.
    QTest::newRow("blanks around") << " 9876543210 " << true;
    QTest::newRow("nine digits") << "987654321" << false;
    QTest::newRow("eleven digits") << "98765432100" << false;
    // Other characters give no link at all; they are not stripped or escaped.
    QTest::newRow("a query in the number") << "98765?x=1" << false;
    QTest::newRow("a path in the number") << "../../evil" << false;
    // The phone can hold the literal text "null", which counts as no number.
    QTest::newRow("absent") << "null" << false;
}

void TestLedger::reminderNeedsTenDigits()
{
    QFETCH(QString, phone);
    QFETCH(bool, ok);
    QCOMPARE(tavlo::documents::paymentReminderLink(QUrl(QStringLiteral("https://wa.me/")), phone,
                                                   QStringLiteral("hi"))
                 .has_value(),
             ok);
}

void TestLedger::routeArguments()
{
    Party party;
    party._id = QStringLiteral("pa1");
    party.name = QStringLiteral("Ravi");
    party.phoneNumber = QStringLiteral("null");
    const CreatePartyArguments edit = CreatePartyArguments::editParty(party, PartyKind::supplier);
    // The phone text "null" must not reach the form: it arrives as an empty string, and likewise
    // in ScreenArguments below.
    QCOMPARE(edit, (CreatePartyArguments{"pa1", "Ravi", "", "", "supplier"}));
    QVERIFY(!edit.isNew());
    QVERIFY(CreatePartyArguments::newParty(PartyKind::customer).isNew());
    QCOMPARE(CreatePartyArguments::newParty(PartyKind::customer).type, QStringLiteral("customer"));
    // The 1 is the index that kind() turns back into supplier.
    QCOMPARE(ScreenArguments::forParty(party, 1), (ScreenArguments{"pa1", "Ravi", "", 1}));
    QCOMPARE(ScreenArguments::forParty(party, 1).kind(), PartyKind::supplier);
}

// The tests handle only text, numbers and dates, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLedger)
#include "tst_ledger.moc"
