/*
 * Pins down the conversions between values and text in the tavlo namespace: JSON and doubles to
 * text, text to numbers, dates both ways, and values to URL path segments. Nearly every case is a
 * table: the function ending in _data lists the rows, and Qt Test calls its partner once per row.
 * The cases share no state, so their order does not matter. Many rows with doubles turn on the
 * exact binary value, which can lie just above or below the decimal that is written.
 */
#include "core/datetime.h"
#include "core/textforms.h"
#include "core/urlencoding.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using tavlo::Json;

class TestTextForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textForm_data();
    void textForm();
    void textFormOfMissingKey();
    void shortForm_data();
    void shortForm();
    void fixed2_data();
    void fixed2();
    void roundToDecimalPlaces_data();
    void roundToDecimalPlaces();
    void numberFrom_data();
    void numberFrom();
    void numericTextsReadAsTheGeneralParserReadsThem();
    void dateTimeText_data();
    void dateTimeText();
    void parseIso_data();
    void parseIso();
    void pathSegment_data();
    void pathSegment();
};

void TestTextForms::textForm_data()
{
    // The input is JSON source, not a ready value, so that the parser decides whether a number is
    // an integer or a decimal.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << "null"
                          << "null";
    QTest::newRow("integer") << "120"
                             << "120";
    QTest::newRow("negative integer") << "-7"
                                      << "-7";
    // The decimal keeps its ".0" where the integer 120 above has none, so the two kinds stay apart
    // in the text.
    QTest::newRow("whole decimal") << "120.0"
                                   << "120.0";
    QTest::newRow("decimal") << "2.5"
                             << "2.5";
    QTest::newRow("long decimal") << "12.600000000000001"
                                  << "12.600000000000001";
    QTest::newRow("text") << "\"Main Road, Pune\""
                          << "Main Road, Pune";
    QTest::newRow("empty text") << "\"\""
                                << "";
    QTest::newRow("true") << "true"
                          << "true";
    QTest::newRow("false") << "false"
                           << "false";
    // Quotes are dropped inside a list as well, and each element follows the rules of its own
    // kind: 1 stays "1" and 2.0 stays "2.0".
    QTest::newRow("list") << "[\"a\", 1, 2.0]"
                          << "[a, 1, 2.0]";
    QTest::newRow("empty list") << "[]"
                                << "[]";
    // Needs a JSON type that keeps the order of insertion; sorted keys would put city first.
    QTest::newRow("object keeps key order")
        << R"({"street": "MG Road", "city": "Pune", "pin": 411001})"
        << "{street: MG Road, city: Pune, pin: 411001}";
    QTest::newRow("nested") << R"({"a": [1, {"b": null}]})"
                            << "{a: [1, {b: null}]}";
}

void TestTextForms::textForm()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(tavlo::textForm(Json::parse(json.toStdString())), expected);
}

void TestTextForms::textFormOfMissingKey()
{
    const Json object = Json::parse(R"({"GstIN": "27ABCDE1234F1Z5", "dlNum": null})");
    QCOMPARE(tavlo::textFormOf(object, "GstIN"), QStringLiteral("27ABCDE1234F1Z5"));
    QCOMPARE(tavlo::textFormOf(object, "dlNum"), QStringLiteral("null"));
    // A missing key gives the same text as a stored null, so callers cannot tell the two apart,
    // and isNullText() covers both.
    QCOMPARE(tavlo::textFormOf(object, "absent"), QStringLiteral("null"));
    QVERIFY(tavlo::isNullText(tavlo::textFormOf(object, "absent")));
}

void TestTextForms::shortForm_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1.0 << "1.0";
    QTest::newRow("hundred") << 100.0 << "100.0";
    QTest::newRow("half") << 2.5 << "2.5";
    // The shortest text that reads back as the same double is wanted. This sum lands on the double
    // nearest to 12.6, so "12.6" is enough.
    QTest::newRow("sum that is not exact") << (12.5 + 0.1) << "12.6";
    QTest::newRow("long") << 12.600000000000001 << "12.600000000000001";
    // This sum is not the double nearest to 0.3 but a neighbour, so it takes all 17 digits to name
    // it.
    QTest::newRow("point one plus point two") << (0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative") << -3.75 << "-3.75";
    QTest::newRow("small") << 0.000123 << "0.000123";
    // Small and large values change to exponent form: 0.000123 is still written out but 1e-7 is
    // not. On the large side, 1e21 gets an exponent with a plus sign and no ".0".
    QTest::newRow("tiny uses exponent") << 1e-7 << "1e-7";
    QTest::newRow("large whole") << 123456789012.0 << "123456789012.0";
    QTest::newRow("huge uses exponent") << 1e21 << "1e+21";
}

