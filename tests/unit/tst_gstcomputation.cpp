/*
 * Table-driven checks of two pieces of calculation: GstComputation::apply, which takes a product
 * form and a mode and writes the price and its tax parts back into the form, and
 * TypedNumber::read, which turns typed text into a value or a named problem. A test takes its rows
 * from the function of the same name ending in _data, so the column names and types there must
 * match its QFETCH lines. Money is compared as text, which makes the number of decimals part of
 * the expected result.
 */
#include "core/typednumber.h"
#include "models/gstcomputation.h"

#include <QTest>

using GstComputation::Mode;
using tavlo::TypedNumber;

// QTest passes column values around as QVariant, so the enums used as column types are made known
// to the meta-type system here, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(TypedNumber::Problem)

/** The editor's GST price computation and the reading of typed numbers. */
class TestGstComputation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compute_data();
    void compute();
    void skipped_data();
    void skipped();
    void typedNumber_data();
    void typedNumber();
};

namespace {

// Turns an unset field into a visible marker, so a figure that was not computed fails the
// comparison with a readable message and is not confused with a field holding an empty string.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("<unset>"));
}

} // namespace

void TestGstComputation::compute_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("price"); // the selling price (Included) or the base price (Excluded)
    // Empty leaves the purchase price unset in the form.
    QTest::addColumn<QString>("purchase");
    // Expected: sellingPrice, base, IGST, CGST, SGST; base purchase, purchase IGST, CGST, SGST.
    QTest::addColumn<QStringList>("sale");
    // An empty list means that this side must stay uncomputed. A list that is not empty must be
    // complete, because compute() reads sale up to index 4 and bought up to index 3.
    QTest::addColumn<QStringList>("bought");

    // 118 / 1.18 = 100.00, which leaves 18.00 tax in halves of 9.00; 59 / 1.18 = 50.00 leaves
    // 9.00. The selling price is expected as "118", the text as typed, while derived figures have
    // two decimals.
    QTest::newRow("18 % included, 118 and 59")
        << Mode::Included << "18"
        << "118"
        << "59" << QStringList{"118", "100.00", "18.00", "9.00", "9.00"}
        << QStringList{"50.00", "9.00", "4.50", "4.50"};
    // The halves add up to the whole: 7.63 + 7.62 = 15.25.
    QTest::newRow("100 at 18 %: SGST is IGST - CGST")
        << Mode::Included << "18"
        << "100"
        << "" << QStringList{"100", "84.75", "15.25", "7.63", "7.62"} << QStringList{};
    // Zero is a valid rate and still produces results, unlike an empty rate, which skipped()
    // covers.
    QTest::newRow("rate 0: base is the price, no tax")
        << Mode::Included << "0"
        << "250.5"
        << "200" << QStringList{"250.5", "250.50", "0.00", "0.00", "0.00"}
        << QStringList{"200.00", "0.00", "0.00", "0.00"};
    // 99.5 / 1.05 = 94.7619, stored as 94.76; the tax is the remainder, 99.5 - 94.76 = 4.74. With
    // no selling price typed, the purchase side must be computed on its own.
    QTest::newRow("99.5 purchase at 5 %")
        << Mode::Included << "5"
        << ""
        << "99.5" << QStringList{} << QStringList{"94.76", "4.74", "2.37", "2.37"};
    QTest::newRow("excluded 100 at 18 %: selling price stored with two decimals")
        << Mode::Excluded << "18"
        << "100"
        << "" << QStringList{"118.00", "100.00", "18.00", "9.00", "9.00"} << QStringList{};
    // 10.125 is first rounded to 10.13; 12 % of that is 1.2156, so 1.22, and 10.13 + 1.22 = 11.35.
    // Working from the unrounded base would give 10.125 * 1.12 = 11.34, which no longer equals the
    // sum of the stored parts.
    QTest::newRow("excluded base is stored rounded; base + IGST is the price")
        << Mode::Excluded << "12"
        << "10.125"
        << "" << QStringList{"11.35", "10.13", "1.22", "0.61", "0.61"} << QStringList{};
    // The same 118 that contains its tax in the first row is a base here: 18 % of it is 21.24,
    // added on top to make 139.24.
    QTest::newRow("excluded 118 at 18 % (a carried-over figure)")
        << Mode::Excluded << "18"
        << "118"
        << "" << QStringList{"139.24", "118.00", "21.24", "10.62", "10.62"} << QStringList{};
    QTest::newRow("fractional rate 2.5 %")
        << Mode::Included << "2.5"
        << "41"
        << "" << QStringList{"41", "40.00", "1.00", "0.50", "0.50"} << QStringList{};
}

