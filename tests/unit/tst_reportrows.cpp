/*
 * Checks how orders, expenses and products become the rows of a report table, and that the fast
 * decoder agrees with the record decoders. The first tests build records from fixtures, pass them
 * through reportlines or ReportRows and compare the grid for the screen or a file. The later ones
 * hand raw JSON to reportdecoder, whole or in pieces, and hold its rows against a reference
 * reading of the same JSON. Grids are mostly compared as joined text, which tests layout, number
 * format and row order together. Times depend on the zone that initTestCase sets.
 */
#include "models/reportline.h"
#include "models/routeargs.h"
#include "reportfixtures.h"
#include "scopedvalue.h"
#include "state/reportdecoder.h"
#include "state/reportrows.h"

#include <QScopeGuard>
#include <QTest>

#include <ctime>

// Test columns carry their values through Qt's meta-type system, so an enum used as a column type
// has to be known there.
Q_DECLARE_METATYPE(ReportType)

using namespace reportfixtures;

namespace {

/** The grid as text: rows of cells joined by "|", rows by newlines. */
QString textOf(const ReportGrid &grid)
{
    QStringList rows;
    // An empty cell still adds its separator, so a blank row of seven columns reads "||||||" and a
    // value in the wrong column shows up in the comparison.
    for (int r = 0; r < grid.rowCount(); ++r)
        rows.append(grid.row(r).join(QLatin1Char('|')));
    return rows.join(QLatin1Char('\n'));
}

/** One column of the grid, by title. */
QStringList columnOf(const ReportGrid &grid, const QString &title)
{
    // The title must be one of the grid's, as indexOf gives -1 for an unknown one. Looking the
    // column up by title spares callers the position, which differs between the layouts.
    const auto column = grid.titles.indexOf(title);
    QStringList cells;
    for (int r = 0; r < grid.rowCount(); ++r)
        cells.append(grid.cell(r, static_cast<int>(column)));
    return cells;
}

} // namespace

/** Report rows: lines of orders, totals, filters and the layouts of every kind. */
class TestReportRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void money_data();
    void money();
    void blankRowsByTime_data();
    void blankRowsByTime();
    void timesAcrossAClockChange();
    void sellingFields_data();
    void sellingFields();
    void buyingFields_data();
    void buyingFields();
    void totals_data();
    void totals();
    void filters_data();
    void filters();
    void quarterlyLayout();
    void expenses();
    void stock();
    void fileLayouts_data();
    void fileLayouts();
    void fastReaderMatchesTheRecords_data();
    void fastReaderMatchesTheRecords();
    void linesAsTheAppSendsThemAreReadFast_data();
    void linesAsTheAppSendsThemAreReadFast();
    void readerTakesAnyBuffer();
    void readerTakesTheAnswerInAnyPieces_data();
    void readerTakesTheAnswerInAnyPieces();
};

void TestReportRows::initTestCase()
{
    // Dates and times show in the device's zone: India, UTC+5:30.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read TZ again. timesAcrossAClockChange swaps the zone for a while and
    // has to put this one back.
    tzset();
}

void TestReportRows::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // 0.1 + 0.2 is slightly more than 0.3 in binary and must still read 0.30. 0.125 is exact in
    // binary, so it is a true half and goes up to 0.13, while 2.675 is stored a little below its
    // decimal form and goes down to 2.67. Halves move away from zero, hence -0.13. A value that
    // rounds to zero loses its sign: -0.001 gives 0.00, not -0.00.
    QTest::newRow("a sum of tenths") << 0.1 + 0.2 << "0.30";
    QTest::newRow("an exact half goes up") << 0.125 << "0.13";
    QTest::newRow("below the half") << 2.675 << "2.67";
    QTest::newRow("negative half") << -0.125 << "-0.13";
    QTest::newRow("whole") << 1050.0 << "1050.00";
    QTest::newRow("tiny negative") << -0.001 << "0.00";
    QTest::newRow("large") << 123456789.125 << "123456789.13";
}

void TestReportRows::money()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(reportlines::money(value), text);
    // Two routines format amounts and must agree on these edge cases, or the same sum could read
    // differently in two places.
    QCOMPARE(reportlines::money(value), tavlo::fixed2(value));
}

void TestReportRows::blankRowsByTime_data()
{
    QTest::addColumn<QString>("orders");
    QTest::addColumn<QStringList>("times");

    // 04:45Z is 10:15 AM in India.
    const Json two = Json::array({line(1, 10), line(2, 5, "Soap")});
    // The orders are 40 seconds apart but share the minute 10:15, so they form one group: a blank
    // row, then the three lines of both.
    QTest::newRow("two orders in one minute: one blank row")
        << QString::fromStdString(
               Json::array({order(two, "2024-03-05T04:45:00.000Z"),
                            order(Json::array({line(1, 3)}), "2024-03-05T04:45:40.000Z")})
                   .dump())
        << QStringList{"", "10:15 AM", "10:15 AM", "10:15 AM"};
    // The next minute starts a new group with a blank row of its own. What counts is the minute
    // shown, not where one order ends and the next begins.
    QTest::newRow("another minute: a blank row between")
        << QString::fromStdString(
               Json::array({order(two, "2024-03-05T04:45:00.000Z"),
                            order(Json::array({line(1, 3)}), "2024-03-05T04:46:00.000Z")})
                   .dump())
        << QStringList{"", "10:15 AM", "10:15 AM", "", "10:16 AM"};
    // Without lines there is no group either, so not even the blank row is made.
    QTest::newRow("an order without lines adds nothing")
        << QString::fromStdString(
               Json::array({order(Json::array(), "2024-03-05T04:45:00.000Z")}).dump())
        << QStringList{};
}

void TestReportRows::blankRowsByTime()
{
    QFETCH(QString, orders);
    QFETCH(QStringList, times);
    const auto prepared = reportlines::prepare(
        reportfixtures::orders(Json::parse(orders.toStdString())), ReportSide::selling);
    QStringList shown;
    for (const ReportLine &l : prepared.lines)
        shown.append(l.time);
    QCOMPARE(shown, times);
    for (const ReportLine &l : prepared.lines) {
        // A row without a time must be a true separator, with no total that could pass for a
        // line's.
        if (l.time.isEmpty()) {
            QVERIFY(l.isBlank());
            QCOMPARE(l.lineTotal, QString());
        }
    }
}

