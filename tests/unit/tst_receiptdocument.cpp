/*
 * Builds receipts as PDF files, reads them back, and checks the words, their order, the page size
 * and the single-page rule. Each test takes a ReceiptInput from saleReceipt(), changes the fields
 * it is about and hands it to make(), which blocks until the PDF exists. The path in the result
 * then goes to pdfreadback. All tests share m_out, which make() replaces on each call, so a result
 * has to be read before the next one is made. The last test draws the same layout as an image and
 * holds it against the PDF.
 */
#include "documentfixtures.h"
#include "documents/docrenderer.h"
#include "documents/receiptdocument.h"
#include "pdfreadback.h"

#include <QCoroTask>
#include <QTest>

using namespace tavlo::documents;
using documentfixtures::kBiscuit;
using documentfixtures::kChai;
using documentfixtures::line;
using documentfixtures::order;
using documentfixtures::product;

namespace {

// The totals are ready-made texts that do not follow from the order passed in. A test with other
// lines still prints 225.00 unless it sets the totals itself.
ReceiptInput saleReceipt(std::shared_ptr<Order> o)
{
    ReceiptInput input;
    // Day and month differ and both need a leading zero, so a swap or lost padding shows: this
    // moment must read 05/03/24 and 09:05.
    input.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7));
    input.gstTotalText = QStringLiteral("30.50");
    input.invoiceNumberText = QStringLiteral("13");
    input.order = std::move(o);
    input.subTotalText = QStringLiteral("194.49");
    input.grandTotalText = QStringLiteral("225.00");
    input.account = documentfixtures::account();
    return input;
}

/** Whole points, as the PDF keeps page sizes. */
qreal pageWidth(RollWidth width)
{
    return qRound(rollWidthPoints(width));
}

} // namespace

/** The 80 mm and 57 mm receipts read back from the PDF: texts in order, sizes, the one strip. */
class TestReceiptDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void receipt_data();
    void receipt();
    void withoutGst_data();
    void withoutGst();
    void gstinNullIsNeverPrinted();
    void purchaseListsPurchasePrices();
    void salesReturnHasNoNumber();
    void longReceiptStaysOneStrip();
    void rasterDrawsTheSameReceipt();

private:
    DocumentResult make(const ReceiptInput &input, RollWidth width, const QString &keepAs = {});
    // Output of the latest make() call; null until the first one.
    std::unique_ptr<documentfixtures::TestOutput> m_out;
};

// Any width other than mm80 takes the 57 mm generator. A copy is kept for looking at only when a
// name is given and the PDF was made.
DocumentResult TestReceiptDocument::make(const ReceiptInput &input, RollWidth width,
                                         const QString &keepAs)
{
    // Held in a member because callers use the result's path and the opener after this function
    // returns.
    m_out = std::make_unique<documentfixtures::TestOutput>();
    const PdfUI pdf(m_out->output());
    // waitFor() runs the event loop until the coroutine ends, so `input` and the local `pdf`
    // outlive the work that uses them.
    DocumentResult result = QCoro::waitFor(width == RollWidth::mm80 ? pdf.generate80mmPdf(input)
                                                                    : pdf.generate57mmPdf(input));
    if (result.ok && !keepAs.isEmpty())
        pdfreadback::keepForLooking(result.path, keepAs);
    return result;
}

void TestReceiptDocument::receipt_data()
{
    QTest::addColumn<RollWidth>("width");
    QTest::newRow("80 mm") << RollWidth::mm80;
    QTest::newRow("57 mm") << RollWidth::mm57;
}

