// Receipts to a roll printer: an 80 mm receipt of 30 lines from the order to
// the last byte on the wire, beside the PDF of the same receipt in the same run
// (the ratio is the figure that travels between machines).
//
//   QT_QPA_PLATFORM=offscreen tavlopos-printer-bench [--runs 60] [--seconds 20]
//
// The printer is the tests' emulator on loopback: it answers the paper query,
// reads the whole ESC/POS stream and decodes its raster. A print counts as done
// when the printer has answered the query sent after the job, i.e. it has read
// every byte. Every scenario is bounded: at most --runs runs and --seconds seconds.
#include "benchtiming.h"
#include "documents/documentfonts.h"
#include "documents/documentoutput.h"
#include "documents/receiptdocument.h"
#include "documents/receiptprinter.h"
#include "platform/fileopener.h"
#include "printeremulator.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tavlo::documents;

namespace {

/** The viewer is not part of the figure. */
class NoViewer final : public FileOpener
{
public:
    bool open(const QString &) override { return true; }
};

using tavlo::bench::Figures;

struct Options
{
    int runs = 60;
    int seconds = 20;
};

Figures measure(const Options &options, const std::function<qint64()> &once)
{
    return tavlo::bench::measure(options.runs, options.seconds, once);
}

void row(const char *name, const Figures &f, const Figures &baseline)
{
    std::printf("| %-52s | %4d | %9.2f | %8.2f | %8.2f | %8lld | %5.2f× |\n", name, f.runs,
                f.median, f.p90, f.min, static_cast<long long>(f.bytes),
                f.median / baseline.median);
}

const char *const kNames[] = {"Masala Chai", "मसाला डोसा",     "Parle-G 100g", "Amul Butter 500g",
                              "Samosa",      "Filter Coffee",  "पनीर टिक्का",   "Tata Salt 1kg",
                              "Vada Pav",    "Aashirvaad Atta"};

ReceiptInput receipt(int lines)
{
    auto order = std::make_shared<Order>();
    for (int i = 0; i < lines; ++i) {
        auto product = std::make_shared<Product>();
        product->name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kNames[i % 10])).arg(i + 1);
        product->sellingPrice = 10 + i % 90;
        auto line = std::make_shared<OrderItemInput>();
        line->product = product;
        line->quantity = 1 + i % 4;
        order->orderItems.append(line);
    }
    ReceiptInput input;
    input.moment = QDateTime::currentDateTime();
    input.invoiceNumberText = QStringLiteral("1234");
    input.order = order;
    input.subTotalText = QStringLiteral("₹ 1,694.92");
    input.gstTotalText = QStringLiteral("₹ 305.08");
    input.grandTotalText = QStringLiteral("₹ 2,000.00");
    input.account.businessName = QStringLiteral("Chai Point");
    input.account.phoneNumber = 9876543210;
    input.account.address = tavlo::Json::parse(
        R"({"locality": "12 MG Road", "city": "Pune", "state": "Maharashtra", "country": "India"})");
    input.payment = upiPaymentRequest(QStringLiteral("chaipoint@okhdfcbank"),
                                      QStringLiteral("Chai Point"), OrderType::sale, *order,
                                      QStringLiteral("2000.00"), QStringLiteral("1234"));
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Options options;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--runs")
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seconds")
            options.seconds = std::max(1, std::atoi(argv[++i]));
    }
    (void)documentFontFamilies();
    const ReceiptInput input = receipt(30);

    PrinterEmulator emulator;
    PrinterSettings settings;
    settings.kind = PrinterSettings::Kind::Network;
    settings.address = emulator.address();
    const ReceiptPrinter printer(settings);
    QTemporaryDir dir;
    const DocumentOutput output{dir.path(), std::make_shared<NoViewer>()};

    // Once each before measuring: fonts opened, worker threads started.
    (void)QCoro::waitFor(
        publishPdf(output, receiptLayout(input, RollWidth::mm80), QStringLiteral("Invoice.pdf")));
    (void)QCoro::waitFor(printer.print(receiptLayout(input, RollWidth::mm80)));

    int failures = 0;
    const Figures pdf = measure(options, [&] {
        const DocumentResult result = QCoro::waitFor(publishPdf(
            output, receiptLayout(input, RollWidth::mm80), QStringLiteral("Invoice.pdf")));
        failures += result.ok ? 0 : 1;
        return result.ok ? QFileInfo(result.path).size() : 0;
    });
    const Figures printed = measure(options, [&] {
        const qsizetype before = emulator.received().size();
        const PrintResult result =
            QCoro::waitFor(printer.print(receiptLayout(input, RollWidth::mm80)));
        failures += result.printed() && result.confirmed ? 0 : 1;
        return emulator.received().size() - before;
    });
    const Figures encoded = measure(options, [&] {
        return ReceiptPrinter::jobFor(receiptLayout(input, RollWidth::mm80),
                                      PrinterSettings::Paper::mm80)
            .size();
    });

    std::printf(
        "| scenario (80 mm receipt, 30 lines, UPI QR)           | runs | median ms |   p90 ms |   "
        "min ms |    bytes | × PDF  |\n");
    std::printf(
        "|------------------------------------------------------|------|-----------|----------|"
        "----------|----------|--------|\n");
    row("PDF: layout, worker, file written and replaced", pdf, pdf);
    row("printer: layout, worker, raster, ESC/POS, TCP, answer", printed, pdf);
    row("  of which raster + ESC/POS on this thread", encoded, pdf);
    const auto &jobs = emulator.jobs();
    const bool wellFormed =
        !jobs.empty() && std::all_of(jobs.begin(), jobs.end(),
                                     [](const EscPosJob &job) { return job.error.isEmpty(); });
    std::printf("\n%zu jobs received, %s; %d failed prints or PDFs.\n", jobs.size(),
                wellFormed ? "all well-formed" : "NOT all well-formed", failures);
    if (!jobs.empty())
        std::printf("Raster: %d x %d dots.\n", jobs.back().image.width(),
                    jobs.back().image.height());
    return failures == 0 && wellFormed ? 0 : 1;
}