void TestReportRows::timesAcrossAClockChange()
{
    // London moves its clocks an hour on at 01:00 UTC on 31 March 2024 and
    // back at 01:00 UTC on 27 October: each side of the change keeps its own
    // local time, however many lines share a minute.
    qputenv("TZ", "Europe/London");
    tzset();
    // Puts India back even when a check fails and returns early; later tests compare times in that
    // zone.
    const auto restore = qScopeGuard([] {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    });
    const Json one = Json::array({line(1, 10)});
    // The first two orders are still on winter time, 12:59 AM; the third, ten seconds after the
    // second, already reads 02:00 AM. In October 00:59:30 UTC reads 01:59 AM, and a minute later
    // the clock shows 01:00 AM. An offset worked out once for a whole day would get one side of
    // each change wrong.
    const Json orders =
        Json::array({order(one, "2024-03-31T00:59:10.000Z"), order(one, "2024-03-31T00:59:50.000Z"),
                     order(one, "2024-03-31T01:00:00.000Z"), order(one, "2024-10-27T00:59:30.000Z"),
                     order(one, "2024-10-27T01:00:30.000Z")});
    const auto prepared = reportlines::prepare(reportfixtures::orders(orders), ReportSide::selling);
    QStringList shown;
    for (const ReportLine &l : prepared.lines) {
        if (!l.isBlank())
            shown.append(l.date + QLatin1Char(' ') + l.time);
    }
    QCOMPARE(shown,
             (QStringList{"31 Mar, 2024 12:59 AM", "31 Mar, 2024 12:59 AM", "31 Mar, 2024 02:00 AM",
                          "27 Oct, 2024 01:59 AM", "27 Oct, 2024 01:00 AM"}));
}

void TestReportRows::sellingFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // product, hsn, rate, discount, taxable, gst rate,
                                             // cgst, sgst, igst, unit price, total

    Json gst = {{"price", 118},
                {"quantity", 3},
                {"product", productfixtures::gstItem("g", "Oil")},
                {"saleCGST", "9"},
                {"saleSGST", "9"},
                {"saleIGST", "18"},
                {"baseSellingPrice", "100"},
                {"discountAmt", "0"}};
    // The tax figures on the line are per unit and are multiplied by the quantity: taxable 100 x 3
    // = 300, CGST and SGST 9 x 3 = 27 each, IGST 18 x 3 = 54, total 118 x 3 = 354. Rate and unit
    // price stay per unit.
    QTest::newRow("taxes of the line, for all its units")
        << QString::fromStdString(gst.dump())
        << QStringList{"3.0 x Oil", "N/A",   "118.00", "0.00",   "300.00", "18%",
                       "27.00",     "27.00", "54.00",  "118.00", "354.00"};

    // Without figures of its own the line takes the product's, again times the quantity: 100 x 2 =
    // 200 taxable, 9 x 2 = 18 twice, 18 x 2 = 36, and 118 x 2 = 236 in total. The discount is not
    // removed, so it still reads 0.00.
    Json fallback = gst;
    for (const char *key : {"saleCGST", "saleSGST", "saleIGST", "baseSellingPrice"})
        fallback.erase(key);
    fallback["quantity"] = 2;
    QTest::newRow("the product's per-unit figures when the line has none")
        << QString::fromStdString(fallback.dump())
        << QStringList{"2.0 x Oil", "N/A",   "118.00", "0.00",   "200.00", "18%",
                       "18.00",     "18.00", "36.00",  "118.00", "236.00"};

    Json bare = line(2, 10.5);
    bare["product"]["hsn"] = "0902";
    // The rate 100.00 comes from the product, while the unit price is the 10.50 on the line, so
    // the total is 2 x 10.50 = 21.00. Missing tax figures read N/A, not 0.00, and the GST rate
    // keeps its percent sign.
    QTest::newRow("no GST details anywhere")
        << QString::fromStdString(bare.dump())
        << QStringList{"2.0 x Tea", "0902", "100.00", "N/A",   "N/A",  "N/A%",
                       "N/A",       "N/A",  "N/A",    "10.50", "21.00"};

    // Name, code and rate go with the product, but price and quantity sit on the line, so 4 x
    // 12.50 = 50.00 still comes out. The label keeps its "4.0 x " with nothing after it.
    QTest::newRow("a line whose product is gone")
        << QString::fromStdString(Json({{"price", 12.5}, {"quantity", 4}}).dump())
        << QStringList{"4.0 x ", "N/A", "N/A", "N/A",   "N/A",  "N/A%",
                       "N/A",    "N/A", "N/A", "12.50", "50.00"};
}

void TestReportRows::sellingFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    const auto item = OrderItemInput::fromMap(Json::parse(line.toStdString()));
    // fromMap may give no value, so this check has to come before the dereference below.
    QVERIFY(item);
    // The empty first argument takes the place of the order's shared texts, such as date, party
    // and invoice number, which are not compared here.
    const ReportLine l = reportlines::lineOf({}, *item, ReportSide::selling);
    QCOMPARE((QStringList{l.product, l.hsn, l.rate, l.discount, l.taxableValue, l.gstRate, l.cgst,
                          l.sgst, l.igst, l.unitPrice, l.lineTotal}),
             fields);
}

void TestReportRows::buyingFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // taxable, cgst, sgst, igst, unit price, total

    // Ten units bought at 59 each; the product now sells and is bought for more.
    Json product = productfixtures::gstItem("g", "Oil");
    // Differs from the 59 paid on the line, so a row built from the product's current purchase
    // price would show 80.00 and fail.
    product["purchasePrice"] = 80;
    // Tax is taken out of the price paid: 59 is 50 taxable plus 9 tax at 18%, split into 4.50 and
    // 4.50. Ten units give 500.00, 45.00, 45.00 and 90.00, and 590.00 in total.
    QTest::newRow("the line's price and the taxes of all units")
        << QString::fromStdString(
               Json({{"price", 59}, {"quantity", 10}, {"product", product}}).dump())
        << QStringList{"500.00", "45.00", "45.00", "90.00", "59.00", "590.00"};
    // Without the product there is no tax rate to split the price by, so the tax cells read N/A,
    // while 2 x 59 = 118.00 remains.
    QTest::newRow("a deleted product keeps the price paid")
        << QString::fromStdString(Json({{"price", 59}, {"quantity", 2}}).dump())
        << QStringList{"N/A", "N/A", "N/A", "N/A", "59.00", "118.00"};
}

