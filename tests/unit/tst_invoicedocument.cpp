/*
 * Builds real PDF invoices in a temporary folder and reads their text, page sizes and fonts back
 * to check them. A test starts from saleInput(), overrides the fields it is about and hands the
 * input to make(), which waits for the generatePdf coroutine and returns its result. The totals at
 * the foot go in as ready texts, while the figures of each line come from the order's products, so
 * both must be chosen to agree. The folder and the recording opener are replaced before each test,
 * so files and opened paths do not carry over.
 */
#include "documentfixtures.h"
#include "documents/documentfonts.h"
#include "documents/documenttexts.h"
#include "documents/invoicedocument.h"
#include "pdfreadback.h"
#include "recordingfileopener.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

using namespace tavlo::documents;
using documentfixtures::kBiscuit;
using documentfixtures::kChai;
using documentfixtures::line;
using documentfixtures::order;
using documentfixtures::product;

namespace {

// A4 is 210 × 297 mm, which at 72 points to the inch is 595.28 × 841.89, given here in whole
// points.
constexpr QSizeF kA4Points(595, 842);

// Leaves the total texts and dlText unset, so a test that checks them must fill them in. The kind
// changes nothing but input.kind: the number text stays "Invoice No: 13" until the test replaces
// it.
InvoiceInput saleInput(std::shared_ptr<Order> o, OrderType kind = OrderType::sale)
{
    InvoiceInput input;
    input.order = std::move(o);
    input.businessName = QStringLiteral("Chai Point");
    // Differs from the today value below, so a printed 05/03/2024 shows that the date was not
    // taken from today.
    input.createdText = QStringLiteral("2024-03-05 10:00:00.000");
    input.numberText = QStringLiteral("Invoice No: 13");
    input.kind = kind;
    input.account = documentfixtures::account();
    input.today = QDate(2025, 1, 7);
    return input;
}

} // namespace

/** The A4 invoice read back from the PDF: its texts in order, its columns, totals, pages and file. */
class TestInvoiceDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void saleWithGst();
    void withoutGst();
    void netTotalIsTheAmountCharged();
    void purchaseShowsPurchaseFigures();
    void salesReturnHasNoNumber();
    void longNameIsCut();
    void longOrderContinuesOnPages();
    void replacesTheFile();
    void brokenBasePriceMakesNoDocument();
    void viewerAndFolderFailures();
    void indianScripts();

private:
    DocumentResult make(const InvoiceInput &input, const char *keepAs = nullptr);
    // Usable only once init() has made the folder. The file name is fixed, so a second document in
    // the same test lands on the same path.
    [[nodiscard]] QString path() const { return m_dir->filePath(QStringLiteral("Invoice.pdf")); }

    // Owns the folder on disk: replacing the pointer deletes the previous folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the DocumentOutput handed to the generator, so a test can set its result
    // beforehand and read the opened paths afterwards.
    std::shared_ptr<RecordingFileOpener> m_opener;
};

// Qt Test calls this before each test function, which is why the tests can count opened files from
// zero.
void TestInvoiceDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_opener = std::make_shared<RecordingFileOpener>();
}

// Blocks until the document is finished, so the caller can read the file straight away. A failure
// is returned rather than asserted, because some tests expect one. The copy under keepAs is made
// only after a success, when there is a file to copy.
DocumentResult TestInvoiceDocument::make(const InvoiceInput &input, const char *keepAs)
{
    DocumentResult result =
        QCoro::waitFor(generatePdf(DocumentOutput{m_dir->path(), m_opener}, input));
    if (result.ok && keepAs != nullptr)
        pdfreadback::keepForLooking(result.path, QString::fromLatin1(keepAs));
    return result;
}

