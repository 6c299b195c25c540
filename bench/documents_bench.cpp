// Printed documents: how long a 200-line A4 invoice and a 200-line 80 mm
// receipt take to lay out and write as PDF, each beside the same writer making
// an empty page of the same size in the same run (the ratio is the figure that
// travels between machines). Also the first document of a process (fonts
// loaded), a 50-line kitchen ticket, the 80 mm receipt drawn as a 203 dpi
// raster, and the whole asynchronous path (worker thread, file replaced).
//
//   QT_QPA_PLATFORM=offscreen tavlopos-documents-bench [--runs 40] [--seconds 20]
//
// Every scenario is bounded: at most --runs runs and --seconds seconds.
#include "benchtiming.h"
#include "documents/docrenderer.h"
#include "documents/documentoutput.h"
#include "documents/invoicedocument.h"
#include "documents/kotdocument.h"
#include "documents/receiptdocument.h"
#include "platform/fileopener.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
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

// Limits applied to each scenario separately, with the values used when a flag is missing.
struct Options
{
    int runs = 40;
    // Checked only between runs, so a run that has already started may end past this limit.
    int seconds = 20;
};

// product() picks a name with i % 10, so the length of this array and that modulus have to change
// together.
const char *const kNames[] = {
    "Masala Chai",   "Parle-G 100g",    "Amul Butter 500g",    "Tata Salt 1kg", "Haldiram Bhujia",
    "Maggi Noodles", "Aashirvaad Atta", "Paneer Tikka Masala", "Samosa",        "Filter Coffee"};

// Builds the i-th line's product from its index alone, so each start of the benchmark lays out the
// same content. For i = 49 the selling price is 10 + 49 = 59, the purchase price is 8 + 49 = 57,
// and there is an expiry date but no MRP.
std::shared_ptr<Product> product(int i)
{
    auto p = std::make_shared<Product>();
    p->name = QStringLiteral("%1 %2").arg(QLatin1String(kNames[i % 10])).arg(i);
    p->sellingPrice = 10 + i % 90;
    p->purchasePrice = 8 + i % 70;
    p->GSTRate = QStringLiteral("18");
    // The selling price includes the 18 % tax, so the base is price × 100 / 118 and the tax is the
    // rest: 59 splits into 50 and 9.
    p->baseSellingPrice = tavlo::shortForm(p->sellingPrice * 100 / 118);
    p->saleIGST = tavlo::fixed2(p->sellingPrice - p->sellingPrice * 100 / 118);
    p->hsn = QStringLiteral("0902");
    // Products 0, 3, 6 and so on get an MRP and 0, 7, 14 and so on an expiry date, so an order
    // mixes lines with both, one or neither; product 21 has both.
    if (i % 3 == 0)
        p->mrp = p->sellingPrice + 5;
    if (i % 7 == 0)
        p->expiryDate = QDate(2025, 3, 31);
    return p;
}

// Each line gets a product object of its own, and quantities cycle through 1, 2, 3, 4. No totals
// are worked out here; the inputs built in main carry fixed total texts.
std::shared_ptr<Order> order(int lines)
{
    auto o = std::make_shared<Order>();
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_shared<OrderItemInput>();
        line->product = product(i);
        line->quantity = 1 + i % 4;
        o->orderItems.append(line);
    }
    o->reciverName = QStringLiteral("Ravi Kumar");
    return o;
}

User account()
{
    User user;
    user.businessName = QStringLiteral("Chai Point");
    user.email = QStringLiteral("chai@example.com");
    user.phoneNumber = 9876543210;
    user.address = tavlo::Json::parse(
        R"({"locality": "12 MG Road", "city": "Pune", "state": "Maharashtra", "country": "India"})");
    user.GstIN = QStringLiteral("27ABCDE1234F1Z5");
    return user;
}

// Passes the command-line limits to the shared timing loop; `once` returns a byte count, of which
// the last run's is kept.
Figures measure(const Options &options, const std::function<qint64()> &once)
{
    return tavlo::bench::measure(options.runs, options.seconds, once);
}

// Writes into a new memory buffer on each call, so disk speed stays out of the figure. A failed
// write is reported on standard error, and the size returned is whatever the buffer then holds.
qint64 writeToMemory(const Layout &layout)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writePdf(layout, buffer))
        std::fprintf(stderr, "writing failed\n");
    return buffer.size();
}