void TestReportRows::buyingFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    const auto item = OrderItemInput::fromMap(Json::parse(line.toStdString()));
    QVERIFY(item);
    const ReportLine l = reportlines::lineOf({}, *item, ReportSide::buying);
    QCOMPARE((QStringList{l.taxableValue, l.cgst, l.sgst, l.igst, l.unitPrice, l.lineTotal}),
             fields);
}

void TestReportRows::totals_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QString>("orders");
    QTest::addColumn<QString>("lastRow");

    const Json paid = Json::array({payment("pay1", "Cash", 300), payment("pay2", "UPI", 200)});
    const Json twoLines = Json::array({order(Json::array({line(1, 10.5), line(1, 10.5, "Soap")}),
                                             "2024-03-05T04:45:00.000Z", paid)});
    // Both lines belong to the one order that was paid with 300 and 200. Summing the payments per
    // line would give 600.00 and 400.00. The total is 10.50 + 10.50 = 21.00 and does not depend on
    // the payments.
    QTest::newRow("sales: summary counts each payment once, totals keep paise")
        << ReportType::sale << QString::fromStdString(twoLines.dump())
        << "||||Cash: 300.00, UPI: 200.00, Bank: 0.00, Credit: 0.00|||||0.00||0.00|0.00|0.00|21.00";
    // The totals row is there even without orders, with the four modes written out at 0.00.
    QTest::newRow("empty sales report")
        << ReportType::sale << "[]"
        << "||||Cash: 0.00, UPI: 0.00, Bank: 0.00, Credit: 0.00|||||0.00||0.00|0.00|0.00|0.00";

    Json gst = {{"price", 118}, {"quantity", 1}, {"product", productfixtures::gstItem("g", "Oil")}};
    const Json taxed =
        Json::array({order(Json::array({gst, gst}), "2024-03-05T04:45:00.000Z",
                           Json::array({payment("b", "Bank Transfer", 236),
                                        payment("c", "Credit", 0.1), payment("d", "Cheque", 5)}))});
    // Two lines at 118 give 200.00 taxable, 18.00, 18.00 and 36.00 tax, and 236.00 in total. "Bank
    // Transfer" is counted under Bank, while the 5 paid by cheque fits none of the four modes.
    QTest::newRow("tax sums; other modes ignored")
        << ReportType::sale << QString::fromStdString(taxed.dump())
        << "||||Cash: 0.00, UPI: 0.00, Bank: 236.00, Credit: 0.10|||||200.00||18.00|18.00|36.00|"
           "236.00";

    Json hundred = Json::array();
    for (int i = 0; i < 100; ++i)
        hundred.push_back(line(1, 10.5));
    // The sum over many lines must stay exact: 100 x 10.50 = 1050.00. Estimates have no payment
    // column, so no summary appears in the row.
    QTest::newRow("estimates: 100 lines of 10.50")
        << ReportType::estimate
        << QString::fromStdString(Json::array({order(hundred, "2024-03-05T04:45:00.000Z")}).dump())
        << "|||||||0.00||0.00|0.00|0.00|1050.00";
    // One more empty cell stands in front than for an estimate, because returns also show the
    // party. The 500 paid appears nowhere.
    QTest::newRow("returns: no payment column")
        << ReportType::saleReturn << QString::fromStdString(twoLines.dump())
        << "||||||||0.00||0.00|0.00|0.00|21.00";
}

void TestReportRows::totals()
{
    QFETCH(ReportType, kind);
    QFETCH(QString, orders);
    QFETCH(QString, lastRow);
    const auto rows =
        ReportRows::ofOrders(kind, reportfixtures::orders(Json::parse(orders.toStdString())));
    const ReportGrid grid = rows.grid({}, ReportTarget::screen);
    // The last row is read by index next, so an empty grid has to fail here first.
    QVERIFY(grid.rowCount() >= 1);
    QCOMPARE(grid.row(grid.rowCount() - 1).join(QLatin1Char('|')), lastRow);
}

void TestReportRows::filters_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("totals");

    // Asha's order has two lines, 2 x 10.50 = 21.00 and 1 x 5.25, so the Total column holds both
    // and then their sum, 26.25.
    QTest::newRow("party Asha") << ReportType::sale << "Asha"
                                << "" << QStringList{"21.00", "5.25", "26.25"};
    QTest::newRow("paid by UPI") << ReportType::sale << ""
                                 << "UPI" << QStringList{"100.00", "100.00"};
    QTest::newRow("purchases paid in cash") << ReportType::purchase << ""
                                            << "Cash" << QStringList{"21.00", "5.25", "26.25"};
    // No match leaves the totals row alone, at 0.00.
    QTest::newRow("a party with no lines") << ReportType::sale << "Nobody"
                                           << "" << QStringList{"0.00"};
    // Returns carry payments with the mode "": a party filter must not match them.
    QTest::newRow("returns by party") << ReportType::saleReturn << "Ravi"
                                      << "" << QStringList{"100.00", "100.00"};
}

void TestReportRows::filters()
{
    QFETCH(ReportType, kind);
    QFETCH(QString, party);
    QFETCH(QString, mode);
    QFETCH(QStringList, totals);

    // Each order has a second payment with an empty mode. The party rows of the table pass an
    // empty mode too, which has to mean "no filter" and not a search for such payments.
    const Json list =
        Json::array({order(Json::array({line(2, 10.5), line(1, 5.25)}), "2024-03-05T04:45:00.000Z",
                           Json::array({payment("a", "Cash", 26.25), payment("r", "", 0)}), "Asha"),
                     order(Json::array({line(1, 100)}), "2024-03-05T05:45:00.000Z",
                           Json::array({payment("b", "UPI", 100), payment("s", "", 0)}), "Ravi")});
    const auto rows = ReportRows::ofOrders(kind, orders(list));
    const ReportGrid grid = rows.grid({party, mode}, ReportTarget::screen);
    QCOMPARE(columnOf(grid, QStringLiteral("Total")), totals);
    // No blank rows and no summary: every row but the last is a line of the party or mode.
    for (int r = 0; r + 1 < grid.rowCount(); ++r)
        QVERIFY(!grid.cell(r, 0).isEmpty());
    // Joining the cells leaves nothing but the sum, which proves that a filtered report has no
    // payment summary or tax sums in its last row.
    const QStringList last = grid.row(grid.rowCount() - 1);
    QCOMPARE(last.join(QString()), totals.last());
}