void TestInvoiceDocument::saleWithGst()
{
    // Chai sells at 100 with 18 % GST inside: the base is 100 / 1.18 = 84.7457627118644 and the
    // GST 15.25, so two make 200.0. Three biscuits at 10 add 30.0 and print N/A between price and
    // amount. Together that is 230.00.
    auto o = order({line(product(kChai), 2), line(product(kBiscuit), 3)});
    o->reciverName = QStringLiteral("Ravi Kumar");
    o->businessName = QStringLiteral("Kumar Stores");
    // A null address must drop its whole line, label included, which the check for "Business Add."
    // below proves.
    o->businessAddress = QString();
    o->gst = QStringLiteral("27XYZAB1234C1Z9");
    InvoiceInput input = saleInput(o);
    // This licence number belongs to the buyer's block; the shop's own, DL-42, is printed further
    // up from the account.
    input.dlText = QStringLiteral("DL-7");
    // 199.49 + 30.50 is 229.99, one hundredth less than the 230.00 below, so the net total has to
    // come from its own text.
    input.subTotalText = QStringLiteral("199.49");
    input.gstTotalText = QStringLiteral("30.50");
    input.grandTotalText = QStringLiteral("230.00");

    const DocumentResult result = make(input, "a4-sale.pdf");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.path, path());
    // Comparing the whole list shows that the viewer was asked exactly once, and for this file.
    QCOMPARE(m_opener->opened, QStringList{path()});
    QCOMPARE(pdfreadback::pageSizes(path()), QList<QSizeF>{kA4Points});

    const QString text = pdfreadback::text(path());
    VERIFY_IN_ORDER(text, "Invoice No: 13", "Date: 05/03/2024", "From:", "Chai Point",
                    "GSTIN: 27abcde1234f1z5", "12 MG Road", "Pune", "Maharashtra", "India",
                    "Email: chai@example.com", "Phone: 9876543210", "DL Number: DL-42",
                    "Name Qty Expiry HSN MRP Rate/Unit GST/Unit Amount");
    // The buyer's block stands beside the shop's.
    VERIFY_IN_ORDER(text, "Billed to:", "Name: Ravi Kumar", "Business Name: Kumar Stores",
                    "GSTIN: 27XYZAB1234C1Z9", "DL Number: DL-7", "Amount");
    QVERIFY(!text.contains(QLatin1String("Business Add.")));
    // Every digit of the rate; the product's own GST text; line amounts from the selling price.
    VERIFY_IN_ORDER(text, "Amount", "Masala", "2.0", "31/3/2025", "0902", "125.0",
                    "84.7457627118644", "15.25", "200.0", "Parle-G", "3.0", "10.0", "N/A", "30.0",
                    "Sub Total: 199.49", "GST Total: 30.50", "Net Total: 230.00",
                    "Thank you for your business");
}

// An order without GST gets the narrow table of name, quantity and amount, and loses the GST total
// line. With no buyer details set, the "Billed to" block goes too.
void TestInvoiceDocument::withoutGst()
{
    InvoiceInput input = saleInput(order({line(product(kBiscuit), 3)}));
    // Passed without decimals but expected as 30.00 on the page, so the subtotal is formatted
    // again and not copied through.
    input.subTotalText = QStringLiteral("30");
    input.gstTotalText = QString();
    input.grandTotalText = QStringLiteral("30.00");
    QVERIFY(make(input, "a4-no-gst.pdf").ok);

    const QString text = pdfreadback::text(path());
    VERIFY_IN_ORDER(text, "Invoice No: 13", "Chai Point", "12 MG Road", "Name Qty Amount",
                    "Parle-G", "3.0", "30.0", "Sub Total: 30.00", "Net Total: 30.00");
    // The account does have a GSTIN, as saleWithGst shows, so its absence here depends on the bill
    // and not on the shop.
    for (const char *absent :
         {"GSTIN", "Rate/Unit", "GST/Unit", "GST Total", "Billed to", "Expiry", "HSN", "MRP"})
        QVERIFY2(!text.contains(QLatin1String(absent)), absent);
}

void TestInvoiceDocument::netTotalIsTheAmountCharged()
{
    // 10 × 100 at 18 %: base and GST are rounded apart, so their sum is not what was charged.
    InvoiceInput input = saleInput(order({line(product(kChai), 10)}));
    // Ten bases of 84.7457627 round to 847.46, and ten times the already rounded 15.25 is 152.50.
    // They add up to 999.96, not 1000.00.
    input.subTotalText = QStringLiteral("847.46");
    input.gstTotalText = QStringLiteral("152.50");
    input.grandTotalText = QStringLiteral("1000.00");
    QVERIFY(make(input).ok);
    const QString text = pdfreadback::text(path());
    VERIFY_IN_ORDER(text, "1000.0", "Sub Total: 847.46", "GST Total: 152.50", "Net Total: 1000.00");

    // Without the amount charged, the sum of the two.
    input.grandTotalText = QString();
    QVERIFY(make(input).ok);
    QVERIFY(pdfreadback::text(path()).contains(QLatin1String("Net Total: 999.96")));
}

// Uses the same product as the sale tests but expects its purchase side: 50.0 + 9.00 = 59 for a
// unit, so two units cost 118.0.
void TestInvoiceDocument::purchaseShowsPurchaseFigures()
{
    InvoiceInput input = saleInput(order({line(product(kChai), 2)}), OrderType::purchase);
    input.numberText = QStringLiteral("Invoice No: 8");
    input.subTotalText = QStringLiteral("100.00");
    input.gstTotalText = QStringLiteral("18.00");
    input.grandTotalText = QStringLiteral("118.00");
    QVERIFY(make(input, "a4-purchase.pdf").ok);

    const QString text = pdfreadback::text(path());
    // Rate, GST and amount of each unit add up to the totals.
    VERIFY_IN_ORDER(text, "Invoice No: 8", "Rate/Unit GST/Unit Amount", "Masala", "2.0", "50.0",
                    "9.00", "118.0", "Sub Total: 100.00", "GST Total: 18.00", "Net Total: 118.00");
    // 15.25 and 84.74 are the GST and the beginning of the rate on the sale side. Either one on
    // the page would mean that selling figures leaked into a purchase.
    QVERIFY(!text.contains(QLatin1String("15.25")));
    QVERIFY(!text.contains(QLatin1String("84.74")));
}