void TestReceiptDocument::receipt()
{
    QFETCH(RollWidth, width);
    // The half quantity checks that fractions survive: the rows show 2.0 and 2.5.
    const auto o = order({line(product(kChai), 2), line(product(kBiscuit), 2.5)});
    const DocumentResult result = make(saleReceipt(o), width,
                                       width == RollWidth::mm80 ? QStringLiteral("receipt-80.pdf")
                                                                : QStringLiteral("receipt-57.pdf"));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.path, m_out->file("Invoice.pdf"));
    QCOMPARE(m_out->opener->opened, QStringList{result.path});

    const QList<QSizeF> sizes = pdfreadback::pageSizes(result.path);
    // A failed QCOMPARE returns from the test, so front() below is not reached with an empty list.
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes.front().width(), pageWidth(width));

    const QString text = pdfreadback::text(result.path);
    // The last figure in a row is the price of one unit, not the row's total: Parle-G shows 10.0
    // here for 2.5 and in other tests for 3 and for 1.
    VERIFY_IN_ORDER(text, "Chai Point", "GSTIN 27ABCDE1234F1Z5", "12 MG Road", "Pune",
                    "Maharashtra", "India", "9876543210", "Invoice No: 13 05/03/24", "09:05",
                    "2.0 Masala Chai 100.0", "2.5 Parle-G 10.0", "Subtotal 194.49", "GST 30.50",
                    "Grand Total 225.00", "Thank You and see you again.");
}

void TestReceiptDocument::withoutGst_data()
{
    receipt_data();
}

void TestReceiptDocument::withoutGst()
{
    QFETCH(RollWidth, width);
    ReceiptInput input = saleReceipt(order({line(product(kBiscuit), 3)}));
    // A null GST total is what turns the GST parts off; the account still carries its GSTIN.
    input.gstTotalText = QString();
    input.subTotalText = input.grandTotalText = QStringLiteral("30.00");
    const DocumentResult result = make(input, width);
    QVERIFY(result.ok);
    const QString text = pdfreadback::text(result.path);
    VERIFY_IN_ORDER(text, "Chai Point", "3.0 Parle-G 10.0", "Subtotal 30.00", "Grand Total 30.00");
    // "GST" is also the start of "GSTIN", so this proves that both the total row and the
    // registration number are gone.
    QVERIFY2(!text.contains(QLatin1String("GST")), qPrintable(text));
}

void TestReceiptDocument::gstinNullIsNeverPrinted()
{
    ReceiptInput input = saleReceipt(order({line(product(kChai), 1)}));
    // The value is the four-letter string, not a JSON null, so it has to be recognised by its
    // text.
    input.account = documentfixtures::account(QStringLiteral(R"({"GstIN": "null"})"));
    for (RollWidth width : {RollWidth::mm80, RollWidth::mm57}) {
        const DocumentResult result = make(input, width);
        QVERIFY(result.ok);
        const QString text = pdfreadback::text(result.path);
        QVERIFY(!text.contains(QLatin1String("GSTIN")));
        QVERIFY(!text.contains(QLatin1String("NULL")));
        // The tax total stays even though the registration number is left out.
        QVERIFY(text.contains(QLatin1String("GST 30.50")));
    }
}

void TestReceiptDocument::purchaseListsPurchasePrices()
{
    ReceiptInput input = saleReceipt(order({line(product(kChai), 2)}));
    // The kind selects the price column: the same product that sells at 100.0 is listed at 59.0,
    // and 2 x 59 gives the 118.00 below.
    input.kind = OrderType::purchase;
    input.invoiceNumberText = QStringLiteral("8");
    input.subTotalText = QStringLiteral("100.00");
    input.gstTotalText = QStringLiteral("18.00");
    input.grandTotalText = QStringLiteral("118.00");
    const DocumentResult result = make(input, RollWidth::mm80);
    QVERIFY(result.ok);
    const QString text = pdfreadback::text(result.path);
    VERIFY_IN_ORDER(text, "Invoice No: 8", "2.0 Masala Chai 59.0", "Subtotal 100.00", "GST 18.00",
                    "Grand Total 118.00");
    // The trailing space keeps "Subtotal 100.00" from matching, as its "100.0" is followed by
    // another 0.
    QVERIFY(!text.contains(QLatin1String("100.0 ")));
}