void TestReportRows::quarterlyLayout()
{
    // The last argument marks both orders as filed quarterly, and that is what selects the short
    // layout checked here.
    const Json list =
        Json::array({order(Json::array({line(2, 10.5)}), "2024-03-05T04:45:00.000Z",
                           Json::array({payment("a", "Cash", 21)}), "Asha", "quarterly"),
                     order(Json::array({line(1, 3.25)}), "2024-03-05T05:45:00.000Z",
                           Json::array({payment("b", "UPI", 3.25)}), "Ravi", "quarterly")});
    const auto rows = ReportRows::ofOrders(ReportType::sale, orders(list));
    QCOMPARE(rows.taxFiling(), QStringLiteral("quarterly"));
    QVERIFY(rows.quarterly());

    const ReportGrid all = rows.grid({}, ReportTarget::screen);
    QCOMPARE(all.titles,
             (QStringList{"Date", "Time", "Party", "M.O.P.", "Product", "MRP/Unit", "Total"}));
    // The orders lie an hour apart, so each gets a blank row in front. The sum 21.00 + 3.25 =
    // 24.25 stands under Total, with its label in the column before. Payment amounts keep at least
    // one decimal, as in 21.0, but are not padded to two.
    QCOMPARE(textOf(all),
             QStringLiteral("||||||\n"
                            "05 Mar, 2024|10:15 AM|Asha|Cash : 21.0|2.0 x Tea|10.50|21.00\n"
                            "||||||\n"
                            "05 Mar, 2024|11:15 AM|Ravi|UPI : 3.25|1.0 x Tea|3.25|3.25\n"
                            "|||||Total|24.25"));
    // The payment mode does not filter this layout; the party does.
    QCOMPARE(rows.grid({{}, QStringLiteral("UPI")}, ReportTarget::screen).rowCount(), 5);
    // A party filter drops the blank rows as well, which leaves one line and a totals row that
    // counts this party alone.
    QCOMPARE(textOf(rows.grid({QStringLiteral("Ravi"), {}}, ReportTarget::screen)),
             QStringLiteral("05 Mar, 2024|11:15 AM|Ravi|UPI : 3.25|1.0 x Tea|3.25|3.25\n"
                            "|||||Total|3.25"));
    // The file layout differs from the screen by the invoice number after the time.
    const ReportGrid file = rows.grid({}, ReportTarget::file);
    QCOMPARE(file.titles, (QStringList{"Date", "Time", "invoice No", "Party", "M.O.P.", "Product",
                                       "MRP/Unit", "Total"}));
}

void TestReportRows::expenses()
{
    QList<Expense> list;
    for (const auto &[header, amount, date] :
         {std::tuple{"Rent", 1500.0, "2024-03-04T20:00:00.000Z"},
          std::tuple{"Tea", 0.1, "2024-03-05T04:45:00.000Z"},
          std::tuple{"Milk", 0.2, "2024-03-05T04:45:00.000Z"}}) {
        auto e = Expense::fromMap(
            Json{{"_id", header}, {"header", header}, {"amount", amount}, {"date", date}});
        QVERIFY(e);
        list.append(*e);
    }
    const auto rows = ReportRows::ofExpenses(list);
    // 20:00 UTC is 01:30 the next morning in India: the expense belongs to that day.
    QCOMPARE(textOf(rows.grid({}, ReportTarget::screen)),
             QStringLiteral("05 Mar, 2024|01:30 AM|Rent||null|1500.00\n"
                            "05 Mar, 2024|10:15 AM|Tea||null|0.10\n"
                            "05 Mar, 2024|10:15 AM|Milk||null|0.20\n"
                            "|||||1500.30"));
    // Three expenses give three rows: the file gets no totals row, whereas the screen adds one
    // with 1500 + 0.1 + 0.2 = 1500.30.
    QCOMPARE(rows.grid({}, ReportTarget::file).rowCount(), 3);
}

void TestReportRows::stock()
{
    auto item = Product::fromMap(productfixtures::item("p1", "Rice", 3, 10.5));
    QVERIFY(item);
    // Selling at 10.50 and buying at 7, three pieces are worth 31.50 and cost 21.00, which leaves
    // 10.50. On screen the quantity reads 3.00 in the row but 3.0 in the totals; the file writes
    // 3.0 and has no totals row.
    item->purchasePrice = 7;
    const auto rows = ReportRows::ofProducts({std::make_shared<Product>(*item)});
    QCOMPARE(textOf(rows.grid({}, ReportTarget::screen)),
             QStringLiteral("Rice|3.00|31.50|21.00|10.50\n|3.0|31.50|21.00|10.50"));
    QCOMPARE(textOf(rows.grid({}, ReportTarget::file)),
             QStringLiteral("Rice|3.0|31.50|21.00|10.50"));
}

void TestReportRows::fileLayouts_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("firstLine");

    const QStringList items = {"Product", "Hsn",  "Rate", "Discount", "Taxable value", "GST Rate",
                               "CGST",    "SGST", "GST",  "Amount",   "Total"};
    const QString itemCells = "2.0 x Tea|N/A|100.00|N/A|N/A|N/A%|N/A|N/A|N/A|10.50|21.00";
    // The kinds share the item columns and differ in the leading ones and in small details of
    // text: a sale writes "Cash : 150.5" and a purchase "Cash: 150.5", and the title is "invoice
    // No" for sales but "Invoice No" for returns.
    QTest::newRow("sale") << ReportType::sale
                          << QStringList{"Date", "Time", "invoice No", "Party", "M.O.P."} + items
                          << "05 Mar, 2024|10:15 AM|7|Asha|Cash : 150.5|" + itemCells;
    QTest::newRow("purchase") << ReportType::purchase
                              << QStringList{"Date", "Time", "Party", "M.O.P."} + items
                              << "05 Mar, 2024|10:15 AM|Asha|Cash: 150.5|" + itemCells;
    QTest::newRow("saleReturn") << ReportType::saleReturn
                                << QStringList{"Date", "Time", "Invoice No", "Party"} + items
                                << "05 Mar, 2024|10:15 AM|7|Asha|" + itemCells;
    // An estimate shows its own number, N/A in this case, and neither party nor payment.
    QTest::newRow("estimate") << ReportType::estimate
                              << QStringList{"Date", "Time", "Estimate No"} + items
                              << "05 Mar, 2024|10:15 AM|N/A|" + itemCells;
}

