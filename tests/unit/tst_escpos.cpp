/*
 * Checks the bytes sent to a thermal printer from both ends: the escpos encoder turns an image
 * into a job, and EscPosReader turns the bytes back into commands and a picture. One test sends a
 * rendered receipt through a local TCP socket to PrinterEmulator; the others work on byte arrays
 * in memory. A mistake shared by encoder and reader would cancel out, so headers, framing and dot
 * rows are also compared with bytes written by hand. Malformed streams show that the reader
 * refuses what it should.
 */
#include "documentfixtures.h"
#include "documents/documentfonts.h"
#include "documents/escpos.h"
#include "documents/thermalraster.h"
#include "printeremulator.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace tavlo;

// Makes the enum usable as a test data column. The macro has to stand outside every namespace,
// hence the full name.
Q_DECLARE_METATYPE(tavlo::documents::PaperWidth)

namespace {

/** A picture with something on every row: a diagonal, a frame and a block. */
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The diagonal wraps every width rows, so a shifted row shows up: at width 20, row 25 has its
    // extra dot in column 5.
    for (int y = 0; y < height; ++y) {
        image.setPixel(y % width, y, qRgb(0, 0, 0));
        image.setPixel(0, y, qRgb(0, 0, 0));
        image.setPixel(width - 1, y, qRgb(0, 0, 0));
    }
    for (int y = 10; y < 20 && y < height; ++y) {
        for (int x = 3; x < 9 && x < width; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    }
    return image;
}

// Builds the eight bytes that open a raster block: four command bytes, then the width in bytes and
// the height in rows, each with the low byte first. A block of 3 bytes by 300 rows would end in 03
// 00 2c 01.
QByteArray rasterHeader(int rowBytes, int rows)
{
    // The length is given because the last command byte is zero, and a plain C string would end
    // before it.
    QByteArray header("\x1d\x76\x30\x00", 4);
    header.append(char(rowBytes & 0xff)).append(char(rowBytes >> 8));
    header.append(char(rows & 0xff)).append(char(rows >> 8));
    return header;
}

} // namespace

/** The ESC/POS encoder, and the emulator's reader that the printing tests rely on. */
class TestEscPos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jobIsFramedAndReadsBack();
    void receiptStripCrossesTheWire_data();
    void receiptStripCrossesTheWire();
    void darkDots_data();
    void darkDots();
    void emptyImageHasNoRaster();
    void paperStatus_data();
    void paperStatus();
    void readerRejects_data();
    void readerRejects();
};

void TestEscPos::jobIsFramedAndReadsBack()
{
    // 20 dots wide (padded to 3 bytes), 300 rows: blocks of 128, 128 and 44 rows.
    const QImage image = pattern(20, 300);
    const QByteArray job = escpos::printJob(image);

    QByteArray expected("\x1b\x40", 2);
    for (int rows : {128, 128, 44}) {
        expected += rasterHeader(3, rows);
        expected += QByteArray(3 * rows, '?'); // compared below as read back
    }
    expected += QByteArray("\x1b\x64\x03\x1d\x56\x42\x00", 7);
    // 2 opening bytes, three headers of 8, 900 picture bytes and 7 closing bytes make 933.
    QCOMPARE(job.size(), expected.size());
    QCOMPARE(job.left(2), expected.left(2));
    QCOMPARE(job.mid(2, 8), rasterHeader(3, 128));
    // A full block takes 8 + 3 * 128 = 392 bytes, so the second header starts at byte 394 and the
    // third at 786.
    QCOMPARE(job.mid(2 + 8 + 384, 8), rasterHeader(3, 128));
    QCOMPARE(job.mid(2 + 2 * (8 + 384), 8), rasterHeader(3, 44));
    QCOMPARE(job.right(7), expected.right(7));

    const std::vector<EscPosJob> jobs = EscPosReader::read(job);
    QCOMPARE(jobs.size(), size_t(1));
    const EscPosJob &read = jobs.front();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.commands,
             (QStringList{"init", "raster 3x128", "raster 3x128", "raster 3x44", "feed 3", "cut"}));
    QCOMPARE(read.image.size(), QSize(24, 300));
    // The padding dots stay blank; the picture comes back dot for dot.
    QVERIFY2(firstDifferentDot(read.image.copy(0, 0, 20, 300), image).isEmpty(),
             qPrintable(firstDifferentDot(read.image.copy(0, 0, 20, 300), image)));
    for (int y = 0; y < 300; ++y) {
        for (int x = 20; x < 24; ++x)
            QCOMPARE(read.image.pixelIndex(x, y), 0);
    }
}

