/*
 * Runs the checkout's print operations and checks the finished PDF or the picture the printer
 * receives. The counts come from Counts, a scripted reader that notes what it was asked, and the
 * files go to a test output that print() makes anew for each document. A document's number comes
 * either from the order's own stored number or from a count, and the moment on a receipt depends
 * on whether the order is marked as saved. The last test goes through DocumentDelivery to an
 * emulated printer, and makes a PDF once printing has failed.
 */
#include "documentfixtures.h"
#include "documents/checkoutdocuments.h"
#include "pdfreadback.h"
#include "printeremulator.h"
#include "qrreadback.h"

#include <QCoroTask>
#include <QTest>

using namespace tavlo::documents;
using documentfixtures::kBiscuit;
using documentfixtures::kChai;
using documentfixtures::line;
using documentfixtures::order;
using documentfixtures::product;

// Makes CountKind known to the meta-type system for use as a test data column; the macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CountKind)

namespace {

/** The backend's counts as a count reader: 12 sales, 7 purchases, 3 estimates; one may fail. */
struct Counts
{
    QList<CountKind> asked;
    std::optional<CountKind> failing;

    CountReader reader()
    {
        // The coroutine reaches Counts through the lambda's capture, so the Counts must outlive
        // the reader. The body has no co_await and QCoro tasks start at once, so the count is
        // ready when the call returns and the lambda need not live longer than that.
        return [this](CountKind kind) -> QCoro::Task<std::optional<qint64>> {
            asked.append(kind);
            if (failing == kind)
                co_return std::nullopt;
            switch (kind) {
            case CountKind::sales:
                co_return 12;
            case CountKind::purchases:
                co_return 7;
            case CountKind::estimates:
                co_return 3;
            }
            co_return std::nullopt;
        };
    }
};

CheckoutDocumentInput checkout(OrderType kind, std::shared_ptr<Order> o)
{
    CheckoutDocumentInput input;
    input.orderType = kind;
    input.order = std::move(o);
    // The totals fit three biscuits at 10.00 and stay the same for any other order, so a test that
    // looks at an amount must use that order.
    input.totalbasePrice = QStringLiteral("30.00");
    input.totalgstPrice = QStringLiteral("0.00");
    input.totalPrice = QStringLiteral("30.00");
    input.currentUser = documentfixtures::account();
    return input;
}

enum class Printed { a4, mm80, mm57 };

} // namespace

Q_DECLARE_METATYPE(Printed)

/**
 * The checkout's print operations: which counts they read, the number they
 * print before and after saving, the date of a reprint, and no document when a
 * count cannot be read.
 */
class TestCheckoutDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well, so counts asked for in one row do not show up in the
    // next.
    void init() { m_counts = Counts(); }
    void numbering_data();
    void numbering();
    void convertedEstimateIsAnInvoiceOfToday();
    void failedCountMakesNoDocument_data();
    void failedCountMakesNoDocument();
    void receiptMoment();
    void upiQrOnEveryForm();
    void receiptToThePrinter();

private:
    DocumentResult print(Printed what, const CheckoutDocumentInput &input, bool afterSubmit);

    Counts m_counts;
    std::unique_ptr<documentfixtures::TestOutput> m_out;
};

DocumentResult TestCheckoutDocuments::print(Printed what, const CheckoutDocumentInput &input,
                                            bool afterSubmit)
{
    // Each call replaces m_out, so paths and opened files belong to the latest print; read a
    // result before printing again.
    m_out = std::make_unique<documentfixtures::TestOutput>();
    const CheckoutDocuments documents(m_counts.reader(), m_out->output());
    switch (what) {
    case Printed::a4:
        return QCoro::waitFor(
            documents._viewPdfwithoutgst(input, documentfixtures::account(), afterSubmit));
    case Printed::mm80:
        return QCoro::waitFor(documents._view80mmBill(input, afterSubmit));
    case Printed::mm57:
        break;
    }
    return QCoro::waitFor(documents._view57mmBill(input, afterSubmit));
}

void TestCheckoutDocuments::numbering_data()
{
    QTest::addColumn<Printed>("what");
    QTest::addColumn<OrderType>("kind");
    QTest::addColumn<bool>("afterSubmit");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("countsRead");

    // Before saving, the new document is not counted yet and gets count + 1: 12 sales give 13, 7
    // purchases 8, 3 estimates 4. After saving it is in the count, so the count itself is the
    // number: 12 and 7. The A4 form reads three counts, the receipts leave out the estimates.
    QTest::newRow("A4 sale before saving")
        << Printed::a4 << OrderType::sale << false << "Invoice No: 13" << 3;
    QTest::newRow("A4 sale after saving")
        << Printed::a4 << OrderType::sale << true << "Invoice No: 12" << 3;
    QTest::newRow("A4 purchase") << Printed::a4 << OrderType::purchase << false << "Invoice No: 8"
                                 << 3;
    QTest::newRow("A4 new estimate")
        << Printed::a4 << OrderType::estimate << false << "Estimate No: 4" << 3;
    QTest::newRow("80 mm sale before saving")
        << Printed::mm80 << OrderType::sale << false << "Invoice No: 13" << 2;
    QTest::newRow("57 mm sale after saving")
        << Printed::mm57 << OrderType::sale << true << "Invoice No: 12" << 2;
    QTest::newRow("80 mm purchase")
        << Printed::mm80 << OrderType::purchase << true << "Invoice No: 7" << 2;
}