void TestInvoiceDocument::salesReturnHasNoNumber()
{
    InvoiceInput input = saleInput(order({line(product(kBiscuit), 1)}), OrderType::saleReturn);
    // The number text comes from the real function, so this covers both halves: what it yields for
    // a return and how the page looks with it.
    input.numberText =
        invoiceNumberText(OrderType::saleReturn, *input.order, false, DocumentCounts{12, 7, 3});
    QVERIFY(make(input).ok);
    const QString text = pdfreadback::text(path());
    // The date can only be the first text if no number line, not even a bare label, stands above
    // it.
    QVERIFY2(text.startsWith(QLatin1String("Date: 05/03/2024")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("No:")));
}

// In this name of 40 characters "Lea" ends at character 30 and "Leaves" at 33, so the cut must
// fall after 30 to 32 characters. The words are looked for one by one, so a line break inside the
// narrow column does not matter.
void TestInvoiceDocument::longNameIsCut()
{
    auto forty = product(kBiscuit, R"({"name": "Darjeeling First Flush Tea Leaves 500 gm"})");
    QVERIFY(make(saleInput(order({line(forty, 1)}))).ok);
    const QString text = pdfreadback::text(path());
    VERIFY_IN_ORDER(text, "Darjeeling", "First", "Flush", "Tea", "Lea", "Sub Total");
    QVERIFY2(!text.contains(QLatin1String("Leaves")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("500")));
}