void TestEscPos::receiptStripCrossesTheWire_data()
{
    QTest::addColumn<documents::PaperWidth>("paper");
    QTest::addColumn<int>("dots");
    QTest::newRow("80 mm") << documents::PaperWidth::mm80 << 576;
    QTest::newRow("58 mm") << documents::PaperWidth::mm58 << 384;
}

void TestEscPos::receiptStripCrossesTheWire()
{
    using namespace documentfixtures;
    QFETCH(documents::PaperWidth, paper);
    QFETCH(int, dots);
    (void)documents::documentFontFamilies();
    // The rupee sign and a Devanagari name: drawn by our fonts, not the printer's.
    documents::ReceiptInput input;
    input.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 5));
    input.invoiceNumberText = QStringLiteral("13");
    input.order = order({line(product(kChai, QStringLiteral(R"({"name": "मसाला चाय"})")), 2)});
    input.subTotalText = QStringLiteral("₹ 169.49");
    input.gstTotalText = QStringLiteral("₹ 30.51");
    input.grandTotalText = QStringLiteral("₹ 200.00");
    input.account = account();
    const QImage strip =
        documents::thermalRaster(documents::receiptLayout(input, documents::rollFor(paper)), dots);
    QCOMPARE(strip.width(), dots);
    QCOMPARE(strip.format(), QImage::Format_Mono);

    PrinterEmulator printer;
    printer.keepAs(paper == documents::PaperWidth::mm80 ? QStringLiteral("strip-80")
                                                        : QStringLiteral("strip-58"));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, printer.port());
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray job = escpos::printJob(strip);
    QCOMPARE(socket.write(job), job.size());
    // write() only queues the bytes; this wait runs the event loop until the emulator has them
    // all, before the connection is closed.
    QTRY_COMPARE(printer.received().size(), job.size());
    socket.disconnectFromHost();

    QTRY_COMPARE(printer.jobs().size(), size_t(1));
    const EscPosJob &read = printer.jobs().front();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // Rounds up, as the last block may be short: with blocks of 128 rows, a strip of 300 gives
    // (300 + 127) / 128 = 3.
    QCOMPARE(read.rasterBlocks, (strip.height() + escpos::kBlockRows - 1) / escpos::kBlockRows);
    QCOMPARE(read.commands.front(), QStringLiteral("init"));
    QCOMPARE(read.commands.mid(read.commands.size() - 2), (QStringList{"feed 3", "cut"}));
    const QString difference = firstDifferentDot(read.image, strip);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestEscPos::darkDots_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("row");

    QImage grey(8, 1, QImage::Format_RGB32);
    // 127 and 128 sit on either side of the threshold. The leftmost dot is the highest bit of the
    // byte.
    const int levels[] = {0, 127, 128, 255, 40, 200, 127, 128};
    for (int x = 0; x < 8; ++x)
        grey.setPixel(x, 0, qRgb(levels[x], levels[x], levels[x]));
    QTest::newRow("grey below 128 is a dot") << grey << QByteArray("\xca", 1); // 11001010

    QImage mono(10, 1, QImage::Format_Mono);
    // Here and in the next row the stored indexes are opposite but the expected bytes are equal,
    // so the encoder has to go by the colour table. Dot 9 is the second dot of the second byte,
    // hence 0x40.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(0, 0, 1);
    mono.setPixel(9, 0, 1);
    QTest::newRow("one bit, 1 black") << mono << QByteArray("\x80\x40", 2);

    QImage inverted(10, 1, QImage::Format_Mono);
    inverted.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    inverted.fill(1);
    inverted.setPixel(0, 0, 0);
    inverted.setPixel(9, 0, 0);
    // The padding bits past the width stay blank although index 0 is black.
    QTest::newRow("one bit, 0 black") << inverted << QByteArray("\x80\x40", 2);
}