void TestCheckoutDocuments::numbering()
{
    QFETCH(Printed, what);
    QFETCH(OrderType, kind);
    QFETCH(bool, afterSubmit);
    QFETCH(QString, number);
    QFETCH(int, countsRead);
    const DocumentResult result =
        print(what, checkout(kind, order({line(product(kBiscuit), 3)})), afterSubmit);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.path, m_out->file("Invoice.pdf"));
    QCOMPARE(m_out->opener->opened, QStringList{result.path});
    QCOMPARE(m_counts.asked,
             (QList<CountKind>{CountKind::sales, CountKind::purchases, CountKind::estimates}.mid(
                 0, countsRead)));
    const QString text = pdfreadback::text(result.path);
    // The blank after the number keeps a longer one from passing: "Invoice No: 1" would otherwise
    // be found in "Invoice No: 13".
    QVERIFY2(text.contains(number + QLatin1Char(' ')), qPrintable(text));
}

void TestCheckoutDocuments::convertedEstimateIsAnInvoiceOfToday()
{
    auto estimate = order({line(product(kChai), 1)});
    estimate->estimateNum = QStringLiteral("2");
    estimate->createdAt = *tavlo::DateTime::parse(QStringLiteral("2024-03-05T10:00:00.000Z"));
    CheckoutDocumentInput input = checkout(OrderType::estimate, estimate);
    // Converting makes it a new sale: the stored estimate number 2 is ignored and the sales count
    // gives 12 + 1 = 13.
    input.convertToSale = true;
    // The date is taken before and after printing because midnight may pass in between; either day
    // is accepted.
    const QString before = QDate::currentDate().toString(QStringLiteral("d/M/yyyy"));
    const DocumentResult result = print(Printed::a4, input, false);
    const QString after = QDate::currentDate().toString(QStringLiteral("d/M/yyyy"));
    QVERIFY(result.ok);
    const QString text = pdfreadback::text(result.path);
    QVERIFY2(text.startsWith(QStringLiteral("Invoice No: 13 Date: ") + before) ||
                 text.startsWith(QStringLiteral("Invoice No: 13 Date: ") + after),
             qPrintable(text));

    // Printed as the estimate it is: its own number and date.
    input.convertToSale = false;
    // With afterSubmit the count would give number 3; the expected 2 shows that a stored number
    // wins over the count.
    const DocumentResult stored = print(Printed::a4, input, true);
    QVERIFY(pdfreadback::text(stored.path).startsWith(QLatin1String("Estimate No: 2 Date: ")));
}

void TestCheckoutDocuments::failedCountMakesNoDocument_data()
{
    QTest::addColumn<Printed>("what");
    QTest::addColumn<CountKind>("failing");
    QTest::addColumn<int>("countsRead");
    QTest::newRow("A4, sales") << Printed::a4 << CountKind::sales << 1;
    QTest::newRow("A4, estimates") << Printed::a4 << CountKind::estimates << 3;
    QTest::newRow("80 mm, purchases") << Printed::mm80 << CountKind::purchases << 2;
}

void TestCheckoutDocuments::failedCountMakesNoDocument()
{
    QFETCH(Printed, what);
    QFETCH(CountKind, failing);
    QFETCH(int, countsRead);
    m_counts = Counts{{}, failing};
    const DocumentResult result =
        print(what, checkout(OrderType::sale, order({line(product(kBiscuit), 1)})), false);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // Reading stops at the first count that fails: sales is asked first and ends it after 1,
    // purchases after 2, estimates after 3.
    QCOMPARE(m_counts.asked.size(), countsRead);
    QVERIFY(m_out->files().isEmpty());
    QVERIFY(m_out->opener->opened.isEmpty());
}