void TestReportRows::fileLayouts()
{
    QFETCH(ReportType, kind);
    QFETCH(QStringList, titles);
    QFETCH(QString, firstLine);
    const Json list = Json::array({order(Json::array({line(2, 10.5)}), "2024-03-05T04:45:00.000Z",
                                         Json::array({payment("a", "Cash", 150.5)}))});
    const ReportGrid grid = ReportRows::ofOrders(kind, orders(list)).grid({}, ReportTarget::file);
    QCOMPARE(grid.titles, titles);
    // One line makes three rows: files too begin with a blank row for the new minute, and the
    // totals row ends them.
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.row(0).join(QString()), QString());
    QCOMPARE(grid.row(1).join(QLatin1Char('|')), firstLine);
    // The totals row: "Total" under "Amount", the sum under "Total".
    QCOMPARE(grid.row(2).join(QLatin1Char('|')),
             QString(titles.size() - 2, QLatin1Char('|')) + QStringLiteral("Total|21.00"));
}

void TestReportRows::fastReaderMatchesTheRecords_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("problem"); // "" when the rows are read

    // Figures come as text and as numbers in turn, "118" beside 9 and "9.00" beside 18.0, since
    // the fast reader has to accept both forms in these fields.
    Json gst = {{"price", "118"},
                {"quantity", 3},
                {"product", productfixtures::gstItem("g", "Oil")},
                {"saleCGST", 9},
                {"saleSGST", "9.00"},
                {"saleIGST", 18.0},
                {"baseSellingPrice", "100"},
                {"discountAmt", 0}};
    gst["product"]["__v"] = 3;
    gst["product"]["mrp"] = 120;
    // The second order falls at 20:00 UTC, which is 01:30 the next day in India. It has no
    // payments and an empty party, and it is marked quarterly where the first is not.
    Json sales = Json::array({order(Json::array({gst, line(2, 10.5)}), "2024-03-05T04:45:00.000Z",
                                    Json::array({payment("a", "Cash", 150.5)})),
                              order(Json::array({line(1, 3)}), "2024-03-05T20:00:00.000Z",
                                    Json::array(), "", "quarterly")});
    sales[1]["kotId"] = "2024-03-05 14:07:09.123";
    sales[1]["estimateNum"] = 12;
    QTest::newRow("sales, every kind of value")
        << ReportType::sale << QString::fromStdString(Json({{"sales", sales}}).dump()) << "";
    // Whichever way an entry is read, by the fast reader or by the record decoder, must not show
    // in the rows.
    Json expiring = sales;
    expiring[0]["orderItems"][1]["product"]["expiryDate"] = "2025-01-31";
    expiring[0]["party"]["balance"] = "12.5";
    QTest::newRow("values left to the records' decoders")
        << ReportType::purchase << QString::fromStdString(Json({{"purchase", expiring}}).dump())
        << "";
    // The odd value sits in the second order, so the message must name entry 2, counting from 1.
    // One expiry date that cannot be read fails the whole report: a month 13, a day-first form and
    // a plain number.
    for (const auto &[name, expiry] :
         {std::pair{"an expiry date that is no day", Json("2025-13-01")},
          std::pair{"an expiry date in another form", Json("31/01/2025")},
          std::pair{"an expiry date that is a number", Json(20250131)}}) {
        Json odd = sales;
        odd[1]["orderItems"][0]["product"]["expiryDate"] = expiry;
        QTest::newRow(name) << ReportType::sale
                            << QString::fromStdString(Json({{"sales", odd}}).dump())
                            << "Entry 2 of the report could not be read";
    }
    for (const auto &[name, field, value] :
         {std::tuple{"a total that is an object", "total", Json({{"a", 1}})},
          std::tuple{"a shop's name that is a number", "businessName", Json(5)},
          std::tuple{"a table that is a list", "tableNo", Json::array({1})}}) {
        Json odd = sales;
        odd[1][field] = value;
        QString problem;
        // The expected outcome is asked of Order::fromMap and not written down, so the fast reader
        // has to be exactly as strict or as lenient as the record decoder.
        const bool read = Order::fromMap(odd[1], &problem).has_value();
        QTest::newRow(name) << ReportType::sale
                            << QString::fromStdString(Json({{"sales", odd}}).dump())
                            << (read ? QString() : "Entry 2 of the report could not be read");
    }
    Json broken = sales;
    // A quantity given as text is refused although a price given as text is taken above, so the
    // reader cannot treat the number fields alike.
    broken[1]["orderItems"][0]["quantity"] = "2";
    QTest::newRow("a bad entry") << ReportType::sale
                                 << QString::fromStdString(Json({{"sales", broken}}).dump())
                                 << "Entry 2 of the report could not be read";
    QTest::newRow("no list") << ReportType::estimate << R"({"sales": []})"
                             << "The report holds no \"estimates\" list";
    Json stock =
        Json::array({productfixtures::gstItem("g", "Oil", 3), productfixtures::item("t", "Tea")});
    QTest::newRow("stock") << ReportType::stock
                           << QString::fromStdString(Json({{"inventories", stock}}).dump()) << "";

    // Values read once and reused by later entries: the same product, party and
    // shop again, a product whose record changed under the same "_id", and a
    // product left to the records' decoder met again on a later line.
    Json repriced = line(1, 3);
    // Reusing a product by its "_id" alone would hand back the record with the old price here.
    repriced["product"]["sellingPrice"] = 120;
    Json expiringTea = line(5, 3);
    expiringTea["product"]["expiryDate"] = "2025-01-31";
    // 0.0 and -0.0 are equal as numbers but differ as text, so a lookup by number could give the
    // second line the texts of the first.
    Json zero = line(0.0, 3);
    Json negativeZero = line(-0.0, 3);
    // The same Tea line turns up in three orders, the last for another party and at 18:31 UTC on 6
    // March, which is 00:01 on 7 March in India. A reused product must therefore still appear with
    // the party, date and payments of its own order.
    const Json repeated =
        Json::array({order(Json::array({line(1, 3), line(2, 3), gst}), "2024-03-05T04:45:00.000Z",
                           Json::array({payment("a", "Cash", 20)})),
                     order(Json::array({line(1, 3), repriced, zero, negativeZero}),
                           "2024-03-05T04:46:00.000Z", Json::array({payment("b", "UPI", 5)})),
                     order(Json::array({expiringTea}), "2024-03-05T04:46:30.000Z"),
                     order(Json::array({expiringTea, line(1, 3), gst}), "2024-03-06T18:31:00.000Z",
                           Json::array(), "Ravi")});
    // Payments in every form a backend may send: read as the tree reads them.
    const Json payments =
        Json::array({payment("p1", "Cash", 10.5),
                     {{"mode", "UPI"}, {"amount", "20.25"}, {"_id", 7}},
                     {{"mode", 3}, {"amount", "a lot"}, {"_id", "p3"}},
                     {{"mode", nullptr}, {"amount", true}},
                     {{"amount", 12}, {"_id", nullptr}},
                     {{"mode", "Bank"}, {"amount", {{"value", 5}}}, {"_id", "p6"}},
                     {{"mode", Json::array({"Cash"})}, {"amount", 1}, {"_id", "p7"}},
                     {{"mode", "Credit"}, {"amount", 18446744073709551615ULL}, {"_id", "p8"}},
                     {{"_id", "p9"}}});
    // Modes that are numbers, null, lists or missing, and amounts that are text, objects, true or
    // the largest unsigned 64-bit number, must neither fail the order nor read differently from
    // the record decoder.
    QTest::newRow("payments of every form")
        << ReportType::sale
        << QString::fromStdString(
               Json({{"sales", Json::array({order(Json::array({line(1, 3)}),
                                                  "2024-03-05T04:45:00.000Z", payments)})}})
                   .dump())
        << "";
    QTest::newRow("values met again on later entries")
        << ReportType::sale << QString::fromStdString(Json({{"sales", repeated}}).dump()) << "";

    // The list is found in any well-formed answer, whatever lies around it.
    const std::string two =
        Json::array({order(Json::array({line(1, 3)}), "2024-03-05T04:45:00.000Z"),
                     order(Json::array({line(2, 3)}), "2024-03-05T04:46:00.000Z")})
            .dump(2);
    // The member before the list has brackets and an escaped quote inside a string, which a plain
    // count of brackets would trip over. The escape in the key stands for the letter a, so it
    // names "sales".
    QTest::newRow("spaces, other members, an escaped key")
        << ReportType::sale
        << QString::fromStdString("\n { \"total\" : {\"a\": [1, \"]}\\\"\"]}, \"s\\u0061les\"\t:" +
                                  two + " ,\"purchase\": [ ] } \n")
        << "";

    // Values found by their text as received: a line's product behind an
    // escaped key, the same product again, with its members in another order,
    // and an order spaced out.
    Json reordered = line(2, 3);
    Json backwards = Json::object();
    const auto members = reordered["product"].items();
    std::vector<std::pair<std::string, Json>> kept;
    for (auto it = members.begin(); it != members.end(); ++it)
        kept.emplace_back(it.key(), it.value());
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        backwards[it->first] = it->second;
    reordered["product"] = backwards;
    std::string spaced =
        Json::array({order(Json::array({line(4, 3)}), "2024-03-05T04:47:00.000Z")}).dump(1);
    // Drops the outer brackets of the array, so its one entry, line breaks included, can be set
    // after a comma in the text built below.
    spaced = spaced.substr(1, spaced.size() - 2);
    // The first line's product behind an escaped key: the others keep theirs.
    std::string escaped =
        order(Json::array({line(1, 3, "Soap"), line(1, 3), reordered, line(5, 2, "Soap")}),
              "2024-03-05T04:46:00.000Z", Json::array(), "Ravi")
            .dump();
    // Nine is the length of "product" with its quotes. The first match alone is replaced, and the
    // escape stands for the letter o, so both spellings name the same key.
    escaped.replace(escaped.find("\"product\""), 9, "\"pr\\u006fduct\"");
    QTest::newRow("values found by their text as received")
        << ReportType::sale
        << QString::fromStdString(
               R"({"sales": [)" +
               order(Json::array({line(1, 3)}), "2024-03-05T04:45:00.000Z").dump() + "," + escaped +
               "," + spaced + "]}")
        << "";

    // A malformed answer is refused as a whole, wherever the fault lies.
    const QString noSales = QStringLiteral("The report holds no \"sales\" list");
    const std::string good = Json({{"sales", repeated}}).dump();
    // Whatever came before the cut does not count: the answer is refused with the same message as
    // a missing list.
    QTest::newRow("cut short") << ReportType::sale
                               << QString::fromStdString(good.substr(0, good.size() / 2))
                               << noSales;
    QTest::newRow("more after the answer")
        << ReportType::sale << QString::fromStdString(good + "{}") << noSales;
    QTest::newRow("a malformed entry")
        << ReportType::sale << R"({"sales": [{"orderItems": []}, tru]})" << noSales;
    QTest::newRow("a malformed member beside the list")
        << ReportType::sale << R"({"sales": [], "other": [1 2]})" << noSales;
    // Alone, the first entry would be reported as entry 1. The malformed one after it means that
    // the text is no JSON at all, and that outranks the bad entry, so a reader that works through
    // entries as they come has to hold back its verdict until the end.
    QTest::newRow("a bad entry before a malformed one")
        << ReportType::sale
        << QString::fromStdString(R"({"sales": [)" + broken[1].dump() + ", {]})") << noSales;
    // The quote of the id is not closed, so the brackets after it belong to the text and the list
    // has no end.
    QTest::newRow("an unfinished text")
        << ReportType::sale << R"({"sales": [{"_id": "o1}]})" << noSales;
}