void TestTextForms::shortForm()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(tavlo::shortForm(value), expected);
}

void TestTextForms::fixed2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // 0.125 is exact in binary and so a true tie. It goes away from zero to 0.13, where rounding
    // half to even would give 0.12.
    QTest::newRow("exact tie goes up") << 0.125 << "0.13";
    QTest::newRow("exact tie 0.625") << 0.625 << "0.63";
    QTest::newRow("exact tie 0.375") << 0.375 << "0.38";
    // The double nearest to 2.675 is slightly less than 2.675, so 2.67 is right. Multiplying by
    // 100 first would lose this: the product rounds to exactly 267.5 and would end as 2.68.
    QTest::newRow("2.675 is below the tie") << 2.675 << "2.67";
    QTest::newRow("1.005 is below the tie") << 1.005 << "1.00";
    // Here the nearest double is slightly more than 2.345, so the value goes up.
    QTest::newRow("2.345 is above the tie") << 2.345 << "2.35";
    QTest::newRow("1.015 is below the tie") << 1.015 << "1.01";
    QTest::newRow("negative tie away from zero") << -0.125 << "-0.13";
    QTest::newRow("whole") << 100.0 << "100.00";
    QTest::newRow("zero") << 0.0 << "0.00";
    // Once the digits round to zero the sign goes too; "-0.00" must not appear.
    QTest::newRow("tiny negative is zero") << -0.001 << "0.00";
    QTest::newRow("carry into units") << 9.995 << "9.99"; // 9.995 lies below the tie
    // The carry runs through every digit and adds one in front.
    QTest::newRow("carry all nines") << 99.999 << "100.00";
    QTest::newRow("sum") << (0.1 + 0.2) << "0.30";
    QTest::newRow("gst share") << 59.0 / 2 << "29.50";
    QTest::newRow("large") << 1234567.891 << "1234567.89";
}

void TestTextForms::fixed2()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(tavlo::fixed2(value), expected);
}

void TestTextForms::roundToDecimalPlaces_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // Four decimal places are kept: 1.23456 is 12345.6 ten-thousandths, which rounds to 12346 and
    // gives 1.2346.
    QTest::newRow("plain") << 1.23456 << 1.2346;
    QTest::newRow("sum of steps") << (0.1 + 0.2) << 0.3;
    // Half of the last place goes away from zero, and the next row asks the same on the negative
    // side.
    QTest::newRow("half away from zero") << 0.00005 << 0.0001;
    QTest::newRow("negative half") << -0.00005 << -0.0001;
    QTest::newRow("whole") << 3.0 << 3.0;
    // Adding a step of 1 may leave a small binary error behind, which rounding has to clear.
    QTest::newRow("increment") << (2.9999 + 1) << 3.9999;
}

void TestTextForms::roundToDecimalPlaces()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, so this checks the rounding and not the
    // last bit.
    QCOMPARE(tavlo::roundToDecimalPlaces(value), expected);
}

void TestTextForms::numberFrom_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    // Read only when ok is true; the 0.0 in the failing rows is a filler.
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << "12" << true << 12.0;
    QTest::newRow("decimal") << "12.5" << true << 12.5;
    QTest::newRow("numeric text") << "\"12.5\"" << true << 12.5;
    // Blanks around the digits are ignored.
    QTest::newRow("padded text") << "\" 7 \"" << true << 7.0;
    // An empty text is a failure and not a zero, so a caller can tell a blank field from an
    // entered 0.
    QTest::newRow("empty text") << "\"\"" << false << 0.0;
    QTest::newRow("word") << "\"abc\"" << false << 0.0;
    // Null and booleans are not numbers: true does not become 1.
    QTest::newRow("null") << "null" << false << 0.0;
    QTest::newRow("bool") << "true" << false << 0.0;
    QTest::newRow("negative text") << "\"-0.76\"" << true << -0.76;
    QTest::newRow("two points") << "\"1.2.3\"" << false << 0.0;
    QTest::newRow("sign alone") << "\"-\"" << false << 0.0;
    QTest::newRow("exponent text") << "\"1e3\"" << true << 1000.0;
}