void TestCheckoutDocuments::receiptMoment()
{
    // A sale reprinted from the reports shows when it was sold; a new sale, now.
    auto sold = order({line(product(kBiscuit), 1)});
    sold->invoiceNum = QStringLiteral("41");
    sold->createdAt = *tavlo::DateTime::parse(QStringLiteral("2024-03-05T03:35:00.000Z"));
    CheckoutDocumentInput input = checkout(OrderType::sale, sold);
    input.savedOrder = true;
    DocumentResult result = print(Printed::mm80, input, true);
    QVERIFY(result.ok);
    // Converted with the machine's own time zone, so the expected text fits wherever the test
    // runs; the stored moment is UTC.
    const QDateTime local = sold->createdAt.qDateTime().toLocalTime();
    VERIFY_IN_ORDER(pdfreadback::text(result.path),
                    QStringLiteral("Invoice No: 41 ") + local.toString(QStringLiteral("dd/MM/yy")),
                    local.toString(QStringLiteral("HH:mm")));

    // The order still has its number 41 and its old createdAt; clearing the flag switches the
    // moment to now, while the number stays.
    input.savedOrder = false;
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy"));
    result = print(Printed::mm57, input, false);
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy"));
    QVERIFY(result.ok);
    const QString text = pdfreadback::text(result.path);
    QVERIFY2(text.contains(QStringLiteral("Invoice No: 41 ") + before) ||
                 text.contains(QStringLiteral("Invoice No: 41 ") + after),
             qPrintable(text));

    // A sales return carries no number.
    result = print(Printed::mm80, checkout(OrderType::saleReturn, sold), false);
    QVERIFY(result.ok);
    // The order passed in still has invoice number 41, so it is the order type that keeps it off
    // the receipt.
    QVERIFY(!pdfreadback::text(result.path).contains(QLatin1String("Invoice")));
}

void TestCheckoutDocuments::upiQrOnEveryForm()
{
    // The link must be the same on the three forms, since they print the same input before saving:
    // amount 30.00, and invoice 12 + 1 = 13.
    const QString link = QStringLiteral(
        "upi://pay?pa=chaipoint@okhdfcbank&pn=Chai%20Point&am=30.00&cu=INR&tn=Invoice%2013");
    CheckoutDocumentInput input = checkout(OrderType::sale, order({line(product(kBiscuit), 3)}));
    input.upiId = QStringLiteral("chaipoint@okhdfcbank");
    for (const Printed what : {Printed::a4, Printed::mm80, Printed::mm57}) {
        const DocumentResult result = print(what, input, false);
        QVERIFY(result.ok);
        QCOMPARE(qrreadback::decodePdf(result.path), QStringList{link});
    }
    // Nothing owed on a purchase; no id, no code.
    CheckoutDocumentInput purchase = input;
    purchase.orderType = OrderType::purchase;
    // The copy keeps the UPI id, so it is the purchase type that leaves the code out; a single
    // empty entry is what the reader gives when it finds none.
    QCOMPARE(qrreadback::decodePdf(print(Printed::mm80, purchase, false).path), QStringList{""});
    input.upiId.clear();
    QCOMPARE(qrreadback::decodePdf(print(Printed::a4, input, false).path), QStringList{""});
}

void TestCheckoutDocuments::receiptToThePrinter()
{
    CheckoutDocumentInput input = checkout(OrderType::sale, order({line(product(kBiscuit), 3)}));
    input.upiId = QStringLiteral("chaipoint@okhdfcbank");
    PrinterEmulator emulator;
    PrinterSettings printer;
    printer.kind = PrinterSettings::Kind::Network;
    printer.address = emulator.address();
    printer.paper = PrinterSettings::Paper::mm58;
    m_out = std::make_unique<documentfixtures::TestOutput>();
    QStringList reported;
    // Filled by the report callback below, which captures these locals by reference; they are
    // declared before the delivery so that they outlive it.
    std::function<void()> openPdf;
    const DocumentDelivery delivery(printer, m_out->output(),
                                    [&](const QString &message, std::function<void()> action) {
                                        reported.append(message);
                                        openPdf = std::move(action);
                                    });
    const CheckoutDocuments documents(m_counts.reader(), m_out->output());

    // At the printer's paper (58 mm: the 57 mm receipt), not the PDF's size.
    const DeliveryResult printed =
        QCoro::waitFor(documents.printBill(input, false, delivery, RollWidth::mm80));
    QVERIFY2(printed.delivered && printed.toPrinter, qPrintable(printed.print.message));
    QTRY_COMPARE(emulator.jobs().size(), size_t(1));
    const EscPosJob &job = emulator.jobs().front();
    QCOMPARE(job.image.width(), 384);
    QVERIFY(
        qrreadback::decode(job.image).endsWith(QLatin1String("&am=30.00&cu=INR&tn=Invoice%2013")));
    QVERIFY(reported.isEmpty());
    QVERIFY(m_out->opener->opened.isEmpty());

    // Out of paper: reported, and "Open PDF" makes the 80 mm receipt.
    emulator.setPaper(PrinterEmulator::Paper::out);
    const DeliveryResult failed =
        QCoro::waitFor(documents.printBill(input, false, delivery, RollWidth::mm80));
    QVERIFY(!failed.delivered);
    QCOMPARE(reported, QStringList{QStringLiteral("Not printed. The printer is out of paper")});
    QVERIFY(openPdf);
    // The action starts the PDF and need not have finished when it returns, hence the polling. The
    // counts have not changed since the failed print, so the number is 13 again.
    openPdf();
    QTRY_COMPARE(m_out->opener->opened, QStringList{m_out->file(kInvoiceFileName)});
    QVERIFY(
        pdfreadback::text(m_out->file(kInvoiceFileName)).contains(QLatin1String("Invoice No: 13")));
}

QTEST_MAIN(TestCheckoutDocuments)
#include "tst_checkoutdocuments.moc"