// Prints one table line. With a baseline, the last column is this median divided by the
// baseline's, so 12 ms against 3 ms prints 4.0×; without one the cell stays blank.
void row(const char *name, const Figures &f, const Figures *baseline = nullptr)
{
    std::printf("| %-44s | %4d | %8.2f | %8.2f | %8.2f | %8lld |", name, f.runs, f.median, f.p90,
                f.min, static_cast<long long>(f.bytes));
    if (baseline != nullptr)
        std::printf(" %6.1f× |\n", f.median / baseline->median);
    else
        std::printf("        |\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before fonts are used for laying out text.
    QGuiApplication app(argc, argv);
    Options options;
    // Stopping at i + 1 < argc ignores a trailing flag that has no value, and ++i steps over the
    // value just read. atoi gives 0 for text that is not a number, which the lower bound turns
    // into 1.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--runs")
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seconds")
            options.seconds = std::max(1, std::atoi(argv[++i]));
    }

    InvoiceInput invoice;
    invoice.order = order(200);
    invoice.businessName = QStringLiteral("Chai Point");
    invoice.numberText = QStringLiteral("Invoice No: 1234");
    // The totals are fixed texts and are not the sum of the 200 lines.
    invoice.subTotalText = QStringLiteral("12345.67");
    invoice.gstTotalText = QStringLiteral("2222.22");
    invoice.grandTotalText = QStringLiteral("14567.89");
    invoice.account = account();

    ReceiptInput receipt;
    // Taken once before the timing starts, so each run lays out the same receipt.
    receipt.moment = QDateTime::currentDateTime();
    receipt.invoiceNumberText = QStringLiteral("1234");
    // The receipt shares the invoice's order, so both documents are measured on the same 200
    // lines.
    receipt.order = invoice.order;
    receipt.subTotalText = invoice.subTotalText;
    receipt.gstTotalText = invoice.gstTotalText;
    receipt.grandTotalText = invoice.grandTotalText;
    receipt.account = account();

    KotInput kot;
    kot.moment = QDateTime::currentDateTime();
    for (int i = 0; i < 50; ++i)
        kot.lines.append({product(i)->name.value_or(QString()), 1.0 + i % 3});
    kot.tableNo = QStringLiteral("7");
    kot.account = account();

    // A4 in points, 72 to the inch: 210 mm is 595.28 and 297 mm is 841.89. The margin of 56.69 is
    // 20 mm.
    Layout emptyA4;
    emptyA4.pageWidth = 595.28;
    emptyA4.pageHeight = 841.89;
    emptyA4.margin = 56.69;
    Layout emptyRoll;
    emptyRoll.pageWidth = rollWidthPoints(RollWidth::mm80);
    emptyRoll.margin = 14.17;

    // This must stay the first layout and PDF of the process: anything drawn earlier would load
    // the fonts and make the cold figure a warm one.
    QElapsedTimer cold;
    cold.start();
    const qint64 firstBytes = writeToMemory(*invoiceLayout(invoice));
    const double firstMs = static_cast<double>(cold.nsecsElapsed()) / 1e6;

    // The empty layout is built beforehand, so this baseline times the writer alone, while the
    // document scenarios build their layout inside each run.
    const Figures a4Empty = measure(options, [&] { return writeToMemory(emptyA4); });
    const Figures a4 = measure(options, [&] { return writeToMemory(*invoiceLayout(invoice)); });
    const Figures rollEmpty = measure(options, [&] { return writeToMemory(emptyRoll); });
    const Figures roll80 =
        measure(options, [&] { return writeToMemory(receiptLayout(receipt, RollWidth::mm80)); });
    const Figures kot80 =
        measure(options, [&] { return writeToMemory(kotLayout(kot, RollWidth::mm80)); });
    const Figures raster = measure(options, [&] {
        const auto images = renderImages(receiptLayout(receipt, RollWidth::mm80), 203);
        // The size is that of the first image's pixels in memory, so the bytes column of this row
        // does not compare with the PDF sizes of the others.
        return images.empty() ? 0 : images.front().sizeInBytes();
    });
    QTemporaryDir dir;
    const DocumentOutput output{dir.path(), std::make_shared<NoViewer>()};
    const Figures published = measure(options, [&] {
        // waitFor runs an event loop until the coroutine finishes, so the hand-over to the worker
        // and back is part of the time. A failed run reports 0 bytes.
        const DocumentResult result = QCoro::waitFor(generatePdf(output, invoice));
        return result.ok ? QFileInfo(result.path).size() : 0;
    });

    std::printf("| scenario                                     | runs | median ms |   p90 ms |   "
                "min ms |    bytes | ratio  |\n");
    std::printf("|----------------------------------------------|------|----------|----------|-----"
                "-----|----------|--------|\n");
    // A single run has no spread, so the 90th percentile and minimum are left blank and row() is
    // not used.
    std::printf("| %-44s | %4d | %8.2f | %8s | %8s | %8lld |        |\n",
                "first A4 invoice of the process, 200 lines", 1, firstMs, "", "",
                static_cast<long long>(firstBytes));
    row("A4, empty page", a4Empty);
    row("A4 invoice, 200 lines", a4, &a4Empty);
    row("80 mm, empty strip", rollEmpty);
    row("80 mm receipt, 200 lines", roll80, &rollEmpty);
    row("80 mm kitchen ticket, 50 lines", kot80, &rollEmpty);
    // The baseline is still the empty PDF strip, so this ratio compares drawing a raster with
    // writing a PDF.
    row("80 mm receipt, 200 lines, 203 dpi raster", raster, &rollEmpty);
    row("A4 invoice, 200 lines, worker + file + await", published, &a4Empty);

    QBuffer probe;
    probe.open(QIODevice::WriteOnly);
    // layOut needs a paint device to lay the text out on. This writer serves only for counting
    // pages, after the measurements, and its buffer is discarded.
    QPdfWriter writer(&probe);
    std::printf("\nThe 200-line A4 invoice has %zu pages.\n",
                layOut(*invoiceLayout(invoice), writer).size());
    return 0;
}