void TestTextForms::numberFrom()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    double value = 0;
    QCOMPARE(tavlo::numberFrom(Json::parse(json.toStdString()), value), ok);
    if (ok)
        QCOMPARE(value, expected);
}

void TestTextForms::numericTextsReadAsTheGeneralParserReadsThem()
{
    // Plain decimals take a shorter road than other numeric texts; both must
    // give the very same double, or fail alike.
    QStringList texts = {QStringLiteral("0.1"),
                         QStringLiteral("0.30000000000000004"),
                         QStringLiteral("-0"),
                         QStringLiteral("007.50"),
                         QStringLiteral("123456789012345678901234567890"),
                         QStringLiteral("9007199254740993"),
                         QStringLiteral(".5"),
                         QStringLiteral("5."),
                         QStringLiteral("-.5"),
                         QStringLiteral("+5"),
                         QStringLiteral("1..2"),
                         QStringLiteral("12a")};
    // The seed is fixed, so every run tries the same texts and a failure can be repeated.
    std::uint64_t seed = 42;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps at 2^64 by definition, which this generator relies on.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 24 bits, so the value fits an int and stays positive; whole runs from 0
        // to 99999.
        const int whole = int(seed >> 40) % 100000;
        const int digits = int((seed >> 20) % 7);
        // Cuts the number to its first 0 to 6 digits: 1234567 with 3 digits gives "123". With none
        // left, the point is dropped below as well, so whole numbers are tried too.
        QString fraction = QString::number((seed >> 8) % 10000000).left(digits);
        texts << QStringLiteral("%1%2%3%4")
                     .arg((seed & 1) ? QStringLiteral("-") : QString())
                     .arg(whole)
                     .arg(fraction.isEmpty() ? QString() : QStringLiteral("."))
                     .arg(fraction);
    }
    for (const QString &text : std::as_const(texts)) {
        bool expectedOk = false;
        const double expected = text.toDouble(&expectedOk);
        double value = 0;
        QCOMPARE(tavlo::parseNumber(text, value), expectedOk);
        // The bits are compared because QCOMPARE on doubles lets small differences pass and takes
        // -0.0 as equal to 0.0, which would hide a lost sign in "-0".
        if (expectedOk)
            QCOMPARE(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected));
    }
}

void TestTextForms::dateTimeText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("micros");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iso");
    // The time itself holds the 123 milliseconds; the micros column adds the three digits after
    // them.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
    QTest::newRow("milliseconds only") << local << 0 << "2024-03-05 14:07:09.123"
                                       << "2024-03-05T14:07:09.123";
    QTest::newRow("with microseconds") << local << 456 << "2024-03-05 14:07:09.123456"
                                       << "2024-03-05T14:07:09.123456";
    // 7 has to become "007". Without the padding the fraction would read .1237, a different time.
    QTest::newRow("micro digits padded") << local << 7 << "2024-03-05 14:07:09.123007"
                                         << "2024-03-05T14:07:09.123007";
    // Only a UTC time ends in Z; a local one carries no zone mark. The two text forms differ just
    // in the blank or T in the middle.
    QTest::newRow("utc") << QDateTime(QDate(2024, 3, 5), QTime(8, 37, 9, 0), Qt::UTC) << 0
                         << "2024-03-05 08:37:09.000Z"
                         << "2024-03-05T08:37:09.000Z";
}

void TestTextForms::dateTimeText()
{
    QFETCH(QDateTime, time);
    QFETCH(int, micros);
    QFETCH(QString, text);
    QFETCH(QString, iso);
    const tavlo::DateTime value(time, micros);
    QCOMPARE(value.toText(), text);
    QCOMPARE(value.toIso8601(), iso);
    // What we write reads back as the same instant.
    const auto back = tavlo::DateTime::parse(text);
    QVERIFY(back.has_value());
    QCOMPARE(back->toMicrosSinceEpoch(), value.toMicrosSinceEpoch());
    // Checked apart from the instant, because on a machine whose local zone is UTC a lost Z would
    // leave the instant unchanged.
    QCOMPARE(back->isUtc(), value.isUtc());
}