void TestReportRows::fastReaderMatchesTheRecords()
{
    QFETCH(ReportType, kind);
    QFETCH(QString, answer);
    QFETCH(QString, problem);
    const auto decoded = reportdecoder::decode(kind, answer.toUtf8());
    {
        // Read and prepared in parts on several threads: the same report, or the same problem.
        const ScopedValue reading(reportdecoder::entriesPerBatch, std::size_t(1));
        // Limits of 1 put each entry in a batch of its own and let even the smallest report
        // qualify for parallel work, so small data takes the path of large reports. The old limits
        // return at the closing brace.
        const ScopedValue preparing(reportlines::preparedInParallelFrom, qsizetype(1));
        const auto inParts = reportdecoder::decode(kind, answer.toUtf8());
        // Compared before asking ok(), so both readings must fail alike, down to the wording.
        QCOMPARE(inParts.problem, decoded.problem);
        if (decoded.ok()) {
            QCOMPARE(inParts.rows->taxFiling(), decoded.rows->taxFiling());
            QCOMPARE(textOf(inParts.rows->grid({}, ReportTarget::screen)),
                     textOf(decoded.rows->grid({}, ReportTarget::screen)));
        }
    }
    if (!problem.isEmpty()) {
        // Compared by its beginning, because the message may go on with details.
        QVERIFY2(decoded.problem.startsWith(problem), qPrintable(decoded.problem));
        return;
    }
    QVERIFY2(decoded.ok(), qPrintable(decoded.problem));
    QVERIFY(decoded.rows);

    // The same answer through the records' own decoders.
    const Json list = Json::parse(answer.toStdString())[reportdecoder::keyOf(kind)];
    // Filled in one of two ways below. The else branch reads the list as orders, so a data row of
    // the expense kind would not fit this test.
    ReportRows expected;
    if (kind == ReportType::stock) {
        ProductList products;
        for (const Json &entry : list)
            products.append(std::make_shared<Product>(*Product::fromMap(entry)));
        // Stock is compared record by record as well as by grid, because the decoder hands out the
        // products besides the rows.
        QCOMPARE(decoded.products->size(), products.size());
        for (qsizetype i = 0; i < products.size(); ++i)
            QCOMPARE(*decoded.products->at(i), *products.at(i));
        expected = ReportRows::ofProducts(products);
    } else {
        const auto records = reportfixtures::orders(list);
        expected = ReportRows::ofOrders(kind, records);

        // Lines sharing their texts read as each line made on its own.
        const auto side = kind == ReportType::purchase || kind == ReportType::saleReturn
                              ? ReportSide::buying
                              : ReportSide::selling;
        // Puts the texts of a line into one list, including some that the grid of its kind leaves
        // out, so a wrong text cannot hide behind the layout.
        const auto textsOf = [](const ReportLine &l) {
            QStringList texts{l.date,         l.time,          l.party,
                              l.invoiceNo,    l.estimateNo,    l.product,
                              l.hsn,          l.rate,          l.discount,
                              l.taxableValue, l.gstRate,       l.cgst,
                              l.sgst,         l.igst,          l.unitPrice,
                              l.lineTotal,    l.paymentText(), l.purchasePaymentText()};
            // Payments are spelled out with the details behind their text, so a number mode or a
            // missing amount cannot pass for a text mode or a zero. 17 significant digits are
            // enough to tell any two different doubles apart.
            for (const ReportPayment &p : *l.payments) {
                texts << QStringLiteral("%1/%2/%3/%4/%5/%6")
                             .arg(p.mode, p.modeIsText ? u"text" : u"other", p.amount,
                                  p.amountValue ? QString::number(*p.amountValue, 'g', 17)
                                                : QStringLiteral("none"),
                                  p.id ? QString::fromStdString(*p.id) : QStringLiteral("none"),
                                  p.complete ? u"complete" : u"partial");
            }
            return texts;
        };
        const ReportLineList &lines = decoded.rows->lines();
        // Walks the decoded lines beside the records: it steps over blank rows, which belong to no
        // item, then takes one line per item. Running out of lines fails the check below before
        // anything is read past the end.
        std::size_t at = 0;
        for (const auto &order : records) {
            const ReportLine shared = reportlines::orderTexts(order);
            for (const auto &item : order->orderItems) {
                while (at < lines.size() && lines[at].isBlank())
                    ++at;
                QVERIFY(at < lines.size());
                QCOMPARE(textsOf(lines[at++]), textsOf(reportlines::lineOf(shared, *item, side)));
            }
        }
    }
    QCOMPARE(decoded.rows->taxFiling(), expected.taxFiling());
    // The grids also cover what the walk above steps over: the blank rows and the totals.
    QCOMPARE(textOf(decoded.rows->grid({}, ReportTarget::screen)),
             textOf(expected.grid({}, ReportTarget::screen)));
}