void TestInvoiceDocument::longOrderContinuesOnPages()
{
    auto o = order({});
    // Numbers are padded to three digits, "Tea 001" to "Tea 120", so that the pattern below
    // matches each name whole.
    for (int i = 1; i <= 120; ++i)
        o->orderItems.append(line(
            product(kChai, QStringLiteral(R"({"name": "Tea %1"})").arg(i, 3, 10, QLatin1Char('0'))),
            i));
    InvoiceInput input = saleInput(o);
    input.subTotalText = QStringLiteral("10.00");
    QVERIFY(make(input, "a4-pages.pdf").ok);

    const QList<QSizeF> sizes = pdfreadback::pageSizes(path());
    // With three pages or more there is at least one that is neither first nor last, where only
    // the continuation rules apply.
    QVERIFY2(sizes.size() >= 3, qPrintable(QString::number(sizes.size())));
    QVERIFY(std::all_of(sizes.begin(), sizes.end(), [](QSizeF s) { return s == kA4Points; }));

    // Every page starts its rows under the header row; no line is lost or printed twice.
    QStringList all;
    for (int page = 1; page <= sizes.size(); ++page) {
        const QString text = pdfreadback::text(path(), page);
        const QString header = QStringLiteral("Name Qty Expiry HSN MRP Rate/Unit GST/Unit Amount");
        QCOMPARE(text.count(header), 1);
        const qsizetype rows = text.indexOf(header);
        static const QRegularExpression name(QStringLiteral(R"(Tea (\d\d\d))"));
        for (auto it = name.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // Positions are offsets in the text of this page, so a row that starts before the
            // header was drawn outside the table.
            QVERIFY2(m.capturedStart() > rows, "a row above the header");
            all.append(m.captured(1));
        }
        // The totals belong on the last page alone; the comparison fails both when an earlier page
        // has them and when the last one lacks them.
        QCOMPARE(text.contains(QLatin1String("Net Total")), page == sizes.size());
    }
    QStringList expected;
    for (int i = 1; i <= 120; ++i)
        expected.append(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    // Comparing the full lists catches a lost row, a repeated row and a wrong order at once.
    QCOMPARE(all, expected);
}

// The large document comes first on purpose: if the small one were written over it without
// truncating, old bytes would remain at the end and the size would not shrink.
void TestInvoiceDocument::replacesTheFile()
{
    auto big = order({});
    for (int i = 0; i < 80; ++i)
        big->orderItems.append(line(product(kChai, R"({"name": "Old Stock"})"), 1));
    QVERIFY(make(saleInput(big)).ok);
    const qint64 bigSize = QFileInfo(path()).size();

    InvoiceInput small = saleInput(order({line(product(kBiscuit), 1)}));
    small.numberText = QStringLiteral("Invoice No: 14");
    QVERIFY(make(small).ok);

    QVERIFY(QFileInfo(path()).size() < bigSize);
    QCOMPARE(pdfreadback::pageSizes(path()).size(), 1);
    const QString text = pdfreadback::text(path());
    QVERIFY(text.contains(QLatin1String("Invoice No: 14")));
    QVERIFY(!text.contains(QLatin1String("Old Stock")));
    // Nothing else may stay in the folder, neither a temporary file nor a second numbered copy.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"Invoice.pdf"});
    QCOMPARE(m_opener->opened, (QStringList{path(), path()}));
}

// A base price that is not a number must fail the whole document and name the product. The invoice
// made earlier has to survive byte for byte, so the failure must not touch the existing file.
void TestInvoiceDocument::brokenBasePriceMakesNoDocument()
{
    QVERIFY(make(saleInput(order({line(product(kBiscuit), 1)}))).ok);
    // Read inside a lambda so that the file is closed again before the next make(). If it cannot
    // be opened the result is empty, and the comparison at the end fails.
    const QByteArray before = [this] {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto broken = product(kChai, R"({"baseSellingPrice": "abc"})");
    const DocumentResult result = make(saleInput(order({line(broken, 1)})));
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QLatin1String("Masala Chai")), qPrintable(result.error));
    // The one entry is from the first, good document; a failed one must not reach the viewer.
    QCOMPARE(m_opener->opened.size(), 1);
    QFile after(path());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestInvoiceDocument::viewerAndFolderFailures()
{
    // No viewer: the document is still made (the user finds it there), nothing is reported.
    m_opener->result = false;
    const DocumentResult written = make(saleInput(order({line(product(kBiscuit), 1)})));
    QVERIFY(written.ok);
    QVERIFY(QFileInfo::exists(path()));

    // A documents folder that cannot be made: no document, a reason, no viewer.
    const QString blocked = m_dir->filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const DocumentResult failed =
        QCoro::waitFor(generatePdf(DocumentOutput{blocked + QStringLiteral("/documents"), m_opener},
                                   saleInput(order({line(product(kBiscuit), 1)}))));
    QVERIFY(!failed.ok);
    QVERIFY(!failed.error.isEmpty());
    // Still the single attempt from the first half, which was recorded although the opener
    // reported failure.
    QCOMPARE(m_opener->opened.size(), 1);
}

void TestInvoiceDocument::indianScripts()
{
    auto chai = product(kChai, R"({"name": "मसाला चाय"})");
    auto mishti = product(kBiscuit, R"({"name": "রসগোল্লা"})");
    auto o = order({line(chai, 1), line(mishti, 2)});
    o->reciverName = QStringLiteral("தமிழ்செல்வன்");
    InvoiceInput input = saleInput(o);
    input.businessName = QStringLiteral("चाय पॉइंट");
    QVERIFY(make(input, "a4-scripts.pdf").ok);

    // Devanagari reads back whole. Of Bengali and Tamil the PDF writer maps only the glyphs
    // of single letters back to text (a conjunct, or a vowel sign drawn before its consonant,
    // does not read back), so their beginnings are checked here and the page is looked at.
    const QString text = pdfreadback::text(path());
    VERIFY_IN_ORDER(text, "चाय पॉइंट", "Name: தமி", "मसाला चाय", "রস");

    // Every letter has a glyph in the packaged font of its script.
    const std::pair<QString, QChar::Script> names[] = {
        {QStringLiteral("मसाला चाय पॉइंट"), QChar::Script_Devanagari},
        {QStringLiteral("রসগোল্লা"), QChar::Script_Bengali},
        {QStringLiteral("தமிழ்செல்வன்"), QChar::Script_Tamil}};
    for (const auto &[name, script] : names) {
        const QFont font = documentFont(TextStyle{10}, script);
        // QFontInfo tells which font was really matched, so a silent fallback to another family
        // fails here, where QFont would just repeat the requested name.
        QCOMPARE(QFontInfo(font).family(), indianScriptFamily(script));
        const QFontMetricsF metrics(font);
        // Goes through whole code points, so vowel signs and the spaces in the Devanagari text
        // need a glyph as well.
        for (const char32_t letter : name.toUcs4())
            QVERIFY2(metrics.inFontUcs4(letter), qPrintable(name));
    }

    // The fonts that drew them travel inside the file.
    const QString fonts = pdfreadback::fonts(path());
    for (const char *family :
         {"OpenSans", "NotoSansDevanagari", "NotoSansBengali", "NotoSansTamil"})
        QVERIFY2(fonts.contains(QLatin1String(family)), qPrintable(fonts));
    // The first two lines of the listing are left out of the row check.
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    for (const QString &row : rows)
        QVERIFY2(row.contains(QLatin1String(" yes ")), qPrintable(row));
}

// Fonts need a GUI application object, which the guiless variant of this macro would not create.
QTEST_MAIN(TestInvoiceDocument)
#include "tst_invoicedocument.moc"