void TestGstComputation::compute()
{
    QFETCH(Mode, mode);
    QFETCH(QString, rate);
    QFETCH(QString, price);
    QFETCH(QString, purchase);
    QFETCH(QStringList, sale);
    QFETCH(QStringList, bought);

    ProductFormInput form;
    form.condition = true;
    form.gstRate = rate;
    // The typed price goes into the field that the mode treats as input. An empty column leaves it
    // unset, not set to an empty string.
    if (!price.isEmpty())
        (mode == Mode::Included ? form.sellingPrice : form.baseSellingPriceGst) = price;
    if (!purchase.isEmpty())
        form.purchasePrice = purchase;

    // The form is changed in place, while the returned object carries the derived price for
    // display; both are checked below.
    const auto shown = GstComputation::apply(form, mode);

    if (!sale.isEmpty()) {
        QCOMPARE(text(form.sellingPrice), sale[0]);
        QCOMPARE(text(form.baseSellingPriceGst), sale[1]);
        QCOMPARE(text(form.saleigst), sale[2]);
        QCOMPARE(text(form.salecgst), sale[3]);
        QCOMPARE(text(form.salesgst), sale[4]);
        // The read-only field of the mode shows the derived price.
        if (mode == Mode::Included)
            QCOMPARE(text(shown.baseSellingPrice), sale[1]);
        else
            QCOMPARE(text(shown.sellingPrice), sale[0]);
        // QCOMPARE on doubles allows a tiny relative difference, so sums of decimal fractions such
        // as 10.13 + 1.22 can be compared with 11.35 despite binary rounding.
        QCOMPARE(sale[1].toDouble() + sale[2].toDouble(), sale[0].toDouble());
    } else {
        QVERIFY(!form.saleigst);
    }
    if (!bought.isEmpty()) {
        QCOMPARE(text(form.basePurchasePriceGst), bought[0]);
        QCOMPARE(text(form.purchaseigst), bought[1]);
        QCOMPARE(text(form.purchasecgst), bought[2]);
        QCOMPARE(text(form.purchasesgst), bought[3]);
    } else {
        QVERIFY(!form.purchaseigst);
    }
}

// A row spoils one input and keeps the others usable: condition true, rate 18 and price 118
// together would give a result.
void TestGstComputation::skipped_data()
{
    QTest::addColumn<bool>("condition");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("price");

    QTest::newRow("GST details not given") << false << "18"
                                           << "118";
    QTest::newRow("rate empty") << true << ""
                                << "118";
    QTest::newRow("rate not a number") << true << "18%"
                                       << "118";
    QTest::newRow("rate above 100") << true << "180"
                                    << "118";
    // A plain floating-point conversion would read this as 10, which lies within the allowed
    // range, so the row shows that the notation itself is refused.
    QTest::newRow("rate with an exponent") << true << "1e1"
                                           << "118";
    QTest::newRow("price not a number") << true << "18"
                                        << "abc";
    QTest::newRow("price absurd") << true << "18"
                                  << "1e400";
    QTest::newRow("price of 20 digits") << true << "18"
                                        << "12345678901234567890";
}

void TestGstComputation::skipped()
{
    QFETCH(bool, condition);
    QFETCH(QString, rate);
    QFETCH(QString, price);

    ProductFormInput form;
    form.condition = condition;
    form.gstRate = rate;
    form.sellingPrice = price;
    form.saleigst = QStringLiteral("1.00"); // an earlier result stays
    const auto shown = GstComputation::apply(form, Mode::Included);
    QCOMPARE(text(form.saleigst), QStringLiteral("1.00"));
    // Neither the stored base nor the displayed one may appear when the input is refused.
    QVERIFY(!form.baseSellingPriceGst);
    QVERIFY(!shown.baseSellingPrice);
}

// Rows with a problem carry 0.0 as a filler, since typedNumber() compares the value only after a
// successful reading.
void TestGstComputation::typedNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<TypedNumber::Problem>("problem");

    using P = TypedNumber::Problem;
    QTest::newRow("whole") << "12" << 12.0 << P::None;
    QTest::newRow("decimal with blanks") << " 2.5 " << 2.5 << P::None;
    QTest::newRow("leading point") << ".5" << 0.5 << P::None;
    QTest::newRow("trailing point") << "5." << 5.0 << P::None;
    // Thirteen characters, but only two digits that count towards the size limit.
    QTest::newRow("leading zeros do not count") << "0000000000012" << 12.0 << P::None;
    QTest::newRow("nine digits") << "999999999" << 999999999.0 << P::None;
    QTest::newRow("empty") << "  " << 0.0 << P::Empty;
    // A minus sign has its own problem, while the plus sign in the next row is simply not a
    // number.
    QTest::newRow("negative") << "-1" << 0.0 << P::Negative;
    QTest::newRow("plus sign") << "+1" << 0.0 << P::NotANumber;
    QTest::newRow("exponent") << "1e5" << 0.0 << P::NotANumber;
    // The exponent decides before the size does, so this is NotANumber and not TooLarge.
    QTest::newRow("1e400") << "1e400" << 0.0 << P::NotANumber;
    QTest::newRow("nan") << "nan" << 0.0 << P::NotANumber;
    QTest::newRow("inf") << "inf" << 0.0 << P::NotANumber;
    QTest::newRow("comma") << "1,000" << 0.0 << P::NotANumber;
    QTest::newRow("two points") << "1.2.3" << 0.0 << P::NotANumber;
    QTest::newRow("a point alone") << "." << 0.0 << P::NotANumber;
    QTest::newRow("hex") << "0x10" << 0.0 << P::NotANumber;
    QTest::newRow("20 digits") << "12345678901234567890" << 0.0 << P::TooLarge;
    // One more than the largest accepted whole number in the "nine digits" row, so the two rows
    // fix both sides of the limit.
    QTest::newRow("ten digits") << "1000000000" << 0.0 << P::TooLarge;
    QTest::newRow("five decimals") << "1.00001" << 0.0 << P::TooPrecise;
}

void TestGstComputation::typedNumber()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(TypedNumber::Problem, problem);

    const TypedNumber read = TypedNumber::read(typed);
    QCOMPARE(read.problem, problem);
    // ok() must agree with the problem code in both directions, because the value is dereferenced
    // below on the strength of ok() alone.
    QCOMPARE(read.ok(), problem == TypedNumber::Problem::None);
    if (read.ok())
        QCOMPARE(*read.value, value);
}

QTEST_GUILESS_MAIN(TestGstComputation)
#include "tst_gstcomputation.moc"