void TestTextForms::parseIso_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("utcText"); // the instant in UTC, when ok and zoned
    QTest::newRow("backend form") << "2024-03-05T08:37:09.123Z" << true
                                  << "2024-03-05 08:37:09.123Z";
    // The offset is taken off to reach UTC: 14:07:09 less 5:30 is 08:37:09.
    QTest::newRow("offset") << "2024-03-05T14:07:09+05:30" << true << "2024-03-05 08:37:09.000Z";
    QTest::newRow("compact offset")
        << "2024-03-05T14:07:09+0530" << true << "2024-03-05 08:37:09.000Z";
    // A negative offset is added instead, so midnight at -01:00 is one o'clock in UTC.
    QTest::newRow("negative offset")
        << "2024-03-05T00:00:00-01:00" << true << "2024-03-05 01:00:00.000Z";
    // Digits after the sixth are cut, not rounded: .123456789 gives .123456, where rounding would
    // give .123457.
    QTest::newRow("nanoseconds cut")
        << "2024-03-05T08:37:09.123456789Z" << true << "2024-03-05 08:37:09.123456Z";
    // A text without a zone is local time. Its instant depends on the machine, so utcText stays
    // empty and the test only checks that the result is not UTC.
    QTest::newRow("local with blank") << "2024-03-05 14:07:09.123456" << true << "";
    QTest::newRow("date only") << "2024-03-05" << true << "";
    QTest::newRow("not a date") << "yesterday" << false << "";
    // Month 13 and hour 25 are refused, not carried over into the next year or day.
    QTest::newRow("bad month") << "2024-13-05T00:00:00Z" << false << "";
    QTest::newRow("bad hour") << "2024-03-05T25:00:00Z" << false << "";
    QTest::newRow("empty") << "" << false << "";
    // textForm() writes this word for a null, so it can turn up where a date is expected.
    QTest::newRow("null text") << "null" << false << "";
}

void TestTextForms::parseIso()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, utcText);
    const auto parsed = tavlo::DateTime::parse(text);
    QCOMPARE(parsed.has_value(), ok);
    if (ok && !utcText.isEmpty())
        QCOMPARE(parsed->toUtc().toText(), utcText);
    if (ok && utcText.isEmpty())
        QVERIFY(!parsed->isUtc());
}

void TestTextForms::pathSegment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain id") << "65f1c2a9e4b0a1b2c3d4e5f6"
                              << "65f1c2a9e4b0a1b2c3d4e5f6";
    // A blank becomes %20 and not a plus sign, and colons are escaped, while hyphens and points
    // stay as they are.
    QTest::newRow("kot id with blank and colons") << "2024-03-05 14:07:09.123"
                                                  << "2024-03-05%2014%3A07%3A09.123";
    // With its slashes escaped the value remains one segment, so the two dots inside it can stay.
    QTest::newRow("walks up") << "1/../x"
                              << "1%2F..%2Fx";
    // Two dots alone would be a whole segment that means "one level up", so in this case the dots
    // themselves are escaped.
    QTest::newRow("dot dot alone") << ".."
                                   << "%2E%2E";
    // Left as they are, these characters would end the path and begin a query or a fragment.
    QTest::newRow("query and fragment") << "a?b#c"
                                        << "a%3Fb%23c";
    // The percent sign is escaped too, so a value that is already encoded would be encoded a
    // second time.
    QTest::newRow("percent") << "50%"
                             << "50%25";
    // Each UTF-8 byte is escaped by itself: three characters of three bytes each give nine
    // escapes.
    QTest::newRow("unicode") << "चाय"
                             << "%E0%A4%9A%E0%A4%BE%E0%A4%AF";
}

void TestTextForms::pathSegment()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(tavlo::encodePathSegment(value), expected);
}

QTEST_GUILESS_MAIN(TestTextForms)
#include "tst_textforms.moc"