void TestReceiptDocument::salesReturnHasNoNumber()
{
    ReceiptInput input = saleReceipt(order({line(product(kBiscuit), 1)}));
    input.kind = OrderType::saleReturn;
    // Without a number the label goes too, while date and time stay.
    input.invoiceNumberText = QString();
    const DocumentResult result = make(input, RollWidth::mm57);
    QVERIFY(result.ok);
    const QString text = pdfreadback::text(result.path);
    VERIFY_IN_ORDER(text, "9876543210", "05/03/24", "09:05", "1.0 Parle-G 10.0");
    QVERIFY(!text.contains(QLatin1String("Invoice")));
}

void TestReceiptDocument::longReceiptStaysOneStrip()
{
    auto o = order({});
    // Names run from Item 001 to Item 200. The padding keeps one name from being the beginning of
    // another, as "Item 1" would be of "Item 10".
    for (int i = 1; i <= 200; ++i)
        o->orderItems.append(
            line(product(kBiscuit,
                         QStringLiteral(R"({"name": "Item %1"})").arg(i, 3, 10, QLatin1Char('0'))),
                 1));
    const DocumentResult result = make(saleReceipt(o), RollWidth::mm80, "receipt-80-long.pdf");
    QVERIFY(result.ok);
    const QList<QSizeF> sizes = pdfreadback::pageSizes(result.path);
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes.front().width(), pageWidth(RollWidth::mm80));
    // At 10 points a row, 200 rows need over 2000 points, so a page cut to an ordinary length
    // fails.
    QVERIFY2(sizes.front().height() > 200 * 10,
             qPrintable(QString::number(sizes.front().height())));

    const QString text = pdfreadback::text(result.path);
    QStringList rows;
    for (int i = 1; i <= 200; ++i)
        rows.append(QStringLiteral("1.0 Item %1 10.0").arg(i, 3, 10, QLatin1Char('0')));
    // The closing line comes after the last item, which shows that the end of the strip was not
    // lost.
    rows.append(QStringLiteral("Thank You and see you again."));
    const QString missing = pdfreadback::missingInOrder(text, rows);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.left(300)));
}

void TestReceiptDocument::rasterDrawsTheSameReceipt()
{
    // A thermal printer's raster (203 dpi) of the same rows: as wide as the roll, as long as the PDF.
    const ReceiptInput input = saleReceipt(order({line(product(kChai), 2)}));
    const Layout layout = receiptLayout(input, RollWidth::mm80);
    const std::vector<QImage> images = renderImages(layout, 203);
    QCOMPARE(images.size(), size_t(1));
    const QImage &strip = images.front();
    // A started dot counts as a whole one, hence the rounding up.
    QCOMPARE(strip.width(), qCeil(rollWidthPoints(RollWidth::mm80) * 203 / 72));

    QVERIFY(make(input, RollWidth::mm80).ok);
    const qreal pdfHeight = pdfreadback::pageSizes(m_out->file("Invoice.pdf")).front().height();
    // Dots are turned back into points, 203 dots being 72 points. The lengths may differ by less
    // than 3 percent: under 15 points on a 500 point page.
    QVERIFY2(qAbs(strip.height() * 72.0 / 203 - pdfHeight) < pdfHeight * 0.03,
             qPrintable(QStringLiteral("%1 px, %2 pt").arg(strip.height()).arg(pdfHeight)));

    // A blank strip of the right size would pass the checks above, so pixels darker than mid grey
    // are counted.
    int dark = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x)
            dark += qGray(strip.pixel(x, y)) < 128 ? 1 : 0;
    }
    QVERIFY2(dark > 2000, qPrintable(QString::number(dark)));
    const QString keep = qEnvironmentVariable("TAVLOPOS_KEEP_DOCUMENTS");
    if (!keep.isEmpty())
        strip.save(keep + QStringLiteral("/receipt-80-raster.png"));
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestReceiptDocument)
#include "tst_receiptdocument.moc"