// These tests need no window system, hence the guiless main. The functions defined further down
// are still run, because moc takes the slots from the class declaration.
QTEST_GUILESS_MAIN(TestReportRows)
#include "tst_reportrows.moc"

void TestReportRows::linesAsTheAppSendsThemAreReadFast_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QString>("answer");

    // Lines written by the app's own wire forms, their product id replaced by
    // the product record as the server gives it back in a report.
    const Json oil = productfixtures::gstItem("g", "Oil");
    const Json tea = productfixtures::item("t", "Tea");
    const auto stored = [](Json wire, const Json &product) {
        wire["product"] = product;
        return wire;
    };
    const auto sale = [&](const Json &product, double quantity) {
        return stored(*productfixtures::line(product, quantity)->toSaleMap(), product);
    };
    // Wraps the lines in one order under the key that the kind reads, so decoder and reference
    // find the same list.
    const auto answer = [](ReportType kind, Json lines) {
        const Json list = Json::array(
            {order(std::move(lines), "2024-03-05T04:45:00.000Z",
                   Json::array({payment("a", "Cash", 30), payment("b", "UPI", 30.5)}))});
        return QString::fromStdString(Json({{reportdecoder::keyOf(kind), list}}).dump());
    };
    QTest::newRow("sale") << ReportType::sale
                          << answer(ReportType::sale, Json::array({sale(oil, 1), sale(tea, 2)}));
    QTest::newRow("purchase") << ReportType::purchase
                              << answer(ReportType::purchase,
                                        Json::array({stored(
                                            productfixtures::line(oil, 3)->toPurchaseMap(), oil)}));
    QTest::newRow("sales return")
        << ReportType::saleReturn
        << answer(ReportType::saleReturn,
                  Json::array({stored(*productfixtures::line(tea, 1)->toSaleReturnMap(), tea)}));
}