void TestEscPos::darkDots()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, row);
    const QByteArray raster = escpos::rasterImage(image);
    QCOMPARE(raster.left(8), rasterHeader(row.size(), 1));
    QCOMPARE(raster.mid(8).toHex(), row.toHex());
}

// A null image yields no raster block at all, not a header with zero rows, yet printJob() still
// gives bytes that read as one job.
void TestEscPos::emptyImageHasNoRaster()
{
    QVERIFY(escpos::rasterImage(QImage()).isEmpty());
    const auto jobs = EscPosReader::read(escpos::printJob(QImage()));
    QCOMPARE(jobs.size(), size_t(1));
    QVERIFY(!jobs.front().error.isEmpty()); // a feed without a picture is not a print
}

void TestEscPos::paperStatus_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("status"); // -1: not an answer
    // The first four replies share the bits of 0x12. Near end adds 0x0c and out adds 0x60; with
    // both added, out wins. 0x00 lacks the shared bits and 0xff sets others besides, so neither is
    // an answer.
    QTest::newRow("paper present") << 0x12 << int(escpos::PaperStatus::Present);
    QTest::newRow("near end") << 0x1e << int(escpos::PaperStatus::NearEnd);
    QTest::newRow("paper out") << 0x72 << int(escpos::PaperStatus::Out);
    QTest::newRow("out and near end") << 0x7e << int(escpos::PaperStatus::Out);
    QTest::newRow("zero") << 0x00 << -1;
    QTest::newRow("all bits") << 0xff << -1;
}

void TestEscPos::paperStatus()
{
    QFETCH(int, reply);
    QFETCH(int, status);
    const auto read = escpos::paperStatus(static_cast<char>(reply));
    QCOMPARE(read ? int(*read) : -1, status);
    // The round trip compares the status, not the byte: 0x7e and 0x72 both read as Out, so the
    // first byte can't be recovered.
    if (read)
        QCOMPARE(escpos::paperStatus(escpos::paperStatusReply(*read)), read);
}

// The valid order is init, raster blocks, feed, cut. The pieces below are well formed on their
// own, and a row spoils the order, a size or a command.
void TestEscPos::readerRejects_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("error");
    const QByteArray init("\x1b\x40", 2);
    const QByteArray block = rasterHeader(2, 2) + QByteArray(4, '\xff');
    const QByteArray feed("\x1b\x64\x03", 3);
    const QByteArray cut("\x1d\x56\x42\x00", 4);

    QTest::newRow("no init") << block + feed + cut << "raster block outside a job";
    QTest::newRow("block shorter than its header")
        << init + rasterHeader(2, 2) + QByteArray(3, '\xff') << "ended before the cut";
    // 73 bytes are 584 dots, one byte beyond the 576 of 80 mm paper. The data has the full length
    // the header announces, so only the width is wrong.
    QTest::newRow("wider than the paper")
        << init + rasterHeader(73, 1) + QByteArray(73, '\0') + feed + cut << "73 bytes x 1 rows";
    QTest::newRow("blocks of two widths")
        << init + block + rasterHeader(3, 1) + QByteArray(3, '\0') + feed + cut
        << "3 bytes wide after blocks 2 wide";
    QTest::newRow("cut without feed") << init + block + cut << "cut before raster blocks and feed";
    QTest::newRow("raster after feed")
        << init + block + feed + block + feed + cut << "after the feed";
    QTest::newRow("no cut") << init + block + feed << "ended before the cut";
    QTest::newRow("unknown command") << init + QByteArray("\x1b\x21\x00", 3) << "unknown ESC";
    // Init fills bytes 0 and 1, so the T of the text is byte 2.
    QTest::newRow("text") << init + QByteArray("Total") << "unexpected byte 0x54 at byte 2";
    QTest::newRow("init inside a job") << init + block + init << "ESC @ before the cut";
}

void TestEscPos::readerRejects()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, error);
    const std::vector<EscPosJob> jobs = EscPosReader::read(stream);
    QVERIFY(!jobs.empty());
    QVERIFY2(jobs.back().error.contains(error), qPrintable(jobs.back().error));
}

// Laying out and drawing text with fonts needs a GUI application, which this macro creates; a
// guiless main would not be enough.
QTEST_MAIN(TestEscPos)
#include "tst_escpos.moc"
