/*
 * Turns small hand-made ticket inputs into PDFs and checks the text and page sizes read back from
 * the written file. The rendering tests go through make(), which puts a fresh output into m_out
 * and waits for the generator, so a test must finish its checks on one result before it makes the
 * next. The short-ticket test skips the PDF and looks at the blocks that kotLayout() returns.
 */
#include "documentfixtures.h"
#include "documents/kotdocument.h"
#include "pdfreadback.h"

#include <QCoroTask>
#include <QTest>

using namespace tavlo::documents;

namespace {

// The fixed moment makes the printed text predictable: 14:30:05 on 5 March 2024 reads back as Mar
// 5, 2024 02:30:05 PM.
KotInput kotInput(QList<KotLine> lines, const QString &tableNo)
{
    KotInput input;
    input.moment = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 5));
    input.lines = std::move(lines);
    input.tableNo = tableNo;
    input.account = documentfixtures::account();
    return input;
}

} // namespace

/** The kitchen order tickets read back from the PDF, on both roll widths. */
class TestKotDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ticket_data();
    void ticket();
    void emptyTicket_data();
    void emptyTicket();
    void shortTicketsEndWithSpace();
    void longTicketStaysOneStrip();

private:
    DocumentResult make(const KotInput &input, RollWidth width, const QString &keepAs = {});
    std::unique_ptr<documentfixtures::TestOutput> m_out;
};

DocumentResult TestKotDocument::make(const KotInput &input, RollWidth width, const QString &keepAs)
{
    // Kept in a member rather than a local, because ticket() still asks it for files and opened
    // paths after make() has returned.
    m_out = std::make_unique<documentfixtures::TestOutput>();
    const PdfKotUI pdf(m_out->output());
    // waitFor() runs an event loop until the task ends, so the local pdf and the referenced input
    // outlive the work.
    DocumentResult result = QCoro::waitFor(width == RollWidth::mm80 ? pdf.generate80mmKot(input)
                                                                    : pdf.generate57mmKot(input));
    if (result.ok && !keepAs.isEmpty())
        pdfreadback::keepForLooking(result.path, keepAs);
    return result;
}

void TestKotDocument::ticket_data()
{
    QTest::addColumn<RollWidth>("width");
    QTest::addColumn<QString>("keepAs");
    QTest::newRow("80 mm") << RollWidth::mm80 << "kot-80.pdf";
    QTest::newRow("57 mm") << RollWidth::mm57 << "kot-57.pdf";
}

void TestKotDocument::ticket()
{
    QFETCH(RollWidth, width);
    QFETCH(QString, keepAs);
    // Quantities read back with one decimal: 2 becomes 2.0 and 1.5 stays 1.5.
    const DocumentResult result =
        make(kotInput({{QStringLiteral("Masala Chai"), 2}, {QStringLiteral("Samosa"), 1.5}},
                      QStringLiteral("7")),
             width, keepAs);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.path, m_out->file("KOT.pdf"));
    QCOMPARE(m_out->files(), QStringList{"KOT.pdf"});
    QCOMPARE(m_out->opener->opened, QStringList{result.path});

    const QList<QSizeF> sizes = pdfreadback::pageSizes(result.path);
    QCOMPARE(sizes.size(), 1);
    // The page width is the roll width rounded to whole points.
    QCOMPARE(sizes.front().width(), qreal(qRound(rollWidthPoints(width))));

    // Both widths carry the same content.
    const QString text = pdfreadback::text(result.path);
    QCOMPARE(text, QStringLiteral("KOT Chai Point 12 MG Road Pune Maharashtra India 9876543210 "
                                  "Mar 5, 2024 02:30:05 PM Table No: 7 Order Summary Item Qty "
                                  "Masala Chai 2.0 Samosa 1.5"));
}

void TestKotDocument::emptyTicket_data()
{
    // The keepAs column comes along too, but emptyTicket() does not fetch it, so no copy is kept.
    ticket_data();
}

void TestKotDocument::emptyTicket()
{
    // Nothing added since the last print, no table number.
    QFETCH(RollWidth, width);
    const DocumentResult result = make(kotInput({}, QString()), width);
    QVERIFY(result.ok);
    const QString text = pdfreadback::text(result.path);
    QVERIFY2(text.endsWith(QLatin1String("02:30:05 PM Table No: Order Summary Item Qty")),
             qPrintable(text));
}

void TestKotDocument::shortTicketsEndWithSpace()
{
    auto lines = [](int count) {
        QList<KotLine> list;
        for (int i = 0; i < count; ++i)
            list.append({QStringLiteral("Tea"), 1});
        return list;
    };
    // The boundary lies between 3 and 4 lines: a ticket of 3 still ends with a space 30.0 high,
    // one of 4 ends with the table.
    for (int count : {0, 3}) {
        const Layout layout = kotLayout(kotInput(lines(count), QString()), RollWidth::mm80);
        QVERIFY(std::holds_alternative<Space>(layout.blocks.back()));
        QCOMPARE(std::get<Space>(layout.blocks.back()).height, 30.0);
    }
    QVERIFY(std::holds_alternative<Table>(
        kotLayout(kotInput(lines(4), QString()), RollWidth::mm80).blocks.back()));
}

void TestKotDocument::longTicketStaysOneStrip()
{
    QList<KotLine> lines;
    // The last name ends in 80 and its quantity is 80.0, so finding "80.0" below shows that the
    // last quantity was printed.
    for (int i = 1; i <= 80; ++i)
        lines.append({QStringLiteral("Paneer Butter Masala with Butter Naan %1").arg(i), 1.0 * i});
    const DocumentResult result = make(kotInput(lines, QStringLiteral("12")), RollWidth::mm57,
                                       QStringLiteral("kot-57-long.pdf"));
    QVERIFY(result.ok);
    const QList<QSizeF> sizes = pdfreadback::pageSizes(result.path);
    QCOMPARE(sizes.size(), 1);
    // 80 rows at more than 9 points each: over 720 points on the one page.
    QVERIFY(sizes.front().height() > 80 * 9);
    const QString text = pdfreadback::text(result.path);
    QVERIFY(text.contains(QLatin1String("80.0")));
}

QTEST_MAIN(TestKotDocument)
#include "tst_kotdocument.moc"