void TestReportRows::linesAsTheAppSendsThemAreReadFast()
{
    // Every value the app itself writes is one the fast reader expects: none of
    // these entries falls back to the slow tree library.
    QFETCH(ReportType, kind);
    QFETCH(QString, answer);
    const auto decoded = reportdecoder::decode(kind, answer.toUtf8());
    QVERIFY2(decoded.ok(), qPrintable(decoded.problem));
    // The grid comparison below could not reveal a fallback, since an entry left to the record
    // decoder gives the right rows too; this count is what shows it.
    QCOMPARE(decoded.entriesReadByRecords, std::size_t(0));
    const Json list = Json::parse(answer.toStdString())[reportdecoder::keyOf(kind)];
    QCOMPARE(textOf(decoded.rows->grid({}, ReportTarget::screen)),
             textOf(ReportRows::ofOrders(kind, reportfixtures::orders(list))
                        .grid({}, ReportTarget::screen)));
}

void TestReportRows::readerTakesAnyBuffer()
{
    // The reader parses in place and frees the bytes it is handed: a buffer the
    // caller still shares, or one over memory it does not own, stays as it was.
    const QByteArray answer =
        R"({"expense": [{"_id": "e1", "amount": 10.5, "category": "Rent", "date": "2024-03-01T04:30:00.000Z", "user": "u"}]})";
    // Copying a QByteArray shares its bytes until one side writes, and fromRawData wraps them
    // without owning them, so both refer to the memory of answer, which must outlive the wrapper.
    // The third buffer in the loop is built from pointer and size and has bytes of its own.
    const QByteArray shared = answer;
    const QByteArray foreign = QByteArray::fromRawData(answer.constData(), answer.size());
    for (const QByteArray &bytes :
         {shared, foreign, QByteArray(answer.constData(), answer.size())}) {
        const auto decoded = reportdecoder::decode(ReportType::expense, bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.problem));
        QCOMPARE(decoded.expenses->size(), 1);
        QCOMPARE(bytes, answer);
    }
    QCOMPARE(shared, answer);
    QCOMPARE(foreign, answer);
}

void TestReportRows::readerTakesTheAnswerInAnyPieces_data()
{
    QTest::addColumn<ReportType>("kind");
    QTest::addColumn<QString>("answer");

    // The first two orders fall in the same minute and the third in a later one, so the blank rows
    // have to come out right even where a batch ends between orders.
    const Json sales =
        Json::array({order(Json::array({line(1, 3), line(2, 10.5, "Soap")}),
                           "2024-03-05T04:45:00.000Z", Json::array({payment("a", "Cash", 20)})),
                     order(Json::array({line(1, 3)}), "2024-03-05T04:45:30.000Z"),
                     order(Json::array({line(4, 2.5)}), "2024-03-05T05:10:00.000Z")});
    const std::string spaced = sales.dump(2);
    QTest::newRow("spaces, other members around the list, an escaped key")
        << ReportType::sale
        << QString::fromStdString("\n { \"total\" : {\"a\": [1, \"]}\\\"\"]}, \"s\\u0061les\"\t:" +
                                  spaced + " ,\"n\": -12.5e3, \"t\": true } \n");
    // A number has no closing mark of its own. Cut after 123, the first part already looks
    // complete, so the reader must see what follows before it takes the value.
    QTest::newRow("a number at the very end of a member")
        << ReportType::purchase
        << QString::fromStdString(R"({"purchase": )" + sales.dump() + R"(, "count": 12345})");
    const std::string good = Json({{"sales", sales}}).dump();
    // Twenty characters are missing, so neither the last order nor the list is closed.
    QTest::newRow("cut short") << ReportType::sale
                               << QString::fromStdString(good.substr(0, good.size() - 20));
    // In pieces of one byte the x comes after an answer that looked complete, so the end cannot be
    // judged before finish().
    QTest::newRow("more after the answer")
        << ReportType::sale << QString::fromStdString(good + "x");
    QTest::newRow("a word cut short") << ReportType::sale << R"({"sales": [], "t": tru)";
    // Both entries are bad. In batches of one they are read apart, yet the message has to be that
    // of the whole answer, whichever batch is done first.
    QTest::newRow("a bad entry") << ReportType::sale << R"({"sales": [{"_id": 1}, {"_id": 2}]})";
    QTest::newRow("expenses")
        << ReportType::expense
        << R"({"expense": [{"_id": "e1", "amount": 10.5, "category": "Rent", "date": "2024-03-01T04:30:00.000Z", "user": "u"}]})";
    QTest::newRow("stock") << ReportType::stock
                           << QString::fromStdString(
                                  Json({{"inventories",
                                         Json::array({productfixtures::item("t", "Tea"),
                                                      productfixtures::gstItem("g", "Oil")})}})
                                      .dump());
}

void TestReportRows::readerTakesTheAnswerInAnyPieces()
{
    // However the network cuts the answer, and however the orders fall into
    // batches, the rows (or the problem) are those of the whole answer.
    QFETCH(ReportType, kind);
    QFETCH(QString, answer);
    const QByteArray bytes = answer.toUtf8();
    const auto whole = reportdecoder::decode(kind, bytes);
    const QString expected =
        whole.ok() ? textOf(whole.rows->grid({}, ReportTarget::screen)) : QString();
    // Pieces of one byte cut inside escapes, words and numbers; the other sizes move the cuts to
    // different places.
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(64)}) {
        // Batches of 1 and 2 spread the three sales orders over several batches, while 2000 leaves
        // them in a single one.
        for (const std::size_t batch : {std::size_t(1), std::size_t(2), std::size_t(2000)}) {
            // Declared before the reader, so the reader is gone before the old batch size returns
            // at the end of the round.
            const ScopedValue batches(reportdecoder::entriesPerBatch, batch);
            reportdecoder::Reader reader(kind);
            // The last piece may be shorter, hence the min: 100 bytes in pieces of 64 arrive as 64
            // and 36.
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                reader.append(
                    QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)));
            const auto pieces = reader.finish();
            // One data row runs twelve combinations, so a failure has to name the one that broke.
            const QByteArray context = QByteArray("pieces of ") + QByteArray::number(piece) +
                                       ", batches of " + QByteArray::number(qulonglong(batch));
            QVERIFY2(pieces.problem == whole.problem, context.constData());
            // The rows are compared for a readable answer alone; for a refused one the equal
            // problem text is the whole check.
            if (whole.ok())
                QVERIFY2(textOf(pieces.rows->grid({}, ReportTarget::screen)) == expected,
                         context.constData());
        }
    }
}
